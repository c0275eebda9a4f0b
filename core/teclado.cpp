/*
 * Each text field entering the tree gets focus handlers that start and end the mirroring, so one
 * field at most is mirrored at a time. While there is one, _process redraws its text each frame
 * and watches for the field vanishing or the system keyboard closing. Fields and widgets are held
 * by weak references, since a window may free its field at any moment. The bar is hidden through
 * _dejar alone, which also forgets the field.
 */
#include "core/teclado.h"

#include <algorithm>

#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/core/clock.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/utf8.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

using engine::Color;
using engine::Control;

Teclado::Teclado() : engine::CanvasLayer(CAPA) {
    set_name("Teclado");
}

bool Teclado::visible() const {
    auto* p = _panel.get();
    return p && p->is_visible();
}

void Teclado::_ready() {
    set_layer(CAPA);
    set_process_mode(PROCESS_MODE_ALWAYS);
    // Without a GameConfig the layout counts as not touch. Nothing is built or hooked then, so the
    // accessors return nullptr and visible() is false.
    if (!(GameConfig::get() && GameConfig::get()->es_movil())) {
        set_process(false);
        return;
    }
    // Built before the tree signal is connected, so the bar exists by the time a hooked field
    // takes the focus.
    _construir();
    if (auto* arbol = get_tree())
        arbol->node_added.connect(this, [this](engine::Node* n) { _enganchar(n); });
}

void Teclado::_construir() {
    auto* panel = add_child<engine::PanelContainer>();
    panel->set_name("Barra");
    panel->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    auto caja = engine::StyleBoxFlat::create(Color(0.05f, 0.06f, 0.09f, 0.97f));
    caja->border_width[Control::SIDE_BOTTOM] = 3;
    caja->border_color = Color(1.0f, 0.82f, 0.35f);
    caja->content_margin[Control::SIDE_LEFT] = caja->content_margin[Control::SIDE_RIGHT] = 24;
    caja->content_margin[Control::SIDE_TOP] = 10;
    caja->content_margin[Control::SIDE_BOTTOM] = 12;
    // Square corners need no smoothing, and smoothing would fringe the borderless sides in gold.
    caja->anti_aliased = false;
    panel->add_theme_stylebox_override("panel", caja);
    panel->hide();

    auto* fila = panel->add_child<engine::HBoxContainer>();
    fila->add_theme_constant_override("separation", 16);
    auto* columna = fila->add_child<engine::VBoxContainer>();
    columna->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    columna->add_theme_constant_override("separation", 2);
    auto* pista = columna->add_child<engine::Label>();
    pista->set_name("Pista");
    pista->add_theme_font_size_override("font_size", 16);
    pista->set_modulate(Color(1.0f, 0.82f, 0.35f, 0.85f));
    auto* texto = columna->add_child<engine::Label>();
    texto->set_name("Texto");
    texto->add_theme_font_size_override("font_size", 28);
    texto->set_clip_text(true);
    texto->set_text_overrun_behavior(engine::OVERRUN_TRIM_CHAR);

    auto* ok = fila->add_child<engine::Button>("  OK  ");
    ok->set_name("OK");
    ok->set_custom_minimum_size({110.0f, 56.0f});
    ok->add_theme_font_size_override("font_size", 22);
    // Keeps the field focused, so the keyboard stays up while it is tapped.
    ok->set_focus_mode(Control::FOCUS_NONE);
    ok->pressed.connect(this, &Teclado::_ok_pulsado);

    _panel = panel;
    _pista = pista;
    _texto = texto;
    _ok = ok;
}

void Teclado::_enganchar(engine::Node* nodo) {
    auto* campo = dynamic_cast<engine::LineEdit*>(nodo);
    if (!campo || campo->is_in_group(GRUPO_IGNORAR)) return;
    // A field that leaves and comes back is hooked once.
    if (campo->has_meta("_teclado")) return;
    campo->set_meta("_teclado", true);
    if (campo->is_secret())
        campo->set_virtual_keyboard_type(engine::LineEdit::KEYBOARD_TYPE_PASSWORD);
    // The handlers hold the field weakly and look it up when they run, so they neither keep it
    // alive nor use a dangling pointer.
    const engine::Weak<engine::LineEdit> debil(campo);
    // The group is asked again here: a field may join it after it entered the tree.
    campo->focus_entered.connect(this, [this, debil] {
        if (auto* c = debil.get(); c && !c->is_in_group(GRUPO_IGNORAR)) _mostrar(c);
    });
    campo->focus_exited.connect(this, [this, debil] {
        if (auto* c = debil.get()) _ocultar(c);
    });
}

void Teclado::_mostrar(engine::LineEdit* campo) {
    // Also here, before the system keyboard rises: a field may turn secret after it was hooked.
    if (campo->is_secret())
        campo->set_virtual_keyboard_type(engine::LineEdit::KEYBOARD_TYPE_PASSWORD);
    _campo = campo;
    // Forgotten for each new field, so a height of 0 while the keyboard is still rising is not
    // taken for the user closing it.
    _teclado_visto = false;
    const std::string& hint = campo->get_placeholder();
    if (auto* p = _pista.get()) p->set_text(hint.empty() ? t("Escribe") : hint);
    if (auto* p = _panel.get()) p->show();
    _refrescar();
}

void Teclado::_ocultar(engine::LineEdit* campo) {
    // Only the mirrored field may close the bar. When focus moves from one field to another and
    // the new one reports first, the old one's late exit leaves the new mirroring alone.
    if (_campo.get() == campo) _dejar();
}

void Teclado::_dejar() {
    _campo.reset();
    if (auto* p = _panel.get()) p->hide();
}

void Teclado::_process(double delta) {
    (void)delta;
    // Asks for the id and not the pointer: a field freed while mirrored must still reach the check
    // below, which hides the bar.
    if (!_campo.id()) return;
    engine::LineEdit* campo = _campo.get();
    if (!campo || !campo->is_inside_tree() || !campo->is_visible_in_tree()) {
        _dejar();
        return;
    }
    // Off a phone build the height stays at 1, so the keyboard never seems to close. On a phone,
    // heights of 0, 0, 600, 0 keep the bar up through the first three frames and end the editing
    // on the fourth.
    double altura = 1.0;
    if (engine::OS::has_feature("mobile")) altura = altura_teclado ? altura_teclado() : 0.0;
    if (altura > 0.0) {
        _teclado_visto = true;
    } else if (_teclado_visto) {
        // The user closed the system keyboard: the editing is over.
        campo->release_focus();
        // Losing the focus runs the field's exit handler, which hides the bar, so there is nothing
        // left to redraw.
        return;
    }
    _refrescar();
}

void Teclado::_refrescar() {
    engine::LineEdit* campo = _campo.get();
    engine::Label* etiqueta = _texto.get();
    if (!campo || !etiqueta) return;
    // Decoded to one element per code point, so that the caret column can serve as an index; in
    // UTF-8 bytes an accented letter would shift it.
    std::u32string texto = engine::utf8::decode(campo->get_text());
    // One dot per character keeps the length, so the caret still falls in the right place.
    if (campo->is_secret()) texto.assign(texto.size(), U'\u2022');
    // Clamped because inserting past the end would throw. The end itself is valid: "hola" with the
    // caret at 4 shows "hola|", and at 2 "ho|la".
    const size_t caret = size_t(std::clamp(campo->get_caret_column(), 0, int(texto.size())));
    // The caret shows for 500 ms and gives way to a space for the next 500, so the character count
    // stays the same as it blinks.
    const bool par = (engine::Clock::ticks_msec() / 500) % 2 == 0;
    texto.insert(caret, 1, par ? U'|' : U' ');
    etiqueta->set_text(engine::utf8::encode(texto));
}

void Teclado::_ok_pulsado() {
    engine::LineEdit* campo = _campo.get();
    if (!campo) return;
    const engine::Weak<engine::LineEdit> debil(campo);
    // Emits the field's own submit signal, so its listeners run as for any other submission of
    // that field.
    campo->text_submitted.emit(campo->get_text());
    // The submission may have freed the field (its window closed).
    if (auto* c = debil.get(); c && c->has_focus()) c->release_focus();
}

}  // namespace tolvane
