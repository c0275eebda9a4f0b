#pragma once
// GL objects the passes of Render3D share: meshes and instance buffers on the GPU, render
// targets, and the one way a surface is drawn (whole, by runs of its indices, or instanced).

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/render_list.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_3d.h"

namespace engine {

namespace r3d {

// GL objects of one mesh, made on the context of `generation`.
struct GpuMesh {
    struct Surface {
        GLuint vao = 0, vbo = 0, ibo = 0;
        // Joints and weights (locations 14 and 15), only for surfaces that have them.
        GLuint skin_vbo = 0;
        GLsizei count = 0;
    };
    uint32_t generation = 0;
    uint64_t version = 0;
    std::vector<Surface> surfaces;
    ~GpuMesh() {
        if (!GlContext::is_ready() || GlContext::generation() != generation) return;
        for (auto& s : surfaces) {
            glDeleteVertexArrays(1, &s.vao);
            glDeleteBuffers(1, &s.vbo);
            glDeleteBuffers(1, &s.ibo);
            if (s.skin_vbo) glDeleteBuffers(1, &s.skin_vbo);
        }
    }
};

struct GpuInstances {
    uint32_t generation = 0;
    uint64_t version = 0;
    GLuint vbo = 0;
    ~GpuInstances() {
        if (GlContext::is_ready() && GlContext::generation() == generation)
            glDeleteBuffers(1, &vbo);
    }
};

// The mesh on the GPU, uploaded again when its version moves on (a shared copy's is its
// source's, Mesh::geometry).
GpuMesh* gpu_mesh(const Mesh& mesh);
// How many meshes were uploaded since the program started.
int64_t mesh_uploads();

// Every skin matrix of the frame's visible skeletons, each skeleton once, in one RGBA32F
// texture on UNIT_BONES: a bone is three texels (the rows of its affine matrix), BONES_PER_ROW
// bones a row, and the texture grows by rows. A skinned draw reads its skeleton's bones from
// its offset on.
class BonePalette {
public:
    static constexpr int BONES_PER_ROW = 256;
    BonePalette();
    ~BonePalette();
    BonePalette(const BonePalette&) = delete;
    BonePalette& operator=(const BonePalette&) = delete;

    // Fills the texture from the skeletons of the list's items and binds it on UNIT_BONES.
    void upload(const RenderList& list);
    struct Skin {
        int offset = -1;  // -1: drawn unskinned
        int count = 0;
    };
    // How the item is drawn: posed when its skeleton is in the texture and its surface has
    // joints on the GPU, else at rest.
    Skin skin_of(const RenderList::Item& it, const GpuMesh::Surface& s) const;

private:
    GLuint _tex = 0;
    int _rows = 0, _max_rows = 0;
    std::unordered_map<const Skeleton3D*, Skin> _skins;
    std::vector<float> _data;
};

struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    Vector2i size{0, 0};
};

void make_texture(GLuint& tex, GLenum internal, GLenum format, GLenum type, Vector2i size,
                  GLenum filter);
void destroy(Target& t);

// The triangle that covers the viewport, for the passes that shade every pixel.
class FullscreenTriangle {
public:
    FullscreenTriangle();
    ~FullscreenTriangle();
    FullscreenTriangle(const FullscreenTriangle&) = delete;
    FullscreenTriangle& operator=(const FullscreenTriangle&) = delete;
    void draw(GLuint program, Render3D::Stats& stats) const;

private:
    GLuint _vao = 0;
};

// Draw calls of mesh surfaces, for every pass that draws them: the per-instance attributes
// (locations 6 to 11: the world matrix's columns, colour, custom data; 12 and 13: the
// material's per-instance colour and floats), the instance buffers and the multi-range draw
// with its fallback.
class SurfaceDraw {
public:
    SurfaceDraw();
    ~SurfaceDraw();
    SurfaceDraw(const SurfaceDraw&) = delete;
    SurfaceDraw& operator=(const SurfaceDraw&) = delete;

    // What a draw without instances reads per instance: identity, white, zero.
    static void constant_instance_attributes();
    // The material's per-instance values for a draw that does not stream them (locations 12
    // and 13; a multimesh's or particles' instances all read these).
    static void constant_material_values(const glm::vec4& color, const glm::vec4& values);
    // The instance buffer of an item (its multimesh's, or its particles streamed now), or 0
    // when it is not instanced.
    GLuint instances_for(const RenderList& list, const RenderList::Item& it);
    // Plain mesh instances drawn as one instanced call: their world matrices, white colour,
    // and with `values` each one's material values (FLOATS_PER_BATCH_INSTANCE floats each).
    GLuint batch_instances(const RenderList::Item* items, size_t n, bool values = false);
    // Draws the surface: `count` instances from the buffer `instances` when it is not 0, else
    // the `n_ranges` runs of its indices when `ranges` is given, else all of it. `values`:
    // the buffer holds material values too (batch_instances with values). Returns the
    // triangles drawn.
    int64_t draw(const GpuMesh::Surface& s, GLuint instances, int count,
                 const RenderList::Range* ranges = nullptr, int n_ranges = 0, bool values = false);

private:
    // The per-frame instance buffer, filled with data (FLOATS_PER_INSTANCE floats each).
    GLuint stream_instances(const std::vector<float>& data);
    static void fill(std::vector<float>& out, const glm::mat4* t, const Color* c,
                     const glm::vec4* custom, int n);

    GLuint _instance_vbo = 0;
    size_t _instance_capacity = 0;
    // Desktop GL has glMultiDrawElements; GLES only with GL_EXT_multi_draw_arrays (NONE: one
    // draw per range).
    enum { MULTI_DRAW_CORE, MULTI_DRAW_EXT, MULTI_DRAW_NONE } _multi_draw = MULTI_DRAW_CORE;
    // The counts and offsets of one multi-range draw, reused.
    std::vector<GLsizei> _range_counts;
    std::vector<const void*> _range_offsets;
    std::vector<float> _data;  // instance floats being filled, reused
};

}  // namespace r3d

}  // namespace engine
