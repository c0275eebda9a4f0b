#pragma once
// Environment: what surrounds the scene: background (a colour or a procedural sky), ambient
// light, fog, tone mapping and glow. A WorldEnvironment node puts one in the tree.

#include <memory>

#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/io/resource.h"

namespace engine {

class Environment : public Resource {
public:
    enum Background { BG_CLEAR_COLOR, BG_COLOR, BG_SKY };
    enum AmbientSource { AMBIENT_BG, AMBIENT_DISABLED, AMBIENT_COLOR, AMBIENT_SKY };
    enum ReflectionSource { REFLECTION_BG, REFLECTION_DISABLED, REFLECTION_SKY };
    enum Tonemap { TONEMAP_LINEAR, TONEMAP_REINHARD, TONEMAP_FILMIC, TONEMAP_ACES };

    Background background_mode = BG_CLEAR_COLOR;
    Color background_color{0.3f, 0.3f, 0.3f, 1.0f};
    float background_energy = 1.0f;

    // Procedural sky: a gradient from the top to the horizon, and below it to the ground,
    // with the sun's disc where the first directional light comes from.
    Color sky_top_color{0.385f, 0.454f, 0.55f, 1.0f};
    Color sky_horizon_color{0.646f, 0.656f, 0.67f, 1.0f};
    Color ground_bottom_color{0.2f, 0.169f, 0.133f, 1.0f};
    Color ground_horizon_color{0.646f, 0.656f, 0.67f, 1.0f};
    float sky_curve = 0.15f;
    float sun_angle_max = 30.0f;  // degrees of the sun's glow

    AmbientSource ambient_light_source = AMBIENT_BG;
    Color ambient_light_color{0.0f, 0.0f, 0.0f, 1.0f};
    float ambient_light_energy = 1.0f;
    ReflectionSource reflected_light_source = REFLECTION_BG;

    // Exponential distance fog (density per metre) and height fog thickening below fog_height.
    bool fog_enabled = false;
    Color fog_light_color{0.518f, 0.553f, 0.608f, 1.0f};
    float fog_density = 0.01f;
    float fog_height = 0.0f;
    float fog_height_density = 0.0f;

    Tonemap tonemap_mode = TONEMAP_LINEAR;
    float tonemap_exposure = 1.0f;
    float tonemap_white = 1.0f;

    bool glow_enabled = false;
    float glow_intensity = 0.8f;
    float glow_bloom = 0.0f;
    float glow_hdr_threshold = 1.0f;

    // Screen-space ambient occlusion of the opaque surfaces: the radius (metres) within which
    // geometry occludes, and how dark the most occluded crease gets (1: black). A radius or
    // intensity that is not a positive number draws none.
    bool ssao_enabled = false;
    float ssao_radius = 1.0f;
    float ssao_intensity = 1.0f;

    static std::shared_ptr<Environment> create() { return std::make_shared<Environment>(); }
};

using EnvironmentRef = std::shared_ptr<Environment>;

class WorldEnvironment : public Node {
    ENGINE_NODE_KIND(WorldEnvironment, WORLD_ENVIRONMENT)

public:
    using Node::Node;
    void set_environment(EnvironmentRef env) { _env = std::move(env); }
    const EnvironmentRef& get_environment() const { return _env; }

private:
    EnvironmentRef _env;
};

}  // namespace engine
