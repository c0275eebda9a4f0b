#pragma once
// Shader: GLSL text held by the game, completed by the engine's preamble (see
// engine/render/shaders_3d.h for the inputs and outputs it gives). Defaults of its parameters
// stand here, so that every material made from it reads them until it sets its own.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    void set_default(const std::string& name, Variant value) {
        _defaults[name] = value;
        ++_defaults_version;
    }
    Variant get_default(const std::string& name) const { return _defaults.get(name, Variant()); }
    const Dictionary& defaults() const { return _defaults; }

    // Colour parameters that the game gives in sRGB, as colour pickers and palettes do: the
    // renderer makes them linear when it uploads them, so the shader reads linear colour
    // without converting per pixel. Other parameters pass as they are (tints, factors above 1).
    void set_srgb(const std::string& name) {
        if (!is_srgb(name)) _srgb.push_back(name);
        ++_version;
    }
    bool is_srgb(const std::string& name) const {
        for (const auto& n : _srgb)
            if (n == name) return true;
        return false;
    }

    // Boolean parameters that pick a variant rather than vary per pixel: the renderer builds
    // one program per combination of their values, with each declared as a constant, so the
    // branches a material does not take cost nothing (a software rasterizer runs both sides of
    // a branch on a uniform). At most 32.
    void set_specialized(const std::string& name) {
        for (const auto& n : _specialized)
            if (n == name) return;
        if (_specialized.size() < 32) _specialized.push_back(name);
        ++_version;
    }
    const std::vector<std::string>& specialized() const { return _specialized; }

    // Parameters that vary from one drawn instance to the next (a tint, a fade): they travel
    // with each instance rather than as uniforms, so the surfaces of one mesh whose materials
    // of this shader differ only in them are drawn in one instanced call. The text still reads
    // them by name. Room for one `uniform vec4` and four `uniform float`s, declared plainly
    // (`uniform vec4 color;`); others stay uniforms, with a warning when the text is read.
    // Unlike uniforms they do not fall back on global shader parameters (zero when neither
    // the material nor the shader's defaults give them).
    void set_instance_parameter(const std::string& name);
    const std::vector<std::string>& instance_parameters() const { return _instance; }

    // Where each per-instance parameter travels: SLOT_COLOR is the vec4, SLOT_VALUES + k the
    // k-th float (x..w of the second vector); NO_SLOT when it stays a uniform.
    static constexpr int NO_SLOT = -1;
    static constexpr int SLOT_COLOR = 0;
    static constexpr int SLOT_VALUES = 1;
    struct InstanceSlot {
        std::string name;
        int slot = NO_SLOT;
        bool srgb = false;
    };
    // Read from the text once per version.
    const std::vector<InstanceSlot>& instance_slots() const;
    // Bumped by set_default: materials cache the values they read from here.
    uint64_t defaults_version() const { return _defaults_version; }

private:
    std::string _name;
    std::string _code;
    Dictionary _defaults;
    std::vector<std::string> _srgb;
    std::vector<std::string> _specialized;
    std::vector<std::string> _instance;
    mutable std::vector<InstanceSlot> _slots;
    mutable uint64_t _slots_version = 0;
    uint64_t _version = 1;
    uint64_t _defaults_version = 1;
};

using ShaderRef = std::shared_ptr<Shader>;

}  // namespace engine
