/*
 * Turns presses and motions into the dragged signal along two paths. Mouse events come through
 * _gui_input, which follows the left button in _mouse_held; touches come through _input, which
 * keeps the index of one finger in _finger. _notification clears both when the control leaves the
 * tree or is hidden.
 */
#include "engine/gui/drag_area.h"

#include "engine/gui/gui.h"

namespace engine {

void DragArea::_gui_input(const InputEvent& event) {
    if (event.kind() == InputEvent::MOUSE_BUTTON) {
        auto& mb = static_cast<const InputEventMouseButton&>(event);
        if (mb.button != MouseButton::LEFT) return;
        _mouse_held = mb.pressed;
        accept_event();
    } else if (event.kind() == InputEvent::MOUSE_MOTION && _mouse_held && _finger < 0) {
        // A finger's drag also comes as a mouse the system emulates: it is counted once.
        auto& mm = static_cast<const InputEventMouseMotion&>(event);
        // At scale 2, a mouse motion of 30 pixels is emitted as 15 units.
        const float scale = get_gui() ? get_gui()->get_content_scale() : 1.0f;
        dragged.emit(mm.relative / scale);
        accept_event();
    }
}

void DragArea::_input(const InputEvent& event) {
    if (event.kind() != InputEvent::SCREEN_TOUCH && event.kind() != InputEvent::SCREEN_DRAG) return;
    Gui* gui = get_gui();
    if (!gui || !is_visible_in_tree()) return;
    const float scale = gui->get_content_scale();
    if (event.kind() == InputEvent::SCREEN_TOUCH) {
        auto& t = static_cast<const InputEventScreenTouch&>(event);
        const Vector2 at = gui->window_to_canvas(t.position);
        // One finger drags at a time: while finger 0 is held, a press by finger 1 is not taken.
        // The second test refuses a press where another control is found at that point.
        if (t.pressed && _finger < 0 && get_global_rect().has_point(at) &&
            gui->find_control_at(at) == this) {
            _finger = t.index;
            event.handled = true;
        } else if (!t.pressed && t.index == _finger) {
            _finger = -1;
            event.handled = true;
        }
        return;
    }
    auto& d = static_cast<const InputEventScreenDrag&>(event);
    if (d.index != _finger) return;
    dragged.emit(d.relative / scale);
    event.handled = true;
}

void DragArea::_notification(int what) {
    Control::_notification(what);
    // The release may not arrive once the control is hidden or gone, and is_dragging() would then
    // stay true.
    if (what == NOTIFICATION_EXIT_TREE ||
        (what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible())) {
        _mouse_held = false;
        _finger = -1;
    }
}

}  // namespace engine
