/*
 * Builds a GL program from two GLSL sources: compile() adapts each to the current context and
 * compiles it, compile_program() links the pair, and info_log() fetches the driver's text when
 * either step fails. Zero means failure throughout, and a failing path deletes the GL objects made
 * on the way. The caller therefore owns only a nonzero result, to be given back through
 * destroy_program().
 */
#include "engine/render/gl_shader.h"

#include <epoxy/gl.h>

#include <string>

#include "engine/core/log.h"
#include "engine/render/gl_context.h"

namespace engine {

namespace {

std::string info_log(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length, so 1 is an empty log and 0 is no log.
    if (length <= 1) return "";
    std::string text(size_t(length), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

GLuint compile(std::string_view name, GLenum stage, std::string_view glsl) {
    const std::string source = GlContext::shader_source(glsl);
    const GLchar* text = source.c_str();
    // The length is passed explicitly, so GL doesn't look for a terminator. GL copies the text
    // during glShaderSource, which lets the local string go when this returns.
    const GLint length = GLint(source.size());
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log_warning("[GL] The " + std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                    " shader of " + std::string(name) +
                    " does not compile: " + info_log(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

uint32_t GlShader::compile_program(std::string_view name, std::string_view vertex_glsl,
                                   std::string_view fragment_glsl) {
    const GLuint vs = compile(name, GL_VERTEX_SHADER, vertex_glsl);
    // A failed vertex stage skips the fragment stage, so only the first broken stage is reported.
    const GLuint fs = vs ? compile(name, GL_FRAGMENT_SHADER, fragment_glsl) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps what it needs; the stages can go.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    // The link status and log belong to the program, so they can still be read with both shaders
    // gone.
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        log_warning("[GL] The program " + std::string(name) +
                    " does not link: " + info_log(program, true));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void GlShader::destroy_program(uint32_t program) {
    if (program) glDeleteProgram(program);
}

}  // namespace engine
