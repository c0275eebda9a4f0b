#pragma once
// VistaSuelo: a zone's ground as the world scene will show it (default environment and sun,
// the map's ambience, the ground and its skirt) with a camera over it, for looking at the
// development zones before the world scene exists, and for the screenshot tests and benchmarks.

#include <memory>
#include <string>
#include <vector>

#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"

namespace tolvane {

class Hierba;
class Terreno;

class VistaSuelo : public engine::Node3D {
public:
    // Reads "terrenos/<zona>.qzt" and "mapas/<zona>.json" (flat ground of 60 x 60 m when the
    // terrain is missing).
    explicit VistaSuelo(const std::string& zona);

    engine::Camera3D* camara() const { return _camara; }
    engine::DirectionalLight3D* sol() const { return _sol; }
    engine::MeshInstance3D* suelo() const { return _suelo; }
    const engine::EnvironmentRef& entorno() const { return _entorno; }
    const std::shared_ptr<Terreno>& terreno() const { return _terreno; }
    // The zone's abyss (null without one), as the world scene builds it.
    engine::Node3D* abismo() const { return _abismo; }
    // The grass following the focus (null when the map has no `paleta`).
    Hierba* hierba() const { return _hierba; }
    // The abyss look every view shows whatever the map says ("": the map's); --abismo=<tipo>.
    inline static std::string abismo_tipo;
    // The ground point the camera looks at: where a player would stand.
    engine::Vector3 foco() const { return _foco; }

    // The camera `distancia` metres from the zone's centre, `altura` above it, looking at it
    // from the heading `giro` (degrees).
    void encuadrar(float distancia, float altura, float giro = 0.0f);
    // The world scene's camera over the ground point (x, z): 38 degrees, 18 m away, pitched
    // down 52 degrees, facing -z; what a player sees of the zone.
    void camara_de_juego(float x, float z);

    // The world scene's own environment and sun before the ambience preset.
    static void entorno_por_defecto(engine::Environment& e, engine::DirectionalLight3D& sol,
                                    bool movil);

private:
    // The weather over the focus, and the veil's camera and player (and its stand-in, when
    // shown), after each camera move.
    void _seguir();

    std::shared_ptr<Terreno> _terreno;
    std::vector<engine::Weak<engine::CPUParticles3D>> _caidas;
    engine::Vector3 _foco{0.0f};
    engine::EnvironmentRef _entorno;
    engine::Camera3D* _camara = nullptr;
    engine::DirectionalLight3D* _sol = nullptr;
    engine::MeshInstance3D* _suelo = nullptr;
    engine::Node3D* _abismo = nullptr;
    Hierba* _hierba = nullptr;
    engine::Node3D* _seguido = nullptr;  // the grass follows it; moved with the focus
};

}  // namespace tolvane
