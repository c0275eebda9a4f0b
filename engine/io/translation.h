#pragma once
// Run-time translation of shown texts: the source text is the key, looked up in the catalog of
// the current locale; a text without a translation comes back unchanged.
//
// Catalog files are JSON objects mapping exact source texts to translations:
//   {"Cuenta": "Account", "Nivel %d": "Level %d", "Hola \n": "Hello \n"}
// JSON escapes keep accents, line breaks and trailing spaces exact. Entries whose value is not a
// string are skipped with a warning; an empty value is an entry not translated yet.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TranslationServer {
public:
    // Adds the file's entries to the locale's catalog (later entries win). False, with a warning
    // and nothing added, when the file is missing or is not a JSON object.
    static bool load_catalog(std::string_view locale, std::string_view path);
    // Same, from text already in memory; source names the text in warnings.
    static bool load_catalog_text(std::string_view locale, std::string_view text,
                                  std::string_view source = "text");
    static void add_translation(std::string_view locale, std::string_view source,
                                std::string_view text);
    static void clear();

    // No locale is set at first: every text comes back as written. "en_US" falls back to the
    // catalog of "en" when there is none of its own.
    static void set_locale(std::string_view locale);
    static std::string get_locale();
    static std::vector<std::string> get_loaded_locales();

    static std::string translate(std::string_view source);
};

}  // namespace engine
