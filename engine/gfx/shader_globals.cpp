/*
 * Keeps the process-wide table of named shader parameters, each with a fixed kind, a current value
 * and a version number. A name is registered once with add; set and set_texture then replace its
 * value but cannot change its kind. Values of the float-based kinds are checked and converted by
 * components into one four-float vector, while integers and textures are stored in members of
 * their own. Each accepted change takes a new number from a shared counter, so a reader can
 * compare versions to learn whether a value was written since it last looked.
 */
#include "engine/gfx/shader_globals.h"

#include <cctype>
#include <map>
#include <optional>

#include "engine/core/log.h"

namespace engine {

namespace {

using Registry = std::map<std::string, ShaderGlobals::Parameter, std::less<>>;

// Built on first use, so it is ready even when called during static initialization. The map's
// transparent comparison lets a string_view be looked up without building a string.
Registry& registry() {
    static Registry r;
    return r;
}

// One counter serves all parameters. Numbers start at 1, which leaves 0 for an unknown name in
// version().
uint64_t& version_counter() {
    static uint64_t v = 0;
    return v;
}

const char* kind_name(ShaderGlobals::Kind kind) {
    switch (kind) {
        case ShaderGlobals::Kind::FLOAT:
            return "float";
        case ShaderGlobals::Kind::VEC2:
            return "vec2";
        case ShaderGlobals::Kind::VEC3:
            return "vec3";
        case ShaderGlobals::Kind::VEC4:
            return "vec4";
        case ShaderGlobals::Kind::COLOR:
            return "color";
        case ShaderGlobals::Kind::INT:
            return "int";
        case ShaderGlobals::Kind::TEXTURE2D:
            return "texture2d";
    }
    return "?";
}

// n numbers from an array of exactly n numbers.
std::optional<glm::vec4> numbers(const Variant& v, size_t n) {
    // Elements are tested one by one because to_float would silently turn other kinds into 0.
    // Components past n stay 0: [1, 2] with n = 2 gives (1, 2, 0, 0).
    const Array* a = v.as_array();
    if (!a || a->size() != n) return std::nullopt;
    glm::vec4 out{0.0f};
    for (size_t i = 0; i < n; ++i) {
        if (!(*a)[i].is_number()) return std::nullopt;
        out[int(i)] = float((*a)[i].to_float());
    }
    return out;
}

// The value's components for a kind, or nothing when it does not fit.
std::optional<glm::vec4> components(ShaderGlobals::Kind kind, const Variant& v) {
    using K = ShaderGlobals::Kind;
    switch (kind) {
        case K::FLOAT:
            if (v.is_number()) return glm::vec4(float(v.to_float()), 0.0f, 0.0f, 0.0f);
            return std::nullopt;
        case K::VEC2:
            if (v.type() == Variant::VECTOR2) return glm::vec4(v.to_vector2(), 0.0f, 0.0f);
            return numbers(v, 2);
        case K::VEC3:
            if (v.type() == Variant::VECTOR3) return glm::vec4(v.to_vector3(), 0.0f);
            return numbers(v, 3);
        case K::VEC4:
            if (v.type() == Variant::COLOR) {
                Color c = v.to_color();
                return glm::vec4(c.r, c.g, c.b, c.a);
            }
            return numbers(v, 4);
        case K::COLOR: {
            if (v.type() == Variant::COLOR) {
                Color c = v.to_color();
                return glm::vec4(c.r, c.g, c.b, c.a);
            }
            if (const std::string* s = v.as_string()) {
                // Accepts "#rrggbb" (7 characters) or "#rrggbbaa" (9). The text is checked here,
                // so malformed colours are refused before Color::html sees them.
                if (s->size() != 7 && s->size() != 9) return std::nullopt;
                if ((*s)[0] != '#') return std::nullopt;
                for (size_t i = 1; i < s->size(); ++i)
                    if (!std::isxdigit(static_cast<unsigned char>((*s)[i]))) return std::nullopt;
                Color c = Color::html(s->c_str());
                return glm::vec4(c.r, c.g, c.b, c.a);
            }
            // Three numbers mean an opaque colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1). An array of
            // another length falls through to the four-number form.
            if (auto rgb = numbers(v, 3)) {
                (*rgb)[3] = 1.0f;
                return rgb;
            }
            return numbers(v, 4);
        }
        // These kinds do not fit a float vector. Integers are handled by the callers before they
        // get here, and textures come in through the Texture overload of add or through
        // set_texture.
        case K::INT:
        case K::TEXTURE2D:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool ShaderGlobals::add(std::string_view name, Kind kind, const Variant& default_value) {
    Registry& r = registry();
    // The first registration wins: a repeated name leaves the stored kind, value and version as
    // they were.
    if (r.find(name) != r.end()) return false;
    Parameter p;
    p.kind = kind;
    if (kind == Kind::INT) {
        if (!default_value.is_int()) return false;
        p.integer = default_value.to_int();
    } else {
        auto c = components(kind, default_value);
        if (!c) {
            log_warning(std::string("[ShaderGlobals] Valor por defecto no válido para ") +
                        std::string(name) + " (" + kind_name(kind) + ").");
            return false;
        }
        p.value = *c;
    }
    // Numbered only after the value has been accepted, so a refused default uses up no version.
    p.version = ++version_counter();
    r.emplace(std::string(name), std::move(p));
    return true;
}

bool ShaderGlobals::add(std::string_view name, Texture default_texture) {
    Registry& r = registry();
    if (r.find(name) != r.end()) return false;
    Parameter p;
    p.kind = Kind::TEXTURE2D;
    // A new object is made for each texture instead of writing into the old one, so whoever still
    // holds the earlier pointer keeps the earlier image.
    p.texture = std::make_shared<const Texture>(std::move(default_texture));
    p.version = ++version_counter();
    r.emplace(std::string(name), std::move(p));
    return true;
}

bool ShaderGlobals::has(std::string_view name) {
    return registry().count(name) > 0;
}

bool ShaderGlobals::set(std::string_view name, const Variant& value) {
    Registry& r = registry();
    auto it = r.find(name);
    if (it == r.end()) {
        log_warning("[ShaderGlobals] Parámetro desconocido: " + std::string(name));
        return false;
    }
    Parameter& p = it->second;
    // An INT parameter takes only an integer, so 2.0 is refused, whereas a FLOAT one also accepts
    // 2. The kind test in the next branch keeps INT away from components.
    if (p.kind == Kind::INT && value.is_int()) {
        p.integer = value.to_int();
    } else if (auto c = p.kind == Kind::INT ? std::nullopt : components(p.kind, value)) {
        p.value = *c;
    } else {
        log_warning(std::string("[ShaderGlobals] Valor de tipo ") +
                    Variant::type_name(value.type()) + " no válido para " + std::string(name) +
                    " (" + kind_name(p.kind) + ").");
        return false;
    }
    // Reached only on success, and it advances even when the new value equals the old one.
    p.version = ++version_counter();
    return true;
}

bool ShaderGlobals::set_texture(std::string_view name, Texture texture) {
    Registry& r = registry();
    auto it = r.find(name);
    if (it == r.end() || it->second.kind != Kind::TEXTURE2D) {
        log_warning("[ShaderGlobals] No hay textura global " + std::string(name));
        return false;
    }
    it->second.texture = std::make_shared<const Texture>(std::move(texture));
    it->second.version = ++version_counter();
    return true;
}

Variant ShaderGlobals::get(std::string_view name) {
    const Parameter* p = find(name);
    if (!p) return Variant();
    const glm::vec4& v = p->value;
    switch (p->kind) {
        case Kind::FLOAT:
            // Components are stored as floats, so a value set as 0.1 reads back as about
            // 0.1000000015.
            return double(v.x);
        case Kind::VEC2:
            return Vector2(v.x, v.y);
        case Kind::VEC3:
            return Vector3(v.x, v.y, v.z);
        case Kind::VEC4:
            // Returned as an array of four numbers, a form that set accepts back for this kind.
            return Array{double(v.x), double(v.y), double(v.z), double(v.w)};
        case Kind::COLOR:
            return Color(v.x, v.y, v.z, v.w);
        case Kind::INT:
            return p->integer;
        case Kind::TEXTURE2D:
            // A texture has no Variant form, so the result is nil, just as for an unknown name;
            // find tells the two apart.
            return Variant();
    }
    return Variant();
}

const ShaderGlobals::Parameter* ShaderGlobals::find(std::string_view name) {
    Registry& r = registry();
    auto it = r.find(name);
    // Points into the map. Adding other names does not move the entry, but clear() leaves the
    // pointer dangling.
    return it == r.end() ? nullptr : &it->second;
}

uint64_t ShaderGlobals::version(std::string_view name) {
    const Parameter* p = find(name);
    return p ? p->version : 0;
}

std::vector<std::string> ShaderGlobals::names() {
    std::vector<std::string> out;
    // The map is sorted, so names come out in ascending order and not in order of registration.
    for (const auto& [name, p] : registry()) out.push_back(name);
    return out;
}

void ShaderGlobals::clear() {
    // The version counter is not reset, so a name registered again gets a higher number than
    // before and readers holding the old one notice the change.
    registry().clear();
}

}  // namespace engine
