/*
 * Assembles the visible surroundings of a zone from its record and its terrain, and returns
 * pointers to the main pieces. montar starts from a common daylight setup, then adds the ground,
 * the map's contents and the portals. Later steps overwrite the light and fog values of earlier
 * ones, so their order decides the final look. A flat zone without a map gets a provisional town,
 * drawn from a seed made of the zone id. The nodes belong to the scene; the result merely points
 * at them.
 */
#include "world/scene/entorno.h"

#include <cmath>

#include "core/game_config.h"
#include "engine/3d/mesh.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/rng.h"
#include "engine/gfx/view_3d_settings.h"
#include "engine/platform/os.h"
#include "world/scenery/abismo.h"
#include "world/scenery/ambiente.h"
#include "world/scenery/clima.h"
#include "world/scenery/efectos.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/mapa.h"
#include "world/scenery/terreno.h"

namespace tolvane {

using engine::Dictionary;
using engine::Environment;
using engine::Variant;
using engine::Vector3;

namespace {

// FNV-1a: a fixed hash, so a zone id seeds the same town on every build and machine.
uint64_t hash_zona(const std::string& id) {
    uint64_t h = 0xcbf29ce484222325ULL;
    // Read as unsigned, so bytes above 127 in an id do not sign-extend and alter the hash.
    for (unsigned char c : id) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// A portal's [x, z], or false when the entry has no two finite numbers there.
bool punto_xz(const Variant& v, float& x, float& z) {
    const engine::Array p = engine::record::list(v);
    if (p.size() < 2 || !p[0].is_number() || !p[1].is_number()) return false;
    // NAN as the fallback lets the finite check below catch a failed read too.
    const double dx = engine::record::real(p[0], NAN), dz = engine::record::real(p[1], NAN);
    if (!std::isfinite(dx) || !std::isfinite(dz)) return false;
    x = float(dx);
    z = float(dz);
    return true;
}

// A portal without a name is labelled with its "to" text.
std::string rotulo_portal(const Dictionary& p) {
    const std::string nombre = engine::record::text(p, "name");
    return nombre.empty() ? engine::record::text(p, "to") : nombre;
}

// A bad entry is skipped with a warning and the rest still go up. Therefore fuera can be shorter
// than the zone's list, and its indices need not match it.
void montar_portales(engine::Node3D& escena, const Dictionary& zona, const Terreno* suelo,
                     std::vector<engine::Node3D*>& fuera) {
    for (const Variant& v : engine::record::list(zona, "portals")) {
        const Dictionary p = engine::record::map(v);
        float x = 0.0f, z = 0.0f;
        if (!punto_xz(p.get("pos", Variant()), x, z)) {
            engine::log_warning("[Entorno] Portal sin posición válida; se omite.");
            continue;
        }
        const Variant cerrado = p.get("closed", false);
        // Stands on the terrain at that point, or at height 0 when the zone has none.
        const float y = suelo ? float(suelo->altura(x, z)) : 0.0f;
        // A real boolean true is needed to close a portal; a number or a text in "closed" leaves
        // it open.
        if (engine::Node3D* n = Efectos::portal(&escena, {x, y, z}, rotulo_portal(p),
                                                cerrado.is_bool() && cerrado.to_bool()))
            fuera.push_back(n);
    }
}

// Touch-or-phone: the view's multisampling off, and phones draw the 3D view smaller.
void ajustar_vista(const Entorno::Opciones& op) {
    // Without touch the current view settings stay as they are.
    if (!op.tactil) return;
    engine::View3DSettings v = engine::View3DSettings::get();
    v.msaa_samples = 0;
    if (op.movil) v.render_scale = Entorno::ESCALA_MOVIL;
    engine::View3DSettings::set(v);
}

}  // namespace

Entorno::Opciones Entorno::Opciones::del_juego() {
    const GameConfig* cfg = GameConfig::get();
    const bool movil = engine::OS::has_feature("mobile");
    // A mobile platform counts as touch as well. The game's own setting turns on just the touch
    // half, so multisampling goes off but the render scale is left alone.
    return {movil || (cfg && cfg->es_movil()), movil};
}

// The starting look that the later steps of montar adjust. It switches on ambient occlusion, fog
// and sun shadows, so whatever reduces them has to run after it.
void Entorno::entorno_base(Environment& e, engine::DirectionalLight3D& sol, Opciones op) {
    e.background_mode = Environment::BG_SKY;
    e.background_color = {0.1f, 0.12f, 0.15f};
    e.sky_top_color = {0.32f, 0.48f, 0.75f};
    e.sky_horizon_color = {0.72f, 0.7f, 0.66f};
    e.ground_horizon_color = {0.5f, 0.45f, 0.38f};
    e.ground_bottom_color = {0.2f, 0.17f, 0.14f};
    e.sun_angle_max = 30.0f;
    e.ambient_light_source = Environment::AMBIENT_SKY;
    e.ambient_light_energy = 0.75f;
    e.reflected_light_source = Environment::REFLECTION_SKY;
    e.tonemap_mode = Environment::TONEMAP_FILMIC;
    e.ssao_enabled = true;
    // The glow values below are written just when it is on; with touch they keep their defaults.
    e.glow_enabled = !op.tactil;
    if (e.glow_enabled) {
        e.glow_intensity = 0.3f;
        e.glow_bloom = 0.04f;
        e.glow_hdr_threshold = 1.35f;
    }
    e.fog_enabled = true;
    e.fog_light_color = {0.1f, 0.12f, 0.15f};
    e.fog_density = 0.004f;

    sol.set_rotation_degrees({-58.0f, 38.0f, 0.0f});
    sol.energy = 1.25f;
    sol.color = {1.0f, 0.96f, 0.88f};
    sol.shadow_enabled = true;
    sol.shadow_max_distance = SOMBRA_SOL;
}

// Overwrites part of the base look and relies on the rest: fog_enabled, for one, is not set here.
// The density rises from the base 0.004 to 0.02.
void Entorno::oscuridad_mazmorra(Environment& e, engine::DirectionalLight3D& sol) {
    e.background_mode = Environment::BG_COLOR;
    e.background_color = {0.02f, 0.02f, 0.025f};
    e.ambient_light_source = Environment::AMBIENT_COLOR;
    e.ambient_light_color = {0.6f, 0.65f, 0.75f};
    e.ambient_light_energy = 0.18f;
    e.reflected_light_source = Environment::REFLECTION_DISABLED;
    e.fog_light_color = {0.03f, 0.02f, 0.02f};
    e.fog_density = 0.02f;
    sol.energy = 0.25f;
}

Entorno::Resultado Entorno::montar(engine::Node3D& escena, const Dictionary& zona,
                                   const std::shared_ptr<Terreno>& suelo, Opciones op) {
    Resultado r;
    const std::string zona_id = engine::record::text(zona, "zone");

    auto env = Environment::create();
    auto sol = std::make_unique<engine::DirectionalLight3D>("Sol");
    entorno_base(*env, *sol, op);
    // The scene takes ownership here; r.sol is a plain pointer, valid as long as the scene keeps
    // the node.
    r.sol = static_cast<engine::DirectionalLight3D*>(escena.add_child(std::move(sol)));
    r.entorno = escena.add_child<engine::WorldEnvironment>("Entorno");
    r.entorno->set_environment(env);

    // Without a zone id the map stays empty, and the steps below that need one are passed over.
    if (!zona_id.empty()) r.mapa = Mapa::cargar(zona_id);

    if (suelo) {
        const std::string tipo = engine::record::text(zona, "ground");
        // "forja" counts as slabs too, and is also passed on its own to the mesh builder.
        const bool losas = tipo == "losa" || tipo == "forja";
        auto malla = MallaSuelo::malla(*suelo, losas, tipo == "forja", r.mapa);
        malla->set_name("Suelo");
        r.suelo = static_cast<engine::MeshInstance3D*>(escena.add_child(std::move(malla)));
    } else {
        engine::log_warning("[Entorno] Zona sin terreno; no hay suelo que mostrar.");
    }

    if (!r.mapa.empty()) {
        Mapa::montar(&escena, r.mapa);
        if (engine::Node* c = escena.get_node_or_null(Clima::CAIDA))
            r.caida = c->as<engine::Node3D>();
        r.caidas = Clima::caidas(&escena);
    }

    const bool abismo = r.mapa.has("abismo");
    // Needs the terrain as well, whose width it passes on. A map with "abismo" but no terrain
    // leaves r.abismo unset, yet still counts as an abyss for the darkness check below.
    if (abismo && suelo) r.abismo = Abismo::de_mapa(&escena, r.mapa, suelo->size().x);

    if (op.tactil) {
        // Must follow entorno_base, which turned ambient occlusion on and set the longer shadow
        // distance.
        env->ssao_enabled = false;
        r.sol->shadow_max_distance = SOMBRA_TACTIL;
    }
    ajustar_vista(op);

    Ambiente::aplicar(engine::record::text(r.mapa, "ambiente"), *env, *r.sol);

    // Runs after the map's ambience so that the dungeon's darkness has the last word. A dungeon
    // with an abyss keeps the look of its ambience.
    if (engine::record::text(zona, "kind") == "mazmorra" && !abismo)
        oscuridad_mazmorra(*env, *r.sol);

    montar_portales(escena, zona, suelo.get(), r.portales);

    if (suelo && suelo->plano() && r.mapa.empty())
        r.ciudad = ciudad_provisional(escena, zona_id, *suelo);
    return r;
}

// Scatters boxes and columns over the terrain, at most INTENTOS_CIUDAD of them, since attempts
// that fall in a clearing are dropped and not repeated. The same id and terrain size give the same
// town.
engine::Node3D* Entorno::ciudad_provisional(engine::Node3D& escena, const std::string& zona_id,
                                            const Terreno& suelo) {
    auto* ciudad = escena.add_child<engine::Node3D>(CIUDAD);
    auto mat = engine::StandardMaterial3D::create();
    mat->name = "ciudad_provisional";
    mat->albedo_color = COLOR_CIUDAD;
    // Unit shapes scaled per piece: one mesh each, so the renderer batches the whole town.
    auto caja = engine::Mesh::create("caja_provisional");
    caja->add_surface(engine::PrimitiveMeshes::box(Vector3(1.0f)), mat);
    auto cilindro = engine::Mesh::create("cilindro_provisional");
    cilindro->add_surface(engine::PrimitiveMeshes::cylinder(0.5f, 0.5f, 1.0f), mat);

    // Each draw below advances this generator, so adding, removing or reordering one changes every
    // provisional town.
    engine::Rng azar(hash_zona(zona_id));
    const engine::Vector2 tam = suelo.size();
    for (int i = 0; i < INTENTOS_CIUDAD; ++i) {
        // Every number of an attempt is drawn before it may be dropped, so the layout of one
        // attempt never depends on whether an earlier one stood.
        const bool es_caja = azar.randf() < 0.5;
        Vector3 medida;
        if (es_caja) {
            medida.x = float(azar.randf_range(1.5, 5.0));
            medida.y = float(azar.randf_range(1.0, 4.0));
            medida.z = float(azar.randf_range(1.5, 5.0));
        } else {
            const float radio = float(azar.randf_range(0.3, 0.8));
            medida.y = float(azar.randf_range(2.0, 6.0));
            // The shared cylinder has a radius of 0.5, so the scale is the diameter: a radius of
            // 0.4 needs 0.8.
            medida.x = medida.z = 2.0f * radio;
        }
        // The terrain is centred on the origin, and the y of its size is the extent along z.
        const float x = float(azar.randf_range(-tam.x * 0.5, tam.x * 0.5));
        const float z = float(azar.randf_range(-tam.y * 0.5, tam.y * 0.5));
        // Both clearings are measured to the centre of the piece, without counting its width.
        if (std::hypot(x, z) < CLARO_ORIGEN) continue;
        if (std::hypot(x - SALIDA.x, z - SALIDA.y) < CLARO_SALIDA) continue;
        auto* pieza = ciudad->add_child<engine::MeshInstance3D>(es_caja ? "Caja" : "Columna");
        pieza->set_mesh(es_caja ? caja : cilindro);
        pieza->set_scale(medida);
        // The shapes are centred on their own origin, so half the height lifts the base to the
        // ground: a 3 m box sits 1.5 m up.
        pieza->set_position({x, float(suelo.altura(x, z)) + medida.y * 0.5f, z});
    }
    return ciudad;
}

}  // namespace tolvane
