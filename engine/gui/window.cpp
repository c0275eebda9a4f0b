/*
 * Draws and runs a window whose title bar lies above its own rectangle, at negative y, so that
 * children are laid out from the top of the rectangle as if no bar existed. Hit testing, drawing,
 * dragging and the close mark all take the bar's height from _title_height(). popup() opens the
 * window, joins the interface's popup stack and moves the focus. Hiding it by whatever route ends
 * in _notification(), which undoes those steps.
 */
#include "engine/gui/window.h"

#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/gui.h"
#include "engine/gui/style_box.h"

namespace engine {

Window::Window() : Container("Window") {
    set_as_top_level(true);
    set_mouse_filter(MOUSE_FILTER_STOP);
}

// Starts hidden; popup() is what shows it.
Popup::Popup() {
    set_name("Popup");
    set_borderless(true);
    hide();
}

void Window::set_title(const std::string& title) {
    _title = title;
    queue_redraw();
}

void Window::set_borderless(bool on) {
    _borderless = on;
    _content_changed();
}

// An open popup has the focused look even when no control inside it holds the focus.
std::shared_ptr<const StyleBox> Window::_border() const {
    if (_borderless) return get_theme_stylebox("panel");
    const bool focused = _open || (get_gui() && get_gui()->get_focus_owner() &&
                                   is_ancestor_of(get_gui()->get_focus_owner()));
    return get_theme_stylebox(focused ? "embedded_border" : "embedded_unfocused_border");
}

float Window::_title_height() const {
    if (_borderless) return 0.0f;
    // The bar fills the part of the border that is drawn above the window, so that margin sets its
    // height. The theme constant serves for other kinds of style box or a zero margin.
    if (auto* flat = dynamic_cast<const StyleBoxFlat*>(_border().get());
        flat && flat->expand_margin[1] > 0)
        return flat->expand_margin[1];
    return float(get_theme_constant("title_height"));
}

Rect2 Window::_close_rect() const {
    const float h = _title_height();
    // The mark is a square of 0.6 of the bar's height with equal gaps above, below and to the
    // right. For a bar of 30 the side is 18 and the gap 6, so it starts at y = -24.
    const float side = std::floor(h * 0.6f);
    return {{get_size().x - side - (h - side) / 2.0f, -h + (h - side) / 2.0f}, {side, side}};
}

bool Window::has_point(Vector2 p) const {
    // Extends the hit area upwards over the title bar, which would otherwise get no clicks.
    return Rect2({0, -_title_height()}, get_size() + Vector2(0, _title_height())).has_point(p);
}

Vector2 Window::_get_minimum_size() const {
    Vector2 m(0.0f);
    // Children share the same inner rectangle, so the largest one counts, not their sum.
    for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
    return m + _border()->get_minimum_size();
}

void Window::_sort_children() {
    const Rect2 inner = _border()->content_rect({{0, 0}, get_size()});
    for (Control* c : get_layout_children()) fit_child_in_rect(c, inner);
}

void Window::_draw() {
    draw_style_box(_border(), {{0, 0}, get_size()});
    if (_borderless) return;
    const float h = _title_height();
    auto font = get_theme_font("title_font");
    const int size = get_theme_font_size("title_font_size");
    if (!_title.empty()) {
        const Vector2 t = font->get_string_size(_title, size);
        draw_string(font,
                    {std::floor((get_size().x - t.x) / 2),
                     -h + std::floor((h - t.y) / 2) + font->get_ascent(size)},
                    _title, size, get_theme_color("title_color"));
    }
    const Rect2 x = _close_rect().grown(-3.0f);
    const Color c = get_theme_color("close_color");
    draw_line(x.position, x.end(), c, 2.0f);
    draw_line({x.end().x, x.position.y}, {x.position.x, x.end().y}, c, 2.0f);
}

void Window::_gui_input(const InputEvent& event) {
    if (event.kind() == InputEvent::MOUSE_BUTTON) {
        auto& mb = static_cast<const InputEventMouseButton&>(event);
        if (mb.button != MouseButton::LEFT) return;
        if (mb.pressed && !_borderless && mb.position.y < 0) {
            accept_event();
            if (_close_rect().has_point(mb.position)) {
                close_requested.emit();
                return;
            }
            _dragging = true;
            // Remembers where on the bar it was grabbed, relative to the window.
            _drag_offset = mb.position;
        } else if (!mb.pressed && _dragging) {
            _dragging = false;
            accept_event();
        }
        return;
    }
    if (event.kind() == InputEvent::MOUSE_MOTION && _dragging) {
        auto& mm = static_cast<const InputEventMouseMotion&>(event);
        // Keeps the grabbed point under the pointer: grabbed at x = 40, a motion to x = 45 moves
        // the window by 5.
        set_position(get_position() + mm.position - _drag_offset);
        accept_event();
    }
}

void Window::popup(const Rect2& rect) {
    about_to_popup.emit();
    if (rect.has_area()) {
        set_position(rect.position);
        set_size(rect.size);
    } else {
        set_size(glm::max(get_size(), get_combined_minimum_size()));
    }
    show();
    Gui* g = get_gui();
    // Other windows are merely shown: they stay out of the stack, take no focus and emit no
    // popup_hide when hidden.
    if ((_exclusive || _closes_on_outside_click()) && g) {
        g->push_popup(this, _exclusive);
        // Only on the first opening: a second popup() while open would otherwise remember a
        // control inside the popup as the one to return to.
        if (!_open) _focus_before = Weak<Control>(g->get_focus_owner());
        _open = true;
        // Keys go where the user looks: into the popup, not to what lies behind it.
        Control* owner = g->get_focus_owner();
        if (!owner || !(owner == this || is_ancestor_of(owner))) {
            if (get_focus_mode() != FOCUS_NONE)
                grab_focus();
            else if (Control* first = find_next_valid_focus(); first && first != this)
                first->grab_focus();
        }
    }
    queue_redraw();
}

void Window::popup_centered(Vector2 min_size) {
    const Vector2 size = glm::max(glm::max(min_size, get_combined_minimum_size()), get_size());
    // Without an interface the canvas counts as the window's own size, which puts it at the
    // origin.
    const Vector2 canvas = get_gui() ? get_gui()->get_canvas_size() : size;
    popup({glm::floor((canvas - size) / 2.0f), size});
}

void Window::_notification(int what) {
    if (what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible()) {
        _dragging = false;
        if (_open) {
            // Cleared before the calls below, so a nested visibility change does not close it
            // twice.
            _open = false;
            if (Gui* g = get_gui()) {
                g->remove_popup(this);
                Control* owner = g->get_focus_owner();
                Control* back = _focus_before.get();
                // Focus goes back only if it is still in the popup or nowhere; a control outside
                // that has taken it meanwhile keeps it. If the earlier control is gone or hidden,
                // the focus is just released.
                if ((!owner || owner == this || is_ancestor_of(owner)) && back &&
                    back->is_visible_in_tree())
                    back->grab_focus();
                else if (owner && (owner == this || is_ancestor_of(owner)))
                    owner->release_focus();
            }
            // Reset before the signal, so a handler that opens the popup again does not lose the
            // focus it has just stored.
            _focus_before.reset();
            popup_hide.emit();
        }
    }
    Container::_notification(what);
}

}  // namespace engine
