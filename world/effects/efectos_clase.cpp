/*
 * Drops a small glowing orb near a point, hands it to the parent node and starts its fade, with
 * checks first so that bad input creates nothing.
 */
#include "world/effects/efectos_clase.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "world/scenery/efectos.h"

namespace tolvane {

void EfectosClase::_mota(engine::Node3D* padre, engine::Vector3 p, engine::Color color, float tam) {
    if (!padre) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(tam)) {
        engine::log_warning(
            "[EfectosClase] Mota en un punto o de un tamaño no finito; no se crea.");
        return;
    }
    // One generator shared by all calls: successive motes differ, while the fixed seed repeats the
    // same sequence in each run.
    static engine::Rng rng(0x6d6f7461ULL);
    auto orbe = Efectos::_orbe(tam, color);
    if (!orbe) return;
    const engine::Vector3 desvio{float(rng.randf_range(-0.08, 0.08)),
                                 float(rng.randf_range(-0.08, 0.08)),
                                 float(rng.randf_range(-0.08, 0.08))};
    // Fetched before the move below leaves orbe empty.
    engine::MaterialRef mat = orbe->get_material_override();
    auto* mota = static_cast<engine::MeshInstance3D*>(padre->add_child(std::move(orbe)));
    // Set after add_child, because a global position depends on the parent.
    mota->set_global_position(p + desvio);
    Efectos::_apagar(mota, mat, float(rng.randf_range(0.18, 0.32)), 0.3f);
}

}  // namespace tolvane
