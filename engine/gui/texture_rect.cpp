/*
 * Works out where the texture lands in get_draw_rect and turns that into a single draw call in
 * _draw. Setters that can alter the minimum size call _content_changed, while the rest only queue
 * a redraw.
 */
#include "engine/gui/texture_rect.h"

#include <algorithm>
#include <cmath>

namespace engine {

void TextureRect::set_texture(TextureRef t) {
    _texture = std::move(t);
    _content_changed();
}
void TextureRect::set_expand_mode(ExpandMode m) {
    _expand = m;
    _content_changed();
}
void TextureRect::set_stretch_mode(StretchMode m) {
    _stretch = m;
    queue_redraw();
}
void TextureRect::set_flip_h(bool on) {
    _flip_h = on;
    queue_redraw();
}
void TextureRect::set_flip_v(bool on) {
    _flip_v = on;
    queue_redraw();
}

Vector2 TextureRect::_get_minimum_size() const {
    if (!_texture || _expand == EXPAND_IGNORE_SIZE) return {0, 0};
    return {float(_texture->get_width()), float(_texture->get_height())};
}

Rect2 TextureRect::get_draw_rect() const {
    const Vector2 size = get_size();
    // An empty texture stops here, before its size is used as a divisor below.
    if (!_texture || _texture->is_empty()) return {{0, 0}, size};
    const Vector2 tex(float(_texture->get_width()), float(_texture->get_height()));
    switch (_stretch) {
        case STRETCH_KEEP:
            return {{0, 0}, tex};
        case STRETCH_KEEP_CENTERED:
            // Floored to whole pixels: 101 wide with a 64 texture starts at 18, not 18.5. A larger
            // texture gets a negative offset and sticks out on both sides.
            return {glm::floor((size - tex) / 2.0f), tex};
        case STRETCH_KEEP_ASPECT:
        case STRETCH_KEEP_ASPECT_CENTERED:
        case STRETCH_KEEP_ASPECT_COVERED: {
            // For a 50x50 texture in 200x100 the ratios are 4 and 2: fitting gives 100x100 at (50,
            // 0) when centred, covering gives 200x200 at (0, -50).
            const float fit = _stretch == STRETCH_KEEP_ASPECT_COVERED
                                  ? std::max(size.x / tex.x, size.y / tex.y)
                                  : std::min(size.x / tex.x, size.y / tex.y);
            const Vector2 s = tex * fit;
            const Vector2 p = _stretch == STRETCH_KEEP_ASPECT ? Vector2(0.0f) : (size - s) / 2.0f;
            return {p, s};
        }
        default:
            return {{0, 0}, size};
    }
}

void TextureRect::_draw() {
    if (!_texture || _texture->is_empty()) return;
    Rect2 r = get_draw_rect();
    if (_stretch == STRETCH_TILE) {
        draw_texture_rect(_texture, r, true);
        return;
    }
    if (!_flip_h && !_flip_v && _stretch != STRETCH_KEEP_ASPECT_COVERED) {
        draw_texture_rect(_texture, r);
        return;
    }
    // Flips and covering go through a source region (a negative size flips it).
    const Vector2 tex(float(_texture->get_width()), float(_texture->get_height()));
    Rect2 src({0, 0}, tex);
    if (_stretch == STRETCH_KEEP_ASPECT_COVERED) {
        // r.size / tex is the scale again. In the 200x100 case it is 4, so 50x25 texels show, from
        // (0, 12.5), and the drawing stays inside the control.
        const Vector2 shown = get_size() / (r.size / tex);
        src = {(tex - shown) / 2.0f, shown};
        r = {{0, 0}, get_size()};
    }
    // Source 0..50 becomes position 50 with size -50: the same texels read backwards. Runs after
    // the covering step, which replaces src.
    if (_flip_h) {
        src.position.x += src.size.x;
        src.size.x = -src.size.x;
    }
    if (_flip_v) {
        src.position.y += src.size.y;
        src.size.y = -src.size.y;
    }
    draw_texture_rect_region(_texture, r, src);
}

}  // namespace engine
