#pragma once
// What the renderer asks of the 3D backend each frame. It is made for one GL context (by the
// factory given to Renderer::set_pass_3d_factory) and destroyed while that context is still
// current, so it may keep GL objects for its whole life.

#include <cstdint>

#include "engine/gfx/render_viewport.h"

namespace engine {

class GlTextures;
class SceneTree;

class RenderPass3D {
public:
    virtual ~RenderPass3D() = default;
    // Draws the tree's 3D world into the default framebuffer, already cleared (colour and
    // depth) and with the viewport set. It may leave any GL state behind: the 2D pass sets
    // all of its own. Returns the draw calls it made.
    virtual int render(SceneTree& tree, const RenderViewport& viewport, GlTextures& textures) = 0;
    // Triangles the last render drew (shadow maps left out).
    virtual int64_t primitives() const { return 0; }
};

}  // namespace engine
