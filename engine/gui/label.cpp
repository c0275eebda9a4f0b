/*
 * Breaks a text into lines, measures them for the minimum size and draws them aligned inside the
 * style box. _layout() serves both measuring and drawing, so the two agree on where lines break at
 * a given width. A wrapping label depends on its own width, so _resized() asks for a new minimum
 * when that changes.
 */
#include "engine/gui/label.h"

#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/style_box.h"
#include "engine/gui/utf8.h"

namespace engine {

Label::Label() : Control("Label") {
    set_mouse_filter(MOUSE_FILTER_IGNORE);
}

Label::Label(std::string text) : Label() {
    _text = std::move(text);
}

void Label::set_text(const std::string& text) {
    if (text == _text) return;
    _text = text;
    _content_changed();
}

void Label::set_horizontal_alignment(HorizontalAlignment a) {
    _h_align = a;
    queue_redraw();
}
void Label::set_vertical_alignment(VerticalAlignment a) {
    _v_align = a;
    queue_redraw();
}
void Label::set_autowrap_mode(AutowrapMode mode) {
    _autowrap = mode;
    _content_changed();
}
void Label::set_text_overrun_behavior(OverrunBehavior b) {
    _overrun = b;
    _content_changed();
}
void Label::set_clip_text(bool on) {
    _clip = on;
    set_clip_contents(on);
    _content_changed();
}
void Label::set_visible_characters(int n) {
    if (n == _visible_chars) return;
    _visible_chars = n;
    // Only a redraw: layout and minimum size use the whole text, so the label keeps its size while
    // text is revealed.
    queue_redraw();
}

int Label::get_total_character_count() const {
    return int(utf8::length(_text));
}

std::vector<text_layout::Line> Label::_layout(float width) const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    auto sb = get_theme_stylebox("normal");
    // The width passed in is the whole control's; lines get what the style box margins leave.
    const float room = width - sb->get_minimum_size().x;
    auto lines = text_layout::break_lines(*font, size, _text, _autowrap == AUTOWRAP_OFF ? 0 : room,
                                          _autowrap);
    if (_overrun != OVERRUN_NO_TRIMMING && _autowrap == AUTOWRAP_OFF)
        for (auto& l : lines)
            if (l.width > room) {
                l.text = text_layout::trim_to_width(*font, size, l.text, room, _overrun);
                // Measured again so that alignment places the trimmed text, not the original line.
                l.width = font->get_string_size(l.text, size).x;
            }
    return lines;
}

std::vector<text_layout::Line> Label::get_lines() const {
    return _layout(get_size().x);
}

Vector2 Label::_get_minimum_size() const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const float spacing = float(get_theme_constant("line_spacing"));
    auto sb = get_theme_stylebox("normal");
    const bool wraps = _autowrap != AUTOWRAP_OFF;
    // A wrapping label's height follows its width, known only once laid out.
    auto lines = _layout(wraps ? std::max(get_size().x, 1.0f) : 0.0f);
    float w = 0.0f;
    // A label that wraps, clips or trims asks for no text width and can shrink to its margins.
    if (!wraps && !_clip && _overrun == OVERRUN_NO_TRIMMING)
        for (auto& l : lines) w = std::max(w, l.width);
    // Spacing lies between lines only: three lines of height 20 with spacing 4 need 3 * 20 + 2 * 4
    // = 68.
    const float h = lines.size() * font->get_height(size) + (lines.size() - 1) * spacing;
    return Vector2(std::ceil(w), std::ceil(h)) + sb->get_minimum_size();
}

void Label::_resized() {
    // Only a new width counts. The height changes as a result of the new minimum, and reacting to
    // that too would ask for layout again without need.
    if (_autowrap != AUTOWRAP_OFF && get_size().x != _laid_width) {
        _laid_width = get_size().x;
        update_minimum_size();
    }
}

void Label::_draw() {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const float spacing = float(get_theme_constant("line_spacing"));
    auto sb = get_theme_stylebox("normal");
    draw_style_box(sb, {{0, 0}, get_size()});
    const Rect2 box = sb->content_rect({{0, 0}, get_size()});
    auto lines = get_lines();
    const float line_h = font->get_height(size);
    const float total = lines.size() * line_h + (lines.size() - 1) * spacing;
    float y = box.position.y;
    // Text taller than the box gives a negative offset and sticks out on both sides: 68 in a box
    // of 60 starts 4 above it.
    if (_v_align == VERTICAL_ALIGNMENT_CENTER) y += std::floor((box.size.y - total) / 2.0f);
    if (_v_align == VERTICAL_ALIGNMENT_BOTTOM) y += box.size.y - total;
    const Color color = get_theme_color("font_color");
    const Color outline_color = get_theme_color("font_outline_color");
    const int outline = get_theme_constant("outline_size");
    // Counts characters left to draw; a negative value draws them all. With 7 and the lines
    // "Hello" and "world", the first is drawn whole, leaving 2, the second as "wo", and the loop
    // then stops at 0.
    int budget = _visible_chars;
    for (auto& l : lines) {
        if (budget == 0) break;
        std::string text = l.text;
        if (budget > 0) {
            const int n = int(utf8::length(text));
            // The character count is turned into a byte offset, so a multi-byte character is not
            // split.
            if (n > budget) text = text.substr(0, utf8::offset_of(text, size_t(budget)));
            budget = std::max(0, budget - n);
        }
        float x = box.position.x;
        // Uses the full line's width, not the cut text's, so letters stay in place as more appear.
        if (_h_align == HORIZONTAL_ALIGNMENT_CENTER) x += std::floor((box.size.x - l.width) / 2.0f);
        if (_h_align == HORIZONTAL_ALIGNMENT_RIGHT) x += box.size.x - l.width;
        // Text is placed by its baseline, one ascent below the top of the line.
        draw_string(font, {x, y + font->get_ascent(size)}, text, size, color, outline,
                    outline_color);
        y += line_h + spacing;
    }
}

}  // namespace engine
