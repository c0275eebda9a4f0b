#pragma once
// Shader: GLSL text held by the game, completed by the engine's preamble (see
// engine/render/shaders_3d.h for the inputs and outputs it gives). Defaults of its parameters
// stand here, so that every material made from it reads them until it sets its own.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/variant.h"
#include "engine/io/resource.h"

namespace engine {

class Shader : public Resource {
public:
    Shader() = default;
    Shader(std::string name, std::string code) : _name(std::move(name)), _code(std::move(code)) {}
    static std::shared_ptr<Shader> create(std::string name, std::string code) {
        return std::make_shared<Shader>(std::move(name), std::move(code));
    }

    const std::string& get_name() const { return _name; }
    const std::string& get_code() const { return _code; }
    void set_code(std::string code) {
        _code = std::move(code);
        ++_version;
    }
    uint64_t version() const { return _version; }
    // Whether the text defines `void vertex()` (otherwise the vertex stage is the engine's).
    bool has_vertex_function() const;
    // Whether the text reads the depth texture (the backend then copies depth before drawing it).
    bool reads_depth_texture() const;

    // The value a parameter has in a material that does not set it.
    void set_default(const std::string& name, Variant value) { _defaults[name] = value; }
    Variant get_default(const std::string& name) const { return _defaults.get(name, Variant()); }
    const Dictionary& defaults() const { return _defaults; }

private:
    std::string _name;
    std::string _code;
    Dictionary _defaults;
    uint64_t _version = 1;
};

using ShaderRef = std::shared_ptr<Shader>;

}  // namespace engine
