#pragma once
// Draws the interface's DrawList on the current GL context: the whole list goes up in one
// vertex and one index buffer, then one draw call per command that draws, each with its
// texture and its clip rectangle as a scissor box.

#include <memory>

#include "engine/render/draw_list.h"
#include "engine/render/gl_textures.h"
#include "engine/render/render_viewport.h"

namespace engine {

class CanvasRenderer {
public:
    // nullptr, with a warning, when its shaders do not build. Needs the context current.
    static std::unique_ptr<CanvasRenderer> create();
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    // Over what the framebuffer already holds, blended by straight alpha. Returns the draw
    // calls made. A list whose indices point past its vertices is not drawn (one warning).
    int draw(const DrawList& list, const RenderViewport& viewport, GlTextures& textures);

    // A clip rectangle (window pixels, y down) as a GL scissor box (framebuffer pixels, y
    // up), grown outwards to whole pixels and cut to the framebuffer. No clipping: the whole
    // framebuffer.
    struct ScissorBox {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const ScissorBox&) const = default;
    };
    static ScissorBox scissor_box(const ClipRect& clip, const RenderViewport& viewport);

private:
    CanvasRenderer() = default;

    uint32_t _program = 0;
    uint32_t _vao = 0, _vbo = 0, _ibo = 0;
    int _u_scale = -1, _u_texture = -1, _u_alpha_mask = -1;
    bool _warned_bad_indices = false;
};

}  // namespace engine
