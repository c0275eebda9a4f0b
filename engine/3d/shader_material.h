#pragma once
// ShaderMaterial: a material drawn by a game shader, with its own parameter values. A uniform
// that the material does not set reads the shader's default, then the global shader parameter
// of that name (engine/gfx/shader_globals.h), then zero.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/3d/material.h"
#include "engine/3d/shader.h"
#include "engine/core/variant.h"
#include "engine/gfx/texture.h"

namespace engine {

class ShaderMaterial : public Material {
public:
    ShaderMaterial() = default;
    explicit ShaderMaterial(ShaderRef shader) : _shader(std::move(shader)) {
        if (_shader) name = _shader->get_name();
    }
    static std::shared_ptr<ShaderMaterial> create(ShaderRef shader) {
        return std::make_shared<ShaderMaterial>(std::move(shader));
    }

    const ShaderRef& get_shader() const { return _shader; }
    void set_shader(ShaderRef shader) {
        _shader = std::move(shader);
        touch();
    }

    // Numbers, booleans, vectors, colours and arrays of 2 to 4 numbers. A uniform array takes an
    // Array of one such value per element. Textures go through set_shader_texture.
    void set_shader_parameter(const std::string& name, const Variant& value) {
        _params[name] = value;
    }
    // The material's own value, else the shader's default, else nil.
    Variant get_shader_parameter(const std::string& name) const;
    bool has_own_parameter(const std::string& name) const { return _params.has(name); }
    const Dictionary& parameters() const { return _params; }

    void set_shader_texture(const std::string& name, TextureRef texture);
    // nullptr when unset.
    TextureRef get_shader_texture(const std::string& name) const;
    const std::vector<std::pair<std::string, TextureRef>>& textures() const { return _textures; }

    // A sampler2DArray parameter: layers meant to share one size (a null layer is drawn as the
    // backend's default, one of another size is scaled with a warning). Keeps many textures
    // on few texture units.
    void set_shader_texture_array(const std::string& name, std::vector<TextureRef> layers);
    const std::vector<std::pair<std::string, std::vector<TextureRef>>>& texture_arrays() const {
        return _arrays;
    }

private:
    ShaderRef _shader;
    Dictionary _params;
    std::vector<std::pair<std::string, TextureRef>> _textures;
    std::vector<std::pair<std::string, std::vector<TextureRef>>> _arrays;
};

}  // namespace engine
