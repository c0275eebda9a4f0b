#pragma once
// Inside Render3D: what every pass of a frame reads. render_3d.cpp runs the passes in order;
// each pass keeps its own GL objects (render_3d_passes.h), and the surfaces they share are
// drawn the one way render_3d_gpu.h has.

#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/3d/render_list.h"
#include "engine/core/math.h"
#include "engine/render/render_3d.h"

namespace engine {

class GlTextures;

// Shared by the files of the 3D pass only.
namespace r3d {

class BonePalette;

constexpr int UNIT_SHADOW = 0;
constexpr int UNIT_DEPTH = 1;
// The frame's skin matrices (BonePalette), bound once before the shadow.
constexpr int UNIT_BONES = 2;
constexpr int UNIT_FIRST_MATERIAL = 3;
constexpr int FLOATS_PER_VERTEX = 18;
constexpr int FLOATS_PER_INSTANCE = 24;
// A batch of plain surfaces also carries each material's per-instance values (two vec4s).
constexpr int FLOATS_PER_BATCH_INSTANCE = 32;

inline float to_linear(float c) {
    return Color::srgb_to_linear(c);
}
inline Vector3 linear(const Color& c) {
    return {to_linear(c.r), to_linear(c.g), to_linear(c.b)};
}

// The sun's shadow as the surfaces read it. A frame without shadow keeps the last one's
// matrix and sizes (inactive), so its uniforms stay what they were.
struct ShadowView {
    bool active = false;
    glm::mat4 matrix{1.0f};
    int size = Render3D::SHADOW_MAP_SIZE;
    float texel_world = 0.1f;
    GLuint map = 0;
};

// One frame: the walked list and the values every pass reads, kept from frame to frame (what
// a frame does not set stays as the last one left it).
struct Frame {
    const RenderList* list = nullptr;
    GlTextures* textures = nullptr;
    Render3D::Stats* stats = nullptr;
    uint64_t number = 0;
    Vector2i size{1, 1};
    float time = 0.0f;
    Vector3 ambient{0.0f}, sky_top{0.0f}, sky_bottom{0.0f};
    bool ambient_from_sky = false;
    ShadowView shadow;
    const BonePalette* bones = nullptr;
    // A transparent sub-viewport's frame: the colour is premultiplied by coverage (alpha),
    // which tone mapping keeps.
    bool keep_alpha = false;
};

}  // namespace r3d

}  // namespace engine
