/*
 * Draws the button, then a rounded track against the right end of its content area, with a knob at
 * the end that matches the pressed state. _right_room reports the same track width plus the
 * theme's separation, so both must keep using TRACK_W.
 */
#include "engine/gui/check_button.h"

#include <cmath>

#include "engine/gui/style_box.h"

namespace engine {

namespace {
constexpr float TRACK_W = 36.0f, TRACK_H = 20.0f;
}

CheckButton::CheckButton() {
    set_name("CheckButton");
    set_toggle_mode(true);
    set_text_alignment(HORIZONTAL_ALIGNMENT_LEFT);
}

CheckButton::CheckButton(std::string text) : CheckButton() {
    set_text(text);
}

float CheckButton::_right_room() const {
    return TRACK_W + float(get_theme_constant("h_separation"));
}

void CheckButton::_draw() {
    Button::_draw();
    const Rect2 inner = _state_box()->content_rect({{0, 0}, get_size()});
    const Rect2 track(
        {inner.end().x - TRACK_W, inner.position.y + std::floor((inner.size.y - TRACK_H) / 2)},
        {TRACK_W, TRACK_H});
    auto sb =
        StyleBoxFlat::create(get_theme_color(is_pressed() ? "track_on_color" : "track_off_color"));
    sb->set_corner_radius_all(int(TRACK_H / 2));
    if (is_disabled()) sb->bg_color.a *= 0.45f;
    draw_style_box(sb, track);
    // The radius is 7, leaving 3 units of track around it; the centre sits 10 units from the
    // track's end.
    const float r = TRACK_H / 2 - 3.0f;
    const float cx = is_pressed() ? track.end().x - TRACK_H / 2 : track.position.x + TRACK_H / 2;
    draw_circle({cx, track.position.y + TRACK_H / 2}, r, get_theme_color("knob_color"));
}

}  // namespace engine
