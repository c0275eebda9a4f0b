#pragma once
// A plain stage for the 3D window tests: a solid background and a flat ambient light, so a
// test reads only what its own lights and materials give.

#include <memory>

#include "engine/3d/environment.h"
#include "engine/core/math.h"
#include "engine/scene/node.h"

namespace test_support {

// Adds a WorldEnvironment under `parent` and returns its environment for further changes.
inline engine::EnvironmentRef plain_environment(engine::Node& parent,
                                                const engine::Color& background,
                                                const engine::Color& ambient) {
    auto env = engine::Environment::create();
    env->background_mode = engine::Environment::BG_COLOR;
    env->background_color = background;
    env->ambient_light_source = engine::Environment::AMBIENT_COLOR;
    env->ambient_light_color = ambient;
    parent.add_child<engine::WorldEnvironment>("env")->set_environment(env);
    return env;
}

}  // namespace test_support
