/*
 * Draws the background box, then the fill box over the part that get_fill_rect() gives for the
 * current ratio, then the percentage on top. The value and its limits stay in Range; this code
 * only reads get_as_ratio().
 */
#include "engine/gui/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/style_box.h"

namespace engine {

// The two reversed modes move the origin so that the fill stays against the far edge: at ratio
// 0.25 in a 200 by 20 bar, FILL_END_TO_BEGIN gives x = 150 and a width of 50.
Rect2 ProgressBar::get_fill_rect() const {
    const Vector2 s = get_size();
    const float r = float(std::clamp(get_as_ratio(), 0.0, 1.0));
    switch (_fill) {
        case FILL_END_TO_BEGIN:
            return {{s.x * (1 - r), 0}, {s.x * r, s.y}};
        case FILL_TOP_TO_BOTTOM:
            return {{0, 0}, {s.x, s.y * r}};
        case FILL_BOTTOM_TO_TOP:
            return {{0, s.y * (1 - r)}, {s.x, s.y * r}};
        default:
            return {{0, 0}, {s.x * r, s.y}};
    }
}

Vector2 ProgressBar::_get_minimum_size() const {
    Vector2 m = glm::max(get_theme_stylebox("background")->get_minimum_size(),
                         get_theme_stylebox("fill")->get_minimum_size());
    if (_percent) {
        auto font = get_theme_font("font");
        // Only the height is reserved for the text, not its width.
        m.y = std::max(m.y, std::ceil(font->get_height(get_theme_font_size("font_size"))));
    }
    return m;
}

void ProgressBar::_draw() {
    draw_style_box(get_theme_stylebox("background"), {{0, 0}, get_size()});
    const Rect2 f = get_fill_rect();
    if (f.size.x > 0 && f.size.y > 0) draw_style_box(get_theme_stylebox("fill"), f);
    if (_percent) {
        auto font = get_theme_font("font");
        const int size = get_theme_font_size("font_size");
        const std::string text = std::to_string(int(std::round(get_as_ratio() * 100))) + "%";
        const Vector2 t = font->get_string_size(text, size);
        draw_string(font,
                    {std::floor((get_size().x - t.x) / 2),
                     std::floor((get_size().y - t.y) / 2) + font->get_ascent(size)},
                    text, size, get_theme_color("font_color"));
    }
}

}  // namespace engine
