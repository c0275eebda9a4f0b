#pragma once
// PiedraPaso: the look of a waystone. Dark, it is a stone with a faint glow and a hovering
// sphere; lit, two trail rings circle the sphere, a rune circle shows on the ground, sparks rise
// and its light brightens. It fades between the two over 1.25 s and can flash on lighting up.
// It builds its pieces when it enters the scene; before that it only remembers its state.

#include <array>
#include <string>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"

namespace tolvane {

class PiedraPaso : public engine::Node3D {
public:
    static constexpr engine::Color CIAN{0.3f, 0.9f, 1.0f};
    static constexpr engine::Color ORO{1.0f, 0.78f, 0.38f};
    static constexpr float ESCALA_BASE = 3.6f;
    static constexpr float ESCALA_ESFERA = 2.5f;
    static constexpr float ALTO_ESFERA = 1.4f;
    // The sphere's centre at rest, where the rings, the glow and the light are.
    static constexpr float ALTO_CENTRO = ALTO_ESFERA + 0.8f;
    // Strength gained or lost per second: a whole fade takes 1.25 s.
    static constexpr float RITMO = 0.8f;
    // The light's energy right after a flash; it settles toward 0.25 + 1.6 x strength.
    static constexpr float ENERGIA_DESTELLO = 6.0f;
    static constexpr const char* MODELO_BASE = "res://props/piedra_paso_base.glb";
    static constexpr const char* MODELO_ESFERA = "res://props/piedra_paso_esfera.glb";

    // The three programs, compiled once for all stones (Efectos::_shader): additive, unshaded,
    // both faces, each drawn on a flat square; `color` (sRGB) and `fuerza` (default 1, which
    // scales the opacity) travel per instance.
    // Trail ring: `radio`, `ancho`, `velocidad`, `colas`, in the square's side lengths and turns.
    static const char* const SH_ANILLO;
    // Glow: a camera-facing round glow, pulsing.
    static const char* const SH_RESPLANDOR;
    // Rune circle: two rings and 36 ticks in 6 groups, turning once every 50 s.
    static const char* const SH_RUNAS;

    explicit PiedraPaso(std::string name = "PiedraPaso");
    ~PiedraPaso() override;

    bool encendida() const { return _encendida; }
    // Sets the lit flag. With `destello` while lighting up, the fade restarts from dark and the
    // light jumps to ENERGIA_DESTELLO first. Before set-up it only records the flag.
    void encender(bool si, bool destello = false);

    // The displayed amount of light, 0..1, and the stone's own clock (s).
    float fuerza() const { return _fuerza; }
    float reloj() const { return _reloj; }
    bool montada() const { return _montada; }

    // The pieces, null before set-up (and the models when their file is missing).
    engine::Node3D* base() const { return _base; }
    engine::Node3D* esfera() const { return _esfera; }
    engine::MeshInstance3D* anillo(int i) const {
        return i >= 0 && i < int(_anillos.size()) ? _anillos[size_t(i)] : nullptr;
    }
    engine::MeshInstance3D* resplandor() const { return _resplandor; }
    engine::MeshInstance3D* runas() const { return _runas; }
    engine::OmniLight3D* luz() const { return _luz; }
    engine::CPUParticles3D* chispas() const { return _chispas; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void _montar();
    engine::Node3D* _modelo(const char* ruta, float escala, const char* nombre);
    // Hands the strength to the materials and shows or hides what only a lit stone shows.
    void _aplicar();

    bool _encendida = false;
    bool _montada = false;
    float _fuerza = 0.0f;
    float _reloj = 0.0f;
    float _giro_esfera = 0.0f;
    std::array<float, 2> _giro_anillo{};

    engine::Node3D* _base = nullptr;
    engine::Node3D* _esfera = nullptr;
    std::array<engine::MeshInstance3D*, 2> _anillos{};
    engine::MeshInstance3D* _resplandor = nullptr;
    engine::MeshInstance3D* _runas = nullptr;
    engine::OmniLight3D* _luz = nullptr;
    engine::CPUParticles3D* _chispas = nullptr;
};

}  // namespace tolvane
