#pragma once
// Taller: the live dressing of a town smithy (never instanced). The smithy itself is an ordinary
// `taller_herrero` prop that Mapa instances; what a static model cannot show is built here under
// the prop's parent: the forge's flames, sparks and (desktop only) smoke, a flickering forge
// light, the sword on the anvil with its blade glowing hot, and a small warm light over the anvil.
// Everything lives as long as the parent and never changes afterwards.

#include <array>
#include <optional>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/core/variant.h"

namespace tolvane {

class Taller {
public:
    // Points of the smithy model in normalised model space (footprint centred on the origin,
    // base at y = 0, width 1).
    static constexpr engine::Vector3 BRASAS{-0.29f, 0.185f, 0.025f};
    static constexpr float BRASAS_RADIO = 0.09f;
    static constexpr engine::Vector3 YUNQUE{0.146f, 0.213f, -0.016f};
    static constexpr const char* ESPADA = "res://props/espada_yunque.glb";
    // The sword keeps this size whatever the smithy's.
    static constexpr float ESPADA_LARGO = 0.82f;
    static constexpr float ESPADA_GIRO = 98.0f;

    // The forge light's energy targets, one linear step each, looped for ever.
    static constexpr std::array<float, 7> PARPADEO{1.8f, 1.3f, 1.65f, 1.4f, 1.9f, 1.2f, 1.55f};
    static constexpr float PARPADEO_MIN = 0.08f;
    static constexpr float PARPADEO_MAX = 0.22f;

    // Where the dressing stands, from the prop record: origin (x, y, z) from `p` and `y`, turn
    // `r` degrees about the vertical axis (`rx` tilts only the model), side sx from `s`.
    struct Marco {
        engine::Vector3 origen{0.0f};
        float giro = 0.0f;  // degrees; positive turns +x toward -z
        float lado = 1.0f;
        // A model point placed: origen + R(lado * v).
        engine::Vector3 punto(engine::Vector3 v) const;
        engine::Quaternion rotacion() const;
    };
    // Nothing (with a warning) for a record without a finite `p` [x, z] or `s` [sx, sy, sz]
    // with sx > 0; a non-finite `y` or `r` is warned and read as 0.
    static std::optional<Marco> marco(const engine::Dictionary& prop);

    // Builds the dressing of the smithy `prop` under `padre` (positions in padre's space).
    // Nothing, with a warning, for a null parent or a record marco() drops.
    static void montar(engine::Node3D* padre, const engine::Dictionary& prop);
    // montar() with the sword read from `espada`; a missing file leaves the sword out.
    static void _montar(engine::Node3D* padre, const engine::Dictionary& prop,
                        const std::string& espada);

    // The seven step durations, each drawn once in [PARPADEO_MIN, PARPADEO_MAX].
    static std::array<float, 7> duraciones(engine::Rng& azar);
    // Loops the light's energy through PARPADEO, step i lasting dura[i], from its energy now.
    static void _parpadear(engine::OmniLight3D* luz, const std::array<float, 7>& dura);

    // The hot-steel glow drawn over the sword's own material, in its model space.
    static const char* const SH_ACERO;
};

}  // namespace tolvane
