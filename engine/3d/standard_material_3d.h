#pragma once
// StandardMaterial3D: the engine's physically based material, set by properties.

#include <memory>

#include "engine/3d/material.h"
#include "engine/core/math.h"
#include "engine/gfx/texture.h"

namespace engine {

class StandardMaterial3D : public Material {
public:
    // ALPHA_SCISSOR and ALPHA_HASH stay in the opaque pass and write depth: scissor drops the
    // pixels below alpha_scissor_threshold, hash drops each pixel below a threshold of its own
    // (a fixed screen-space noise), so alpha 0.3 keeps about 30 % of the pixels.
    enum Transparency {
        TRANSPARENCY_DISABLED,
        TRANSPARENCY_ALPHA,
        TRANSPARENCY_ALPHA_SCISSOR,
        TRANSPARENCY_ALPHA_HASH
    };
    // Which channel of a texture a single value is read from.
    enum TextureChannel { CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE, CHANNEL_ALPHA };

    Color albedo_color{1.0f, 1.0f, 1.0f, 1.0f};
    TextureRef albedo_texture;
    // Multiplies the albedo by the vertex colour.
    bool vertex_color_use_as_albedo = false;
    float roughness = 1.0f;
    float metallic = 0.0f;
    // Multiply roughness and metallic, each read from one channel: green and blue by default,
    // as glTF packs both into one texture.
    TextureRef roughness_texture;
    TextureChannel roughness_texture_channel = CHANNEL_GREEN;
    TextureRef metallic_texture;
    TextureChannel metallic_texture_channel = CHANNEL_BLUE;
    // Strength of the highlights, 0..1: 0.5 is the usual dielectric glint, 1 a wet or icy one.
    float specular = 0.5f;
    // Edge light, 0..1: brightens the silhouette where the surface turns away from the view,
    // white tinted by the albedo and scaled by the scene's light.
    float rim = 0.0f;
    bool emission_enabled = false;
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
    float emission_energy = 1.0f;
    TextureRef emission_texture;
    bool normal_enabled = false;
    TextureRef normal_texture;
    float normal_scale = 1.0f;
    // Scale and offset of the first texture coordinate.
    Vector3 uv1_scale{1.0f};
    Vector3 uv1_offset{0.0f};
    // Pushes every vertex this many metres out along its normal: a shell over the surface (a
    // glow drawn as an overlay). World metres, after a shader's vertex() and whatever the node's
    // scale; not finite: drawn without growing, with one warning.
    bool grow = false;
    float grow_amount = 0.0f;
    Transparency transparency = TRANSPARENCY_DISABLED;
    float alpha_scissor_threshold = 0.5f;
    // A transparent surface fades out where it comes within this many metres of the opaque
    // geometry behind it (smoke against the ground), instead of cutting a hard line into it.
    bool proximity_fade_enabled = false;
    float proximity_fade_distance = 1.0f;

    // The fade distance the renderer applies: 0 when off or not a positive number.
    static float proximity_fade_of(const StandardMaterial3D& m) {
        return m.proximity_fade_enabled && m.proximity_fade_distance > 0.0f &&
                       m.proximity_fade_distance < 1e30f
                   ? m.proximity_fade_distance
                   : 0.0f;
    }

    // Transparency follows the property (alpha scissor and hash stay in the opaque pass).
    void set_transparency(Transparency t) {
        transparency = t;
        transparent = t == TRANSPARENCY_ALPHA;
    }

    static std::shared_ptr<StandardMaterial3D> create() {
        return std::make_shared<StandardMaterial3D>();
    }
};

}  // namespace engine
