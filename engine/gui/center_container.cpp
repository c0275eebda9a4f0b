/*
 * Asks for the largest child minimum on each axis, and centres each child separately.
 */
#include "engine/gui/center_container.h"

#include <cmath>

namespace engine {

Vector2 CenterContainer::_get_minimum_size() const {
    Vector2 m(0.0f);
    for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
    return m;
}

void CenterContainer::_sort_children() {
    for (Control* c : get_layout_children()) {
        const Vector2 m = c->get_combined_minimum_size();
        // The cell equals the child's minimum, so size flags change nothing; 101 minus 50 starts
        // at 25.
        fit_child_in_rect(c, {glm::floor((get_size() - m) / 2.0f), m});
    }
}

}  // namespace engine
