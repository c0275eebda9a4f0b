#include "world/scene/hud_provisional.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/estilo.h"
#include "core/i18n.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/center_container.h"
#include "engine/gui/label.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;

void HudProvisional::montar(const Dictionary&) {
    // A repeated zone entry keeps the first label. The tree owns it; _etiqueta just points at it.
    if (_etiqueta) return;
    auto etiqueta = std::make_unique<engine::Label>();
    etiqueta->set_name("Aviso");
    etiqueta->set_anchors_and_offsets_preset(engine::Control::PRESET_CENTER);
    etiqueta->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _etiqueta = static_cast<engine::Label*>(add_child(std::move(etiqueta)));
}

void HudProvisional::linea(const std::string& texto) {
    engine::log("[Chat] " + engine::escape_controls(texto));
}

void HudProvisional::chat_mensaje(const Dictionary& d) {
    // Sender and text are escaped apart, so control characters in either cannot break up the log
    // line.
    engine::log("[Chat] " + engine::escape_controls(rec::text(d, "from")) + ": " +
                engine::escape_controls(rec::text(d, "text")));
}

void HudProvisional::tutorial_voz(const std::string& texto) {
    engine::log("[Tutorial] " + engine::escape_controls(texto));
}

void HudProvisional::aviso(const std::string& texto, engine::Color color) {
    // Expiry in microseconds: 2.5 s is 2,500,000 ticks from now. Every notice lives equally long,
    // so the queues stay ordered by expiry and the front is the next to go.
    const uint64_t hasta = engine::Clock::ticks_usec() + uint64_t(DURA_AVISO * 1e6);
    _avisos.push_back(t(texto));
    _hasta.push_back(hasta);
    // A sixth notice pushes out the oldest. Both queues must lose the same entry, or texts would
    // pair with the wrong expiry. The dropped notice's timer still fires and may find nothing due.
    while (_avisos.size() > MAX_AVISOS) {
        _avisos.pop_front();
        _hasta.pop_front();
    }
    // There is a single label, so the newest notice's colour tints the older ones still shown.
    if (_etiqueta) _etiqueta->set_modulate(color);
    _mostrar_avisos();
    // Outside the tree no timer can run; the notice then stays queued until a later notice's timer
    // or the limit removes it.
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    // Each notice's timer takes away whatever has had its time, itself or one dropped earlier.
    tree->create_timer(DURA_AVISO)->timeout.connect(this, [this] {
        const uint64_t ahora = engine::Clock::ticks_usec();
        while (!_hasta.empty() && _hasta.front() <= ahora) {
            _avisos.pop_front();
            _hasta.pop_front();
        }
        _mostrar_avisos();
    });
}

void HudProvisional::_mostrar_avisos() {
    if (!_etiqueta) return;
    std::string texto;
    // The separator goes in only once there is text: "A" and "B" give two lines with no blank one
    // first. An empty queue clears the label.
    for (const std::string& a : _avisos) texto += (texto.empty() ? "" : "\n") + a;
    _etiqueta->set_text(texto);
}

void HudProvisional::preguntar(const std::string& texto, std::function<void()> si,
                               std::function<void()> no) {
    _cola.push_back({texto, std::move(si), std::move(no), int64_t(engine::Clock::ticks_msec())});
    _siguiente_pregunta();
}

void HudProvisional::_siguiente_pregunta() {
    const int64_t ahora = int64_t(engine::Clock::ticks_msec());
    // Strictly older: a question aged 29000 ms stays, one aged 29001 goes. A dropped question runs
    // neither of its callbacks.
    std::erase_if(_cola, [&](const Pregunta& p) { return ahora - p.t0 > VIDA_PREGUNTA_MS; });
}

void HudProvisional::stats(const Dictionary& d) {
    // A field missing from the record keeps its last value, so partial stats records work. Maximum
    // hit points of 0 or less become 1.
    hp_max = std::max<int64_t>(1, rec::integer(d, "hp_max", hp_max));
    nivel = rec::integer(d, "level", nivel);
    oro = rec::integer(d, "gold", oro);
}

void HudProvisional::grupo(const Dictionary& d, int64_t mi_char) {
    _ultimo_grupo = d;
    _mi_char_grupo = mi_char;
}

// ---- Development options ----

bool HudProvisional::aceptar_pregunta() {
    // Expired questions go first, so a stale one is never accepted.
    _siguiente_pregunta();
    if (_cola.empty()) return false;
    // The callback is moved out and its question removed before it runs, because it may queue
    // another question and change _cola meanwhile.
    std::function<void()> si = std::move(_cola.front().si);
    _cola.pop_front();
    if (si) si();
    _siguiente_pregunta();
    return true;
}

// ---- Game menu and death screen ----

engine::Control* HudProvisional::_panel(const std::string& titulo, const std::string& texto,
                                        const std::vector<Boton>& botones,
                                        std::vector<engine::Weak<engine::Button>>* hechos) {
    // Nests a full-screen centring container, a panel and a column. The outermost node is
    // returned, so freeing it takes the title, text and buttons along. Without an Estilo the same
    // tree is built with plain controls.
    Estilo* estilo = Estilo::get();
    auto* centro = add_child<engine::CenterContainer>();
    centro->set_anchors_and_offsets_preset(engine::Control::PRESET_FULL_RECT);
    // The panel takes the clicks over itself; the world around it still plays.
    centro->set_mouse_filter(engine::Control::MOUSE_FILTER_IGNORE);
    auto* panel = centro->add_child<engine::PanelContainer>();
    if (estilo) panel->add_theme_stylebox_override("panel", estilo->ventana());
    auto* columna = panel->add_child<engine::VBoxContainer>();
    columna->add_theme_constant_override("separation", 12);
    columna->set_custom_minimum_size({360.0f, 0.0f});
    auto* cabecera = estilo
                         ? static_cast<engine::Label*>(columna->add_child(estilo->titulo(titulo)))
                         : columna->add_child<engine::Label>(titulo);
    cabecera->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    if (!texto.empty()) {
        auto* linea = columna->add_child<engine::Label>(texto);
        linea->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    }
    for (const Boton& b : botones) {
        auto* boton = columna->add_child<engine::Button>(b.texto);
        // The buttons never take the keyboard focus, so clicking one does not draw later key
        // presses to it.
        boton->set_focus_mode(engine::Control::FOCUS_NONE);
        if (estilo) {
            boton->set_custom_minimum_size({0.0f, float(estilo->alto_boton())});
            if (b.estilo == "principal") estilo->principal(boton);
            if (b.estilo == "peligro") estilo->peligro(boton);
        }
        boton->set_disabled(!b.activo);
        boton->pressed.connect(this, b.accion);
        if (hechos) hechos->emplace_back(boton);
    }
    return centro;
}

void HudProvisional::_cerrar_menu() {
    // Usually runs from a click on one of the menu's own buttons, so the node is freed later, not
    // inside its own signal. The reference is cleared at once: menu_visible turns false and a new
    // menu can open right away.
    if (engine::Control* m = _menu.get()) m->queue_free();
    _menu = {};
}

void HudProvisional::alternar_menu() {
    if (_menu.get()) {
        _cerrar_menu();
        return;
    }
    // Makes the handler for one menu entry. The menu closes before the signal goes out, so
    // listeners already find it gone. The captured pointer must be to a string literal, since it
    // is used long after this call.
    auto pedir = [this](const char* accion) {
        return [this, accion] {
            _cerrar_menu();
            menu_pedido.emit(accion);
        };
    };
    auto salir = [this] {
        _cerrar_menu();
        if (Estilo* estilo = Estilo::get())
            estilo->preguntar(
                t("Salir del juego"), t("¿Seguro que quieres salir?"),
                {{t("Salir"),
                  Estilo::Accion(this,
                                 [this](const engine::Variant&) { menu_pedido.emit("salir"); }),
                  "peligro"},
                 {t("Cancelar"), {}, ""}});
    };
    _menu = _panel(t("Menú"), "",
                   {{t("Volver al juego"), "principal", [this] { _cerrar_menu(); }},
                    {t("Cambiar de personaje"), "", pedir("personajes")},
                    {t("Salir del juego"), "peligro", salir}});
}

// The parameter oro hides the member of the same name: the price is checked against the gold
// passed in.
void HudProvisional::muerte_mostrar(const Dictionary& revive, int64_t oro) {
    muerte = revive;
    muerte_abierta = true;
    if (engine::Control* p = _pantalla_muerte.get()) p->queue_free();
    std::string ciudad = rec::text(revive, "city");
    if (ciudad.empty()) ciudad = t("la ciudad");
    const int64_t precio = rec::integer(revive, "price", 0);
    double cd = rec::real(revive, "cd", 0.0);
    // A cooldown that is negative, infinite or not a number counts as none, which also keeps the
    // conversion to whole seconds below well defined.
    if (!std::isfinite(cd) || cd < 0.0) cd = 0.0;
    std::string aqui = engine::vformat(t("Revivir aquí — %d de oro"), precio);
    if (cd > 0.0) {
        // Rounded up so the wait is never understated: 75.2 s becomes 76 and shows as 1:16.
        const int64_t s = int64_t(std::ceil(cd));
        aqui = engine::vformat(t("Revivir aquí — disponible en %s"),
                               engine::vformat("%d:%02d", s / 60, s % 60));
    }
    // The handler reads _botones_muerte when clicked, by which time _panel has filled it, and
    // disables both choices.
    auto elegir = [this](const char* modo) {
        return [this, modo] {
            // One answer until the server takes or refuses it.
            for (const engine::Weak<engine::Button>& b : _botones_muerte)
                if (engine::Button* boton = b.get()) boton->set_disabled(true);
            muerte_elegida.emit(modo);
        };
    };
    // _panel appends to this list, so the previous screen's buttons must be cleared first.
    _botones_muerte.clear();
    // Returning to the city is always offered. Reviving here needs no cooldown left and enough
    // gold: at a price of 50, 50 gold enables it and 49 does not.
    _pantalla_muerte =
        _panel(t("HAS CAÍDO"), t("Elige cómo volver."),
               {{engine::vformat(t("Revivir en %s"), ciudad), "principal", elegir("city")},
                {aqui, "peligro", elegir("here"), cd <= 0.0 && oro >= precio}},
               &_botones_muerte);
}

void HudProvisional::muerte_ocultar() {
    // The record in muerte stays; this flag is what keeps a late refusal from bringing the screen
    // back.
    muerte_abierta = false;
    if (engine::Control* p = _pantalla_muerte.get()) p->queue_free();
    _pantalla_muerte = {};
}

void HudProvisional::muerte_rechazado() {
    // Rebuilding the screen gives fresh, enabled buttons after a choice disabled them, and checks
    // the price against the gold from the latest stats.
    if (muerte_abierta) muerte_mostrar(muerte, oro);
}

}  // namespace tolvane
