#pragma once
// Compiling and linking GL programs from our GLSL 3.30 sources (rewritten for GLES when that is
// the context), with the driver's complaint in the log when they fail.

#include <cstdint>
#include <string_view>

namespace engine {

class GlShader {
public:
    // A linked program, or 0 with a warning that names it and quotes the driver's log.
    // Needs a current context.
    static uint32_t compile_program(std::string_view name, std::string_view vertex_glsl,
                                    std::string_view fragment_glsl);
    static void destroy_program(uint32_t program);
};

}  // namespace engine
