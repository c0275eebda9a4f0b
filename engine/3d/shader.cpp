/*
 * Searches a shader's GLSL text to tell what it uses and which marked parameters travel with each
 * instance. Marking a parameter bumps the version, and the next request for slots then reads the
 * text again and keeps the result until another change.
 */
#include "engine/3d/shader.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

bool Shader::has_vertex_function() const {
    static const std::regex re(R"(void\s+vertex\s*\(\s*\))");
    return std::regex_search(_code, re);
}

bool Shader::reads_depth_texture() const {
    return _code.find("DEPTH_TEXTURE") != std::string::npos;
}

void Shader::set_instance_parameter(const std::string& name) {
    // The name is pasted into regular expressions in instance_slots(), so a character such as '('
    // would change or break the pattern.
    const bool ident = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (!ident) {
        log_warning("[Shader] " + escape_controls(_name) + ": '" + escape_controls(name) +
                    "' is not a parameter name; not made per-instance.");
        return;
    }
    for (const auto& n : _instance)
        if (n == name) return;
    _instance.push_back(name);
    ++_version;
}

const std::vector<Shader::InstanceSlot>& Shader::instance_slots() const {
    // The stamp starts at 0 and _version at 1, so the first call reads the text. A later refill
    // reuses the same vector, under references already handed out.
    if (_slots_version == _version) return _slots;
    _slots_version = _version;
    _slots.clear();
    bool color_taken = false;
    int values = 0;
    // Room goes in marking order: a vec4, then two floats get slots 0, 1 and 2. A second vec4 or a
    // fifth float keeps NO_SLOT.
    for (const auto& name : _instance) {
        InstanceSlot s{name, NO_SLOT, is_srgb(name)};
        std::smatch m;
        const std::regex re("uniform[ \\t]+(vec4|float)[ \\t]+" + name + "[ \\t]*;");
        const bool found = std::regex_search(_code, m, re);
        if (found && m[1] == "vec4" && !color_taken) {
            s.slot = SLOT_COLOR;
            color_taken = true;
        } else if (found && m[1] == "float" && values < 4) {
            s.slot = SLOT_VALUES + values++;
        } else if (std::regex_search(_code, std::regex("uniform[^;]*\\b" + name + "\\b"))) {
            // Declared, but of another type or past the room: worth telling. A name the text
            // does not declare is simply not there (a convention the shader does not use).
            log_warning("[Shader] " + escape_controls(_name) + ": per-instance parameter '" +
                        escape_controls(name) +
                        "' is not a plain uniform vec4 or float with room left; it stays a "
                        "uniform.");
        }
        _slots.push_back(std::move(s));
    }
    return _slots;
}

}  // namespace engine
