#pragma once
// What the 2D interface hands the backend each frame: triangles in window pixels, grouped into
// commands that share a texture and a clip rectangle. The interface tessellates its drawing
// records (lines, arcs, text, style boxes…) into this; the backend uploads and draws it with few
// draw calls, and headless runs simply never draw it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "engine/gfx/texture.h"

namespace engine {

struct Vertex2D {
    float x = 0, y = 0;          // window pixels, y down
    float u = 0, v = 0;          // texture coordinates; (0,0) with no texture
    uint32_t rgba = 0xffffffff;  // straight alpha, bytes R, G, B, A in memory (see pack_rgba)
};

struct ClipRect {
    float x = 0, y = 0, w = 0, h = 0;  // w or h <= 0 means no clipping
    bool operator==(const ClipRect&) const = default;
};

// A game shader over what one control draws: GLSL text held by the game that defines
// `void fragment()`, reading and writing COLOR (canvas_renderer.h lists its inputs), and the
// values of its uniforms. The backend reads the values at each frame, so changing one needs no
// new drawing. An Array value fills a uniform array (numbers, Vector2/3 or colours).
class CanvasMaterial {
public:
    CanvasMaterial(std::string name, std::string code)
        : _name(std::move(name)), _code(std::move(code)) {}
    static std::shared_ptr<CanvasMaterial> create(std::string name, std::string code) {
        return std::make_shared<CanvasMaterial>(std::move(name), std::move(code));
    }

    const std::string& get_name() const { return _name; }
    const std::string& get_code() const { return _code; }
    void set_code(std::string code) { _code = std::move(code); }
    // Whether the code samples SCREEN_TEXTURE: the backend then copies the frame drawn so far
    // before drawing with it.
    bool reads_screen() const { return _code.find("SCREEN_TEXTURE") != std::string::npos; }

    void set_shader_parameter(const std::string& name, const Variant& value) {
        _params[name] = value;
    }
    // nil when unset (the uniform then reads zero).
    Variant get_shader_parameter(const std::string& name) const {
        return _params.get(name, Variant());
    }
    const Dictionary& parameters() const { return _params; }
    void set_shader_texture(const std::string& name, TextureRef texture) {
        for (auto& [n, t] : _textures)
            if (n == name) {
                t = std::move(texture);
                return;
            }
        _textures.emplace_back(name, std::move(texture));
    }
    // nullptr when unset (the sampler then reads white).
    TextureRef get_shader_texture(const std::string& name) const {
        for (const auto& [n, t] : _textures)
            if (n == name) return t;
        return nullptr;
    }

private:
    std::string _name;
    std::string _code;
    Dictionary _params;
    std::vector<std::pair<std::string, TextureRef>> _textures;
};

using CanvasMaterialRef = std::shared_ptr<CanvasMaterial>;

struct DrawCommand {
    TextureRef texture;  // nullptr: plain colour (a white texel)
    // Texture of a single channel (glyph atlases): sampled as alpha times the vertex colour.
    bool alpha_mask = false;
    ClipRect clip;
    // Drawn by the material's shader instead of the plain one; material_rect is the control's
    // rectangle in window pixels, which gives untextured drawing its UV.
    CanvasMaterialRef material;
    ClipRect material_rect;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

class DrawList {
public:
    // Starts a command unless the last one already has the same texture, mask, clip and
    // material.
    void set_state(const TextureRef& texture, bool alpha_mask, const ClipRect& clip,
                   const CanvasMaterialRef& material = nullptr, const ClipRect& material_rect = {});
    // Appends vertices and indices relative to the first appended vertex, into the current
    // command.
    void add(const Vertex2D* vertices, uint32_t vertex_count, const uint32_t* indices,
             uint32_t index_count);

    // Appends vertices [v0, v1) and indices [i0, i1) of another list (indices that point into
    // that vertex range), with the commands they belong to, as if they were added anew.
    void append_range(const DrawList& from, uint32_t v0, uint32_t v1, uint32_t i0, uint32_t i1);

    // Whether the backend issues a draw call for the command: it has triangles, and a texture
    // (if any) with pixels. The draw calls a list costs are the commands that draw.
    static bool draws(const DrawCommand& command) {
        return command.index_count > 0 && (!command.texture || !command.texture->is_empty());
    }
    size_t draw_call_count() const;

    void clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }

    std::vector<Vertex2D> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand> commands;
};

// 0xAABBGGRR, the byte order R, G, B, A in memory, from a colour with components 0..1.
uint32_t pack_rgba(const Color& c);

}  // namespace engine
