/*
 * Turns mouse and key events into one action, and derives the look of the button from a few flags.
 * _gui_input tracks _held and _hovering and calls _on_action when a click or key press counts;
 * press takes the same path from code. _on_action flips the toggle state if there is one, then
 * runs the hook and the signals. Handlers may destroy the button, so a weak reference is tested
 * between those steps before members are touched again.
 */
#include "engine/gui/base_button.h"

#include "engine/gui/button_group.h"

namespace engine {

BaseButton::BaseButton() : Control("BaseButton") {
    set_focus_mode(FOCUS_ALL);
}

BaseButton::~BaseButton() {
    // Leaves the group so that it does not go on listing a button that is gone.
    if (_group) _group->_remove(this);
}

Signal<BaseButton*>& BaseButton::any_pressed() {
    static Signal<BaseButton*> s;
    return s;
}

void BaseButton::set_disabled(bool disabled) {
    if (_disabled == disabled) return;
    _disabled = disabled;
    // Forgets a press in progress, so a release that arrives after the button is enabled again
    // does not click.
    _held = false;
    queue_redraw();
}

void BaseButton::set_toggle_mode(bool on) {
    _toggle_mode = on;
    if (!on) _pressed_state = false;
    queue_redraw();
}

void BaseButton::set_pressed(bool pressed) {
    if (!_toggle_mode || pressed == _pressed_state) return;
    _set_pressed_internal(pressed, true);
}

void BaseButton::set_pressed_no_signal(bool pressed) {
    if (!_toggle_mode || pressed == _pressed_state) return;
    _set_pressed_internal(pressed, false);
}

void BaseButton::_set_pressed_internal(bool pressed, bool emit) {
    _pressed_state = pressed;
    queue_redraw();
    // Others are released with false, which skips this loop, so the recursion stops after one
    // level. With A down and B pressed, A emits toggled(false) before B emits toggled(true).
    if (pressed && _group)
        for (BaseButton* other : _group->get_buttons())
            if (other != this && other->_pressed_state) other->_set_pressed_internal(false, emit);
    if (emit) {
        Weak<BaseButton> alive(this);
        _toggled(pressed);
        if (alive) toggled.emit(pressed);
    }
}

bool BaseButton::is_pressed() const {
    return _toggle_mode ? _pressed_state : (_held && _hovering);
}

void BaseButton::set_button_group(std::shared_ptr<ButtonGroup> group) {
    if (_group) _group->_remove(this);
    _group = std::move(group);
    if (_group) {
        _group->_add(this);
        // Leaving a group by passing null does not undo this; toggle mode stays on.
        _toggle_mode = true;
    }
    queue_redraw();
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
    if (_disabled) return DRAW_DISABLED;
    const bool down =
        _toggle_mode ? (_pressed_state || (_held && _hovering)) : (_held && _hovering);
    // A push button is down only while hovered, so it gives DRAW_HOVER_PRESSED; DRAW_PRESSED is
    // for a toggled button with the pointer elsewhere.
    if (down) return _hovering ? DRAW_HOVER_PRESSED : DRAW_PRESSED;
    if (_toggle_mode && _pressed_state) return DRAW_PRESSED;
    return _hovering ? DRAW_HOVER : DRAW_NORMAL;
}

void BaseButton::press() {
    if (!_disabled) _on_action();
}

void BaseButton::_on_action() {
    Weak<BaseButton> alive(this);
    if (_toggle_mode) {
        // A radio button that is already pressed stays so, unless its group allows none.
        if (_group && _pressed_state && !_group->allow_unpress) return;
        // toggled goes out from here, ahead of pressed. The return above skips both, so clicking a
        // radio button that must stay down emits neither.
        _set_pressed_internal(!_pressed_state, true);
        if (!alive) return;
    }
    _pressed();
    if (!alive) return;
    pressed.emit();
    if (!alive) return;
    if (_group && _pressed_state) _group->_on_pressed(this);
    if (!alive) return;
    any_pressed().emit(this);
}

void BaseButton::_gui_input(const InputEvent& event) {
    if (event.kind() == InputEvent::MOUSE_BUTTON) {
        auto& mb = static_cast<const InputEventMouseButton&>(event);
        const int bit = int(mb.button) - 1;
        // The range test comes first because shifting a 32-bit value by a negative count or by 32
        // or more is undefined. The first button gives bit 0, which the default mask of 1 accepts.
        if (bit < 0 || bit >= 32 || !(_button_mask & (1u << bit))) return;
        // Accepted ahead of the disabled test, so a disabled button takes the click too but does
        // nothing with it.
        accept_event();
        if (_disabled) return;
        if (mb.pressed) {
            _held = true;
            // A press on the button counts as hovering even if no MOUSE_ENTER came before it.
            _hovering = has_point(mb.position) || _hovering;
            queue_redraw();
            Weak<BaseButton> alive(this);
            button_down.emit();
            if (alive && _action_mode == ACTION_MODE_BUTTON_PRESS) _on_action();
            if (alive && mb.double_click) double_clicked.emit();
        } else if (_held) {
            // Cleared before button_up, so its listeners already see a push button as not pressed.
            _held = false;
            queue_redraw();
            Weak<BaseButton> alive(this);
            button_up.emit();
            if (alive && _action_mode == ACTION_MODE_BUTTON_RELEASE &&
                (has_point(mb.position) || _keep_pressed_outside))
                _on_action();
        }
        return;
    }
    if (event.kind() == InputEvent::MOUSE_MOTION && _held) {
        auto& mm = static_cast<const InputEventMouseMotion&>(event);
        // Follows the pointer during a drag, so the button looks released while it is outside and
        // pressed again once back. A release outside still emits button_up but does not act,
        // unless _keep_pressed_outside is set.
        const bool inside = has_point(mm.position) || _keep_pressed_outside;
        if (inside != _hovering) {
            _hovering = inside;
            queue_redraw();
        }
        return;
    }
    if (event.kind() == InputEvent::KEY && has_focus()) {
        auto& k = static_cast<const InputEventKey&>(event);
        const bool activate = k.physical_key == Key::ENTER || k.physical_key == Key::KP_ENTER ||
                              k.physical_key == Key::SPACE;
        if (!activate || k.mods.ctrl || k.mods.alt) return;
        accept_event();
        // Keys act on the way down whatever the action mode, and echoes are dropped so that
        // holding Enter acts once.
        if (k.pressed && !k.echo && !_disabled) _on_action();
    }
}

void BaseButton::_notification(int what) {
    switch (what) {
        case NOTIFICATION_MOUSE_ENTER:
            _hovering = true;
            queue_redraw();
            break;
        case NOTIFICATION_MOUSE_EXIT:
            _hovering = false;
            queue_redraw();
            break;
        case NOTIFICATION_FOCUS_ENTER:
        case NOTIFICATION_FOCUS_EXIT:
            queue_redraw();
            break;
        case NOTIFICATION_VISIBILITY_CHANGED:
            if (!is_visible()) {
                // Without this a button hidden in mid-click would come back still held and
                // hovered.
                _held = false;
                _hovering = false;
            }
            break;
        default:
            break;
    }
    Control::_notification(what);
}

}  // namespace engine
