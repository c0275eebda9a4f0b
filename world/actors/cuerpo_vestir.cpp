// Cuerpo's dressing: the equipment holder, the hands it closes and the weapon's clip set.
#include "world/actors/cuerpo.h"

namespace tolvane {

void Cuerpo::_equipar_jugador(std::string_view, std::string_view) {}

void Cuerpo::_equipar_herramienta(std::string_view) {}

void Cuerpo::_equipar_arma(std::string_view) {}

void Cuerpo::vestir(const engine::Dictionary&) {
    _aplicar_silueta();
}

}  // namespace tolvane
