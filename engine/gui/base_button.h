#pragma once
// BaseButton: what every clickable control shares (push and toggle behaviour, hover and
// pressed states, button groups, the pressed/toggled signals). Button, CheckBox, LinkButton and
// the rest draw it.

#include <memory>

#include "engine/core/signal.h"
#include "engine/gui/control.h"

namespace engine {

class ButtonGroup;

class BaseButton : public Control {
public:
    enum DrawMode { DRAW_NORMAL, DRAW_PRESSED, DRAW_HOVER, DRAW_DISABLED, DRAW_HOVER_PRESSED };
    // Whether a click acts when the mouse button goes down or when it is released over it.
    enum ActionMode { ACTION_MODE_BUTTON_PRESS, ACTION_MODE_BUTTON_RELEASE };

    BaseButton();
    ~BaseButton() override;

    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }
    void set_toggle_mode(bool on);
    bool is_toggle_mode() const { return _toggle_mode; }
    // A toggle button's state. Emits toggled (and updates the group) when it changes.
    void set_pressed(bool pressed);
    // The same, without any signal (to show a state read from elsewhere).
    void set_pressed_no_signal(bool pressed);
    bool is_pressed() const;
    void set_action_mode(ActionMode mode) { _action_mode = mode; }
    ActionMode get_action_mode() const { return _action_mode; }
    // Bits (1 << (MouseButton - 1)) of the mouse buttons that click; left only by default.
    void set_button_mask(uint32_t mask) { _button_mask = mask; }
    uint32_t get_button_mask() const { return _button_mask; }
    void set_keep_pressed_outside(bool on) { _keep_pressed_outside = on; }

    // Buttons of one group behave as radio buttons: pressing one releases the others. Setting a
    // group turns toggle mode on.
    void set_button_group(std::shared_ptr<ButtonGroup> group);
    const std::shared_ptr<ButtonGroup>& get_button_group() const { return _group; }

    DrawMode get_draw_mode() const;
    // Acts as a click would (signals included), unless disabled.
    void press();

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    // The second press of a double click (after its own button_down and action), for lists of
    // cards where a double click opens what one click selects.
    Signal<> double_clicked;
    Signal<> button_up;

    // Every press of any button, after its own signal: one place for interface sounds.
    static Signal<BaseButton*>& any_pressed();

protected:
    virtual void _pressed() {}
    virtual void _toggled(bool on) { (void)on; }
    void _gui_input(const InputEvent& event) override;
    void _notification(int what) override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("BaseButton");
        Control::_theme_types(out);
    }

private:
    friend class ButtonGroup;
    void _on_action();
    void _set_pressed_internal(bool pressed, bool emit);

    bool _disabled = false;
    bool _toggle_mode = false;
    bool _pressed_state = false;  // toggle state
    bool _held = false;           // the mouse button is down on it
    bool _hovering = false;
    bool _keep_pressed_outside = false;
    ActionMode _action_mode = ACTION_MODE_BUTTON_RELEASE;
    uint32_t _button_mask = 1;
    std::shared_ptr<ButtonGroup> _group;
};

}  // namespace engine
