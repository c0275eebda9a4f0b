#include "world/effects/efectos_clase.h"

namespace tolvane {

void EfectosClase::_mota(engine::Node3D*, engine::Vector3, engine::Color, float) {}

}  // namespace tolvane
