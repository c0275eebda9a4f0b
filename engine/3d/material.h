#pragma once
// Material: how a surface is drawn. The render state every material shares lives here; the
// standard material and shader materials add what they shade with.

#include <memory>
#include <string>

#include "engine/io/resource.h"

namespace engine {

class Material : public Resource {
public:
    enum CullMode { CULL_BACK, CULL_FRONT, CULL_DISABLED };
    enum BlendMode { BLEND_MIX, BLEND_ADD };
    enum Billboard { BILLBOARD_DISABLED, BILLBOARD_ENABLED, BILLBOARD_FIXED_Y };

    // Names the material in warnings (a shader that fails to compile).
    std::string name;
    CullMode cull_mode = CULL_BACK;
    BlendMode blend_mode = BLEND_MIX;
    bool depth_test = true;
    bool depth_write = true;
    bool unshaded = false;
    bool cast_shadow = true;
    // false: the sun's shadow never darkens it (grass, whose blades would speckle themselves).
    bool receive_shadows = true;
    // false: the environment's fog leaves the surface alone (a glow that must show through the
    // haze at any distance).
    bool fog = true;
    // Transparent surfaces are drawn after the opaque ones, far to near.
    bool transparent = false;
    // Among transparent surfaces, higher draws later (on top).
    int render_priority = 0;
    // Faces the camera: the vertex stage lays the mesh's x and y (after a shader's vertex())
    // along the view's right and up (or world up for FIXED_Y), turned about the view axis by
    // INSTANCE_CUSTOM.x radians (a particle's angle).
    Billboard billboard = BILLBOARD_DISABLED;
    // A billboard drawn at its instance's scale (particle sizes, a scaled node); false draws the
    // mesh at its own size whatever the scale says.
    bool billboard_keep_scale = true;

    bool is_transparent() const { return transparent || blend_mode == BLEND_ADD; }

    // Bumped by any change the backend must see again (shader text).
    uint64_t version() const { return _version; }
    void touch() { ++_version; }

private:
    uint64_t _version = 0;
};

using MaterialRef = std::shared_ptr<Material>;

}  // namespace engine
