/*
 * Lays the vector icon over the stock button's drawing, scaled to the button's shorter side, and
 * adds the shortcut text last so it stays on top.
 */
#include "core/boton_icono.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/font.h"

namespace tolvane {

BotonIcono::BotonIcono() : BotonIcono("") {}

BotonIcono::BotonIcono(const std::string& id, double lado, const std::string& pista)
    : icono_id(id) {
    set_name("BotonIcono");
    set_custom_minimum_size({float(lado), float(lado)});
    set_tooltip_text(pista);
    set_focus_mode(FOCUS_NONE);
}

void BotonIcono::_draw() {
    engine::Button::_draw();
    const engine::Vector2 s = get_size();
    const float lado = std::min(s.x, s.y);
    engine::Vector2 centro = s * 0.5f;
    // With a label present the icon moves to the left end: a button 48 high and wider than that
    // centres it at x = 30.
    if (!get_text().empty()) centro.x = lado * 0.5f + 6.0f;
    Estilo::icono(this, icono_id, centro, lado * 0.55f,
                  is_hovered() ? Estilo::ORO_CLARO : color_icono);
    if (atajo.empty()) return;
    auto fuente = engine::Font::get_default();
    const int tam = int(lado * 0.24f);
    if (tam <= 0) return;
    const float ancho = fuente->get_string_size(atajo, tam).x;
    draw_string(fuente, {s.x - 5.0f - ancho, s.y - 5.0f}, atajo, tam, Estilo::ORO, 3,
                engine::Color(0, 0, 0, 0.9f));
}

}  // namespace tolvane
