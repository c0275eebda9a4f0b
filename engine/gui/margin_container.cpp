/*
 * Gives all its layout children the same rectangle, its own less four margins, which are read from
 * the theme at each use, so overrides made by set_margins take part in both sizing and sorting.
 */
#include "engine/gui/margin_container.h"

namespace engine {

void MarginContainer::set_margins(int left, int top, int right, int bottom) {
    add_theme_constant_override("margin_left", left);
    add_theme_constant_override("margin_top", top);
    add_theme_constant_override("margin_right", right);
    add_theme_constant_override("margin_bottom", bottom);
}

Rect2 MarginContainer::_inner() const {
    const float l = float(get_theme_constant("margin_left")),
                t = float(get_theme_constant("margin_top")),
                r = float(get_theme_constant("margin_right")),
                b = float(get_theme_constant("margin_bottom"));
    // Margins wider than the box give size 0 instead of a negative one: 15 wide with 10 on each
    // side gives 0, not -5.
    return {{l, t}, glm::max(get_size() - Vector2(l + r, t + b), Vector2(0.0f))};
}

Vector2 MarginContainer::_get_minimum_size() const {
    Vector2 m(0.0f);
    // Children overlap, so sizes are not summed: 40x10 and 20x30 need 40x30 plus the margins.
    for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
    return m +
           Vector2(float(get_theme_constant("margin_left") + get_theme_constant("margin_right")),
                   float(get_theme_constant("margin_top") + get_theme_constant("margin_bottom")));
}

void MarginContainer::_sort_children() {
    const Rect2 inner = _inner();
    for (Control* c : get_layout_children()) fit_child_in_rect(c, inner);
}

}  // namespace engine
