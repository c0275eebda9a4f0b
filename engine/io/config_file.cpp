/*
 * Reads and writes settings text made of section headers and key=value lines, holding it as a
 * Dictionary of Dictionaries. Text from load and parse goes through parse_text, which drops bad
 * lines, while set_value checks its input with valid_name and writable. Both ways store into
 * _sections, which the getters and to_text read. Keys that precede the first header sit under the
 * empty section name, and to_text prints them first. Changes stay in memory until save is called.
 */
#include "engine/io/config_file.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/io/json.h"

namespace engine {

namespace {

constexpr int MAX_VALUE_DEPTH = 64;

std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Names must survive a write and a read: nothing that the line syntax gives a meaning to.
bool valid_name(std::string_view name) {
    // The trim comparison refuses outer blanks, which parsing would strip: " a" would come back as
    // "a". A leading ; or # would turn the line into a comment.
    if (name.empty() || name != trim(name) || name[0] == ';' || name[0] == '#') return false;
    for (char c : name) {
        // The unsigned cast keeps bytes of 0x80 and up from counting as control characters, so
        // UTF-8 names pass.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '=' || c == '[' || c == ']' || c == '"') return false;
    }
    return true;
}

// Depth 0 is the value itself, so content at depth 64 passes and at 65 is refused. The limit also
// ends the recursion for a container that holds itself.
bool writable(const Variant& v, int depth) {
    if (depth > MAX_VALUE_DEPTH) return false;
    switch (v.type()) {
        case Variant::NIL:
        case Variant::BOOL:
        case Variant::INT:
        case Variant::STRING:
        case Variant::VECTOR2:
        case Variant::VECTOR3:
        case Variant::COLOR:
            return true;
        case Variant::FLOAT:
            // JSON has no literal for NaN or infinity.
            return std::isfinite(v.to_float());
        case Variant::ARRAY:
            for (const Variant& e : *v.as_array())
                if (!writable(e, depth + 1)) return false;
            return true;
        case Variant::DICTIONARY:
            for (const auto& [k, e] : *v.as_dictionary())
                if (!writable(e, depth + 1)) return false;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ConfigFile::load(std::string_view path) {
    // Cleared before reading, so a failed load leaves an empty config and not the previous
    // contents.
    clear();
    bool ok = false;
    std::string text = FileAccess::read_text(path, &ok);
    if (!ok) return false;
    parse_text(text, path);
    return true;
}

bool ConfigFile::parse(std::string_view text) {
    return parse_text(text, "text");
}

bool ConfigFile::parse_text(std::string_view text, std::string_view source) {
    clear();
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first line and spoil
    // its header or key.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool clean = true;
    auto skip = [&](int line_no, const std::string& why) {
        clean = false;
        log_warning("[ConfigFile] " + std::string(source) + ":" + std::to_string(line_no) + ": " +
                    why + ", line skipped.");
    };
    Variant section = Variant("");
    int line_no = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;

        if (line[0] == '[') {
            std::string_view name = line.ends_with(']') ? line.substr(1, line.size() - 2) : "";
            if (!valid_name(name)) {
                skip(line_no, "bad section header");
                continue;
            }
            section = Variant(name);
            // A header alone creates its section, so it is kept even without keys; a repeated
            // header goes on filling the existing one.
            if (!_sections.has(section)) _sections.set(section, Dictionary());
            continue;
        }
        // Splits at the first '=', so name="a=b" gives the key name and the literal "a=b" with its
        // quotes.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            skip(line_no, "not a key=value line");
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        std::string_view literal = trim(line.substr(eq + 1));
        if (!valid_name(key)) {
            skip(line_no, "bad key");
            continue;
        }
        std::string error;
        Variant value = JSON::parse(literal, &error);
        // A nil result counts as a failed parse, in keeping with set_value, where nil means no
        // key.
        if (value.is_nil()) {
            skip(line_no, "value of \"" + std::string(key) + "\" is no literal");
            continue;
        }
        // The entry may not exist yet, as with keys before the first header, and is then turned
        // into a Dictionary. The set below reaches _sections because to_dictionary gives access to
        // the stored data.
        Variant& keys = _sections[section];
        if (!keys.is_dictionary()) keys = Dictionary();
        keys.to_dictionary().set(Variant(key), std::move(value));
    }
    return clean;
}

bool ConfigFile::save(std::string_view path, WriteOptions options) const {
    return FileAccess::write_text(path, to_text(), options);
}

std::string ConfigFile::to_text() const {
    std::string out;
    auto write_keys = [&out](const Dictionary& keys) {
        for (const auto& [k, v] : keys) out += *k.as_string() + "=" + JSON::stringify(v) + "\n";
    };
    // Keys outside any section must come before the first header to read back the same.
    if (const Variant* top = _sections.find(Variant(""))) write_keys(top->to_dictionary());
    for (const auto& [name, keys] : _sections) {
        // The lookup above has written these keys already. Top key a=1 and a section s with b=2
        // give a=1, a blank line, [s], then b=2.
        if (name.as_string()->empty()) continue;
        if (!out.empty()) out += "\n";
        out += "[" + *name.as_string() + "]\n";
        write_keys(keys.to_dictionary());
    }
    return out;
}

Variant ConfigFile::get_value(std::string_view section, std::string_view key,
                              const Variant& def) const {
    const Variant* keys = _sections.find(Variant(section));
    if (!keys) return def;
    return keys->to_dictionary().get(Variant(key), def);
}

void ConfigFile::set_value(std::string_view section, std::string_view key, const Variant& value) {
    if (value.is_nil()) {
        erase_section_key(section, key);
        return;
    }
    // An empty section name is allowed since it holds the keys outside any section; an empty key
    // is not.
    if ((!section.empty() && !valid_name(section)) || !valid_name(key)) {
        log_warning("[ConfigFile] Refused name [" + std::string(section) + "] " + std::string(key));
        return;
    }
    if (!writable(value, 0)) {
        log_warning("[ConfigFile] " + std::string(section) + "/" + std::string(key) +
                    ": a value of kind " + Variant::type_name(value.type()) + " cannot be stored.");
        return;
    }
    Variant& keys = _sections[Variant(section)];
    if (!keys.is_dictionary()) keys = Dictionary();
    keys.to_dictionary().set(Variant(key), value);
}

bool ConfigFile::has_section(std::string_view section) const {
    return _sections.has(Variant(section));
}

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    const Variant* keys = _sections.find(Variant(section));
    return keys && keys->to_dictionary().has(Variant(key));
}

std::vector<std::string> ConfigFile::get_sections() const {
    std::vector<std::string> out;
    // The empty name is listed too when there are keys outside any section.
    for (const auto& [name, keys] : _sections) out.push_back(*name.as_string());
    return out;
}

std::vector<std::string> ConfigFile::get_section_keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Variant* keys = _sections.find(Variant(section)))
        for (const auto& [k, v] : keys->to_dictionary()) out.push_back(*k.as_string());
    return out;
}

void ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    Variant* keys = _sections.find(Variant(section));
    if (!keys) return;
    // A Dictionary copy is a handle to the same storage, so erasing through d changes the stored
    // section.
    Dictionary d = keys->to_dictionary();
    d.erase(Variant(key));
    if (d.empty()) _sections.erase(Variant(section));
}

void ConfigFile::erase_section(std::string_view section) {
    _sections.erase(Variant(section));
}

void ConfigFile::clear() {
    _sections.clear();
}

}  // namespace engine
