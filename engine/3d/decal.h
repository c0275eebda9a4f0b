#pragma once
// Decal: a projector box (size along x, y, z, projecting down its -y axis) that paints albedo
// and emission onto the surfaces inside it whose layers meet its cull mask.

#include "engine/3d/visual_instance_3d.h"
#include "engine/gfx/texture.h"

namespace engine {

class Decal : public VisualInstance3D {
    ENGINE_NODE_KIND(Decal, DECAL)

public:
    using VisualInstance3D::VisualInstance3D;

    Vector3 size{2.0f, 2.0f, 2.0f};
    TextureRef texture_albedo;
    TextureRef texture_emission;
    Color modulate{1.0f, 1.0f, 1.0f, 1.0f};
    float emission_energy = 1.0f;
    // Fades toward the top and bottom of the box (0: a hard edge).
    float upper_fade = 0.3f;
    float lower_fade = 0.3f;
    float albedo_mix = 1.0f;
    uint32_t cull_mask = 0xFFFFF;

    AABB get_aabb() const override { return {-size * 0.5f, size}; }
    // Whether it paints an instance with these layers.
    bool affects_layers(uint32_t layers) const { return (cull_mask & layers) != 0; }
};

}  // namespace engine
