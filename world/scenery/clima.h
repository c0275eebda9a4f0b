#pragma once
// Clima: a zone's weather (never instanced): falling leaves, snow, ash and rising void embers,
// each one large emitter named "Caida" (its siblings "Caida2", "Caida3"...); lightning strikes
// with a violet sky flash; a sheet of ice on a polygon. Fixed per zone: built once from the zone
// map's keys under the scene that shows the zone, never changed afterwards.

#include <string_view>
#include <utility>
#include <vector>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/variant.h"

namespace tolvane {

class Clima {
public:
    static constexpr const char* CAIDA = "Caida";
    static constexpr const char* RELAMPAGOS = "Relampagos";
    static constexpr const char* FOGONAZO = "Fogonazo";
    static constexpr const char* HIELO = "Hielo";
    // The meta value every falling emitter carries: its height over the point it follows.
    static constexpr const char* ALTURA = "altura";
    // The falling particles fill a 44 x 2 x 44 m box centred on the emitter.
    static constexpr float MEDIO_LADO = 22.0f;
    static constexpr float ALTO_CAIDA = 12.0f;
    // Void embers rise, so they start below the feet.
    static constexpr float ALTO_PAVESAS = -2.0f;
    static constexpr float PRIMER_RAYO = 6.0f;

    // One falling kind: counts (desktop, touch), lifetime (s), initial speed range (m/s),
    // acceleration (m/s^2), maximum spin (degrees/s; 0 none), quad size (m), turbulence, the
    // colour gradient (offset, sRGB colour) and the emitter's height over what it follows.
    struct Caida {
        std::string_view tipo;
        int n = 0, n_movil = 0;
        float vida = 1.0f;
        float vel_min = 0.0f, vel_max = 0.0f;
        engine::Vector3 grav{0.0f};
        float giro = 0.0f;
        engine::Vector2 tam{0.1f};
        float turbulencia = 0.0f;
        std::vector<std::pair<float, engine::Color>> colores;
        float altura = ALTO_CAIDA;
    };
    static const Caida HOJAS, NIEVE, CENIZA, PAVESAS;

    // Each adds its emitter under `padre` (a 3D node at the world origin) and returns it; null,
    // with a warning, for a null parent.
    static engine::CPUParticles3D* hojas(engine::Node3D* padre);
    static engine::CPUParticles3D* nieve(engine::Node3D* padre);
    static engine::CPUParticles3D* ceniza(engine::Node3D* padre);
    // Glowing violet embers that rise from below.
    static engine::CPUParticles3D* pavesas_vacio(engine::Node3D* padre);
    // A repeating timer "Relampagos" (first strike after 6 s, then every 5 to 12 s) and a flash
    // light "Fogonazo" (a directional light without shadow, dark between strikes). Each strike
    // lands 40 to 70 m around the current camera (the origin without one), at height 0.
    static void relampagos(engine::Node3D* padre);
    // An ice sheet "Hielo" over the polygon `borde` ([x, z] points) at `y` (default 0) + 0.04 m;
    // nothing when the outline gives no triangles or a point is not two numbers (warned).
    static void hielo(engine::Node3D* padre, const engine::Dictionary& d);
    // Builds one falling emitter "Caida" under `padre`, pre-simulated over its lifetime so the
    // box is full on its first frame, at its height over the parent's origin.
    static engine::CPUParticles3D* _caida(engine::Node3D* padre, const Caida& o);

    // The map's weather keys in this order: hojas_caen, nieve_cae, hielo, ceniza_cae, relampagos
    // (void embers, then lightning). A key of the wrong kind is warned about, naming the key, and
    // reads as its default (off, or no ice).
    static void montar(engine::Node3D* padre, const engine::Dictionary& mapa);

    // The falling emitters among the direct children of `padre` (named "Caida", "Caida2"...),
    // looked up once after the weather is built.
    static std::vector<engine::Weak<engine::CPUParticles3D>> caidas(engine::Node* padre);
    // Puts every emitter still alive at `foco` plus its own height; a point that is not finite
    // moves nothing (with a warning).
    static void seguir(const std::vector<engine::Weak<engine::CPUParticles3D>>& caidas,
                       engine::Vector3 foco);
};

}  // namespace tolvane
