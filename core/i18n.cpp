/*
 * Translates interface texts and zone data into the current language, using the Spanish source
 * text as the lookup key. The language comes from GameConfig, at start through aplicar and later
 * through cambiar, and both end in _poner_locale, which loads a catalog before switching to it.
 * Zone data is rewritten in place: zona picks the parts that hold text and hands the regular ones
 * to campos.
 */
#include "core/i18n.h"

#include <algorithm>

#include "core/game_config.h"
#include "engine/io/translation.h"

namespace tolvane {

using engine::Array;
using engine::Dictionary;
using engine::Variant;

// Works before the service exists or after it is gone, by giving the text back untranslated.
std::string t(const Variant& s) {
    if (auto* i = I18n::get()) return i->t(s);
    return s.to_string();
}

std::string I18n::ruta_catalogo(const std::string& idioma) {
    return "res://traducciones/" + idioma + ".json";
}

I18n::I18n() {
    set_name("I18n");
}

void I18n::_ready() {
    aplicar();
}

std::string I18n::t(const Variant& s) const {
    return engine::TranslationServer::translate(s.is_string() ? *s.as_string() : s.to_string());
}

// The template is looked up with its markers still in it, so pass it unfilled. With n = 5, "{n} de
// oro" becomes "5 de oro". The search resumes after the inserted text, or a value containing its
// own marker would loop forever.
std::string I18n::plantilla(const std::string& tpl, const Dictionary& args) const {
    std::string out = t(tpl);
    for (const auto& [clave, valor] : args) {
        const std::string marca = "{" + clave.to_string() + "}";
        const std::string texto = t(valor);
        for (size_t pos = out.find(marca); pos != std::string::npos;
             pos = out.find(marca, pos + texto.size()))
            out.replace(pos, marca.size(), texto);
    }
    return out;
}

// Translates texts stored under the names in claves, at whatever depth. Loose strings in an array
// are left alone. Nothing is returned, so it relies on copied dictionaries sharing their contents.
void I18n::campos(const Variant& v, const std::vector<std::string>& claves) const {
    if (const Dictionary* d = v.as_dictionary()) {
        Dictionary mapa = *d;
        for (auto& [clave, valor] : mapa) {
            const std::string* nombre = clave.as_string();
            if (nombre && valor.is_string() &&
                std::find(claves.begin(), claves.end(), *nombre) != claves.end()) {
                valor = t(valor);
            } else if (valor.is_dictionary() || valor.is_array()) {
                campos(valor, claves);
            }
        }
    } else if (const Array* a = v.as_array()) {
        for (const Variant& e : *a)
            if (e.is_dictionary() || e.is_array()) campos(e, claves);
    }
}

void I18n::zona(Dictionary z) const {
    z["name"] = t(z.get("name", ""));
    for (const char* clave : {"portals", "skills", "effects"})
        if (const Variant* v = z.find(clave)) campos(*v);
    Dictionary catalogo = z.get("catalog", Variant()).to_dictionary();
    if (catalogo.empty()) return;
    for (const char* clave : {"bases", "sets"})
        if (const Variant* v = catalogo.find(clave)) campos(*v);
    if (const Variant* rarezas = catalogo.find("rarities")) {
        if (const Array* lista = rarezas->as_array()) {
            for (const Variant& r : *lista) {
                // Only the second element is text to translate; the size check keeps shorter
                // entries from being indexed past their end.
                if (const Array* entrada = r.as_array(); entrada && entrada->size() >= 2) {
                    Array e = *entrada;
                    e[1] = t(e[1]);
                }
            }
        }
    }
    if (const Variant* attrs = catalogo.find("attrs")) {
        if (const Dictionary* mapa = attrs->as_dictionary()) {
            Dictionary m = *mapa;
            for (auto& entrada : m) entrada.second = t(entrada.second);
        }
    }
}

void I18n::cambiar(const std::string& idioma) {
    if (auto* config = GameConfig::get()) {
        config->idioma = idioma;
        config->guardar_ajustes();
    }
    // Runs even if saving failed, so the change still holds for this session.
    _poner_locale(idioma);
}

void I18n::aplicar() {
    _poner_locale(GameConfig::get() ? GameConfig::get()->idioma : "es");
}

void I18n::_poner_locale(const std::string& idioma) {
    // Catalogs load once; a language without one shows the source texts.
    if (idioma != "es" && _catalogos.insert(idioma).second)
        engine::TranslationServer::load_catalog(idioma, ruta_catalogo(idioma));
    engine::TranslationServer::set_locale(idioma);
}

}  // namespace tolvane
