/*
 * Keeps the renderer's GLSL as string constants and turns a game's shader text into complete
 * vertex and fragment stages by editing text; no OpenGL call is made here. An assembled stage is a
 * fixed preamble, the game's text without the other stage's entry function, and a fixed main()
 * whose _E_ tokens are swapped for calls and assignments. specialize() and per_instance() rewrite
 * uniform declarations in the game's text, and per_instance() has to run before the stage
 * builders, with the same slots. STANDARD and FALLBACK are texts in the game's form, while the
 * depth, sky, occlusion, glow, tone mapping and decal strings are whole shaders.
 */
#include "engine/render/shaders_3d.h"

#include <regex>

namespace engine {

namespace {

// The #version line has to come first in the source, so defines and skinning code are added after
// this string. Locations 0 to 5 belong to the mesh and 6 to 13 to the instance, and SKIN_GLSL adds
// 14 and 15. That uses up the 16 vertex inputs OpenGL 3.3 guarantees, so a further attribute has
// no assured place. The plain globals at the end get their values in main(); they are how
// vertex(), which takes no arguments, reads its inputs and hands back its results.
const char* const VERTEX_PREAMBLE = R"GLSL(#version 330 core
precision highp float;
precision highp int;
precision highp sampler2DArray;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec2 a_uv2;
layout(location = 4) in vec4 a_color;
layout(location = 5) in vec4 a_tangent;
layout(location = 6) in vec4 a_inst0;
layout(location = 7) in vec4 a_inst1;
layout(location = 8) in vec4 a_inst2;
layout(location = 9) in vec4 a_inst3;
layout(location = 10) in vec4 a_inst_color;
layout(location = 11) in vec4 a_inst_custom;
// The material's per-instance values: its colour and four floats (the shader's names for them
// are filled from these at the start of main()).
layout(location = 12) in vec4 a_inst_param_color;
layout(location = 13) in vec4 a_inst_param_values;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_projection;
uniform mat4 u_view_projection;  // u_projection * u_view, once per frame rather than per vertex
uniform vec3 u_camera_position;
uniform float u_time;
uniform int u_billboard;
uniform bool u_billboard_keep_scale;
uniform float u_grow;  // metres out along the normal, in world space (a material's shell)
uniform mat4 u_inv_view;
uniform mat4 u_inv_projection;
uniform sampler2D u_depth_texture;
#define DEPTH_TEXTURE u_depth_texture
// An overlay is the same geometry drawn again with another program: the same sums must give
// the same depth, or it would fight its base instead of passing GL_LEQUAL against it.
invariant gl_Position;
out vec3 v_world_position;
out vec3 v_world_normal;
out vec2 v_uv;
out vec2 v_uv2;
out vec4 v_color;
out vec4 v_custom;
flat out vec4 v_param_color;
flat out vec4 v_param_values;
vec3 VERTEX;
vec3 NORMAL;
vec2 UV;
vec2 UV2;
vec4 COLOR;
vec4 INSTANCE_CUSTOM;
mat4 MODEL_MATRIX;
mat4 VIEW_MATRIX;
mat4 PROJECTION_MATRIX;
vec3 CAMERA_POSITION;
float TIME;
mat4 INV_VIEW_MATRIX;
mat4 INV_PROJECTION_MATRIX;
// The fragment stage's own names, so that a helper function that reads them compiles here too
// (the game's text is in both stages); they hold nothing in this one.
vec3 WORLD_POSITION;
vec3 WORLD_NORMAL;
vec3 VIEW;
vec2 SCREEN_UV;
vec4 FRAGCOORD;
vec3 ALBEDO;
float ALPHA;
vec3 EMISSION;
float ROUGHNESS;
float METALLIC;
float SPECULAR;
vec3 BACKLIGHT;
bool FRONT_FACING;
)GLSL";

// The order matters: instance values and globals first, then skinning, then vertex(), then
// placement. What vertex() writes to VERTEX, NORMAL, COLOR or MODEL_MATRIX counts because it is
// read afterwards, while a write to PROJECTION_MATRIX moves nothing, as gl_Position uses
// u_view_projection. A billboard ignores VERTEX.z and u_grow. With a kept scale of 2 and a quarter
// turn in INSTANCE_CUSTOM.x, the corner (1, 0) becomes (2, 0) and then (0, 2). In mode 2 a camera
// straight above leaves no horizontal direction, so +z stands in for it.
const char* const VERTEX_MAIN = R"GLSL(
void main() {
    v_param_color = a_inst_param_color;
    v_param_values = a_inst_param_values;
    _E_INSTANCE_PARAMETERS
    MODEL_MATRIX = u_model * mat4(a_inst0, a_inst1, a_inst2, a_inst3);
    VIEW_MATRIX = u_view;
    PROJECTION_MATRIX = u_projection;
    INV_VIEW_MATRIX = u_inv_view;
    INV_PROJECTION_MATRIX = u_inv_projection;
    CAMERA_POSITION = u_camera_position;
    TIME = u_time;
    VERTEX = a_position;
    NORMAL = a_normal;
    UV = a_uv;
    UV2 = a_uv2;
    COLOR = a_color * a_inst_color;
    INSTANCE_CUSTOM = a_inst_custom;
    _E_SKIN
    _E_CALL_VERTEX
    vec4 world;
    vec3 n = normalize(mat3(MODEL_MATRIX) * NORMAL);
    if (u_billboard != 0) {
        // Faces the camera: the mesh's x and y along the camera's right and up (or world up),
        // at the instance's scale or the mesh's own size, turned about the view axis by
        // INSTANCE_CUSTOM.x radians (a particle's angle).
        vec3 origin = MODEL_MATRIX[3].xyz;
        vec2 _e_size = u_billboard_keep_scale
                           ? vec2(length(MODEL_MATRIX[0].xyz), length(MODEL_MATRIX[1].xyz))
                           : vec2(1.0);
        float _e_c = cos(INSTANCE_CUSTOM.x), _e_s = sin(INSTANCE_CUSTOM.x);
        vec2 _e_p = VERTEX.xy * _e_size;
        _e_p = vec2(_e_p.x * _e_c - _e_p.y * _e_s, _e_p.x * _e_s + _e_p.y * _e_c);
        vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
        vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
        if (u_billboard == 2) {
            up = vec3(0.0, 1.0, 0.0);
            vec3 to_cam = u_camera_position - origin;
            to_cam.y = 0.0;
            right = normalize(cross(up, length(to_cam) > 1e-5 ? to_cam : vec3(0.0, 0.0, 1.0)));
        }
        world = vec4(origin + right * _e_p.x + up * _e_p.y, 1.0);
        n = normalize(u_camera_position - origin);
    } else {
        world = MODEL_MATRIX * vec4(VERTEX, 1.0);
        if (u_grow != 0.0) {
            // Pushed in world space, so a shell is as thick on a scaled node. The normal goes by
            // the cofactors of the model's 3 x 3 (its inverse transpose times the determinant,
            // hence the sign): right under uneven scale, and no inverse per vertex.
            mat3 _e_m = mat3(MODEL_MATRIX);
            vec3 _e_g = mat3(cross(_e_m[1], _e_m[2]), cross(_e_m[2], _e_m[0]),
                             cross(_e_m[0], _e_m[1])) * NORMAL;
            if (dot(_e_m[0], cross(_e_m[1], _e_m[2])) < 0.0) _e_g = -_e_g;
            if (dot(_e_g, _e_g) > 0.0) world.xyz += normalize(_e_g) * u_grow;
        }
    }
    v_world_position = world.xyz;
    v_world_normal = n;
    v_uv = UV;
    v_uv2 = UV2;
    v_color = COLOR;
    v_custom = INSTANCE_CUSTOM;
    gl_Position = u_view_projection * world;
}
)GLSL";

// The skinned variant's inputs: up to four bones per vertex, their matrices in the frame's bone
// texture (three texels a bone, the rows of its affine part, 256 bones a row) from the draw's
// offset on.
const char* const SKIN_GLSL = R"GLSL(
layout(location = 14) in uvec4 a_joints;
layout(location = 15) in vec4 a_weights;
uniform sampler2D u_bones;
uniform int u_bone_offset;
uniform int u_bone_count;
// The weighted sum of the vertex's bone matrices: weights normalised, all zero for the rest
// pose, an index beyond the skeleton's bones reads bone 0.
mat4 _e_skin_matrix() {
    vec4 w = max(a_weights, vec4(0.0));
    float sum = w.x + w.y + w.z + w.w;
    if (sum <= 1e-6) return mat4(1.0);
    w /= sum;
    vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        int b = int(a_joints[i]) < u_bone_count ? int(a_joints[i]) : 0;
        int g = u_bone_offset + b;
        ivec2 at = ivec2((g % 256) * 3, g / 256);
        r0 += w[i] * texelFetch(u_bones, at, 0);
        r1 += w[i] * texelFetch(u_bones, at + ivec2(1, 0), 0);
        r2 += w[i] * texelFetch(u_bones, at + ivec2(2, 0), 0);
    }
    return transpose(mat4(r0, r1, r2, vec4(0.0, 0.0, 0.0, 1.0)));
}
)GLSL";

// Before the game's vertex(): it sees the posed body in model space.
const char* const SKIN_MAIN = R"GLSL(mat4 _e_skin = _e_skin_matrix();
    VERTEX = (_e_skin * vec4(VERTEX, 1.0)).xyz;
    NORMAL = mat3(_e_skin) * NORMAL;)GLSL";

// The inputs must match the outputs of VERTEX_PREAMBLE in name, type and `flat`, or the program
// does not link; a uniform declared in both preambles must keep one type for the same reason. The
// array sizes 3 and 8 are repeated as loop bounds in FRAGMENT_MAIN, so they change together. A
// name offered to the game's code here also needs a declaration in the vertex preamble, because
// helper functions are compiled in both stages.
const char* const FRAGMENT_PREAMBLE = R"GLSL(#version 330 core
precision highp float;
precision highp int;
precision highp sampler2DArray;
precision highp sampler2DShadow;
in vec3 v_world_position;
in vec3 v_world_normal;
in vec2 v_uv;
in vec2 v_uv2;
in vec4 v_color;
in vec4 v_custom;
flat in vec4 v_param_color;
flat in vec4 v_param_values;
layout(location = 0) out vec4 o_color;
uniform mat4 u_view;
uniform mat4 u_inv_view;
uniform mat4 u_projection;
uniform mat4 u_inv_projection;
uniform vec3 u_camera_position;
uniform vec2 u_viewport;
uniform float u_time;
uniform sampler2D u_depth_texture;
// Render state.
uniform bool u_unshaded;
uniform float u_alpha_scissor;
uniform bool u_receive_shadows;  // the material's: false leaves the sun's shadow off it
// Lights: the sun (with its shadow map), up to three more directional lights without shadows
// (each on for the item when its bit of u_dir_mask is set) and up to eight omni or spot lights.
uniform bool u_sun_enabled;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform bool u_shadow_enabled;
uniform mat4 u_shadow_matrix;
uniform sampler2DShadow u_shadow_map;
uniform vec2 u_shadow_texel;
uniform float u_shadow_normal_offset;  // metres: a few shadow texels
uniform int u_dir_count;
uniform int u_dir_mask;
uniform vec3 u_dir_direction[3];  // the way the light travels
uniform vec3 u_dir_color[3];      // rgb * energy
uniform int u_light_count;
uniform vec4 u_light_position[8];   // xyz, range
uniform vec4 u_light_color[8];      // rgb * energy, attenuation
uniform vec4 u_light_direction[8];  // xyz, cos of the cone (-2 for omni)
// Environment.
uniform vec3 u_ambient;
uniform vec3 u_ambient_sky_top;
uniform vec3 u_ambient_sky_bottom;
uniform bool u_ambient_from_sky;
uniform bool u_fog_enabled;
uniform bool u_fog_off;  // the material's: drawn as if there were no fog
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_fog_height;
uniform float u_fog_height_density;
#define DEPTH_TEXTURE u_depth_texture
vec3 WORLD_POSITION;
vec3 WORLD_NORMAL;
vec3 VIEW;
vec3 CAMERA_POSITION;
vec2 UV;
vec2 UV2;
vec2 SCREEN_UV;
vec4 COLOR;
vec4 INSTANCE_CUSTOM;
vec4 FRAGCOORD;
float TIME;
mat4 VIEW_MATRIX;
mat4 INV_VIEW_MATRIX;
mat4 PROJECTION_MATRIX;
mat4 INV_PROJECTION_MATRIX;
vec3 ALBEDO;
float ALPHA;
vec3 EMISSION;
float ROUGHNESS;
float METALLIC;
float SPECULAR;
vec3 BACKLIGHT;
vec3 NORMAL;
bool FRONT_FACING;
// The vertex stage's own names, for helper functions; they hold nothing here.
vec3 VERTEX;
mat4 MODEL_MATRIX;
)GLSL";

// Defaults are set before fragment() and its results are read after it, so a shader writes only
// what it changes. The discards come before the lighting, which a dropped pixel then skips. Hashed
// alpha keeps every pixel at ALPHA 1 and drops every one at 0, since the threshold stays below 1
// and the test is `<=`. A lamp of range 10 and attenuation 2 gives (1 - 0.5)^2 = 0.25 at 5 metres,
// and a cone cosine of 0.8 fades in between 0.8 and 0.82. Fog goes on after EMISSION, so it hides
// glowing surfaces too.
const char* const FRAGMENT_MAIN = R"GLSL(
const float _E_PI = 3.14159265;

vec3 _e_brdf(vec3 N, vec3 V, vec3 L, vec3 radiance, vec3 albedo, float rough, float metal) {
    float ndl = max(dot(N, L), 0.0);
    if (ndl <= 0.0) return vec3(0.0);
    vec3 H = normalize(L + V);
    float ndh = max(dot(N, H), 0.0);
    float ndv = max(dot(N, V), 0.001);
    float a = max(rough * rough, 0.02);
    float a2 = a * a;
    float d = ndh * ndh * (a2 - 1.0) + 1.0;
    float D = a2 / (_E_PI * d * d);
    // A dielectric reflects 0.08 x SPECULAR head-on: 0.04 at the default 0.5, as most matter.
    vec3 F0 = mix(vec3(0.08 * clamp(SPECULAR, 0.0, 1.0)), albedo, metal);
    // Clamped: where the view meets the sun's glint dot(V, H) rounds above 1, and the power of
    // a negative number is NaN (a black speck after tone mapping).
    float fh = 1.0 - clamp(dot(V, H), 0.0, 1.0);
    float fh2 = fh * fh;
    vec3 F = F0 + (1.0 - F0) * (fh2 * fh2 * fh);
    float k = (rough + 1.0) * (rough + 1.0) / 8.0;
    float G = (ndl / (ndl * (1.0 - k) + k)) * (ndv / (ndv * (1.0 - k) + k));
    vec3 spec = D * F * G / (4.0 * ndl * ndv + 0.0001);
    vec3 kd = (1.0 - F) * (1.0 - metal);
    // Energies as artists set them: a white light of energy 1 gives the albedo on facing ground.
    return (kd * albedo + spec * _E_PI) * radiance * ndl;
}

float _e_shadow(vec3 world, vec3 n, vec3 l) {
    if (!u_shadow_enabled || !u_receive_shadows) return 1.0;
    // Pushed off the surface, more at grazing light, so that slopes do not shadow themselves.
    float slope = 1.0 - clamp(dot(n, l), 0.0, 1.0);
    vec4 p = u_shadow_matrix * vec4(world + n * u_shadow_normal_offset * (1.0 + 2.0 * slope), 1.0);
    vec3 q = p.xyz / p.w * 0.5 + 0.5;
    if (q.x <= 0.0 || q.y <= 0.0 || q.x >= 1.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
    // Four compared taps half a texel apart, each filtered 2 x 2 by the hardware: a tent over
    // 3 x 3 texels at less than half the cost of nine taps.
    float z = q.z - 0.002;
#ifdef _E_SHADOW_ONE_TAP
    // One compared tap, filtered 2 x 2 by the sampler: where taps are paid on the CPU.
    return texture(u_shadow_map, vec3(q.xy, z));
#else
    vec2 h = u_shadow_texel * 0.5;
    float sum = texture(u_shadow_map, vec3(q.xy + vec2(-h.x, -h.y), z)) +
                texture(u_shadow_map, vec3(q.xy + vec2(h.x, -h.y), z)) +
                texture(u_shadow_map, vec3(q.xy + vec2(-h.x, h.y), z)) +
                texture(u_shadow_map, vec3(q.xy + vec2(h.x, h.y), z));
    return sum * 0.25;
#endif
}

void main() {
    _E_INSTANCE_PARAMETERS
    WORLD_POSITION = v_world_position;
    WORLD_NORMAL = normalize(v_world_normal);
    FRONT_FACING = gl_FrontFacing;
    if (!gl_FrontFacing) WORLD_NORMAL = -WORLD_NORMAL;
    CAMERA_POSITION = u_camera_position;
    VIEW = normalize(u_camera_position - v_world_position);
    UV = v_uv;
    UV2 = v_uv2;
    COLOR = v_color;
    INSTANCE_CUSTOM = v_custom;
    FRAGCOORD = gl_FragCoord;
    SCREEN_UV = gl_FragCoord.xy / u_viewport;
    TIME = u_time;
    VIEW_MATRIX = u_view;
    INV_VIEW_MATRIX = u_inv_view;
    PROJECTION_MATRIX = u_projection;
    INV_PROJECTION_MATRIX = u_inv_projection;
    ALBEDO = vec3(1.0);
    ALPHA = 1.0;
    EMISSION = vec3(0.0);
    ROUGHNESS = 1.0;
    METALLIC = 0.0;
    SPECULAR = 0.5;
    BACKLIGHT = vec3(0.0);
    NORMAL = WORLD_NORMAL;
    _E_CALL_FRAGMENT
#ifdef _E_ALPHA_SCISSOR
    // Only where asked for: a shader that may discard loses the early depth test.
    if (ALPHA < u_alpha_scissor) discard;
#endif
#ifdef _E_ALPHA_HASH
    // Each pixel keeps its own threshold in 0..1 (interleaved gradient noise of its window
    // position): a still picture dithers evenly without crawling.
    float _e_hash = fract(52.9829189 * fract(dot(floor(gl_FragCoord.xy), vec2(0.06711056, 0.00583715))));
    if (ALPHA <= _e_hash) discard;
#endif
    vec3 c;
#ifdef _E_UNSHADED
    c = ALBEDO;
#else
    if (u_unshaded) {
        c = ALBEDO;
    } else {
        vec3 N = normalize(NORMAL);
        vec3 amb = u_ambient;
        if (u_ambient_from_sky) amb = mix(u_ambient_sky_bottom, u_ambient_sky_top, N.y * 0.5 + 0.5);
        c = ALBEDO * amb * (1.0 - METALLIC * 0.5);
        float rough = clamp(ROUGHNESS, 0.0, 1.0);
        // Light a thin surface lets through (a blade of grass against the sun): what does not
        // fall on its front, so all of a light from behind and none of one head-on.
        vec3 back = max(BACKLIGHT, vec3(0.0)) * ALBEDO;
        if (u_sun_enabled)
            c += (_e_brdf(N, VIEW, -u_sun_direction, u_sun_color, ALBEDO, rough, METALLIC) +
                  back * u_sun_color * (1.0 - max(dot(N, -u_sun_direction), 0.0))) *
                 _e_shadow(WORLD_POSITION, WORLD_NORMAL, -u_sun_direction);
        for (int i = 0; i < 3; ++i) {
            if (i >= u_dir_count) break;
            if ((u_dir_mask & (1 << i)) == 0) continue;
            c += _e_brdf(N, VIEW, -u_dir_direction[i], u_dir_color[i], ALBEDO, rough, METALLIC) +
                 back * u_dir_color[i] * (1.0 - max(dot(N, -u_dir_direction[i]), 0.0));
        }
        for (int i = 0; i < 8; ++i) {
            if (i >= u_light_count) break;
            vec3 to_light = u_light_position[i].xyz - WORLD_POSITION;
            float dist = length(to_light);
            float range = u_light_position[i].w;
            if (dist >= range) continue;
            vec3 L = to_light / max(dist, 0.0001);
            float att = pow(max(1.0 - dist / range, 0.0), u_light_color[i].w);
            float cone = u_light_direction[i].w;
            if (cone > -1.5) {
                float cd = dot(-L, u_light_direction[i].xyz);
                att *= smoothstep(cone, mix(cone, 1.0, 0.1), cd);
            }
            c += _e_brdf(N, VIEW, L, u_light_color[i].rgb * att, ALBEDO, rough, METALLIC) +
                 back * u_light_color[i].rgb * att * (1.0 - max(dot(N, L), 0.0));
        }
    }
#endif
    c += EMISSION;
    if (u_fog_enabled && !u_fog_off) {
        float dist = length(u_camera_position - WORLD_POSITION);
        float f = 1.0 - exp(-dist * u_fog_density);
        if (u_fog_height_density > 0.0)
            f = max(f, 1.0 - exp(min(0.0, (WORLD_POSITION.y - u_fog_height) * u_fog_height_density)));
        c = mix(c, u_fog_color, clamp(f, 0.0, 1.0));
    }
    o_color = vec4(c, clamp(ALPHA, 0.0, 1.0));
}
)GLSL";

// Plain text replacement with no regard for word boundaries: `_E_SKIN` would also match inside
// `_E_SKINNED`, which is why that define is joined on outside the text being edited. `what` must
// not be empty, because an empty string is found at every position and the loop would not end.
std::string replace_all(std::string s, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains `what` itself is
    // not expanded again.
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
    return s;
}

}  // namespace

// Turns switches whose value is already known into constants, which lets the GLSL compiler drop
// the branches they guard. With use_normal_texture set to true, `uniform bool use_normal_texture;`
// becomes `const bool use_normal_texture = true;`. A name that is not declared in the text changes
// nothing. Once it is a constant the name is no longer a uniform of the program, so a different
// value needs a different program.
std::string Shaders3D::specialize(const std::string& code,
                                  const std::vector<std::pair<std::string, bool>>& values) {
    std::string out = code;
    for (const auto& [name, on] : values) {
        // The name goes into the pattern as it is, so it has to be a plain identifier without
        // regex characters. Only a declaration of a single bool without an initialiser matches;
        // several names in one declaration stay uniforms. The gaps allow spaces and tabs but no
        // line break, so the number of lines stays the same.
        const std::regex re("uniform[ \\t]+bool[ \\t]+" + name + "[ \\t]*;");
        out = std::regex_replace(out, re, "const bool " + name + (on ? " = true;" : " = false;"));
    }
    return out;
}

// Looks for a definition, not a prototype or a call: the pattern needs `void`, an empty parameter
// list and the opening brace. The brace may stand on the next line, as \s also matches line
// breaks. The stage builders use the answer to decide whether main() calls the function at all,
// since a call to an undefined function would not compile.
bool Shaders3D::has_function(const std::string& code, const std::string& name) {
    const std::regex re("void\\s+" + name + "\\s*\\(\\s*\\)\\s*\\{");
    return std::regex_search(code, re);
}

// Cuts one entry function out of the text, so that each stage compiles without the other's. This
// is needed because fragment() may use things the vertex stage lacks, such as dFdx or the light
// uniforms. Uniforms, varyings and helper functions stay for both stages. Without a match the text
// comes back unchanged.
std::string Shaders3D::without_function(const std::string& code, const std::string& name) {
    const std::regex re("void\\s+" + name + "\\s*\\(\\s*\\)\\s*\\{");
    std::smatch m;
    if (!std::regex_search(code, m, re)) return code;
    size_t start = size_t(m.position(0));
    // The match ends just behind the opening brace, so the scan starts inside the body with a
    // depth of 1.
    size_t i = start + size_t(m.length(0));
    int depth = 1;
    // Stops one character past the brace that brings the depth back to 0: for `{ if (x) { y(); }
    // }` the depth runs 1, 2, 1, 0. If the body is never closed, the scan reaches the end of the
    // text and everything from the function on is removed.
    for (; i < code.size() && depth > 0; ++i) {
        if (code[i] == '{') ++depth;
        if (code[i] == '}') --depth;
    }
    // Keep the line breaks so that reported line numbers still match the game's text.
    std::string cut = code.substr(start, i - start);
    std::string blanks;
    for (char ch : cut)
        if (ch == '\n') blanks += '\n';
    // A five-line function leaves its four inner line breaks behind, so what follows keeps its
    // line number. `i` is at most code.size(), for which substr gives an empty string.
    return code.substr(0, start) + blanks + code.substr(i);
}

namespace {

// The lines that give the per-instance names their values, from `color` and `values`.
std::string instance_lines(const std::vector<Shader::InstanceSlot>& slots, const char* color,
                           const char* values) {
    // A slot of SLOT_VALUES + 2 for a name `sway` gives `sway = a_inst_param_values.z;` in the
    // vertex stage and the same with v_param_values in the fragment stage. Slots other than
    // NO_SLOT and SLOT_COLOR have to lie within SLOT_VALUES to SLOT_VALUES + 3, as the difference
    // picks a letter out of "xyzw". With no slots the result is empty and the token simply
    // vanishes from main().
    std::string out;
    for (const auto& s : slots) {
        if (s.slot == Shader::NO_SLOT) continue;
        if (s.slot == Shader::SLOT_COLOR)
            out += s.name + " = " + color + ";\n    ";
        else
            out += s.name + " = " + values + "." + "xyzw"[s.slot - Shader::SLOT_VALUES] + ";\n    ";
    }
    return out;
}

}  // namespace

// Turns the uniforms that have a slot into ordinary globals: `uniform float sway;` becomes `float
// sway;`. GLSL forbids writing to a uniform, so without this step the assignments that
// instance_lines() puts at the start of main() would not compile. Names with NO_SLOT stay uniforms
// and keep one value for the whole draw.
std::string Shaders3D::per_instance(const std::string& code,
                                    const std::vector<Shader::InstanceSlot>& slots) {
    std::string out = code;
    for (const auto& s : slots) {
        if (s.slot == Shader::NO_SLOT) continue;
        // The type is captured so that $1 can write it back. Only vec4 and float are accepted, the
        // two kinds of value an instance carries: a whole colour or one component of the four
        // floats.
        const std::regex re("uniform[ \\t]+(vec4|float)[ \\t]+" + s.name + "[ \\t]*;");
        out = std::regex_replace(out, re, "$1 " + s.name + ";",
                                 std::regex_constants::format_first_only);
    }
    return out;
}

// Rewrites `varying`, which version 330 core no longer has, as `out` for the vertex stage and `in`
// for the fragment stage. Both stages get the same game text, so one declaration yields a matching
// pair. `varying flat vec3 c;` becomes `flat out vec3 c;` in one and `flat in vec3 c;` in the
// other.
std::string Shaders3D::varyings(const std::string& code, bool vertex) {
    // `flat` may stand on either side of `varying`; a line never breaks inside a declaration.
    static const std::regex re("\\b(flat[ \\t]+)?varying[ \\t]+(flat[ \\t]+)?");
    std::string out;
    // The matches hold iterators into `code`, so `code` is left untouched and the result is built
    // up separately in `out`.
    auto it = std::sregex_iterator(code.begin(), code.end(), re);
    size_t at = 0;
    for (; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.append(code, at, size_t(m.position(0)) - at);
        // `flat` is written before the direction whichever side it stood on, because GLSL 3.30
        // wants the interpolation qualifier ahead of the storage qualifier.
        if (m[1].matched || m[2].matched) out += "flat ";
        out += vertex ? "out " : "in ";
        at = size_t(m.position(0) + m.length(0));
    }
    // Adds the text behind the last match, or the whole text when there was none and `at` is still
    // 0.
    out.append(code, at, std::string::npos);
    return out;
}

// Joins the parts in an order the compiler depends on: the version and built-in names, then the
// skinning code, then the game's text, and main() last, because GLSL needs a function declared
// before it is called. The game's text may therefore use the preamble's names but must not define
// a main() of its own.
std::string Shaders3D::vertex_stage(const std::string& game,
                                    const std::vector<Shader::InstanceSlot>& instance,
                                    bool skinned) {
    std::string body = varyings(without_function(game, "fragment"), true);
    std::string main =
        replace_all(VERTEX_MAIN, "_E_CALL_VERTEX", has_function(game, "vertex") ? "vertex();" : "");
    // These assignments stand at the very start of main(), so the per-instance names already hold
    // this instance's values when vertex() or a helper function reads them.
    main = replace_all(main, "_E_INSTANCE_PARAMETERS",
                       instance_lines(instance, "a_inst_param_color", "a_inst_param_values"));
    // An unskinned stage gets nothing here and does not declare a_joints or a_weights, so its mesh
    // needs no data for them. The inserted lines write VERTEX and NORMAL, which is why the token
    // stands after the two are loaded from the attributes and before the call to vertex().
    main = replace_all(main, "_E_SKIN", skinned ? SKIN_MAIN : "");
    return std::string(VERTEX_PREAMBLE) + (skinned ? "#define _E_SKINNED\n" : "") +
           (skinned ? SKIN_GLSL : "") + "#line 1\n" + body + "\n" + main;
}

// The skinned version places the vertex with u_model and the bones alone and reads no instance
// matrix, unlike VERTEX_MAIN and DEPTH_VS. Its depth therefore agrees with the colour pass only
// for draws whose instance matrix is the identity. The game's vertex() has no part in either depth
// version, so a shape it bends is still drawn here as the mesh has it.
std::string Shaders3D::depth_vertex_stage(bool skinned) {
    if (!skinned) return DEPTH_VS;
    // SKIN_GLSL is shared with the colour pass, so both find a bone in the same way. With a bone
    // offset of 250, bone 10 is entry 260: row 260 / 256 = 1, column 4, hence texels 12, 13 and 14
    // of that row. The three texels are matrix rows while mat4() takes columns, which is why the
    // function transposes its result.
    return std::string("#version 330 core\n#define _E_SKINNED\n") + SKIN_GLSL + R"GLSL(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view_projection;
void main() {
    gl_Position = u_view_projection * (u_model * (_e_skin_matrix() * vec4(a_position, 1.0)));
}
)GLSL";
}

// Mirrors vertex_stage(): vertex() is cut out, varyings become inputs, and the per-instance names
// are filled from the flat v_param_ inputs, since vertex attributes cannot be read in this stage.
// `flat` hands them over without interpolation, so each pixel gets its instance's exact values.
std::string Shaders3D::fragment_stage(const std::string& game, bool software,
                                      const std::vector<Shader::InstanceSlot>& instance) {
    std::string body = varyings(without_function(game, "vertex"), false);
    std::string main = replace_all(FRAGMENT_MAIN, "_E_CALL_FRAGMENT",
                                   has_function(game, "fragment") ? "fragment();" : "");
    main = replace_all(main, "_E_INSTANCE_PARAMETERS",
                       instance_lines(instance, "v_param_color", "v_param_values"));
    // The game's text stands before main(), so a define in it, such as _E_UNSHADED or
    // _E_ALPHA_SCISSOR, switches the matching #ifdef block in FRAGMENT_MAIN. `software` sets only
    // the one-tap shadow, which makes one shadow lookup per pixel in place of four.
    return std::string(FRAGMENT_PREAMBLE) + (software ? "#define _E_SHADOW_ONE_TAP\n" : "") +
           "#line 1\n" + body + "\n" + main;
}

// Written in the same form as a game's shader, so it passes through the same stage builders; it
// has no vertex(), and that call is left out. Colour textures are raised to 2.2 to make them
// linear, while roughness, metallic and normal maps are read raw. A roughness_channel of (0, 1, 0,
// 0) picks green: a texel of 0.5 with roughness 0.8 gives 0.4. The normal map comes before the
// rim, which reads NORMAL. With proximity_fade at 0.5, a surface 0.2 metres in front of another
// keeps 0.2 / 0.5 = 0.4 of its ALPHA.
const char* const Shaders3D::STANDARD = R"GLSL(
uniform vec4 albedo_color;
uniform sampler2D albedo_texture;
uniform bool use_albedo_texture;
uniform bool vertex_color_use_as_albedo;
uniform float roughness;
uniform float metallic;
uniform sampler2D roughness_texture;
uniform bool use_roughness_texture;
uniform vec4 roughness_channel;  // the one channel read, as a mask
uniform sampler2D metallic_texture;
uniform bool use_metallic_texture;
uniform vec4 metallic_channel;
uniform float specular;
uniform float rim;
uniform vec3 emission;
uniform sampler2D emission_texture;
uniform bool use_emission_texture;
uniform sampler2D normal_texture;
uniform bool use_normal_texture;
uniform float normal_scale;
uniform vec3 uv1_scale;
uniform vec3 uv1_offset;
uniform float proximity_fade;  // metres; 0 is off

void fragment() {
    vec2 uv = UV * uv1_scale.xy + uv1_offset.xy;
    vec4 a = albedo_color;
    if (use_albedo_texture) {
        vec4 t = texture(albedo_texture, uv);
        a *= vec4(pow(t.rgb, vec3(2.2)), t.a);
    }
    if (vertex_color_use_as_albedo) a *= COLOR;
    ALBEDO = a.rgb;
    ALPHA = a.a;
    ROUGHNESS = roughness;
    METALLIC = metallic;
    if (use_roughness_texture) ROUGHNESS *= dot(texture(roughness_texture, uv), roughness_channel);
    if (use_metallic_texture) METALLIC *= dot(texture(metallic_texture, uv), metallic_channel);
    EMISSION = emission;
    if (use_emission_texture) EMISSION *= pow(texture(emission_texture, uv).rgb, vec3(2.2));
    if (use_normal_texture) {
        vec3 tn = texture(normal_texture, uv).rgb * 2.0 - 1.0;
        tn.xy *= normal_scale;
        // Tangent frame from screen derivatives: meshes need not carry tangents.
        vec3 dp1 = dFdx(WORLD_POSITION), dp2 = dFdy(WORLD_POSITION);
        vec2 du1 = dFdx(uv), du2 = dFdy(uv);
        vec3 t = normalize(dp1 * du2.y - dp2 * du1.y);
        vec3 b = normalize(cross(WORLD_NORMAL, t));
        NORMAL = normalize(t * tn.x + b * tn.y + WORLD_NORMAL * max(tn.z, 0.01));
    }
    SPECULAR = specular;
    if (rim > 0.0) {
        // Edge light, Fresnel-like: grows where the surface turns from the view, lit by the
        // scene's sky and sun, whitish with a hint of the albedo.
        float edge = 1.0 - clamp(dot(NORMAL, VIEW), 0.0, 1.0);
        vec3 light = u_ambient_from_sky ? u_ambient_sky_top : u_ambient;
        if (u_sun_enabled) light += u_sun_color;
        EMISSION += rim * edge * edge * edge * mix(vec3(1.0), ALBEDO, 0.4) * light;
    }
    if (proximity_fade > 0.0) {
        // View depth of the opaque surface behind this pixel against this pixel's own.
        float d = texture(DEPTH_TEXTURE, SCREEN_UV).r;
        vec4 behind = INV_PROJECTION_MATRIX * vec4(SCREEN_UV * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
        float here = -(VIEW_MATRIX * vec4(WORLD_POSITION, 1.0)).z;
        ALPHA *= clamp((-behind.z / behind.w - here) / proximity_fade, 0.0, 1.0);
    }
}
)GLSL";

// Declares no uniforms or textures, so it depends on nothing the failed material would have
// supplied. ALPHA is left at the default of 1 that main() sets.
const char* const Shaders3D::FALLBACK = R"GLSL(
void fragment() {
    // Loud on purpose: a material whose own shader failed. It glows, so that it shows in
    // an unlit corner too.
    ALBEDO = vec3(1.0, 0.0, 1.0);
    EMISSION = vec3(0.5, 0.0, 0.5);
    ROUGHNESS = 0.8;
}
)GLSL";

// Locations 0 and 6 to 9 are those of VERTEX_PREAMBLE, so the same vertex arrays serve both passes
// and the numbers must change together. The brackets carry the cost: three matrix by vector
// products take 48 multiplications, while multiplying the three matrices together first would take
// 144 for each vertex.
const char* const Shaders3D::DEPTH_VS = R"GLSL(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 6) in vec4 a_inst0;
layout(location = 7) in vec4 a_inst1;
layout(location = 8) in vec4 a_inst2;
layout(location = 9) in vec4 a_inst3;
uniform mat4 u_model;
uniform mat4 u_view_projection;
void main() {
    // Matrix by vector only: the vertex stage is the software rasterizer's single thread.
    gl_Position = u_view_projection *
                  (u_model * (mat4(a_inst0, a_inst1, a_inst2, a_inst3) * vec4(a_position, 1.0)));
}
)GLSL";

// Depth only: no colour output, so the rasterizer writes nothing but depth.
const char* const Shaders3D::DEPTH_FS = R"GLSL(#version 330 core
precision highp float;
void main() {}
)GLSL";

// Needs no vertex buffer, only a draw of three vertices. The ids 0, 1 and 2 give p = (0, 0), (2,
// 0) and (0, 2), hence corners at (-1, -1), (3, -1) and (-1, 3), and v_uv runs from 0 to 1 over
// the visible part. The depth is 1.0, the far plane, so a depth test has to let equal values pass
// for this triangle to show on a cleared buffer.
const char* const Shaders3D::FULLSCREEN_VS = R"GLSL(#version 330 core
out vec2 v_uv;
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)GLSL";

// The far point of each pixel gives a world ray, and its height picks the colour. With u_curve at
// 0.15 and ray.y at 0.5, the mix is 1 - 0.5^6.67, about 0.99, so the horizon colour stays in a
// narrow band. u_sun_angle has to be above 0, as smoothstep is undefined for equal edges. The sun
// is added before the fog and so fades behind it. At a fog density of 0.01 the zenith gets 1 -
// exp(-1.5), about 0.78 fog, and the horizon practically all of it.
const char* const Shaders3D::SKY_FS = R"GLSL(#version 330 core
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform mat4 u_inv_view_projection;
uniform vec3 u_camera_position;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground_bottom;
uniform vec3 u_ground_horizon;
uniform float u_curve;
uniform float u_energy;
uniform bool u_sun_enabled;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform float u_sun_angle;
uniform bool u_fog_enabled;
uniform vec3 u_fog_color;
uniform float u_fog_density;
// Thickness of the haze layer the distance fog stands for, in metres.
const float FOG_LAYER = 150.0;
void main() {
    vec4 far_point = u_inv_view_projection * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 ray = normalize(far_point.xyz / far_point.w - u_camera_position);
    vec3 c;
    // A normalised ray.y can round past +-1 straight up or down: the power's base stays >= 0.
    if (ray.y >= 0.0)
        c = mix(u_horizon, u_top, clamp(1.0 - pow(max(1.0 - ray.y, 0.0), 1.0 / max(u_curve, 0.01)), 0.0, 1.0));
    else
        c = mix(u_ground_horizon, u_ground_bottom, clamp(1.0 - pow(max(1.0 + ray.y, 0.0), 1.0 / max(u_curve, 0.01)), 0.0, 1.0));
    if (u_sun_enabled) {
        float d = dot(ray, -u_sun_direction);
        float glow = smoothstep(cos(radians(u_sun_angle)), 1.0, d);
        c += u_sun_color * (glow * glow * 0.5 + smoothstep(0.9995, 0.9998, d) * 4.0);
    }
    c *= u_energy;
    if (u_fog_enabled) {
        // The sky meets the fogged far ground: fog thickest along the horizon (and under it,
        // where the sky's own ground colours would show as a dark band behind the hills),
        // thinning toward the zenith as a ray crosses less of the haze.
        float depth = u_fog_density * FOG_LAYER / max(ray.y, 0.002);
        c = mix(c, u_fog_color, 1.0 - exp(-depth));
    }
    o_color = vec4(c, 1.0);
}
)GLSL";

const char* const Shaders3D::TONEMAP_FS = R"GLSL(#version 330 core
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_hdr;
uniform sampler2D u_glow;
uniform bool u_glow_enabled;
uniform float u_glow_intensity;
uniform int u_glow_blend;  // Environment::GlowBlend
uniform int u_tonemap;
uniform float u_exposure;
uniform float u_white;
uniform bool u_keep_alpha;
vec3 filmic(vec3 x) {
    const float A = 0.22, B = 0.30, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
vec3 aces(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
    vec4 h = texture(u_hdr, v_uv);
    vec3 c = h.rgb;
    // Premultiplied by coverage: tone map the surface's own colour, then cover again.
    float a = u_keep_alpha ? clamp(h.a, 0.0, 1.0) : 1.0;
    if (u_keep_alpha) c = a > 0.0 ? c / a : vec3(0.0);
    vec3 g = u_glow_enabled ? texture(u_glow, v_uv).rgb * u_glow_intensity : vec3(0.0);
    if (u_glow_enabled && u_glow_blend == 0) c += g;
    else if (u_glow_enabled && u_glow_blend == 2) c = g;
    c *= u_exposure;
    if (u_tonemap == 1) c = c / (1.0 + c / max(u_white * u_white, 0.0001));
    else if (u_tonemap == 2) c = filmic(c * 2.0) / filmic(vec3(max(u_white, 1.0) * 11.2 / 6.0));
    else if (u_tonemap == 3) c = aces(c);
    c = clamp(c, 0.0, 1.0);
    if (u_glow_enabled && u_glow_blend == 1) {
        g = clamp(g, 0.0, 1.0);
        c = c + g - c * g;
    }
    c = mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
    o_color = vec4(c * a, a);
}
)GLSL";

// Scales the colour by how far its brightest channel passes the threshold, so the hue is kept: (2,
// 1, 0) with a threshold of 1 is halved to (1, 0.5, 0), where subtracting per channel would give
// (1, 0, 0). u_bloom adds a share of every pixel, including those below the threshold. The floor
// of 0.0001 keeps black from dividing by 0.
const char* const Shaders3D::BRIGHT_FS = R"GLSL(#version 330 core
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform float u_threshold;
uniform float u_bloom;
void main() {
    vec3 c = texture(u_source, v_uv).rgb;
    float l = max(c.r, max(c.g, c.b));
    o_color = vec4(c * max(l - u_threshold, 0.0) / max(l, 0.0001) + c * u_bloom, 1.0);
}
)GLSL";

// The taps lie on one line along u_step, so blurring both ways takes two draws, one for each axis.
// The fractional offsets fall between texels, and with linear filtering five reads cover nine
// texels; the source needs that filter and u_step has to be one of its texels. The weights add up
// to 1 (0.227 + 2 x 0.316 + 2 x 0.070), so the brightness is unchanged.
const char* const Shaders3D::BLUR_FS = R"GLSL(#version 330 core
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_step;
void main() {
    const float w0 = 0.227027, w1 = 0.316216, w2 = 0.070270;
    vec3 c = texture(u_source, v_uv).rgb * w0;
    c += (texture(u_source, v_uv + u_step * 1.384615).rgb + texture(u_source, v_uv - u_step * 1.384615).rgb) * w1;
    c += (texture(u_source, v_uv + u_step * 3.230769).rgb + texture(u_source, v_uv - u_step * 3.230769).rgb) * w2;
    o_color = vec4(c, 1.0);
}
)GLSL";

// Works in view space from the depth alone and writes 1 for open and 0 for fully occluded. Sky
// pixels, at depth 1, leave early. Subtracting 0.2 makes a tap count only when it rises more than
// about 11.5 degrees above the surface, which absorbs small depth errors. At intensity 1, four of
// eight taps at the full 0.8 give 1 - 3.2 / 8 x 2 = 0.2. The test for a missing normal is written
// as !(x > 1e-20) so that NaN, which fails every comparison, is caught as well.
const char* const Shaders3D::OCCLUSION_FS = R"GLSL(#version 330 core
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_depth;
uniform mat4 u_projection;
uniform mat4 u_inv_projection;
uniform vec2 u_texel;  // one pixel of the depth
uniform float u_radius;
uniform float u_intensity;
// A hemisphere around +z, short offsets first: most taps land close, where creases are.
const vec3 KERNEL[8] = vec3[8](
    vec3(0.053, 0.000, 0.206), vec3(-0.080, 0.073, 0.225), vec3(0.015, -0.174, 0.259),
    vec3(0.161, 0.210, 0.300), vec3(-0.378, -0.067, 0.339), vec3(0.455, -0.289, 0.363),
    vec3(-0.190, 0.707, 0.352), vec3(-0.446, -0.859, 0.250));
// The point seen at the depth texel holding uv, at that texel's centre: reconstructing at
// any other spot of the texel puts the point off its surface, which reads as occlusion on
// surfaces seen edge-on.
vec2 texel_centre(vec2 uv) { return (floor(uv / u_texel) + 0.5) * u_texel; }
vec3 view_at(vec2 centre) {
    float d = texture(u_depth, centre).r;
    vec4 p = u_inv_projection * vec4(centre * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}
void main() {
    vec2 uv = texel_centre(v_uv);
    if (texture(u_depth, uv).r >= 1.0) {
        o_color = vec4(1.0);
        return;
    }
    vec3 p = view_at(uv);
    // The normal from the neighbour on the nearer side each way, so edges keep their faces.
    vec3 r = view_at(uv + vec2(u_texel.x, 0.0)), l = view_at(uv - vec2(u_texel.x, 0.0));
    vec3 u = view_at(uv + vec2(0.0, u_texel.y)), d = view_at(uv - vec2(0.0, u_texel.y));
    vec3 dx = abs(r.z - p.z) < abs(p.z - l.z) ? r - p : p - l;
    vec3 dy = abs(u.z - p.z) < abs(p.z - d.z) ? u - p : p - d;
    vec3 n = cross(dx, dy);
    // Neighbours in a line (or all at one point) give no normal: such a pixel is left open.
    if (!(dot(n, n) > 1e-20)) {
        o_color = vec4(1.0);
        return;
    }
    n = normalize(n);
    if (dot(n, p) > 0.0) n = -n;
    // The kernel turned per pixel (the blur then evens out the pattern).
    float a = 6.2831853 * fract(52.9829189 * fract(dot(floor(gl_FragCoord.xy), vec2(0.06711056, 0.00583715))));
    vec3 t = vec3(cos(a), sin(a), 0.0) - n * dot(vec3(cos(a), sin(a), 0.0), n);
    t = dot(t, t) > 1e-4 ? normalize(t) : normalize(cross(n, vec3(0.0, 0.0, 1.0)));
    vec3 b = cross(n, t);
    // Each tap finds the surface seen where its offset lands; what rises above the tangent
    // plane within the radius occludes, by how steeply it rises. A flat surface finds itself
    // and occludes nothing, whatever the angle it is seen at.
    float occluded = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec3 k = KERNEL[i];
        vec4 q = u_projection * vec4(p + (t * k.x + b * k.y + n * k.z) * u_radius, 1.0);
        if (q.w < 1e-4) continue;  // behind the camera
        vec3 v = view_at(texel_centre(q.xy / q.w * 0.5 + 0.5)) - p;
        float len = length(v);
        float rise = max(dot(n, v) / max(len, 1e-4) - 0.2, 0.0);
        occluded += rise * (1.0 - smoothstep(0.5 * u_radius, u_radius, len));
    }
    float ao = 1.0 - u_intensity * occluded / 8.0 * 2.0;
    // Whatever went wrong here must not spread over the frame through the blur and the glow.
    o_color = vec4(isnan(ao) || isinf(ao) ? 1.0 : clamp(ao, 0.0, 1.0));
}
)GLSL";

// Seen from a texel's centre, the offsets -0.5 and 1.5 land on the corners between texels -1 and 0
// and between 1 and 2, so the four taps cover texels -1 to 2 on each axis with equal weight. This
// holds only with linear filtering on the source and u_texel as the size of one of its texels.
const char* const Shaders3D::OCCLUSION_BLUR_FS = R"GLSL(#version 330 core
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_texel;
void main() {
    // Four filtered taps on texel corners: the mean of the 4 x 4 texels around.
    float s = texture(u_source, v_uv + u_texel * vec2(-0.5, -0.5)).r;
    s += texture(u_source, v_uv + u_texel * vec2(1.5, -0.5)).r;
    s += texture(u_source, v_uv + u_texel * vec2(-0.5, 1.5)).r;
    s += texture(u_source, v_uv + u_texel * vec2(1.5, 1.5)).r;
    o_color = vec4(s * 0.25);
}
)GLSL";

// The output is a factor, with 1 for open and 0 for fully occluded, so it darkens a picture only
// when the draw's blending multiplies the target by it. The alpha of 1 leaves the target's own
// alpha alone under such a blend.
const char* const Shaders3D::OCCLUSION_APPLY_FS = R"GLSL(#version 330 core
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_occlusion;
void main() { o_color = vec4(vec3(texture(u_occlusion, v_uv).r), 1.0); }
)GLSL";

// Draws the decal's box, whose only job is to choose which pixels run DECAL_FS. u_model here and
// u_inv_model there must belong to the same box, or the fragment stage tests against a different
// volume from the one drawn.
const char* const Shaders3D::DECAL_VS = R"GLSL(#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view_projection;
void main() { gl_Position = u_view_projection * u_model * vec4(a_position, 1.0); }
)GLSL";

// Rebuilds the world point behind each pixel from the depth and takes it into the box, where x and
// z become the texture coordinates, so the image is projected along the box's y. A point at local
// y 0.25 has t = 0.5 and, with u_upper_fade at 1, half strength. The discard also keeps the bases
// of both powers from going negative. A decal with emission but no albedo gets alpha 0 and only
// adds light. The output needs a blend of one and one minus source alpha.
const char* const Shaders3D::DECAL_FS = R"GLSL(#version 330 core
precision highp float;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_depth;
uniform sampler2D u_albedo;
uniform sampler2D u_emission;
uniform bool u_has_albedo;
uniform bool u_has_emission;
uniform mat4 u_inv_view_projection;
uniform mat4 u_inv_model;
uniform vec2 u_viewport;
uniform vec4 u_modulate;
uniform float u_emission_energy;
uniform float u_upper_fade;
uniform float u_lower_fade;
uniform float u_albedo_mix;
uniform vec3 u_light;
void main() {
    vec2 suv = gl_FragCoord.xy / u_viewport;
    float depth = texture(u_depth, suv).r;
    vec4 w = u_inv_view_projection * vec4(vec3(suv, depth) * 2.0 - 1.0, 1.0);
    vec3 local = (u_inv_model * vec4(w.xyz / w.w, 1.0)).xyz;
    // The box is the unit cube scaled into place: local coordinates in -0.5..0.5.
    if (any(greaterThan(abs(local), vec3(0.5)))) discard;
    vec2 uv = vec2(local.x + 0.5, local.z + 0.5);
    float t = local.y * 2.0;
    float fade = t > 0.0 ? pow(1.0 - t, u_upper_fade) : pow(1.0 + t, u_lower_fade);
    vec4 a = u_modulate;
    if (u_has_albedo) {
        vec4 s = texture(u_albedo, uv);
        a *= vec4(pow(s.rgb, vec3(2.2)), s.a);
    } else if (u_has_emission) {
        a.a = 0.0;
    }
    float alpha = clamp(a.a * fade * u_albedo_mix, 0.0, 1.0);
    vec3 e = vec3(0.0);
    if (u_has_emission) {
        vec4 s = texture(u_emission, uv);
        e = pow(s.rgb, vec3(2.2)) * s.a * u_modulate.rgb * u_emission_energy * fade;
    }
    // Premultiplied: albedo over what is there, emission added.
    o_color = vec4(a.rgb * u_light * alpha + e, alpha);
}
)GLSL";

}  // namespace engine
