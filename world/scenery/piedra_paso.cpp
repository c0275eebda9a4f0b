/*
 * Assembles a glowing stone from a base model, a floating sphere, two tilted rings, a halo, a rune
 * disc, a light and sparks, and animates it between unlit and lit. One number, _fuerza, ties the
 * parts together: encender picks the goal, _process moves the number towards it at a fixed rate,
 * and _aplicar copies it into the materials and visibility flags. The parts are built once, from
 * _ready; until then encender just records the wish, and _process does nothing. The light is the
 * exception, easing on its own so that a flash can fade separately.
 */
#include "world/scenery/piedra_paso.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/3d/primitive_meshes.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/io/resource_loader.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::Color;
using engine::Vector3;

namespace {

// A uniform's default follows its declaration as "// = value" (read by Efectos::_shader).
constexpr char ANILLO[] = R"GLSL(#define ADITIVO
uniform vec4 color;
uniform float fuerza;  // = 1
uniform float radio;  // = 0.42
uniform float ancho;  // = 0.035
uniform float velocidad;  // = 0.35
uniform float colas;  // = 2
void fragment() {
    vec2 d = UV - 0.5;
    float r = length(d);
    float n = max(colas, 1.0);
    float w = max(ancho, 0.0001);
    // 0 at a head, growing behind it up to the next one; heads run the way `velocidad` says.
    float vuelta = atan(d.y, d.x) / 6.2831853;
    float detras = fract((TIME * velocidad / n - vuelta) * n * sign(velocidad + 1e-6));
    float cola = pow(1.0 - detras, 3.0);
    float banda = exp(-pow((r - radio) / w, 2.0));
    float halo = exp(-pow((r - radio) / (4.0 * w), 2.0));
    float borde = clamp((0.5 - r) / max(0.5 - radio, 0.001), 0.0, 1.0);
    float a = (banda * (0.3 + 0.7 * cola) + 0.18 * halo) * borde;
    ALBEDO = color.rgb * 2.2;
    ALPHA = clamp(a, 0.0, 1.0) * fuerza * color.a;
}
)GLSL";

// r reaches 1 at the middle of each side, where the halo is already 0, so the quad's edges do not
// show. The pulse repeats every 2.4 s and swings by 15 percent; at its peak the centre has 0.75 *
// 1.15 = 0.86, still below the clamp.
constexpr char RESPLANDOR[] = R"GLSL(#define ADITIVO
#define CARA_A_CAMARA
uniform vec4 color;
uniform float fuerza;  // = 1
void fragment() {
    float r = length(UV * 2.0 - 1.0);
    float halo = pow(max(1.0 - r, 0.0), 2.2);
    float pulso = 1.0 + 0.15 * sin(TIME * 6.2831853 / 2.4);
    ALBEDO = color.rgb * 1.6;
    ALPHA = clamp(0.75 * halo * pulso, 0.0, 1.0) * fuerza * color.a;
}
)GLSL";

// Two circles at radii 0.93 and 0.78 with tick marks in the band between them, turning once in 50
// s. A slot is blank when its number modulo 7 is 6, so slots 6, 13, 20 and so on separate the
// groups. brillo runs through two full waves around the circle, because 12.566 is twice a full
// turn.
constexpr char RUNAS[] = R"GLSL(#define ADITIVO
uniform vec4 color;
uniform float fuerza;  // = 1
float aro(float r, float en, float grueso) {
    return exp(-pow((r - en) / grueso, 2.0));
}
void fragment() {
    vec2 p = UV * 2.0 - 1.0;
    float r = length(p);
    float vuelta = fract(atan(p.y, p.x) / 6.2831853 + TIME / 50.0);
    float aros = aro(r, 0.93, 0.012) + 0.7 * aro(r, 0.78, 0.01);
    // 42 slots around: 6 groups of 6 ticks, each group followed by an empty slot.
    float u = vuelta * 42.0;
    float hueco = step(6.0, mod(floor(u), 7.0));
    float marca = (1.0 - smoothstep(0.12, 0.2, abs(fract(u) - 0.5))) * (1.0 - hueco);
    marca *= smoothstep(0.81, 0.83, r) * (1.0 - smoothstep(0.88, 0.9, r));
    float brillo = 1.0 + 0.4 * sin(vuelta * 12.5663706 - TIME * 1.7);
    ALBEDO = color.rgb * 1.8;
    ALPHA = clamp((aros + 0.85 * marca) * brillo, 0.0, 1.0) * fuerza * color.a;
}
)GLSL";

// One ring's look and motion. lado is the side of its square; the line sits at 0.42 of that (the
// shader's default radio), so 5.4 gives a radius near 2.27. colas is the number of bright heads,
// and the sign of velocidad sets which way they run.
struct Anillo {
    float lado, velocidad, colas, ancho;
    Color color;
    float inclina_x, inclina_z;  // degrees
    float giro;                  // rad/s about the vertical
};
// The two rings run and turn in opposite senses. A head needs colas / |velocidad| seconds for a
// lap: 2 / 0.32 = 6.25 s on the first, 3 / 0.45 = 6.7 s on the second. The whole ring turns much
// more slowly, about 25 s for 0.25 rad/s.
constexpr auto ANILLOS = std::to_array<Anillo>({
    {5.4f, 0.32f, 2.0f, 0.03f, PiedraPaso::CIAN, 14.0f, -9.0f, 0.25f},
    {4.8f, -0.45f, 3.0f, 0.022f, PiedraPaso::ORO, -22.0f, 16.0f, -0.18f},
});

constexpr float LADO_RESPLANDOR = 2.4f;
constexpr float LADO_RUNAS = 4.4f;
constexpr float ALTO_RUNAS = 0.06f;
// At or below this strength the rings and runes are hidden outright instead of being drawn almost
// transparent.
constexpr float VISIBLE = 0.01f;
// A full turn in radians. Angles are wrapped by it so that they stay small and keep their float
// precision over a long session.
constexpr float VUELTA = 6.28318531f;

// The shared program of a text, with its strength travelling per instance like `color`.
std::shared_ptr<engine::ShaderMaterial> material(const char* codigo, Color color) {
    Efectos::_shader(codigo)->set_instance_parameter("fuerza");
    return Efectos::_material(codigo, color);
}

engine::MeshInstance3D* cuadro(engine::Node3D* padre, const char* nombre, engine::MeshArrays forma,
                               const char* codigo, Color color) {
    // The new node belongs to padre; the pointer returned is for access and must not be deleted.
    auto* m = padre->add_child<engine::MeshInstance3D>(nombre);
    m->set_mesh(engine::PrimitiveMeshes::mesh(std::move(forma), nullptr, nombre));
    m->set_material_override(material(codigo, color));
    m->set_cast_shadows(false);
    return m;
}

void fijar_fuerza(engine::MeshInstance3D* m, float f) {
    // A missing mesh, or one whose override is not a ShaderMaterial, is skipped without a word.
    if (!m) return;
    if (auto* sm = dynamic_cast<engine::ShaderMaterial*>(m->get_material_override().get()))
        sm->set_shader_parameter("fuerza", double(f));
}

}  // namespace

// Public handles to the texts in the unnamed namespace above; _montar builds its materials through
// them.
const char* const PiedraPaso::SH_ANILLO = ANILLO;
const char* const PiedraPaso::SH_RESPLANDOR = RESPLANDOR;
const char* const PiedraPaso::SH_RUNAS = RUNAS;

PiedraPaso::PiedraPaso(std::string name) : engine::Node3D(std::move(name)) {
    // From the effects' generator, so that tests fix it; stones do not bob in step.
    _reloj = float(Efectos::_azar().randf() * 10.0);
}

PiedraPaso::~PiedraPaso() = default;

void PiedraPaso::encender(bool si, bool destello) {
    _encendida = si;
    // Before the parts exist there is nothing to update: _luz and the meshes are not yet set. The
    // flag is enough, since _montar reads it.
    if (!_montada) return;
    // A flash applies to lighting up alone. The strength restarts from zero so the rings grow
    // again, while the light jumps to its peak and _process lets it sink. Without a flash the fade
    // continues from wherever it stands.
    if (destello && si) {
        _fuerza = 0.0f;
        _luz->energy = ENERGIA_DESTELLO;
    }
    // Applied at once so that the sparks switch, and a reset strength shows, without waiting for a
    // frame.
    _aplicar();
}

void PiedraPaso::_ready() {
    // The guard keeps a second _ready from adding a duplicate set of children.
    if (!_montada) _montar();
}

// Adds a scaled copy of a model as a child, or returns null when the file is absent or yields
// nothing. The stone works without its models, so users of the result have to test it.
engine::Node3D* PiedraPaso::_modelo(const char* ruta, float escala, const char* nombre) {
    if (!engine::ResourceLoader::exists(ruta)) {
        engine::log_warning(std::string("[PiedraPaso] Falta el modelo ") + ruta +
                            "; se deja fuera.");
        return nullptr;
    }
    engine::SceneTemplate::register_formats();
    const auto plantilla = engine::ResourceLoader::load<engine::SceneTemplate>(ruta);
    // The loader has already said why a file it found would not load.
    if (!plantilla || plantilla->empty()) return nullptr;
    // A fresh copy per stone, so its name, scale and motion do not touch the loaded template.
    std::unique_ptr<engine::Node3D> nodo = plantilla->instance();
    nodo->set_name(nombre);
    nodo->set_scale(Vector3(escala));
    // Ownership moves into the tree here; what is returned is a borrowed pointer.
    return static_cast<engine::Node3D*>(add_child(std::move(nodo)));
}

void PiedraPaso::_montar() {
    _montada = true;
    _base = _modelo(MODELO_BASE, ESCALA_BASE, "Base");
    _esfera = _modelo(MODELO_ESFERA, ESCALA_ESFERA, "Esfera");
    if (_esfera) _esfera->set_position({0.0f, ALTO_ESFERA, 0.0f});

    for (size_t i = 0; i < ANILLOS.size(); ++i) {
        const Anillo& a = ANILLOS[i];
        auto* m = cuadro(this, i == 0 ? "Anillo0" : "Anillo1",
                         engine::PrimitiveMeshes::plane({a.lado, a.lado}), SH_ANILLO, a.color);
        // The unchecked cast holds because cuadro has just installed a ShaderMaterial as the
        // override.
        auto* sm = static_cast<engine::ShaderMaterial*>(m->get_material_override().get());
        sm->set_shader_parameter("velocidad", double(a.velocidad));
        sm->set_shader_parameter("colas", double(a.colas));
        sm->set_shader_parameter("ancho", double(a.ancho));
        m->set_position({0.0f, ALTO_CENTRO, 0.0f});
        // The resting tilt. _process sets the whole rotation again each frame from the same two
        // angles plus the spin, so a change here alone would vanish after the first frame.
        m->set_rotation_degrees({a.inclina_x, 0.0f, a.inclina_z});
        _anillos[i] = m;
    }
    _resplandor = cuadro(this, "Resplandor",
                         engine::PrimitiveMeshes::quad({LADO_RESPLANDOR, LADO_RESPLANDOR}),
                         SH_RESPLANDOR, CIAN);
    _resplandor->set_position({0.0f, ALTO_CENTRO, 0.0f});
    _runas = cuadro(this, "Runas", engine::PrimitiveMeshes::plane({LADO_RUNAS, LADO_RUNAS}),
                    SH_RUNAS, CIAN);
    _runas->set_position({0.0f, ALTO_RUNAS, 0.0f});

    _luz = add_child<engine::OmniLight3D>("Luz");
    _luz->color = Color(0.45f, 0.85f, 1.0f);
    _luz->range = 7.0f;
    _luz->shadow_enabled = false;
    // Starts at the value _process steers towards, so a newly built stone shows no light fade:
    // 0.25 when unlit, 1.85 at full strength.
    _luz->energy = 0.25f + 1.6f * _fuerza;
    _luz->set_position({0.0f, ALTO_CENTRO, 0.0f});

    auto* c = add_child<engine::CPUParticles3D>("Chispas");
    // Two draws form a 64-bit seed, one for the low half and one for the high half. Taking them
    // from the effects' generator lets a fixed seed there govern the sparks too.
    c->set_seed(Efectos::_azar().randi() | (uint64_t(Efectos::_azar().randi()) << 32));
    c->amount = 36;
    c->lifetime = 2.6f;
    c->emission_shape = engine::CPUParticles3D::EMISSION_SPHERE;
    c->emission_sphere_radius = 1.3f;
    c->direction = {0.0f, 1.0f, 0.0f};
    c->spread = 35.0f;
    // Positive y, so sparks accelerate upwards. Over 2.6 s this adds 0.5 * 0.35 * 2.6² = 1.18 to
    // at most 0.4 * 2.6 = 1.04 from the launch; one born at the top of the sphere ends near 3.5
    // above the emitter.
    c->gravity = {0.0f, 0.35f, 0.0f};
    c->initial_velocity_min = 0.1f;
    c->initial_velocity_max = 0.4f;
    c->scale_amount_min = 0.6f;
    c->scale_amount_max = 1.4f;
    // sRGB colours like every effect colour; particle colours reach the shader as they are.
    c->color_ramp = {{0.0f, Color(0.5f, 0.95f, 1.0f, 1.0f).to_linear()},
                     {1.0f, Color(1.0f, 0.8f, 0.4f, 0.0f).to_linear()}};
    c->set_mesh(engine::PrimitiveMeshes::mesh(engine::PrimitiveMeshes::quad({0.07f, 0.07f}),
                                              nullptr, "chispa"));
    c->set_material_override(Efectos::_material_particula(true, true));
    c->set_cast_shadows(false);
    // Born up to 1.3 m around, they drift up to about 2.3 m in a life.
    c->visibility_aabb = engine::AABB{Vector3(-2.0f, -2.0f, -2.0f), Vector3(4.0f, 6.0f, 4.0f)};
    c->set_position({0.0f, ALTO_CENTRO - 0.2f, 0.0f});
    c->emitting = _encendida;
    _chispas = c;

    // Has to come last: _aplicar uses the rings, the runes and the sparks without testing for
    // null.
    _aplicar();
}

void PiedraPaso::_aplicar() {
    const bool se_ve = _fuerza > VISIBLE;
    for (auto* a : _anillos) {
        fijar_fuerza(a, _fuerza);
        a->set_visible(se_ve);
    }
    // The halo keeps a quarter of its strength when the stone is unlit and is not hidden like the
    // rings: _fuerza 0 gives 0.25, 0.5 gives 0.625, 1 gives 1.
    fijar_fuerza(_resplandor, 0.25f + 0.75f * _fuerza);
    fijar_fuerza(_runas, _fuerza);
    _runas->set_visible(se_ve);
    // Follows the switch and not the fading strength, so emission stops as soon as the stone is
    // turned off while the rest dims.
    _chispas->emitting = _encendida;
}

void PiedraPaso::_process(double delta) {
    // A NaN or infinite step would lodge in _reloj and the accumulated angles and spoil the later
    // frames, so such a step is dropped whole, as are zero and negative ones.
    if (!_montada || !std::isfinite(delta) || delta <= 0.0) return;
    const float dt = float(delta);
    _reloj += dt;

    const float meta = _encendida ? 1.0f : 0.0f;
    // Once the goal is reached the materials are left alone; they are rewritten only while the
    // strength is moving.
    if (std::abs(_fuerza - meta) > 0.001f) {
        const float paso = RITMO * dt;
        // Linear approach, with min and max stopping it exactly on the goal: from 0.98 with a step
        // of 0.05 it lands on 1, not 1.03. A full fade takes 1 / RITMO seconds.
        _fuerza = _fuerza < meta ? std::min(meta, _fuerza + paso) : std::max(meta, _fuerza - paso);
        _aplicar();
    }

    if (_esfera) {
        // The sphere still bobs when unlit, by 0.021 instead of 0.07, with a period of about 4.8
        // s. The height is computed from ALTO_ESFERA each time, so no drift builds up.
        const float alto = ALTO_ESFERA + 0.07f * (0.3f + 0.7f * _fuerza) * std::sin(1.3f * _reloj);
        _esfera->set_position({0.0f, alto, 0.0f});
        // The angle is accumulated because the speed varies with the strength, from 0.08 to 0.40
        // rad/s; multiplying the clock by the current speed would make the sphere jump during a
        // fade.
        _giro_esfera = std::fmod(_giro_esfera + (0.08f + 0.32f * _fuerza) * dt, VUELTA);
        _esfera->set_rotation(glm::angleAxis(_giro_esfera, Vector3(0.0f, 1.0f, 0.0f)));
    }
    for (size_t i = 0; i < ANILLOS.size(); ++i) {
        const Anillo& a = ANILLOS[i];
        // The rings keep turning while hidden. fmod keeps the sign, so the second ring, with its
        // negative giro, runs through negative angles.
        _giro_anillo[i] = std::fmod(_giro_anillo[i] + a.giro * dt, VUELTA);
        _anillos[i]->set_rotation_euler(
            {glm::radians(a.inclina_x), _giro_anillo[i], glm::radians(a.inclina_z)});
    }

    const float energia = 0.25f + 1.6f * _fuerza;
    // Closes a share of the remaining gap each frame, about 3 percent at 60 frames per second, so
    // a flash dies away smoothly. The cap at 1 matters for steps over 0.5 s, which would otherwise
    // shoot past the target.
    _luz->energy += (energia - _luz->energy) * std::min(1.0f, 2.0f * dt);
}

}  // namespace tolvane
