/*
 * Routes input events to controls and reports whether one was used. input() brings the layout up
 * to date, then passes mouse events to _mouse_event(), which picks a target by capture or by what
 * lies under the pointer, and key, text, action and back events to _key_event(), which starts at
 * the focused control. Both hand over to _deliver(), which climbs from the target through its
 * parents until the event is used. Focus, hover, capture and popups are held as weak references,
 * since a handler may free a control midway, and _control_exiting() clears those that point into a
 * departing branch.
 */
#include "engine/gui/gui.h"

#include "engine/core/clock.h"

namespace engine {

namespace {

// How far (in units) the pointer moves with a button held before a drag starts.
constexpr float DRAG_THRESHOLD = 8.0f;

}  // namespace

// --- focus, hover, popups -----------------------------------------------------------------------

void Gui::_set_focus(Control* c) {
    Control* old = _focus.get();
    if (old == c) return;
    // Stored before any handler runs, so code reacting to the exit already sees the new owner.
    _focus = Weak<Control>(c);
    if (old) {
        old->notification(Control::NOTIFICATION_FOCUS_EXIT);
        old->focus_exited.emit();
        old->queue_redraw();
    }
    // An exit handler may have moved the focus again; c is then no longer the owner and must not
    // be told that it gained it.
    if (c && _focus.get() == c) {
        c->notification(Control::NOTIFICATION_FOCUS_ENTER);
        c->focus_entered.emit();
        c->queue_redraw();
    }
}

void Gui::_set_hovered(Control* c) {
    Control* old = _hovered.get();
    if (old == c) return;
    _hovered = Weak<Control>(c);
    if (old) {
        old->notification(Control::NOTIFICATION_MOUSE_EXIT);
        old->mouse_exited.emit();
    }
    if (c) {
        c->notification(Control::NOTIFICATION_MOUSE_ENTER);
        c->mouse_entered.emit();
    }
    _hide_tooltip();
    // The tooltip delay starts over whenever the hover changes.
    _hover_since = Clock::seconds();
}

void Gui::_control_exiting(Control* c) {
    auto inside = [c](Control* x) { return x && (x == c || c->is_ancestor_of(x)); };
    // Focus leaves through _set_focus(), so its owner still gets the exit notification and signal;
    // hover and capture are dropped without either.
    if (inside(_focus.get())) _set_focus(nullptr);
    if (inside(_hovered.get())) _hovered.reset();
    if (inside(_mouse_capture.get())) _mouse_capture.reset();
    if (inside(_tooltip_for.get())) _hide_tooltip();
    std::erase_if(_popups,
                  [&](const Popup& p) { return !p.control.get() || inside(p.control.get()); });
}

void Gui::push_popup(Control* popup, bool exclusive) {
    // A popup pushed twice keeps one entry: it moves to the top and takes the new exclusive flag.
    remove_popup(popup);
    _popups.push_back({Weak<Control>(popup), exclusive});
    _hide_tooltip();
    if (popup) popup->_mark_layout_dirty();
}

void Gui::remove_popup(Control* popup) {
    std::erase_if(_popups,
                  [&](const Popup& p) { return !p.control.get() || p.control.get() == popup; });
}

bool Gui::has_exclusive_popup() const {
    for (auto& p : _popups)
        if (p.exclusive && p.control.get()) return true;
    return false;
}

Control* Gui::get_top_popup() const {
    // Searched from the back because the last one pushed is on top; entries whose control is gone
    // are passed over.
    for (auto it = _popups.rbegin(); it != _popups.rend(); ++it)
        if (Control* c = it->control.get()) return c;
    return nullptr;
}

void Gui::_close_popups_outside(Vector2 p) {
    // Plain popups above the topmost exclusive one close unless the click is inside them.
    while (!_popups.empty()) {
        Popup& top = _popups.back();
        Control* c = top.control.get();
        if (!c) {
            _popups.pop_back();
            continue;
        }
        if (top.exclusive || c->get_global_rect().has_point(p)) break;
        // Off the list before hide(), so code that hiding runs no longer finds it there. With an
        // exclusive A below plain B and C, a click outside all three closes C, then B, and stops
        // at A.
        _popups.pop_back();
        c->hide();
    }
}

// --- input --------------------------------------------------------------------------------------

namespace {

// A copy of a mouse event with its position in the control's own coordinates and a fresh handled
// flag, so every control on the way up judges it anew. Other kinds give nullptr, so _deliver() may
// be told mouse = true for button and motion events only.
std::unique_ptr<InputEvent> localized(const InputEvent& ev, Vector2 local) {
    if (ev.kind() == InputEvent::MOUSE_BUTTON) {
        auto e =
            std::make_unique<InputEventMouseButton>(static_cast<const InputEventMouseButton&>(ev));
        e->position = local;
        e->handled = false;
        return e;
    }
    if (ev.kind() == InputEvent::MOUSE_MOTION) {
        auto e =
            std::make_unique<InputEventMouseMotion>(static_cast<const InputEventMouseMotion&>(ev));
        e->position = local;
        e->handled = false;
        return e;
    }
    return nullptr;
}

}  // namespace

bool Gui::_deliver(Control* target, const InputEvent& ev, Vector2 canvas_pos, bool mouse) {
    for (Control* c = target; c;) {
        if (!c->is_visible_in_tree()) break;
        const bool skip = mouse && c->get_mouse_filter() == Control::MOUSE_FILTER_IGNORE;
        if (!skip) {
            // The signal's listeners run before the control's own handler and may free the
            // control, hence the weak reference checked after each step.
            Weak<Control> alive(c);
            _event_accepted = false;
            if (mouse) {
                auto local = localized(ev, canvas_pos - c->get_global_position());
                c->gui_input.emit(*local);
                if (alive.get()) c->_gui_input(*local);
                if (local->handled) _event_accepted = true;
            } else {
                c->gui_input.emit(ev);
                if (alive.get()) c->_gui_input(ev);
                if (ev.handled) _event_accepted = true;
            }
            if (_event_accepted) return true;
            // A control that died handling the event counts as having used it: its parent can no
            // longer be reached through it.
            if (!alive.get()) return true;
            if (mouse && c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) return true;
        }
        // A top-level control ends the climb, so its parents never see events it left unused.
        if (c->is_set_as_top_level()) break;
        c = c->get_parent_control();
    }
    return false;
}

bool Gui::input(const InputEvent& event) {
    // Hit tests and local positions below rely on current rectangles, so pending layout is done
    // first.
    update();
    bool used = false;
    switch (event.kind()) {
        case InputEvent::MOUSE_BUTTON: {
            auto& mb = static_cast<const InputEventMouseButton&>(event);
            used = _mouse_event(event, window_to_canvas(mb.position), mb.button, mb.pressed, false);
            break;
        }
        case InputEvent::MOUSE_MOTION: {
            auto& mm = static_cast<const InputEventMouseMotion&>(event);
            used =
                _mouse_event(event, window_to_canvas(mm.position), MouseButton::NONE, false, true);
            break;
        }
        case InputEvent::KEY:
        case InputEvent::TEXT:
        case InputEvent::ACTION:
        case InputEvent::BACK:
            used = _key_event(event);
            break;
        default:
            break;
    }
    if (used) event.handled = true;
    return used;
}

bool Gui::_mouse_event(const InputEvent& ev, Vector2 p, MouseButton button, bool pressed,
                       bool is_motion) {
    _mouse = p;
    if (is_motion) {
        Control* cap = _mouse_capture.get();
        // Drag data is asked for once per press, when the pointer has gone more than 8 units. From
        // (100, 100), a move to (105, 106) is about 7.8 and does nothing; (106, 106) is about 8.5
        // and asks. If nobody offers data, _drag_checked keeps the question from coming up again
        // until the next press.
        if (cap && !_drag.active && !_drag_checked &&
            glm::distance(p, _press_pos) > DRAG_THRESHOLD) {
            _drag_checked = true;
            for (Control* c = cap; c;) {
                // Asked with the point of the press, not the current one, so that a list offers
                // the item that was grabbed even if the pointer has since left it.
                Variant data = c->_get_drag_data(_press_pos - c->get_global_position());
                if (!data.is_nil()) {
                    _start_drag(c, data, nullptr);
                    break;
                }
                if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP || c->is_set_as_top_level())
                    break;
                c = c->get_parent_control();
            }
        }
        // During a drag no control receives motion; only the preview and the hover follow the
        // pointer.
        if (_drag.active) {
            if (_drag.preview) _drag.preview->set_position(p);
            _set_hovered(find_control_at(p));
            _hide_tooltip();
            return true;
        }
        // The pressed control keeps getting motion outside its rectangle, and the hover stays as
        // it was until the release.
        if (cap) return _deliver(cap, ev, p, true);
        Control* target = find_control_at(p);
        if (target != _hovered.get()) {
            _set_hovered(target);
        } else if (target && _tooltip) {
            // A control with parts (rich text, lists) tells another tip for another part: the
            // old one goes and the delay starts again.
            if (target->get_tooltip(p - target->get_global_position()) != _tooltip_text) {
                _hide_tooltip();
                _hover_since = Clock::seconds();
            }
        }
        return target ? _deliver(target, ev, p, true) : false;
    }

    // Relies on the wheel values being the last in MouseButton. A wheel step arrives as a press
    // but takes no capture or focus, closes no popup and ends no drag.
    const bool wheel = button >= MouseButton::WHEEL_UP;
    if (pressed) {
        _hide_tooltip();
        if (_drag.active && !wheel) {
            _end_drag(p);
            return true;
        }
        if (!_popups.empty() && !wheel) {
            Control* under = find_control_at(p);
            bool in_popup = false;
            for (auto& pp : _popups)
                if (Control* pc = pp.control.get();
                    pc && under && (pc == under || pc->is_ancestor_of(under)))
                    in_popup = true;
            if (!in_popup) {
                const size_t before = _popups.size();
                _close_popups_outside(p);
                // Closing a popup uses up the press, and so does an exclusive popup that stays
                // open; otherwise the press goes on to the control under it.
                if (_popups.size() != before || has_exclusive_popup()) return true;
            }
        }
        Control* target = find_control_at(p);
        if (!wheel) {
            _mouse_capture = Weak<Control>(target);
            _capture_button = button;
            _press_pos = p;
            _drag_checked = false;
            // Focus moves before delivery, so the control handles the press already focused. A
            // press on nothing, or on a control that takes no focus, leaves the focus where it
            // was.
            if (target && target->get_focus_mode() != Control::FOCUS_NONE) target->grab_focus();
        }
        return target ? _deliver(target, ev, p, true) : false;
    }
    // Release.
    if (_drag.active) {
        // Only the button that began the drag drops it, unless the captured control is gone, when
        // the release of any button does. Other releases are swallowed.
        if (button == _capture_button || !_mouse_capture.get()) {
            _end_drag(p);
            _mouse_capture.reset();
        }
        return true;
    }
    Control* target = _mouse_capture.get();
    // Noted before delivery, which may free the control. A release belonging to a captured press
    // counts as used even if the control ignored it.
    const bool captured = target != nullptr;
    if (!target) target = find_control_at(p);
    bool used = target ? _deliver(target, ev, p, true) : false;
    if (button == _capture_button) {
        _mouse_capture.reset();
        _capture_button = MouseButton::NONE;
        // The hover was frozen during the capture, so it is brought up to date here instead of
        // waiting for the next motion.
        Control* now = find_control_at(p);
        if (now != _hovered.get()) _set_hovered(now);
    }
    return used || captured;
}

bool Gui::_key_event(const InputEvent& ev) {
    Control* focus = _focus.get();
    // Under a modal window only the popups from it up may take keys: a field behind it must
    // not be typed into.
    if (focus && has_exclusive_popup()) {
        // Finds the topmost exclusive popup at index from - 1. With plain, exclusive, plain, from
        // stops at 2 and entries 1 and 2 are searched for the focus. The check above guarantees an
        // exclusive entry, so from cannot reach 0.
        size_t from = _popups.size();
        while (from > 0 && !_popups[from - 1].exclusive) --from;
        bool inside = false;
        for (size_t i = from - 1; i < _popups.size() && !inside; ++i)
            if (Control* p = _popups[i].control.get())
                inside = p == focus || p->is_ancestor_of(focus);
        if (!inside) focus = nullptr;
    }
    if (focus && focus->is_visible_in_tree() && _deliver(focus, ev, {}, false)) return true;
    // Read after delivery, since the handler may have opened or closed a popup.
    const bool modal = has_exclusive_popup();
    // Under a modal popup unused text is kept from the scene, but actions and back still reach it.
    if (ev.kind() != InputEvent::KEY) return modal && ev.kind() == InputEvent::TEXT;
    auto& k = static_cast<const InputEventKey&>(ev);
    if (!k.pressed) return modal;
    if (k.physical_key == Key::ESCAPE && !_popups.empty()) {
        if (Control* top = get_top_popup()) {
            top->hide();
            return true;
        }
    }
    if (!focus) return modal;
    Control* next = nullptr;
    switch (k.physical_key) {
        case Key::TAB:
            next = k.mods.shift ? focus->find_prev_valid_focus() : focus->find_next_valid_focus();
            break;
        case Key::LEFT:
            next = focus->find_valid_focus_neighbor(Control::SIDE_LEFT);
            break;
        case Key::RIGHT:
            next = focus->find_valid_focus_neighbor(Control::SIDE_RIGHT);
            break;
        case Key::UP:
            next = focus->find_valid_focus_neighbor(Control::SIDE_TOP);
            break;
        case Key::DOWN:
            next = focus->find_valid_focus_neighbor(Control::SIDE_BOTTOM);
            break;
        default:
            return modal;
    }
    if (next) next->grab_focus();
    // Tab is used even when there is nowhere to go; an arrow key without a neighbour is left to
    // the scene unless a popup is modal.
    return next != nullptr || k.physical_key == Key::TAB || modal;
}

}  // namespace engine
