#include "world/scenery/efectos_jefe.h"

namespace tolvane {

std::shared_ptr<Terreno> EfectosJefe::suelo;

}  // namespace tolvane
