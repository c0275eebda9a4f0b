#pragma once
// Lights. A directional light shines along its -z axis over everything and may cast a filtered
// shadow map; omni and spot lights reach `range` metres and fade by their attenuation. Each
// lights only instances whose layers meet its cull mask.

#include <cstdint>

#include "engine/3d/visual_instance_3d.h"
#include "engine/core/math.h"

namespace engine {

class Light3D : public VisualInstance3D {
    ENGINE_NODE_KIND(Light3D, LIGHT_3D)

public:
    using VisualInstance3D::VisualInstance3D;

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float energy = 1.0f;
    uint32_t cull_mask = 0xFFFFF;
    bool shadow_enabled = false;
};

class DirectionalLight3D : public Light3D {
    ENGINE_NODE_KIND(DirectionalLight3D, DIRECTIONAL_LIGHT_3D)

public:
    using Light3D::Light3D;
    // The shadow covers this many metres around the camera's view.
    float shadow_max_distance = 100.0f;
    // Direction the light travels, in world space.
    Vector3 get_direction() const { return get_global_forward(); }
};

class OmniLight3D : public Light3D {
    ENGINE_NODE_KIND(OmniLight3D, OMNI_LIGHT_3D)

public:
    using Light3D::Light3D;
    float range = 5.0f;
    // Falloff exponent: 1 linear, higher fades sooner.
    float attenuation = 1.0f;
    AABB get_aabb() const override { return {Vector3(-range), Vector3(range * 2.0f)}; }
};

class SpotLight3D : public Light3D {
    ENGINE_NODE_KIND(SpotLight3D, SPOT_LIGHT_3D)

public:
    using Light3D::Light3D;
    float range = 5.0f;
    float attenuation = 1.0f;
    // Half-angle of the cone in degrees.
    float spot_angle = 45.0f;
    float spot_attenuation = 1.0f;
    AABB get_aabb() const override { return {Vector3(-range), Vector3(range * 2.0f)}; }
};

}  // namespace engine
