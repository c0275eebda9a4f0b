#include "world/scene/presentacion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "world/scene/world.h"

namespace tolvane {

bool Presentacion::del_servidor(std::string_view habilidad) {
    return std::find(DEL_SERVIDOR.begin(), DEL_SERVIDOR.end(), habilidad) != DEL_SERVIDOR.end();
}

void Presentacion::_sin_dibujo(const char* evento, const engine::Dictionary&) {
    if (!_avisados.insert(evento).second) return;
    engine::log_warning(std::string("[Presentacion] Nada dibuja \"") + evento +
                        "\" todavía; se ignora.");
}

void Presentacion::dibujar_habilidad(int64_t, const std::string&, const std::string&, double,
                                     std::optional<Punto>, const engine::Array&,
                                     const engine::Dictionary&) {}

void Presentacion::salto_impacto(engine::Node3D*, engine::Vector3, engine::Vector3, double, double,
                                 engine::Color) {}
void Presentacion::salto_brinco(engine::Node3D*, engine::Vector3, engine::Vector3, double,
                                engine::Color) {}
void Presentacion::salto_teleport(engine::Node3D*, engine::Vector3, engine::Vector3,
                                  engine::Color) {}
void Presentacion::salto_portal(engine::Node3D*, engine::Vector3, engine::Vector3, double,
                                engine::Color) {}

void Presentacion::temblar(double fuerza) {
    mundo._temblar(fuerza);
}

void Presentacion::temblor_cerca(engine::Vector3 donde, double fuerza) {
    mundo._temblor_cerca(donde, fuerza);
}

bool Presentacion::montar_mazmorra(const engine::Dictionary&) {
    return false;
}

engine::Node3D* Presentacion::hojas_enredo(engine::Node3D*) {
    return nullptr;
}

}  // namespace tolvane
