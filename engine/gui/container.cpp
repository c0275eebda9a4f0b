/*
 * Picks the children to lay out and fits one child to a cell, each axis on its own.
 */
#include "engine/gui/container.h"

namespace engine {

void Container::fit_child_in_rect(Control* child, const Rect2& cell) const {
    const Vector2 min = child->get_combined_minimum_size();
    Rect2 r = cell;
    const int flags[2] = {child->get_h_size_flags(), child->get_v_size_flags()};
    for (int axis = 0; axis < 2; ++axis) {
        // FILL wins over the shrink flags: the axis keeps the cell's start and length.
        if (flags[axis] & SIZE_FILL) continue;
        const float room = cell.size[axis];
        const float len = std::min(min[axis], room);
        r.size[axis] = len;
        // With room 100 and minimum 41, the child starts floor(29.5) = 29 into the cell.
        if (flags[axis] & SIZE_SHRINK_CENTER)
            r.position[axis] = cell.position[axis] + std::floor((room - len) / 2.0f);
        else if (flags[axis] & SIZE_SHRINK_END)
            r.position[axis] = cell.position[axis] + room - len;
    }
    // A cell smaller than the minimum does not squeeze the child, which then reaches past the
    // cell's end.
    r.size = glm::max(r.size, min);
    child->_set_rect_internal(r);
}

std::vector<Control*> Container::get_layout_children() const {
    std::vector<Control*> out;
    for (Node* n : get_children()) {
        auto* c = n->as<Control>();
        if (c && c->is_visible() && !c->is_set_as_top_level()) out.push_back(c);
    }
    return out;
}

}  // namespace engine
