#pragma once
// Entorno: everything static a zone shows, built once on zone entry under the world scene: sky,
// light, fog and sun, the ground, the zone map's props and weather, the abyss, the ambience,
// dungeon darkness, portals and, for a flat zone without a map, a placeholder town. Never
// instanced; the dungeon mechanisms are the world scene's own.

#include <memory>
#include <string>
#include <vector>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/object.h"
#include "engine/core/variant.h"

namespace tolvane {

class Terreno;

struct Entorno {
    // tactil: touch-or-phone (a phone build or --tactil); movil: a phone build.
    struct Opciones {
        bool tactil = false;
        bool movil = false;
        // As this run is: the configuration's touch test and the build's "mobile" feature.
        static Opciones del_juego();
    };
    struct Resultado {
        engine::Dictionary mapa;          // the decoded zone map, empty when none
        engine::Node3D* caida = nullptr;  // the weather's child "Caida", or null
        // Every falling emitter ("Caida", "Caida2"...), for the frame's weather follow.
        std::vector<engine::Weak<engine::CPUParticles3D>> caidas;
        engine::WorldEnvironment* entorno = nullptr;
        engine::DirectionalLight3D* sol = nullptr;
        engine::MeshInstance3D* suelo = nullptr;  // null without a terrain
        engine::Node3D* abismo = nullptr;
        std::vector<engine::Node3D*> portales;
        engine::Node3D* ciudad = nullptr;  // the placeholder town, or null
    };

    static constexpr const char* CIUDAD = "CiudadProvisional";
    // The placeholder town: its attempts, clear circles and the one plain colour.
    static constexpr int INTENTOS_CIUDAD = 70;
    static constexpr float CLARO_ORIGEN = 10.0f;
    static constexpr float CLARO_SALIDA = 6.0f;
    static constexpr engine::Vector2 SALIDA{0.0f, -30.0f};
    static constexpr engine::Color COLOR_CIUDAD{0.5f, 0.46f, 0.4f};
    // Shadow reach of the sun, at full detail and in touch mode.
    static constexpr float SOMBRA_SOL = 80.0f;
    static constexpr float SOMBRA_TACTIL = 35.0f;
    static constexpr float ESCALA_MOVIL = 0.8f;

    // Builds the zone record's environment under `escena`, in the zone entry's order.
    static Resultado montar(engine::Node3D& escena, const engine::Dictionary& zona,
                            const std::shared_ptr<Terreno>& suelo, Opciones op);
    // The placeholder town of `zona_id` on `suelo`: the same layout for the same id, every time.
    static engine::Node3D* ciudad_provisional(engine::Node3D& escena, const std::string& zona_id,
                                              const Terreno& suelo);

    // The sky, light and fog every zone starts from, and the sun before any preset.
    static void entorno_base(engine::Environment& e, engine::DirectionalLight3D& sol, Opciones op);
    // The dark lighting of a dungeon without an abyss, over whatever preset came before.
    static void oscuridad_mazmorra(engine::Environment& e, engine::DirectionalLight3D& sol);
};

}  // namespace tolvane
