#pragma once
// Mapa: the zone map file "mapas/<zone>.json": the zone's scenery that the server does not send
// (props, lights, weather, water, grass, abyss, ambience, town crowd, minimap), decoded as is.

#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace tolvane {

class Mapa {
public:
    static constexpr const char* CARPETA = "res://mapas/";

    // The decoded top-level object, read afresh at every call; an empty map when the file is
    // missing, does not parse or is not an object. Every reader takes each key with its default.
    static engine::Dictionary cargar(const std::string& zona);
    // The same decoding from text already in memory.
    static engine::Dictionary decodificar(std::string_view texto);
    static std::string ruta_de(const std::string& zona);
};

}  // namespace tolvane
