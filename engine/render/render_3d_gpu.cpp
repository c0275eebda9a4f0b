// Meshes, instances and render targets of the 3D pass on the GPU, and the draw of a surface.
#include "engine/render/render_3d_gpu.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/multi_mesh.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/render/render_3d_frame.h"

namespace engine {

namespace r3d {

namespace {
// Raised once per upload by gpu_mesh and not reset, so the uploads of a span of time are the
// difference between two readings.
int64_t g_mesh_uploads = 0;
}

int64_t mesh_uploads() {
    return g_mesh_uploads;
}

// Uploads lazily: a hit returns the cached buffers without touching GL state, a miss rebuilds
// every surface and leaves no vertex array bound. The pointer is owned by the source mesh's gpu
// field, so hold it no longer than until the next upload of that mesh.
GpuMesh* gpu_mesh(const Mesh& drawn) {
    // A shared copy draws from its source's buffers (the same vertices, other materials).
    const Mesh& mesh = drawn.geometry();
    auto* g = static_cast<GpuMesh*>(mesh.gpu.get());
    // Both must match: an older generation means the names belong to another context, an older
    // version means the geometry has changed since.
    if (g && g->generation == GlContext::generation() && g->version == mesh.version()) return g;
    ++g_mesh_uploads;
    auto fresh = std::make_shared<GpuMesh>();
    fresh->generation = GlContext::generation();
    fresh->version = mesh.version();
    std::vector<float> data;
    for (int s = 0; s < mesh.get_surface_count(); ++s) {
        const MeshArrays& a = mesh.get_surface(s).arrays;
        const size_t n = a.positions.size();
        // The zero fill is the default for normals, uvs and tangents a surface lacks or has too
        // few of.
        data.assign(n * FLOATS_PER_VERTEX, 0.0f);
        for (size_t v = 0; v < n; ++v) {
            // One vertex is position at float 0, normal 3, uv 6, second uv 8, colour 10 and
            // tangent 14, which makes 18; vertex 2 therefore starts at float 36.
            float* d = &data[v * FLOATS_PER_VERTEX];
            std::memcpy(d, &a.positions[v], 12);
            if (v < a.normals.size()) std::memcpy(d + 3, &a.normals[v], 12);
            if (v < a.uvs.size()) std::memcpy(d + 6, &a.uvs[v], 8);
            if (v < a.uv2s.size()) std::memcpy(d + 8, &a.uv2s[v], 8);
            // Colour is the one attribute whose default is not zero: a vertex without one is
            // opaque white.
            Color c = v < a.colors.size() ? a.colors[v] : Color(1, 1, 1, 1);
            d[10] = c.r, d[11] = c.g, d[12] = c.b, d[13] = c.a;
            if (v < a.tangents.size()) std::memcpy(d + 14, &a.tangents[v], 16);
        }
        GpuMesh::Surface gs;
        glGenVertexArrays(1, &gs.vao);
        glBindVertexArray(gs.vao);
        glGenBuffers(1, &gs.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, gs.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        // Components of locations 0 to 5. They must keep the order of the copies above and add up
        // to FLOATS_PER_VERTEX, since the offsets 0, 3, 6, 8, 10 and 14 are summed from them.
        const int sizes[6] = {3, 3, 2, 2, 4, 4};
        size_t offset = 0;
        for (int attr = 0; attr < 6; ++attr) {
            glEnableVertexAttribArray(GLuint(attr));
            glVertexAttribPointer(GLuint(attr), sizes[attr], GL_FLOAT, GL_FALSE,
                                  FLOATS_PER_VERTEX * sizeof(float),
                                  reinterpret_cast<void*>(offset * sizeof(float)));
            offset += size_t(sizes[attr]);
        }
        // Skinning needs a joint set and a weight set for every vertex. Otherwise skin_vbo stays 0
        // and skin_of has the surface drawn at rest.
        if (!a.joints.empty() && a.joints.size() == n && a.weights.size() == n) {
            // Four 16-bit joints then four float weights per vertex, apart from the plain
            // attributes so that unskinned surfaces carry none of it.
            constexpr size_t STRIDE = 8 + 16;
            std::vector<uint8_t> skin(n * STRIDE);
            for (size_t v = 0; v < n; ++v) {
                std::memcpy(&skin[v * STRIDE], &a.joints[v], 8);
                std::memcpy(&skin[v * STRIDE + 8], &a.weights[v], 16);
            }
            glGenBuffers(1, &gs.skin_vbo);
            glBindBuffer(GL_ARRAY_BUFFER, gs.skin_vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size()), skin.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(14);
            // The integer form hands the joints to the shader as whole numbers;
            // glVertexAttribPointer would turn them into floats.
            glVertexAttribIPointer(14, 4, GL_UNSIGNED_SHORT, GLsizei(STRIDE), nullptr);
            glEnableVertexAttribArray(15);
            glVertexAttribPointer(15, 4, GL_FLOAT, GL_FALSE, GLsizei(STRIDE),
                                  reinterpret_cast<void*>(size_t(8)));
        }
        // A surface without indices gets the list 0, 1, 2 and so on, so that every surface can be
        // drawn with glDrawElements.
        std::vector<uint32_t> idx = a.indices;
        if (idx.empty())
            for (uint32_t v = 0; v < uint32_t(n); ++v) idx.push_back(v);
        glGenBuffers(1, &gs.ibo);
        // The element buffer binding is stored in the bound vertex array, so this has to happen
        // while gs.vao is bound; later draws then bind only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gs.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(),
                     GL_STATIC_DRAW);
        gs.count = GLsizei(idx.size());
        // Pushed even when the surface has no vertices, so that surfaces[i] stays the mesh's
        // surface i.
        fresh->surfaces.push_back(gs);
    }
    glBindVertexArray(0);
    mesh.gpu = fresh;
    return fresh.get();
}

BonePalette::BonePalette() {
    GLint most = 1024;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    _max_rows = std::max(1, int(most));
    glGenTextures(1, &_tex);
    glBindTexture(GL_TEXTURE_2D, _tex);
    _rows = 1;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, BONES_PER_ROW * 3, _rows, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    // Read with texelFetch only; nearest keeps a float texture complete everywhere.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

BonePalette::~BonePalette() {
    glDeleteTextures(1, &_tex);
}

// Must run before skin_of is asked about a frame, as it rebuilds the skeleton map. Skeletons are
// packed end to end in the order of the lists: with 40 and then 30 bones, the second starts at
// offset 40.
void BonePalette::upload(const RenderList& list) {
    _skins.clear();
    _data.clear();
    int total = 0;
    const int most = _max_rows * BONES_PER_ROW;
    for (const auto* items : {&list.opaque, &list.transparent, &list.shadow_casters})
        for (const RenderList::Item& it : *items) {
            if (!it.skeleton || _skins.count(it.skeleton)) continue;
            const std::span<const Transform3D> m = it.skeleton->get_skin_matrices();
            // Beyond what the texture can hold the body is drawn at rest.
            if (m.empty() || total + int(m.size()) > most) continue;
            // The offset counts bones, not texels: bone 300 lies at texel 900, which is row 1,
            // column 132, as a row holds 768 texels.
            _skins[it.skeleton] = {total, int(m.size())};
            total += int(m.size());
            // Writes three rows of four floats per bone; the fourth row of an affine matrix is
            // constant and is left out.
            for (const Transform3D& t : m)
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c) _data.push_back(t[c][r]);
        }
    // Bound before the early return, so the unit holds this texture even in a frame without
    // skeletons.
    glActiveTexture(GL_TEXTURE0 + UNIT_BONES);
    glBindTexture(GL_TEXTURE_2D, _tex);
    if (total == 0) return;
    // Rounds up: 256 bones take one row, 257 take two.
    const int rows = (total + BONES_PER_ROW - 1) / BONES_PER_ROW;
    // The upload below reads whole rows, so the last one is padded with zeros to its full 3072
    // floats.
    _data.resize(size_t(rows) * BONES_PER_ROW * 12, 0.0f);
    if (rows > _rows) {
        // At least doubles, so that a slowly growing crowd does not reallocate every frame: with 4
        // rows held and 5 needed it becomes 8. The old contents are lost, which is harmless
        // because all the rows in use are written next.
        _rows = std::min(_max_rows, std::max(rows, _rows * 2));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, BONES_PER_ROW * 3, _rows, 0, GL_RGBA, GL_FLOAT,
                     nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, BONES_PER_ROW * 3, rows, GL_RGBA, GL_FLOAT,
                    _data.data());
}

BonePalette::Skin BonePalette::skin_of(const RenderList::Item& it,
                                       const GpuMesh::Surface& s) const {
    // The default Skin has offset -1, meaning unskinned. The lookup below can fail too, for a
    // skeleton that had no matrices or did not fit.
    if (!it.skeleton || !s.skin_vbo) return {};
    auto found = _skins.find(it.skeleton);
    return found == _skins.end() ? Skin{} : found->second;
}

// Creates the texture on first use and afterwards gives the same name new storage with undefined
// contents. It stays bound on the active unit. The filter serves both directions and no mipmaps
// are made, so it has to be GL_NEAREST or GL_LINEAR.
void make_texture(GLuint& tex, GLenum internal, GLenum format, GLenum type, Vector2i size,
                  GLenum filter) {
    if (!tex) glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void destroy(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteTextures(1, &t.depth);
    // Clearing the names makes a second call do nothing and lets the target be built again.
    t = {};
}

FullscreenTriangle::FullscreenTriangle() {
    // No attributes are attached: a core context needs a vertex array bound to draw, and the
    // program has to produce the three corners itself.
    glGenVertexArrays(1, &_vao);
}

FullscreenTriangle::~FullscreenTriangle() {
    glDeleteVertexArrays(1, &_vao);
}

// Sets only the program and vertex array; depth, blending and the framebuffer are the caller's,
// and the program stays in use.
void FullscreenTriangle::draw(GLuint program, Render3D::Stats& stats) const {
    glUseProgram(program);
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
}

SurfaceDraw::SurfaceDraw() {
    glGenBuffers(1, &_instance_vbo);
    if (GlContext::is_gles())
        _multi_draw =
            epoxy_has_gl_extension("GL_EXT_multi_draw_arrays") ? MULTI_DRAW_EXT : MULTI_DRAW_NONE;
}

SurfaceDraw::~SurfaceDraw() {
    glDeleteBuffers(1, &_instance_vbo);
}

// With its array disabled, a location reads the context's current value, which is what these calls
// set. Material values are reset as well, so a caller needing others must set them afterwards.
void SurfaceDraw::constant_instance_attributes() {
    for (GLuint a = 6; a <= 13; ++a) glDisableVertexAttribArray(a);
    glVertexAttrib4f(6, 1, 0, 0, 0);
    glVertexAttrib4f(7, 0, 1, 0, 0);
    glVertexAttrib4f(8, 0, 0, 1, 0);
    glVertexAttrib4f(9, 0, 0, 0, 1);
    glVertexAttrib4f(10, 1, 1, 1, 1);
    glVertexAttrib4f(11, 0, 0, 0, 0);
    constant_material_values(glm::vec4(1.0f), glm::vec4(0.0f));
}

void SurfaceDraw::constant_material_values(const glm::vec4& color, const glm::vec4& values) {
    glVertexAttrib4fv(12, glm::value_ptr(color));
    glVertexAttrib4fv(13, glm::value_ptr(values));
}

// Multimesh buffers are cached by generation and version as in gpu_mesh. Particles go into the one
// shared stream buffer, so draw them before streaming anything else.
GLuint SurfaceDraw::instances_for(const RenderList& list, const RenderList::Item& it) {
    if (it.instance_count <= 0) return 0;
    if (it.multimesh) {
        const MultiMesh& mm = *it.multimesh;
        auto* g = static_cast<GpuInstances*>(mm.gpu.get());
        if (g && g->generation == GlContext::generation() && g->version == mm.version())
            return g->vbo;
        auto fresh = std::make_shared<GpuInstances>();
        fresh->generation = GlContext::generation();
        fresh->version = mm.version();
        fill(_data, mm.transforms().data(), mm.colors().data(), mm.custom_data().data(),
             mm.get_instance_count());
        glGenBuffers(1, &fresh->vbo);
        glBindBuffer(GL_ARRAY_BUFFER, fresh->vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_data.size() * 4), _data.data(), GL_STATIC_DRAW);
        mm.gpu = fresh;
        return fresh->vbo;
    }
    fill(_data, &list.particle_transforms[size_t(it.instance_offset)],
         &list.particle_colors[size_t(it.instance_offset)],
         &list.particle_custom[size_t(it.instance_offset)], it.instance_count);
    return stream_instances(_data);
}

GLuint SurfaceDraw::stream_instances(const std::vector<float>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, _instance_vbo);
    const size_t bytes = data.size() * 4;
    // Grows to twice the need and does not shrink: 10 instances of 24 floats are 960 bytes and
    // reserve 1920, enough for 20.
    if (bytes > _instance_capacity) _instance_capacity = bytes * 2;
    // A fresh store each time: the draw before may still read the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instance_capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
    return _instance_vbo;
}

// The same `values` must be passed to draw, which derives its stride from it. Custom data, floats
// 20 to 23, stays at the zero fill.
GLuint SurfaceDraw::batch_instances(const RenderList::Item* items, size_t n, bool values) {
    const size_t stride = values ? FLOATS_PER_BATCH_INSTANCE : FLOATS_PER_INSTANCE;
    _data.assign(n * stride, 0.0f);
    glm::vec4 color, floats;
    for (size_t i = 0; i < n; ++i) {
        float* d = &_data[i * stride];
        std::memcpy(d, glm::value_ptr(items[i].world), 64);
        d[16] = d[17] = d[18] = d[19] = 1.0f;  // white: the colour a lone instance has
        if (!values) continue;
        RenderList::instance_data(items[i].material, color, floats);
        std::memcpy(d + 24, glm::value_ptr(color), 16);
        std::memcpy(d + 28, glm::value_ptr(floats), 16);
    }
    return stream_instances(_data);
}

// Transforms and colours must hold n entries; custom may be null, which gives zeros.
void SurfaceDraw::fill(std::vector<float>& out, const glm::mat4* t, const Color* c,
                       const glm::vec4* custom, int n) {
    out.resize(size_t(n) * FLOATS_PER_INSTANCE);
    for (int i = 0; i < n; ++i) {
        float* d = &out[size_t(i) * FLOATS_PER_INSTANCE];
        std::memcpy(d, glm::value_ptr(t[i]), 64);
        d[16] = c[i].r, d[17] = c[i].g, d[18] = c[i].b, d[19] = c[i].a;
        glm::vec4 k = custom ? custom[i] : glm::vec4(0.0f);
        d[20] = k.x, d[21] = k.y, d[22] = k.z, d[23] = k.w;
    }
}

int64_t SurfaceDraw::draw(const GpuMesh::Surface& s, GLuint instances, int count,
                          const RenderList::Range* ranges, int n_ranges, bool values) {
    glBindVertexArray(s.vao);
    if (instances) {
        // Bound before the pointers are set, because each glVertexAttribPointer call records the
        // buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        // With 6 vectors, locations 12 and 13 stay disabled and all instances read the values last
        // given to constant_material_values.
        const GLuint vectors = values ? 8 : 6;
        const GLsizei stride =
            GLsizei((values ? FLOATS_PER_BATCH_INSTANCE : FLOATS_PER_INSTANCE) * sizeof(float));
        for (GLuint a = 0; a < vectors; ++a) {
            glEnableVertexAttribArray(6 + a);
            glVertexAttribPointer(6 + a, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(size_t(a) * 4 * sizeof(float)));
            glVertexAttribDivisor(6 + a, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr, count);
        // Arrays and divisors are stored in the surface's vertex array. Left on, a later plain
        // draw of it would read this instance buffer.
        for (GLuint a = 6; a <= 13; ++a) {
            glVertexAttribDivisor(a, 0);
            glDisableVertexAttribArray(a);
        }
        // Current values of locations that were streamed are unspecified after the draw, so they
        // are set again. This also puts the material values back to white and zero: set them anew
        // before the next draw that relies on them.
        constant_instance_attributes();
        // Widened before multiplying: 5,000 triangles in 1,000,000 instances are 5 billion, beyond
        // 32 bits.
        return int64_t(s.count / 3) * count;
    }
    if (!ranges) {
        glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr);
        return s.count / 3;
    }
    _range_counts.clear();
    _range_offsets.clear();
    int64_t triangles = 0;
    for (int i = 0; i < n_ranges; ++i) {
        _range_counts.push_back(GLsizei(ranges[i].count));
        // GL takes the start of a run as a byte offset into the index buffer: first index 300
        // becomes 1200.
        _range_offsets.push_back(
            reinterpret_cast<const void*>(uintptr_t(ranges[i].first) * sizeof(uint32_t)));
        triangles += ranges[i].count / 3;
    }
    if (_multi_draw == MULTI_DRAW_CORE) {
        glMultiDrawElements(GL_TRIANGLES, _range_counts.data(), GL_UNSIGNED_INT,
                            _range_offsets.data(), GLsizei(n_ranges));
    } else if (_multi_draw == MULTI_DRAW_EXT) {
        glMultiDrawElementsEXT(GL_TRIANGLES, _range_counts.data(), GL_UNSIGNED_INT,
                               _range_offsets.data(), GLsizei(n_ranges));
    } else {
        for (int i = 0; i < n_ranges; ++i)
            glDrawElements(GL_TRIANGLES, _range_counts[size_t(i)], GL_UNSIGNED_INT,
                           _range_offsets[size_t(i)]);
    }
    return triangles;
}

}  // namespace r3d

}  // namespace engine
