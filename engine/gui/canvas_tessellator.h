#pragma once
// Turns drawing records into triangles: edges of shapes get a one-pixel feather to transparent
// so they look smooth without multisampling; plain shapes sample the white patch of the glyph
// atlas so they batch with text.

#include <cstdint>
#include <vector>

#include "engine/gfx/draw_list.h"
#include "engine/gui/draw_record.h"
#include "engine/gui/style_box.h"

namespace engine {

// Triangles of one control in window pixels relative to the control's origin.
struct CanvasMesh {
    struct Segment {
        TextureRef texture;
        bool alpha_mask = true;
        uint32_t first_vertex = 0, vertex_count = 0;
        uint32_t first_index = 0, index_count = 0;  // indices count from first_vertex
    };
    std::vector<Vertex2D> vertices;
    std::vector<uint32_t> indices;  // into vertices
    std::vector<Segment> segments;
    float scale = 0.0f;
    uint64_t atlas_generation = 0;
    uint64_t serial = 0;  // changes with every build
    bool valid = false;
    bool has_text = false;  // text changes length: its place in a frame keeps some room
    // What the records pointed to that can change under them, as it was at the build: the
    // flat style boxes' values and the textures' sizes, in record order.
    std::vector<StyleBoxFlat> style_boxes;
    std::vector<Vector2i> texture_sizes;

    void clear() {
        vertices.clear();
        indices.clear();
        segments.clear();
        valid = false;
    }
    // Tells meshes apart by what they emit (textures, masks and counts of each segment), not
    // by their triangles' places or colours.
    uint64_t shape() const;
    // For a mesh that emits into one command: what that command is (texture and mask), never 0.
    // 0 for a mesh of several, or none.
    uint64_t batch() const;
    // Vertices and indices emit() adds.
    uint32_t emitted_vertices() const {
        uint32_t n = 0;
        for (const auto& s : segments)
            if (s.index_count) n += s.vertex_count;
        return n;
    }
};

class CanvasTessellator {
public:
    // records are in units; the mesh comes out in pixels (units times scale).
    static void build(const std::vector<DrawRecord>& records, float scale, CanvasMesh& out);
    // Whether records equal to those the mesh was built from would build it again: the style
    // boxes and textures they point to are as they were.
    static bool builds_same(const CanvasMesh& mesh, const std::vector<DrawRecord>& records);
    // Appends the mesh moved by offset (pixels), colours times modulate, clipped by clip.
    // With a material, its triangles go into commands of that material over material_rect.
    static void emit(const CanvasMesh& mesh, Vector2 offset, const Color& modulate,
                     const ClipRect& clip, DrawList& list,
                     const CanvasMaterialRef& material = nullptr,
                     const ClipRect& material_rect = {});
    // Rewrites, where emit() put them, the triangles of a mesh of the same shape (the same
    // commands), at another offset or with other colours; answers where its indices end.
    static uint32_t emit_in_place(const CanvasMesh& mesh, Vector2 offset, const Color& modulate,
                                  DrawList& list, uint32_t vertex_start, uint32_t index_start);
    // The same mesh as emit() put there, at another offset or with other colours: only its
    // vertices are written (its indices stay right), and with recolour false only their places.
    static void move_in_place(const CanvasMesh& mesh, Vector2 offset, const Color& modulate,
                              bool recolour, DrawList& list, uint32_t vertex_start);
    // After emit(): room for spare_vertices more in the mesh's one command, as vertices no
    // triangle uses and indices of empty triangles, so a longer text fits there later.
    static void pad(DrawList& list, uint32_t spare_vertices);
    // A mesh of one batch written over [vertex_start, vertex_end) and [index_start, index_end)
    // of the list, which it must fit; the indices it does not need become empty triangles.
    static void emit_into(const CanvasMesh& mesh, Vector2 offset, const Color& modulate,
                          DrawList& list, uint32_t vertex_start, uint32_t index_start,
                          uint32_t index_end);
};

}  // namespace engine
