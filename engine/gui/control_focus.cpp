/*
 * Moves keyboard focus and works out which control should get it next. The owner is held by Gui,
 * so a control has focus when Gui names it, and without a Gui nothing is focused. The find methods
 * return a candidate or null and leave the focus where it is. They try an explicitly set path
 * first, then search the controls gathered by focus_candidates.
 */
#include "engine/gui/control.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "engine/gui/gui.h"

namespace engine {

// --- focus --------------------------------------------------------------------------------------

void Control::set_focus_mode(FocusMode mode) {
    _focus_mode = mode;
    // A control that can no longer take focus must not stay its owner.
    if (mode == FOCUS_NONE && has_focus()) release_focus();
}

void Control::grab_focus() {
    if (_focus_mode == FOCUS_NONE || !is_inside_tree()) return;
    if (Gui* g = get_gui()) g->_set_focus(this);
}

void Control::release_focus() {
    // The owner check keeps a control from clearing focus that belongs to another.
    if (Gui* g = get_gui(); g && g->get_focus_owner() == this) g->_set_focus(nullptr);
}

bool Control::has_focus() const {
    Gui* g = get_gui();
    return g && g->get_focus_owner() == this;
}

void Control::set_focus_neighbor(Side side, const std::string& path) {
    _focus_neighbor[side] = path;
}

namespace {

// The controls keyboard focus moves among: those under the same top-level ancestor.
const Control* focus_scope(const Control* c) {
    const Control* scope = c;
    while (!scope->is_set_as_top_level()) {
        auto* p = scope->get_parent_control();
        if (!p) break;
        scope = p;
    }
    return scope;
}

// Collects in tree order, parents before children. A hidden control drops its whole subtree, while
// a node that is not a Control is passed through to its children.
void collect_focusable(const Node* n, std::vector<Control*>& out) {
    for (Node* child : n->get_children()) {
        auto* c = child->as<Control>();
        if (c && !c->is_visible()) continue;
        if (c && c->get_focus_mode() == Control::FOCUS_ALL) out.push_back(c);
        collect_focusable(child, out);
    }
}

std::vector<Control*> focus_candidates(const Control* from) {
    std::vector<Control*> out;
    const Control* scope = focus_scope(from);
    // collect_focusable starts at the children, so the scope itself is added here, ahead of them.
    if (scope->get_focus_mode() == Control::FOCUS_ALL && scope->is_visible())
        out.push_back(const_cast<Control*>(scope));
    collect_focusable(scope, out);
    return out;
}

}  // namespace

Control* Control::find_next_valid_focus() const {
    // A path that resolves wins without a check of visibility or focus mode; one that does not
    // falls through to tree order.
    if (!_focus_next.empty())
        if (auto* c = get_node_or_null<Control>(_focus_next)) return c;
    auto list = focus_candidates(this);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), this);
    // This control is missing from the list if it is hidden or not FOCUS_ALL; the search then
    // starts at the front. Otherwise it wraps: in A, B, C the one after C is A.
    if (it == list.end()) return list.front();
    ++it;
    return it == list.end() ? list.front() : *it;
}

Control* Control::find_prev_valid_focus() const {
    if (!_focus_prev.empty())
        if (auto* c = get_node_or_null<Control>(_focus_prev)) return c;
    auto list = focus_candidates(this);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end() || it == list.begin()) return list.back();
    return *(it - 1);
}

Control* Control::find_valid_focus_neighbor(Side side) const {
    if (!_focus_neighbor[side].empty())
        if (auto* c = get_node_or_null<Control>(_focus_neighbor[side])) return c;
    // By side: left, top, right, bottom.
    static constexpr Vector2 DIRS[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    static_assert(std::size(DIRS) == SIDE_BOTTOM + 1);
    const Vector2 dir = DIRS[side];
    const Rect2 me = get_global_rect();
    const Vector2 from = me.position + me.size * 0.5f;
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Control* c : focus_candidates(this)) {
        if (c == this) continue;
        const Rect2 r = c->get_global_rect();
        const Vector2 d = r.position + r.size * 0.5f - from;
        const float along = glm::dot(d, dir);
        // Skips controls whose centre is behind, level with or barely ahead of this one in the
        // chosen direction.
        if (along <= 0.5f) continue;
        const float across = std::abs(dir.x != 0 ? d.y : d.x);
        // Sideways distance counts double: 100 ahead and 10 aside scores 120, beating 60 ahead and
        // 40 aside at 140. On a tie the earlier in tree order stays.
        const float score = along + across * 2.0f;
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    return best;
}

}  // namespace engine
