#include "world/scenery/piedra_paso.h"

namespace tolvane {

PiedraPaso::PiedraPaso() = default;
PiedraPaso::~PiedraPaso() = default;

void PiedraPaso::encender(bool si, bool destello) {
    (void)destello;
    _encendida = si;
}

}  // namespace tolvane
