#pragma once
// The GLSL of the 3D pass. Game shaders (ShaderMaterial) are completed by a preamble that gives
// them the engine's inputs and outputs; the standard material is written the same way.
//
// A game shader's text holds uniform declarations, helper functions and up to two entry points:
//
//   void vertex()   optional; may change, in model space (a skinned mesh's already posed):
//                     VERTEX, NORMAL (vec3), UV, UV2 (vec2), COLOR (vec4)
//                   and reads MODEL_MATRIX, VIEW_MATRIX, PROJECTION_MATRIX (mat4),
//                   INSTANCE_CUSTOM (vec4; a particle's is its angle in radians and its life
//                   fraction 0..1), TIME (float, seconds), CAMERA_POSITION (vec3),
//                   INV_VIEW_MATRIX, INV_PROJECTION_MATRIX, DEPTH_TEXTURE, and the global
//                   shader parameters (textures too) as any uniform.
//   void fragment() reads WORLD_POSITION, WORLD_NORMAL, VIEW (unit vector toward the camera),
//                   CAMERA_POSITION (vec3), UV, UV2, SCREEN_UV (vec2), COLOR (vertex colour
//                   times instance colour), INSTANCE_CUSTOM, FRAGCOORD (vec4), TIME,
//                   VIEW_MATRIX, INV_VIEW_MATRIX, PROJECTION_MATRIX, INV_PROJECTION_MATRIX,
//                   DEPTH_TEXTURE (sampler2D: the opaque scene's depth, 0..1, for transparent
//                   materials);
//                   FRONT_FACING (bool: the side the mesh winds counter-clockwise is seen);
//                   writes ALBEDO (vec3, default 1), ALPHA (1), EMISSION (0), ROUGHNESS (1),
//                   METALLIC (0), SPECULAR (0.5; 0..1: a dielectric reflects 0.08 x SPECULAR
//                   head-on, so 0.5 is the usual 0.04), BACKLIGHT (vec3, 0: the light a
//                   thin surface lets through; each light adds ALBEDO x BACKLIGHT x its
//                   colour x (1 - N.L clamped to 0..1), so all of a light from behind) and
//                   NORMAL (world space, default WORLD_NORMAL, turned toward the viewer on
//                   back faces).
//
// `varying` declarations (`varying vec3 tinte;`, `flat varying float corte;`) pass a value from
// vertex() to fragment(): written per vertex, read per pixel, blended across the triangle or,
// when `flat`, one vertex's unblended (meant for a value every vertex of an instance shares,
// decided from INSTANCE_CUSTOM, the MultiMesh custom data). Integers must be flat. Only
// vertex() may write them.
//
// Helper functions are compiled into both stages, so each stage also declares the other's names
// (empty there): a helper may use any of them, as long as it is called where they hold values.
//
// The text must be GLSL 3.30 core that is also GLSL ES 3.00 (no implicit int to float). Its own
// uniforms take the material's parameters, then the shader's defaults, then the global shader
// parameters of the same name (alt_tex, alt_info …), then zero; colours the shader marks as
// sRGB (Shader::set_srgb) arrive linear. Parameters the shader marks per-instance
// (Shader::set_instance_parameter) are read by the same names but travel with each instance, so
// materials differing only in them are drawn together. Names starting with "u_" or "_e_" are
// the engine's.
// A uniform array (`uniform vec4 pozas[8];`) takes an Array of one value per element (a vec4
// element: a Color or an Array of four numbers); elements it lacks read zero.
// A material whose `fog` flag is off is drawn as if the environment had no fog; one whose
// `receive_shadows` is off as if the sun cast no shadow.
// Errors are reported with the game text's own line numbers. Nothing discards but the game's own
// `discard` and the standard material's alpha scissor and alpha hash.

#include <string>
#include <utility>
#include <vector>

#include "engine/3d/shader.h"

namespace engine {

class Shaders3D {
public:
    // The two stages of a game shader: the preamble, "#line 1", the game text with the other
    // stage's entry point cut out, and the engine's main().
    // `instance`: the per-instance parameters (Shader::instance_slots), filled at the start of
    // main() from the instance's values; their declarations are made plain by per_instance().
    // `skinned`: the variant that poses VERTEX and NORMAL by the draw's bones (read from the
    // bone texture, u_bones from u_bone_offset on) before vertex() runs.
    static std::string vertex_stage(const std::string& game_code,
                                    const std::vector<Shader::InstanceSlot>& instance = {},
                                    bool skinned = false);
    // `software`: the sun's shadow is read with one filtered tap instead of four (a software
    // rasteriser pays every tap on the CPU).
    static std::string fragment_stage(const std::string& game_code, bool software = false,
                                      const std::vector<Shader::InstanceSlot>& instance = {});
    // The game text with each slotted per-instance parameter's `uniform` declaration made a
    // plain global of the stage (the line count is kept).
    static std::string per_instance(const std::string& code,
                                    const std::vector<Shader::InstanceSlot>& slots);

    // The standard material as a game shader (its uniforms are set from StandardMaterial3D).
    static const char* const STANDARD;
    // Shown in place of a material whose shader does not compile.
    static const char* const FALLBACK;

    // Engine passes: shadow depth, sky, decals, tone mapping and glow.
    static const char* const DEPTH_VS;
    static const char* const DEPTH_FS;
    // DEPTH_VS, or its skinned variant.
    static std::string depth_vertex_stage(bool skinned);
    static const char* const FULLSCREEN_VS;
    static const char* const SKY_FS;
    static const char* const TONEMAP_FS;
    static const char* const BRIGHT_FS;
    static const char* const BLUR_FS;
    static const char* const DECAL_VS;
    static const char* const DECAL_FS;
    // Screen-space ambient occlusion: the occlusion from the depth (half size), its blur, and
    // the pass that multiplies it into the scene's colour.
    static const char* const OCCLUSION_FS;
    static const char* const OCCLUSION_BLUR_FS;
    static const char* const OCCLUSION_APPLY_FS;

    // The game text with its `varying` declarations made the stage's outputs (`vertex`) or
    // inputs, `flat` kept (the line count is kept).
    static std::string varyings(const std::string& code, bool vertex);

    // The game text with each named `uniform bool` declaration turned into a constant of the
    // given value (the line count is kept); names not declared so are left alone.
    static std::string specialize(const std::string& code,
                                  const std::vector<std::pair<std::string, bool>>& values);

    // The game text with the named entry point function (its whole body) removed.
    static std::string without_function(const std::string& code, const std::string& name);
    static bool has_function(const std::string& code, const std::string& name);
};

}  // namespace engine
