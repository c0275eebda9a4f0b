#pragma once
// Avisos: the ground telegraphs of boss attacks and traps. For now only the ground render layer
// that the terrain mesh and every ground decal of the client share.

#include "world/scenery/efectos_jefe.h"
#include "world/scenery/malla_suelo.h"

namespace tolvane {

class Avisos {
public:
    // The ground render layer: the terrain mesh is drawn on layers 1 and 2, nothing else is on
    // layer 2, and ground decals paint layer 2 only. The ground below this folder names the same
    // number; these asserts keep them one.
    static constexpr int CAPA_SUELO = 2;
};

static_assert(Avisos::CAPA_SUELO == MallaSuelo::CAPA_SUELO, "one ground layer for the client");
static_assert(EfectosJefe::CAPA == 1u << (Avisos::CAPA_SUELO - 1), "marks paint the ground only");

}  // namespace tolvane
