#pragma once
// Inside the 3D pass: the state Render3D keeps on its GL context. render_3d.cpp holds the
// frame and its passes; render_3d_resources.cpp the uploads, programs and uniforms.

#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/3d/label_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/render_list.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/object.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_textures.h"
#include "engine/render/render_3d.h"
#include "engine/gfx/shader_globals.h"
#include "engine/render/shaders_3d.h"

namespace engine {

// Shared by the two files of the pass only.
namespace r3d {

constexpr int UNIT_SHADOW = 0;
constexpr int UNIT_DEPTH = 1;
constexpr int UNIT_FIRST_MATERIAL = 2;
constexpr int FLOATS_PER_VERTEX = 18;
constexpr int FLOATS_PER_INSTANCE = 24;

inline float to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline Vector3 linear(const Color& c) {
    return {to_linear(c.r), to_linear(c.g), to_linear(c.b)};
}

// GL objects of one mesh, made on the context of `generation`.
struct GpuMesh {
    struct Surface {
        GLuint vao = 0, vbo = 0, ibo = 0;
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

struct Program {
    GLuint id = 0;
    bool failed = false;
    std::unordered_map<std::string, GLint> locations;
    struct Uniform {
        std::string name;
        GLenum type;
        GLint location;
        bool srgb = false;  // a colour given in sRGB, uploaded linear
    };
    std::vector<Uniform> game_uniforms;
    uint64_t frame = 0;  // the frame whose per-frame uniforms it holds
    GLint loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
};

struct ProgramEntry {
    std::weak_ptr<Shader> shader;
    uint64_t version = 0;
    std::unique_ptr<Program> program;
};

struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    Vector2i size{0, 0};
};

inline void make_texture(GLuint& tex, GLenum internal, GLenum format, GLenum type, Vector2i size,
                         GLenum filter) {
    if (!tex) glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace r3d

struct Render3D::Impl {
    Stats stats;
    RenderList list;
    uint64_t frame = 0;
    // One program per shader and combination of its specialized parameters.
    std::map<std::pair<const Shader*, uint32_t>, r3d::ProgramEntry> programs;
    ShaderRef standard_shader = Shader::create("standard", Shaders3D::STANDARD);
    // The same with alpha scissor: the only engine program that discards.
    ShaderRef standard_scissor_shader =
        Shader::create("standard", std::string("#define _E_ALPHA_SCISSOR\n") + Shaders3D::STANDARD);
    ShaderRef fallback_shader = Shader::create("fallback", Shaders3D::FALLBACK);
    std::shared_ptr<StandardMaterial3D> default_material = StandardMaterial3D::create();
    MeshRef unit_cube =
        PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), nullptr, "decal box");
    GLuint depth_program = 0, sky_program = 0, tonemap_program = 0, bright_program = 0,
           blur_program = 0, decal_program = 0;
    std::unordered_map<std::string, GLint> engine_locs;
    GLuint empty_vao = 0;
    GLuint instance_vbo = 0;
    size_t instance_capacity = 0;
    r3d::Target hdr, depth_copy, glow_a, glow_b;
    bool hdr_float = true;
    // Desktop GL has glMultiDrawElements; GLES only with GL_EXT_multi_draw_arrays (NONE: one draw
    // per range).
    enum { MULTI_DRAW_CORE, MULTI_DRAW_EXT, MULTI_DRAW_NONE } multi_draw = MULTI_DRAW_CORE;
    // Index 0: SHADOW_MAP_SIZE, 1: SHADOW_MAP_NEAR_SIZE; shadow_map/shadow_fbo/shadow_size are
    // this frame's choice.
    GLuint shadow_fbos[2] = {0, 0}, shadow_maps[2] = {0, 0};
    GLuint shadow_fbo = 0, shadow_map = 0;
    int shadow_size = SHADOW_MAP_SIZE;
    glm::mat4 shadow_matrix{1.0f};
    bool shadow_active = false;
    std::vector<RenderList::Item> shadow_batch;  // the casters of this frame's shadow, reused
    std::vector<RenderList::Range> shadow_ranges;
    // The counts and offsets of one multi-range draw, reused.
    std::vector<GLsizei> range_counts;
    std::vector<const void*> range_offsets;
    float shadow_texel_world = 0.1f;
    GLuint white_array = 0, normal_array = 0;
    // Texture arrays and global textures uploaded, with what they were built from. Arrays are
    // keyed by their layers, so materials of the same layers share one; an array whose layers
    // are gone is dropped.
    struct ArrayEntry {
        GLuint tex = 0;
        std::vector<std::weak_ptr<Texture>> layers;
        std::vector<uint64_t> versions;
        std::vector<bool> present;
    };
    std::map<std::string, ArrayEntry> arrays;
    struct GlobalTexture {
        GLuint tex = 0;
        uint64_t version = 0;
    };
    std::unordered_map<std::string, GlobalTexture> global_textures;
    // The texture and material of each label, made again when its text or look changes.
    struct LabelEntry {
        std::string text;
        int font_size = 0, outline = 0;
        Color modulate, outline_modulate;
        bool billboard = true, no_depth_test = false;
        std::shared_ptr<StandardMaterial3D> material;
        Vector2 size{0.0f};
    };
    std::unordered_map<ObjectID, LabelEntry> labels;
    MeshRef unit_quad =
        PrimitiveMeshes::mesh(PrimitiveMeshes::quad({1.0f, 1.0f}), nullptr, "label");
    GlTextures* textures = nullptr;
    Vector2i size{1, 1};
    float time = 0.0f;
    // Frame-wide values.
    Vector3 ambient{0.0f}, sky_top{0.0f}, sky_bottom{0.0f};
    bool ambient_from_sky = false;

    // render_3d.cpp: the frame and its passes.
    Impl();
    ~Impl();
    static void destroy(r3d::Target& t);
    GLint eloc(GLuint program, const char* name);
    void ensure_targets(Vector2i s);
    // render_3d_resources.cpp: uploads, programs and uniforms.
    static GLuint make_solid_array(uint8_t r, uint8_t g, uint8_t b);
    r3d::GpuMesh* gpu_mesh(const Mesh& mesh);
    static void constant_instance_attributes();
    static void bind_instance_attributes(GLuint vbo);
    static void unbind_instance_attributes();
    // The instance buffer of an item, or 0 when it is not instanced.
    GLuint instances_for(const RenderList::Item& it);
    // The per-frame instance buffer, filled with data (floats of FLOATS_PER_INSTANCE each).
    GLuint stream_instances(const std::vector<float>& data);
    // Plain mesh instances drawn as one instanced call: their world matrices, white colour.
    GLuint batch_instances(const RenderList::Item* items, size_t n);
    // How many items from items[i] on can share one instanced draw with it.
    static size_t batch_length(const std::vector<RenderList::Item>& items, size_t i);
    static void fill(std::vector<float>& out, const glm::mat4* t, const Color* c,
                     const glm::vec4* custom, int n);
    // `variant`: bit i set when the shader's i-th specialized parameter is true.
    r3d::Program* program_for(const ShaderRef& shader, const std::string& material_name,
                              uint32_t variant = 0);
    static uint32_t variant_of(const ShaderMaterial& m);
    // The program a material draws with (the fallback when its own fails).
    r3d::Program* program_of(const Material* m);
    static void uniform(GLint loc, GLenum type, const glm::vec4& f);
    void set_value(GLint loc, GLenum type, const Variant& v, bool srgb = false);
    void set_global(GLint loc, GLenum type, const ShaderGlobals::Parameter& p, int& unit,
                    const std::string& name);
    GLuint global_texture(const std::string& name, const ShaderGlobals::Parameter& p);
    // A GL texture array of the layers (sized by the first present one), rebuilt when a layer
    // changes. Absent layers are white, or a flat normal for "_nrm" arrays; a layer of
    // another size is scaled to the first one's, with a warning that names it.
    // Arrays of colour data (marked sRGB) are decoded by the sampler and filtered
    // anisotropically where the driver can.
    GLuint texture_array(const std::string& name, const std::vector<TextureRef>& layers, bool srgb);
    void drop_unused_arrays();
    void bind_texture_or_white(const TextureRef& t, int unit);
    // Uniforms a material sets; returns nothing, binds its textures from UNIT_FIRST_MATERIAL.
    void apply_material(r3d::Program& p, const Material* m);
    void apply_frame(r3d::Program& p);
    void apply_lights(r3d::Program& p, const RenderList::Item& it);
    // render_3d.cpp: drawing.
    static void apply_state(const Material* m, bool transparent);
    void draw_items(const std::vector<RenderList::Item>& items, bool transparent);
    // One item, or `count` plain instances of its mesh and material from it on.
    void draw_surface(const RenderList::Item& it, size_t count = 1);
    // Runs of the bound surface's indices in one call; returns their triangles.
    int64_t draw_ranges(const RenderList::Range* ranges, int n);
    void shadow_pass(float aspect);
    void fullscreen(GLuint program);
    void sky_pass();
    void copy_depth();
    void decal_pass();
    void post_pass(GLint target_fbo);
    void frame_environment();
    void label_pass();
    int render(Node* root, Vector2i s, GlTextures& tex);
};

}  // namespace engine
