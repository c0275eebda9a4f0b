/*
 * Turns opaque and alpha-cut standard materials into shader materials that share one program, and
 * tells that program where the camera and the player stand. A conversion builds the program on
 * first use, copies the source's settings into a new veil and caches it, so later requests for
 * that source return the same object. The per-frame update writes two global vec3 parameters; the
 * vertex stage compares them with the instance's footprint to get one cut strength for the whole
 * prop, and the fragment stage discards pixels by it. Program and cache are function-local statics
 * that live until exit.
 */
#include "world/scenery/velo.h"

#include <cmath>
#include <unordered_map>

#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/gfx/shader_globals.h"

namespace tolvane {

using engine::ShaderGlobals;

// The vertex stage takes the point of the camera-player segment nearest the footprint's centre,
// then the signed distance from it to the footprint box, negative inside. With margen 4 the cut is
// 1 up to 2.5 m, 0.5 at 3.25 m and 0 from 4 m. The fragment stage discards a pixel whose Bayer
// threshold is below the cut: 0.5 drops the 8 cells holding 0 to 7, and 1 drops all 16, the
// highest threshold being 15.5 / 16. While both globals hold the same x and z, as when first
// registered, d is zero, the strict dot test fails and nothing is cut.
const char* const Velo::CODIGO = R"GLSL(
uniform vec4 albedo;
uniform sampler2D albedo_tex;
uniform bool usa_albedo;
uniform bool usa_recorte;
uniform float recorte;
uniform sampler2D normal_tex;
uniform bool usa_normal;
uniform float normal_fuerza;
uniform sampler2D rm_tex;
uniform bool usa_rugosidad;
uniform bool usa_metal;
uniform float rugosidad;
uniform float metalico;
uniform vec3 uv_escala;
uniform vec3 uv_desfase;
uniform vec3 cristal_color;
uniform float cristal_fuerza;
uniform bool usa_detalle;
uniform sampler2D detalle_alb;
uniform sampler2D detalle_nor;
uniform sampler2D detalle_rug;
uniform float detalle_escala;
uniform float detalle_media;
uniform float detalle_color;
uniform float detalle_relieve;
uniform float nieve;
uniform vec3 nieve_color;
uniform float margen;
uniform float cimientos;
uniform vec3 velo_jugador;
uniform vec3 velo_camara;

// Constant over an instance: its footprint decides it.
flat varying float corte;

const float BAYER[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

void vertex() {
    corte = 0.0;
    vec4 h = INSTANCE_CUSTOM;
    if (h.z > 0.0) {
        vec2 a = velo_camara.xz;
        vec2 b = velo_jugador.xz;
        vec2 d = b - a;
        // Only props on the camera's side of the player hide it.
        if (dot(h.xy - b, d) < 0.0) {
            float t = clamp(dot(h.xy - a, d) / max(dot(d, d), 0.0001), 0.0, 1.0);
            vec2 k = abs(a + t * d - h.xy) - h.zw;
            float dist = length(max(k, vec2(0.0))) + min(max(k.x, k.y), 0.0);
            corte = 1.0 - smoothstep(margen - 1.5, margen, dist);
        }
    }
}

void fragment() {
    if (corte > 0.0 && WORLD_POSITION.y > velo_jugador.y + cimientos) {
        ivec2 px = ivec2(FRAGCOORD.xy) & 3;
        if ((BAYER[px.y * 4 + px.x] + 0.5) / 16.0 < corte) discard;
    }
    vec2 uv = UV * uv_escala.xy + uv_desfase.xy;
    vec4 a = albedo;
    if (usa_albedo) {
        vec4 t = texture(albedo_tex, uv);
        a *= vec4(pow(t.rgb, vec3(2.2)), t.a);
    }
    if (usa_recorte && a.a < recorte) discard;
    vec3 alb = a.rgb;
    float rug = usa_rugosidad ? texture(rm_tex, uv).g * rugosidad : rugosidad;
    float met = usa_metal ? texture(rm_tex, uv).b * metalico : metalico;
    float cristal = cristal_fuerza > 0.0 ? smoothstep(0.06, 0.22, a.b - max(a.r, a.g)) : 0.0;

    vec3 n = normalize(WORLD_NORMAL);
    if (usa_detalle || usa_normal) {
        // Tangent frame from screen derivatives (meshes need not carry tangents); a surface
        // without texture coordinates gets any frame around its normal.
        vec3 dp1 = dFdx(WORLD_POSITION), dp2 = dFdy(WORLD_POSITION);
        vec2 du1 = dFdx(uv), du2 = dFdy(uv);
        vec3 tg = dp1 * du2.y - dp2 * du1.y;
        tg -= n * dot(n, tg);
        if (dot(tg, tg) < 1e-14)
            tg = abs(n.y) < 0.99 ? cross(vec3(0.0, 1.0, 0.0), n) : cross(vec3(1.0, 0.0, 0.0), n);
        tg = normalize(tg);
        vec3 bt = cross(n, tg);
        vec3 tn = vec3(0.0, 0.0, 1.0);
        if (usa_normal) {
            tn = texture(normal_tex, uv).rgb * 2.0 - 1.0;
            tn.xy *= normal_fuerza;
        }
        if (usa_detalle) {
            // Stone only: not on crystal, fading out on saturated (gold, cloth) and very dark
            // (iron, holes) colours.
            float hi = max(max(a.r, a.g), a.b), lo = min(min(a.r, a.g), a.b);
            float piedra = (1.0 - cristal) * (1.0 - smoothstep(0.18, 0.4, hi - lo)) *
                           smoothstep(0.08, 0.22, (a.r + a.g + a.b) / 3.0);
            if (piedra > 0.0) {
                vec3 p = WORLD_POSITION / max(detalle_escala, 0.001);
                vec3 w = pow(abs(n), vec3(4.0));
                w /= w.x + w.y + w.z + 1e-5;
                vec2 ux = p.zy, uy = p.xz, uz = p.xy;
                vec3 dc = texture(detalle_alb, ux).rgb * w.x + texture(detalle_alb, uy).rgb * w.y +
                          texture(detalle_alb, uz).rgb * w.z;
                float lum = dot(dc, vec3(0.299, 0.587, 0.114));
                alb *= mix(1.0, lum / max(detalle_media, 0.01), detalle_color * piedra);
                float dr = texture(detalle_rug, ux).g * w.x + texture(detalle_rug, uy).g * w.y +
                           texture(detalle_rug, uz).g * w.z;
                rug = mix(rug, dr, 0.5 * piedra);
                // Whiteout blend of the three projections into one world normal.
                vec3 nx = texture(detalle_nor, ux).rgb * 2.0 - 1.0;
                vec3 ny = texture(detalle_nor, uy).rgb * 2.0 - 1.0;
                vec3 nz = texture(detalle_nor, uz).rgb * 2.0 - 1.0;
                nx = vec3(nx.xy + n.zy, abs(nx.z) * n.x);
                ny = vec3(ny.xy + n.xz, abs(ny.z) * n.y);
                nz = vec3(nz.xy + n.xy, abs(nz.z) * n.z);
                vec3 nd = normalize(nx.zyx * w.x + ny.xzy * w.y + nz.xyz * w.z);
                vec3 tilt = (nd - n) * detalle_relieve * piedra;
                tn.xy += vec2(dot(tilt, tg), dot(tilt, bt));
            }
            tn.z = max(tn.z, 0.2);
        }
        tn = normalize(tn);
        NORMAL = normalize(tg * tn.x + bt * tn.y + n * max(tn.z, 0.01));
    }
    if (nieve > 0.0) {
        vec3 q = WORLD_POSITION;
        float ola = sin(q.x * 1.3 + sin(q.z * 0.7) * 2.0) * sin(q.z * 1.1) * 0.15;
        float s = smoothstep(0.25 + ola, 0.6 + ola, n.y) * clamp(nieve, 0.0, 1.0);
        alb = mix(alb, nieve_color, s);
        rug = mix(rug, 0.75, s);
    }
    if (cristal_fuerza > 0.0) {
        EMISSION = cristal_color * a.rgb * cristal * cristal_fuerza;
        rug = mix(rug, 0.12, cristal);
    }
    if (!FRONT_FACING) {
        // The inside of a cut prop reads as shadow.
        alb = a.rgb * 0.12;
        met = 0.0;
        rug = 1.0;
    }
    ALBEDO = alb;
    ROUGHNESS = rug;
    METALLIC = met;
}
)GLSL";

// Handed out by reference so that preparar() fills the very object that shader() and es_velo()
// read. Being a local static, it is constructed on the first call, whatever the order in which
// other files' statics start.
engine::ShaderRef& Velo::_programa() {
    static engine::ShaderRef programa;
    return programa;
}

namespace {

// Source -> veil material. The key holds the source alive, so no later material can take its
// address and be handed a stranger's veil; never emptied.
std::unordered_map<engine::MaterialRef, std::shared_ptr<engine::ShaderMaterial>>& cache() {
    static std::unordered_map<engine::MaterialRef, std::shared_ptr<engine::ShaderMaterial>> c;
    return c;
}

}  // namespace

// Adds just the names that are absent, so a position already published survives another call.
void Velo::declarar_globales() {
    // Checked by name: tests empty the registry between cases.
    for (const char* nombre : {JUGADOR, CAMARA})
        if (!ShaderGlobals::has(nombre))
            ShaderGlobals::add(nombre, ShaderGlobals::Kind::VEC3, engine::Vector3(0.0f));
}

// The early return rests on the program alone: if the registry is emptied later, this does not
// restore the globals, and actualizar() does it instead.
void Velo::preparar() {
    engine::ShaderRef& s = _programa();
    if (s) return;
    declarar_globales();
    s = engine::Shader::create("velo", CODIGO);
    // The fragment stage raises albedo_tex to the power 2.2 itself before multiplying, so the
    // plain colour has to reach it linear as well.
    s->set_srgb("albedo");
    using engine::Color;
    using engine::Vector3;
    // Values for a veil that sets nothing of its own: white, fully rough, not metallic, without
    // snow or glow. margen and cimientos come from the class constants, so the C++ figures and the
    // shader's stay in step.
    const std::pair<const char*, engine::Variant> por_defecto[] = {
        {"albedo", Color(1.0f, 1.0f, 1.0f, 1.0f)},
        {"recorte", 0.5},
        {"normal_fuerza", 1.0},
        {"rugosidad", 1.0},
        {"metalico", 0.0},
        {"uv_escala", Vector3(1.0f)},
        {"uv_desfase", Vector3(0.0f)},
        {"cristal_color", Color(0.4f, 0.7f, 1.0f)},
        {"cristal_fuerza", 0.0},
        {"detalle_escala", 2.5},
        {"detalle_media", 0.55},
        {"detalle_color", 0.6},
        {"detalle_relieve", 1.0},
        {"nieve", 0.0},
        {"nieve_color", Color(0.78f, 0.82f, 0.88f)},
        {"margen", double(MARGEN)},
        {"cimientos", double(CIMIENTOS)},
    };
    for (const auto& [nombre, valor] : por_defecto) s->set_default(nombre, valor);
    // Switches pick a program variant: a software rasteriser pays both sides of a branch.
    for (const char* b :
         {"usa_albedo", "usa_recorte", "usa_normal", "usa_rugosidad", "usa_metal", "usa_detalle"})
        s->set_specialized(b);
}

// A null pointer fails the cast and gives false. The test on the program matters before the first
// conversion: without it a shader material with no shader would match, null being equal to null.
bool Velo::es_velo(const engine::Material* m) {
    const auto* sm = dynamic_cast<const engine::ShaderMaterial*>(m);
    return sm && _programa() && sm->get_shader() == _programa();
}

// Rejects what cannot be veiled, then looks in the cache, and only then builds. The settings are
// copied once, so a change made to the source after its conversion does not reach the veil.
std::shared_ptr<engine::ShaderMaterial> Velo::material_de(const engine::MaterialRef& m) {
    // The cast gives null both for a null reference and for a material of another class, so one
    // test covers the two.
    auto fuente = std::dynamic_pointer_cast<engine::StandardMaterial3D>(m);
    if (!fuente) return nullptr;
    using T = engine::StandardMaterial3D;
    // Scissor and hash both become a plain threshold test in the shader. Scissor keeps its own
    // threshold; hash has none to copy and takes 0.5.
    const bool recortado = fuente->transparency == T::TRANSPARENCY_ALPHA_SCISSOR ||
                           fuente->transparency == T::TRANSPARENCY_ALPHA_HASH;
    // The shader either discards a pixel or writes it and never outputs an alpha, so a blended
    // source would turn solid. Any mode other than disabled, scissor or hash is refused too.
    if (fuente->is_transparent() ||
        (!recortado && fuente->transparency != T::TRANSPARENCY_DISABLED))
        return nullptr;
    // Looked up after the transparency test, so a source made transparent since its conversion
    // gets null rather than its old veil.
    if (auto it = cache().find(m); it != cache().end()) return it->second;

    preparar();
    auto v = engine::ShaderMaterial::create(_programa());
    v->name = "velo:" + fuente->name;
    v->cull_mode = engine::Material::CULL_DISABLED;  // the inside shows where a prop is cut
    v->set_shader_parameter("albedo", fuente->albedo_color);
    if (recortado) {
        v->set_shader_parameter("usa_recorte", true);
        v->set_shader_parameter("recorte", fuente->transparency == T::TRANSPARENCY_ALPHA_SCISSOR
                                               ? double(fuente->alpha_scissor_threshold)
                                               : 0.5);
    }
    if (fuente->albedo_texture) {
        v->set_shader_texture("albedo_tex", fuente->albedo_texture);
        v->set_shader_parameter("usa_albedo", true);
    }
    // Both are required: a texture left on a source whose normal mapping is switched off must not
    // bring the relief back.
    if (fuente->normal_enabled && fuente->normal_texture) {
        v->set_shader_texture("normal_tex", fuente->normal_texture);
        v->set_shader_parameter("usa_normal", true);
        v->set_shader_parameter("normal_fuerza", double(fuente->normal_scale));
    }
    // glTF packs roughness and metalness in one texture; the metallic one wins when both exist.
    if (fuente->roughness_texture) {
        v->set_shader_texture("rm_tex", fuente->roughness_texture);
        v->set_shader_parameter("usa_rugosidad", true);
    }
    // Has to follow the roughness block, because both write rm_tex and the last one stays. The
    // shader reads green for roughness and blue for metalness, each under its own switch, so a
    // source with just one of the two textures uses the plain number for the other.
    if (fuente->metallic_texture) {
        v->set_shader_texture("rm_tex", fuente->metallic_texture);
        v->set_shader_parameter("usa_metal", true);
    }
    // With a texture these are multipliers, without one the value itself: a green sample of 0.5
    // with roughness 0.8 gives 0.4.
    v->set_shader_parameter("rugosidad", double(fuente->roughness));
    v->set_shader_parameter("metalico", double(fuente->metallic));
    v->set_shader_parameter("uv_escala", fuente->uv1_scale);
    v->set_shader_parameter("uv_desfase", fuente->uv1_offset);
    // Stored under the reference as received, which is the one the lookup above uses.
    cache().emplace(m, v);
    return v;
}

// Both positions are checked before either is written, so a bad one leaves the previous pair whole
// instead of joining a new camera to an old player.
void Velo::actualizar(const engine::Node3D* camara, engine::Vector3 jugador) {
    // Repeated on each call because the registry can have been emptied while the program lives on,
    // and preparar() would then return early.
    declarar_globales();
    auto finito = [](engine::Vector3 p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    // The origin is a placeholder for a null camera; it is never published, since the write below
    // tests the pointer again.
    const engine::Vector3 ojo = camara ? camara->get_global_position() : engine::Vector3(0.0f);
    if (!finito(jugador) || (camara && !finito(ojo))) {
        engine::log_warning(
            "[Velo] Posición no finita de la cámara o del jugador; el velo no cambia.");
        return;
    }
    if (camara) ShaderGlobals::set(CAMARA, ojo);
    ShaderGlobals::set(JUGADOR, jugador);
}

}  // namespace tolvane
