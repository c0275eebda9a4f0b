// The abyss shader's text. Sizes are world metres on the plane (x, z); a noise at scale s has
// features about 1/s metres across. The lit looks (magma, arena, glaciar) tilt the normal by
// screen-space bump mapping of a height of their own; the others are drawn unshaded, black with
// all their colour in the emission. "#define ABISMO <code>" before the text keeps one look (and
// the void, the fallback of any other code); without it every look is compiled.
#include "world/scenery/abismo.h"

namespace tolvane {

const char* const Abismo::SH = R"GLSL(
#ifndef ABISMO
#define ABISMO -1
#endif
uniform int tipo;
uniform float t;
uniform bool ligero;
uniform vec2 centro_nucleo;

const float TAU = 6.2831853;

// Lattice hashes without a sine: world coordinates here reach hundreds of metres, where a sine
// hash loses its precision and shows seams.
float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
vec2 hash2(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy);
}
float ruido(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
// Five octaves, each at 2.03 times the frequency and half the amplitude; 0..1.
float fbm(vec2 p) {
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 5; ++i) {
        s += a * ruido(p);
        p = p * 2.03 + vec2(17.1, 9.3);
        a *= 0.5;
    }
    return s / 0.96875;
}
// Cellular pattern: x = second-nearest minus nearest feature distance (0 on the borders), y = a
// hash of the nearest cell, for per-plate variety.
vec2 grietas2(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    float d1 = 8.0, d2 = 8.0, id = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec2 g = vec2(float(x), float(y));
            vec2 c = g + 0.1 + 0.8 * hash2(i + g) - f;
            float d = dot(c, c);
            if (d < d1) {
                d2 = d1;
                d1 = d;
                id = hash(i + g + 19.7);
            } else if (d < d2) {
                d2 = d;
            }
        }
    return vec2(sqrt(d2) - sqrt(d1), id);
}
float grietas(vec2 p) { return grietas2(p).x; }
// Temperature 0..1 through black, dark red, red, orange and pale yellow.
vec3 incandescente(float x) {
    vec3 c = mix(vec3(0.0), vec3(0.45, 0.02, 0.0), smoothstep(0.0, 0.3, x));
    c = mix(c, vec3(1.0, 0.22, 0.01), smoothstep(0.25, 0.55, x));
    c = mix(c, vec3(1.0, 0.58, 0.08), smoothstep(0.5, 0.8, x));
    return mix(c, vec3(1.0, 0.9, 0.55), smoothstep(0.8, 1.0, x));
}
// A star or grain: hash below `parte` in the cell of side `lado`, shown within `r` of its point.
float punto_en_celda(vec2 p, float lado, float parte, float r, out float h) {
    vec2 g = floor(p / lado);
    h = hash(g + 3.7);
    if (h >= parte) return 0.0;
    vec2 en = (0.15 + 0.7 * hash2(g + 11.1)) * lado;
    return 1.0 - smoothstep(0.0, r, length(p - g * lado - en));
}
// Distance to the nearest line of a hexagonal grid of unit cells.
float hex_borde(vec2 p) {
    const vec2 s = vec2(1.0, 1.7320508);
    vec4 hc = floor(vec4(p, p - vec2(0.5, 1.0)) / s.xyxy) + 0.5;
    vec4 h = vec4(p - hc.xy * s, p - (hc.zw + 0.5) * s);
    vec2 q = abs(dot(h.xy, h.xy) < dot(h.zw, h.zw) ? h.xy : h.zw);
    return 0.5 - max(dot(q, s * 0.5), q.x);
}

struct Capa {
    vec3 alb;
    vec3 emi;
    float rgh;
    float spec;
    float alto;  // height for the bump, metres; lit looks only
};
Capa capa_propia(vec3 emi) {
    return Capa(vec3(0.0), emi, 1.0, 0.0, 0.0);
}

#if ABISMO < 0 || ABISMO == 0
// One copy of the flowing crust, shifted by `d`: heat and plate height.
vec2 magma_copia(vec2 p, vec2 d, float rio) {
    vec2 q = p - d;
    q += (vec2(fbm(q * 0.05), fbm(q * 0.05 + 31.7)) - 0.5) * 6.0;
    q += (vec2(ruido(q * 0.3), ruido(q * 0.3 + 5.1)) - 0.5) * 1.6;
    float g = grietas(q * 0.11);
    float ancho = mix(0.004, 0.05, ruido(q * 0.035));
    ancho = mix(ancho, 0.42, rio);
    float grieta = 1.0 - smoothstep(0.0, ancho, g);
    float borde = (1.0 - smoothstep(ancho, ancho * 2.5 + 0.03, g)) * smoothstep(0.015, 0.05, ancho);
    float calor = max(grieta, 0.3 * borde);
    float zona_fina = smoothstep(0.55, 0.7, ruido(q * 0.02)) * (1.0 - rio);
    calor = max(calor, 0.45 * zona_fina * (1.0 - smoothstep(0.0, 0.02, grietas(q * 0.37))));
    calor = max(calor, rio * mix(0.45, 0.8, ruido(q * 0.06)));
    float alto = smoothstep(0.0, 0.25, g) * (0.8 + 0.2 * ruido(q * 1.7)) - 0.6 * rio;
    return vec2(calor, alto);
}
Capa magma(vec2 p) {
    float rio = smoothstep(0.48, 0.68, fbm(p * 0.012));
    // Biased toward +x and +z, turning slowly across the plane.
    vec2 dir = normalize(vec2(1.0, 0.8) + (vec2(ruido(p * 0.004), ruido(p * 0.004 + 7.7)) - 0.5));
    float vel = mix(0.25, 1.3, rio);
    // Two copies half a 25 s cycle apart, each faded out at its restart.
    float f0 = fract(t / 25.0);
    vec2 c = magma_copia(p, dir * vel * f0 * 25.0, rio);
    if (!ligero) {
        float f1 = fract(t / 25.0 + 0.5);
        vec2 c1 = magma_copia(p, dir * vel * f1 * 25.0, rio);
        float w = abs(2.0 * f0 - 1.0);
        c = mix(c, c1, w);
    }
    float latido = 1.0 + 0.15 * sin(t * TAU / 7.0 + ruido(p * 0.01) * TAU);
    float brote = 1.0 + 0.33 * smoothstep(0.78, 0.95, ruido(p * 0.08 + vec2(t * 0.05, 0.0)));
    float calor = clamp(c.x * latido * brote, 0.0, 1.0);
    vec3 roca = mix(vec3(0.012, 0.011, 0.011), vec3(0.045, 0.04, 0.038), ruido(p * 0.5));
    roca *= (0.7 + 0.6 * clamp(c.y, 0.0, 1.0)) * (1.0 - 0.7 * calor);
    return Capa(roca, incandescente(calor) * 2.3 * calor * calor, mix(0.82, 0.45, calor), 0.35,
                0.35 * c.y);
}
#endif

#if ABISMO < 0 || ABISMO == 1
Capa nubes(vec2 p) {
    float a = fbm(p * 0.03 + t * vec2(0.012, 0.004));
    float b = fbm(p * 0.08 + t * vec2(-0.006, 0.015));
    float n = 0.6 * a + 0.4 * b;
    return capa_propia(mix(vec3(0.62, 0.68, 0.78), vec3(0.98, 0.97, 0.95), smoothstep(0.3, 0.75, n)));
}
#endif

Capa vacio(vec2 p) {
    float n = smoothstep(0.35, 0.8, fbm(p * 0.02 + vec2(0.0, t * 0.01)));
    return capa_propia(vec3(0.02, 0.02, 0.03) + vec3(0.04, 0.03, 0.05) * n);
}

#if ABISMO < 0 || ABISMO == 3
Capa sima(vec2 p) {
    vec2 w = (vec2(fbm(p * 0.01 + t * 0.004), fbm(p * 0.01 + 9.1 - t * 0.003)) - 0.5) * 40.0;
    vec2 q = p + w + t * vec2(0.3, 0.1);
    float n = 0.6 * fbm(q * 0.04) + 0.4 * fbm(q * 0.11);
    vec3 c = mix(vec3(0.004, 0.007, 0.012), vec3(0.05, 0.065, 0.09), smoothstep(0.25, 0.75, n));
    float vena = smoothstep(0.6, 0.8, ruido(p * 0.025));
    float fina = 1.0 - smoothstep(0.35, 0.6, n);
    c += vec3(0.08, 0.4, 0.55) * vena * fina;
    float h;
    float brillo = punto_en_celda(p, 2.0, 0.04, 0.2, h);
    c += vec3(0.5, 0.9, 1.0) * brillo * vena * pow(max(sin(t * 2.0 + h * 600.0), 0.0), 8.0) * 2.0;
    return capa_propia(c);
}
#endif

#if ABISMO < 0 || ABISMO == 4
Capa arena(vec2 p) {
    vec2 viento = t * vec2(0.4, 0.15);
    float dunas = fbm((p - viento) * 0.035);
    vec3 c = mix(vec3(0.55, 0.32, 0.17), vec3(0.86, 0.62, 0.34), smoothstep(0.25, 0.75, dunas));
    float s = dot(p, normalize(vec2(1.0, 0.35))) + (ruido(p * 0.08) - 0.5) * 6.0 - t * 0.5;
    float onda = 0.5 + 0.5 * sin(s * TAU / 2.3);
    c *= 1.0 - 0.12 * onda;
    // Sinks: one near the middle of about 45 % of the 37 m cells.
    vec2 celda = floor(p / 37.0);
    float hueco = 0.0, brazos = 0.0;
    if (hash(celda + 1.3) < 0.45) {
        vec2 r = p - (celda + 0.35 + 0.3 * hash2(celda + 4.1)) * 37.0;
        float d = length(r);
        hueco = 1.0 - smoothstep(2.0, 8.0, d);
        brazos = 0.5 + 0.5 * sin(3.0 * atan(r.y, r.x) + d * 0.9 - t * 1.5);
        c = mix(c, vec3(0.32, 0.17, 0.09), hueco * mix(0.75, 1.0, brazos));
    }
    float h;
    c = mix(c, vec3(0.9, 0.95, 1.0), 0.6 * punto_en_celda(p, 1.5, 0.015, 0.08, h));
    float alto = 1.5 * dunas + 0.05 * onda - hueco * (0.8 + 0.1 * brazos);
    return Capa(c, vec3(0.0), 0.95, 0.5, alto);
}
#endif

#if ABISMO < 0 || ABISMO == 5
Capa nucleo(vec2 p) {
    vec2 r = p - centro_nucleo;
    float d = length(r);
    float cerca = 1.0 - smoothstep(110.0, 150.0, d);
    float nube = fbm(p * 0.03 + t * vec2(0.02, 0.01));
    vec3 c = mix(vec3(0.015, 0.004, 0.04), vec3(0.12, 0.03, 0.26),
                 (1.0 - smoothstep(0.0, 150.0, d)) * mix(0.5, 1.0, nube));
    // Rings 28.5 m apart running inward, one every 2.6 s.
    float fase = fract((d + t * 28.5 / 2.6) / 28.5);
    float aro = 1.0 - smoothstep(0.0, 0.035, abs(fase - 0.5));
    c += vec3(0.6, 0.35, 1.0) * 0.7 * aro * cerca;
    float ang = atan(r.y, r.x);
    float remolino = pow(0.5 + 0.5 * sin(6.0 * ang + d * 0.06 - t * 0.3), 6.0) *
                     smoothstep(5.0, 15.0, d) * (1.0 - smoothstep(60.0, 90.0, d));
    c += vec3(0.5, 0.2, 0.9) * 0.5 * remolino;
    float linea = 1.0 - smoothstep(0.0, 0.04, hex_borde(p / 3.1));
    float pulso = pow(0.5 + 0.5 * sin(d * 0.15 - t * 2.0), 8.0);
    c += vec3(0.55, 0.3, 1.0) * linea * (0.12 + 0.8 * pulso) * cerca;
    c += vec3(1.0, 0.75, 1.0) * 2.2 * exp2(-d / 15.0);
    return capa_propia(c);
}
#endif

#if ABISMO < 0 || ABISMO == 6
Capa veta(vec2 p) {
    vec2 g = grietas2(p * 0.085 + t * vec2(0.01, 0.006));
    vec3 c = mix(vec3(0.0, 0.05, 0.08), vec3(0.0, 0.24, 0.3), g.y * smoothstep(0.0, 0.5, g.x));
    c += vec3(0.2, 0.9, 1.0) * 0.7 * (1.0 - smoothstep(0.0, 0.06, g.x));
    float d = length(p - centro_nucleo);
    float ida = pow(0.5 + 0.5 * cos((d - t * 6.0) * TAU / 20.0), 16.0);
    float vuelta = 0.35 * pow(0.5 + 0.5 * cos((d + t * 4.0) * TAU / 20.0), 16.0);
    c += vec3(0.3, 1.0, 1.0) * 0.8 * (ida + vuelta) * smoothstep(15.0, 25.0, d) *
         (1.0 - smoothstep(150.0, 170.0, d));
    c += vec3(0.15, 0.05, 0.25) * smoothstep(0.62, 0.8, fbm(p * 0.02));
    float h;
    c += vec3(1.0) * 1.5 * punto_en_celda(p, 2.5, 0.02, 0.12, h);
    return capa_propia(c);
}
#endif

#if ABISMO < 0 || ABISMO == 7
Capa cosmos(vec2 p) {
    vec2 r = p - centro_nucleo;
    float d = length(r);
    float giro = 46.0 / (d + 14.0) + t * 0.01;
    vec2 s = centro_nucleo + mat2(cos(giro), sin(giro), -sin(giro), cos(giro)) * r;
    vec3 c = vec3(0.3, 0.07, 0.55) * smoothstep(0.4, 0.8, fbm(s * 0.012));
    c += vec3(0.06, 0.1, 0.42) * smoothstep(0.35, 0.75, fbm(s * 0.025 + 5.2));
    c += vec3(0.78, 0.2, 0.58) * 0.6 * smoothstep(0.6, 0.9, fbm(s * 0.05 + 11.3));
    c *= 0.55;
    float h;
    float estrella = punto_en_celda(s, 3.1, 1.0 / 7.0, 0.22, h);
    c += vec3(0.9, 0.9, 1.0) * 1.6 * estrella * (0.6 + 0.4 * sin(t * 3.0 + h * 90.0));
    c += vec3(0.5, 0.45, 0.6) * 0.25 * punto_en_celda(s, 1.0, 1.0 / 17.0, 0.1, h);
    float ang = atan(r.y, r.x);
    float rayas = pow(0.5 + 0.5 * sin(3.0 * ang - t * 0.5 + d * 0.1), 4.0);
    c += vec3(0.85, 0.55, 1.0) * exp(-pow((d - 30.0) / 12.0, 2.0)) * (0.35 + 0.65 * rayas);
    float brazo = pow(0.5 + 0.5 * cos(2.0 * (ang - 2.2 * log(max(d, 1.0)) + t * 0.05)), 6.0);
    c += vec3(0.6, 0.3, 0.95) * 0.6 * brazo * smoothstep(16.0, 30.0, d) *
         (1.0 - smoothstep(100.0, 150.0, d));
    c *= smoothstep(15.0, 24.0, d);
    c += vec3(1.0, 0.85, 1.0) * 2.0 * exp(-pow((d - 18.5) / 0.7, 2.0));
    return capa_propia(c);
}
#endif

#if ABISMO < 0 || ABISMO == 8
Capa glaciar(vec2 p) {
    vec2 q = p + (vec2(fbm(p * 0.01), fbm(p * 0.01 + 7.3)) - 0.5) * 30.0;
    vec2 g = grietas2(q * 0.04);
    float grieta = 1.0 - smoothstep(0.0, 0.03, g.x);
    float raya = abs(fract(dot(q, vec2(0.8, 0.6)) * 1.3 + ruido(q * 0.2) * 0.5) - 0.5);
    float rasgunos = (1.0 - smoothstep(0.0, 0.04, raya)) * smoothstep(0.6, 0.75, ruido(q * 0.05));
    vec3 agua = mix(vec3(0.01, 0.07, 0.18), vec3(0.05, 0.26, 0.45), fbm(p * 0.03));
    vec3 c = mix(agua, vec3(0.55, 0.72, 0.86), 0.3 + 0.3 * g.y + 0.15 * ruido(q * 0.15));
    c = mix(c, vec3(0.86, 0.94, 1.0), max(grieta, 0.5 * rasgunos));
    float nieve = smoothstep(0.55, 0.82, fbm(p * 0.025));
    c = mix(c, vec3(0.8, 0.86, 0.94), nieve);
    float h;
    vec3 emi = agua * 0.18 * (1.0 - nieve);
    emi += vec3(0.5, 0.8, 1.0) * punto_en_celda(p, 1.2, 0.02, 0.06, h) * (1.0 - nieve);
    float alto = 0.3 * smoothstep(0.0, 0.1, g.x) + 0.4 * nieve;
    return Capa(c, emi, mix(0.06, 0.75, nieve), 0.9, alto);
}
#endif

void fragment() {
    vec2 p = WORLD_POSITION.xz;
    Capa c;
#if ABISMO < 0 || ABISMO == 0
    if (tipo == 0) c = magma(p); else
#endif
#if ABISMO < 0 || ABISMO == 1
    if (tipo == 1) c = nubes(p); else
#endif
#if ABISMO < 0 || ABISMO == 3
    if (tipo == 3) c = sima(p); else
#endif
#if ABISMO < 0 || ABISMO == 4
    if (tipo == 4) c = arena(p); else
#endif
#if ABISMO < 0 || ABISMO == 5
    if (tipo == 5) c = nucleo(p); else
#endif
#if ABISMO < 0 || ABISMO == 6
    if (tipo == 6) c = veta(p); else
#endif
#if ABISMO < 0 || ABISMO == 7
    if (tipo == 7) c = cosmos(p); else
#endif
#if ABISMO < 0 || ABISMO == 8
    if (tipo == 8) c = glaciar(p); else
#endif
    c = vacio(p);
    // Bump from the look's height: its screen-space gradient over the plane.
    vec3 n = normalize(WORLD_NORMAL);
    vec3 dpx = dFdx(WORLD_POSITION), dpy = dFdy(WORLD_POSITION);
    vec3 r1 = cross(dpy, n), r2 = cross(n, dpx);
    float det = dot(dpx, r1);
    vec3 grad = sign(det) * (dFdx(c.alto) * r1 + dFdy(c.alto) * r2);
    NORMAL = normalize(abs(det) * n - grad);
    ALBEDO = c.alb;
    EMISSION = c.emi;
    ROUGHNESS = c.rgh;
    SPECULAR = c.spec;
}
)GLSL";

}  // namespace tolvane
