// World: the remote entities, the server clock, the routing of casts and jumps, and hostility.
#include <cmath>
#include <numbers>

#include "core/game_client.h"
#include "core/game_config.h"
#include "core/sonido.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/scene/hud.h"
#include "world/scene/presentacion.h"
#include "world/scene/world.h"
#include "world/scenery/efectos.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Dictionary;
using engine::Variant;

namespace {
constexpr double VOLUMEN_FALLO = -4.0;
constexpr const char* SONIDO_FALLO = "fallo_hechizo";

double ahora_ms() {
    return double(engine::Clock::ticks_msec());
}

// Two finite numbers: a ground point.
std::optional<World::Punto> punto_de(const Variant& v) {
    const Array a = rec::list(v);
    if (a.size() < 2 || !a[0].is_number() || !a[1].is_number()) return std::nullopt;
    const double x = a[0].to_float(), z = a[1].to_float();
    if (!std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
    // The second number is the world's z but is kept in the point's y, so code that builds a
    // Vector3 from a Punto puts y in the third component. Numbers after the first two are ignored.
    return World::Punto{x, z};
}

// An entity id: an integer, or a real without fraction; -1 otherwise.
int64_t id_de(const Dictionary& d, const char* clave) {
    return rec::integer(d, clave, -1);
}

void fallo_sonoro() {
    if (Sonido* s = Sonido::get()) s->efecto(SONIDO_FALLO, std::nullopt, VOLUMEN_FALLO);
}

// The heading of a record, or `previo` when it has none.
double yaw_o(const Dictionary& d, double previo) {
    const double y = rec::real(d, "yaw", NAN);
    // NAN stands for a missing heading, so one test covers both an absent yaw and one that is not
    // finite.
    return std::isfinite(y) ? y : previo;
}

// The body turns to the record's heading; it keeps its own when the record has none.
void girar(Entidad* e, const Dictionary& d) {
    // Passing NAN as the fallback lets the next line tell "no heading" from a real heading of 0.
    const double y = yaw_o(d, NAN);
    if (e->cuerpo && std::isfinite(y)) e->cuerpo->set_rotation_euler({0.0f, float(y), 0.0f});
}
}  // namespace

// ---- Entities ----

void World::_on_spawn(const Dictionary& d) {
    const int64_t id = id_de(d, "id");
    // A repeated spawn keeps the entity we have (the table alone would replace it).
    if ((yo && id == yo->eid) || entidades.buscar(id)) return;
    // The clock starts after the early return, so repeated spawns and the player's own spawn add
    // neither time nor count to the figures below.
    const uint64_t inicio = engine::Clock::ticks_usec();
    Entidad* e = entidades.aparecer(_raiz, d, suelo);
    if (!e) return;
    if (e->kind == "npc") {
        // Quest marks can arrive before their NPC does. _on_quests keeps them by id in _marcas,
        // and this puts the waiting mark on the NPC as it appears.
        auto it = _marcas.find(id);
        e->marcar(it == _marcas.end() ? "" : it->second);
    } else if (e->kind == "player") {
        // Hostility depends on the player's own flags, the zone and the group as well as on the
        // entity. It is worked out here for a newcomer, and _repasar_hostiles repeats it for the
        // players already present.
        e->marcar_hostil(es_enemigo(e));
    }
    ++_perf_apariciones;
    _perf_aparicion_us += int64_t(engine::Clock::ticks_usec() - inicio);
    // The counters above run regardless of _perf; the labels are kept only while it is set. A
    // label is the kind plus the model, or plus the class when the record names no model.
    if (_perf) {
        const std::string modelo = rec::text(d, "model");
        _perf_etiquetas.push_back(e->kind + ":" +
                                  (modelo.empty() ? rec::text(d, "class") : modelo));
    }
}

void World::_on_despawn(const Dictionary& d) {
    entidades.quitar(id_de(d, "id"));
}

void World::_on_snapshot(const Dictionary& d) {
    entidades.instantanea(d, ahora_ms());
}

engine::Node3D* World::_nodo(int64_t eid) const {
    // The player's own node is tested first because it is a separate object from the entities in
    // the table. The result is null for an unknown id, which callers must expect.
    if (yo && eid == yo->eid) return yo;
    return entidades.buscar(eid);
}

std::vector<Entidad*> World::_lista_entidades() const {
    std::vector<Entidad*> out;
    // The result holds plain pointers to nodes that the scene owns, so use it at once and do not
    // store it. Entities already queued for deletion are left out although they are still
    // children.
    if (!_raiz) return out;
    for (engine::Node* n : _raiz->get_children())
        if (auto* e = dynamic_cast<Entidad*>(n); e && !e->is_queued_for_deletion())
            out.push_back(e);
    return out;
}

bool World::es_enemigo(const Entidad* e) const {
    if (!e || !e->vivo) return false;
    if (e->kind == "mob") return true;
    if (e->kind != "player") return false;
    // Both players' flags and the zone's must be set: with pvp and mi_pvp true but zona_pvp false,
    // the other player is not an enemy. A member of the group is exempt even when all three hold.
    if (!(e->pvp && mi_pvp && zona_pvp)) return false;
    for (const Variant& v : _grupo_eids)
        if (rec::integer(v, -1) == e->eid) return false;
    return true;
}

void World::_repasar_hostiles() {
    for (Entidad* e : _lista_entidades())
        if (e->kind == "player") e->marcar_hostil(es_enemigo(e));
}

std::string World::_clase_de(int64_t eid) const {
    if (yo && eid == yo->eid) return _clase;
    if (Entidad* e = entidades.buscar(eid)) return e->clase;
    return "";
}

// ---- Casts ----

void World::_on_yo_lanza(std::string, std::string clave, Punto punto) {
    // The player's own cast is drawn at once, without waiting for the server. Skills for which
    // del_servidor is true are left to _on_cast_fx, so that no cast is drawn twice.
    if (!yo || !_presentacion || Presentacion::del_servidor(clave)) return;
    const Dictionary hab = rec::map(yo->habilidades, clave);
    _presentacion->dibujar_habilidad(yo->eid, clave, rec::text(hab, "forma"), yo->yaw, punto,
                                     Array(), Dictionary());
}

void World::_on_cast_fx(const Dictionary& d) {
    const int64_t by = id_de(d, "by");
    const std::string skill = rec::text(d, "skill");
    const std::string forma = rec::text(d, "shape");
    const bool propio = yo && by == yo->eid;
    if (propio) {
        // The acceptance must be noted before the return below, since it is due for each own cast,
        // including those that need no more drawing.
        yo->lanzamiento_aceptado();
        // Drawn already when it was cast.
        if (!Presentacion::del_servidor(skill)) return;
    }
    // For an own cast e stays null. The jump branch then returns without drawing, because
    // _on_yo_salta draws the player's own jumps.
    Entidad* e = propio ? nullptr : entidades.buscar(by);
    if (forma == "salto") {
        const std::optional<Punto> desde = punto_de(d.get("from", Variant()));
        const std::optional<Punto> hasta = punto_de(d.get("point", Variant()));
        if (!e || !desde || !hasta) return;
        const double dura_rec = rec::real(d, "dur", 0.0);
        const double dura = std::isfinite(dura_rec) ? dura_rec : 0.0;
        const std::string estilo = rec::text(d, "style");
        const engine::Vector3 llegada{float(hasta->x),
                                      float(suelo ? suelo->altura(hasta->x, hasta->y) : 0.0),
                                      float(hasta->y)};
        girar(e, d);
        // The entity's jump lasts at least 0.02 even when the record gives no duration, while the
        // body and the effects receive the duration as read. With dur 0 the entity gets 0.02 and
        // the others 0.
        e->saltar(llegada, 0.0, std::max(dura, 0.02), JugadorLocal::alto_salto(estilo));
        if (e->cuerpo) e->cuerpo->saltar(estilo, dura);
        double radio = rec::real(d, "r", 3.0);
        if (!std::isfinite(radio)) radio = 3.0;
        _dibujar_salto(e, by, estilo, dura, radio, *desde, *hasta);
        return;
    }
    if (e) {
        // The attack motion is left out only for a buff whose skill has no clip of its own; a buff
        // with a clip and every other shape still play it.
        if (!(forma == "buff" && CuerpoTablas::clip_habilidad(skill, "").empty())) e->atacar(skill);
        girar(e, d);
    }
    // A caster that is not in the table skips the motion above but still has its effect drawn,
    // facing 0 when the record has no heading.
    if (!_presentacion) return;
    Array golpes = rec::list(d, "hits");
    _presentacion->dibujar_habilidad(by, skill, forma, yaw_o(d, 0.0),
                                     punto_de(d.get("point", Variant())), golpes, d);
}

void World::_on_yo_salta(std::string, std::string clave, Punto desde, Punto hasta) {
    if (!yo) return;
    const Dictionary hab = rec::map(yo->habilidades, clave);
    // The radius falls back to 3.0 as in _on_cast_fx, so an own jump and a remote one without a
    // radius look the same size.
    double dura = rec::real(hab, "dura", 0.0), radio = rec::real(hab, "radio", 3.0);
    if (!std::isfinite(dura)) dura = 0.0;
    if (!std::isfinite(radio)) radio = 3.0;
    _dibujar_salto(yo, yo->eid, rec::text(hab, "estilo"), dura, radio, desde, hasta);
}

void World::_dibujar_salto(engine::Node3D* n, int64_t by, const std::string& estilo, double dura,
                           double radio, Punto desde, Punto hasta) {
    if (!n || !_presentacion) return;
    // Turns a ground point into a scene position: x stays, the point's y becomes z, and the height
    // comes from the terrain, or is 0 while there is none.
    auto al_suelo = [&](Punto p) {
        return engine::Vector3{float(p.x), float(suelo ? suelo->altura(p.x, p.y) : 0.0),
                               float(p.y)};
    };
    const engine::Vector3 a = al_suelo(desde), b = al_suelo(hasta);
    const std::string clase = _clase_de(by);
    // White remains when the class is unknown or has no row in the table.
    engine::Color color{1.0f, 1.0f, 1.0f};
    for (const Efectos::ColorClase& c : Efectos::COLOR_CLASE_FX)
        if (c.clase == clase) color = c.color;
    if (estilo == "impacto") {
        _presentacion->salto_impacto(n, a, b, dura, radio, color);
        // Whose jump it is gets decided now and kept as a bool. The delayed call runs at landing
        // time, when the node n may already be gone, so it must not hold that pointer.
        const bool propio = n == yo;
        _luego(dura, [this, propio, b] {
            if (!_presentacion) return;
            if (propio)
                _presentacion->temblar(0.55);
            else
                _presentacion->temblor_cerca(b, 0.35);
        });
    } else if (estilo == "brinco") {
        _presentacion->salto_brinco(n, a, b, dura, color);
    } else if (estilo == "teleport") {
        _presentacion->salto_teleport(n, a, b, color);
    } else if (estilo == "portal") {
        _presentacion->salto_portal(n, a, b, dura, color);
    }
}

// ---- Refusals ----

void World::_on_salto_fallido(std::string motivo) {
    fallo_sonoro();
    // A reason without a text of its own is shown as it came, so the player still sees that the
    // jump was refused.
    const std::string texto = fallo_salto(motivo);
    if (_hud) _hud->aviso(texto.empty() ? motivo : texto, ROJO);
}

void World::_on_cast_fail(const Dictionary& d) {
    const std::string razon = rec::text(d, "reason");
    const std::string slot = rec::text(d, "slot");
    double queda = rec::real(d, "left", 0.0);
    if (!std::isfinite(queda)) queda = 0.0;
    if (!yo) return;
    // The player is told of each refusal, whatever the reason; the steps after it only choose
    // which notice and sound go with it.
    yo->lanzamiento_rechazado(slot, razon, queda);
    const Dictionary hab = rec::map(yo->habilidades, yo->habilidad(slot));
    // A jump refused for cooldown does not go through salto_rechazado. Here a reason without a
    // text shows no notice, unlike in _on_salto_fallido.
    if (rec::text(hab, "forma") == "salto" && razon != "cooldown") {
        yo->salto_rechazado();
        const std::string texto = fallo_salto(razon);
        if (!texto.empty() && _hud) _hud->aviso(texto, ROJO);
    }
    if (razon == "range" || razon == "cooldown" || razon == "bad_point") fallo_sonoro();
    if (razon == "range" && _hud) _hud->aviso(TXT_LEJOS, ROJO);
}

}  // namespace tolvane
