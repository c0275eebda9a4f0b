// The material programs of the 3D pass: compiling them, their uniforms, and the textures
// materials and shader globals bind (texture arrays, global textures).
#include "engine/render/render_3d_materials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shader.h"
#include "engine/render/gl_textures.h"

namespace engine {

namespace r3d {

// Turns materials into GL programs and uploads the uniforms and textures they draw with.
// program_of picks a program through program_for, which compiles it on first use, resolves the
// engine uniforms and lists the shader's own in game_uniforms. apply_frame, apply_material and
// apply_lights then write the values that change per frame, per material and per item; they use
// plain glUniform calls, so the program must already be in use. Programs, texture arrays and
// global textures are cached and rebuilt when the version of their source changes.
void EngineUniforms::resolve(GLuint program) {
    // A name the program does not use gives location -1, which glUniform calls ignore without an
    // error. That is why the apply methods can write these fields without testing them.
    auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    view = at("u_view");
    inv_view = at("u_inv_view");
    projection = at("u_projection");
    view_projection = at("u_view_projection");
    inv_projection = at("u_inv_projection");
    camera_position = at("u_camera_position");
    viewport = at("u_viewport");
    time = at("u_time");
    sun_enabled = at("u_sun_enabled");
    sun_direction = at("u_sun_direction");
    sun_color = at("u_sun_color");
    shadow_enabled = at("u_shadow_enabled");
    shadow_matrix = at("u_shadow_matrix");
    shadow_texel = at("u_shadow_texel");
    shadow_normal_offset = at("u_shadow_normal_offset");
    ambient = at("u_ambient");
    ambient_sky_top = at("u_ambient_sky_top");
    ambient_sky_bottom = at("u_ambient_sky_bottom");
    ambient_from_sky = at("u_ambient_from_sky");
    fog_enabled = at("u_fog_enabled");
    fog_off = at("u_fog_off");
    fog_color = at("u_fog_color");
    fog_density = at("u_fog_density");
    fog_height = at("u_fog_height");
    fog_height_density = at("u_fog_height_density");
    shadow_map = at("u_shadow_map");
    depth_texture = at("u_depth_texture");
    bones = at("u_bones");
    model = at("u_model");
    bone_offset = at("u_bone_offset");
    bone_count = at("u_bone_count");
    light_count = at("u_light_count");
    // For an array uniform the bare name gives the location of element 0, and apply_lights fills
    // the rest from there with a count.
    light_position = at("u_light_position");
    light_color = at("u_light_color");
    light_direction = at("u_light_direction");
    dir_count = at("u_dir_count");
    dir_mask = at("u_dir_mask");
    dir_direction = at("u_dir_direction");
    dir_color = at("u_dir_color");
    unshaded = at("u_unshaded");
    alpha_scissor = at("u_alpha_scissor");
    receive_shadows = at("u_receive_shadows");
    billboard = at("u_billboard");
    billboard_keep_scale = at("u_billboard_keep_scale");
    grow = at("u_grow");
    // From here on the names lack the u_ prefix, so program_for also lists them in game_uniforms.
    // A StandardMaterial3D writes them through these fields; a ShaderMaterial that declares the
    // same name sets it through its own parameters.
    vertex_color_use_as_albedo = at("vertex_color_use_as_albedo");
    roughness = at("roughness");
    metallic = at("metallic");
    specular = at("specular");
    rim = at("rim");
    proximity_fade = at("proximity_fade");
    emission = at("emission");
    normal_scale = at("normal_scale");
    uv1_scale = at("uv1_scale");
    uv1_offset = at("uv1_offset");
    albedo_texture = at("albedo_texture");
    use_albedo_texture = at("use_albedo_texture");
    emission_texture = at("emission_texture");
    use_emission_texture = at("use_emission_texture");
    normal_texture = at("normal_texture");
    use_normal_texture = at("use_normal_texture");
    roughness_texture = at("roughness_texture");
    use_roughness_texture = at("use_roughness_texture");
    roughness_channel = at("roughness_channel");
    metallic_texture = at("metallic_texture");
    use_metallic_texture = at("use_metallic_texture");
    metallic_channel = at("metallic_channel");
}

// Needs a current GL context, as it makes textures at once. The instance parameters are set here,
// before any program exists, because program_for reads the shader's instance slots when it puts
// the code together.
MaterialPrograms::MaterialPrograms() {
    // The albedo colour travels with each instance: materials differing only in it batch.
    _standard_shader->set_instance_parameter("albedo_color");
    _standard_scissor_shader->set_instance_parameter("albedo_color");
    _standard_hash_shader->set_instance_parameter("albedo_color");
    _white_array = make_solid_array(255, 255, 255);
    // With the usual decode of c * 2 - 1, 128 of 255 gives about 0.004 and 255 gives 1: a normal
    // that points straight out of the surface.
    _normal_array = make_solid_array(128, 128, 255);
}

// The maps hold bare GL names, so they are freed by hand, and the context they were made on must
// still be current. A failed program has id 0 and is passed over.
MaterialPrograms::~MaterialPrograms() {
    for (auto& [k, e] : _programs)
        if (e.program && e.program->id) GlShader::destroy_program(e.program->id);
    for (auto& [k, a] : _arrays) glDeleteTextures(1, &a.tex);
    for (auto& [k, g] : _global_textures) glDeleteTextures(1, &g.tex);
    glDeleteTextures(1, &_white_array);
    glDeleteTextures(1, &_normal_array);
}

// Makes an array of one pixel and one layer. GL clamps the layer index, so a shader that asks for
// layer 3 still reads this pixel. The texture stays bound on the active unit.
GLuint MaterialPrograms::make_solid_array(uint8_t r, uint8_t g, uint8_t b) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D_ARRAY, t);
    const uint8_t px[4] = {r, g, b, 255};
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter wants mipmaps; without them the texture would be incomplete and
    // not sample its colour.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// The shader must not be null; program_of tests that first. program_for reads the bits back in the
// same order of specialized().
uint32_t MaterialPrograms::variant_of(const ShaderMaterial& m) {
    uint32_t bits = 0;
    const auto& names = m.get_shader()->specialized();
    // With three names of which the first and third are true, the result is 1 | 4 = 5.
    for (size_t i = 0; i < names.size(); ++i)
        if (m.get_shader_parameter(names[i]).to_bool()) bits |= 1u << i;
    return bits;
}

// Returns the cached program of this shader, variant and pair of flags, or compiles it. The result
// is never null, but it may have failed set and id 0, which the caller has to check.
Program* MaterialPrograms::program_for(const ShaderRef& shader, const std::string& material_name,
                                       uint32_t variant, bool unshaded, bool skinned) {
    ProgramEntry& e = _programs[{shader.get(), variant, unshaded, skinned}];
    // The key holds a bare address, which a new shader may get after the old one is destroyed. The
    // weak pointer tells them apart: it has expired then, and the program is built anew. A failed
    // program is returned from here too.
    if (e.program && !e.shader.expired() && e.version == shader->version()) return e.program.get();
    if (e.program && e.program->id) GlShader::destroy_program(e.program->id);
    e.shader = shader;
    e.version = shader->version();
    e.program = std::make_unique<Program>();
    const std::string name = "material " +
                             (material_name.empty() ? shader->get_name() : material_name) +
                             (skinned ? " (skinned)" : "");
    std::string code = shader->get_code();
    if (!shader->specialized().empty()) {
        std::vector<std::pair<std::string, bool>> values;
        // Variant 5 with three names gives true, false, true.
        for (size_t i = 0; i < shader->specialized().size(); ++i)
            values.emplace_back(shader->specialized()[i], (variant >> i) & 1u);
        code = Shaders3D::specialize(code, values);
    }
    // The #line directive starts the count again after the added define, so compile messages keep
    // the line numbers of the shader's own code.
    if (unshaded) code = "#define _E_UNSHADED\n#line 1\n" + code;
    const std::vector<Shader::InstanceSlot>& slots = shader->instance_slots();
    if (!slots.empty()) code = Shaders3D::per_instance(code, slots);
    e.program->id =
        GlShader::compile_program(name, Shaders3D::vertex_stage(code, slots, skinned),
                                  Shaders3D::fragment_stage(code, GlContext::is_software(), slots));
    if (!e.program->id) {
        // The failure is cached like a success: later draws get this entry at once instead of
        // compiling again, until the shader's version changes.
        e.program->failed = true;
        return e.program.get();
    }
    e.program->u.resolve(e.program->id);
    GLint count = 0;
    glGetProgramiv(e.program->id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buf[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(e.program->id, GLuint(i), sizeof buf, &len, &size, &type, buf);
        std::string n(buf, size_t(len));
        // Names with these prefixes belong to the engine or to GL and are not a material's to set.
        // All other active uniforms go into game_uniforms, where apply_material looks for their
        // values.
        if (n.rfind("u_", 0) == 0 || n.rfind("_e_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
        // GL reports an array under the name of its first element: "heights[0]" with size 8
        // becomes "heights" with count 8. The suffix has to go before the lookups by name, since
        // materials and is_srgb use the bare one.
        const bool array = n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0;
        if (array) n.resize(n.size() - 3);
        e.program->game_uniforms.push_back({n, type, glGetUniformLocation(e.program->id, n.c_str()),
                                            shader->is_srgb(n), std::max<GLint>(size, 1), array});
    }
    // Engine samplers keep their units.
    glUseProgram(e.program->id);
    glUniform1i(e.program->u.shadow_map, UNIT_SHADOW);
    glUniform1i(e.program->u.depth_texture, UNIT_DEPTH);
    glUniform1i(e.program->u.bones, UNIT_BONES);
    return e.program.get();
}

// The program a material draws with (the fallback when its own fails).
Program* MaterialPrograms::program_of(const Material* m, bool skinned) {
    // A null material fails both casts and ends at the standard shader, shaded.
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(m)) {
        if (sm->get_shader()) {
            Program* p =
                program_for(sm->get_shader(), sm->name, variant_of(*sm), sm->unshaded, skinned);
            if (!p->failed) return p;
        }
        // Reached by a ShaderMaterial without a shader and by one whose program failed. The
        // fallback has no variants and ignores the material's unshaded flag, but it must keep
        // skinned, so that the mesh is still posed by its bones.
        return program_for(_fallback_shader, "fallback", 0, false, skinned);
    }
    auto* std_m = dynamic_cast<const StandardMaterial3D*>(m);
    // Scissor and hash have programs of their own; the other transparency modes share the plain
    // standard one.
    if (std_m && std_m->transparency == StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR)
        return program_for(_standard_scissor_shader, "standard", 0, std_m->unshaded, skinned);
    if (std_m && std_m->transparency == StandardMaterial3D::TRANSPARENCY_ALPHA_HASH)
        return program_for(_standard_hash_shader, "standard", 0, std_m->unshaded, skinned);
    return program_for(_standard_shader, "standard", 0, std_m && std_m->unshaded, skinned);
}

// A scalar or vector uniform of the program's declared type, from four floats.
void MaterialPrograms::uniform(GLint loc, GLenum type, const glm::vec4& f) {
    switch (type) {
        case GL_BOOL:
            glUniform1i(loc, f.x != 0.0f);
            break;
        case GL_INT:
            // The fraction is cut off, so 2.7 becomes 2. Integers that must stay exact go through
            // set_global or set_array instead.
            glUniform1i(loc, int(f.x));
            break;
        case GL_FLOAT:
            glUniform1f(loc, f.x);
            break;
        case GL_FLOAT_VEC2:
            glUniform2f(loc, f.x, f.y);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(loc, f.x, f.y, f.z);
            break;
        case GL_FLOAT_VEC4:
            glUniform4f(loc, f.x, f.y, f.z, f.w);
            break;
        // Types not listed, such as matrices, are left as they are.
        default:
            break;
    }
}

// The value is first widened to four floats, converted from sRGB if asked, and uniform then
// uploads as many as the declared type takes.
void MaterialPrograms::set_value(GLint loc, GLenum type, const Variant& v, bool srgb) {
    if (loc < 0) return;
    uniform(loc, type, ShaderMaterial::uniform_value(v, srgb));
}

// Writes all count elements on every call, so nothing of the material drawn before remains in a
// shared program. The count must be at least 1, which program_for sees to.
void MaterialPrograms::set_array(GLint loc, GLenum type, GLint count, const Variant& v, bool srgb) {
    if (loc < 0) return;
    const Array* list = v.type() == Variant::ARRAY ? v.as_array() : nullptr;
    auto element = [&](GLint i) {
        // A value that is not a list goes into the first element and the rest are zero: 2.0 for a
        // count of 4 gives 2, 0, 0, 0.
        if (!list) return i == 0 ? v : Variant(0.0);
        return list->get(i, Variant(0.0));
    };
    // Integers are copied as integers, without the detour through floats that would round large
    // ones.
    if (type == GL_BOOL || type == GL_INT) {
        std::vector<GLint> n(static_cast<size_t>(count));
        for (GLint i = 0; i < count; ++i) n[size_t(i)] = GLint(element(i).to_int());
        glUniform1iv(loc, count, n.data());
        return;
    }
    const int width = type == GL_FLOAT        ? 1
                      : type == GL_FLOAT_VEC2 ? 2
                      : type == GL_FLOAT_VEC3 ? 3
                      : type == GL_FLOAT_VEC4 ? 4
                                              : 0;
    if (!width) return;
    std::vector<float> f(size_t(count) * size_t(width));
    for (GLint i = 0; i < count; ++i) {
        const glm::vec4 e = ShaderMaterial::uniform_value(element(i), srgb);
        // Elements are packed without gaps, as glUniform expects: component 1 of element 2 in a
        // vec3 array lands at 2 * 3 + 1 = 7.
        for (int k = 0; k < width; ++k) f[size_t(i) * size_t(width) + size_t(k)] = e[k];
    }
    // One call for the whole array: elements past the first have no location of their own
    // that glUniform could be given.
    if (width == 1) glUniform1fv(loc, count, f.data());
    if (width == 2) glUniform2fv(loc, count, f.data());
    if (width == 3) glUniform3fv(loc, count, f.data());
    if (width == 4) glUniform4fv(loc, count, f.data());
}

// Writes one shader global to one uniform. The unit is taken by reference and advances only when a
// texture was bound, so the caller's next sampler gets a free one.
void MaterialPrograms::set_global(GLint loc, GLenum type, const ShaderGlobals::Parameter& p,
                                  int& unit, const std::string& name) {
    if (type == GL_SAMPLER_2D) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, global_texture(name, p));
        glBindSampler(GLuint(unit), 0);  // its own parameters, as for the arrays
        glUniform1i(loc, unit++);
        return;
    }
    // Through p.value, 16777217 would arrive as 16777216.
    if ((type == GL_BOOL || type == GL_INT) && p.kind == ShaderGlobals::Kind::INT) {
        glUniform1i(loc, int(p.integer));  // exact beyond a float's 24 bits
        return;
    }
    uniform(loc, type, p.value);
}

// Returns the GL texture of a named global, uploading it only when the parameter's version has
// changed. An upload binds to the active unit, so callers select their own unit first and bind the
// result afterwards, since a cached texture is returned unbound.
GLuint MaterialPrograms::global_texture(const std::string& name,
                                        const ShaderGlobals::Parameter& p) {
    GlobalTexture& g = _global_textures[name];
    if (g.tex && g.version == p.version) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.version = p.version;
    glBindTexture(GL_TEXTURE_2D, g.tex);
    const ShaderGlobals::Texture* t = p.texture.get();
    // Desktop GL can filter 32-bit float textures; GLES needs the extension for it.
    const bool float_filterable =
        !GlContext::is_gles() || epoxy_has_gl_extension("GL_OES_texture_float_linear");
    // With full_float_where_filterable, half floats are used only where full ones cannot be
    // filtered. Otherwise the texture's own half_float setting decides.
    const bool half = t && (t->full_float_where_filterable ? !float_filterable : t->half_float);
    // A global without a picture still gets a complete texture, one pixel of zero, so that the
    // sampler has something to read.
    if (!t || t->image.is_empty()) {
        const float zero[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, 1, 1, 0, GL_RED, GL_FLOAT, zero);
    } else {
        const Image& im = t->image;
        // Rows are packed tightly. With the default alignment of 4, GL would read a one-byte row
        // of width 5 as 8 bytes and shear the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        switch (im.get_format()) {
            case Image::FORMAT_RF:
                glTexImage2D(GL_TEXTURE_2D, 0, half ? GL_R16F : GL_R32F, im.get_width(),
                             im.get_height(), 0, GL_RED, GL_FLOAT, im.get_data().data());
                break;
            case Image::FORMAT_RGBAF:
                glTexImage2D(GL_TEXTURE_2D, 0, half ? GL_RGBA16F : GL_RGBA32F, im.get_width(),
                             im.get_height(), 0, GL_RGBA, GL_FLOAT, im.get_data().data());
                break;
            case Image::FORMAT_R8:
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, im.get_width(), im.get_height(), 0, GL_RED,
                             GL_UNSIGNED_BYTE, im.get_data().data());
                break;
            default:
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, im.get_width(), im.get_height(), 0,
                             GL_RGBA, GL_UNSIGNED_BYTE, im.get_data().data());
        }
    }
    // 32-bit float textures are not filterable everywhere: there they sample nearest.
    const bool linear = t && t->filter_linear &&
                        (t->image.get_format() != Image::FORMAT_RF || half || float_filterable);
    // Only level 0 is uploaded, so the minifying filter must be one that needs no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t && t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g.tex;
}

namespace {

// RGBA8 pixels of img (any format) at w x h, bilinear with wrap-around: the layers tile.
std::vector<uint8_t> scaled_rgba(const Image& img, int w, int h) {
    const Image src =
        img.get_format() == Image::FORMAT_RGBA8 ? img : img.converted(Image::FORMAT_RGBA8);
    const int sw = src.get_width(), sh = src.get_height();
    const uint8_t* s = src.get_data().data();
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Maps pixel centres to pixel centres. Scaling 2 rows to 4, row 0 gives 0.5 * 2 / 4 - 0.5
        // = -0.25, so y0 is -1 and ty is 0.75: a quarter of the last source row and three quarters
        // of the first.
        const float fy = (float(y) + 0.5f) * float(sh) / float(h) - 0.5f;
        // A plain cast would turn -0.25 into 0 and make the weight negative; floor keeps it
        // between 0 and 1.
        const int y0 = int(std::floor(fy));
        const float ty = fy - float(y0);
        // In C++ -1 % 2 is -1, so the height is added before the second modulo to get a valid row.
        // The image must not be empty, as its size is the divisor.
        const int ya = ((y0 % sh) + sh) % sh, yb = (ya + 1) % sh;
        for (int x = 0; x < w; ++x) {
            const float fx = (float(x) + 0.5f) * float(sw) / float(w) - 0.5f;
            const int x0 = int(std::floor(fx));
            const float tx = fx - float(x0);
            const int xa = ((x0 % sw) + sw) % sw, xb = (xa + 1) % sw;
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int xx, int yy) {
                    return float(s[(size_t(yy) * size_t(sw) + size_t(xx)) * 4 + size_t(c)]);
                };
                const float top = at(xa, ya) + (at(xb, ya) - at(xa, ya)) * tx;
                const float bottom = at(xa, yb) + (at(xb, yb) - at(xa, yb)) * tx;
                // The result is a weighted mean of four bytes, so it stays within 0 to 255 after
                // rounding.
                out[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] =
                    uint8_t(std::lround(top + (bottom - top) * ty));
            }
        }
    }
    return out;
}

}  // namespace

// A GL texture array of the layers (sized by the first present one), rebuilt when a layer
// changes. Absent layers are white (a flat normal in "_nrm" arrays); others are scaled to fit.
GLuint MaterialPrograms::texture_array(const Program::Uniform& slot,
                                       const std::vector<TextureRef>& layers) {
    const std::string& name = slot.name;
    const bool srgb = slot.srgb;
    const bool is_normal = name.size() >= 4 && name.compare(name.size() - 4, 4, "_nrm") == 0;
    const TextureRef* first = nullptr;
    // An array has one size for all layers, and the first layer with pixels sets it. The pointer
    // refers into the caller's vector and is valid only during this call.
    for (const auto& t : layers)
        if (t && !t->is_empty()) {
            first = &t;
            break;
        }
    // With no picture at all, one of the shared solid arrays serves, and nothing is cached.
    if (!first) return is_normal ? _normal_array : _white_array;
    // True when the entry was built from these very textures at their present versions. Locking
    // the weak pointers, rather than comparing stored addresses, keeps a new texture at a
    // destroyed one's address from passing as the old one.
    auto same = [&layers](const ArrayEntry& e) {
        bool ok = e.tex && e.layers.size() == layers.size();
        for (size_t i = 0; ok && i < layers.size(); ++i)
            ok = e.layers[i].lock() == layers[i] &&
                 (!layers[i] || e.versions[i] == layers[i]->version());
        return ok;
    };
    // The array this sampler bound last time, while its layers stay the same: found again
    // without making the key.
    if (auto c = _array_of_slot.find(&slot); c != _array_of_slot.end()) {
        const ArrayEntry& e = *c->second;
        // The slot is known by its address only, and a rebuilt program may place a different
        // uniform there. Name and colour space are therefore compared along with the layers.
        if (e.srgb == srgb && e.name == name && same(e)) return e.tex;
    }
    // The key lists the addresses in order, an absent layer counting as 0, so the same textures in
    // another order make another array.
    std::string key = name + (srgb ? "|srgb" : "|");
    for (const auto& t : layers) key += "|" + std::to_string(reinterpret_cast<uintptr_t>(t.get()));
    ArrayEntry& e = _arrays[key];
    // References into a standard map survive later insertions, so this pointer stays good until
    // the entry is erased; drop_unused_arrays empties the shortcuts when it does that.
    _array_of_slot[&slot] = &e;
    if (same(e)) return e.tex;
    if (!e.tex) glGenTextures(1, &e.tex);
    e.name = name;
    e.srgb = srgb;
    e.layers.assign(layers.begin(), layers.end());
    e.versions.clear();
    e.present.clear();
    for (const auto& t : layers) {
        e.versions.push_back(t ? t->version() : 0);
        // A weak pointer made from null also reports itself expired. This flag lets
        // drop_unused_arrays tell a layer that was never given from one that has been destroyed.
        e.present.push_back(t != nullptr);
    }
    const int w = (*first)->get_width(), h = (*first)->get_height();
    glBindTexture(GL_TEXTURE_2D_ARRAY, e.tex);
    // Reserves storage for all layers without filling it. Specifying it again on an existing name
    // replaces the old storage, so a change of size is handled too.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h,
                 GLsizei(layers.size()), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<uint8_t> fillpx;
    for (size_t i = 0; i < layers.size(); ++i) {
        const TextureRef& t = layers[i];
        const bool present = t && !t->is_empty();
        // Only RGBA8 pixels of the right size can be uploaded straight from the image. Any other
        // layer passes through scaled_rgba, which converts the format as well.
        const bool fits = present && t->get_width() == w && t->get_height() == h &&
                          t->get_image().get_format() == Image::FORMAT_RGBA8;
        const uint8_t* px;
        if (fits) {
            px = t->get_image().get_data().data();
        } else if (present) {
            // Scaled to the array's size rather than lost: the picture still shows.
            const std::string what =
                t->get_path().empty() ? "layer " + std::to_string(i) : t->get_path();
            log_warning("[Render3D] " + name + ": " + what + " is " +
                        std::to_string(t->get_width()) + "x" + std::to_string(t->get_height()) +
                        ", not " + std::to_string(w) + "x" + std::to_string(h) +
                        " as the first layer; scaled");
            fillpx = scaled_rgba(t->get_image(), w, h);
            px = fillpx.data();
        } else {
            fillpx.resize(size_t(w) * size_t(h) * 4);
            for (size_t p = 0; p < fillpx.size(); p += 4) {
                fillpx[p] = is_normal ? 128 : 255;
                fillpx[p + 1] = is_normal ? 128 : 255;
                fillpx[p + 2] = 255;
                fillpx[p + 3] = 255;
            }
            px = fillpx.data();
        }
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, GLint(i), w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        px);
    }
    // Mipmaps are computed from level 0, so this has to follow the last layer's upload; the
    // trilinear filter below depends on them.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Colour seen at a grazing angle (the ground toward the horizon) stays sharp. Not on a
    // software rasteriser, where it multiplies the cost of the textured ground several times.
    if (srgb && !GlContext::is_software() &&
        (epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
         epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))) {
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        // Capped at 4: a driver limit of 16 gives 4, a limit of 2 stays 2.
        glTexParameterf(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(most, 4.0f));
    }
    return e.tex;
}

// Frees each array that has lost at least one of its layers. The entries hold weak pointers only,
// so the cache itself never keeps a texture alive.
void MaterialPrograms::drop_unused_arrays() {
    for (auto it = _arrays.begin(); it != _arrays.end();) {
        bool gone = false;
        const ArrayEntry& e = it->second;
        for (size_t i = 0; i < e.layers.size(); ++i) gone |= e.present[i] && e.layers[i].expired();
        if (gone) {
            glDeleteTextures(1, &e.tex);
            // Some slot may point at the entry about to be erased. Dropping all the shortcuts
            // costs little, as texture_array finds the remaining arrays again by key.
            _array_of_slot.clear();
            it = _arrays.erase(it);
        } else {
            ++it;
        }
    }
}

// Leaves the unit with the picture or with white, so a missing or failed texture does not show
// what an earlier draw had bound there.
void MaterialPrograms::bind_texture_or_white(GlTextures& textures, const TextureRef& t, int unit) {
    if (!t || !textures.bind(t, unit)) textures.bind_white(unit);
}

// Uniforms a material sets; returns nothing, binds its textures from UNIT_FIRST_MATERIAL.
void MaterialPrograms::apply_material(Program& p, const Material* m, GlTextures& textures) {
    // Each sampler below takes the next unit, starting after those of the engine.
    int unit = UNIT_FIRST_MATERIAL;
    glUniform1i(p.u.unshaded, m->unshaded);
    glUniform1i(p.u.receive_shadows, m->receive_shadows);
    glUniform1i(p.u.fog_off, !m->fog);
    glUniform1i(p.u.billboard, int(m->billboard));
    glUniform1i(p.u.billboard_keep_scale, m->billboard_keep_scale);
    glUniform1f(p.u.grow, RenderList::grow_of(m));
    if (auto* st = dynamic_cast<const StandardMaterial3D*>(m);
        st && st->grow && !std::isfinite(st->grow_amount) && _bad_grow.insert(m).second)
        log_warning("[Render3D] Material " + (m->name.empty() ? std::string("standard") : m->name) +
                    " grows by a number that is not finite; drawn without growing.");
    if (auto* sm = dynamic_cast<const StandardMaterial3D*>(m)) {
        // Alpha is not below zero, so -1 serves as the value for no threshold. It is written every
        // time because the program may keep the threshold of the material before.
        glUniform1f(p.u.alpha_scissor,
                    sm->transparency == StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR
                        ? sm->alpha_scissor_threshold
                        : -1.0f);
        glUniform1i(p.u.vertex_color_use_as_albedo, sm->vertex_color_use_as_albedo);
        // Settings outside 0..1 (or not numbers) would light NaN pixels: kept in range.
        auto unit_or = [](float v, float fallback) {
            // clamp lets NaN through, hence the test before it: 1.7 becomes 1, while NaN becomes
            // the fallback.
            return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
        };
        glUniform1f(p.u.roughness, unit_or(sm->roughness, 1.0f));
        glUniform1f(p.u.metallic, unit_or(sm->metallic, 0.0f));
        glUniform1f(p.u.specular, unit_or(sm->specular, 0.5f));
        glUniform1f(p.u.rim, unit_or(sm->rim, 0.0f));
        glUniform1f(p.u.proximity_fade, StandardMaterial3D::proximity_fade_of(*sm));
        // The colour is made linear before it is multiplied, so the energy scales light and may
        // take it above 1.
        const Vector3 e =
            sm->emission_enabled ? linear(sm->emission) * sm->emission_energy : Vector3(0.0f);
        glUniform3f(p.u.emission, e.x, e.y, e.z);
        glUniform1f(p.u.normal_scale, sm->normal_scale);
        glUniform3fv(p.u.uv1_scale, 1, glm::value_ptr(sm->uv1_scale));
        glUniform3fv(p.u.uv1_offset, 1, glm::value_ptr(sm->uv1_offset));
        struct Slot {
            GLint sampler;
            GLint flag;
            // A reference to the material's own member, which avoids copying the shared pointer;
            // the slots live no longer than this call.
            const TextureRef& tex;
            bool on;
        };
        const Slot slots[] = {
            {p.u.albedo_texture, p.u.use_albedo_texture, sm->albedo_texture, true},
            {p.u.emission_texture, p.u.use_emission_texture, sm->emission_texture,
             sm->emission_enabled},
            {p.u.normal_texture, p.u.use_normal_texture, sm->normal_texture, sm->normal_enabled},
            {p.u.roughness_texture, p.u.use_roughness_texture, sm->roughness_texture, true},
            {p.u.metallic_texture, p.u.use_metallic_texture, sm->metallic_texture, true},
        };
        auto channel = [](StandardMaterial3D::TextureChannel c) {
            glm::vec4 mask(0.0f);
            // Channel 2 gives (0, 0, 1, 0). The clamp keeps an enum value out of range from
            // indexing past the vector.
            mask[std::clamp(int(c), 0, 3)] = 1.0f;
            return mask;
        };
        glUniform4fv(p.u.roughness_channel, 1,
                     glm::value_ptr(channel(sm->roughness_texture_channel)));
        glUniform4fv(p.u.metallic_channel, 1,
                     glm::value_ptr(channel(sm->metallic_texture_channel)));
        // Unused slots still get a unit of their own and a white texture. A sampler left unset
        // would keep reading unit 0, which is not meant for it.
        for (const auto& s : slots) {
            const bool use = s.on && s.tex && !s.tex->is_empty();
            glUniform1i(s.flag, use);
            bind_texture_or_white(textures, use ? s.tex : nullptr, unit);
            glUniform1i(s.sampler, unit++);
        }
        return;
    }
    glUniform1f(p.u.alpha_scissor, -1.0f);
    auto* sm = dynamic_cast<const ShaderMaterial*>(m);
    if (!sm) return;
    // A value is sought in the material first, then among the shader globals of the same name, and
    // at last replaced by white or zero. Each uniform is written in every case, because materials
    // share the program.
    for (const auto& u : p.game_uniforms) {
        if (u.location < 0) continue;
        if (u.type == GL_SAMPLER_2D) {
            TextureRef t = sm->get_shader_texture(u.name);
            if (t) {
                bind_texture_or_white(textures, t, unit);
            } else if (auto* g = ShaderGlobals::find(u.name);
                       g && g->kind == ShaderGlobals::Kind::TEXTURE2D) {
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                glBindTexture(GL_TEXTURE_2D, global_texture(u.name, *g));
                glBindSampler(GLuint(unit), 0);  // its own parameters, as for the arrays
            } else {
                textures.bind_white(unit);
            }
            glUniform1i(u.location, unit++);
            continue;
        }
        if (u.type == GL_SAMPLER_2D_ARRAY) {
            const std::vector<TextureRef>* layers = nullptr;
            for (const auto& [n, a] : sm->texture_arrays())
                if (n == u.name) layers = &a;
            // An empty list makes texture_array return one of the solid arrays, so an unset array
            // sampler reads white or a flat normal.
            static const std::vector<TextureRef> none;
            // Its own unit first: building an array binds it, and on the unit of the sampler
            // before it that would put this array in that one's place.
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            GLuint tex = texture_array(u, layers ? *layers : none);
            glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
            // The array's own wrap and filters: a picture's sampler object left on the unit
            // would override them (a clamped ground tiles as streaks of its edge).
            glBindSampler(GLuint(unit), 0);
            glUniform1i(u.location, unit++);
            continue;
        }
        Variant v = sm->get_shader_parameter(u.name);
        if (!v.is_nil() && u.array) {
            set_array(u.location, u.type, u.count, v, u.srgb);
        } else if (!v.is_nil()) {
            set_value(u.location, u.type, v, u.srgb);
        } else if (auto* g = ShaderGlobals::find(u.name)) {
            set_global(u.location, u.type, *g, unit, u.name);
        } else if (u.array) {
            // The program is shared: a material that sets nothing must not see another's values.
            set_array(u.location, u.type, u.count, Variant(0.0), false);
        } else {
            set_value(u.location, u.type, Variant(0.0));
        }
    }
}

// Uniforms stay in a program until overwritten, so the first material of a frame that uses it pays
// for this and the others return at once. It relies on the number changing from frame to frame.
void MaterialPrograms::apply_frame(Program& p, const Frame& f) {
    if (p.frame == f.number) return;
    p.frame = f.number;
    const RenderList& list = *f.list;
    const glm::mat4 inv_view = glm::inverse(list.view);
    glUniformMatrix4fv(p.u.view, 1, GL_FALSE, glm::value_ptr(list.view));
    glUniformMatrix4fv(p.u.inv_view, 1, GL_FALSE, glm::value_ptr(inv_view));
    glUniformMatrix4fv(p.u.projection, 1, GL_FALSE, glm::value_ptr(list.projection));
    const glm::mat4 view_projection = list.projection * list.view;
    glUniformMatrix4fv(p.u.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniformMatrix4fv(p.u.inv_projection, 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(list.projection)));
    glUniform3fv(p.u.camera_position, 1, glm::value_ptr(list.camera_position));
    glUniform2f(p.u.viewport, float(f.size.x), float(f.size.y));
    glUniform1f(p.u.time, f.time);
    const DirectionalLight3D* sun = list.sun;
    glUniform1i(p.u.sun_enabled, sun != nullptr);
    // Without a sun its direction and colour keep old values; sun_enabled, written just before, is
    // what marks them as unused. Fog below works the same way.
    if (sun) {
        Vector3 d = sun->get_direction();
        Vector3 c = linear(sun->color) * sun->energy;
        glUniform3fv(p.u.sun_direction, 1, glm::value_ptr(d));
        glUniform3fv(p.u.sun_color, 1, glm::value_ptr(c));
    }
    // The others, without shadows.
    constexpr int EXTRA = RenderList::MAX_DIRECTIONALS - 1;
    glm::vec3 dir[EXTRA], col[EXTRA];
    int extra = 0;
    // Index 0 is left to the sun. Light k goes to slot k - 1, the same position as its bit in
    // directional_mask, so no light may be skipped here without changing that method too.
    for (size_t k = 1; k < list.directionals.size() && extra < EXTRA; ++k, ++extra) {
        const DirectionalLight3D* d = list.directionals[k];
        dir[extra] = d->get_direction();
        col[extra] = linear(d->color) * d->energy;
        // A light of no number is dark, not a screen of NaN.
        if (!std::isfinite(col[extra].x + col[extra].y + col[extra].z)) col[extra] = Vector3(0.0f);
    }
    glUniform1i(p.u.dir_count, extra);
    if (extra) {
        // The vectors are plain runs of three floats, so the pointer to the first one serves for
        // the whole array.
        glUniform3fv(p.u.dir_direction, extra, glm::value_ptr(dir[0]));
        glUniform3fv(p.u.dir_color, extra, glm::value_ptr(col[0]));
    }
    glUniform1i(p.u.shadow_enabled, f.shadow.active);
    glUniformMatrix4fv(p.u.shadow_matrix, 1, GL_FALSE, glm::value_ptr(f.shadow.matrix));
    // The step from one shadow texel to the next: 1 / 2048 for a map of 2048. The size must not be
    // zero, even while no shadow is active.
    glUniform2f(p.u.shadow_texel, 1.0f / float(f.shadow.size), 1.0f / float(f.shadow.size));
    glUniform1f(p.u.shadow_normal_offset, f.shadow.texel_world * 2.0f);
    glUniform3fv(p.u.ambient, 1, glm::value_ptr(f.ambient));
    glUniform3fv(p.u.ambient_sky_top, 1, glm::value_ptr(f.sky_top));
    glUniform3fv(p.u.ambient_sky_bottom, 1, glm::value_ptr(f.sky_bottom));
    glUniform1i(p.u.ambient_from_sky, f.ambient_from_sky);
    const Environment* env = list.environment;
    const bool fog = env && env->fog_enabled;
    glUniform1i(p.u.fog_enabled, fog);
    if (fog) {
        Vector3 fc = linear(env->fog_light_color);
        glUniform3fv(p.u.fog_color, 1, glm::value_ptr(fc));
        glUniform1f(p.u.fog_density, env->fog_density);
        glUniform1f(p.u.fog_height, env->fog_height);
        glUniform1f(p.u.fog_height_density, env->fog_height_density);
    }
}

// Gathers the lights chosen for one item and uploads them with the mask of directional lights that
// reach it. It has to run for each item, as the program holds the lights of the one before.
void MaterialPrograms::apply_lights(Program& p, const RenderList& list,
                                    const RenderList::Item& it) {
    constexpr int MAX = RenderList::MAX_LIGHTS_PER_ITEM;
    glm::vec4 pos[MAX], col[MAX], dir[MAX];
    int n = 0;
    for (int k = 0; k < MAX; ++k) {
        // The item holds indices into list.lights, and the first negative one ends them, so the
        // used indices must come first.
        if (it.lights[k] < 0) break;
        const RenderList::Light& l = list.lights[size_t(it.lights[k])];
        Vector3 c = linear(l.node->color) * l.node->energy;
        // No cosine is below -1, so a cone of -2 marks a light that has no cone. Spot lights
        // replace it.
        float range = 1.0f, att = 1.0f, cone = -2.0f;
        if (auto* o = l.node->as<OmniLight3D>()) range = o->range, att = o->attenuation;
        if (auto* s = l.node->as<SpotLight3D>()) {
            range = s->range;
            att = s->attenuation;
            // An angle of 60 gives 0.5. The limit of 89 degrees keeps the cosine above zero.
            cone = std::cos(glm::radians(std::clamp(s->spot_angle, 0.0f, 89.0f)));
        }
        // The fourth components carry the numbers that go with each light: range with the
        // position, attenuation with the colour, cone with the direction.
        pos[n] = glm::vec4(l.position, range);
        col[n] = glm::vec4(c, att);
        dir[n] = glm::vec4(l.direction, cone);
        ++n;
    }
    glUniform1i(p.u.dir_mask, directional_mask(list, it));
    glUniform1i(p.u.light_count, n);
    // With no lights the arrays are left alone, since a count of 0 says that none of them is to be
    // read.
    if (n) {
        glUniform4fv(p.u.light_position, n, glm::value_ptr(pos[0]));
        glUniform4fv(p.u.light_color, n, glm::value_ptr(col[0]));
        glUniform4fv(p.u.light_direction, n, glm::value_ptr(dir[0]));
    }
}

// Bit k - 1 stands for directional light k, whose layers must overlap the item's. The sun at index
// 0 has no bit. If lights 1 and 2 have cull masks 1 and 2 and the item is on layer bit 2, the
// result is 2.
int MaterialPrograms::directional_mask(const RenderList& list, const RenderList::Item& it) {
    int mask = 0;
    // Limited like the loop in apply_frame, so no bit is set for a light that was not uploaded.
    const size_t n = std::min(list.directionals.size(), size_t(RenderList::MAX_DIRECTIONALS));
    for (size_t k = 1; k < n; ++k)
        if (list.directionals[k]->cull_mask & it.layers) mask |= 1 << (k - 1);
    return mask;
}

}  // namespace r3d

}  // namespace engine
