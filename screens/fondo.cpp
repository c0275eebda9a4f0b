/*
 * Shows a living 3D backdrop: a piece of a zone with its ground, nearby props, grass and drifting
 * leaves, seen by a slowly swaying camera, with an optional figure that the camera closes in on.
 * mostrar() only queues an empty root; the scene is built when that root enters the tree, and
 * _camara stays null until then. A figure asked for in between waits in _pendiente. After that
 * each frame runs _paso(), which advances the time and closeness and places camera, focus and
 * figure from them. quitar() forgets every node at once, though the nodes themselves are freed
 * later.
 */
#include "screens/fondo.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/game_config.h"
#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/io/json.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/hierba.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/mapa.h"
#include "world/scenery/terreno.h"
#include "world/scenery/velo.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::Vector3;

namespace {

constexpr float CAMPO_VISION = 50.0f;
constexpr float LEJOS = 260.0f;
// The sway and forward drift of the camera, far and near (radians, metres), their rates, and
// the target's height above the ground.
constexpr double VAIVEN[2] = {0.32, 0.12};
constexpr double AVANCE[2] = {3.0, 0.4};
// Radians per second: a full sway takes about 90 s (2 pi / 0.07) and a full drift about 140 s, so
// the two together repeat only after some 21 minutes.
constexpr double RITMO_VAIVEN = 0.07;
constexpr double RITMO_AVANCE = 0.045;
constexpr double ALTURA_OBJETIVO[2] = {1.5, 0.3};
// Without a figure the grass and the veil follow a point this far beyond the target.
constexpr double MAS_ALLA = 6.0;
// The figure faces the camera, a little turned.
constexpr double GIRO_FIGURA = M_PI + 0.25;

constexpr Vector3 HOJAS_DESDE{0.0f, 3.5f, 4.0f};  // from the focus
constexpr float HOJAS_VIDA = 9.0f;
constexpr engine::Vector2 HOJA{0.14f, 0.09f};

// Does not clamp k; the camera passes it through suave() first, which keeps it within 0 and 1.
double lerp(double a, double b, double k) {
    return a + (b - a) * k;
}

// Eases with zero slope at both ends, so the approach starts and stops softly: 0.25 gives 0.156,
// 0.5 gives 0.5.
double suave(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// The strip the camera looks along: from 4 behind the focus to 8 past the camera's far distance,
// which lies towards positive z, and 13 to each side. Props inside it could block the view.
bool en_pasillo(double x, double z) {
    return z > Fondo::FOCO.z - 4.0 && z < Fondo::FOCO.z + Fondo::DISTANCIA + 8.0 &&
           std::abs(x - Fondo::FOCO.x) < 13.0;
}

void preparar_entorno(engine::Environment& e) {
    e.background_mode = engine::Environment::BG_SKY;
    e.sky_top_color = Color(0.36f, 0.55f, 0.85f);
    e.sky_horizon_color = Color(0.8f, 0.78f, 0.7f);
    e.ground_horizon_color = Color(0.5f, 0.45f, 0.38f);
    e.ground_bottom_color = Color(0.2f, 0.17f, 0.14f);
    e.ambient_light_source = engine::Environment::AMBIENT_SKY;
    e.ambient_light_energy = 0.8f;
    e.reflected_light_source = engine::Environment::REFLECTION_SKY;
    e.tonemap_mode = engine::Environment::TONEMAP_FILMIC;
    e.fog_enabled = true;
    e.fog_light_color = Color(0.62f, 0.68f, 0.72f);
    e.fog_density = 0.0035f;
}

std::unique_ptr<engine::CPUParticles3D> crear_hojas(bool movil) {
    auto e = std::make_unique<engine::CPUParticles3D>("Hojas");
    e->amount = movil ? Fondo::HOJAS_MOVIL : Fondo::HOJAS;
    e->lifetime = HOJAS_VIDA;
    e->preprocess = HOJAS_VIDA;  // already falling at the first frame
    // Leaves live in world space, so moving the emitter would not drag along those already in the
    // air.
    e->local_coords = false;
    e->emission_shape = engine::CPUParticles3D::EMISSION_BOX;
    e->emission_box_extents = Vector3(16.0f, 4.0f, 12.0f);
    e->direction = Vector3(1.0f, -0.3f, 0.2f);
    e->spread = 30.0f;
    e->initial_velocity_min = 0.4f;
    e->initial_velocity_max = 1.1f;
    e->gravity = Vector3(0.0f, -0.12f, 0.0f);
    e->angular_velocity_min = -90.0f;
    e->angular_velocity_max = 90.0f;
    e->scale_amount_min = 0.6f;
    e->scale_amount_max = 1.3f;
    // Pairs of life fraction and colour. Alpha is 0 at both ends, so a leaf fades in over its
    // first 1.35 s of nine and fades out from 5.4 s on instead of popping.
    const std::pair<float, Color> rampa[] = {
        {0.0f, Color(1.0f, 0.85f, 0.4f, 0.0f)},
        {0.15f, Color(1.0f, 0.85f, 0.4f, 0.9f)},
        {0.6f, Color(0.75f, 0.9f, 0.45f, 0.8f)},
        {1.0f, Color(0.9f, 0.5f, 0.3f, 0.0f)},
    };
    // The colours above are written as seen on screen and converted to linear here.
    for (const auto& [t, c] : rampa) e->color_ramp.emplace_back(t, c.to_linear());
    e->set_mesh(
        engine::PrimitiveMeshes::mesh(engine::PrimitiveMeshes::quad(HOJA), nullptr, "hoja"));
    e->set_material_override(engine::CPUParticles3D::default_material());
    e->set_cast_shadows(false);
    // Nine seconds of drift and fall out of the emission box.
    e->visibility_aabb =
        engine::AABB(Vector3(-30.0f, -12.0f, -25.0f), Vector3(60.0f, 20.0f, 50.0f));
    e->set_position(Fondo::FOCO + HOJAS_DESDE);
    return e;
}

}  // namespace

Fondo::Fondo() : engine::Node("Fondo") {}

Fondo::~Fondo() = default;

// Without a configuration the full desktop amounts are used.
bool Fondo::_movil() const {
    const GameConfig* config = GameConfig::get();
    return config && config->es_movil();
}

void Fondo::mostrar() {
    // One backdrop at a time; a root still waiting to enter counts, since _escena is set before it
    // goes in.
    if (_escena) return;
    engine::SceneTree* arbol = get_tree();
    if (!arbol) {
        engine::log_warning("[Fondo] Sin árbol de escena; no hay fondo.");
        return;
    }
    auto raiz = std::make_unique<engine::Node3D>(ESCENA);
    engine::Node3D* r = raiz.get();
    _escena = r;
    // The root is compared with _escena because quitar() and a new mostrar() may both come before
    // it enters: then two roots arrive, and only the latest is built.
    r->tree_entered.connect(
        this,
        [this, r] {
            // Taken away before it went in: nothing to build.
            if (r != _escena) {
                r->queue_free();
                return;
            }
            _construir(r);
        },
        engine::CONNECT_ONE_SHOT);
    // Freed by anyone: forget it, as a quitar would.
    r->tree_exiting.connect(this, [this, r] {
        // An old root may leave after a new one has been shown; the comparison keeps it from
        // wiping the new one's pointers.
        if (r == _escena) {
            _escena = nullptr;
            _camara = nullptr;
            _foco = nullptr;
            _sol = nullptr;
            _hojas = nullptr;
            _hierba = nullptr;
            _cuerpo = nullptr;
            _clave_cuerpo.clear();
        }
    });
    // Deferred because the tree may be busy changing its children when this is called. Ownership
    // passes to the tree; r and _escena only point at the node.
    arbol->root()->add_child_deferred(std::move(raiz));
}

void Fondo::quitar() {
    if (_escena) {
        // Renamed so that a backdrop shown again in this frame keeps the name.
        _escena->set_name(std::string(ESCENA) + "Quitado");
        // The free is queued, but the pointers below are cleared now, so _process() stops at its
        // first check. _t, _cerca and _giro_cuerpo are left alone, and a later showing goes on
        // from them.
        if (_escena->is_inside_tree()) _escena->queue_free();
        // One still waiting to go in frees itself as it enters.
    }
    _escena = nullptr;
    _camara = nullptr;
    _foco = nullptr;
    _sol = nullptr;
    _hojas = nullptr;
    _hierba = nullptr;
    _cuerpo = nullptr;
    _clave_cuerpo.clear();
    _pendiente.reset();
}

std::string Fondo::clave_de(const std::string& clase, const Dictionary& equip, int genero) {
    // Sorted keys: the same equipment listed in another order is the same figure.
    return engine::vformat("%s|%d|%s", clase, genero, engine::JSON::stringify(equip, "", true));
}

// Replaces the figure, or removes it when the class is empty. The key makes repeated calls with
// the same figure free, so screens can call this on every refresh.
void Fondo::personaje(const std::string& clase, const Dictionary& equip, int genero) {
    if (genero != 0 && genero != 1) {
        engine::log_warning(engine::vformat("[Fondo] Género desconocido %d; se usa 0.", genero));
        // Corrected before the key is made, so an unknown value and 0 count as the same figure.
        genero = 0;
    }
    const std::string clave = clave_de(clase, equip, genero);
    if (clave == _clave_cuerpo) return;
    _clave_cuerpo = clave;
    if (_cuerpo) {
        _cuerpo->queue_free();
        _cuerpo = nullptr;
    }
    // The newest request wins: a figure still waiting is dropped, also when the new class is
    // empty.
    _pendiente.reset();
    if (clase.empty() || !_escena) {
        // Not shown: remember nothing, so the first figure of the next showing is built.
        if (!_escena) _clave_cuerpo.clear();
        return;
    }
    const Figura f{clase, equip, genero};
    // A camera means the scene is built and its ground loaded, so the figure can stand on it.
    // Otherwise _construir() creates it later.
    if (_camara)
        _crear_cuerpo(f);
    else
        _pendiente = f;
}

void Fondo::girar(double dx) {
    if (!std::isfinite(dx)) {
        engine::log_warning("[Fondo] Giro no finito; se ignora.");
        return;
    }
    // Adds up even with no figure, and is kept when the figure changes, so the next one stands at
    // the same angle.
    _giro_cuerpo += dx * GIRO_POR_UNIDAD;
    _colocar_cuerpo();
}

// Needs a built scene: the node goes under _escena and takes its height from _suelo.
void Fondo::_crear_cuerpo(const Figura& f) {
    auto* cuerpo = _escena->add_child<Cuerpo>("Figura");
    cuerpo->preparar_jugador(f.clase, f.genero);
    cuerpo->vestir(f.equip);
    _cuerpo = cuerpo;
    _colocar_cuerpo();
}

void Fondo::_colocar_cuerpo() {
    if (!_cuerpo || !_suelo) return;
    const double h = _suelo->altura(FOCO.x, FOCO.z);
    _cuerpo->set_position(Vector3(FOCO.x, float(h), FOCO.z));
    _cuerpo->set_rotation_euler(Vector3(0.0f, float(GIRO_FIGURA + _giro_cuerpo), 0.0f));
}

Dictionary Fondo::mapa_cercano(const Dictionary& mapa) {
    Dictionary copia;
    // Works on a copy because _construir() still gives the unfiltered map to the ground and the
    // grass.
    for (const auto& [k, v] : mapa) copia.set(k, v);
    if (!mapa.has("props")) return copia;
    engine::Array cerca;
    for (const engine::Variant& p : engine::record::list(mapa, "props")) {
        const Dictionary* d = p.as_dictionary();
        if (!d) continue;
        const engine::Array pos = engine::record::list(*d, "p");
        // A position needs two numbers, x and then z; an entry without them is dropped here.
        if (pos.size() < 2 || !pos[0].is_number() || !pos[1].is_number()) continue;
        const double x = pos[0].to_float(), z = pos[1].to_float();
        if (!std::isfinite(x) || !std::isfinite(z)) continue;
        // Keeps what lies within RADIO of the focus but outside the camera's strip.
        if (std::hypot(x - FOCO.x, z - FOCO.z) > RADIO || en_pasillo(x, z)) continue;
        cerca.push_back(p);
    }
    copia.set("props", cerca);
    return copia;
}

void Fondo::_construir(engine::Node3D* raiz) {
    const bool movil = _movil();
    auto entorno = engine::Environment::create();
    preparar_entorno(*entorno);
    raiz->add_child<engine::WorldEnvironment>("Entorno")->set_environment(entorno);

    auto* sol = raiz->add_child<engine::DirectionalLight3D>("Sol");
    sol->set_rotation_degrees(Vector3(-42.0f, 30.0f, 0.0f));
    sol->energy = 1.3f;
    sol->color = Color(1.0f, 0.94f, 0.84f);
    sol->shadow_enabled = true;
    sol->shadow_max_distance = movil ? SOMBRA_MOVIL : SOMBRA;
    _sol = sol;

    // A fixed map, when set, takes the place of the zone's own; the ground is loaded from the zone
    // either way.
    const Dictionary mapa = _mapa_fijo ? *_mapa_fijo : Mapa::cargar(ZONA);
    _suelo = Terreno::cargar(ZONA, TAMANO);
    // The map's water reads the ground's heights.
    _suelo->publicar_alturas();
    raiz->add_child(MallaSuelo::malla(*_suelo, false, false, mapa));
    Mapa::montar(raiz, mapa_cercano(mapa));

    // Created before the grass, which is handed this node to follow.
    _foco = raiz->add_child<engine::Node3D>("Foco");
    if (mapa.has("paleta")) {
        _hierba = raiz->add_child<Hierba>();
        _hierba->preparar(_suelo, mapa, _foco);
    }

    _camara = raiz->add_child<engine::Camera3D>("Camara");
    _camara->fov = CAMPO_VISION;
    _camara->far = LEJOS;
    _camara->make_current();

    _hojas = static_cast<engine::CPUParticles3D*>(raiz->add_child(crear_hojas(movil)));
    _hojas->step(0.0f);  // the pre-run now, so the first frame drawn has its leaves

    // Done once ground and camera exist, for a figure asked for before the scene was built.
    if (_pendiente) {
        const Figura f = std::move(*_pendiente);
        _pendiente.reset();
        _crear_cuerpo(f);
    }
    // The camera in place before the first frame is drawn.
    _paso(0.0);
}

// Works out the view from time and closeness alone, touching no node. k runs from 0, the wide
// view, to 1, close to the figure; without a ground the height counts as 0.
Fondo::Encuadre Fondo::encuadre(double t, double k, const Terreno* suelo) {
    // The sway reaches 0.32 radians, about 18 degrees, in the wide view and 0.12, about 7 degrees,
    // up close.
    const double giro = std::sin(RITMO_VAIVEN * t) * lerp(VAIVEN[0], VAIVEN[1], k);
    const double avance = std::sin(RITMO_AVANCE * t) * lerp(AVANCE[0], AVANCE[1], k);
    // The target slides sideways with the sway, up to about 0.63 m in the wide view and not at all
    // up close, where the figure must stay centred.
    const double x = FOCO.x + std::sin(giro) * 2.0 * (1.0 - k);
    // Drift moves the target along z, and the camera with it, since its position is measured from
    // the target.
    const double z = FOCO.z - avance;
    const double suelo_y = suelo ? suelo->altura(x, z) : 0.0;
    const double y = suelo_y + lerp(ALTURA_OBJETIVO[0], ALTURA_OBJETIVO[1], k);
    const double cabeceo = lerp(INCLINACION, INCLINACION_CERCA, k) * M_PI / 180.0;
    const double distancia = lerp(DISTANCIA, DISTANCIA_CERCA, k);
    // (0, 0, 1) pitched about x, then turned by the sway about the vertical.
    const double ax = std::cos(cabeceo) * std::sin(giro);
    // A negative pitch puts the camera above the target. The three parts form a unit vector, so
    // distancia is the true distance between them.
    const double ay = -std::sin(cabeceo);
    const double az = std::cos(cabeceo) * std::cos(giro);
    Encuadre e;
    e.objetivo = Vector3(float(x), float(y), float(z));
    e.camara =
        Vector3(float(x + ax * distancia), float(y + ay * distancia), float(z + az * distancia));
    // Slides from MAS_ALLA beyond the target back onto the target itself as k reaches 1.
    e.foco = Vector3(float(x), float(y), float(z - MAS_ALLA * (1.0 - k)));
    return e;
}

void Fondo::_paso(double dt) {
    _t += dt;
    const double hacia = _cuerpo ? 1.0 : 0.0;
    const double maximo = ACERCAR * dt;
    // Moves towards the goal by at most ACERCAR * dt and never past it, so _cerca stays between 0
    // and 1 and turns back smoothly if the figure goes midway. A dt of 0 changes nothing.
    _cerca = _cerca + std::clamp(hacia - _cerca, -maximo, maximo);
    const Encuadre e = encuadre(_t, suave(_cerca), _suelo.get());
    // Position first: look_at() aims from wherever the camera stands.
    _camara->set_position(e.camara);
    _camara->look_at(e.objetivo);
    _foco->set_position(e.foco);
    Velo::actualizar(_camara, e.foco);
    _colocar_cuerpo();
}

void Fondo::_process(double delta) {
    if (!_camara) return;
    // A NaN added to _t would stay there and spoil every later frame, so such a step is skipped
    // whole.
    if (!std::isfinite(delta) || delta < 0.0) return;
    _paso(delta);
}

}  // namespace tolvane
