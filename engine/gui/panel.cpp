/*
 * Looks the box up at each draw, filling the current size.
 */
#include "engine/gui/panel.h"

#include "engine/gui/style_box.h"

namespace engine {

void Panel::_draw() {
    draw_style_box(get_theme_stylebox("panel"), {{0, 0}, get_size()});
}

}  // namespace engine
