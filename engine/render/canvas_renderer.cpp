/*
 * Turns a draw list into GL calls in one pass: create() builds the plain program and a vertex
 * array once, then draw() uploads all vertices and indices and walks the commands in order. For a
 * command with a material, _program_for() finds or compiles a program by source text, and
 * _copy_screen() snapshots the window first if the material reads it. The bound program, texture
 * units and scissor state carry over between commands, so the order of steps inside the loop
 * matters. Everything that touches GL, the destructor included, needs the context current.
 */
#include "engine/render/canvas_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/gl_shader.h"

namespace engine {

namespace {

static_assert(sizeof(Vertex2D) == 20, "the vertex layout below reads Vertex2D as 20 bytes");

// Positions are window pixels with y down. In a window 800 wide u_scale.x is 0.0025, so x = 0 maps
// to -1 and x = 800 to 1, while y = 0 maps to 1, the top. Material programs share this stage,
// which is why it hands on v_pos although the plain fragment shader has no use for it.
constexpr const char* VERTEX_GLSL = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_scale;  // 2 / window size
out vec2 v_uv;
out vec4 v_color;
out vec2 v_pos;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_pos = a_position;
    gl_Position = vec4(a_position.x * u_scale.x - 1.0, 1.0 - a_position.y * u_scale.y, 0.0, 1.0);
}
)";

// With u_alpha_mask set, the texel's red channel becomes the alpha of a white texel, so the vertex
// colour alone decides the hue.
constexpr const char* FRAGMENT_GLSL = R"(#version 330 core
// Atlas coordinates need more than mediump's 10 bits.
precision highp float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_alpha_mask;
out vec4 frag_color;
void main() {
    vec4 texel = texture(u_texture, v_uv);
    if (u_alpha_mask != 0) texel = vec4(1.0, 1.0, 1.0, texel.r);
    frag_color = v_color * texel;
}
)";

// Around the game's fragment(): the same inputs as the plain shader, and the names the
// material's code reads (see canvas_renderer.h).
constexpr const char* MATERIAL_HEAD = R"(#version 330 core
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_pos;
uniform sampler2D u_texture;
uniform sampler2D u_screen;
uniform int u_alpha_mask;
uniform int u_rect_uv;
uniform vec4 u_rect;
uniform vec2 u_screen_size;
uniform float u_time;
out vec4 frag_color;
#define TEXTURE u_texture
#define SCREEN_TEXTURE u_screen
#define TIME u_time
vec4 COLOR;
vec2 UV;
vec2 SCREEN_UV;
vec2 SCREEN_PIXEL_SIZE;
#line 1
)";

// COLOR, UV and the screen values are set before fragment() runs, so code that never writes COLOR
// draws like the plain shader. For a control at x = 100 and 200 wide, a pixel at 150 gets UV.x =
// 0.25; the max() keeps an empty rectangle from dividing by zero. gl_FragCoord counts from the
// bottom, as the rows of the screen copy do, so SCREEN_UV needs no flip.
constexpr const char* MATERIAL_TAIL = R"(
void main() {
    vec4 texel = texture(u_texture, v_uv);
    if (u_alpha_mask != 0) texel = vec4(1.0, 1.0, 1.0, texel.r);
    COLOR = v_color * texel;
    UV = u_rect_uv != 0 ? (v_pos - u_rect.xy) / max(u_rect.zw, vec2(1.0)) : v_uv;
    SCREEN_PIXEL_SIZE = 1.0 / max(u_screen_size, vec2(1.0));
    SCREEN_UV = gl_FragCoord.xy * SCREEN_PIXEL_SIZE;
    fragment();
    frag_color = COLOR;
}
)";

// Unit 0 holds the command's own texture, so the screen copy and the game's samplers start above
// it.
constexpr int UNIT_SCREEN = 1;
constexpr int UNIT_FIRST_GAME = 2;

// One uniform value from the material: a number, vector or colour, or for a uniform array an
// Array of them (elements past the array's end are dropped, missing ones read zero).
void set_uniform(GLint loc, GLenum type, GLint count, const Variant& value) {
    const Array* list = value.as_array();
    // An Array is a list of elements only for a uniform array; for a plain vec3 it is one value
    // whose items are the components. A single value given to a uniform array sets element 0 and
    // leaves the others as they were.
    const bool is_list = list && count > 1;
    const GLint n = is_list ? count : 1;
    auto element = [&](GLint i) -> Variant {
        if (!is_list) return i == 0 ? value : Variant();
        return list->get(i, Variant());
    };
    // Widens a value to four floats with zeros in the missing places, and the caller copies as
    // many as the uniform holds. A colour sent to a vec3 thus drops its alpha, and a bare number
    // fills only x.
    auto vec = [](const Variant& v) -> glm::vec4 {
        switch (v.type()) {
            case Variant::VECTOR2:
                return {v.to_vector2(), 0, 0};
            case Variant::VECTOR3:
                return {v.to_vector3(), 0};
            case Variant::COLOR: {
                const Color c = v.to_color();
                return {c.r, c.g, c.b, c.a};
            }
            case Variant::ARRAY: {
                glm::vec4 f(0.0f);
                const Array& a = *v.as_array();
                for (size_t i = 0; i < std::min<size_t>(a.size(), 4); ++i)
                    f[int(i)] = float(a[i].to_float());
                return f;
            }
            default:
                return {float(v.to_float()), 0, 0, 0};
        }
    };
    switch (type) {
        // GL accepts bool uniforms through the integer call, so both types share it.
        case GL_BOOL:
        case GL_INT: {
            std::vector<GLint> v(static_cast<size_t>(n));
            for (GLint i = 0; i < n; ++i) v[size_t(i)] = GLint(element(i).to_int());
            glUniform1iv(loc, n, v.data());
            break;
        }
        case GL_FLOAT:
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4: {
            const int width = type == GL_FLOAT        ? 1
                              : type == GL_FLOAT_VEC2 ? 2
                              : type == GL_FLOAT_VEC3 ? 3
                                                      : 4;
            // Elements are packed without padding, as glUniform*fv expects: element 2 of a vec3
            // array starts at float 6.
            std::vector<float> v(static_cast<size_t>(n * width));
            for (GLint i = 0; i < n; ++i) {
                const Variant e = element(i);
                const glm::vec4 f = width == 1 ? glm::vec4(float(e.to_float())) : vec(e);
                for (int k = 0; k < width; ++k) v[size_t(i * width + k)] = f[k];
            }
            if (width == 1) glUniform1fv(loc, n, v.data());
            if (width == 2) glUniform2fv(loc, n, v.data());
            if (width == 3) glUniform3fv(loc, n, v.data());
            if (width == 4) glUniform4fv(loc, n, v.data());
            break;
        }
        // Other types, matrices among them, are not sent and keep the value the program holds.
        default:
            break;
    }
}

}  // namespace

// One compiled material and its uniform locations. A location stays -1 when the linked program
// does not use that uniform, and GL ignores writes to -1, so draw() can set the built-in ones
// without checking.
struct CanvasRenderer::MaterialProgram {
    uint32_t id = 0;  // 0: the code does not build
    int u_scale = -1, u_texture = -1, u_screen = -1, u_alpha_mask = -1, u_rect_uv = -1, u_rect = -1,
        u_screen_size = -1, u_time = -1;
    struct Uniform {
        std::string name;
        GLenum type;
        GLint count;
        GLint location;
    };
    std::vector<Uniform> uniforms;  // the game's own
};

std::string CanvasRenderer::material_fragment_glsl(std::string_view code) {
    return std::string(MATERIAL_HEAD) + std::string(code) + MATERIAL_TAIL;
}

CanvasRenderer::MaterialProgram* CanvasRenderer::_program_for(const CanvasMaterial& m) {
    // By code: materials that share it share the program, and code that does not build warns
    // once. The game's shader texts are constants, so the table stays small.
    auto& slot = _materials[m.get_code()];
    // A slot with id 0 records a failed build. Keeping it stops a broken shader from being
    // compiled again for each command that uses it.
    if (slot) return slot->id ? slot.get() : nullptr;
    slot = std::make_unique<MaterialProgram>();
    slot->id = GlShader::compile_program("canvas material " + m.get_name(), VERTEX_GLSL,
                                         material_fragment_glsl(m.get_code()));
    if (!slot->id) return nullptr;  // GlShader warned, once for this code
    MaterialProgram& p = *slot;
    const GLuint id = p.id;
    p.u_scale = glGetUniformLocation(id, "u_scale");
    p.u_texture = glGetUniformLocation(id, "u_texture");
    p.u_screen = glGetUniformLocation(id, "u_screen");
    p.u_alpha_mask = glGetUniformLocation(id, "u_alpha_mask");
    p.u_rect_uv = glGetUniformLocation(id, "u_rect_uv");
    p.u_rect = glGetUniformLocation(id, "u_rect");
    p.u_screen_size = glGetUniformLocation(id, "u_screen_size");
    p.u_time = glGetUniformLocation(id, "u_time");
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buf[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, GLuint(i), sizeof buf, &len, &size, &type, buf);
        std::string n(buf, size_t(len));
        // Names starting with u_ belong to the wrapper and are set by draw(), so a game uniform
        // with that prefix would get no value from the material.
        if (n.rfind("u_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
        // GL reports an array under its first element, for example weights[0]. The material knows
        // it as weights, so the suffix goes before the name is stored.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        p.uniforms.push_back({n, type, size, glGetUniformLocation(id, n.c_str())});
    }
    return slot.get();
}

void CanvasRenderer::_copy_screen(const RenderViewport& vp) {
    const Vector2i size = vp.drawable;
    if (!_screen_texture) {
        glGenTextures(1, &_screen_texture);
        glGenFramebuffers(1, &_screen_fbo);
    }
    // Storage is allocated again only when the framebuffer size changes. Clamping to the edge
    // keeps a shader that samples past the border, such as a blur, from wrapping to the opposite
    // side.
    if (_screen_size != size) {
        _screen_size = size;
        glBindTexture(GL_TEXTURE_2D, _screen_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, _screen_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _screen_texture,
                               0);
    }
    // A blit, not a texture copy: it also resolves a multisampled window.
    glDisable(GL_SCISSOR_TEST);
    // Framebuffer 0 is the window. Source and target have equal sizes, which a multisample resolve
    // requires. The scissor test is off around the blit because it would cut the copy to the
    // previous command's box.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _screen_fbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Later draws must land in the window again, not in the copy.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
}

std::unique_ptr<CanvasRenderer> CanvasRenderer::create() {
    const uint32_t program = GlShader::compile_program("canvas", VERTEX_GLSL, FRAGMENT_GLSL);
    if (!program) return nullptr;
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<CanvasRenderer> r(new CanvasRenderer());
    r->_program = program;
    r->_u_scale = glGetUniformLocation(program, "u_scale");
    r->_u_texture = glGetUniformLocation(program, "u_texture");
    r->_u_alpha_mask = glGetUniformLocation(program, "u_alpha_mask");

    glGenVertexArrays(1, &r->_vao);
    glGenBuffers(1, &r->_vbo);
    glGenBuffers(1, &r->_ibo);
    glBindVertexArray(r->_vao);
    // glVertexAttribPointer records the array buffer bound at that moment, so the vertex buffer
    // must be bound before the attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, r->_vbo);
    // The index buffer binding is part of the vertex array's state.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->_ibo);
    const GLsizei stride = sizeof(Vertex2D);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex2D, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex2D, u)));
    glEnableVertexAttribArray(2);
    // Normalised bytes: 255 reaches the shader as 1.0. The order r, g, b, a matches pack_rgba(),
    // which puts red in the lowest byte, on a little-endian machine.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex2D, rgba)));
    glBindVertexArray(0);
    return r;
}

CanvasRenderer::~CanvasRenderer() {
    for (auto& [m, p] : _materials)
        if (p && p->id) GlShader::destroy_program(p->id);
    if (_screen_fbo) glDeleteFramebuffers(1, &_screen_fbo);
    if (_screen_texture) glDeleteTextures(1, &_screen_texture);
    glDeleteBuffers(1, &_ibo);
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    GlShader::destroy_program(_program);
}

// Window 800x600, framebuffer 1600x1200, clip x 10.25, y 20, w 100, h 50: left is floor(20.5) =
// 20, right ceil(220.5) = 221, top 40 and bottom 140, giving {20, 1060, 201, 100}. The y is 1200 -
// 140 because GL counts from the bottom.
CanvasRenderer::ScissorBox CanvasRenderer::scissor_box(const ClipRect& clip,
                                                       const RenderViewport& viewport) {
    const int fw = std::max(viewport.drawable.x, 0), fh = std::max(viewport.drawable.y, 0);
    // A width or height that is zero, negative or NaN means no clipping, not an empty clip. A real
    // clip that lies off the framebuffer comes out with zero width or height instead, and draw()
    // skips it.
    if (!(clip.w > 0 && clip.h > 0)) return {0, 0, fw, fh};
    const double sx = viewport.window.x > 0 ? double(fw) / viewport.window.x : 1.0;
    const double sy = viewport.window.y > 0 ? double(fh) / viewport.window.y : 1.0;
    // Bounds as doubles first: a rectangle far outside must not overflow an int.
    auto cut = [](double v, int hi) { return int(std::clamp(v, 0.0, double(hi))); };
    const int left = cut(std::floor(clip.x * sx), fw);
    const int right = cut(std::ceil((double(clip.x) + clip.w) * sx), fw);
    const int top = cut(std::floor(clip.y * sy), fh);
    const int bottom = cut(std::ceil((double(clip.y) + clip.h) * sy), fh);
    return {left, fh - bottom, std::max(right - left, 0), std::max(bottom - top, 0)};
}

int CanvasRenderer::draw(const DrawList& list, const RenderViewport& viewport,
                         GlTextures& textures) {
    // Reset ahead of the early returns, so triangles() reads 0 after a list that was not drawn.
    _triangles = 0;
    if (list.commands.empty() || list.indices.empty()) return 0;
    if (viewport.window.x <= 0 || viewport.window.y <= 0) return 0;
    const uint32_t vertex_count = uint32_t(list.vertices.size());
    // The whole list is checked before the upload, since an index past the vertices would make the
    // GPU read outside the buffer.
    const bool bad = std::any_of(list.indices.begin(), list.indices.end(),
                                 [&](uint32_t i) { return i >= vertex_count; });
    if (bad) {
        if (!_warned_bad_indices) log_warning("[Canvas] A draw list indexes past its vertices.");
        _warned_bad_indices = true;
        return 0;
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that a solid target stays solid: alpha 0.5 over 1.0 gives 0.5 +
    // 0.5 = 1.0, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);

    glUseProgram(_program);
    // Uniforms belong to a program, so these values survive a switch to a material's program and
    // back.
    glUniform2f(_u_scale, 2.0f / float(viewport.window.x), 2.0f / float(viewport.window.y));
    glUniform1i(_u_texture, 0);
    glBindVertexArray(_vao);
    // Fresh storage each frame: the driver need not wait for last frame's draws.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(Vertex2D)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);

    int calls = 0;
    const size_t index_total = list.indices.size();
    uint32_t current = _program;
    for (const DrawCommand& cmd : list.commands) {
        if (!DrawList::draws(cmd)) continue;
        // Summed as size_t, since two 32-bit values could wrap to a small number and pass the
        // test.
        if (size_t(cmd.first_index) + cmd.index_count > index_total) continue;
        const ScissorBox box = scissor_box(cmd.clip, viewport);
        // Tested before the material is looked up, so a command clipped away costs neither a
        // compile nor a screen copy.
        if (box.w <= 0 || box.h <= 0) continue;
        MaterialProgram* mp = cmd.material ? _program_for(*cmd.material) : nullptr;
        // The copy is taken anew for each such command, so it includes what earlier commands in
        // this list drew. It also has to come before the texture bind, because resizing the copy
        // binds it on the active unit.
        if (mp && cmd.material->reads_screen()) _copy_screen(viewport);
        if (cmd.texture) {
            // A texture that cannot be bound drops the command; one without a texture draws with
            // white, leaving the plain vertex colour.
            if (!textures.bind(cmd.texture, 0)) continue;
        } else {
            textures.bind_white(0);
        }
        const bool mask = cmd.texture && cmd.alpha_mask;
        if (mp) {
            glUseProgram(mp->id);
            current = mp->id;
            glUniform2f(mp->u_scale, 2.0f / float(viewport.window.x),
                        2.0f / float(viewport.window.y));
            glUniform1i(mp->u_texture, 0);
            glUniform1i(mp->u_alpha_mask, mask ? 1 : 0);
            // Shapes and text sample the atlas' white patch: their UV is the control's.
            glUniform1i(mp->u_rect_uv, !cmd.texture || cmd.alpha_mask ? 1 : 0);
            const ClipRect& r = cmd.material_rect;
            glUniform4f(mp->u_rect, r.x, r.y, r.w, r.h);
            glUniform2f(mp->u_screen_size, float(viewport.drawable.x), float(viewport.drawable.y));
            glUniform1f(mp->u_time, float(Clock::seconds()));
            glActiveTexture(GLenum(GL_TEXTURE0 + UNIT_SCREEN));
            glBindTexture(GL_TEXTURE_2D, _screen_texture);
            // With no sampler object on the unit, the filter and clamp set on the texture itself
            // apply.
            glBindSampler(UNIT_SCREEN, 0);
            glUniform1i(mp->u_screen, UNIT_SCREEN);
            int unit = UNIT_FIRST_GAME;
            for (const auto& u : mp->uniforms) {
                if (u.location < 0) continue;
                if (u.type == GL_SAMPLER_2D) {
                    const TextureRef t = cmd.material->get_shader_texture(u.name);
                    // A sampler with no usable texture reads white, and still takes its own unit
                    // so that the samplers after it get theirs.
                    if (!t || !textures.bind(t, unit)) textures.bind_white(unit);
                    glUniform1i(u.location, unit++);
                    continue;
                }
                set_uniform(u.location, u.type, u.count,
                            cmd.material->get_shader_parameter(u.name));
            }
            // Leaves unit 0 active, where the next command's texture and any resize of the screen
            // copy are bound.
            glActiveTexture(GL_TEXTURE0);
        } else {
            if (current != _program) {
                glUseProgram(_program);
                current = _program;
            }
            glUniform1i(_u_alpha_mask, mask ? 1 : 0);
        }
        // Set last, after a possible screen copy has switched the scissor test off and on.
        glScissor(box.x, box.y, box.w, box.h);
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(cmd.first_index) * sizeof(uint32_t)));
        ++calls;
        _triangles += cmd.index_count / 3;
    }

    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    // The depth mask also governs glClear, so leaving it off would keep a later depth clear from
    // working.
    glDepthMask(GL_TRUE);
    return calls;
}

}  // namespace engine
