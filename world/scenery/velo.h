#pragma once
// Velo: the veil material of prop models (never instanced). It looks like the standard material
// it replaces and thins away, in an ordered dither, the props that stand between the camera and
// the player, above the player's feet; it also carries the zone map's finishes (stone detail,
// snow or ash cover, crystal glow).

#include <memory>

#include "engine/3d/material.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/shader.h"
#include "engine/3d/shader_material.h"
#include "engine/core/math.h"

namespace tolvane {

class Velo {
public:
    // Distance from the sight line at which the cut has faded out, and the height above the
    // player's feet below which nothing is cut: the defaults of `margen` and `cimientos`.
    static constexpr float MARGEN = 4.0f;
    static constexpr float CIMIENTOS = 1.2f;
    static constexpr const char* JUGADOR = "velo_jugador";
    static constexpr const char* CAMARA = "velo_camara";
    // The veil program. Per instance it reads INSTANCE_CUSTOM as the prop's footprint
    // (centre x, centre z, half extent x, half extent z); ex <= 0 is never cut.
    static const char* const CODIGO;

    // Registers velo_jugador and velo_camara at (0, 0, 0) (start-up; later calls do nothing).
    static void declarar_globales();
    // Builds the shared program the first time.
    static void preparar();
    // The shared program, null until the first conversion; veil materials are recognised by it.
    static const engine::ShaderRef& shader() { return _programa(); }
    static bool es_velo(const engine::Material* m);

    // The veil material standing for a standard material: the same object for the same source
    // every time. Null for anything else (a shader material, no material) and for a transparent
    // source: the caller keeps the surface's own material, never cut.
    static std::shared_ptr<engine::ShaderMaterial> material_de(const engine::MaterialRef& m);

    // Publishes the camera's world position and the player's feet for this frame. A position
    // that is not finite changes nothing (with a warning); a null camera moves only the player.
    static void actualizar(const engine::Node3D* camara, engine::Vector3 jugador);

private:
    static engine::ShaderRef& _programa();
};

}  // namespace tolvane
