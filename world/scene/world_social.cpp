// World: the social side of play (chat, achievements, friends, party, PvP, trade, guild and
// their refusals) and the player menu that starts those requests. Names, tags, titles and texts
// come from the server or from other players: every one that goes into markup is escaped first.
#include <cmath>
#include <memory>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/session.h"
#include "core/sonido.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/popup_menu.h"
#include "engine/gui/rich_text_label.h"
#include "world/scene/hud.h"
#include "world/scene/world.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Dictionary;
using engine::Variant;
using P = Protocol;

namespace {

// Outside text made literal inside markup.
std::string literal(const std::string& s) {
    return engine::RichTextLabel::escape(s);
}

void sonar(const char* nombre) {
    if (Sonido* s = Sonido::get()) s->efecto(nombre);
}

void enviar(const char* evento, const Dictionary& datos = {}) {
    if (GameClient* client = GameClient::get()) client->send(evento, datos);
}

// A question whose answer is one request with {"accept": true or false}.
std::function<void()> respuesta(const char* evento, bool acepta) {
    return [evento, acepta] { enviar(evento, Dictionary{{"accept", acepta}}); };
}

template <size_t N>
std::string de_tabla(const std::array<std::pair<const char*, const char*>, N>& tabla,
                     std::string_view motivo) {
    for (const auto& [clave, texto] : tabla)
        if (motivo == clave) return texto;
    return std::string(motivo);
}

}  // namespace

std::string World::fin_comercio(std::string_view motivo) {
    return de_tabla(FIN_COMERCIO, motivo);
}

std::string World::fallo_social(std::string_view motivo) {
    return de_tabla(FALLOS_SOCIALES, motivo);
}

int64_t World::_mi_char() const {
    const Session* session = Session::get();
    return session ? rec::integer(rec::map(session->zona(), "char"), "id", 0) : 0;
}

// ---- Chat, achievements, friends ----

void World::_on_chat(const Dictionary& d) {
    if (_hud) _hud->chat_mensaje(d);
}

void World::_on_achievement(const Dictionary& d) {
    if (!_hud) return;
    sonar("recompensa");
    const std::string nombre = t(rec::text(d, "name"));
    _hud->aviso(engine::vformat(t(TXT_LOGRO), nombre), COLOR_LOGRO);
    _hud->linea(
        engine::vformat(t(TXT_LOGRO_LINEA), literal(nombre), literal(t(rec::text(d, "text")))));
    if (d.has("title"))
        _hud->linea(engine::vformat(t(TXT_LOGRO_TITULO), literal(t(rec::text(d, "title")))));
    if (_hud->ventana_visible(Hud::Ventana::LOGROS)) enviar(P::ACHIEVEMENTS_GET);
}

void World::_on_friend_request(const Dictionary& d) {
    if (!_hud) return;
    sonar("notificacion");
    const std::string de = rec::text(d, "from");
    _hud->preguntar(
        engine::vformat(t(TXT_AMISTAD), de),
        [de] {
            enviar(P::FRIEND_RESPOND, Dictionary{{"name", de}, {"accept", true}});
        },
        [de] {
            enviar(P::FRIEND_RESPOND, Dictionary{{"name", de}, {"accept", false}});
        });
}

void World::_on_friend_status(const Dictionary& d) {
    if (!_hud) return;
    _hud->linea(engine::vformat(t(verdad(d, "online") ? TXT_CONECTADO : TXT_DESCONECTADO),
                                literal(rec::text(d, "name"))));
}

// ---- Party and PvP ----

void World::_on_party(const Dictionary& d) {
    if (_hud) _hud->grupo(d, _mi_char());
    Array eids;
    for (const Variant& m : rec::list(d, "members"))
        eids.push_back(rec::integer(rec::map(m), "eid", 0));
    _grupo_eids = eids;
    _repasar_hostiles();
}

void World::_on_party_invite(const Dictionary& d) {
    if (!_hud) return;
    _hud->preguntar(engine::vformat(t(TXT_INVITA_GRUPO), rec::text(d, "from", "?")),
                    respuesta(P::PARTY_RESPOND, true), respuesta(P::PARTY_RESPOND, false));
}

void World::_on_party_dungeon(const Dictionary& d) {
    sonar("notificacion");
    Estilo* estilo = Estilo::get();
    if (!estilo) return;
    const std::string modo =
        t(rec::text(d, "mode") == "veterana" ? TXT_MODO_VETERANA : TXT_MODO_NORMAL);
    estilo->preguntar(
        t(TXT_GRUPO_MAZMORRA), engine::vformat(t(TXT_GRUPO_ESTA_EN), t(rec::text(d, "name")), modo),
        {{t(TXT_IR_CON_ELLOS),
          Estilo::Accion(this, [](const Variant&) { enviar(P::PARTY_DUNGEON_JOIN); }), "principal"},
         {t(TXT_AHORA_NO), {}, ""}});
}

void World::_on_pvp(const Dictionary& d) {
    const int64_t id = rec::integer(d, "id", 0);
    const bool on = verdad(d, "on");
    if (yo && id == yo->eid) {
        mi_pvp = on;
        // The stored zone record is shared: a later reader (the next zone's entry) sees the flag.
        if (const Session* session = Session::get()) {
            Dictionary zona = session->zona();
            const Variant* personaje = zona.find("char");
            if (personaje && personaje->is_dictionary()) {
                Dictionary ch = personaje->to_dictionary();
                ch["pvp"] = on;
            } else {
                zona["char"] = Dictionary{{"pvp", on}};
            }
        }
    } else if (Entidad* e = entidades.buscar(id)) {
        e->pvp = on;
    }
    _repasar_hostiles();
}

// ---- Trade ----

void World::_on_trade_request(const Dictionary& d) {
    if (!_hud) return;
    _hud->preguntar(engine::vformat(t(TXT_COMERCIAR_CONTIGO), rec::text(d, "from", "?")),
                    respuesta(P::TRADE_RESPOND, true), respuesta(P::TRADE_RESPOND, false));
}

void World::_on_trade_state(const Dictionary& d) {
    if (!_hud) return;
    _hud->comercio_abrir(d, rec::list(_ficha, "items"));
    _hud->ventana_mostrar(Hud::Ventana::INVENTARIO);
}

void World::_on_trade_closed(const Dictionary& d) {
    if (!_hud) return;
    _hud->ventana_ocultar(Hud::Ventana::COMERCIO);
    const std::string motivo = rec::text(d, "reason");
    _hud->aviso(fin_comercio(motivo), motivo == "done" ? Hud::ORO : ROJO);
}

// ---- Guild ----

void World::_on_guild(const Dictionary& d) {
    if (!_hud) return;
    _hud->gremio_actualizar(d);
    if (yo) yo->poner_gremio(rec::text(d, "tag"), _hud->nivel);
}

void World::_on_guild_invite(const Dictionary& d) {
    if (!_hud) return;
    _hud->preguntar(engine::vformat(t(TXT_INVITA_GREMIO), rec::text(d, "from", "?"),
                                    rec::text(d, "tag"), rec::text(d, "name")),
                    respuesta(P::GUILD_RESPOND, true), respuesta(P::GUILD_RESPOND, false));
}

// ---- Refusals ----

void World::_on_social_fail(const Dictionary& d) {
    if (!_hud) return;
    if (rec::text(d, "action") == "whisper") {
        _hud->linea(engine::vformat(t(TXT_SUSURRO_FALLIDO), literal(rec::text(d, "name"))));
        return;
    }
    _hud->aviso(fallo_social(rec::text(d, "reason")), ROJO);
}

// ---- The player menu ----

engine::PopupMenu* World::menu_jugador() const {
    return _menu.get();
}

void World::_menu_jugador(const Entidad* e, engine::Vector2 pantalla) {
    if (!_hud || !e) return;
    if (!std::isfinite(pantalla.x) || !std::isfinite(pantalla.y)) {
        engine::log_warning("[World] Menú de jugador en un punto no válido.");
        return;
    }
    if (engine::PopupMenu* viejo = _menu.get()) viejo->queue_free();
    auto menu = std::make_unique<engine::PopupMenu>();
    menu->set_name("MenuJugador");
    for (size_t i = 0; i < MENU_JUGADOR.size(); ++i) menu->add_item(t(MENU_JUGADOR[i]), int(i));
    engine::PopupMenu* m = static_cast<engine::PopupMenu*>(_hud->add_child(std::move(menu)));
    _menu = engine::Weak<engine::PopupMenu>(m);
    // The name as it is now: the player may leave view before the choice.
    const std::string nombre = e->nombre;
    m->id_pressed.connect(m, [this, m, nombre](int id) {
        const Dictionary quien{{"name", nombre}};
        switch (id) {
            case 0:
                enviar(P::PARTY_INVITE, quien);
                break;
            case 1:
                enviar(P::TRADE_REQUEST, quien);
                break;
            case 2:
                enviar(P::GUILD_INVITE, quien);
                break;
            case 3:
                if (_hud) _hud->chat_susurrar(nombre);
                break;
            case 4:
                enviar(P::FRIEND_ADD, quien);
                break;
            default:
                break;
        }
        m->queue_free();
    });
    // Closing is hiding, whether the interface's popup stack saw it open or not.
    m->visibility_changed.connect(m, [m] {
        if (!m->is_visible()) m->queue_free();
    });
    m->popup_at(pantalla);
}

}  // namespace tolvane
