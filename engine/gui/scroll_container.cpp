/*
 * Keeps the scroll offsets in two scroll bars, which are children of the container itself, and has
 * no copy of them. Setters, wheel and bar drags all change a bar's value; its signal queues a
 * sort, and _sort_children() then moves the content. The same sort decides which bars show and
 * gives them their range and page, which ensure_control_visible() later reads as the size of the
 * view.
 */
#include "engine/gui/scroll_container.h"

#include <algorithm>

#include "engine/gui/scroll_bar.h"
#include "engine/gui/style_box.h"

namespace engine {

ScrollContainer::ScrollContainer() : Container("ScrollContainer") {
    set_clip_contents(true);
    set_mouse_filter(MOUSE_FILTER_STOP);
    _hbar = add_child<HScrollBar>();
    _vbar = add_child<VScrollBar>();
    _hbar->set_name("_h_scroll");
    _vbar->set_name("_v_scroll");
    _hbar->value_changed.connect(this, [this](double) { queue_sort(); });
    _vbar->value_changed.connect(this, [this](double) { queue_sort(); });
}

Control* ScrollContainer::get_content() const {
    for (Control* c : get_layout_children())
        if (c != _hbar && c != _vbar) return c;
    return nullptr;
}

void ScrollContainer::set_horizontal_scroll_mode(ScrollMode m) {
    _h_mode = m;
    update_minimum_size();
}
void ScrollContainer::set_vertical_scroll_mode(ScrollMode m) {
    _v_mode = m;
    update_minimum_size();
}

void ScrollContainer::set_h_scroll(float v) {
    _hbar->set_value(v);
}
float ScrollContainer::get_h_scroll() const {
    return float(_hbar->get_value());
}
void ScrollContainer::set_v_scroll(float v) {
    _vbar->set_value(v);
}
float ScrollContainer::get_v_scroll() const {
    return float(_vbar->get_value());
}

// An axis takes the content's minimum only when its scrolling is disabled. Bars that always show
// add their thickness to the other axis: content 500 high with vertical scrolling disabled and a
// 12 pixel horizontal bar needs 512, plus the panel's margins. Bars in auto mode reserve nothing.
Vector2 ScrollContainer::_get_minimum_size() const {
    Vector2 m(0.0f);
    if (Control* c = get_content()) {
        const Vector2 cm = c->get_combined_minimum_size();
        if (_h_mode == SCROLL_MODE_DISABLED) m.x = cm.x;
        if (_v_mode == SCROLL_MODE_DISABLED) m.y = cm.y;
    }
    if (_v_mode == SCROLL_MODE_SHOW_ALWAYS) m.x += _vbar->get_combined_minimum_size().x;
    if (_h_mode == SCROLL_MODE_SHOW_ALWAYS) m.y += _hbar->get_combined_minimum_size().y;
    return m + get_theme_stylebox("panel")->get_minimum_size();
}

void ScrollContainer::_sort_children() {
    const Rect2 inner = get_theme_stylebox("panel")->content_rect({{0, 0}, get_size()});
    Control* content = get_content();
    const Vector2 cm = content ? content->get_combined_minimum_size() : Vector2(0.0f);
    const float vw = _vbar->get_combined_minimum_size().x,
                hh = _hbar->get_combined_minimum_size().y;
    Vector2 view = inner.size;
    // SCROLL_MODE_SHOW_NEVER hides the bar, but its range is still set below, so code can scroll
    // that axis while the wheel cannot.
    auto shows = [](ScrollMode m, float need, float have) {
        return m == SCROLL_MODE_SHOW_ALWAYS || (m == SCROLL_MODE_AUTO && need > have);
    };
    bool show_v = shows(_v_mode, cm.y, view.y);
    if (show_v) view.x -= vw;
    const bool show_h = shows(_h_mode, cm.x, view.x);
    if (show_h) view.y -= hh;
    // A horizontal bar takes height and may create the need for a vertical one. With a 200 by 100
    // view, 10 pixel bars and content of 210 by 95, the height fits at first, but not in the 90
    // left. Width needs no second check, since this case arises only when the horizontal bar
    // already shows.
    if (!show_v && shows(_v_mode, cm.y, view.y)) {
        show_v = true;
        view.x -= vw;
    }
    // A container smaller than its bars would otherwise get a negative view.
    view = glm::max(view, Vector2(0.0f));
    Vector2 csize = cm;
    if (content) {
        if (_h_mode == SCROLL_MODE_DISABLED || (content->get_h_size_flags() & SIZE_FILL))
            csize.x = std::max(cm.x, view.x);
        if (_v_mode == SCROLL_MODE_DISABLED || (content->get_v_size_flags() & SIZE_FILL))
            csize.y = std::max(cm.y, view.y);
    }
    _vbar->set_visible(show_v);
    _hbar->set_visible(show_h);
    // Content 120 high in a view of 90 leaves 30 to scroll. The ranges are set before the offsets
    // are read for the content's position below, so that position uses what the bars hold
    // afterwards.
    _vbar->set_max(csize.y);
    _vbar->set_page(view.y);
    _hbar->set_max(csize.x);
    _hbar->set_page(view.x);
    fit_child_in_rect(_vbar, {{inner.end().x - vw, inner.position.y}, {vw, view.y}});
    fit_child_in_rect(_hbar, {{inner.position.x, inner.end().y - hh}, {view.x, hh}});
    if (content)
        fit_child_in_rect(content,
                          {inner.position - Vector2(get_h_scroll(), get_v_scroll()), csize});
}

void ScrollContainer::_draw() {
    draw_style_box(get_theme_stylebox("panel"), {{0, 0}, get_size()});
}

// Ignores null and controls outside the content. Each axis moves just far enough to reach the
// nearer edge: with a view height of 100, a control from 130 to 160 adds 60 to the scroll.
void ScrollContainer::ensure_control_visible(Control* c) {
    Control* content = get_content();
    if (!c || !content || !(c == content || content->is_ancestor_of(c))) return;
    const Rect2 r = c->get_global_rect();
    const Vector2 origin = get_global_position();
    const Vector2 top = r.position - origin, bottom = r.end() - origin;
    const float view_h = float(_vbar->get_page()), view_w = float(_hbar->get_page());
    if (top.y < 0)
        set_v_scroll(get_v_scroll() + top.y);
    else if (bottom.y > view_h)
        set_v_scroll(get_v_scroll() + bottom.y - view_h);
    if (top.x < 0)
        set_h_scroll(get_h_scroll() + top.x);
    else if (bottom.x > view_w)
        set_h_scroll(get_h_scroll() + bottom.x - view_w);
}

void ScrollContainer::_gui_input(const InputEvent& event) {
    if (event.kind() != InputEvent::MOUSE_BUTTON) return;
    auto& mb = static_cast<const InputEventMouseButton&>(event);
    if (!mb.pressed) return;
    const float step = float(_vbar->custom_step) * mb.factor;
    // Without a visible vertical bar, the plain wheel scrolls sideways.
    const bool horizontal = mb.mods.shift || mb.button == MouseButton::WHEEL_LEFT ||
                            mb.button == MouseButton::WHEEL_RIGHT || !_vbar->is_visible();
    const bool back = mb.button == MouseButton::WHEEL_UP || mb.button == MouseButton::WHEEL_LEFT;
    // Relies on the order of the enum: buttons numbered from WHEEL_UP upwards count as the wheel.
    const bool wheel = mb.button >= MouseButton::WHEEL_UP;
    if (!wheel) return;
    ScrollBar* bar = horizontal ? _hbar : _vbar;
    if (!bar->is_visible()) return;
    const double before = bar->get_value();
    bar->set_value(before + (back ? -step : step));
    // At the end of the range the event stays unaccepted, whereas ScrollBar accepts wheel steps
    // that change nothing.
    if (bar->get_value() != before) accept_event();
}

}  // namespace engine
