/*
 * Puts one sample of the creature models, players, drops and effects into the scene behind a black
 * cover, so that their first use costs its time here and not during play. iniciar builds
 * everything in one call, then starts a flow that waits some frames, frees the bodies, fades the
 * cover and frees the node itself. Bodies hang from a holder that goes in one piece, while effects
 * hang from the scene and end on their own. The nodes are kept as weak references because the flow
 * outlasts the call.
 */
#include "world/scene/precalentado.h"

#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/color_rect.h"
#include "engine/io/file_access.h"
#include "engine/scene/tween.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/terreno.h"

namespace tolvane {

using engine::Vector3;

namespace {

// What the warm-up cannot make yet: the zone hazards' textures and pools, shock waves, typed
// projectiles, timed impacts, the boss ground effects and the telegraphs. The dungeon
// presentation brings them through `extra`.
constexpr const char* SIN_HACER =
    "charcos de peligro, ondas de choque, proyectiles tipados, impactos diferidos, géiser, "
    "remolino, sombra, estallido de tierra, salpicadura y avisos";

std::string sin_cola(std::string nombre) {
    // Each ending is cut at most once, in this order: "lobo.glb.import" gives "lobo.glb". A name
    // that is nothing but the ending is left whole.
    for (const std::string cola : {".remap", ".import"})
        if (nombre.size() > cola.size() && nombre.ends_with(cola))
            nombre.resize(nombre.size() - cola.size());
    return nombre;
}

}  // namespace

Precalentado::Precalentado() : engine::Node3D("Precalentado") {}

Vector3 Precalentado::espiral(Vector3 centro, int n) {
    // Angle in radians, radius in world units: n = 0 lands 2 units along x, n = 10 at 7 rad and
    // 4.5 units. About nine steps make a turn, by which the radius has grown some 2.25, so
    // successive turns stay apart. The height is the centre's.
    const float a = 0.7f * float(n), r = 2.0f + 0.25f * float(n);
    return centro + Vector3(std::cos(a), 0.0f, std::sin(a)) * r;
}

std::vector<std::string> Precalentado::modelos_criaturas(const std::vector<std::string>& nombres) {
    std::vector<std::string> claves;
    std::set<std::string> vistas;
    for (const std::string& n : nombres) {
        const std::string limpio = sin_cola(n);
        // The length test rejects a bare ".glb", which would give an empty key.
        if (limpio.size() <= 4 || !limpio.ends_with(".glb")) continue;
        std::string clave = limpio.substr(0, limpio.size() - 4);
        // A folder can list a model both as "lobo.glb" and "lobo.glb.import"; both reduce to
        // "lobo", and the first one seen sets its place in the order.
        if (vistas.insert(clave).second) claves.push_back(std::move(clave));
    }
    return claves;
}

Precalentado* Precalentado::iniciar(engine::Node3D& escena, Vector3 centro,
                                    const engine::Array& clases,
                                    const engine::Dictionary& iniciales,
                                    std::shared_ptr<const Terreno> suelo, Extra extra) {
    // One bad coordinate would spread through the spiral to the position of every body and effect.
    if (!std::isfinite(centro.x) || !std::isfinite(centro.y) || !std::isfinite(centro.z)) {
        engine::log_warning("[Precalentado] Centro no válido; se usa el origen.");
        centro = Vector3(0.0f);
    }
    // Joins the tree before anything is built, since the bodies prepare themselves inside it.
    auto* p = escena.add_child<Precalentado>();
    p->_desde_ms = engine::Clock::ticks_msec();
    p->_centro = centro;
    p->_suelo = std::move(suelo);

    // Black, and passing the mouse: the loading screen above it takes the pointer while shown.
    auto* capa = p->add_child<engine::CanvasLayer>(CAPA);
    capa->set_name("Cubierta");
    auto* negro = capa->add_child<engine::ColorRect>(engine::Color(0.0f, 0.0f, 0.0f));
    negro->set_name("Negro");
    negro->set_anchors_and_offsets_preset(engine::Control::PRESET_FULL_RECT);
    negro->set_mouse_filter(engine::Control::MOUSE_FILTER_IGNORE);
    p->_cubierta = capa;

    p->_sosten = p->add_child<engine::Node3D>("Sosten");
    p->_cuerpos(clases, iniciales);
    p->_efectos(escena, extra);
    // Started last, so the frames are counted with everything in place. The node frees itself at
    // the end; a caller must not rely on the returned pointer after that.
    p->start_flow(p->_terminar());
    return p;
}

void Precalentado::_cuerpos(const engine::Array& clases, const engine::Dictionary& iniciales) {
    engine::Node3D* sosten = _sosten.get();
    std::vector<Cuerpo*> hechos;
    // Added first, then prepared: a body prepares itself inside the tree.
    auto nuevo = [&](const char* nombre) {
        auto* c = sosten->add_child<Cuerpo>(nombre);
        // _n runs on across creatures, players and drops, so no two bodies share a spot.
        Vector3 p = espiral(_centro, _n++);
        // With a terrain the body stands on the ground at its own spot; without one it keeps the
        // centre's height.
        if (_suelo) p.y = float(_suelo->altura(p.x, p.z));
        c->set_global_position(p);
        hechos.push_back(c);
        return c;
    };
    for (const std::string& m :
         modelos_criaturas(engine::FileAccess::list_dir(CARPETA_CRIATURAS))) {
        Cuerpo* c = nuevo("Criatura");
        c->preparar_monstruo(m);
        c->estado("andar", 3.0);
    }
    // One outlined body is enough to prepare that program, so only the first player made gets it.
    bool con_silueta = false;
    for (const engine::Variant& v : clases) {
        const std::string clase = engine::record::text(v);
        if (clase.empty()) continue;
        const engine::Dictionary equipo = engine::record::map(iniciales, clase);
        // Both genders of a class wear the same starting equipment.
        for (int genero = 0; genero < 2; ++genero) {
            Cuerpo* c = nuevo("Jugador");
            c->preparar_jugador(clase, genero);
            c->vestir(equipo);
            // The player's outline behind scenery is a program of its own, skinned too.
            if (!con_silueta) c->silueta(SILUETA);
            con_silueta = true;
        }
    }
    // One drop for each rarity from 0 to 4, then one prepared without a record.
    for (int rareza = 0; rareza < 5; ++rareza)
        nuevo("Botin")->preparar_botin(engine::Dictionary{{"rareza", int64_t(rareza)}});
    nuevo("Oro")->preparar_botin();
    nuevo("Piedra")->preparar_piedra(true);

    // The flash goes to the first body that has a model; one whose model is absent is passed over,
    // so a single missing file does not lose the flash.
    for (Cuerpo* c : hechos)
        if (c->modelo()) {
            c->destello();
            break;
        }
}

void Precalentado::_efectos(engine::Node3D& padre, const Extra& extra) {
    // The effects free themselves, so they hang from the scene, not from the holder.
    engine::Node3D* p = &padre;
    const Vector3 c = _centro, arriba{0.0f, 1.0f, 0.0f};
    Efectos::arco(p, c, 0.0f, 3.0f, 90.0f, COLOR);
    Efectos::circulo(p, c, 2.0f, COLOR);
    Efectos::proyectil(p, c + arriba, c + Vector3(3.0f, 0.0f, 0.0f), COLOR);
    Efectos::rayo(p, c + arriba, c + Vector3(-3.0f, 0.0f, 0.0f), COLOR);
    Efectos::chispa(p, c + arriba, COLOR);
    Efectos::curar(p, c);
    Efectos::subir_nivel(p, c);
    Efectos::explosion(p, c, 2.0f);
    Efectos::nova_hielo(p, c, 2.0f);
    Efectos::relampago(p, c + Vector3(0.0f, 3.0f, 0.0f), c, Efectos::RAYO_C, 1);
    Efectos::flecha(p, c, c + Vector3(2.0f, 0.0f, 0.0f), COLOR);
    Efectos::muerte(p, c, 1.5f);
    Efectos::zarpazo(p, c, 0.0f, 2.0f);
    Efectos::pilar_luz(p, c, 1.5f, COLOR);
    Efectos::burbuja(p, c, COLOR);
    EfectosJefe::pinchos(p, {c}, 1.0f, "hielo", 0.3f);
    // Whatever extra adds under the holder is freed with the bodies. With no extra given, the log
    // names what stays unprepared.
    if (extra)
        extra(*_sosten.get(), c);
    else
        engine::log(engine::vformat("[Precalentado] Sin precalentar aún: %s.", SIN_HACER));
}

engine::Flow Precalentado::_terminar() {
    // The samples must last through some drawn frames; freed at once, they would never reach the
    // renderer.
    co_await engine::wait_frames(FOTOGRAMAS);
    // The holder goes while the cover is still opaque, so the bodies are not seen vanishing.
    // Frames have passed, so the weak reference is tested first.
    if (engine::Node3D* s = _sosten.get()) s->queue_free();
    // The time covers building and the waited frames, not the fade.
    engine::log(engine::vformat("[World] Precalentado en %d ms",
                                int(engine::Clock::ticks_msec() - _desde_ms)));
    engine::CanvasLayer* capa = _cubierta.get();
    // Found by the name iniciar gave it, so the two must match. If the cover is gone, the fade is
    // skipped.
    auto* negro = capa ? capa->get_node_or_null<engine::ColorRect>("Negro") : nullptr;
    if (negro) {
        auto tw = negro->create_tween();
        // Only alpha changes, from opaque to clear over FUNDIDO.
        tw->tween_property<float>(
            negro,
            [negro](const float& a) {
                negro->set_modulate({1.0f, 1.0f, 1.0f, a});
            },
            1.0f, 0.0f, FUNDIDO);
        co_await engine::wait_signal(tw->finished);
    }
    // Waits for the fade, since the cover is a child and goes with this node.
    queue_free();
}

}  // namespace tolvane
