// The water shader: one program for every sea, lake and sheet of water or lava.
#include "world/scenery/agua.h"
#include "world/scenery/efectos_glsl.h"

namespace tolvane {

namespace {

using efectos_glsl::RUIDO;
using efectos_glsl::unir;

// RUIDO sits between the uniforms and the functions because GLSL needs ruido() declared before it
// is called. Waves reach 0.165 at rest, four times that (0.66) at full tide, and 0.15 of either on
// lava. Depth is measured from the flat `nivel`, not the moving surface; without a published grid
// the ground counts as 10 below, so the water is fully visible and has no shore foam. With `hondo`
// 3, a depth of 1.5 gives 0.5, eased to 0.75 of the way to `hondo_col`. Lava returns early, so
// foam, pools and `brillo` do not touch it.
constexpr auto TEXTO = unir(R"GLSL(
uniform sampler2D alt_tex;
uniform vec4 alt_info;
uniform vec2 alt_n;
uniform float nivel;
uniform vec3 orilla_col;
uniform vec3 hondo_col;
uniform vec3 espuma_col;
uniform float hondo;
uniform vec4 violeta[8];
uniform int n_violeta;
uniform vec3 violeta_col;
uniform float brillo;
uniform float opaco_min;
uniform float espuma_prof;
uniform float lava;
uniform float alerta;
)GLSL",
                            RUIDO, R"GLSL(
// Three travelling sine trains (directions normalised by hand: GLSL ES folds no normalize()).
// Returns the height; `pendiente` gets its exact x and z slope.
float olas(vec2 p, float t, out vec2 pendiente) {
    vec2 d1 = vec2(0.94386, 0.33035);
    vec2 d2 = vec2(0.51450, -0.85749);
    vec2 d3 = vec2(-0.40614, 0.91381);
    float f1 = 0.42 * dot(d1, p) - 1.3 * t;
    float f2 = 0.77 * dot(d2, p) - 1.9 * t;
    float f3 = 1.6 * dot(d3, p) - 2.7 * t;
    pendiente = d1 * (0.09 * 0.42 * cos(f1)) + d2 * (0.05 * 0.77 * cos(f2)) +
                d3 * (0.025 * 1.6 * cos(f3));
    return 0.09 * sin(f1) + 0.05 * sin(f2) + 0.025 * sin(f3);
}

void vertex() {
    vec3 mundo = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    vec2 pendiente;
    float h = olas(mundo.xz, TIME, pendiente);
    float f = (1.0 + 3.0 * alerta) * (lava > 0.5 ? 0.15 : 1.0);
    VERTEX.y += h * f;
}

float fbm_lava(vec2 q) {
    return (0.5 * ruido(q) + 0.25 * ruido(q * 2.03 + 7.1) + 0.125 * ruido(q * 4.01 + 3.3)) / 0.875;
}

void fragment() {
    vec2 p = WORLD_POSITION.xz;
    float t = TIME;
    // The ground under the pixel, from the published grid (texel centres on the vertices).
    float suelo = nivel - 10.0;
    if (alt_info.w > 0.5) {
        vec2 donde = ((p - alt_info.xy) / alt_info.z + 0.5) / alt_n;
        suelo = textureLod(alt_tex, donde, 0.0).r;
    }
    float prof = nivel - suelo;
    // Hidden where the ground stands 5 cm above the level, whole from 3 cm of depth.
    float ver = smoothstep(-0.05, 0.03, prof);

    if (lava > 0.5) {
        vec2 q = p / 4.5 + vec2(t * 0.015, t * 0.01);
        q += vec2(ruido(q * 0.7 + 11.0), ruido(q * 0.7 + 23.0)) * 1.4;
        float n = fbm_lava(q);
        float vena = 1.0 - smoothstep(0.0, 0.035, abs(n - 0.56));
        float charco = 1.0 - smoothstep(0.3, 0.38, n);
        float fundido = max(vena, charco);
        vec3 molten = mix(vec3(1.0, 0.35, 0.03), vec3(1.0, 0.75, 0.25),
                          clamp(charco * 0.6 + ruido(q * 3.0) * 0.4, 0.0, 1.0));
        ALBEDO = mix(vec3(0.07, 0.04, 0.03), molten, fundido);
        EMISSION = molten * 1.7 * fundido * (1.0 + 0.2 * sin(t * 1.3 + n * 9.0));
        ROUGHNESS = mix(0.95, 0.4, fundido);
        SPECULAR = 0.1;
        ALPHA = ver;
        return;
    }

    vec2 pendiente;
    olas(p, t, pendiente);
    // Ripples shade only: two noises at about 0.6 m drifting apart.
    float r1 = ruido(p / 0.6 + vec2(t * 0.35, t * 0.2));
    float r2 = ruido(p / 0.6 - vec2(t * 0.25, t * 0.3) + 31.0);
    vec2 rizo = vec2(r1 - 0.5, r2 - 0.5) * 2.0 * 0.18;
    NORMAL = normalize(vec3(-pendiente.x + rizo.x, 1.0, -pendiente.y + rizo.y));

    float hd = clamp(prof / max(hondo, 0.001), 0.0, 1.0);
    hd = 1.0 - (1.0 - hd) * (1.0 - hd);
    vec3 col = mix(orilla_col, hondo_col, hd);

    // Foam: shore bands moving in, the waterline, and the tide's patches.
    float pd = max(prof, 0.0);
    float orilla = 1.0 - smoothstep(0.0, max(espuma_prof, 0.001), pd);
    float banda = 0.5 + 0.5 * sin(6.2832 * (pd / 0.7 + t / 2.9));
    float rotura = ruido(p + vec2(t * 0.4, 0.0));
    float espuma = orilla * smoothstep(0.45, 0.85, banda * 0.65 + rotura * 0.55);
    float linea = 1.0 - smoothstep(0.0, 0.12 * espuma_prof / 0.55, pd);
    espuma = max(espuma, linea);
    if (alerta > 0.0) {
        float m = ruido(p / 1.7 + vec2(t * 1.6, t * 1.6));
        espuma = max(espuma, smoothstep(0.55, 0.8, m) * 0.9 * alerta);
    }
    col = mix(col, espuma_col, espuma);
    vec3 luz = col * brillo * (1.0 + 0.3 * sin(dot(p, vec2(0.11, 0.07)) + t * 0.7));

    // Corruption pools: the strongest wins; a later one only when strictly stronger.
    float fuerza = 0.0;
    float razon = 1.0;
    vec2 rel = vec2(0.0);
    for (int i = 0; i < 8; i++) {
        if (i >= n_violeta) break;
        vec4 c = violeta[i];
        if (c.z <= 0.0) continue;
        vec2 d = p - c.xy;
        float r = length(d) / c.z;
        float s = 1.0 - smoothstep(0.55, 1.05, r);
        if (s > fuerza) {
            fuerza = s;
            razon = r;
            rel = d;
        }
    }
    if (fuerza > 0.0) {
        float brazo = sin(3.0 * atan(rel.y, rel.x) + razon * 9.0 - t * 0.6);
        vec3 v = violeta_col * (0.75 + 0.35 * brazo);
        col = mix(col, v, fuerza);
        float pulso = 1.0 + 0.25 * sin(t * 1.698);
        luz = mix(luz, violeta_col * 0.9 * pulso * (1.0 - 0.6 * clamp(razon, 0.0, 1.0)), fuerza);
    }

    ALBEDO = col;
    EMISSION = luz;
    ROUGHNESS = mix(0.3, 0.7, espuma);
    SPECULAR = 0.12;
    float a = mix(opaco_min, 0.95, clamp(prof / 2.0, 0.0, 1.0));
    float fresnel = 0.2 * pow(1.0 - clamp(dot(NORMAL, VIEW), 0.0, 1.0), 5.0);
    ALPHA = min(1.0, a + fresnel + 0.8 * espuma) * ver;
}
)GLSL");

}  // namespace

// Points into TEXTO, whose static storage keeps the text valid for the whole run. The C++ side
// reaches the uniforms by name, so renaming one here means changing the defaults in shader(), the
// presets in _tono() and the strings in montar(), lamina() and alerta() as well. The pool count is
// tied too: `violeta[8]` and the loop bound of 8 have to stay equal to POZAS, which sets how many
// slots montar() fills. The loop stops at `n_violeta`, so zero-filled slots past the list's end
// are never reached.
const char* const Agua::CODIGO = TEXTO.data();

}  // namespace tolvane
