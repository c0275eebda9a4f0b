/*
 * Maps a Range's value to pixels along one axis and back. get_grabber_rect() is the single source
 * of the grabber's geometry: drawing, hit testing, hovering and dragging go through it. A left
 * press on the grabber starts a drag that lasts until the release, and a press beside it moves the
 * value by one page. The wheel moves the value by custom_step times the event's factor.
 */
#include "engine/gui/scroll_bar.h"

#include <algorithm>

#include "engine/gui/style_box.h"

namespace engine {

ScrollBar::ScrollBar(bool vertical) : Range("ScrollBar"), _vertical(vertical) {
    set_step(0.0);
}

void ScrollBar::_theme_types(std::vector<std::string>& out) const {
    out.push_back(_vertical ? "VScrollBar" : "HScrollBar");
    out.push_back("ScrollBar");
    Range::_theme_types(out);
}

// Across the bar the thicker of track and grabber wins; along it only the track's margins count.
Vector2 ScrollBar::_get_minimum_size() const {
    const Vector2 track = get_theme_stylebox("scroll")->get_minimum_size();
    const Vector2 grab = get_theme_stylebox("grabber")->get_minimum_size();
    const float thick = std::max(_vertical ? track.x : track.y, _vertical ? grab.x : grab.y);
    return _vertical ? Vector2(thick, track.y) : Vector2(track.x, thick);
}

Rect2 ScrollBar::get_grabber_rect() const {
    const int axis = _vertical ? 1 : 0;
    const Vector2 s = get_size();
    const double span = get_max() - get_min();
    const float len = s[axis];
    // With a range of 1000, a page of 250 and 200 pixels of track, the grabber is 50 long. The
    // lower bound of 16 gives way on a shorter track, which keeps clamp's bounds in order. An
    // empty range fills the track.
    float g = span > 0.0 ? float(get_page() / span) * len : len;
    g = std::clamp(g, std::min(len, 16.0f), len);
    const float pos = float(get_as_ratio()) * (len - g);
    Rect2 r({0, 0}, s);
    r.position[axis] = pos;
    r.size[axis] = g;
    return r;
}

void ScrollBar::_draw() {
    draw_style_box(get_theme_stylebox("scroll"), {{0, 0}, get_size()});
    if (get_max() - get_min() <= get_page()) return;
    const char* name = _dragging        ? "grabber_pressed"
                       : _hover_grabber ? "grabber_highlight"
                                        : "grabber";
    draw_style_box(get_theme_stylebox(name), get_grabber_rect());
}

void ScrollBar::_notification(int what) {
    // Hover is otherwise updated only by motion events, so leaving the bar has to clear it here.
    if (what == NOTIFICATION_MOUSE_EXIT && _hover_grabber) {
        _hover_grabber = false;
        queue_redraw();
    }
    Range::_notification(what);
}

void ScrollBar::_gui_input(const InputEvent& event) {
    const int axis = _vertical ? 1 : 0;
    if (event.kind() == InputEvent::MOUSE_BUTTON) {
        auto& mb = static_cast<const InputEventMouseButton&>(event);
        // Releases come before the check for presses below, or a drag would never end.
        if (!mb.pressed && mb.button == MouseButton::LEFT) {
            if (_dragging) {
                _dragging = false;
                queue_redraw();
            }
            accept_event();
            return;
        }
        if (!mb.pressed) return;
        if (mb.button == MouseButton::WHEEL_UP || mb.button == MouseButton::WHEEL_DOWN) {
            set_value(get_value() +
                      (mb.button == MouseButton::WHEEL_UP ? -custom_step : custom_step) *
                          mb.factor);
            accept_event();
        } else if (mb.button == MouseButton::LEFT) {
            const Rect2 g = get_grabber_rect();
            if (g.has_point(mb.position)) {
                _dragging = true;
                _drag_from = mb.position[axis];
                _drag_value = get_value();
            } else {
                set_value(get_value() +
                          (mb.position[axis] < g.position[axis] ? -get_page() : get_page()));
            }
            queue_redraw();
            accept_event();
        }
        return;
    }
    if (event.kind() == InputEvent::MOUSE_MOTION) {
        auto& mm = static_cast<const InputEventMouseMotion&>(event);
        if (_dragging) {
            // The drag is measured from its start, not from the last event. With 150 free pixels
            // and 750 units beyond the page, moving 30 pixels adds 150. When the grabber fills the
            // track, nothing is free and the division is skipped.
            const float free = get_size()[axis] - get_grabber_rect().size[axis];
            if (free > 0)
                set_value(_drag_value + double((mm.position[axis] - _drag_from) / free) *
                                            (get_max() - get_min() - get_page()));
            accept_event();
        }
        const bool over = get_grabber_rect().has_point(mm.position);
        if (over != _hover_grabber) {
            _hover_grabber = over;
            queue_redraw();
        }
    }
}

}  // namespace engine
