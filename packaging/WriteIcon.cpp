// backlot-icon FILE [SIZE]: saves the window's icon as a PNG for the desktop entry.
#include "app/window/Icon.h"

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "use: backlot-icon FILE [SIZE]\n");
    return 2;
  }
  const int size = argc == 3 ? std::atoi(argv[2]) : 256;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "backlot-icon: size %s is not 16 to 1024\n", argv[2]);
    return 2;
  }
  backlot::window::SurfacePtr icon = backlot::window::MakeIcon(size);
  if (!icon || !stbi_write_png(argv[1], size, size, 4, icon->pixels, icon->pitch)) {
    std::fprintf(stderr, "backlot-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
