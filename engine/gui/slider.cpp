/*
 * Converts between a Range's ratio and a knob position on a track that is inset by the grabber
 * radius at both ends. _ratio_at() and _draw() each compute this geometry, so a change to one must
 * be matched in the other, or the knob leaves the pointer. Pressing the left button starts a drag
 * and moves the knob there at once; motion then updates the value until the release. Wheel and
 * keys change the value without the drag signals.
 */
#include "engine/gui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/style_box.h"

namespace engine {

Slider::Slider(bool vertical) : Range("Slider"), _vertical(vertical) {
    set_focus_mode(FOCUS_ALL);
}

void Slider::_theme_types(std::vector<std::string>& out) const {
    out.push_back(_vertical ? "VSlider" : "HSlider");
    out.push_back("Slider");
    Range::_theme_types(out);
}

// One grabber diameter across and two along: a radius of 8 gives 32 by 16 for a horizontal slider.
Vector2 Slider::_get_minimum_size() const {
    const float d = float(get_theme_constant("grabber_radius")) * 2.0f;
    return _vertical ? Vector2(d, d * 2.0f) : Vector2(d * 2.0f, d);
}

double Slider::_ratio_at(Vector2 p) const {
    const float r = float(get_theme_constant("grabber_radius"));
    const Vector2 s = get_size();
    if (_vertical) {
        // The floor of 1 avoids dividing by zero or a negative length on a tiny slider. Vertical
        // ratios are flipped because y grows downwards while values grow upwards.
        const float len = std::max(1.0f, s.y - 2 * r);
        return 1.0 - std::clamp((p.y - r) / len, 0.0f, 1.0f);
    }
    // At 216 wide with a radius of 8 the track is 200 long, so x = 58 gives 0.25. Points beyond
    // the ends clamp to 0 or 1.
    const float len = std::max(1.0f, s.x - 2 * r);
    return std::clamp((p.x - r) / len, 0.0f, 1.0f);
}

void Slider::_gui_input(const InputEvent& event) {
    if (!_editable) return;
    if (event.kind() == InputEvent::MOUSE_BUTTON) {
        auto& mb = static_cast<const InputEventMouseButton&>(event);
        if (mb.button == MouseButton::LEFT) {
            accept_event();
            if (mb.pressed) {
                _dragging = true;
                // Taken before the jump to the pointer, so a click that moves the knob without any
                // motion still reports a change in drag_ended.
                _drag_start_value = get_value();
                drag_started.emit();
                set_as_ratio(_ratio_at(mb.position));
            } else if (_dragging) {
                _dragging = false;
                drag_ended.emit(get_value() != _drag_start_value);
            }
        } else if (mb.pressed &&
                   (mb.button == MouseButton::WHEEL_UP || mb.button == MouseButton::WHEEL_DOWN)) {
            accept_event();
            // A Range without a step moves by a twentieth of its span: 5 for 0 to 100.
            const double step = get_step() > 0 ? get_step() : (get_max() - get_min()) / 20.0;
            set_value(get_value() + (mb.button == MouseButton::WHEEL_UP ? step : -step));
        }
        return;
    }
    if (event.kind() == InputEvent::MOUSE_MOTION && _dragging) {
        accept_event();
        set_as_ratio(_ratio_at(static_cast<const InputEventMouseMotion&>(event).position));
        return;
    }
    if (event.kind() == InputEvent::KEY) {
        auto& k = static_cast<const InputEventKey&>(event);
        if (!k.pressed) return;
        const double step = get_step() > 0 ? get_step() : (get_max() - get_min()) / 20.0;
        // Arrow keys across the slider's axis match neither and stay unaccepted.
        const Key less = _vertical ? Key::DOWN : Key::LEFT, more = _vertical ? Key::UP : Key::RIGHT;
        if (k.physical_key == less) {
            set_value(get_value() - step);
            accept_event();
        } else if (k.physical_key == more) {
            set_value(get_value() + step);
            accept_event();
        } else if (k.physical_key == Key::HOME) {
            set_value(get_min());
            accept_event();
        } else if (k.physical_key == Key::END) {
            set_value(get_max());
            accept_event();
        }
    }
}

void Slider::_draw() {
    const float r = float(get_theme_constant("grabber_radius"));
    const Vector2 s = get_size();
    const float ratio = float(get_as_ratio());
    auto track = get_theme_stylebox("slider");
    auto area = get_theme_stylebox("grabber_area");
    const float thick = 4.0f;
    Vector2 knob;
    if (_vertical) {
        const float x = std::floor((s.x - thick) / 2);
        draw_style_box(track, {{x, r}, {thick, s.y - 2 * r}});
        // At 216 high with a radius of 8, a ratio of 0.25 puts the knob at 158, and the filled
        // part covers the 50 pixels from there down to the track's end.
        const float y = r + (1.0f - ratio) * (s.y - 2 * r);
        draw_style_box(area, {{x, y}, {thick, s.y - r - y}});
        knob = {s.x / 2, y};
    } else {
        const float y = std::floor((s.y - thick) / 2);
        draw_style_box(track, {{r, y}, {s.x - 2 * r, thick}});
        const float x = r + ratio * (s.x - 2 * r);
        draw_style_box(area, {{r, y}, {x - r, thick}});
        knob = {x, s.y / 2};
    }
    // The knob is drawn smaller than the radius, which leaves room for the focus ring at the full
    // radius.
    draw_circle(knob, r * 0.8f, get_theme_color("grabber_color"));
    if (has_focus()) draw_circle(knob, r, get_theme_color("grabber_color"), false, 1.0f);
}

}  // namespace engine
