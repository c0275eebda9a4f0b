/*
 * Turns a zone id into its decoded map: cargar checks the id, builds the path, reads the text and
 * passes it to decodificar, and a failure at any of these steps ends in an empty dictionary.
 */
#include "world/scenery/mapa.h"

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/json.h"

namespace tolvane {

namespace {

// Dots and slashes are refused, so an id such as "../otra" never gets from cargar to ruta_de. An
// empty id fails too, but cargar gives no warning for it.
bool zona_segura(const std::string& zona) {
    for (char ch : zona) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                  (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        if (!ok) return false;
    }
    return !zona.empty();
}

}  // namespace

std::string Mapa::ruta_de(const std::string& zona) {
    return std::string(CARPETA) + zona + ".json";
}

engine::Dictionary Mapa::cargar(const std::string& zona) {
    if (!zona_segura(zona)) {
        // A zone id from the server that would name another folder.
        if (!zona.empty()) engine::log_warning("[Mapa] Zona con nombre no válido: " + zona);
        return engine::Dictionary();
    }
    bool ok = false;
    std::string texto = engine::FileAccess::read_text(ruta_de(zona), &ok);
    if (!ok) return engine::Dictionary();
    return decodificar(texto);
}

engine::Dictionary Mapa::decodificar(std::string_view texto) {
    engine::Variant v = engine::JSON::parse(texto);
    if (const engine::Dictionary* d = v.as_dictionary()) return *d;
    return engine::Dictionary();
}

}  // namespace tolvane
