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
#include "engine/core/math.h"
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
        _look_valid = _instance_valid = false;
        touch();
    }

    // Numbers, booleans, vectors, colours and arrays of 2 to 4 numbers. A uniform array takes an
    // Array of one such value per element. Textures go through set_shader_texture.
    void set_shader_parameter(const std::string& name, const Variant& value);
    // The material's own value, else the shader's default, else nil.
    Variant get_shader_parameter(const std::string& name) const;
    // A parameter as the four floats a uniform of it takes (numbers in x, vectors, colours and
    // arrays of up to four); `srgb` makes a colour's rgb linear. What the renderer uploads.
    static glm::vec4 uniform_value(const Variant& v, bool srgb = false);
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

    // The shader's per-instance parameters as they travel with an instance (see
    // Shader::instance_slots): the vec4 (linear when marked sRGB; white without one) and
    // up to four floats. Kept up to date as parameters are set, not looked up per frame.
    void instance_data(glm::vec4& color, glm::vec4& values) const;
    // Equal for two materials of one shader whose parameters other than the per-instance ones
    // and whose textures are the same (the render state is compared apart). Cached.
    uint64_t look_key() const;

private:
    // Whether the cached values were read for the shader as it is now.
    bool _instance_current() const;
    // Writes one parameter's value into its slot; false when it has none.
    bool _store_instance(const std::string& name, const Variant& value) const;

    ShaderRef _shader;
    Dictionary _params;
    std::vector<std::pair<std::string, TextureRef>> _textures;
    std::vector<std::pair<std::string, std::vector<TextureRef>>> _arrays;
    // Caches for the renderer, stamped with the shader's versions they were made for.
    mutable bool _instance_valid = false, _look_valid = false;
    mutable const Shader* _cached_for = nullptr;
    mutable uint64_t _cached_version = 0, _cached_defaults = 0;
    mutable glm::vec4 _instance_color{1.0f}, _instance_values{0.0f};
    mutable uint64_t _look = 0;
};

}  // namespace engine
