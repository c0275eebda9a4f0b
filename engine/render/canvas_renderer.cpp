#include "engine/render/canvas_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/log.h"
#include "engine/render/gl_shader.h"

namespace engine {

namespace {

static_assert(sizeof(Vertex2D) == 20, "the vertex layout below reads Vertex2D as 20 bytes");

constexpr const char* VERTEX_GLSL = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_scale;  // 2 / window size
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position.x * u_scale.x - 1.0, 1.0 - a_position.y * u_scale.y, 0.0, 1.0);
}
)";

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

}  // namespace

std::unique_ptr<CanvasRenderer> CanvasRenderer::create() {
    const uint32_t program = GlShader::compile_program("canvas", VERTEX_GLSL, FRAGMENT_GLSL);
    if (!program) return nullptr;
    std::unique_ptr<CanvasRenderer> r(new CanvasRenderer());
    r->_program = program;
    r->_u_scale = glGetUniformLocation(program, "u_scale");
    r->_u_texture = glGetUniformLocation(program, "u_texture");
    r->_u_alpha_mask = glGetUniformLocation(program, "u_alpha_mask");

    glGenVertexArrays(1, &r->_vao);
    glGenBuffers(1, &r->_vbo);
    glGenBuffers(1, &r->_ibo);
    glBindVertexArray(r->_vao);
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
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex2D, rgba)));
    glBindVertexArray(0);
    return r;
}

CanvasRenderer::~CanvasRenderer() {
    glDeleteBuffers(1, &_ibo);
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    GlShader::destroy_program(_program);
}

CanvasRenderer::ScissorBox CanvasRenderer::scissor_box(const ClipRect& clip,
                                                       const RenderViewport& viewport) {
    const int fw = std::max(viewport.drawable.x, 0), fh = std::max(viewport.drawable.y, 0);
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
    if (list.commands.empty() || list.indices.empty()) return 0;
    if (viewport.window.x <= 0 || viewport.window.y <= 0) return 0;
    const uint32_t vertex_count = uint32_t(list.vertices.size());
    const bool bad = std::any_of(list.indices.begin(), list.indices.end(),
                                 [&](uint32_t i) { return i >= vertex_count; });
    if (bad) {
        if (!_warned_bad_indices) log_warning("Canvas: a draw list indexes past its vertices");
        _warned_bad_indices = true;
        return 0;
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);

    glUseProgram(_program);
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
    for (const DrawCommand& cmd : list.commands) {
        if (!DrawList::draws(cmd)) continue;
        if (size_t(cmd.first_index) + cmd.index_count > index_total) continue;
        const ScissorBox box = scissor_box(cmd.clip, viewport);
        if (box.w <= 0 || box.h <= 0) continue;
        if (cmd.texture) {
            if (!textures.bind(cmd.texture, 0)) continue;
        } else {
            textures.bind_white(0);
        }
        glScissor(box.x, box.y, box.w, box.h);
        glUniform1i(_u_alpha_mask, cmd.texture && cmd.alpha_mask ? 1 : 0);
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(cmd.first_index) * sizeof(uint32_t)));
        ++calls;
    }

    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    return calls;
}

}  // namespace engine
