#include "engine/3d/shader.h"

#include <regex>

namespace engine {

bool Shader::has_vertex_function() const {
    static const std::regex re(R"(void\s+vertex\s*\(\s*\))");
    return std::regex_search(_code, re);
}

bool Shader::reads_depth_texture() const {
    return _code.find("DEPTH_TEXTURE") != std::string::npos;
}

}  // namespace engine
