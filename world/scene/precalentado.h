#pragma once
// Precalentado: the warm-up of a zone entry. Every kind of body and effect the zone can show is
// made once around the player under a black cover, so the renderer builds their programs (the
// skinned ones too) before play; four frames later the bodies go and the cover fades out.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/variant.h"
#include "engine/gui/canvas_layer.h"
#include "engine/scene/flow.h"

namespace tolvane {

class Terreno;

class Precalentado : public engine::Node3D {
public:
    // Under the loading screen (125), over the HUD and its windows.
    static constexpr int CAPA = 100;
    static constexpr int FOTOGRAMAS = 4;
    static constexpr double FUNDIDO = 0.35;
    static constexpr const char* CARPETA_CRIATURAS = "res://criaturas/";
    static constexpr engine::Color COLOR{1.0f, 0.6f, 0.2f};
    static constexpr engine::Color SILUETA{0.45f, 0.75f, 1.0f, 0.5f};

    // Where extra warm-up effects go (the dungeon presentation's hazards and bosses): called
    // with the holder of the bodies and the centre, after the base effects.
    using Extra = std::function<void(engine::Node3D& sosten, engine::Vector3 centro)>;

    // Starts the warm-up under `escena` around `centro` (the player's ground point) for the
    // classes of the last character list (`clases`, class keys) dressed with `iniciales`
    // (class key -> visual equipment); with `suelo` each body stands on the ground under its
    // spiral point. Returns at once; the node frees itself when done.
    static Precalentado* iniciar(engine::Node3D& escena, engine::Vector3 centro,
                                 const engine::Array& clases, const engine::Dictionary& iniciales,
                                 std::shared_ptr<const Terreno> suelo, Extra extra = {});

    // The n-th body's place on the spiral around `centro` (from 0).
    static engine::Vector3 espiral(engine::Vector3 centro, int n);
    // The creature model keys among the names of a folder listing: ".glb" files only (after
    // dropping a trailing ".remap", then ".import"), one per base name, in listing order.
    static std::vector<std::string> modelos_criaturas(const std::vector<std::string>& nombres);

    // The cover, while it lives (then null), and the holder, until the fourth frame.
    engine::CanvasLayer* cubierta() const { return _cubierta.get(); }
    engine::Node3D* sosten() const { return _sosten.get(); }

    Precalentado();

private:
    void _cuerpos(const engine::Array& clases, const engine::Dictionary& iniciales);
    void _efectos(engine::Node3D& padre, const Extra& extra);
    engine::Flow _terminar();

    engine::Vector3 _centro{0.0f};
    std::shared_ptr<const Terreno> _suelo;
    engine::Weak<engine::CanvasLayer> _cubierta;
    engine::Weak<engine::Node3D> _sosten;
    uint64_t _desde_ms = 0;
    int _n = 0;  // bodies placed so far
};

}  // namespace tolvane
