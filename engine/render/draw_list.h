#pragma once
// What the 2D interface hands the backend each frame: triangles in window pixels, grouped into
// commands that share a texture and a clip rectangle. The interface tessellates its drawing
// records (lines, arcs, text, style boxes…) into this; the backend uploads and draws it with few
// draw calls, and headless runs simply never draw it.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

struct Vertex2D {
    float x = 0, y = 0;  // window pixels, y down
    float u = 0, v = 0;  // texture coordinates; (0,0) with no texture
    uint32_t rgba = 0xffffffff;  // straight alpha, bytes R, G, B, A in memory (see pack_rgba)
};

struct ClipRect {
    float x = 0, y = 0, w = 0, h = 0;  // w or h <= 0 means no clipping
    bool operator==(const ClipRect&) const = default;
};

struct DrawCommand {
    TextureRef texture;  // nullptr: plain colour (a white texel)
    // Texture of a single channel (glyph atlases): sampled as alpha times the vertex colour.
    bool alpha_mask = false;
    ClipRect clip;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

class DrawList {
public:
    // Starts a command unless the last one already has the same texture, mask and clip.
    void set_state(const TextureRef& texture, bool alpha_mask, const ClipRect& clip);
    // Appends vertices and indices relative to the first appended vertex, into the current
    // command.
    void add(const Vertex2D* vertices, uint32_t vertex_count, const uint32_t* indices,
             uint32_t index_count);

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
