// World: belongings, looks, gathering, the NPC services (dialog, shop, board, waystones, smith,
// bank), the quest tracker and its NPC marks, server notices and every item, NPC, travel or
// dungeon refusal. Windows are reached only through the HUD.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/session.h"
#include "core/sonido.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/rich_text_label.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/timer.h"
#include "world/actors/cuerpo.h"
#include "world/actors/objetos.h"
#include "world/scene/hud.h"
#include "world/scene/world.h"
#include "world/scenery/efectos.h"
#include "world/scenery/piedra_paso.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Dictionary;
using engine::Variant;

namespace {

constexpr double PICO_RITMO = 0.75;    // s between gathering strokes
constexpr double PICO_PRIMERO = 0.42;  // the first stroke lands this long after the start
// Gathering time used when the record's "t" is absent or not above zero.
constexpr double PICO_T = 3.0;
constexpr engine::Color COLOR_CHISPA{1.0f, 0.75f, 0.35f};
constexpr engine::Color COLOR_AVISO{1.0f, 0.92f, 0.85f};
constexpr double REFINAR_ESPERA = 1.0;

constexpr const char* TXT_HERRERIA_NIVEL = "¡Herrería nivel %d!";
constexpr const char* TXT_MEJORA = "¡%s ahora es %s!";
constexpr const char* TXT_REVIVIR_ESPERA = "Aún no puedes revivir aquí (una vez cada hora)";
constexpr const char* TXT_NO_SE_PUDO = "No se pudo";
constexpr const char* LINEA_SERA = "[color=#59e6ff][i]SERA: %s[/i][/color]";
constexpr const char* LINEA_AVISO = "[i]%s[/i]";

// One row of a refusal table: the reason code the server sends and the text shown for it.
struct Regla {
    const char* motivo;
    const char* texto;
};
constexpr Regla FALLOS_GRUPO[] = {
    {"no_group", "No estás en un grupo"},
    {"no_dungeon", "Tu grupo ya no está en una mazmorra"},
    {"here", "Ya estás con tu grupo"},
    {"tutorial", "Aquí aún no se puede"},
};
constexpr Regla FALLOS_PORTAL[] = {
    {"closed", "El paso está cerrado"},
    {"range", "Ya no estás en el portal"},
    {"dead", "Estás muerto"},
};
constexpr Regla FALLOS_HABILIDAD[] = {
    {"no_points", "No tienes puntos de habilidad libres"},
    {"level", "Aún no tienes nivel para esa habilidad"},
};

// Returns the text of the first row whose code equals the reason, or null, so that each caller
// picks its own fallback. It takes rows apart by position, so it works on any table whose rows
// have two members, code first.
template <typename Tabla>
const char* buscar(const Tabla& tabla, const std::string& motivo) {
    for (const auto& fila : tabla) {
        const auto& [clave, texto] = fila;
        if (motivo == clave) return texto;
    }
    return nullptr;
}

void sonar(const char* nombre, std::optional<engine::Vector3> donde = std::nullopt, double db = 0.0,
           double tono = 1.0) {
    if (Sonido* s = Sonido::get()) s->efecto(nombre, donde, db, tono);
}

// Without a configuration the result is empty, the same as for an option that was not given, so
// callers need only test for empty.
std::string opcion(const char* clave) {
    GameConfig* config = GameConfig::get();
    return config ? config->arg(clave) : std::string();
}

void enviar(const char* evento, const Dictionary& d) {
    if (GameClient* client = GameClient::get()) client->send(evento, d);
}

// An entity id written as a map key: an integer, a whole real or the digits of one.
std::optional<int64_t> clave_entera(const Variant& k) {
    if (k.is_number()) {
        // The lowest integer marks "not a whole number": 7 and 7.0 give 7, while 2.5 gives
        // nothing. That one value is itself refused as an id.
        const int64_t def = INT64_MIN;
        const int64_t v = rec::integer(k, def);
        if (v == def) return std::nullopt;
        return v;
    }
    if (!k.is_string()) return std::nullopt;
    const std::string s = k.to_string();
    if (s.empty()) return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good key. The end pointer must also reach the end of the text: "12a"
    // stops after two of its three characters and is refused.
    errno = 0;
    char* fin = nullptr;
    const long long v = std::strtoll(s.c_str(), &fin, 10);
    if (errno != 0 || fin != s.c_str() + s.size()) return std::nullopt;
    return int64_t(v);
}

// The player and the entities each hold their own body field, so the node's real type decides
// which is read. A null node passes both casts as null and gives null, which _on_gather relies on
// when the id is unknown.
Cuerpo* cuerpo_de(engine::Node3D* n) {
    if (auto* j = dynamic_cast<JugadorLocal*>(n)) return j->cuerpo;
    if (auto* e = dynamic_cast<Entidad*>(n)) return e->cuerpo;
    return nullptr;
}

}  // namespace

// Escapes markup, so that brackets in a received text show as written instead of being read as
// formatting by a rich text label.
std::string World::_llano(const std::string& s) {
    return engine::RichTextLabel::escape(s);
}

// ---- Inventory and looks ----

void World::_on_inventory(const Dictionary& d) {
    // The record is kept before anything else because later steps read it from here:
    // _equipar_primero, _resultado_mejora, the smith and the dialogs.
    _ficha = d;
    _hud->herrero_actualizar(d);
    const Dictionary equip = rec::map(d, "equip");
    if (!opcion("diag").empty()) {
        std::string ranuras;
        for (const Variant& k : equip.keys()) {
            if (!ranuras.empty()) ranuras += ",";
            ranuras += rec::text(k);
        }
        engine::log(
            engine::vformat("[World] inventory: barra=%s equipo=%s",
                            engine::escape_controls(Variant(rec::map(d, "bar")).to_string()),
                            engine::escape_controls(ranuras)));
    }
    // Only an "items" that is present with the wrong type is reported. A record without the key is
    // taken as an empty bag in silence.
    if (!d.get("items", Array()).is_array() && d.has("items"))
        engine::log_warning("[World] inventory: \"items\" no es una lista; se toma vacía.");
    if (yo) {
        yo->barra = rec::map(d, "bar");
        yo->inventario = rec::list(d, "items");
    }
    _hud->ficha(d);
    if (yo && yo->cuerpo) {
        // The looks are built anew from each record. A slot gets no entry when its item is empty,
        // has no known base or has no visual with a name in first place.
        Dictionary visual;
        for (const auto& [ranura, obj] : equip) {
            const Dictionary o = rec::map(obj);
            if (o.empty() || Objetos::base(o).empty()) continue;
            const Array v = Objetos::visual(o);
            if (v.empty() || rec::text(v[0]).empty()) continue;
            visual[ranura] = v;
        }
        yo->cuerpo->vestir(visual);
    }
    if (!opcion("equipar").empty()) _equipar_primero();
}

// Sends at most one request per inventory record: the first item in the bag that fits the player's
// class and an empty slot. Later records run the search again against their own equipment, so
// slots are filled one at a time.
void World::_equipar_primero() {
    const Dictionary equip = rec::map(_ficha, "equip");
    for (const Variant& v : rec::list(_ficha, "items")) {
        const Dictionary obj = rec::map(v);
        const Dictionary base = Objetos::base(obj);
        if (base.empty()) continue;
        const std::string ranura = rec::text(base, "ranura");
        if (ranura.empty() || !rec::map(equip, ranura).empty()) continue;
        const Array clases = rec::list(base, "clases");
        // An empty class list means that any class may wear the item.
        bool vale = clases.empty();
        for (const Variant& c : clases) vale = vale || rec::text(c) == _clase;
        if (!vale) continue;
        enviar(Protocol::EQUIP, Dictionary{{"id", obj.get("id", Variant())}});
        return;
    }
}

void World::_on_appearance(const Dictionary& d) {
    const int64_t id = rec::integer(d, "id", -1);
    // For the player only the sound and the title are handled here; the player's own body is
    // dressed in _on_inventory, from the full record.
    if (yo && id == yo->eid) {
        sonar("equipar");
        if (d.has("title")) yo->poner_titulo(rec::text(d, "title"));
        return;
    }
    Entidad* e = entidades.buscar(id);
    if (!e) return;
    // A key that is absent leaves the guild or title as it was, while a key present with empty
    // text is passed on as empty.
    if (d.has("guild")) e->poner_gremio(rec::text(d, "guild"));
    if (d.has("title")) e->poner_titulo(rec::text(d, "title"));
    if (e->cuerpo) e->cuerpo->vestir(rec::map(d, "equip"));
    // A missing value keeps the current maximum, and the result is never below 1: a record with 0
    // gives 1.
    e->hp_max = std::max<int64_t>(1, rec::integer(d, "hp_max", e->hp_max));
}

// ---- Gathering ----

void World::_parar_pico(int64_t eid) {
    // Calling this for an id with no strokes running does nothing. The timer's own callback also
    // calls it, which is why the timer is queued for deletion and not destroyed on the spot.
    auto it = _golpes_pico.find(eid);
    if (it == _golpes_pico.end()) return;
    if (engine::Node* t = it->second.get()) t->queue_free();
    _golpes_pico.erase(it);
}

void World::_golpe_pico(engine::Weak<engine::Node3D> recurso) {
    // The resource can vanish between strokes. The stroke is then dropped before the counter, so
    // golpes_pico counts only strokes that had a target.
    engine::Node3D* r = recurso.get();
    if (!r) return;
    ++golpes_pico;
    const engine::Vector3 donde = r->get_global_position() + engine::Vector3(0.0f, 0.4f, 0.0f);
    Efectos::chispa(_raiz ? _raiz : this, donde, COLOR_CHISPA);
    // The pitch varies at random between 1.3 and 1.6, so repeated strokes do not sound identical.
    sonar("impacto", donde, -6.0, _azar.randf_range(1.3, 1.6));
}

void World::_on_gather(const Dictionary& d) {
    const int64_t id = rec::integer(d, "id", -1);
    engine::Node3D* quien = _nodo(id);
    Entidad* recurso = entidades.buscar(rec::integer(d, "node", 0));
    Cuerpo* cuerpo = cuerpo_de(quien);
    // The test of yo matters: without it, an unknown id while there is no player would compare
    // null with null and count as the player's own.
    const bool mio = yo && quien == yo;
    // Any earlier strokes of this gatherer end first, whatever the new state. A second "start"
    // therefore replaces the timer instead of leaving two running.
    _parar_pico(id);
    if (rec::text(d, "state") != "start") {
        if (cuerpo) cuerpo->picar(false);
        if (mio) _hud->fin_recolecta();
        return;
    }
    // The body gets the same rhythm as the timer below, so the swing keeps pace with the sparks.
    if (cuerpo) cuerpo->picar(true, PICO_RITMO);
    if (recurso && quien) {
        // The timer is created stopped and is started by the delayed call below, together with the
        // first stroke. Strokes fall at 0.42, 1.17, 1.92 and 2.67 s, so a gathering of 3 s has
        // four.
        auto* timer = add_child<engine::Timer>();
        timer->set_wait_time(PICO_RITMO);
        timer->set_one_shot(false);
        // Both callbacks can run after the resource has been removed, so they hold it weakly and
        // check it each time.
        engine::Weak<engine::Node3D> blanco(recurso);
        timer->timeout.connect(this, [this, blanco, id] {
            if (!blanco.get()) {
                _parar_pico(id);  // the node is gone: no more strokes on it
                return;
            }
            _golpe_pico(blanco);
        });
        // The world owns the timer as a child node; the map only refers to it, so that _parar_pico
        // can find it by gatherer.
        _golpes_pico[id] = engine::Weak<engine::Node>(timer);
        engine::Weak<engine::Timer> vivo(timer);
        _luego(PICO_PRIMERO, [this, vivo, blanco] {
            engine::Timer* t = vivo.get();
            // If gathering stops within the first 0.42 s, the timer may be queued for deletion yet
            // still reachable. Without this test a stroke would land after the stop.
            if (!t || t->is_queued_for_deletion()) return;
            t->start();
            _golpe_pico(blanco);
        });
    }
    if (mio) {
        double segundos = rec::real(d, "t", PICO_T);
        // Written as "not above zero" so that NaN is replaced too, along with zero and negative
        // times.
        if (!(segundos > 0.0)) segundos = PICO_T;
        _hud->recolectando(segundos, recurso ? recurso->nombre : std::string());
    }
}

// ---- Smith ----

void World::_on_smith_result(const Dictionary& d) {
    const Dictionary herreria = rec::map(d, "smith");
    if (d.has("smith")) _hud->herrero_actualizar_herreria(herreria);
    // The new level is read from the "smith" map; "level_up" only says that there was a rise.
    if (rec::integer(d, "level_up", 0) > 0) {
        _hud->aviso(engine::vformat(t(TXT_HERRERIA_NIVEL), rec::integer(herreria, "level", 0)),
                    Hud::ORO);
        sonar("subir_nivel", std::nullopt, -4.0);
    }
    const std::string accion = rec::text(d, "action");
    const engine::Vector3 aqui = yo ? yo->get_global_position() : engine::Vector3();
    if (accion == "passive") {
        sonar("equipar");
    } else if (accion == "refine") {
        sonar("embate", std::nullopt, -4.0, 1.2);
        const Dictionary esencias = rec::map(d, "essences");
        // The presence of either key is enough for the extra sound and effect; the amount is not
        // looked at.
        if (esencias.has("esencia_legendaria") || esencias.has("esencia_epica")) {
            sonar("recompensa");
            if (yo) Efectos::subir_nivel(this, aqui);
        }
        // The empty dictionary says that there is no resulting item to show; only an upgrade looks
        // one up.
        _hud->herrero_mostrar_resultado(d, Dictionary());
    } else if (accion == "upgrade") {
        sonar("recompensa");
        sonar("embate", std::nullopt, -6.0, 1.3);
        if (yo) Efectos::subir_nivel(this, aqui);
        // The new inventory record comes right behind the result: look a frame later.
        engine::SceneTree* tree = get_tree();
        if (!tree) return;
        // The call runs later, when the world may be gone, so it holds the world weakly and
        // carries its own copy of the result.
        engine::Weak<World> yo_mismo(this);
        tree->post_to_flow_step(
            [yo_mismo, d] {
                if (World* w = yo_mismo.get()) w->_resultado_mejora(d);
            },
            true);
    } else {
        sonar("embate");
        _hud->herrero_mostrar_resultado(d, Dictionary());
    }
}

// Finds the upgraded item by id in _ficha, which the inventory record must have refreshed by now.
// If the item is not found there is no notice, but the smith window still receives the result with
// an empty item.
void World::_resultado_mejora(Dictionary d) {
    const Variant id = d.get("id", Variant());
    Dictionary hallado;
    auto mirar = [&](const Variant& v) {
        const Dictionary o = rec::map(v);
        // Without an id in the result nothing may match; otherwise an item that also lacks one
        // would compare equal to it.
        if (!o.empty() && !id.is_nil() && o.get("id", Variant()) == id) hallado = o;
    };
    for (const Variant& v : rec::list(_ficha, "items")) mirar(v);
    for (const auto& [ranura, v] : rec::map(_ficha, "equip")) mirar(v);
    if (!hallado.empty())
        _hud->aviso(engine::vformat(t(TXT_MEJORA), t(Objetos::nombre(hallado)),
                                    t(Objetos::nombre_rareza(hallado))),
                    Objetos::color(hallado));
    _hud->herrero_mostrar_resultado(d, hallado);
}

void World::_abrir_herrero(const Dictionary& d) {
    sonar("abrir");
    _hud->ventana_ocultar(Hud::Ventana::DIALOGO);
    // The smith window opens with the last inventory record, and choosing the weapon below comes
    // after it because the choice is made in that window.
    _hud->herrero_abrir(d, _ficha);
    _hud->ventana_mostrar(Hud::Ventana::INVENTARIO);
    if (!opcion("herrero-arma").empty()) {
        const Dictionary arma = rec::map(rec::map(_ficha, "equip"), "arma");
        if (!arma.empty()) _hud->herrero_elegir(arma);
    }
    if (!opcion("herrero-refinar").empty()) {
        // The NPC's id is copied out of the record because the request is sent a second later,
        // after the record passed to this method may have gone.
        const Variant npc = d.get("npc", Variant());
        _luego(REFINAR_ESPERA, [npc] {
            enviar(Protocol::SMITH_REFINE, Dictionary{{"npc", npc}, {"tier", 0}, {"rolls", 0}});
        });
    }
}

// ---- NPC dialogs ----

void World::_on_npc_dialog(const Dictionary& d) {
    // The first key found decides the service, in the order board, waystone, forge, bank. A record
    // with both "board" and "shop" opens only the board; one with none of the four is a plain
    // dialog, with or without a shop.
    if (d.has("board")) {
        sonar("abrir");
        _hud->ventana_ocultar(Hud::Ventana::DIALOGO);
        _hud->tablon_abrir(rec::map(d, "board"), rec::integer(d, "id", 0));
    } else if (d.has("waystone")) {
        Dictionary piedras = rec::map(d, "waystone");
        piedras["open"] = true;
        // No window is opened here. The record goes to the session, whose piedras_cambiadas signal
        // is connected to _on_piedras, where the map is handled.
        if (Session* session = Session::get()) session->poner_piedras(piedras);
    } else if (d.has("forge")) {
        _abrir_herrero(rec::map(d, "forge"));
    } else if (d.has("bank")) {
        sonar("abrir");
        _hud->ventana_ocultar(Hud::Ventana::DIALOGO);
        _hud->banco_abrir(rec::map(d, "bank"));
        _hud->ventana_mostrar(Hud::Ventana::INVENTARIO);
    } else {
        // Visibility has to be read before the dialog is shown. This way the sound marks a
        // conversation that opens and not each further page of it.
        if (!_hud->ventana_visible(Hud::Ventana::DIALOGO)) sonar("dialogo");
        _hud->dialogo_mostrar(d, _ficha, _clase, _hud->nivel);
        if (d.has("shop")) _hud->ventana_mostrar(Hud::Ventana::INVENTARIO);
        const Array ofertas = rec::list(d, "offer");
        // With this option set, only the first quest on offer is accepted; any others in the list
        // are left alone.
        if (!opcion("aceptar-mision").empty() && !ofertas.empty())
            enviar(Protocol::QUEST_ACCEPT,
                   Dictionary{{"npc", d.get("id", Variant())},
                              {"id", rec::map(ofertas[0]).get("id", Variant())}});
    }
}

// ---- Quests ----

void World::_on_quests(const Dictionary& d) {
    _hud->misiones(d);
    // The record replaces the whole set of marks, so a mark missing from it is gone. All NPCs are
    // cleared next and only then marked, or old marks would stay on screen.
    _marcas.clear();
    for (const auto& [k, v] : rec::map(d, "marks")) {
        const std::optional<int64_t> id = clave_entera(k);
        if (!id) {
            engine::log_warning("[World] quests: marca con clave no numérica \"" +
                                engine::escape_controls(Variant(k).to_string()) + "\"; se ignora.");
            continue;
        }
        // A mark that is not text is kept in its printed form. Marks for NPCs not yet present also
        // stay here, and _on_spawn applies them.
        _marcas[*id] = rec::text(v, Variant(v).to_string());
    }
    for (Entidad* e : _lista_entidades())
        if (e->kind == "npc") e->marcar("");
    for (const auto& [id, marca] : _marcas)
        if (Entidad* e = entidades.buscar(id); e && e->kind == "npc") e->marcar(marca);
}

// ---- Notices ----

void World::_on_notice(const Dictionary& d) {
    const std::string nivel = rec::text(d, "level");
    sonar(nivel == "quest" ? "recompensa" : "notificacion");
    const std::string tpl = rec::text(d, "tpl");
    std::string texto;
    if (!tpl.empty()) {
        I18n* i18n = I18n::get();
        // A template takes precedence over "text". Without the translator the template itself is
        // shown, its arguments not filled in.
        texto = i18n ? i18n->plantilla(tpl, rec::map(d, "args")) : tpl;
    } else {
        texto = t(rec::text(d, "text"));
    }
    // The escaped copy is for the chat line, where the text is set inside markup, and for the
    // tutorial voice. The on-screen notice gets the text unescaped.
    const std::string seguro = _llano(texto);
    // This level goes to the voice and the chat line only and ends here, so it never reaches the
    // plain notice line below.
    if (nivel == "sera") {
        _hud->tutorial_voz(seguro);
        _hud->linea(engine::vformat(LINEA_SERA, seguro));
        return;
    }
    if (nivel == "quest") _hud->aviso(texto, Hud::ORO);
    if (nivel == "aviso") _hud->aviso(texto, COLOR_AVISO);
    _hud->linea(engine::vformat(LINEA_AVISO, seguro));
}

// ---- Waystones ----

void World::_on_piedras(bool abrir) {
    Session* session = Session::get();
    for (Entidad* e : _lista_entidades()) {
        if (e->kind != "npc" || e->rol != "piedra" || !e->cuerpo) continue;
        auto* piedra = dynamic_cast<PiedraPaso*>(e->cuerpo->piedra);
        if (!piedra) continue;
        std::string id = e->clave;
        // The prefix has 7 characters, so "piedra_norte" becomes "norte", the form in which the
        // session is asked. A key without the prefix is used whole.
        if (id.starts_with("piedra_")) id = id.substr(7);
        // Without a session no stone counts as known, so any that are lit go out.
        const bool conocida = session && session->conoce_piedra(id);
        // Stones already in the right state are skipped, so the change and its sound happen once
        // per stone and not at every update. Going dark makes no sound.
        if (conocida == piedra->encendida()) continue;
        piedra->encender(conocida, true);
        if (conocida) sonar("portal", e->get_global_position());
    }
    const Dictionary registro = session ? session->piedras() : Dictionary();
    const bool visible = _hud->ventana_visible(Hud::Ventana::MAPA);
    // A closed map opens only on request. An open one that was reached from a stone closes when
    // the record no longer says where the player is ("at" is empty); in other cases it is
    // refreshed. A closed map without a request stays closed.
    if (abrir && !visible) {
        _hud->mapa_abrir_viaje(true);
    } else if (visible && _hud->mapa_desde_piedra() && rec::text(registro, "at").empty()) {
        _hud->ventana_alternar(Hud::Ventana::MAPA);
    } else if (visible) {
        _hud->mapa_refrescar_viaje();
    }
}

// ---- Refusals ----

std::string World::_texto_fallo(const std::string& accion, const std::string& motivo) const {
    const char* texto = nullptr;
    // The four actions tested first have their own fallback and never reach the item table. This
    // keeps a reason code shared between actions, such as "range", from taking the text of another
    // one.
    if (accion == "party_dungeon") {
        texto = buscar(FALLOS_GRUPO, motivo);
        return texto ? texto : TXT_NO_SE_PUDO;
    }
    if (accion == "lfg") {
        const std::string s = _hud ? _hud->tablon_fallo(motivo) : std::string();
        return s.empty() ? TXT_NO_SE_PUDO : s;
    }
    if (accion == "portal") {
        texto = buscar(FALLOS_PORTAL, motivo);
        return texto ? texto : "No se puede cruzar";
    }
    if (accion == "travel") {
        texto = buscar(FALLOS_VIAJE, motivo);
        return texto ? texto : "No se puede viajar";
    }
    if (accion == "revive" && motivo == "cooldown") return TXT_REVIVIR_ESPERA;
    // A miss here is not final: "skill" with "no_points" finds its text at once, while a reason
    // not listed goes on to the item table.
    if (accion == "skill" || accion == "skill_reset") texto = buscar(FALLOS_HABILIDAD, motivo);
    if (!texto && accion == "dungeon" && motivo == "level")
        texto = "La dificultad Veterana es solo para nivel máximo";
    if (!texto) texto = buscar(FALLOS_OBJETO, motivo);
    // A reason found in no table is shown as its bare code, so a refusal never ends in an empty
    // notice.
    return texto ? texto : motivo;
}

void World::_on_item_fail(const Dictionary& d) {
    sonar("error");
    const std::string accion = rec::text(d, "action"), motivo = rec::text(d, "reason");
    // A refused revival is also reported to the HUD's death handling, apart from the notice that
    // every refusal gets.
    if (accion == "revive") _hud->muerte_rechazado();
    _hud->aviso(_texto_fallo(accion, motivo), ROJO);
}

}  // namespace tolvane
