/*
 * Builds a label above a centred row of buttons and tells an accepted dialog from a dismissed one
 * through _answered. Becoming visible clears the flag, and OK sets it and emits confirmed. A hide
 * that finds it still clear, be it from the cancel button or close_requested, is reported as
 * canceled by _notification.
 */
#include "engine/gui/accept_dialog.h"

#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/label.h"
#include "engine/gui/style_box.h"

namespace engine {

AcceptDialog::AcceptDialog() {
    set_name("AcceptDialog");
    set_exclusive(true);
    hide();
    auto* column = add_child<VBoxContainer>();
    _label = column->add_child<Label>();
    _label->set_autowrap_mode(AUTOWRAP_WORD);
    _label->set_v_size_flags(SIZE_EXPAND_FILL);
    _buttons = column->add_child<HBoxContainer>();
    _buttons->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    _buttons->add_theme_constant_override("separation", get_theme_constant("buttons_separation"));
    _ok = _buttons->add_child<Button>("OK");
    _ok->pressed.connect(this, [this] { _ok_pressed(); });
    close_requested.connect(this, [this] { hide(); });
}

void AcceptDialog::set_text(const std::string& text) {
    _label->set_text(text);
}
std::string AcceptDialog::get_text() const {
    return _label->get_text();
}

Button* AcceptDialog::add_button(const std::string& text, bool right, const std::string& action) {
    auto* b = _buttons->add_child<Button>(text);
    // Goes to the very front, so adding A and then B on the left gives the row B, A, OK.
    if (!right) _buttons->move_child(b, 0);
    if (!action.empty()) b->pressed.connect(this, [this, action] { custom_action.emit(action); });
    return b;
}

Button* AcceptDialog::add_cancel_button(const std::string& text) {
    Button* b = add_button(text, true);
    b->pressed.connect(this, [this] { hide(); });
    return b;
}

void AcceptDialog::_ok_pressed() {
    // Set before hide, because the visibility notification would take an unset flag for a
    // dismissal and emit canceled as well as confirmed.
    _answered = true;
    if (_hide_on_ok) hide();
    confirmed.emit();
}

void AcceptDialog::_draw() {
    Window::_draw();
    draw_style_box(get_theme_stylebox("panel"), _border()->content_rect({{0, 0}, get_size()}));
}

void AcceptDialog::_notification(int what) {
    if (what == NOTIFICATION_VISIBILITY_CHANGED) {
        if (is_visible()) {
            _answered = false;
        } else if (!_answered) {
            // Marked before emitting, so a second hidden notification, even one caused by a
            // canceled handler, stays silent.
            _answered = true;
            canceled.emit();
        }
    }
    Window::_notification(what);
}

}  // namespace engine
