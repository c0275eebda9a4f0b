/*
 * Holds a material's parameters and textures and derives two caches from them: the values that
 * travel with an instance, and a hash of everything else that sets its look. Both depend on the
 * shader's slots, so they share one set of stamps, which instance_data() renews, dropping both
 * caches when the shader has changed. Setting a parameter either writes through to the instance
 * values or drops the hash.
 */
#include "engine/3d/shader_material.h"

#include <cmath>
#include <functional>

namespace engine {

namespace {

// The result depends on the order of the calls, so swapping the values of two parameters changes
// the hash.
uint64_t mix(uint64_t h, uint64_t x) {
    return h ^ (x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

}  // namespace

glm::vec4 ShaderMaterial::uniform_value(const Variant& v, bool srgb) {
    glm::vec4 f{0.0f};
    switch (v.type()) {
        case Variant::BOOL:
        case Variant::INT:
        case Variant::FLOAT:
            f.x = float(v.to_float());
            break;
        case Variant::VECTOR2:
            f = glm::vec4(v.to_vector2(), 0.0f, 0.0f);
            break;
        case Variant::VECTOR3:
            f = glm::vec4(v.to_vector3(), 0.0f);
            break;
        case Variant::COLOR: {
            const Color c = v.to_color();
            f = {c.r, c.g, c.b, c.a};
            break;
        }
        case Variant::ARRAY: {
            const Array& a = *v.as_array();
            // Elements past the fourth are ignored and absent ones stay zero: [0.5, 2] gives (0.5,
            // 2, 0, 0).
            for (size_t i = 0; i < std::min<size_t>(a.size(), 4); ++i)
                f[int(i)] = float(a[i].to_float());
            break;
        }
        default:
            break;
    }
    // Applies to whatever type was read above, so a colour given as a vector or an array is
    // converted too.
    if (srgb) {
        const Color c = Color(f.x, f.y, f.z, f.w).to_linear();
        f = {c.r, c.g, c.b, c.a};
    }
    return f;
}

void ShaderMaterial::set_shader_parameter(const std::string& name, const Variant& value) {
    // Stored first in every case: when the instance cache is stale, _store_instance() writes
    // nothing and the value is read back from here later.
    _params[name] = value;
    // A per-instance value leaves the look as it was: fading materials keep batching.
    if (!_store_instance(name, value)) _look_valid = false;
}

bool ShaderMaterial::_instance_current() const {
    // The address is compared as well as the versions, since two shaders can have equal version
    // numbers.
    return _shader && _cached_for == _shader.get() && _cached_version == _shader->version() &&
           _cached_defaults == _shader->defaults_version();
}

bool ShaderMaterial::_store_instance(const std::string& name, const Variant& value) const {
    if (!_shader || _shader->instance_parameters().empty()) return false;
    for (const auto& slot : _shader->instance_slots()) {
        if (slot.slot == Shader::NO_SLOT || slot.name != name) continue;
        // Writing one slot into a stale cache would leave the others wrong, so the whole cache is
        // left for instance_data() to refill. The answer is still true, because the parameter is
        // per-instance and the look has not changed.
        if (!_instance_valid || !_instance_current()) {
            _instance_valid = false;
            return true;
        }
        if (slot.slot == Shader::SLOT_COLOR) {
            _instance_color = uniform_value(value, slot.srgb);
        } else {
            // Slot 3 lands in index 2, the z of the vector.
            _instance_values[slot.slot - Shader::SLOT_VALUES] = uniform_value(value, false).x;
        }
        return true;
    }
    return false;
}

void ShaderMaterial::instance_data(glm::vec4& color, glm::vec4& values) const {
    if (!_shader) {
        color = glm::vec4(1.0f);
        values = glm::vec4(0.0f);
        return;
    }
    if (!_instance_current()) {
        _cached_for = _shader.get();
        _cached_version = _shader->version();
        _cached_defaults = _shader->defaults_version();
        // The look goes too: a new shader version can move a parameter between slot and uniform,
        // which changes what look_key() hashes.
        _instance_valid = _look_valid = false;
    }
    if (!_instance_valid) {
        // White remains only when no parameter holds the vec4 slot; one that holds it without a
        // value or default writes zeros.
        _instance_color = glm::vec4(1.0f);
        _instance_values = glm::vec4(0.0f);
        // Must be set before the loop, as _store_instance() refuses to write while the cache is
        // invalid.
        _instance_valid = true;
        for (const auto& slot : _shader->instance_slots())
            if (slot.slot != Shader::NO_SLOT)
                _store_instance(slot.name, get_shader_parameter(slot.name));
    }
    color = _instance_color;
    values = _instance_values;
}

uint64_t ShaderMaterial::look_key() const {
    if (!_instance_current()) {
        glm::vec4 c, v;
        instance_data(c, v);  // takes the shader's stamps, dropping both caches
    }
    if (_look_valid) return _look;
    // Addresses are hashed here and for textures below, so a key means something only within this
    // run, and textures count by identity, not content.
    uint64_t h = mix(0, uint64_t(reinterpret_cast<uintptr_t>(_shader.get())));
    const std::vector<Shader::InstanceSlot>* slots = _shader ? &_shader->instance_slots() : nullptr;
    for (const auto& [k, v] : _params) {
        bool per_instance = false;
        if (const std::string* n = k.as_string(); n && slots)
            for (const auto& slot : *slots)
                per_instance |= slot.slot != Shader::NO_SLOT && slot.name == *n;
        // Two materials that differ only in a slotted tint get the same key. A marked parameter
        // left with NO_SLOT is hashed, since it is still a uniform.
        if (per_instance) continue;
        h = mix(mix(h, k.hash()), v.hash());
    }
    const std::hash<std::string> text;
    for (const auto& [n, t] : _textures)
        h = mix(mix(h, text(n)), uint64_t(reinterpret_cast<uintptr_t>(t.get())));
    for (const auto& [n, layers] : _arrays) {
        h = mix(h, text(n));
        for (const auto& t : layers) h = mix(h, uint64_t(reinterpret_cast<uintptr_t>(t.get())));
    }
    _look = h;
    _look_valid = true;
    return h;
}

Variant ShaderMaterial::get_shader_parameter(const std::string& name) const {
    // Presence decides, not the value: whatever the material has stored wins over the shader's
    // default.
    if (_params.has(name)) return _params.get(name, Variant());
    return _shader ? _shader->get_default(name) : Variant();
}

void ShaderMaterial::set_shader_texture(const std::string& name, TextureRef texture) {
    // Replacing in place keeps one entry per name, which the lookup by first match relies on.
    for (auto& [n, t] : _textures)
        if (n == name) {
            t = std::move(texture);
            _look_valid = false;
            return;
        }
    _textures.emplace_back(name, std::move(texture));
    _look_valid = false;
}

void ShaderMaterial::set_shader_texture_array(const std::string& name,
                                              std::vector<TextureRef> layers) {
    for (auto& [n, a] : _arrays)
        if (n == name) {
            // The whole list is replaced, so layers of the earlier one do not linger.
            a = std::move(layers);
            _look_valid = false;
            return;
        }
    _arrays.emplace_back(name, std::move(layers));
    _look_valid = false;
}

TextureRef ShaderMaterial::get_shader_texture(const std::string& name) const {
    for (const auto& [n, t] : _textures)
        if (n == name) return t;
    return nullptr;
}

}  // namespace engine
