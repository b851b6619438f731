#pragma once
// The window icon, drawn in code: an orange rounded square with a dark parking "P".
#include "app/window/Sdl.h"

namespace backlot::window {

// A `size` x `size` RGBA32 surface (null if SDL cannot make one).
SurfacePtr MakeIcon(int size = 64);

}  // namespace backlot::window
