#pragma once
// Reading a frame back from the GPU and saving it as PNG.
#include "app/window/Gl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace backlot::window {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, as image files store them
};

// The colour of framebuffer `fbo` (single-sampled), `width` x `height`, made opaque.
Picture ReadFramebuffer(GLuint fbo, int width, int height);
// False with the reason when the file cannot be written. Missing folders are made.
bool SavePng(const Picture& picture, const std::string& file, std::string* error);

}  // namespace backlot::window
