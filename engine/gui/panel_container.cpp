/*
 * Children share one rectangle: the minimum size is the largest child's in each direction plus the
 * box's own, and sorting gives each child the box's content rectangle, so they overlap rather than
 * stack.
 */
#include "engine/gui/panel_container.h"

#include "engine/gui/style_box.h"

namespace engine {

Vector2 PanelContainer::_get_minimum_size() const {
    Vector2 m(0.0f);
    for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
    return m + get_theme_stylebox("panel")->get_minimum_size();
}

void PanelContainer::_sort_children() {
    const Rect2 inner = get_theme_stylebox("panel")->content_rect({{0, 0}, get_size()});
    for (Control* c : get_layout_children()) fit_child_in_rect(c, inner);
}

void PanelContainer::_draw() {
    draw_style_box(get_theme_stylebox("panel"), {{0, 0}, get_size()});
}

}  // namespace engine
