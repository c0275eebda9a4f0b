/*
 * Keeps one record, shared by the whole process, of what the current GL context offers.
 * init_current() fills it, the accessors return it without touching GL, and release_current() only
 * withdraws the ready flag. Until an init has run, the version, the size limit and the generation
 * read as 0. The two-argument shader_source() uses none of this record, so it works with no
 * context at all.
 */
#include "engine/render/gl_context.h"

#include <epoxy/gl.h>

#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {

constexpr std::string_view DESKTOP_HEADER = "#version 330 core";
constexpr std::string_view GLES_HEADER = "#version 300 es";

struct State {
    bool ready = false;
    bool gles = false;
    int version = 0;
    int max_texture_size = 0;
    bool software = false;
    uint32_t generation = 0;
};

State& state() {
    static State s;
    return s;
}

// glGetString gives null on an error, and a std::string can't be built from null, so "?" stands
// in.
std::string gl_string(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "?";
}

}  // namespace

bool GlContext::init_current() {
    State& s = state();
    // Cleared first, so a refused context leaves ready false even if an earlier one had passed.
    // The gles and version fields then describe the refused context.
    s.ready = false;
    s.gles = !epoxy_is_desktop_gl();
    s.version = epoxy_gl_version();
    // On the major * 10 + minor scale, desktop 3.2 is 32 and fails against 33; the warning splits
    // it back with 32 / 10 and 32 % 10.
    const int needed = s.gles ? 30 : 33;
    if (s.version < needed) {
        log_warning(vformat("[GL] %s %d.%d on %s is too old (%s %d.%d needed).",
                            s.gles ? "OpenGL ES" : "OpenGL", s.version / 10, s.version % 10,
                            gl_string(GL_RENDERER).c_str(), s.gles ? "OpenGL ES" : "OpenGL",
                            needed / 10, needed % 10));
        return false;
    }
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    s.max_texture_size = max_size;
    s.software = is_software_renderer(gl_string(GL_RENDERER));
    ++s.generation;
    s.ready = true;
    log(vformat("[GL] %s on %s.", gl_string(GL_VERSION).c_str(), gl_string(GL_RENDERER).c_str()));
    return true;
}

void GlContext::release_current() {
    state().ready = false;
}

bool GlContext::is_ready() {
    return state().ready;
}
bool GlContext::is_gles() {
    return state().gles;
}
int GlContext::version() {
    return state().version;
}
int GlContext::max_texture_size() {
    return state().max_texture_size;
}
bool GlContext::is_software() {
    return state().software;
}

bool GlContext::is_software_renderer(std::string_view renderer) {
    for (std::string_view name :
         {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

uint32_t GlContext::generation() {
    return state().generation;
}

std::string GlContext::shader_source(std::string_view glsl_330, bool gles) {
    if (!gles || glsl_330.substr(0, DESKTOP_HEADER.size()) != DESKTOP_HEADER)
        return std::string(glsl_330);
    const std::string_view rest = glsl_330.substr(DESKTOP_HEADER.size());
    // Only the whole token: "#version 330 core_x" is not our header.
    if (!rest.empty() && rest[0] != '\n' && rest[0] != '\r' && rest[0] != ' ')
        return std::string(glsl_330);
    // The rest still starts with its own line break, so the line numbers in the driver's messages
    // match the source as written.
    return std::string(GLES_HEADER) + std::string(rest);
}

}  // namespace engine
