// The ground shader's text (fragment stage only; positions are not moved). Its colour parameters
// and the albedo photographs arrive linear (marked sRGB); the mode switches (plano, texturas,
// con_losa, ligero, usa_vetas) are constants of each compiled variant.
#include "world/scenery/material_suelo.h"

namespace tolvane {

const char* const MaterialSuelo::CODIGO = R"GLSL(
uniform bool plano;
uniform vec3 hierba;
uniform vec3 hierba2;
uniform vec3 tierra;
uniform vec3 roca;
uniform vec3 losa;
uniform vec3 sendero_col;
uniform vec3 fuera_col;
uniform sampler2D sendero_tex;
uniform vec4 sendero_rect;
uniform bool usa_sendero;
uniform bool texturas;
uniform bool con_losa;
uniform bool manchas_giradas;
uniform bool recolorear;
uniform bool ligero;
uniform bool usa_playa;
uniform float nivel_agua;
uniform float nivel_calor;
uniform bool usa_vetas;
uniform vec3 veta_col;
uniform float roca_desde;
uniform vec3 tinte_suelo;
uniform vec3 tinte_var;
uniform vec3 tinte_tierra;
uniform vec3 tinte_roca;
uniform vec3 tinte_losa;
// One slice per layer: 0 suelo, 1 var, 2 tierra, 3 roca, 4 losa.
uniform sampler2DArray capa_alb;
uniform sampler2DArray capa_nrm;
uniform sampler2DArray capa_rgh;

// Lattice hash without a sine: a sine hash shows seams across cell borders on some GPUs at
// large arguments (the veins would show them), and costs more on a software rasterizer.
float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// Value noise on the integer lattice, 0..1.
float ruido(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}

struct Muestra {
    vec3 alb;
    vec3 nrm;  // tangent space, z out of the surface
    float rgh;
};

Muestra capa(int l, vec2 uv, vec3 tinte, bool recolor) {
    Muestra m;
    vec3 a = texture(capa_alb, vec3(uv, float(l))).rgb;
    if (recolor) {
        float lum = dot(a, vec3(0.299, 0.587, 0.114));
        m.alb = tinte * (0.18 + 2.6 * lum);
    } else {
        m.alb = a * tinte;
    }
    m.nrm = texture(capa_nrm, vec3(uv, float(l))).rgb * 2.0 - 1.0;
    m.rgh = texture(capa_rgh, vec3(uv, float(l))).r;
    return m;
}

Muestra mezcla(Muestra a, Muestra b, float t) {
    Muestra m;
    m.alb = mix(a.alb, b.alb, t);
    m.nrm = mix(a.nrm, b.nrm, t);
    m.rgh = mix(a.rgh, b.rgh, t);
    return m;
}

float camino_en(vec2 xz, float b) {
    if (!usa_sendero) return 0.0;
    vec2 uv = (xz - sendero_rect.xy) / max(sendero_rect.zw, vec2(0.001));
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) return 0.0;
    float c = texture(sendero_tex, uv).r + (ruido(xz * 0.9) - 0.5) * 0.25;
    return smoothstep(0.32, 0.6, c) * (1.0 - b);
}

// Thin glowing lines along the borders of ~9 m cells; returns (line, halo).
vec2 vetas_en(vec2 xz) {
    vec2 q = xz / 9.0 + (vec2(ruido(xz * 0.11), ruido(xz * 0.11 + 17.0)) - 0.5) * 0.35;
    vec2 i = floor(q), f = fract(q);
    float d1 = 8.0, d2 = 8.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec2 g = vec2(float(x), float(y));
            vec2 c = g + vec2(hash(i + g), hash(i + g + 5.3));
            float d = length(c - f);
            if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) { d2 = d; }
        }
    float borde = (d2 - d1) * 0.5;
    float ancho = mix(0.008, 0.03, ruido(xz * 0.07));
    float linea = 1.0 - smoothstep(0.0, ancho, borde);
    float halo = 1.0 - smoothstep(0.0, ancho * 4.0, borde);
    return vec2(linea, halo);
}

void fragment() {
    vec3 p = WORLD_POSITION;
    vec3 nw = normalize(WORLD_NORMAL);
    float b = COLOR.r;
    float o = COLOR.g;
    float s = 1.0 - nw.y;
    float n = 0.6 * ruido(p.xz / 3.0) + 0.4 * ruido(p.xz / 0.6);

    // A paved ground whose row has no paving photograph gets the procedural flagstones.
    if (!texturas || (plano && !con_losa)) {
        ROUGHNESS = 0.95;
        if (plano) {
            vec2 celda = p.xz / 3.0;
            vec2 f = fract(celda) * 3.0;
            float junta = step(min(min(f.x, f.y), min(3.0 - f.x, 3.0 - f.y)), 0.09);
            vec3 c = losa * (1.0 + (n - 0.5) * 0.2);
            ALBEDO = mix(c, c * 0.6, junta);
            return;
        }
        vec3 c = mix(hierba, hierba2, n);
        c = mix(c, tierra, smoothstep(0.12, 0.28, s));
        c = mix(c, tierra, 0.55 * smoothstep(0.66, 0.82, ruido(p.xz / 22.0)));
        float cam = camino_en(p.xz, b);
        vec3 sc = sendero_col;
        sc = mix(sc, sc * 0.78, step(0.84, ruido(p.xz / 0.14)));
        c = mix(c, sc, cam);
        c = mix(c, roca, max(smoothstep(0.30, 0.45, s), 0.85 * b));
        c = mix(c, fuera_col, 0.75 * o);
        ALBEDO = c;
        return;
    }

    Muestra m;
    float peso_roca = 0.0;
    if (plano) {
        Muestra a = capa(4, p.xz / 4.5, tinte_losa, false);
        Muestra g = capa(4, p.xz / 11.0 + vec2(0.37, 0.71), tinte_losa, false);
        m = mezcla(a, g, ruido(p.xz / 17.0));
        m.alb *= mix(0.82, 1.14, ruido(p.xz / 60.0));
    } else {
        m = capa(0, p.xz / 4.0, tinte_suelo, recolorear);
        if (ligero) {
            m.alb *= 0.85 + 0.3 * n;
        } else {
            Muestra grande = capa(0, p.xz / 11.0, tinte_suelo, recolorear);
            m = mezcla(m, grande, ruido(p.xz / 14.0));
            vec2 q = p.xz / 22.0;
            if (manchas_giradas) {
                float ca = cos(0.65), sa = sin(0.65);
                q = mat2(ca, -sa, sa, ca) * q;
                q += (vec2(ruido(q * 1.7), ruido(q * 1.7 + 9.1)) - 0.5) * 1.4;
            }
            float mancha = 0.85 * smoothstep(0.58, 0.78, ruido(q));
            m = mezcla(m, capa(1, p.xz / 4.0, tinte_var, recolorear), mancha);
        }
        float t = smoothstep(0.12, 0.28, s);
        t = max(t, camino_en(p.xz, b));
        if (usa_playa)
            t = max(t, 1.0 - smoothstep(nivel_agua + 0.45, nivel_agua + 1.3, p.y));
        m = mezcla(m, capa(2, p.xz / 3.0, tinte_tierra, false), t);

        Muestra r = capa(3, p.xz / 5.0, tinte_roca, false);
        if (!ligero) {
            vec3 w = pow(abs(nw), vec3(4.0));
            w /= max(w.x + w.y + w.z, 0.0001);
            vec3 ax = texture(capa_alb, vec3(p.zy / 5.0, 3.0)).rgb * tinte_roca;
            vec3 az = texture(capa_alb, vec3(p.xy / 5.0, 3.0)).rgb * tinte_roca;
            r.alb = ax * w.x + r.alb * w.y + az * w.z;
        }
        float alto = smoothstep(roca_desde - 0.6, roca_desde + 0.6, p.y);
        float tr = max(max(smoothstep(0.30, 0.45, s), 0.85 * b), alto);
        peso_roca = tr;
        r.alb *= 1.0 + 0.25 * alto * (1.0 - smoothstep(0.1, 0.3, s));
        m = mezcla(m, r, tr);
        vec3 fuera = fuera_col * (0.8 + 0.4 * n);
        m.alb = mix(m.alb, fuera, 0.6 * o);
    }

    vec3 emision = vec3(0.0);
    if (nivel_calor > -9999.0) {
        float banda = mix(1.6, 3.2, n);
        float calor = 1.0 - smoothstep(0.0, banda, p.y - nivel_calor);
        emision += vec3(1.0, 0.26, 0.03) * 1.3 * calor;
        float cerca = 1.0 - smoothstep(0.0, 12.0, p.y - nivel_calor);
        m.alb *= 1.0 - 0.6 * cerca * peso_roca;
    }
    if (usa_vetas && !ligero && nw.y > 0.6) {
        vec2 v = vetas_en(p.xz);
        float zona = smoothstep(0.6, 0.75, ruido(p.xz / 29.0)) * smoothstep(0.6, 0.85, nw.y);
        float pulso = 1.0 + 0.15 * sin(TIME * 1.3);
        m.alb *= 1.0 - zona * max(v.x, v.y * 0.5);
        emision += zona * pulso * (veta_col * 1.7 * v.x + veta_col * veta_col * 0.35 * v.y);
    }

    // Tangent space of a ground sampled by world x and z.
    vec3 t_x = normalize(vec3(1.0, 0.0, 0.0) - nw * nw.x);
    vec3 t_z = normalize(cross(t_x, nw));
    NORMAL = normalize(t_x * m.nrm.x - t_z * m.nrm.y + nw * max(m.nrm.z, 0.05));
    ALBEDO = m.alb;
    ROUGHNESS = clamp(m.rgh, 0.35, 1.0);
    EMISSION = emision;
}
)GLSL";

}  // namespace tolvane
