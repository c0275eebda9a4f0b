#pragma once
// I18n: translates shown texts. Spanish source texts are the keys; "en" has a catalog, "es" needs
// none. Also translates the Spanish texts inside server records, one by one, in place over whole
// records, or as templates with named placeholders.

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/service.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace tolvane {

class I18n : public engine::Node, public Service<I18n> {
public:
    static constexpr auto IDIOMAS = std::to_array<std::pair<const char*, const char*>>({
        {"es", "Español"},
        {"en", "English"},
    });
    // Where the catalog of a language lives: res://traducciones/<code>.json.
    static std::string ruta_catalogo(const std::string& idioma);

    I18n();

    // The value as text, translated into the current language.
    std::string t(const engine::Variant& s) const;
    // A server template: {key} placeholders filled with the translated values of args.
    std::string plantilla(const std::string& tpl, const engine::Dictionary& args) const;
    // Translates in place the texts under the given keys, at any depth.
    void campos(const engine::Variant& v,
                const std::vector<std::string>& claves = {"nombre", "texto", "name", "text"}) const;
    // Translates the zone record in place.
    void zona(engine::Dictionary z) const;
    void cambiar(const std::string& idioma);
    void aplicar();

protected:
    void _ready() override;

private:
    void _poner_locale(const std::string& idioma);
    // Catalogs load once per language.
    std::set<std::string> _catalogos;
};

// Shorthand for I18n::get()->t(s); the text unchanged while no I18n service exists.
std::string t(const engine::Variant& s);

}  // namespace tolvane
