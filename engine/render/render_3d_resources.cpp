// Uploads (meshes, instances, texture arrays, global textures), programs and uniforms of the
// 3D pass.
#include "engine/render/render_3d_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/gl_shader.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

using namespace r3d;

// Makes a 1x1 array with a single layer, which stands in where a material has no layers of its
// own. The caller owns the texture.
GLuint Render3D::Impl::make_solid_array(uint8_t r, uint8_t g, uint8_t b) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D_ARRAY, t);
    const uint8_t px[4] = {r, g, b, 255};
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps, and with only level 0 present the texture
    // would be incomplete and not sample its colour.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// Returns the mesh's GL buffers, building them when there are none, when the mesh's version has
// moved on, or when the GL context they belong to has been replaced. The result is kept alive by
// mesh.gpu, so the pointer holds only until a later call rebuilds it.
GpuMesh* Render3D::Impl::gpu_mesh(const Mesh& mesh) {
    auto* g = static_cast<GpuMesh*>(mesh.gpu.get());
    if (g && g->generation == GlContext::generation() && g->version == mesh.version()) return g;
    auto fresh = std::make_shared<GpuMesh>();
    fresh->generation = GlContext::generation();
    fresh->version = mesh.version();
    std::vector<float> data;
    for (int s = 0; s < mesh.get_surface_count(); ++s) {
        const MeshArrays& a = mesh.get_surface(s).arrays;
        const size_t n = a.positions.size();
        // Starting from zeros means that a normal, uv or tangent array shorter than the positions
        // leaves zeros in the remaining vertices. Colour is the exception and defaults to white,
        // so a multiplication by it changes nothing.
        data.assign(n * FLOATS_PER_VERTEX, 0.0f);
        for (size_t v = 0; v < n; ++v) {
            float* d = &data[v * FLOATS_PER_VERTEX];
            // Float offsets within a vertex: position 0, normal 3, uv 6, uv2 8, colour 10, tangent
            // 14, which ends at 18. The sizes table below has to list the same order and widths.
            std::memcpy(d, &a.positions[v], 12);
            if (v < a.normals.size()) std::memcpy(d + 3, &a.normals[v], 12);
            if (v < a.uvs.size()) std::memcpy(d + 6, &a.uvs[v], 8);
            if (v < a.uv2s.size()) std::memcpy(d + 8, &a.uv2s[v], 8);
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
        const int sizes[6] = {3, 3, 2, 2, 4, 4};
        size_t offset = 0;
        for (int attr = 0; attr < 6; ++attr) {
            glEnableVertexAttribArray(GLuint(attr));
            // The offset grows by the widths before it: attribute 3 starts at 3 + 3 + 2 = 8
            // floats, where uv2 was written.
            glVertexAttribPointer(GLuint(attr), sizes[attr], GL_FLOAT, GL_FALSE,
                                  FLOATS_PER_VERTEX * sizeof(float),
                                  reinterpret_cast<void*>(offset * sizeof(float)));
            offset += size_t(sizes[attr]);
        }
        // A surface without indices gets 0, 1, 2 and so on, so that everything can be drawn as
        // indexed geometry.
        std::vector<uint32_t> idx = a.indices;
        if (idx.empty())
            for (uint32_t v = 0; v < uint32_t(n); ++v) idx.push_back(v);
        glGenBuffers(1, &gs.ibo);
        // The element buffer binding is part of the vertex array's state, so this must happen
        // while gs.vao is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gs.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(),
                     GL_STATIC_DRAW);
        gs.count = GLsizei(idx.size());
        fresh->surfaces.push_back(gs);
    }
    // Unbinding keeps later element buffer binds from altering the last surface's vertex array.
    glBindVertexArray(0);
    // Replacing the pointer drops the mesh's hold on the old GpuMesh, so this waits until the new
    // one is complete.
    mesh.gpu = fresh;
    return fresh.get();
}

// Gives a draw without an instance buffer the same inputs as one instance: attributes 6 to 9 are
// the columns of an identity matrix, 10 is white and 11 is zero custom data. Disabling acts on the
// bound vertex array, while the constant values belong to the context, so the mesh's vertex array
// has to be bound first.
void Render3D::Impl::constant_instance_attributes() {
    for (GLuint a = 6; a <= 11; ++a) glDisableVertexAttribArray(a);
    glVertexAttrib4f(6, 1, 0, 0, 0);
    glVertexAttrib4f(7, 0, 1, 0, 0);
    glVertexAttrib4f(8, 0, 0, 1, 0);
    glVertexAttrib4f(9, 0, 0, 0, 1);
    glVertexAttrib4f(10, 1, 1, 1, 1);
    glVertexAttrib4f(11, 0, 0, 0, 0);
}

// Points attributes 6 to 11 of the bound vertex array at six consecutive vec4s in the buffer: four
// matrix columns, colour, custom data. Attribute 10, for example, starts at 4 * 4 = 16 floats,
// where fill() writes the colour.
void Render3D::Impl::bind_instance_attributes(GLuint vbo) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (GLuint a = 0; a < 6; ++a) {
        glEnableVertexAttribArray(6 + a);
        glVertexAttribPointer(6 + a, 4, GL_FLOAT, GL_FALSE, FLOATS_PER_INSTANCE * sizeof(float),
                              reinterpret_cast<void*>(size_t(a) * 4 * sizeof(float)));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(6 + a, 1);
    }
}

// Undoes bind_instance_attributes() on the same vertex array. The array is cached with the mesh,
// so a later draw without instances would otherwise still read from this buffer.
void Render3D::Impl::unbind_instance_attributes() {
    for (GLuint a = 6; a <= 11; ++a) {
        glVertexAttribDivisor(a, 0);
        glDisableVertexAttribArray(a);
    }
}

// The instance buffer of an item, or 0 when it is not instanced.
GLuint Render3D::Impl::instances_for(const RenderList::Item& it) {
    // Zero is never a generated buffer name, so it can mean "not instanced".
    if (it.instance_count <= 0) return 0;
    // Scratch storage kept between calls to save allocations; fill() resizes it and writes every
    // float.
    static thread_local std::vector<float> data;
    if (it.multimesh) {
        const MultiMesh& mm = *it.multimesh;
        auto* g = static_cast<GpuInstances*>(mm.gpu.get());
        // A multimesh keeps its own static buffer and uploads again only after a version change or
        // a new GL context. Particles, further down, have no such cache and are uploaded on each
        // call.
        if (g && g->generation == GlContext::generation() && g->version == mm.version())
            return g->vbo;
        auto fresh = std::make_shared<GpuInstances>();
        fresh->generation = GlContext::generation();
        fresh->version = mm.version();
        fill(data, mm.transforms().data(), mm.colors().data(), mm.custom_data().data(),
             mm.get_instance_count());
        glGenBuffers(1, &fresh->vbo);
        glBindBuffer(GL_ARRAY_BUFFER, fresh->vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * 4), data.data(), GL_STATIC_DRAW);
        mm.gpu = fresh;
        return fresh->vbo;
    }
    // Particle transforms and colours are parallel arrays shared by the whole list; an item owns
    // the run of instance_count entries that starts at instance_offset.
    fill(data, &list.particle_transforms[size_t(it.instance_offset)],
         &list.particle_colors[size_t(it.instance_offset)], nullptr, it.instance_count);
    return stream_instances(data);
}

// Puts the data into the one shared streaming buffer and returns it. The next call replaces the
// contents, so the draw that uses them has to be issued before that.
GLuint Render3D::Impl::stream_instances(const std::vector<float>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    const size_t bytes = data.size() * 4;
    // Growing to twice the need spares a larger store for each small increase. If 9600 bytes don't
    // fit, the capacity becomes 19200, and it never shrinks.
    if (bytes > instance_capacity) instance_capacity = bytes * 2;
    // A fresh store each time: the draw before may still read the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instance_capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
    return instance_vbo;
}

// Packs the world matrices of n items into the streaming buffer, so that they can be drawn as
// instances of one mesh. Custom data keeps the zeros from assign(), which together with white
// matches constant_instance_attributes().
GLuint Render3D::Impl::batch_instances(const RenderList::Item* items, size_t n) {
    static thread_local std::vector<float> data;
    data.assign(n * FLOATS_PER_INSTANCE, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        float* d = &data[i * FLOATS_PER_INSTANCE];
        std::memcpy(d, glm::value_ptr(items[i].world), 64);
        d[16] = d[17] = d[18] = d[19] = 1.0f;  // white: the colour a lone instance has
    }
    return stream_instances(data);
}

// Interleaves n instances as matrix (floats 0 to 15), colour (16 to 19) and custom data (20 to
// 23), the layout bind_instance_attributes() reads. Transforms and colours must hold at least n
// entries; custom may be null and then gives zeros.
void Render3D::Impl::fill(std::vector<float>& out, const glm::mat4* t, const Color* c,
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

// Builds the bit mask that picks a specialised program: bit i is set when the i-th specialised
// parameter is true. With three names of which the first and third are on, the result is 1 + 4 =
// 5. The material must have a shader.
uint32_t Render3D::Impl::variant_of(const ShaderMaterial& m) {
    uint32_t bits = 0;
    const auto& names = m.get_shader()->specialized();
    for (size_t i = 0; i < names.size(); ++i)
        if (m.get_shader_parameter(names[i]).to_bool()) bits |= 1u << i;
    return bits;
}

// Finds or compiles the program for a shader and variant, shared by all materials that use the
// same pair. The material's name only labels the compile, so a shared program carries the name of
// whichever material needed it first.
Program* Render3D::Impl::program_for(const ShaderRef& shader, const std::string& material_name,
                                     uint32_t variant) {
    ProgramEntry& e = programs[{shader.get(), variant}];
    // The key is a raw address, which a new shader can reuse after the old one is freed. The weak
    // reference has then expired, and that forces a rebuild even if the versions happen to agree.
    if (e.program && !e.shader.expired() && e.version == shader->version()) return e.program.get();
    if (e.program && e.program->id) GlShader::destroy_program(e.program->id);
    e.shader = shader;
    e.version = shader->version();
    e.program = std::make_unique<Program>();
    const std::string name =
        "material " + (material_name.empty() ? shader->get_name() : material_name);
    std::string code = shader->get_code();
    if (!shader->specialized().empty()) {
        std::vector<std::pair<std::string, bool>> values;
        // Unpacks the mask in the order variant_of() packed it; both walk specialized(), so bit i
        // means the same name in each.
        for (size_t i = 0; i < shader->specialized().size(); ++i)
            values.emplace_back(shader->specialized()[i], (variant >> i) & 1u);
        code = Shaders3D::specialize(code, values);
    }
    e.program->id =
        GlShader::compile_program(name, Shaders3D::vertex_stage(code),
                                  Shaders3D::fragment_stage(code, GlContext::is_software()));
    if (!e.program->id) {
        // The failed entry stays cached, so a broken shader isn't compiled again on each draw. A
        // new shader version makes the check at the top miss and tries once more.
        e.program->failed = true;
        return e.program.get();
    }
    GLint count = 0;
    glGetProgramiv(e.program->id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buf[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(e.program->id, GLuint(i), sizeof buf, &len, &size, &type, buf);
        std::string n(buf, size_t(len));
        // Only the uniforms a material or global may set are collected; those with these prefixes
        // are left out, and the engine sets its own u_ uniforms by name.
        if (n.rfind("u_", 0) == 0 || n.rfind("_e_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
        // GL reports an array as "layers[0]", while materials and globals know it as "layers". The
        // bare name still yields the location of the first element.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        e.program->game_uniforms.push_back(
            {n, type, glGetUniformLocation(e.program->id, n.c_str()), shader->is_srgb(n)});
    }
    // Engine samplers keep their units.
    glUseProgram(e.program->id);
    glUniform1i(e.program->loc("u_shadow_map"), UNIT_SHADOW);
    glUniform1i(e.program->loc("u_depth_texture"), UNIT_DEPTH);
    return e.program.get();
}

// The program a material draws with (the fallback when its own fails).
Program* Render3D::Impl::program_of(const Material* m) {
    // A null material or one of another type fails both casts and ends at the standard shader. A
    // ShaderMaterial without a shader, or with one that doesn't compile, gets the fallback.
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(m)) {
        if (sm->get_shader()) {
            Program* p = program_for(sm->get_shader(), sm->name, variant_of(*sm));
            if (!p->failed) return p;
        }
        return program_for(fallback_shader, "fallback");
    }
    auto* std_m = dynamic_cast<const StandardMaterial3D*>(m);
    // Alpha scissor has a shader of its own, so the other standard materials don't share its
    // program.
    if (std_m && std_m->transparency == StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR)
        return program_for(standard_scissor_shader, "standard");
    return program_for(standard_shader, "standard");
}

// A scalar or vector uniform of the program's declared type, from four floats.
void Render3D::Impl::uniform(GLint loc, GLenum type, const glm::vec4& f) {
    // GL rejects a glUniform call whose type doesn't fit the declaration, so the call follows the
    // shader's type and not the value's. A float given to an int uniform is truncated, 2.7 to 2;
    // types not listed, such as matrices, are left untouched.
    switch (type) {
        case GL_BOOL:
            glUniform1i(loc, f.x != 0.0f);
            break;
        case GL_INT:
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
        default:
            break;
    }
}

// Widens the value to four floats, with zeros for missing components, and lets uniform() narrow it
// to the declared type. A Vector2 set on a vec3 thus arrives as (x, y, 0). A type not handled here
// comes out as all zeros.
void Render3D::Impl::set_value(GLint loc, GLenum type, const Variant& v, bool srgb) {
    if (loc < 0) return;
    glm::vec4 f{0.0f};
    switch (v.type()) {
        case Variant::BOOL:
        case Variant::INT:
        case Variant::FLOAT:
            f.x = float(v.to_float());
            break;
        case Variant::VECTOR2:
            f = glm::vec4(v.to_vector2(), 0, 0);
            break;
        case Variant::VECTOR3:
            f = glm::vec4(v.to_vector3(), 0);
            break;
        case Variant::COLOR: {
            Color c = v.to_color();
            f = {c.r, c.g, c.b, c.a};
            break;
        }
        case Variant::ARRAY: {
            const Array& a = *v.as_array();
            // Elements past the fourth are ignored, and a shorter array leaves zeros.
            for (size_t i = 0; i < std::min<size_t>(a.size(), 4); ++i)
                f[int(i)] = float(a[i].to_float());
            break;
        }
        default:
            break;
    }
    // Only the first three components are converted; the fourth is alpha, which is linear already.
    if (srgb) f = glm::vec4(to_linear(f.x), to_linear(f.y), to_linear(f.z), f.w);
    uniform(loc, type, f);
}

// Writes a global parameter to one uniform. A sampler takes the next texture unit and advances the
// caller's counter, so that the samplers after it get units of their own.
void Render3D::Impl::set_global(GLint loc, GLenum type, const ShaderGlobals::Parameter& p,
                                int& unit, const std::string& name) {
    if (type == GL_SAMPLER_2D) {
        // The unit is selected before global_texture() runs, because an upload in there binds to
        // the active unit and would otherwise replace another sampler's texture.
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, global_texture(name, p));
        glUniform1i(loc, unit++);
        return;
    }
    if ((type == GL_BOOL || type == GL_INT) && p.kind == ShaderGlobals::Kind::INT) {
        // A float can't hold 16777217 and would pass on 16777216.
        glUniform1i(loc, int(p.integer));  // exact beyond a float's 24 bits
        return;
    }
    uniform(loc, type, p.value);
}

// Returns the GL texture of a named global and uploads it again only when the parameter's version
// changes. The GL name is kept across uploads. A cache hit binds nothing, so callers bind the
// result themselves.
GLuint Render3D::Impl::global_texture(const std::string& name, const ShaderGlobals::Parameter& p) {
    GlobalTexture& g = global_textures[name];
    if (g.tex && g.version == p.version) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.version = p.version;
    glBindTexture(GL_TEXTURE_2D, g.tex);
    const ShaderGlobals::Texture* t = p.texture.get();
    // A global without an image still yields a complete texture, a single texel whose red is zero.
    if (!t || t->image.is_empty()) {
        const float zero[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, 1, 1, 0, GL_RED, GL_FLOAT, zero);
    } else {
        const Image& im = t->image;
        // Rows are tightly packed. With the default alignment of 4, an R8 image 3 pixels wide
        // would be read as if each row took 4 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        switch (im.get_format()) {
            case Image::FORMAT_RF:
                glTexImage2D(GL_TEXTURE_2D, 0, t->half_float ? GL_R16F : GL_R32F, im.get_width(),
                             im.get_height(), 0, GL_RED, GL_FLOAT, im.get_data().data());
                break;
            case Image::FORMAT_RGBAF:
                glTexImage2D(GL_TEXTURE_2D, 0, t->half_float ? GL_RGBA16F : GL_RGBA32F,
                             im.get_width(), im.get_height(), 0, GL_RGBA, GL_FLOAT,
                             im.get_data().data());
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
    // 32-bit float textures are not filterable everywhere: those sample nearest.
    const bool linear =
        t && t->filter_linear && !(t->image.get_format() == Image::FORMAT_RF && !t->half_float);
    // No mipmaps are made here, so the minifying filter must be one that doesn't ask for them.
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
        // Maps pixel centres to pixel centres. Scaling 2 rows to 4, row 0 lands at 0.5 * 2 / 4 -
        // 0.5 = -0.25, so y0 is -1 and ty is 0.75.
        const float fy = (float(y) + 0.5f) * float(sh) / float(h) - 0.5f;
        const int y0 = int(std::floor(fy));
        const float ty = fy - float(y0);
        // The remainder of a negative number is negative in C++, hence the added sh. For y0 = -1
        // and sh = 2 this gives ya = 1 and yb = 0: a quarter of the last row blended with three
        // quarters of the first.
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
                // The blend weights lie between 0 and 1, so the result stays within the range of
                // the bytes it mixes and fits after rounding.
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
GLuint Render3D::Impl::texture_array(const std::string& name, const std::vector<TextureRef>& layers,
                                     bool srgb) {
    // The name's ending alone decides what an absent layer looks like; the GL format depends on
    // srgb instead.
    const bool is_normal = name.size() >= 4 && name.compare(name.size() - 4, 4, "_nrm") == 0;
    const TextureRef* first = nullptr;
    for (const auto& t : layers)
        if (t && !t->is_empty()) {
            first = &t;
            break;
        }
    // With no usable layer there is no size to build from, so a shared 1x1 array is returned and
    // nothing is cached.
    if (!first) return is_normal ? normal_array : white_array;
    std::string key = name + (srgb ? "|srgb" : "|");
    // The key holds the layers' addresses in order, so materials with the same layers under the
    // same name share one array. The colour space is part of it because it changes the GL format.
    for (const auto& t : layers) key += "|" + std::to_string(reinterpret_cast<uintptr_t>(t.get()));
    ArrayEntry& e = arrays[key];
    bool same = e.tex && e.layers.size() == layers.size();
    // An address in the key may by now belong to a different texture. Comparing the locked weak
    // reference catches that, and the version catches a texture edited in place. Two absent layers
    // compare equal as null.
    for (size_t i = 0; same && i < layers.size(); ++i)
        same = e.layers[i].lock() == layers[i] &&
               (!layers[i] || e.versions[i] == layers[i]->version());
    if (same) return e.tex;
    if (!e.tex) glGenTextures(1, &e.tex);
    e.layers.assign(layers.begin(), layers.end());
    e.versions.clear();
    e.present.clear();
    for (const auto& t : layers) {
        e.versions.push_back(t ? t->version() : 0);
        // A weak reference to null reads as expired too, so this records which layers were really
        // there for drop_unused_arrays().
        e.present.push_back(t != nullptr);
    }
    const int w = (*first)->get_width(), h = (*first)->get_height();
    glBindTexture(GL_TEXTURE_2D_ARRAY, e.tex);
    // Allocates all layers without data; the loop below fills each one, absent layers included.
    // Calling it again on an existing name replaces the old storage, even with another size.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h,
                 GLsizei(layers.size()), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<uint8_t> fillpx;
    for (size_t i = 0; i < layers.size(); ++i) {
        const TextureRef& t = layers[i];
        const bool present = t && !t->is_empty();
        // The upload reads w * h * 4 bytes straight from the image, so both the size and the
        // format have to match.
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
                // 128, 128, 255 decodes to a normal of almost exactly (0, 0, 1), so the surface
                // keeps its own direction.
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
    // Mipmaps are derived from level 0, so this has to follow the last layer's upload.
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
        // The driver's limit is queried so the request never exceeds it; 4 is the most asked for.
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        glTexParameterf(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(most, 4.0f));
    }
    return e.tex;
}

// Deletes an array as soon as one of the textures it was built from is gone. Its key holds that
// texture's address, so the same set of layers can't ask for it again. The cache holds only weak
// references and doesn't keep textures alive itself.
void Render3D::Impl::drop_unused_arrays() {
    for (auto it = arrays.begin(); it != arrays.end();) {
        bool gone = false;
        const ArrayEntry& e = it->second;
        for (size_t i = 0; i < e.layers.size(); ++i) gone |= e.present[i] && e.layers[i].expired();
        if (gone) {
            glDeleteTextures(1, &e.tex);
            // erase() returns the next entry, so the iterator moves on only in the other branch.
            it = arrays.erase(it);
        } else {
            ++it;
        }
    }
}

// Leaves the unit with something to sample even when the texture is null or can't be bound.
void Render3D::Impl::bind_texture_or_white(const TextureRef& t, int unit) {
    if (!t || !textures->bind(t, unit)) textures->bind_white(unit);
}

// Uniforms a material sets; returns nothing, binds its textures from UNIT_FIRST_MATERIAL.
void Render3D::Impl::apply_material(Program& p, const Material* m) {
    // The program must be in use already, since glUniform writes to the current one. Each sampler
    // takes a unit of its own: GL refuses to draw when samplers of different types share one.
    int unit = UNIT_FIRST_MATERIAL;
    glUniform1i(p.loc("u_unshaded"), m->unshaded);
    if (auto* sm = dynamic_cast<const StandardMaterial3D*>(m)) {
        // Minus one lies below any alpha value, so materials without scissor pass a threshold that
        // no alpha can fall under.
        glUniform1f(p.loc("u_alpha_scissor"),
                    sm->transparency == StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR
                        ? sm->alpha_scissor_threshold
                        : -1.0f);
        const Vector3 a = linear(sm->albedo_color);
        glUniform4f(p.loc("albedo_color"), a.x, a.y, a.z, sm->albedo_color.a);
        glUniform1i(p.loc("vertex_color_use_as_albedo"), sm->vertex_color_use_as_albedo);
        glUniform1f(p.loc("roughness"), sm->roughness);
        glUniform1f(p.loc("metallic"), sm->metallic);
        // With emission off a zero is written instead of skipping the uniform, because the program
        // is shared and would keep the previous material's value.
        const Vector3 e =
            sm->emission_enabled ? linear(sm->emission) * sm->emission_energy : Vector3(0.0f);
        glUniform3f(p.loc("emission"), e.x, e.y, e.z);
        glUniform1f(p.loc("normal_scale"), sm->normal_scale);
        glUniform3fv(p.loc("uv1_scale"), 1, glm::value_ptr(sm->uv1_scale));
        glUniform3fv(p.loc("uv1_offset"), 1, glm::value_ptr(sm->uv1_offset));
        struct Slot {
            const char* sampler;
            const char* flag;
            const TextureRef& tex;
            bool on;
        };
        const Slot slots[] = {
            {"albedo_texture", "use_albedo_texture", sm->albedo_texture, true},
            {"emission_texture", "use_emission_texture", sm->emission_texture,
             sm->emission_enabled},
            {"normal_texture", "use_normal_texture", sm->normal_texture, sm->normal_enabled},
        };
        // Every slot uses up a unit, whether or not it has a texture, so the three samplers get
        // the same units for each standard material. Unused ones are bound to white with their
        // flag at 0.
        for (const auto& s : slots) {
            const bool use = s.on && s.tex && !s.tex->is_empty();
            glUniform1i(p.loc(s.flag), use);
            bind_texture_or_white(use ? s.tex : nullptr, unit);
            glUniform1i(p.loc(s.sampler), unit++);
        }
        glUniform1i(p.loc("u_billboard"), int(sm->billboard));
        return;
    }
    // Other materials have neither scissor nor billboard, and the neutral values are written
    // explicitly.
    glUniform1f(p.loc("u_alpha_scissor"), -1.0f);
    glUniform1i(p.loc("u_billboard"), 0);
    auto* sm = dynamic_cast<const ShaderMaterial*>(m);
    if (!sm) return;
    // Values are looked up in order: the material's own, then the global of the same name, then a
    // neutral default.
    for (const auto& u : p.game_uniforms) {
        if (u.location < 0) continue;
        if (u.type == GL_SAMPLER_2D) {
            TextureRef t = sm->get_shader_texture(u.name);
            if (t) {
                // A texture set on the material wins over a global of that name, even if it can't
                // be bound and shows as white.
                bind_texture_or_white(t, unit);
            } else if (auto* g = ShaderGlobals::find(u.name);
                       g && g->kind == ShaderGlobals::Kind::TEXTURE2D) {
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                glBindTexture(GL_TEXTURE_2D, global_texture(u.name, *g));
            } else {
                textures->bind_white(unit);
            }
            glUniform1i(u.location, unit++);
            continue;
        }
        if (u.type == GL_SAMPLER_2D_ARRAY) {
            const std::vector<TextureRef>* layers = nullptr;
            for (const auto& [n, a] : sm->texture_arrays())
                if (n == u.name) layers = &a;
            static const std::vector<TextureRef> none;
            GLuint tex = texture_array(u.name, layers ? *layers : none, u.srgb);
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
            glUniform1i(u.location, unit++);
            continue;
        }
        Variant v = sm->get_shader_parameter(u.name);
        if (!v.is_nil()) {
            set_value(u.location, u.type, v, u.srgb);
        } else if (auto* g = ShaderGlobals::find(u.name)) {
            set_global(u.location, u.type, *g, unit, u.name);
        } else {
            // Zero is written rather than nothing, since another material drawn earlier with this
            // program may have left a value behind.
            set_value(u.location, u.type, Variant(0.0));
        }
    }
}

void Render3D::Impl::apply_frame(Program& p) {
    // Uniform values persist in a program, so the frame's values are uploaded once per program and
    // frame, on first use. Changes to the view, sun or fog after that don't reach it until the
    // frame number changes. The program has to be in use.
    if (p.frame == frame) return;
    p.frame = frame;
    const glm::mat4 inv_view = glm::inverse(list.view);
    glUniformMatrix4fv(p.loc("u_view"), 1, GL_FALSE, glm::value_ptr(list.view));
    glUniformMatrix4fv(p.loc("u_inv_view"), 1, GL_FALSE, glm::value_ptr(inv_view));
    glUniformMatrix4fv(p.loc("u_projection"), 1, GL_FALSE, glm::value_ptr(list.projection));
    const glm::mat4 view_projection = list.projection * list.view;
    glUniformMatrix4fv(p.loc("u_view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniformMatrix4fv(p.loc("u_inv_projection"), 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(list.projection)));
    glUniform3fv(p.loc("u_camera_position"), 1, glm::value_ptr(list.camera_position));
    glUniform2f(p.loc("u_viewport"), float(size.x), float(size.y));
    glUniform1f(p.loc("u_time"), time);
    const DirectionalLight3D* sun = list.sun;
    // Without a sun only the flag is cleared; direction and colour keep their old values, so the
    // shader must not use them then. Fog works the same way below.
    glUniform1i(p.loc("u_sun_enabled"), sun != nullptr);
    if (sun) {
        Vector3 d = sun->get_direction();
        Vector3 c = linear(sun->color) * sun->energy;
        glUniform3fv(p.loc("u_sun_direction"), 1, glm::value_ptr(d));
        glUniform3fv(p.loc("u_sun_color"), 1, glm::value_ptr(c));
    }
    glUniform1i(p.loc("u_shadow_enabled"), shadow_active);
    glUniformMatrix4fv(p.loc("u_shadow_matrix"), 1, GL_FALSE, glm::value_ptr(shadow_matrix));
    // The size of one shadow map texel in texture coordinates, such as 1/2048 for a map 2048 wide.
    glUniform2f(p.loc("u_shadow_texel"), 1.0f / float(shadow_size), 1.0f / float(shadow_size));
    // The offset along the normal is two shadow texels in world units, so it grows and shrinks
    // with the area the map covers.
    glUniform1f(p.loc("u_shadow_normal_offset"), shadow_texel_world * 2.0f);
    glUniform3fv(p.loc("u_ambient"), 1, glm::value_ptr(ambient));
    glUniform3fv(p.loc("u_ambient_sky_top"), 1, glm::value_ptr(sky_top));
    glUniform3fv(p.loc("u_ambient_sky_bottom"), 1, glm::value_ptr(sky_bottom));
    glUniform1i(p.loc("u_ambient_from_sky"), ambient_from_sky);
    const Environment* env = list.environment;
    const bool fog = env && env->fog_enabled;
    glUniform1i(p.loc("u_fog_enabled"), fog);
    if (fog) {
        Vector3 fc = linear(env->fog_light_color);
        glUniform3fv(p.loc("u_fog_color"), 1, glm::value_ptr(fc));
        glUniform1f(p.loc("u_fog_density"), env->fog_density);
        glUniform1f(p.loc("u_fog_height"), env->fog_height);
        glUniform1f(p.loc("u_fog_height_density"), env->fog_height_density);
    }
}

// Packs the item's lights into vec4 arrays: position with range, colour with attenuation,
// direction with cone cosine. Unlike apply_frame() this has no cache, as the lights differ from
// item to item. The arrays have room for 4, so MAX_LIGHTS_PER_ITEM must not exceed that.
void Render3D::Impl::apply_lights(Program& p, const RenderList::Item& it) {
    glm::vec4 pos[4], col[4], dir[4];
    int n = 0;
    for (int k = 0; k < RenderList::MAX_LIGHTS_PER_ITEM; ++k) {
        // The indices into list.lights are filled from the front, and the first negative one ends
        // them.
        if (it.lights[k] < 0) break;
        const RenderList::Light& l = list.lights[size_t(it.lights[k])];
        Vector3 c = linear(l.node->color) * l.node->energy;
        // A cosine is never below -1, so -2 marks a light without a cone: no direction can fall
        // outside it.
        float range = 1.0f, att = 1.0f, cone = -2.0f;
        if (auto* o = l.node->as<OmniLight3D>())
            range = o->range, att = o->attenuation;
        if (auto* s = l.node->as<SpotLight3D>()) {
            range = s->range;
            att = s->attenuation;
            // Stored as a cosine, so it can be compared with a dot product: 45 degrees gives about
            // 0.707. The limit of 89 degrees keeps the value above zero.
            cone = std::cos(glm::radians(std::clamp(s->spot_angle, 0.0f, 89.0f)));
        }
        pos[n] = glm::vec4(l.position, range);
        col[n] = glm::vec4(c, att);
        dir[n] = glm::vec4(l.direction, cone);
        ++n;
    }
    glUniform1i(p.loc("u_light_count"), n);
    // Only the n filled entries are uploaded; the rest of the arrays is uninitialised. With no
    // lights the old values stay in the program, and the count of 0 tells the shader to ignore
    // them.
    if (n) {
        glUniform4fv(p.loc("u_light_position"), n, glm::value_ptr(pos[0]));
        glUniform4fv(p.loc("u_light_color"), n, glm::value_ptr(col[0]));
        glUniform4fv(p.loc("u_light_direction"), n, glm::value_ptr(dir[0]));
    }
}

}  // namespace engine
