#include "world/effects/efectos_clase.h"

#include "world/scenery/efectos.h"

namespace tolvane {

// The base library's projectiles drop the same mote, and world/scenery cannot reach this folder,
// so the mote lives there.
void EfectosClase::_mota(engine::Node3D* padre, engine::Vector3 p, engine::Color color, float tam) {
    Efectos::_mota(padre, p, color, tam);
}

}  // namespace tolvane
