#pragma once
// Hud: what the world scene asks of the in-game interface and its windows, as one canvas layer
// (layer 1). The world calls these operations and reads these fields; no window registers server
// handlers of its own. Window operations are flattened as <window>_<operation>, except whether a
// window shows, which is one Ventana set for all. The stand-in until the real interface exists is
// HudProvisional; tests record through a fake.

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/gui/base_button.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/rect2.h"

namespace tolvane {

class World;

class Hud : public engine::CanvasLayer {
public:
    static constexpr int CAPA = 1;
    static constexpr engine::Color ORO{1.0f, 0.82f, 0.35f};
    static constexpr engine::Color BLANCO{1.0f, 1.0f, 1.0f};

    Hud() : engine::CanvasLayer(CAPA) { set_name("Hud"); }

    // ---- Set by the world before montar ----
    World* mundo = nullptr;

    // ---- Data the world reads back ----
    // The own maximum hit points from the last stats (at least 1), level and gold.
    int64_t hp_max = 1;
    int64_t nivel = 1;
    int64_t oro = 0;
    // The leave countdown's deadline in local ms, 0 for none; the HUD draws the countdown.
    int64_t salida_hasta = 0;
    // The last party record shown in the party frames and the own character id in it.
    engine::Dictionary _ultimo_grupo;
    int64_t _mi_char_grupo = 0;

    // ---- Signals the world follows ----
    engine::Signal<std::string> menu_pedido;  // "personajes" or "salir"
    engine::Signal<std::string> boton_menu;   // the desktop menu bar
    // The chat line took or gave up the keyboard focus.
    engine::Signal<> chat_foco_entra;
    engine::Signal<> chat_foco_sale;
    // The death screen's choice: "city" or "here".
    engine::Signal<std::string> muerte_elegida;
    // The touch controls: a button pressed or released, a tap on free screen, a pinch.
    engine::Signal<std::string, bool> tactil_boton;
    engine::Signal<engine::Vector2> tactil_toque;
    engine::Signal<double> tactil_zoom;

    // ---- Building (zone entry) ----
    // The bars, the chat and the game menu for the zone record.
    virtual void montar(const engine::Dictionary& zona) = 0;
    // Every window, the touch controls and the minimap.
    virtual void montar_ventanas(const engine::Dictionary& zona) = 0;
    // The death screen under the HUD, the trade window handed to the inventory, the touch
    // controls given the world.
    virtual void montar_muerte() = 0;
    virtual bool tactil_activo() const = 0;
    // --postal: the touch controls out of the picture.
    virtual void tactil_ocultar() = 0;

    // ---- Lines and notices ----
    // A system line in the chat log. Markup ([i], [color=...]).
    virtual void linea(const std::string& texto) = 0;
    // A centred notice for 2.5 s, at most 5. Plain text, translated here.
    virtual void aviso(const std::string& texto, engine::Color color = BLANCO) = 0;
    // A question with "Aceptar" and "Rechazar". Plain text, already translated.
    virtual void preguntar(const std::string& texto, std::function<void()> si,
                           std::function<void()> no) = 0;

    // ---- Records ----
    // The stats event itself: hit points, level, experience, gold, cooldowns, buffs.
    virtual void stats(const engine::Dictionary& d) = 0;
    // The party frames. Records only, no text.
    virtual void grupo(const engine::Dictionary& d, int64_t mi_char) = 0;

    // ---- Windows the routing table passes records to (records only, no text) ----
    virtual void banco_actualizar(const engine::Dictionary& d) = 0;
    virtual void tutorial_mostrar(const engine::Dictionary& d) = 0;
    virtual void amigos_actualizar(const engine::Dictionary& d) = 0;
    virtual void logros_actualizar(const engine::Dictionary& d) = 0;

    // ---- Social: chat, trade, guild, achievements ----
    // A chat record as it came; the chat window escapes what it shows.
    virtual void chat_mensaje(const engine::Dictionary&) {}
    // Starts a whisper to the name and focuses the chat line. Plain text.
    virtual void chat_susurrar(const std::string&) {}
    // The trade window (Ventana::COMERCIO) opened or refreshed with the trade state and the
    // carried items.
    virtual void comercio_abrir(const engine::Dictionary&, const engine::Array&) {}
    virtual void gremio_actualizar(const engine::Dictionary&) {}
    // ---- Items, NPC services, quests and notices (world_servicios.cpp) ----
    // Records only, no text, unless a line says otherwise.
    // The inventory record to the inventory window and the skill book.
    virtual void ficha(const engine::Dictionary&) {}
    // The quest tracker.
    virtual void misiones(const engine::Dictionary&) {}
    // The gathering bar "Picando: %s" for `segundos`; the name is plain text.
    virtual void recolectando(double /*segundos*/, const std::string& /*nombre*/) {}
    virtual void fin_recolecta() {}
    // The tutorial guide speaks a line. Markup.
    virtual void tutorial_voz(const std::string&) {}
    // The death screen accepts a new choice after a refusal.
    virtual void muerte_rechazado() {}
    // The group-finder board's text for a refusal reason; "" for one it does not list.
    virtual std::string tablon_fallo(const std::string&) const { return {}; }
    // The group-finder board (Ventana::TABLON) with its record, opened at that NPC.
    virtual void tablon_abrir(const engine::Dictionary&, int64_t /*npc*/) {}
    // The bank (Ventana::BANCO) opened with its record.
    virtual void banco_abrir(const engine::Dictionary&) {}
    // The smith (Ventana::HERRERO): opened with its record and the inventory record; `actualizar`
    // takes a new inventory record, `actualizar_herreria` a new smith record.
    virtual void herrero_abrir(const engine::Dictionary&, const engine::Dictionary&) {}
    virtual void herrero_actualizar(const engine::Dictionary&) {}
    virtual void herrero_actualizar_herreria(const engine::Dictionary&) {}
    virtual void herrero_elegir(const engine::Dictionary&) {}
    // The outcome of a smith action and the upgraded item (empty when none).
    virtual void herrero_mostrar_resultado(const engine::Dictionary&, const engine::Dictionary&) {}
    // The NPC dialog (Ventana::DIALOGO): the dialog record, the inventory record, the own class,
    // the level.
    virtual void dialogo_mostrar(const engine::Dictionary&, const engine::Dictionary&,
                                 const std::string&, int64_t) {}
    // The world map (Ventana::MAPA): opened at a waystone, opened in travel mode, its travel
    // list rebuilt while shown.
    virtual bool mapa_desde_piedra() const { return false; }
    virtual void mapa_abrir_viaje(bool /*desde_piedra*/) {}
    virtual void mapa_refrescar_viaje() {}

    // ---- Windows: one shown state each, whoever opens, checks or closes them ----
    // Keys, touch buttons, Escape, the services and the development options all go through
    // these, so a window opened one way is seen open by every other.
    enum class Ventana {
        INVENTARIO,
        LIBRO,
        DIALOGO,
        COMERCIO,
        GREMIO,
        TABLON,
        AMIGOS,
        LOGROS,
        MAPA,
        BANCO,
        HERRERO
    };
    static constexpr const char* NOMBRES_VENTANA[] = {
        "inventario", "libro",  "dialogo",    "comercio", "gremio",  "tablon",
        "amigos",     "logros", "mapa_mundo", "banco",    "herrero",
    };
    static_assert(std::size(NOMBRES_VENTANA) == size_t(Ventana::HERRERO) + 1,
                  "one name per window");
    static const char* nombre(Ventana v) { return NOMBRES_VENTANA[int(v)]; }
    virtual bool ventana_visible(Ventana) const { return false; }
    // Opens a hidden window, closes a shown one; closing the world map ends its waystone
    // travel mode.
    virtual void ventana_alternar(Ventana) {}
    virtual void ventana_ocultar(Ventana) {}
    // Opens the window when it is hidden; an open one stays.
    void ventana_mostrar(Ventana v) {
        if (!ventana_visible(v)) ventana_alternar(v);
    }
    // ---- Keyboard, mouse and touch: what else the world's input toggles and reads ----
    virtual void minimapa_alternar_grande() {}
    virtual void alternar_menu() {}
    virtual void abrir_chat() {}
    // The chat line has the keyboard: window keys are letters of a message then.
    virtual bool chat_con_foco() const { return false; }
    // The touch joystick's vector (`mv` of the touch controls), zero when not touched.
    virtual engine::Vector2 tactil_mv() const { return {0.0f, 0.0f}; }
    // ---- Combat and progression ----
    // A floating number at a world point for 1.1 s; the text as it stands.
    virtual void numero(engine::Vector3, const std::string&, engine::Color, bool = false) {}
    // The potion cooldown starts, as long as the zone's potion cooldown.
    virtual void pocion_usada() {}
    // The death screen with its options ("revive" of the own death) and the gold to pay with;
    // ocultar fades it out.
    virtual void muerte_mostrar(const engine::Dictionary&, int64_t) {}
    virtual void muerte_ocultar() {}
    // ---- Frame and camera: the hovered entity and the NPC windows the frame closes ----
    // The entity under the mouse (0 for none); the HUD shows its bar and name.
    virtual void hover(int64_t eid) { hover_eid = eid; }
    int64_t hover_eid = 0;
    // The NPC each NPC window belongs to (the bank's is in its record); the windows show and
    // hide as Ventana members.
    virtual int64_t dialogo_npc() const { return 0; }
    virtual engine::Dictionary banco_datos() const { return {}; }
    virtual int64_t herrero_npc() const { return 0; }
    virtual int64_t tablon_npc() const { return 0; }
    // ---- Development options: the windows and controls they drive, in interface points ----
    // Opens the backpack and shows the item card of its first filled cell.
    virtual void inventario_prueba_ficha() {}
    // The game menu open on its settings page.
    virtual void abrir_ajustes() {}
    // Presses the interface's button of that name as a click would; false when there is none,
    // or it is hidden or disabled.
    virtual bool pulsar(const std::string& nombre) {
        auto* boton = dynamic_cast<engine::BaseButton*>(find_child(nombre));
        if (!boton || !boton->is_visible_in_tree() || boton->is_disabled()) return false;
        boton->press();
        return true;
    }
    // The world map's picture: its top-left corner and display scale; none while it is closed.
    virtual std::optional<std::pair<engine::Vector2, double>> mapa_mundo_imagen() const {
        return std::nullopt;
    }
    virtual std::optional<engine::Rect2> minimapa_rect_pequeno() const { return std::nullopt; }
    // The touch controls' area and the attack button's centre; none without touch controls.
    virtual std::optional<std::pair<engine::Vector2, engine::Vector2>> tactil_zonas() const {
        return std::nullopt;
    }
    // While the question panel shows: accepts the first queued question and shows the next.
    // False when no question shows.
    virtual bool aceptar_pregunta() { return false; }
    // The skill drag test: the first learned, draggable book icon whose key is not on the bar
    // (else the first learned, draggable one), as its key and centre; a bar slot's centre; the
    // bar as slot -> skill key.
    virtual std::optional<std::pair<std::string, engine::Vector2>> libro_icono_libre() const {
        return std::nullopt;
    }
    virtual std::optional<engine::Vector2> barra_centro(const std::string& slot) const {
        (void)slot;
        return std::nullopt;
    }
    virtual engine::Dictionary barra_mapa() const { return {}; }
    // The item drag test: the inventory window's item cells, in the window's order.
    struct CasillaObjeto {
        engine::Dictionary obj;              // the item record; empty for an empty cell
        std::string desde;                   // "mochila" or "equipo"
        std::string ranura;                  // an equipment cell's slot
        bool habilitada = true;              // false for a locked backpack cell
        engine::Vector2 centro{0.0f, 0.0f};  // in interface points
    };
    virtual std::vector<CasillaObjeto> inventario_casillas() const { return {}; }
};

}  // namespace tolvane
