/*
 * Shades a rectangle by stretching a strip of texels, one texel thick, over it. Changing the
 * colours or the direction rebuilds the strip and queues a redraw, while a change of size needs no
 * new strip because _draw reads the size each time.
 */
#include "engine/gui/gradient_rect.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
// Enough steps that a stretched strip shows no bands at interface sizes.
constexpr int STEPS = 64;

bool finite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
}  // namespace

GradientRect::GradientRect() : Control("GradientRect") {
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _rebuild();
}

GradientRect::GradientRect(const Color& from, const Color& to, Direction direction)
    : GradientRect() {
    _direction = direction;
    set_colors(from, to);
}

void GradientRect::set_colors(const Color& from, const Color& to) {
    // The old colours and strip stay when either new colour is rejected.
    if (!finite(from) || !finite(to)) {
        log_warning("[GradientRect] Colours that are not finite are ignored.");
        return;
    }
    _from = from;
    _to = to;
    _rebuild();
}

void GradientRect::set_direction(Direction direction) {
    // A value cast from outside the enum falls back to vertical.
    if (direction != TOP_TO_BOTTOM && direction != LEFT_TO_RIGHT) direction = TOP_TO_BOTTOM;
    _direction = direction;
    _rebuild();
}

void GradientRect::_rebuild() {
    const bool across = _direction == LEFT_TO_RIGHT;
    Image strip = Image::create(across ? STEPS : 1, across ? 1 : STEPS, Image::FORMAT_RGBA8);
    for (int i = 0; i < STEPS; ++i) {
        // Dividing by STEPS - 1 makes both ends exact: texel 0 has t = 0 and texel 63 has t = 1.
        const float t = float(i) / float(STEPS - 1);
        const Color c = _from.lerp(_to, t);
        strip.set_pixel(across ? i : 0, across ? 0 : i, c);
    }
    _ramp = Texture::create(std::move(strip));
    queue_redraw();
}

void GradientRect::_draw() {
    draw_texture_rect(_ramp, {{0, 0}, get_size()});
}

}  // namespace engine
