#pragma once
// Flotante: a piece of equipment that floats beside its bearer instead of being held (the
// arcanist's orb, the cleric's book). It bobs, spins, glows with a pulsing rim, lights its
// surroundings, sheds a few motes, and answers some skills with a short move and a flare.
// The equipment holder makes it, sets its scale (the rig's size factor) and places it under
// the body's skeleton.

#include <memory>
#include <string>
#include <string_view>

#include "engine/3d/node_3d.h"
#include "engine/core/math.h"

namespace engine {
class CPUParticles3D;
class OmniLight3D;
class ShaderMaterial;
}  // namespace engine

namespace tolvane {

class Flotante : public engine::Node3D {
public:
    explicit Flotante(std::string name = "Flotante");

    // Glow, light and mote colour.
    engine::Color color{0.6f, 0.8f, 1.0f, 1.0f};
    // Resting height in the skeleton's space, metres.
    float altura = 0.0f;
    // Spin about the vertical axis, rad/s.
    float giro = 0.5f;
    // Tilt about x, degrees.
    float inclinacion = 0.0f;
    // Resting place: only x and z are used.
    engine::Vector3 base{0.0f};

    // Takes the fitted piece as a child and builds the glow, light and motes around it. A null
    // piece warns and leaves the light and motes glowing alone; a second call replaces the first.
    void preparar(std::unique_ptr<engine::Node3D> pieza, const engine::Color& color);
    // The reaction of the skill, restarted if one runs (nothing for a skill it does not answer).
    void reaccionar(std::string_view habilidad);

    // A step that is not a finite number of seconds, or goes back, is ignored (warned once).
    void _process(double delta) override;

    // Read by tests and the development view.
    float fuerza() const { return _fuerza; }
    const std::string& accion() const { return _accion; }
    engine::Node3D* pieza() const { return _pieza; }
    engine::OmniLight3D* luz() const { return _luz; }

private:
    // Seconds since a random start in 0..2pi, so pieces made together move out of step. Double:
    // it grows for as long as the piece is shown.
    double _fase = 0.0;
    float _fuerza = 1.0f;
    std::string _accion;
    float _transcurrido = 0.0f;
    float _duracion = 0.0f;
    // The piece's turn about the vertical so far, radians.
    float _rumbo = 0.0f;
    bool _avisado = false;
    engine::Node3D* _pieza = nullptr;
    std::shared_ptr<engine::ShaderMaterial> _halo;
    engine::OmniLight3D* _luz = nullptr;
    engine::CPUParticles3D* _motas = nullptr;
};

}  // namespace tolvane
