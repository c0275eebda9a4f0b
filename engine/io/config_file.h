#pragma once
// Sectioned settings files ("[section]" lines, then key=value lines with typed literals), as in
// ajustes.cfg. Sections and keys keep their order; integers and reals stay distinct kinds.
//
//   ; comment
//   [sound]
//   music=0.55
//   size=1
//   fps=false
//   name="Ana \"la\" Roja\n"
//   list=[1, 2.5, "x"]
//
// A value is a JSON literal: integer, real (written always with a dot or exponent), true/false,
// quoted string with JSON escapes, array or object. Keys before any section belong to "".

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"
#include "engine/io/file_access.h"

namespace engine {

class ConfigFile {
public:
    ConfigFile() = default;
    // Copies are independent: the sections are duplicated, not shared.
    ConfigFile(const ConfigFile& other) : _sections(other._sections.duplicate(true)) {}
    ConfigFile& operator=(const ConfigFile& other) {
        if (this != &other) _sections = other._sections.duplicate(true);
        return *this;
    }

    // Replaces the contents with the file's. False when the file cannot be read (a missing file
    // is not logged). Bad lines are skipped with a warning naming the line; they do not fail it.
    bool load(std::string_view path);
    // Replaces the contents with the text's. True when every line was understood.
    bool parse(std::string_view text);
    // Whole file, atomically (see FileAccess).
    bool save(std::string_view path, WriteOptions options = {}) const;
    std::string to_text() const;

    Variant get_value(std::string_view section, std::string_view key,
                      const Variant& def = Variant()) const;
    // A nil value erases the key. Names with '=', brackets, quotes or control characters, and
    // values that cannot be written (bytes, objects), are refused with a warning.
    void set_value(std::string_view section, std::string_view key, const Variant& value);
    bool has_section(std::string_view section) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    std::vector<std::string> get_sections() const;
    std::vector<std::string> get_section_keys(std::string_view section) const;
    // A section left without keys goes too.
    void erase_section_key(std::string_view section, std::string_view key);
    void erase_section(std::string_view section);
    void clear();

private:
    // section name -> Dictionary of key -> value, both in insertion order
    Dictionary _sections;

    bool parse_text(std::string_view text, std::string_view source);
};

}  // namespace engine
