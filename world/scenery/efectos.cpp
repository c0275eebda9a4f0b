/*
 * Turns effect shader text into shared programs, hands out a new material for each piece, and ends
 * an effect's node by a fade tween or a timer. _material registers the global textures, gets the
 * program from _shader, and applies the render state that was read from the text's marker lines
 * when the program was built. _orbe builds a glow on such a material; _mota places one in the
 * scene and passes it to _apagar, which fades and frees it. The program cache, the render-state
 * table and the random generator are function-local statics that last for the process.
 */
#include "world/scenery/efectos.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "core/game_config.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/core/variant.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos_glsl.h"
#include "world/scenery/efectos_jefe.h"

namespace tolvane {

using efectos_glsl::PEGAR_AL_SUELO;
using efectos_glsl::RUIDO;
using efectos_glsl::unir;

// color_clase falls through to the last table entry, so a class added after "mob" would change the
// fallback colour; this stops the build instead.
static_assert(Efectos::COLOR_CLASE_FX.back().clase == "mob", "unknown classes fall back to mob");

// Names are compared exactly, so "Guardian" with a capital gets the last entry's colour.
engine::Color Efectos::color_clase(std::string_view clase) {
    for (const auto& c : COLOR_CLASE_FX)
        if (c.clase == clase) return c.color;
    return COLOR_CLASE_FX.back().color;
}

// With no GameConfig the answer is false, so effects take the non-touch path.
bool Efectos::movil() {
    const GameConfig* cfg = GameConfig::get();
    return cfg && cfg->es_movil();
}

// With ground at 3 m and alto 0.8, a point at y 2 rises to 3.8 and one at y 5 stays. Only x and z
// need to be finite for the height lookup.
engine::Vector3 Efectos::sobre_suelo(engine::Vector3 p, float alto) {
    const Terreno* t = EfectosJefe::suelo.get();
    if (!t || !std::isfinite(p.x) || !std::isfinite(p.z)) return p;
    p.y = std::max(p.y, float(t->altura(p.x, p.z)) + alto);
    return p;
}

// --- shader pieces ------------------------------------------------------------------------------
// A uniform's default is written after its declaration as "// = value" (GLSL ES has no uniform
// initialisers); _shader reads it into the shader's defaults.

namespace {

constexpr auto ONDA = unir(RUIDO, PEGAR_AL_SUELO, R"GLSL(
uniform vec4 color;
uniform float t;  // = 0
uniform float grosor;  // = 0.1
uniform float relleno;  // = 0.3
uniform float rayos;  // = 0
uniform float fundido;  // = 1
void fragment() {
    vec2 p = UV * 2.0 - 1.0;
    float r = length(p);
    float ang = atan(p.y, p.x);
    float n = ruido(vec2(ang * 4.0, r * 9.0 - TIME * 3.0));
    float frente = max(t, 0.0001);
    float aro = 1.0 - smoothstep(0.0, max(grosor, 0.0001), abs(r - t));
    float lleno = relleno * (1.0 - smoothstep(0.0, frente, r)) * mix(0.35, 1.0, n);
    float radios = r < t ? rayos * (1.0 - r) * pow(abs(sin(7.0 * ang + 2.0 * TIME)), 10.0) : 0.0;
    float a = clamp((aro * mix(0.55, 1.25, n) + lleno + radios) * fundido, 0.0, 1.0);
    // The inscribed disc only.
    ALPHA = r <= 1.0 ? a * color.a : 0.0;
    ALBEDO = color.rgb * mix(0.9, 1.6, aro);
}
)GLSL");

// perfil is 1 on the axis and 0 at both sides. Halfway out it is 0.5, where the core is down to
// about 0.008 and the halo still holds about 0.33. A positive vel moves the noise toward UV.y 0,
// the far end.
constexpr auto HAZ = unir("#define ADITIVO\n", RUIDO, R"GLSL(
uniform vec4 color;
uniform float fundido;  // = 1
uniform float vel;  // = 8
// Across the beam is UV.x; along it UV.y, whose 0 is the far end of the beam mesh that _haz builds.
void fragment() {
    float perfil = 1.0 - abs(UV.x * 2.0 - 1.0);
    float nucleo = pow(perfil, 7.0);
    float halo = pow(perfil, 1.6);
    float fuerza = mix(0.3, 1.0, ruido(vec2(UV.x * 3.0, UV.y * 24.0 + TIME * vel)));
    ALBEDO = mix(color.rgb, vec3(1.0), nucleo) * 2.2;
    ALPHA = clamp(1.2 * nucleo + halo * fuerza, 0.0, 1.0) * fundido * color.a;
}
)GLSL");

// Faces the camera at its node's scale (the material's billboard).
constexpr char BRILLO[] = R"GLSL(#define CARA_A_CAMARA
uniform vec4 color;
uniform float fundido;  // = 1
uniform float nucleo;  // = 0.22
void fragment() {
    float r = length(UV * 2.0 - 1.0);
    float halo = pow(max(1.0 - r, 0.0), 2.2);
    float centro = 1.0 - smoothstep(0.0, max(nucleo, 0.0001), r);
    ALPHA = clamp(0.7 * halo + 0.85 * centro, 0.0, 1.0) * fundido * color.a;
    ALBEDO = mix(color.rgb, vec3(1.0, 1.0, 0.95), 0.75 * centro) * (1.0 + 0.7 * centro);
}
)GLSL";

}  // namespace

const char* const Efectos::_RUIDO = RUIDO;
const char* const Efectos::_PEGAR_AL_SUELO = PEGAR_AL_SUELO;
// The joined texts have static storage, so these pointers hold for the process.
const char* const Efectos::SH_ONDA = ONDA.data();
const char* const Efectos::SH_HAZ = HAZ.data();
const char* const Efectos::SH_BRILLO = BRILLO;

// --- materials -----------------------------------------------------------------------------------

namespace {

// The render state a shader's marker lines ask for, read once when its text is first compiled.
struct Modo {
    bool aditivo = false;
    bool una_cara = false;
    bool cara_a_camara = false;
};

// Keyed by bare address, which is sound because _shaders keeps a reference to every shader listed
// here, so no address is reused.
std::unordered_map<const engine::Shader*, Modo>& modos() {
    static std::unordered_map<const engine::Shader*, Modo> m;
    return m;
}

// The marker must have its line to itself, blanks aside: "#define ADITIVO 1" and "// #define
// ADITIVO" do not count. nombre goes into the pattern unescaped, so it must be a plain word.
bool marca(const std::string& codigo, const char* nombre) {
    const std::regex re(std::string("(^|\\n)[ \\t]*#define[ \\t]+") + nombre +
                        "[ \\t]*(\\r?\\n|$)");
    return std::regex_search(codigo, re);
}

}  // namespace

std::unordered_map<std::string, engine::ShaderRef>& Efectos::_shaders() {
    static std::unordered_map<std::string, engine::ShaderRef> cache;
    return cache;
}

engine::ShaderRef Efectos::_shader(const std::string& codigo) {
    auto& cache = _shaders();
    if (auto it = cache.find(codigo); it != cache.end()) return it->second;
    auto sh = engine::Shader::create("efecto", codigo);
    // Effect conventions: an opaque white tint and no fade until a material says otherwise.
    sh->set_default("color", engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Set before the scan below, so that a default noted in the text for fundido comes last.
    sh->set_default("fundido", 1.0);
    sh->set_srgb("color");  // as the ground and the standard material take their colours
    // Each piece fades alone yet batches with its kin: tint and fade travel per instance.
    sh->set_instance_parameter("color");
    sh->set_instance_parameter("fundido");
    // For "uniform float grosor;  // = 0.1" the groups are "grosor" and "0.1". Only float uniforms
    // match.
    static const std::regex defecto(
        "uniform[ \\t]+float[ \\t]+(\\w+)[ \\t]*;[ \\t]*//[ \\t]*=[ \\t]*([-+0-9.eE]+)");
    for (std::sregex_iterator it(codigo.begin(), codigo.end(), defecto), fin; it != fin; ++it) {
        char* resto = nullptr;
        const std::string texto = (*it)[2].str();
        const double v = std::strtod(texto.c_str(), &resto);
        // The pattern also admits runs such as "1-2", which strtod reads only in part, and
        // "1e999", which overflows to infinity; both are skipped.
        if (resto && *resto == '\0' && std::isfinite(v)) sh->set_default((*it)[1].str(), v);
    }
    // Any other path that caches a shader must fill this table too, or _material's lookup inserts
    // a plain Modo and the markers have no effect.
    modos()[sh.get()] =
        Modo{marca(codigo, "ADITIVO"), marca(codigo, "UNA_CARA"), marca(codigo, "CARA_A_CAMARA")};
    cache.emplace(codigo, sh);
    return sh;
}

std::shared_ptr<engine::ShaderMaterial> Efectos::_material(const std::string& codigo,
                                                           engine::Color color) {
    asegurar_globales();
    engine::ShaderRef sh = _shader(codigo);
    const Modo modo = modos()[sh.get()];
    // Never shared between pieces: _apagar writes fundido on the material itself, so two nodes
    // holding the same one would fade together.
    auto m = engine::ShaderMaterial::create(sh);
    m->unshaded = true;
    m->transparent = true;
    // Overlapping translucent pieces would cut holes in one another if they wrote depth.
    m->depth_write = false;
    m->cast_shadow = false;
    m->blend_mode = modo.aditivo ? engine::Material::BLEND_ADD : engine::Material::BLEND_MIX;
    m->cull_mode = modo.una_cara ? engine::Material::CULL_BACK : engine::Material::CULL_DISABLED;
    if (modo.cara_a_camara) m->billboard = engine::Material::BILLBOARD_ENABLED;
    m->set_shader_parameter("color", color);
    return m;
}

std::shared_ptr<engine::StandardMaterial3D> Efectos::_mat(engine::Color color, bool aditivo) {
    auto m = engine::StandardMaterial3D::create();
    m->name = "efecto";
    m->albedo_color = color;
    m->unshaded = true;
    // _apagar fades this kind of material by lowering albedo_color.a, which needs alpha
    // transparency to show.
    m->set_transparency(engine::StandardMaterial3D::TRANSPARENCY_ALPHA);
    m->blend_mode = aditivo ? engine::Material::BLEND_ADD : engine::Material::BLEND_MIX;
    m->cull_mode = engine::Material::CULL_DISABLED;
    m->depth_write = false;
    m->cast_shadow = false;
    return m;
}

// --- lifetime ------------------------------------------------------------------------------------

void Efectos::_apagar(engine::Node3D* nodo, const engine::MaterialRef& mat, float dura,
                      float crecer) {
    if (!nodo) return;
    // Must come before the std::max below, which returns its first argument when that is NaN.
    if (!std::isfinite(dura) || !std::isfinite(crecer)) {
        // Fading over no time ends the effect now rather than leaving it up for good.
        engine::log_warning("[Efectos] Fundido de duración o escala no finita; se borra ya.");
        nodo->queue_free();
        return;
    }
    dura = std::max(dura, 0.0f);
    auto tw = nodo->create_tween();
    // The interval, fade and scaling run side by side, so the whole lasts dura and not the sum of
    // the three.
    tw->set_parallel(true);
    // The interval keeps the length when there is nothing to animate.
    tw->tween_interval(dura);
    // This fade starts from 1 whatever fundido was, while the standard material's starts from its
    // present alpha. The lambdas hold the material, keeping it alive as long as the tween. A null
    // mat matches neither branch, leaving just the wait and the scaling.
    if (auto sm = std::dynamic_pointer_cast<engine::ShaderMaterial>(mat)) {
        tw->tween_property<float>(
            nodo, [sm](const float& f) { sm->set_shader_parameter("fundido", f); }, 1.0f, 0.0f,
            dura);
    } else if (auto st = std::dynamic_pointer_cast<engine::StandardMaterial3D>(mat)) {
        tw->tween_property<float>(
            nodo, [st] { return st->albedo_color.a; },
            [st](const float& a) { st->albedo_color.a = a; }, 0.0f, dura);
    }
    // The target is fixed here from the present scale: scale 2 with crecer 0.3 ends at 0.6.
    if (crecer != 1.0f) {
        tw->tween_property<engine::Vector3>(
            nodo, [nodo] { return nodo->get_scale(); },
            [nodo](const engine::Vector3& s) { nodo->set_scale(s); }, nodo->get_scale() * crecer,
            dura);
    }
    // Ends the parallel group, so the callback waits for it; otherwise the node would be freed as
    // the fade begins.
    tw->chain();
    tw->tween_callback({nodo, [nodo] { nodo->queue_free(); }});
}

void Efectos::_borrar_en(engine::Node* padre, engine::Node* nodo, float segundos) {
    if (!padre || !nodo) return;
    // The node may still be outside the tree, so its parent's tree and then the global one stand
    // in.
    engine::SceneTree* arbol = nodo->get_tree() ? nodo->get_tree() : padre->get_tree();
    if (!arbol) arbol = engine::SceneTree::get();
    if (!arbol) {
        engine::log_warning("[Efectos] Sin árbol de escena para borrar un efecto; se queda.");
        return;
    }
    if (!std::isfinite(segundos)) {
        engine::log_warning("[Efectos] Borrado con una espera no finita; se borra ya.");
        segundos = 0.0f;
    }
    // A negative wait counts as 0.
    auto timer = arbol->create_timer(std::max(segundos, 0.0f));
    // Owned by neither node: the weak handles turn the step into nothing once either is gone.
    timer->timeout.connect(
        nullptr, [p = engine::Weak<engine::Node>(padre), n = engine::Weak<engine::Node>(nodo)] {
            // Once padre is gone nothing is freed here, even if nodo was moved elsewhere and lives
            // on.
            if (!p) return;
            if (engine::Node* x = n.get()) x->queue_free();
        });
}

// --- primitives ----------------------------------------------------------------------------------

std::unique_ptr<engine::MeshInstance3D> Efectos::_orbe(float radio, engine::Color color) {
    // The finite test is needed because NaN <= 0 is false.
    if (!std::isfinite(radio) || radio <= 0.0f) {
        engine::log_warning("[Efectos] Orbe de radio no válido; no se crea.");
        return nullptr;
    }
    // The halo reaches zero at half the side, 1.3 times radio: a radio of 0.2 gives a 0.52 m
    // square that glows out to 0.26 m.
    const float lado = 2.6f * radio;
    auto orbe = std::make_unique<engine::MeshInstance3D>("Orbe");
    orbe->set_mesh(engine::PrimitiveMeshes::mesh(engine::PrimitiveMeshes::quad({lado, lado}),
                                                 nullptr, "orbe"));
    // _mota reads the material back from this override to fade it.
    orbe->set_material_override(_material(SH_BRILLO, color));
    orbe->set_cast_shadows(false);
    return orbe;
}

engine::Rng& Efectos::_azar() {
    // The first call takes one draw from the global generator, which shifts that generator's later
    // sequence.
    static engine::Rng azar(engine::global_rng().randi());
    return azar;
}

void Efectos::_mota(engine::Node3D* padre, engine::Vector3 p, engine::Color color, float tam) {
    if (!padre) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(tam)) {
        engine::log_warning("[Efectos] Mota en un punto o de un tamaño no finito; no se crea.");
        return;
    }
    auto orbe = _orbe(tam, color);
    // _orbe has already warned about a zero or negative tam.
    if (!orbe) return;
    engine::Rng& rng = _azar();
    // Braces evaluate left to right, so a seeded generator gives x, y and z in a fixed order; the
    // lifetime is the fourth draw.
    const engine::Vector3 desvio{float(rng.randf_range(-0.08, 0.08)),
                                 float(rng.randf_range(-0.08, 0.08)),
                                 float(rng.randf_range(-0.08, 0.08))};
    // Taken before the move below, which leaves orbe empty.
    engine::MaterialRef mat = orbe->get_material_override();
    auto* mota = static_cast<engine::MeshInstance3D*>(padre->add_child(std::move(orbe)));
    // Set after add_child, since a world position depends on the parent's transform.
    mota->set_global_position(p + desvio);
    _apagar(mota, mat, float(rng.randf_range(0.18, 0.32)), 0.3f);
}

}  // namespace tolvane
