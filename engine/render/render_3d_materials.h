#pragma once
// The programs surfaces are drawn with, one per shader and combination of its specialized
// parameters, and the uniforms and textures a material, the frame and an item's lights give
// them. Every engine uniform's location is looked up once, after linking.

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/gfx/shader_globals.h"
#include "engine/render/render_3d_frame.h"
#include "engine/render/shaders_3d.h"

namespace engine {

class GlTextures;

namespace r3d {

// Where a material program takes what the engine gives it (-1 where it does not use it).
struct EngineUniforms {
    // The frame.
    GLint view = -1, inv_view = -1, projection = -1, view_projection = -1, inv_projection = -1;
    GLint camera_position = -1, viewport = -1, time = -1;
    GLint sun_enabled = -1, sun_direction = -1, sun_color = -1;
    GLint shadow_enabled = -1, shadow_matrix = -1, shadow_texel = -1, shadow_normal_offset = -1;
    GLint ambient = -1, ambient_sky_top = -1, ambient_sky_bottom = -1, ambient_from_sky = -1;
    GLint fog_enabled = -1, fog_off = -1, fog_color = -1, fog_density = -1, fog_height = -1,
          fog_height_density = -1;
    GLint shadow_map = -1, depth_texture = -1, bones = -1;
    // The item.
    GLint model = -1, bone_offset = -1, bone_count = -1;
    GLint light_count = -1, light_position = -1, light_color = -1, light_direction = -1;
    GLint dir_count = -1, dir_mask = -1, dir_direction = -1, dir_color = -1;
    // Every material.
    GLint unshaded = -1, alpha_scissor = -1, receive_shadows = -1, billboard = -1,
          billboard_keep_scale = -1, grow = -1;
    // StandardMaterial3D's parameters in the standard shader.
    GLint vertex_color_use_as_albedo = -1, roughness = -1, metallic = -1;
    GLint emission = -1, normal_scale = -1, uv1_scale = -1, uv1_offset = -1;
    GLint specular = -1, rim = -1, proximity_fade = -1;
    GLint albedo_texture = -1, use_albedo_texture = -1;
    GLint emission_texture = -1, use_emission_texture = -1;
    GLint normal_texture = -1, use_normal_texture = -1;
    GLint roughness_texture = -1, use_roughness_texture = -1, roughness_channel = -1;
    GLint metallic_texture = -1, use_metallic_texture = -1, metallic_channel = -1;

    void resolve(GLuint program);
};

struct Program {
    GLuint id = 0;
    bool failed = false;
    EngineUniforms u;
    struct Uniform {
        std::string name;
        GLenum type;
        GLint location;
        bool srgb = false;  // a colour given in sRGB, uploaded linear
        GLint count = 1;    // elements of a uniform array
        // Declared as an array: set from an Array even when the linker kept one element.
        bool array = false;
    };
    std::vector<Uniform> game_uniforms;
    uint64_t frame = 0;  // the frame whose per-frame uniforms it holds
};

class MaterialPrograms {
public:
    MaterialPrograms();
    ~MaterialPrograms();
    MaterialPrograms(const MaterialPrograms&) = delete;
    MaterialPrograms& operator=(const MaterialPrograms&) = delete;

    // `variant`: bit i set when the shader's i-th specialized parameter is true. `unshaded`
    // builds the program without its lighting code (a software rasteriser would run a uniform
    // branch's both sides, so unlit effects would pay for the lights). `skinned`: the variant
    // that poses the vertices by the bone texture (only skinned draws pay for it).
    Program* program_for(const ShaderRef& shader, const std::string& material_name,
                         uint32_t variant = 0, bool unshaded = false, bool skinned = false);
    static uint32_t variant_of(const ShaderMaterial& m);
    // The program a material draws with (the fallback when its own fails).
    Program* program_of(const Material* m, bool skinned = false);
    // What items without a material are drawn with.
    const Material* default_material() const { return _default_material.get(); }

    // Uniforms a material sets; binds its textures from UNIT_FIRST_MATERIAL.
    void apply_material(Program& p, const Material* m, GlTextures& textures);
    // The frame's uniforms, once per frame and program.
    void apply_frame(Program& p, const Frame& f);
    void apply_lights(Program& p, const RenderList& list, const RenderList::Item& it);
    // Which of the directional lights after the first reach the item's layers: bit k for
    // list.directionals[k + 1].
    static int directional_mask(const RenderList& list, const RenderList::Item& it);
    // Frees the texture arrays whose layers are gone.
    void drop_unused_arrays();

private:
    struct ProgramEntry {
        std::weak_ptr<Shader> shader;
        uint64_t version = 0;
        std::unique_ptr<Program> program;
    };
    // Texture arrays and global textures uploaded, with what they were built from. Arrays are
    // keyed by their layers, so materials of the same layers share one; an array whose layers
    // are gone is dropped.
    struct ArrayEntry {
        GLuint tex = 0;
        std::string name;  // of the sampler, and whether it decodes sRGB: the key's first part
        bool srgb = false;
        std::vector<std::weak_ptr<Texture>> layers;
        std::vector<uint64_t> versions;
        std::vector<bool> present;
    };
    struct GlobalTexture {
        GLuint tex = 0;
        uint64_t version = 0;
    };

    static GLuint make_solid_array(uint8_t r, uint8_t g, uint8_t b);
    static void uniform(GLint loc, GLenum type, const glm::vec4& f);
    static void set_value(GLint loc, GLenum type, const Variant& v, bool srgb = false);
    // A uniform array of count elements from an Array of one value per element; elements it
    // lacks are zero.
    static void set_array(GLint loc, GLenum type, GLint count, const Variant& v, bool srgb);
    void set_global(GLint loc, GLenum type, const ShaderGlobals::Parameter& p, int& unit,
                    const std::string& name);
    GLuint global_texture(const std::string& name, const ShaderGlobals::Parameter& p);
    // A GL texture array of the layers (sized by the first present one), rebuilt when a layer
    // changes. Absent layers are white, or a flat normal for "_nrm" arrays; a layer of
    // another size is scaled to the first one's, with a warning that names it.
    // Arrays of colour data (marked sRGB) are decoded by the sampler and filtered
    // anisotropically where the driver can.
    GLuint texture_array(const Program::Uniform& slot, const std::vector<TextureRef>& layers);
    static void bind_texture_or_white(GlTextures& textures, const TextureRef& t, int unit);

    std::map<std::tuple<const Shader*, uint32_t, bool, bool>, ProgramEntry> _programs;
    ShaderRef _standard_shader = Shader::create("standard", Shaders3D::STANDARD);
    // The same with alpha scissor and with alpha hash: the only engine programs that discard.
    ShaderRef _standard_scissor_shader =
        Shader::create("standard", std::string("#define _E_ALPHA_SCISSOR\n") + Shaders3D::STANDARD);
    ShaderRef _standard_hash_shader =
        Shader::create("standard", std::string("#define _E_ALPHA_HASH\n") + Shaders3D::STANDARD);
    ShaderRef _fallback_shader = Shader::create("fallback", Shaders3D::FALLBACK);
    std::shared_ptr<StandardMaterial3D> _default_material = StandardMaterial3D::create();
    GLuint _white_array = 0, _normal_array = 0;
    std::map<std::string, ArrayEntry> _arrays;
    // The array each program's sampler bound last (checked again before use: a program made
    // again may reuse the address of an old one's sampler).
    std::unordered_map<const Program::Uniform*, ArrayEntry*> _array_of_slot;
    std::unordered_map<std::string, GlobalTexture> _global_textures;
    // Materials already warned of a grow that is not a number (once each, not every frame).
    std::unordered_set<const Material*> _bad_grow;
};

}  // namespace r3d

}  // namespace engine
