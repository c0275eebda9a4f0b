#include "engine/3d/shader_material.h"

namespace engine {

Variant ShaderMaterial::get_shader_parameter(const std::string& name) const {
    if (_params.has(name)) return _params.get(name, Variant());
    return _shader ? _shader->get_default(name) : Variant();
}

void ShaderMaterial::set_shader_texture(const std::string& name, TextureRef texture) {
    for (auto& [n, t] : _textures)
        if (n == name) {
            t = std::move(texture);
            return;
        }
    _textures.emplace_back(name, std::move(texture));
}

void ShaderMaterial::set_shader_texture_array(const std::string& name,
                                              std::vector<TextureRef> layers) {
    for (auto& [n, a] : _arrays)
        if (n == name) {
            a = std::move(layers);
            return;
        }
    _arrays.emplace_back(name, std::move(layers));
}

TextureRef ShaderMaterial::get_shader_texture(const std::string& name) const {
    for (const auto& [n, t] : _textures)
        if (n == name) return t;
    return nullptr;
}

}  // namespace engine
