#pragma once
// The GLSL pieces the effect shaders of Efectos share, as compile-time texts: each library joins
// its programs from them, so every program is a constant before any code runs. Internal to
// world/scenery; outside it the pieces are Efectos::_RUIDO and Efectos::_PEGAR_AL_SUELO.

#include <algorithm>
#include <array>
#include <cstddef>

namespace tolvane::efectos_glsl {

// The texts joined at compile time, so the programs are constants before any code runs.
template <size_t... N>
constexpr auto unir(const char (&... partes)[N]) {
    std::array<char, (N + ...) - sizeof...(N) + 1> texto{};
    size_t i = 0;
    ((std::copy_n(partes, N - 1, texto.begin() + i), i += N - 1), ...);
    return texto;
}

inline constexpr char RUIDO[] = R"GLSL(
float hash_ruido(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float ruido(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash_ruido(i);
    float b = hash_ruido(i + vec2(1.0, 0.0));
    float c = hash_ruido(i + vec2(0.0, 1.0));
    float d = hash_ruido(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
)GLSL";

inline constexpr char PEGAR_AL_SUELO[] = R"GLSL(
uniform sampler2D alt_tex;
uniform vec4 alt_info;
uniform vec2 alt_n;
void vertex() {
    if (alt_info.w > 0.5) {
        vec3 mundo = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
        // Grid vertex i sits on the centre of texel i; beyond the grid the edge texel answers.
        vec2 donde = ((mundo.xz - alt_info.xy) / alt_info.z + 0.5) / alt_n;
        float suelo = textureLod(alt_tex, donde, 0.0).r;
        float escala_y = max(length(MODEL_MATRIX[1].xyz), 0.001);
        VERTEX.y += (suelo + 0.07 - mundo.y) / escala_y;
    }
}
)GLSL";

}  // namespace tolvane::efectos_glsl
