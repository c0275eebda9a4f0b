/*
 * Lays children out along one axis, chosen by _vertical, and gives each the full size across it.
 * _get_minimum_size adds the children's minimums along the axis and takes the largest across it.
 * _sort_children starts from the same minimums and separation, divides the room among expanding
 * children, and then places them in order on whole units.
 */
#include "engine/gui/box_container.h"

#include <cmath>

namespace engine {

BoxContainer::BoxContainer(bool vertical) : Container("BoxContainer"), _vertical(vertical) {}

// The names follow _vertical, so a plain BoxContainer(true) is themed as a VBoxContainer too.
void BoxContainer::_theme_types(std::vector<std::string>& out) const {
    out.push_back(_vertical ? "VBoxContainer" : "HBoxContainer");
    out.push_back("BoxContainer");
    Container::_theme_types(out);
}

Vector2 BoxContainer::_get_minimum_size() const {
    // Index into Vector2: 0 is x and 1 is y, so 1 - axis is the direction across.
    const int axis = _vertical ? 1 : 0;
    const float sep = float(get_theme_constant("separation"));
    Vector2 m(0.0f);
    int n = 0;
    for (Control* c : get_layout_children()) {
        const Vector2 cm = c->get_combined_minimum_size();
        m[axis] += cm[axis];
        m[1 - axis] = std::max(m[1 - axis], cm[1 - axis]);
        ++n;
    }
    // Gaps lie only between children: three of length 20 with separation 4 need 68.
    if (n > 1) m[axis] += sep * float(n - 1);
    return m;
}

void BoxContainer::_sort_children() {
    const int axis = _vertical ? 1 : 0;
    const float sep = float(get_theme_constant("separation"));
    const auto kids = get_layout_children();
    if (kids.empty()) return;
    const Vector2 size = get_size();
    struct Slot {
        float min;
        float ratio;
        bool expand;
        float len;
    };
    std::vector<Slot> slots;
    float total_min = 0.0f;
    for (Control* c : kids) {
        const float mn = c->get_combined_minimum_size()[axis];
        const int flags = _vertical ? c->get_v_size_flags() : c->get_h_size_flags();
        slots.push_back({mn, c->get_stretch_ratio(), (flags & SIZE_EXPAND) != 0, mn});
        total_min += mn;
    }
    const float avail = size[axis] - sep * float(kids.size() - 1);
    // Expanding children share the room by ratio; one whose share is below its minimum keeps
    // its minimum and leaves the rest to the others.
    bool changed = true;
    // With 100 available, equal ratios and minimums of 70 and 10, the first pass offers 50 each,
    // so the first child is fixed at 70; the second pass gives the other 30. Each repeat fixes at
    // least one more child, so the loop ends.
    while (changed) {
        changed = false;
        float fixed = 0.0f, ratio = 0.0f;
        for (auto& s : slots) {
            if (s.expand)
                ratio += s.ratio;
            else
                fixed += s.min;
        }
        // Nothing left to share by: either no child expands or their ratios add up to 0, which
        // must not reach the division below.
        if (ratio <= 0.0f) break;
        const float share = std::max(0.0f, avail - fixed);
        for (auto& s : slots) {
            if (!s.expand) continue;
            s.len = share * s.ratio / ratio;
            if (s.len < s.min) {
                s.expand = false;
                s.len = s.min;
                changed = true;
            }
        }
    }
    float used = 0.0f;
    bool any_expand = false;
    for (auto& s : slots) {
        if (!s.expand) s.len = s.min;
        any_expand = any_expand || s.expand;
        used += s.len;
    }
    float pos = 0.0f;
    const float spare = avail - used;
    // Alignment matters only when no child expands. A spare of 39 centres the row at 19, floored
    // to a whole unit.
    if (!any_expand && spare > 0.0f) {
        if (_alignment == ALIGNMENT_CENTER) pos = std::floor(spare / 2.0f);
        if (_alignment == ALIGNMENT_END) pos = spare;
    }
    // Three children of 33.33 without separation get edges 0, 33, 67 and 100, so lengths 33, 34
    // and 33. pos itself stays unrounded, which keeps the error from adding up.
    for (size_t i = 0; i < kids.size(); ++i) {
        // Whole units keep edges sharp; the rounding error goes to the next child.
        const float start = std::round(pos), end = std::round(pos + slots[i].len);
        Rect2 cell;
        cell.position[axis] = start;
        cell.size[axis] = end - start;
        cell.position[1 - axis] = 0.0f;
        cell.size[1 - axis] = size[1 - axis];
        fit_child_in_rect(kids[i], cell);
        pos += slots[i].len + sep;
    }
}

}  // namespace engine
