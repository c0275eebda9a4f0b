// Cuerpo's object bodies: waystone, chest, gather nodes and dropped loot.
#include "world/actors/cuerpo.h"

namespace tolvane {

void Cuerpo::preparar_piedra(bool encendida) {
    (void)encendida;
}

void Cuerpo::preparar_cofre(int rareza, engine::Color color_rareza) {
    (void)rareza;
    (void)color_rareza;
}

void Cuerpo::abrir_tapa(bool animado) {
    (void)animado;
}

void Cuerpo::preparar_recurso(std::string_view clase_recurso) {
    (void)clase_recurso;
}

void Cuerpo::preparar_botin(const engine::Dictionary& obj) {
    (void)obj;
}

}  // namespace tolvane
