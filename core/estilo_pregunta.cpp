// The modal question dialog and the styled check box.

#include <algorithm>
#include <memory>

#include "core/estilo.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/center_container.h"
#include "engine/gui/check_box.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/io/image.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

using engine::Color;
using engine::Control;

// Builds the dialog and returns at once; the answer comes later, as the argument of the pressed
// button's action: the field's text, or else the check box's state, or an empty Variant when
// neither was asked for. pista and casilla are switches as well as labels: left empty, their
// control is not made, and inicial counts only with a field.
void Estilo::preguntar(const std::string& titulo, const std::string& texto,
                       const std::vector<BotonPregunta>& botones, const std::string& pista,
                       const std::string& inicial, const std::string& casilla) {
    // Without a tree from either source nothing is shown and no action will be called.
    engine::SceneTree* arbol = get_tree() ? get_tree() : engine::SceneTree::get();
    if (!arbol) return;
    // Under the root, not the caller: the question outlives the window that asked it.
    auto* capa = static_cast<engine::CanvasLayer*>(
        arbol->root()->add_child(std::make_unique<engine::CanvasLayer>(CAPA_PREGUNTA)));
    capa->set_name("Pregunta");

    // Added before the centred panel, so it lies behind it, and it stops the mouse on its way to
    // what is underneath.
    auto* velo = capa->add_child<engine::ColorRect>(VELO);
    velo->set_name("Velo");
    velo->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    velo->set_mouse_filter(Control::MOUSE_FILTER_STOP);

    auto* centro = capa->add_child<engine::CenterContainer>();
    centro->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* panel = centro->add_child<engine::PanelContainer>();
    panel->set_name("Ventana");
    panel->add_theme_stylebox_override("panel", ventana());

    auto* columna = panel->add_child<engine::VBoxContainer>();
    columna->add_theme_constant_override("separation", 16);
    columna->set_custom_minimum_size({movil ? 620.0f : 460.0f, 0.0f});

    // The explicit this is needed because the parameter titulo hides the method of that name.
    auto* cabecera =
        static_cast<engine::Label*>(columna->add_child(this->titulo(titulo, movil ? 28 : 24)));
    cabecera->set_name("Titulo");
    cabecera->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);

    if (!texto.empty()) {
        auto* cuerpo = columna->add_child<engine::Label>(texto);
        cuerpo->set_name("Texto");
        cuerpo->set_autowrap_mode(engine::AUTOWRAP_WORD);
        cuerpo->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
        cuerpo->add_theme_font_size_override("font_size", movil ? 22 : 17);
    }

    // Weak, because the button and deferred lambdas can run after the dialog is gone. It stays
    // empty without a field, which is how the answer below knows to look at the check box.
    engine::Weak<engine::LineEdit> campo;
    if (!pista.empty()) {
        auto* c = columna->add_child<engine::LineEdit>();
        c->set_name("Campo");
        c->set_placeholder(pista);
        c->set_text(inicial);
        c->set_custom_minimum_size({0.0f, float(alto_boton())});
        campo = c;
    }

    engine::Weak<engine::CheckBox> caja_marca;
    if (!casilla.empty()) {
        auto* c = static_cast<engine::CheckBox*>(columna->add_child(casilla_marcar(casilla)));
        c->set_name("Casilla");
        c->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
        if (movil) c->set_custom_minimum_size({0.0f, float(alto_boton())});
        caja_marca = c;
    }

    auto* fila = columna->add_child<engine::HBoxContainer>();
    fila->set_name("Botones");
    fila->set_alignment(engine::BoxContainer::ALIGNMENT_CENTER);
    fila->add_theme_constant_override("separation", 18);
    const engine::Weak<engine::CanvasLayer> capa_debil(capa);
    for (const BotonPregunta& entrada : botones) {
        auto* b = fila->add_child<engine::Button>(entrada.etiqueta.to_string());
        b->set_custom_minimum_size({movil ? 210.0f : 150.0f, float(alto_boton())});
        b->set_focus_mode(Control::FOCUS_NONE);
        if (entrada.estilo == "principal") principal(b);
        if (entrada.estilo == "peligro") peligro(b);
        // Copied, since the lambda outlives this call and botones belongs to the caller.
        const Accion accion = entrada.accion;
        b->pressed.connect(b, [capa_debil, campo, caja_marca, accion] {
            engine::CanvasLayer* c = capa_debil.get();
            // A second press before the dialog is gone answers nothing more.
            if (!c || c->is_queued_for_deletion()) return;
            engine::Variant respuesta;
            if (auto* f = campo.get())
                respuesta = engine::Variant(f->get_text());
            else if (auto* m = caja_marca.get())
                respuesta = engine::Variant(m->is_pressed());
            // The answer has been read by now, and the layer is marked for removal before the
            // action runs, so a repeated press, even one caused by the action, stops at the check
            // above.
            c->queue_free();
            accion.call(respuesta);
        });
    }

    // On a desktop the user can type at once; on touch the system keyboard waits for a tap.
    if (!movil)
        if (auto* f = campo.get())
            f->call_deferred([campo] {
                // Checked again: the deferred call may come after the dialog has closed.
                if (auto* g = campo.get()) g->grab_focus();
            });
}

// Returns a box with no parent, owned by the caller until it is added to the tree, as preguntar
// does. Sizes follow movil at this moment; changing it later does not resize a box already made.
std::unique_ptr<engine::CheckBox> Estilo::casilla_marcar(const std::string& texto) const {
    auto c = std::make_unique<engine::CheckBox>(texto);
    c->set_focus_mode(Control::FOCUS_NONE);
    c->add_theme_font_size_override("font_size", movil ? 20 : 15);
    c->add_theme_color_override("font_color", TENUE);
    for (const char* item : {"font_hover_color", "font_pressed_color", "font_hover_pressed_color"})
        c->add_theme_color_override(item, PERGAMINO);
    c->add_theme_color_override("font_disabled_color", TENUE.with_alpha(0.45f));
    const int lado = movil ? 30 : 22;
    // One picture for each mix of marked and enabled; the disabled ones are the same drawing at
    // 0.4 opacity.
    c->add_theme_icon_override("unchecked",
                               engine::Texture::create(_icono_casilla(lado, false, 1.0f)));
    c->add_theme_icon_override("checked",
                               engine::Texture::create(_icono_casilla(lado, true, 1.0f)));
    c->add_theme_icon_override("unchecked_disabled",
                               engine::Texture::create(_icono_casilla(lado, false, 0.4f)));
    c->add_theme_icon_override("checked_disabled",
                               engine::Texture::create(_icono_casilla(lado, true, 0.4f)));
    return c;
}

// Paints the box pixel by pixel: frame and dark inside first, then, if marked, the tick over them
// as two thick strokes.
engine::Image Estilo::_icono_casilla(int lado, bool marcada, float opacidad) const {
    engine::Image img = engine::Image::create(lado, lado, engine::Image::FORMAT_RGBA8);
    if (img.is_empty()) return img;
    // Integer division: 22 / 11 and 30 / 11 both give 2, and the frame first grows to 3 at a side
    // of 33.
    const int marco = std::max(2, lado / 11);
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x) {
            const bool borde = x < marco || y < marco || x >= lado - marco || y >= lado - marco;
            img.set_pixel(
                x, y,
                borde ? ORO.with_alpha(opacidad) : Color(0.08f, 0.06f, 0.05f, 0.9f * opacidad));
        }
    if (!marcada) return img;
    // Sets the square brush: a side of 22 gives g = 2.44 and 30 gives 3.33, so medio is 1 for both
    // and the brush is 3 by 3 pixels.
    const float g = std::max(2.0f, float(lado) / 9.0f);
    const int medio = int(g / 2.0f);
    // Tick corners as fractions of the side; at 22 they are about (4.8, 11.4), (9.2, 15.8) and
    // (17.6, 6.2).
    const engine::Vector2 puntos[] = {{0.22f, 0.52f}, {0.42f, 0.72f}, {0.8f, 0.28f}};
    const Color tinta = ORO_CLARO.with_alpha(opacidad);
    for (int s = 0; s < 2; ++s) {
        const engine::Vector2 a = puntos[s] * float(lado), b = puntos[s + 1] * float(lado);
        // Dividing by 39 makes the 40 stamps reach both ends. The longer stroke at a side of 30 is
        // about 17.4 pixels, under half a pixel per step, so it has no gaps.
        for (int i = 0; i < 40; ++i) {
            const engine::Vector2 q = a + (b - a) * (float(i) / 39.0f);
            const int cx = int(q.x), cy = int(q.y);
            for (int dy = -medio; dy <= medio; ++dy)
                for (int dx = -medio; dx <= medio; ++dx) img.set_pixel(cx + dx, cy + dy, tinta);
        }
    }
    return img;
}

}  // namespace tolvane
