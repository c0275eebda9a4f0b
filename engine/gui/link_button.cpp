/*
 * Draws a line of text as a button, with colour and underline chosen from the draw mode that the
 * base button reports. The minimum size keeps room for the underline in every mode, so changing
 * the mode needs a redraw and no new layout.
 */
#include "engine/gui/link_button.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/font.h"

namespace engine {

LinkButton::LinkButton() {
    set_name("LinkButton");
    set_focus_mode(FOCUS_CLICK);
}

LinkButton::LinkButton(std::string text) : LinkButton() {
    _text = std::move(text);
}

// The minimum width is measured from the text, so a new text has to be reported as changed
// content, not just redrawn.
void LinkButton::set_text(const std::string& text) {
    _text = text;
    _content_changed();
}

void LinkButton::set_underline_mode(UnderlineMode m) {
    _underline = m;
    queue_redraw();
}

Vector2 LinkButton::_get_minimum_size() const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const Vector2 t = font->get_string_size(_text, size);
    return {std::ceil(t.x), std::ceil(t.y) + float(get_theme_constant("underline_spacing")) + 1};
}

void LinkButton::_draw() {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    Color color = get_theme_color("font_color");
    const DrawMode mode = get_draw_mode();
    if (mode == DRAW_HOVER) color = get_theme_color("font_hover_color");
    if (mode == DRAW_PRESSED || mode == DRAW_HOVER_PRESSED)
        color = get_theme_color("font_pressed_color");
    if (mode == DRAW_DISABLED) color = get_theme_color("font_disabled_color");
    // Centred in a row that is taller than the link (a box of buttons).
    const float spacing = float(get_theme_constant("underline_spacing"));
    // With a font height of 16 and spacing 2, a row 31 high gives floor((31 - 16 - 2 - 1) / 2) =
    // 6. A row too low for the text gives 0.
    const float top =
        std::max(0.0f, std::floor((get_size().y - font->get_height(size) - spacing - 1.0f) / 2.0f));
    const float ascent = top + font->get_ascent(size);
    draw_string(font, {0, ascent}, _text, size, color);
    // Pressing while hovering takes the pressed colour but still counts as hovering for the
    // underline.
    const bool line =
        _underline == UNDERLINE_MODE_ALWAYS || (_underline == UNDERLINE_MODE_ON_HOVER &&
                                                (mode == DRAW_HOVER || mode == DRAW_HOVER_PRESSED));
    if (line) {
        const float y = ascent + spacing;
        draw_line({0, y}, {font->get_string_size(_text, size).x, y}, color, 1.0f, false);
    }
}

}  // namespace engine
