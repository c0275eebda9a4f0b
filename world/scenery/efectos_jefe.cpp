#include "world/scenery/efectos_jefe.h"

#include <cmath>

namespace tolvane {

std::shared_ptr<Terreno> EfectosJefe::suelo;

engine::Vector3 EfectosJefe::_al_suelo(engine::Vector3 p) {
    const Terreno* t = suelo.get();
    // A point off the map stays as given; the callers have warned about it already.
    if (!t || !std::isfinite(p.x) || !std::isfinite(p.z)) return p;
    return {p.x, float(t->altura(p.x, p.z)), p.z};
}

engine::Rng& EfectosJefe::_azar() {
    static engine::Rng azar(engine::global_rng().randi());
    return azar;
}

}  // namespace tolvane
