#pragma once
// Draws the interface's DrawList on the current GL context: the whole list goes up in one
// vertex and one index buffer, then one draw call per command that draws, each with its
// texture and its clip rectangle as a scissor box.
//
// A command with a CanvasMaterial draws with the game's fragment() instead of the plain
// shader. It reads and may write:
//   COLOR            what plain drawing would give (vertex colour times texel); the result
//   UV               texture coordinates, or 0..1 across the control for untextured drawing
//   TEXTURE          the command's texture
//   SCREEN_TEXTURE   the frame drawn before this command, SCREEN_UV its coordinates here,
//                    SCREEN_PIXEL_SIZE one pixel of it
//   TIME             engine seconds
// and every uniform it declares, from the material's values. A material whose code does not
// build warns once and draws with the plain shader.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/gfx/draw_list.h"
#include "engine/gfx/render_viewport.h"
#include "engine/render/gl_textures.h"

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
    // Triangles of the last draw.
    int64_t triangles() const { return _triangles; }

    // A clip rectangle (window pixels, y down) as a GL scissor box (framebuffer pixels, y
    // up), grown outwards to whole pixels and cut to the framebuffer. No clipping: the whole
    // framebuffer.
    struct ScissorBox {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const ScissorBox&) const = default;
    };
    static ScissorBox scissor_box(const ClipRect& clip, const RenderViewport& viewport);

    // The fragment stage a material's code becomes.
    static std::string material_fragment_glsl(std::string_view code);

private:
    CanvasRenderer() = default;
    struct MaterialProgram;
    // The material's program (built on first use and when its code changes), or nullptr when
    // its code does not build.
    MaterialProgram* _program_for(const CanvasMaterial& material);
    void _copy_screen(const RenderViewport& viewport);

    uint32_t _program = 0;
    uint32_t _vao = 0, _vbo = 0, _ibo = 0;
    int _u_scale = -1, _u_texture = -1, _u_alpha_mask = -1;
    bool _warned_bad_indices = false;
    int64_t _triangles = 0;
    std::unordered_map<std::string, std::unique_ptr<MaterialProgram>> _materials;
    // The copy of the frame that SCREEN_TEXTURE reads, and the framebuffer that fills it.
    uint32_t _screen_texture = 0, _screen_fbo = 0;
    Vector2i _screen_size{0, 0};
};

}  // namespace engine
