/*
 * Breaks the children into lines and gives each child a cell as thick as its line. Measuring and
 * placing both run _flow, so the minimum size and the layout wrap by the same rule. The extent
 * across the lines depends on the current length along them, so a resize can change the minimum
 * size.
 */
#include "engine/gui/flow_container.h"

#include <algorithm>

namespace engine {

FlowContainer::FlowContainer(bool vertical) : Container("FlowContainer"), _vertical(vertical) {}

void FlowContainer::_theme_types(std::vector<std::string>& out) const {
    out.push_back(_vertical ? "VFlowContainer" : "HFlowContainer");
    out.push_back("FlowContainer");
    Container::_theme_types(out);
}

float FlowContainer::_flow(float line_len, bool place) {
    const int along = _vertical ? 1 : 0, across = 1 - along;
    const float sep_along = float(get_theme_constant(_vertical ? "v_separation" : "h_separation"));
    const float sep_across = float(get_theme_constant(_vertical ? "h_separation" : "v_separation"));
    const auto kids = get_layout_children();
    float pos = 0.0f, line_start = 0.0f, line_thick = 0.0f;
    int lines = kids.empty() ? 0 : 1;
    std::vector<std::pair<Control*, float>> line;
    // Cells wait for the end of the line because its thickness, that of its thickest child, is
    // known only then.
    auto flush = [&] {
        if (!place) return;
        for (auto& [c, at] : line) {
            const Vector2 m = c->get_combined_minimum_size();
            Rect2 cell;
            cell.position[along] = at;
            cell.size[along] = m[along];
            cell.position[across] = line_start;
            cell.size[across] = line_thick;
            fit_child_in_rect(c, cell);
        }
        line.clear();
    };
    for (Control* c : kids) {
        const Vector2 m = c->get_combined_minimum_size();
        // With line_len 100, separation 4 and children 40, 40 and 30 long, the third would start
        // at 88 and end at 118, so it wraps. A child longer than the line still gets a line of its
        // own.
        if (!line.empty() && pos + m[along] > line_len) {
            flush();
            // When measuring, flush returns before its own clear, so the line is emptied here too.
            line.clear();
            line_start += line_thick + sep_across;
            line_thick = 0.0f;
            pos = 0.0f;
            ++lines;
        }
        line.emplace_back(c, pos);
        pos += m[along] + sep_along;
        line_thick = std::max(line_thick, m[across]);
    }
    flush();
    if (place) _lines = lines;
    return line_start + line_thick;
}

Vector2 FlowContainer::_get_minimum_size() const {
    const int along = _vertical ? 1 : 0;
    float widest = 0.0f;
    for (Control* c : get_layout_children())
        widest = std::max(widest, c->get_combined_minimum_size()[along]);
    // Before the control has a size, the widest child sets the length to wrap at.
    const float len = std::max(get_size()[along], widest);
    const float extent = const_cast<FlowContainer*>(this)->_flow(len, false);
    Vector2 m;
    m[along] = widest;
    m[1 - along] = extent;
    return m;
}

void FlowContainer::_sort_children() {
    _flow(get_size()[_vertical ? 1 : 0], true);
}

}  // namespace engine
