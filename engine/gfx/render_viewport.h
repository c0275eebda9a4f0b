#pragma once
// The size of what a frame is drawn into, in the two units that matter: window pixels, which
// input and the interface use, and framebuffer pixels, which GL uses (more of them on a
// high-density screen).

#include "engine/core/math.h"

namespace engine {

struct RenderViewport {
    Vector2i window{0, 0};
    Vector2i drawable{0, 0};
};

}  // namespace engine
