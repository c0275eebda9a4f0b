// A stand-in for the body while its implementation is not in this tree: it keeps the state the
// player names and loads nothing. tests/CMakeLists.txt and bench/CMakeLists.txt add it only when
// world/actors/cuerpo.cpp is missing.
#include "world/actors/cuerpo.h"

namespace tolvane {

Cuerpo::Cuerpo(std::string name) : engine::Node3D(std::move(name)) {}
Cuerpo::~Cuerpo() = default;

void Cuerpo::preparar_jugador(std::string_view clase, int64_t) {
    tipo = "player";
    _clase_jugador = std::string(clase);
}

void Cuerpo::estado(std::string_view nuevo, double velocidad) {
    _estado = std::string(nuevo);
    _velocidad = velocidad;
    _muerto = nuevo == "morir";
}

void Cuerpo::atacar(std::string_view habilidad, double) {
    _clip_suelto = std::string(habilidad);
}
void Cuerpo::saltar(std::string_view estilo, double) {
    _clip_suelto = std::string(estilo);
}
void Cuerpo::_process(double) {}

}  // namespace tolvane
