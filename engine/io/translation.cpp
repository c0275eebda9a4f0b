/*
 * Keeps one table of source text to translation per locale and answers lookups from the table that
 * fits the current locale. Catalog files are read and parsed first, and their entries are then
 * merged into the table under the mutex. Every public method that touches the shared State takes
 * that mutex itself, so none of them may be called with it held.
 */
#include "engine/io/translation.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/json.h"

namespace engine {

namespace {

// Together with std::equal_to<>, this lets find() take a string_view without building a
// std::string. It works because the standard gives both types equal hashes for equal text.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Catalog = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

struct State {
    std::mutex mutex;
    std::map<std::string, Catalog, std::less<>> catalogs;
    std::string locale;
};

State& state() {
    static State s;
    return s;
}

// Tries the exact name, then the part before the first separator: "pt-BR" falls back to "pt", and
// "zh_Hant_TW" straight to "zh", not "zh_Hant". The pointer leads into the shared map, so it may
// be used only while the caller holds the mutex.
const Catalog* catalog_for(const State& s, std::string_view locale) {
    auto it = s.catalogs.find(locale);
    if (it != s.catalogs.end()) return &it->second;
    size_t cut = locale.find_first_of("_-.@");
    if (cut == std::string_view::npos) return nullptr;
    it = s.catalogs.find(locale.substr(0, cut));
    return it == s.catalogs.end() ? nullptr : &it->second;
}

}  // namespace

bool TranslationServer::load_catalog(std::string_view locale, std::string_view path) {
    bool ok = false;
    std::string text = FileAccess::read_text(path, &ok);
    if (!ok) {
        log_warning("[TranslationServer] Cannot read catalog " + std::string(path));
        return false;
    }
    return load_catalog_text(locale, text, path);
}

bool TranslationServer::load_catalog_text(std::string_view locale, std::string_view text,
                                          std::string_view source) {
    std::string error;
    Variant parsed = JSON::parse(text, &error);
    if (!parsed.is_dictionary()) {
        log_warning("[TranslationServer] Catalog " + std::string(source) + " is not a JSON object" +
                    (error.empty() ? "" : ": " + error));
        return false;
    }
    size_t skipped = 0;
    // Taken only after parsing, so a large catalog does not hold up translate() on other threads.
    std::lock_guard lock(state().mutex);
    // Creates the table if needed, so even an empty JSON object makes the locale show up in
    // get_loaded_locales().
    Catalog& catalog = state().catalogs[std::string(locale)];
    for (const auto& [k, v] : *parsed.as_dictionary()) {
        // One bad entry does not spoil the rest: it is counted, and a single warning after the
        // loop gives the total.
        if (!v.is_string()) {
            ++skipped;
            continue;
        }
        // An empty text is an entry not translated yet.
        if (!v.as_string()->empty()) catalog[*k.as_string()] = *v.as_string();
    }
    if (skipped)
        log_warning("[TranslationServer] Catalog " + std::string(source) + ": " +
                    std::to_string(skipped) + " entries that are not texts skipped.");
    return true;
}

void TranslationServer::add_translation(std::string_view locale, std::string_view source,
                                        std::string_view text) {
    std::lock_guard lock(state().mutex);
    state().catalogs[std::string(locale)][std::string(source)] = std::string(text);
}

void TranslationServer::clear() {
    std::lock_guard lock(state().mutex);
    // The chosen locale stays set, so catalogs loaded afterwards take effect without another
    // set_locale().
    state().catalogs.clear();
}

void TranslationServer::set_locale(std::string_view locale) {
    std::lock_guard lock(state().mutex);
    state().locale = locale;
}

std::string TranslationServer::get_locale() {
    std::lock_guard lock(state().mutex);
    return state().locale;
}

std::vector<std::string> TranslationServer::get_loaded_locales() {
    std::lock_guard lock(state().mutex);
    std::vector<std::string> out;
    for (const auto& [name, catalog] : state().catalogs) out.push_back(name);
    return out;
}

std::string TranslationServer::translate(std::string_view source) {
    std::lock_guard lock(state().mutex);
    if (const Catalog* catalog = catalog_for(state(), state().locale)) {
        auto it = catalog->find(source);
        // Returned by value, since another thread may change or clear the catalog once the lock is
        // released.
        if (it != catalog->end()) return it->second;
    }
    return std::string(source);
}

}  // namespace engine
