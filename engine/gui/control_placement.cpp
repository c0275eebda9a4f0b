/*
 * Derives a control's rectangle from anchors, offsets and minimum size, and keeps the three
 * consistent when any of them is set. An edge lies at anchor times parent extent plus offset, so
 * setters that take a rectangle solve that formula for the offsets and a later layout pass arrives
 * at the same place. _compute_from_anchors runs the formula forwards, and _set_rect_internal
 * stores the result and reports changes. Minimum sizes are cached and go stale up through the
 * ancestors.
 */
#include "engine/gui/control.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/gui/gui.h"

namespace engine {

// --- placement ----------------------------------------------------------------------------------

Vector2 Control::get_parent_area_size() const {
    // A top-level control, or one without a parent control, is measured against the whole canvas;
    // without a Gui the area is zero.
    if (!_top_level)
        if (Control* p = get_parent_control()) return p->get_size();
    if (Gui* g = get_gui()) return g->get_canvas_size();
    return {0.0f, 0.0f};
}

void Control::set_anchor(Side side, float anchor, bool keep_offset) {
    const Vector2 ps = get_parent_area_size();
    const float extent = (side == SIDE_LEFT || side == SIDE_RIGHT) ? ps.x : ps.y;
    // Compensates the offset so the edge stays put, and must run before the old anchor is
    // overwritten. Moving an anchor from 0 to 1 in a parent 400 wide turns offset 10 into -390:
    // the edge is still at 10.
    if (!keep_offset) _offset[side] -= (anchor - _anchor[side]) * extent;
    _anchor[side] = anchor;
    _mark_layout_dirty();
}

void Control::set_offset(Side side, float offset) {
    _offset[side] = offset;
    _mark_layout_dirty();
}

namespace {

// Anchors of each preset: left, top, right, bottom.
constexpr float PRESET_ANCHORS[][4] = {
    {0, 0, 0, 0},       {1, 0, 1, 0},       {0, 1, 0, 1},
    {1, 1, 1, 1},       {0, 0.5f, 0, 0.5f}, {0.5f, 0, 0.5f, 0},
    {1, 0.5f, 1, 0.5f}, {0.5f, 1, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f},
    {0, 0, 0, 1},       {0, 0, 1, 0},       {1, 0, 1, 1},
    {0, 1, 1, 1},       {0, 0.5f, 1, 0.5f}, {0.5f, 0, 0.5f, 1},
    {0, 0, 1, 1},
};
// Rows are looked up by the enum's value, so their order must follow LayoutPreset; this checks the
// count, not the order.
static_assert(std::size(PRESET_ANCHORS) == Control::PRESET_FULL_RECT + 1, "one row per preset");
constexpr int LAST_PRESET = int(std::size(PRESET_ANCHORS)) - 1;

}  // namespace

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    const auto& a = PRESET_ANCHORS[std::clamp(int(preset), 0, LAST_PRESET)];
    for (int s = 0; s < 4; ++s) set_anchor(Side(s), a[s], keep_offsets);
}

// Places the control for the preset's anchors, read from the table and not from _anchor, at its
// current size or its minimum if that is larger.
void Control::set_offsets_preset(LayoutPreset preset, float margin) {
    const auto& a = PRESET_ANCHORS[std::clamp(int(preset), 0, LAST_PRESET)];
    const Vector2 size = glm::max(_rect.size, get_combined_minimum_size());
    for (int axis = 0; axis < 2; ++axis) {
        // Sides run left, top, right, bottom, so axis and axis + 2 are the two opposite edges of
        // one axis.
        const float b = a[axis], e = a[axis + 2], len = size[axis];
        float& ob = _offset[axis];
        float& oe = _offset[axis + 2];
        // With length 101 and margin 8 the offsets are 8 and 109 at the start, -109 and -8 at the
        // end, -50 and 51 at a middle anchor (margin unused), and 8 and -8 when stretched. The
        // floor keeps the middle case on whole numbers.
        if (b == e && b == 0.0f) {
            ob = margin;
            oe = margin + len;
        } else if (b == e && b == 1.0f) {
            ob = -margin - len;
            oe = -margin;
        } else if (b == e) {
            ob = -std::floor(len / 2.0f);
            oe = ob + len;
        } else {
            ob = margin;
            oe = -margin;
        }
    }
    _mark_layout_dirty();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    // Offsets may be kept as they are here because the next call overwrites all four.
    set_anchors_preset(preset, true);
    set_offsets_preset(preset, margin);
}

void Control::set_h_grow_direction(GrowDirection d) {
    _h_grow = d;
    _mark_layout_dirty();
}
void Control::set_v_grow_direction(GrowDirection d) {
    _v_grow = d;
    _mark_layout_dirty();
}

void Control::_compute_from_anchors(Vector2 ps) {
    float edge[4];
    for (int s = 0; s < 4; ++s) edge[s] = _anchor[s] * ps[s % 2] + _offset[s];
    const Vector2 min = get_combined_minimum_size();
    const GrowDirection grow[2] = {_h_grow, _v_grow};
    for (int axis = 0; axis < 2; ++axis) {
        float& b = edge[axis];
        float& e = edge[axis + 2];
        // Too short for the minimum, so the grow direction picks the edge that gives way. A span
        // of 100 to 120 with minimum 50 becomes 70 to 120 for BEGIN, 85 to 135 for BOTH and 100 to
        // 150 otherwise.
        if (e - b < min[axis]) {
            if (grow[axis] == GROW_DIRECTION_BEGIN) {
                b = e - min[axis];
            } else if (grow[axis] == GROW_DIRECTION_BOTH) {
                b = (b + e - min[axis]) / 2.0f;
                e = b + min[axis];
            } else {
                e = b + min[axis];
            }
        }
    }
    _set_rect_internal({{edge[0], edge[1]}, {edge[2] - edge[0], edge[3] - edge[1]}});
}

void Control::_set_rect_internal(const Rect2& r) {
    const bool resized_now = r.size != _rect.size;
    const bool moved = r.position != _rect.position;
    // Stored before the callbacks below, so that they see the new size.
    _rect = r;
    if (resized_now) {
        queue_redraw();
        _resized();
        notification(NOTIFICATION_RESIZED);
        resized.emit();
        // Children follow in the same layout pass; only user code outside layout needs a new
        // one, and set_size()/set_position() ask for it themselves.
    } else if (moved) {
        _mark_redraw();
    }
}

// Keeps the size and the anchors, and rewrites all four offsets. With a right anchor of 1 in a
// parent 400 wide, x 50 and width 100 give a right offset of -250. The rectangle is also updated
// at once, ahead of the layout pass.
void Control::set_position(Vector2 p) {
    const Vector2 ps = get_parent_area_size();
    _offset[SIDE_LEFT] = p.x - _anchor[SIDE_LEFT] * ps.x;
    _offset[SIDE_TOP] = p.y - _anchor[SIDE_TOP] * ps.y;
    _offset[SIDE_RIGHT] = p.x + _rect.size.x - _anchor[SIDE_RIGHT] * ps.x;
    _offset[SIDE_BOTTOM] = p.y + _rect.size.y - _anchor[SIDE_BOTTOM] * ps.y;
    _set_rect_internal({p, _rect.size});
    _mark_layout_dirty();
}

void Control::set_size(Vector2 s) {
    // A size below the minimum is raised to it on each axis. The top left corner stays, so just
    // the right and bottom offsets change.
    s = glm::max(s, get_combined_minimum_size());
    const Vector2 ps = get_parent_area_size();
    _offset[SIDE_RIGHT] = _rect.position.x + s.x - _anchor[SIDE_RIGHT] * ps.x;
    _offset[SIDE_BOTTOM] = _rect.position.y + s.y - _anchor[SIDE_BOTTOM] * ps.y;
    _set_rect_internal({_rect.position, s});
    _mark_layout_dirty();
}

void Control::set_rect(const Rect2& r) {
    // Position goes first because set_size computes its offsets from _rect.position.
    set_position(r.position);
    set_size(r.size);
}

Vector2 Control::get_global_position() const {
    Vector2 p = _rect.position;
    if (_top_level) return p;
    for (const Control* c = get_parent_control(); c; c = c->get_parent_control()) {
        p += c->_rect.position;
        // A top-level ancestor's position is not relative to its parent, so the sum ends after
        // adding it.
        if (c->_top_level) break;
    }
    return p;
}

void Control::set_global_position(Vector2 p) {
    set_position(get_position() + (p - get_global_position()));
}

void Control::set_custom_minimum_size(Vector2 size) {
    if (size == _custom_min) return;
    _custom_min = size;
    update_minimum_size();
}

// Recomputes on demand: the larger, per axis, of the custom minimum and what _get_minimum_size
// reports.
Vector2 Control::get_combined_minimum_size() const {
    if (_min_dirty) {
        _min_cache = glm::max(_custom_min, _get_minimum_size());
        _min_dirty = false;
    }
    return _min_cache;
}

void Control::update_minimum_size() {
    // Invariant: a control with a stale minimum has stale ancestors, so the walk may stop at
    // the first one already marked.
    for (Control* c = this; c; c = c->_top_level ? nullptr : c->get_parent_control()) {
        const bool was = c->_min_dirty;
        c->_min_dirty = true;
        // A stale mark on this control itself does not end the walk, since set_theme marks it
        // before calling here and the ancestors still need marking. A top-level control ends the
        // walk after its own turn.
        if (was && c != this) break;
    }
    minimum_size_changed.emit();
    _mark_layout_dirty();
}

void Control::_content_changed() {
    update_minimum_size();
    queue_redraw();
}

void Control::set_h_size_flags(int flags) {
    _h_flags = flags;
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
}
void Control::set_v_size_flags(int flags) {
    _v_flags = flags;
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
}
void Control::set_stretch_ratio(float ratio) {
    _stretch_ratio = ratio;
    // Unlike the size flags, the ratio leaves the parent's minimum alone and just asks for a new
    // layout.
    if (Control* p = get_parent_control()) p->_mark_layout_dirty();
    _mark_layout_dirty();
}

void Control::set_as_top_level(bool on) {
    if (_top_level == on) return;
    _top_level = on;
    // The parent is told directly, because a walk started at this control would end here once it
    // is top-level.
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
}

void Control::set_clip_contents(bool on) {
    _clip_contents = on;
    _mark_redraw();
}

}  // namespace engine
