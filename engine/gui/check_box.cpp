/*
 * Draws the button first, then a mark at the left of its content area: a theme icon if one is
 * found, otherwise a framed square, ticked while pressed. _left_room and _draw both ask
 * _state_icon, so the width reported follows the mark that is drawn.
 */
#include "engine/gui/check_box.h"

#include <cmath>

#include "engine/gui/style_box.h"

namespace engine {

CheckBox::CheckBox() {
    set_name("CheckBox");
    set_toggle_mode(true);
    set_text_alignment(HORIZONTAL_ALIGNMENT_LEFT);
}

CheckBox::CheckBox(std::string text) : CheckBox() {
    set_text(text);
}

TextureRef CheckBox::_state_icon() const {
    const bool on = is_pressed();
    std::string name = on ? "checked" : "unchecked";
    if (is_disabled()) name += "_disabled";
    TextureRef icon = get_theme_icon(name);
    // Without a disabled icon the enabled one of the same state stands in, drawn at full strength.
    if (!icon && is_disabled()) icon = get_theme_icon(on ? "checked" : "unchecked");
    return icon;
}

float CheckBox::_left_room() const {
    const TextureRef icon = _state_icon();
    const float side = icon ? float(icon->get_width()) : float(get_theme_constant("check_size"));
    return side + float(get_theme_constant("h_separation"));
}

void CheckBox::_draw() {
    Button::_draw();
    const Rect2 inner = _state_box()->content_rect({{0, 0}, get_size()});
    if (TextureRef icon = _state_icon()) {
        const Vector2 s(float(icon->get_width()), float(icon->get_height()));
        draw_texture_rect(
            icon, {{inner.position.x, inner.position.y + std::floor((inner.size.y - s.y) / 2)}, s});
        return;
    }
    // Reached only without an icon. With content 31 high and a side of 16, the box starts
    // floor(7.5) = 7 down.
    const float side = float(get_theme_constant("check_size"));
    const Rect2 box({inner.position.x, inner.position.y + std::floor((inner.size.y - side) / 2)},
                    {side, side});
    const float alpha = is_disabled() ? 0.45f : 1.0f;
    const Color frame = get_theme_color("frame_color");
    draw_rect(box, frame.with_alpha(frame.a * alpha), false, 2.0f);
    if (is_pressed()) {
        const Color tick = get_theme_color("check_color");
        // The tick's points are fractions of the side: at 20, its corner lies at (8.4, 14.4).
        const Vector2 o = box.position;
        draw_polyline({o + Vector2(0.22f, 0.52f) * side, o + Vector2(0.42f, 0.72f) * side,
                       o + Vector2(0.8f, 0.28f) * side},
                      tick.with_alpha(tick.a * alpha), 2.0f);
    }
}

}  // namespace engine
