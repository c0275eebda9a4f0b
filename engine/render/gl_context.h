#pragma once
// Facts about the GL context that is current on this thread, read once after it is made
// current, and the one rewrite our shaders need to run on GLES: each shader is written once
// as GLSL 3.30 core that is also valid GLSL ES 3.00 apart from its #version line.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class GlContext {
public:
    // Reads the current context through epoxy. False, with a warning naming what is there,
    // unless it is desktop GL 3.3 or newer, or GLES 3.0 or newer.
    static bool init_current();
    // Forgets the context (it is about to be destroyed).
    static void release_current();
    static bool is_ready();

    static bool is_gles();
    // Major * 10 + minor: 33, 45, 30.
    static int version();
    static int max_texture_size();
    // A rasteriser on the CPU (Mesa's llvmpipe or softpipe, SwiftShader): every extra texture
    // tap costs CPU time there, so optional filtering is left out.
    static bool is_software();
    static bool is_software_renderer(std::string_view renderer);
    // Grows by one for every context made current, so GL names kept from an old context
    // can be recognised as dead.
    static uint32_t generation();

    // The source with a leading "#version 330 core" line swapped for "#version 300 es" when
    // gles is true; unchanged otherwise, and unchanged when it starts with anything else.
    static std::string shader_source(std::string_view glsl_330, bool gles);
    // The same, for the current context.
    static std::string shader_source(std::string_view glsl_330) {
        return shader_source(glsl_330, is_gles());
    }
};

}  // namespace engine
