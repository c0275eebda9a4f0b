// Cuerpo's animation: the state machine that picks clips and rates, and the per-frame motions.
#include "engine/3d/animation_player.h"
#include "world/actors/cuerpo.h"

namespace tolvane {

std::string Cuerpo::_clip(std::string_view base) const {
    return std::string(base);
}

void Cuerpo::_tocar(std::string_view, double, double) {}

void Cuerpo::_ajustar_velocidad(double) {}

void Cuerpo::_atacar_ahora() {}

void Cuerpo::_fin_clip(const std::string&) {}

void Cuerpo::_chispas_trabajo() {}

bool Cuerpo::_en_vuelo() const {
    return false;
}

void Cuerpo::estado(std::string_view nuevo, double velocidad) {
    _estado = std::string(nuevo);
    _velocidad = velocidad;
}

void Cuerpo::atacar(std::string_view, double) {}

void Cuerpo::saltar(std::string_view, double) {}

void Cuerpo::gesto(std::string_view) {}

void Cuerpo::picar(bool si, double) {
    _picando = si;
}

void Cuerpo::_process(double) {}

}  // namespace tolvane
