/*
 * Measures and draws a button's icon and text inside a themed box. The draw mode from BaseButton
 * picks the box and the font colour. _get_minimum_size and _draw must agree on the icon width, the
 * separation, the side rooms and the box margins, or text would not fit a button given its minimum
 * size. Setters that affect the measurement go through _content_changed.
 */
#include "engine/gui/button.h"

#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/style_box.h"
#include "engine/gui/text_layout.h"

namespace engine {

Button::Button() {
    set_name("Button");
}

Button::Button(std::string text) : Button() {
    _text = std::move(text);
}

void Button::set_text(const std::string& text) {
    // Setting the same text again costs no new layout or redraw, so callers may do it every frame.
    if (text == _text) return;
    _text = text;
    _content_changed();
}
void Button::set_icon(TextureRef icon) {
    _icon = std::move(icon);
    _content_changed();
}
// Flatness and alignment play no part in _get_minimum_size, so a redraw is enough for them.
void Button::set_flat(bool flat) {
    _flat = flat;
    queue_redraw();
}
void Button::set_text_alignment(HorizontalAlignment a) {
    _align = a;
    queue_redraw();
}
void Button::set_text_overrun_behavior(OverrunBehavior b) {
    _overrun = b;
    _content_changed();
}
void Button::set_clip_text(bool on) {
    _clip = on;
    _content_changed();
}

std::shared_ptr<const StyleBox> Button::_state_box() const {
    switch (get_draw_mode()) {
        case DRAW_PRESSED:
            return get_theme_stylebox("pressed");
        // The hover_pressed box is optional in a theme; without it a hovered pressed button looks
        // like any pressed one.
        case DRAW_HOVER_PRESSED:
            return has_theme_stylebox("hover_pressed") ? get_theme_stylebox("hover_pressed")
                                                       : get_theme_stylebox("pressed");
        case DRAW_HOVER:
            return get_theme_stylebox("hover");
        case DRAW_DISABLED:
            return get_theme_stylebox("disabled");
        default:
            return get_theme_stylebox("normal");
    }
}

Color Button::get_state_font_color() const {
    switch (get_draw_mode()) {
        case DRAW_PRESSED:
            return get_theme_color("font_pressed_color");
        case DRAW_HOVER_PRESSED:
            return has_theme_color("font_hover_pressed_color")
                       ? get_theme_color("font_hover_pressed_color")
                       : get_theme_color("font_pressed_color");
        case DRAW_HOVER:
            return get_theme_color("font_hover_color");
        case DRAW_DISABLED:
            return get_theme_color("font_disabled_color");
        default:
            // Focus changes the colour only in the normal state; hover, pressed and disabled
            // colours take precedence.
            return has_focus() && has_theme_color("font_focus_color")
                       ? get_theme_color("font_focus_color")
                       : get_theme_color("font_color");
    }
}

Vector2 Button::_get_minimum_size() const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    Vector2 m(0.0f);
    if (!_text.empty()) {
        const Vector2 t = font->get_string_size(_text, size);
        // Text that may be cut asks for no width, so the button can shrink below it, but its
        // height still counts. Uncut text of 40.3 by 15.2 asks for 41 by 16.
        m = {(_clip || _overrun != OVERRUN_NO_TRIMMING) ? 0.0f : std::ceil(t.x), std::ceil(t.y)};
    }
    if (_icon) {
        // The separation is added only between an icon and a text: a 16 wide icon, a gap of 4 and
        // a text of 41 make 61.
        m.x += float(_icon->get_width()) +
               (_text.empty() ? 0.0f : float(get_theme_constant("h_separation")));
        m.y = std::max(m.y, float(_icon->get_height()));
    }
    m.x += _left_room() + _right_room();
    // Every state's box may differ; the largest margins count.
    Vector2 box(0.0f);
    // Taking the maximum over these states keeps the button from changing size as it moves between
    // them.
    for (const char* s : {"normal", "hover", "pressed", "disabled"})
        box = glm::max(box, get_theme_stylebox(s)->get_minimum_size());
    return m + box;
}

void Button::_draw() {
    const Rect2 all({0, 0}, get_size());
    auto box = _state_box();
    const DrawMode mode = get_draw_mode();
    // A flat button shows its box only while hovered or pressed. The box still sets the content
    // rectangle below, drawn or not.
    if (!_flat || mode == DRAW_HOVER || mode == DRAW_PRESSED || mode == DRAW_HOVER_PRESSED)
        draw_style_box(box, all);
    Rect2 inner = box->content_rect(all);
    inner.position.x += _left_room();
    inner.size.x = std::max(0.0f, inner.size.x - _left_room() - _right_room());
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    float icon_w = 0.0f;
    if (_icon) {
        icon_w = float(_icon->get_width());
        const float ih = float(_icon->get_height());
        // An icon alone is centred; beside a text it stays at the left edge, whatever the text
        // alignment.
        const float x = _text.empty() ? inner.position.x + std::floor((inner.size.x - icon_w) / 2)
                                      : inner.position.x;
        draw_texture_rect(
            _icon, {{x, inner.position.y + std::floor((inner.size.y - ih) / 2)}, {icon_w, ih}});
        // From here icon_w is the offset of the text, gap included, and is taken off the room left
        // for it.
        icon_w += float(get_theme_constant("h_separation"));
    }
    if (!_text.empty()) {
        const float room = inner.size.x - icon_w;
        std::string text = _text;
        // Clipping with no overrun behaviour chosen cuts at a character.
        if (_clip || _overrun != OVERRUN_NO_TRIMMING)
            text = text_layout::trim_to_width(
                *font, size, text, room,
                _overrun == OVERRUN_NO_TRIMMING ? OVERRUN_TRIM_CHAR : _overrun);
        const float w = font->get_string_size(text, size).x;
        float x = inner.position.x + icon_w;
        // In a room of 100 a text of 61 starts 19 in. Untrimmed text wider than the room gets a
        // negative offset and spills over both sides.
        if (_align == HORIZONTAL_ALIGNMENT_CENTER) x += std::floor((room - w) / 2.0f);
        if (_align == HORIZONTAL_ALIGNMENT_RIGHT) x += room - w;
        // Centres the line's height, then adds the ascent to reach the baseline: an inner height
        // of 30, a line of 20 and an ascent of 15 give 5 + 15 = 20 below the top.
        const float y = inner.position.y +
                        std::floor((inner.size.y - font->get_height(size)) / 2.0f) +
                        font->get_ascent(size);
        draw_string(font, {x, y}, text, size, get_state_font_color(),
                    get_theme_constant("outline_size"), get_theme_color("font_outline_color"));
    }
    // Drawn last and over the whole button, so the focus mark lies on top of box, icon and text,
    // and shows on flat buttons as well.
    if (has_focus()) draw_style_box(get_theme_stylebox("focus"), all);
}

}  // namespace engine
