/*
 * Gives the presentation its base behaviour, which is mostly to draw nothing: event records end in
 * a warning, casts and jumps have empty bodies, and shake requests pass straight on to the world.
 * Two events do real work. An opened chest is looked up among the world's entities and marked, and
 * a portal notice becomes a send to the server, either directly or from the answer to a dialog.
 * The singletons for client, sound, settings and dialogs are checked before each use, so a missing
 * one drops its own step.
 */
#include "world/scene/presentacion.h"

#include <algorithm>
#include <cmath>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/sonido.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "world/actors/entidad.h"
#include "world/actors/jugador_local.h"
#include "world/actors/objetos.h"
#include "world/scene/hud.h"
#include "world/scene/world.h"
#include "world/scenery/efectos.h"

namespace tolvane {

bool Presentacion::del_servidor(std::string_view habilidad) {
    return std::find(DEL_SERVIDOR.begin(), DEL_SERVIDOR.end(), habilidad) != DEL_SERVIDOR.end();
}

// The insert into _avisados tells whether the name is new, so a repeated event returns before
// logging. The set belongs to this object: the next world builds its own presentation and warns
// afresh.
void Presentacion::_sin_dibujo(const char* evento, const engine::Dictionary&) {
    if (!_avisados.insert(evento).second) return;
    engine::log_warning(std::string("[Presentacion] Nada dibuja \"") + evento +
                        "\" todavía; se ignora.");
}

// Empty rather than pure virtual, as are the jumps below, because World creates this base class
// itself when no factory is set.
void Presentacion::dibujar_habilidad(int64_t, const std::string&, const std::string&, double,
                                     std::optional<Punto>, const engine::Array&,
                                     const engine::Dictionary&) {}

void Presentacion::salto_impacto(engine::Node3D*, engine::Vector3, engine::Vector3, double, double,
                                 engine::Color) {}
void Presentacion::salto_brinco(engine::Node3D*, engine::Vector3, engine::Vector3, double,
                                engine::Color) {}
void Presentacion::salto_teleport(engine::Node3D*, engine::Vector3, engine::Vector3,
                                  engine::Color) {}
void Presentacion::salto_portal(engine::Node3D*, engine::Vector3, engine::Vector3, double,
                                engine::Color) {}

void Presentacion::temblar(double fuerza) {
    mundo._temblar(fuerza);
}

void Presentacion::temblor_cerca(engine::Vector3 donde, double fuerza) {
    mundo._temblor_cerca(donde, fuerza);
}

bool Presentacion::montar_mazmorra(const engine::Dictionary&) {
    return false;
}

void Presentacion::chest(const engine::Dictionary& d) {
    namespace rec = engine::record;
    // Every state but "opened" shares the name "chest" in the warning, so two different states
    // still log one line between them.
    if (rec::text(d, "state") != "opened") {
        _sin_dibujo("chest", d);
        return;
    }
    // The chest may not be among the entities; then nothing is lit or played, but the lockpick
    // check below still runs.
    if (Entidad* cofre = mundo.entidades.buscar(rec::integer(d, "id", -1))) {
        cofre->marcar_abierto(true);
        const engine::Vector3 p = cofre->get_global_position();
        Efectos::pilar_luz(&mundo, p, 1.2f,
                           Objetos::color(engine::Dictionary{{"rarity", cofre->rareza}}));
        if (Sonido* s = Sonido::get()) s->efecto("recompensa", p + engine::Vector3(0, 0.6f, 0));
    }
    // Only the opener's lockpick window closes; a chest opened by someone else leaves the local
    // one up.
    if (mundo.yo && rec::integer(d, "by", -1) == mundo.yo->eid)
        if (engine::Node* g = mundo._ganzua.get()) g->queue_free();
}

void Presentacion::portal_prompt(const engine::Dictionary& d) {
    namespace rec = engine::record;
    const std::string to = rec::text(d, "to");
    if (to.empty()) {
        engine::log_warning("[Presentacion] Un aviso de portal sin destino; se ignora.");
        return;
    }
    // Holds its own copy of the destination, since the dialog may be answered long after the
    // record is gone.
    auto cruzar = [to] {
        if (GameClient* client = GameClient::get())
            client->send(Protocol::PORTAL_ENTER, engine::Dictionary{{"to", to}});
    };
    GameConfig* config = GameConfig::get();
    Estilo* estilo = Estilo::get();
    // Without settings or a dialog to ask with, the player crosses at once instead of being stuck
    // at the portal.
    if (!config || !config->confirmar_portales || !estilo) {
        cruzar();
        return;
    }
    std::optional<engine::Vector3> donde;
    if (mundo.yo) donde = mundo.yo->get_global_position();
    if (Sonido* s = Sonido::get()) s->efecto("portal", donde, -6.0);
    const std::string nombre = t(rec::text(d, "name", to));
    World* w = &mundo;
    auto viajar = [w, cruzar](const engine::Variant& marcada) {
        // The tick counts only when the player accepts: cancelling has no action, so it neither
        // travels nor changes the setting.
        if (marcada.is_bool() && marcada.to_bool()) {
            if (GameConfig* c = GameConfig::get()) {
                c->confirmar_portales = false;
                c->guardar_ajustes();
            }
            if (w->_hud) w->_hud->aviso(t(TXT_REACTIVAR), engine::Color(0.8f, 0.9f, 1.0f));
        }
        cruzar();
    };
    estilo->preguntar(
        t(TXT_CAMBIAR_MAPA), engine::vformat(t(TXT_VAS_A_VIAJAR), nombre),
        {{t(TXT_VIAJAR), Estilo::Accion(w, viajar), "principal"}, {t(TXT_CANCELAR), {}, ""}}, "",
        "", t(TXT_NO_MOSTRAR));
}

engine::Node3D* Presentacion::hojas_enredo(engine::Node3D*) {
    return nullptr;
}

}  // namespace tolvane
