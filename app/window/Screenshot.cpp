/*
 * Copies a framebuffer's pixels into memory as top-down opaque RGBA, then writes such a picture to
 * disk as PNG. A size below 1 gives an empty picture, which the save step refuses with a reason.
 */
#include "app/window/Screenshot.h"

#include <stb_image_write.h>

#include <cstring>
#include <filesystem>

namespace backlot::window {

Picture ReadFramebuffer(GLuint fbo, int width, int height) {
  Picture p;
  if (width < 1 || height < 1) return p;
  p.width = width;
  p.height = height;
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  // Framebuffer 0 has no colour attachments, so its back buffer is read instead.
  glReadBuffer(fbo ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  // Without row padding, each row is exactly width * 4 bytes, as the copy below assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  p.rgba.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // GL returns the bottom row first: with height 3, output row 0 comes from row 2.
  for (int y = 0; y < height; ++y)
    std::memcpy(p.rgba.data() + static_cast<size_t>(y) * row,
                bottomUp.data() + static_cast<size_t>(height - 1 - y) * row, row);
  // The interface blends alpha into the target too; a picture of the screen is opaque.
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

bool SavePng(const Picture& picture, const std::string& file, std::string* error) {
  if (picture.width < 1 || picture.height < 1) {
    *error = "there is no frame to save";
    return false;
  }
  // A folder failure is not reported here; it surfaces when the write fails.
  std::error_code ec;
  std::filesystem::path path(file);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!stbi_write_png(file.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4)) {
    *error = "cannot write " + file;
    return false;
  }
  return true;
}

}  // namespace backlot::window
