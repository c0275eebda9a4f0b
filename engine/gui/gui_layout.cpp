#include "engine/gui/gui.h"

#include "engine/gui/container.h"
#include "engine/gui/theme.h"

namespace engine {

// --- layout -------------------------------------------------------------------------------------

void Gui::_layout(Control* c, Vector2 parent_size, bool placed_by_parent, bool visit, bool full) {
    if (!full && !visit && !c->_layout_self && !c->_layout_below) return;
    if (!placed_by_parent) c->_compute_from_anchors(parent_size);
    // Marks left on a hidden control stay until it shows (showing marks it again anyway).
    if (!c->is_visible()) return;
    const bool container = c->is<Container>();
    bool sort = full || c->_layout_self || c->get_size() != c->_laid_size;
    const int count = c->get_child_count();
    if (!sort && container)
        for (int i = 0; i < count && !sort; ++i)
            if (Control* child = c->get_child(i)->as<Control>())
                sort =
                    child->_layout_self || (child->_layout_below &&
                                            child->get_combined_minimum_size() != child->_laid_min);
    // Cleared before the children run: what they mark while laid out (a wrapping label that
    // found its height) marks this control again for the next pass.
    c->_layout_self = false;
    c->_layout_below = false;
    const bool resized = c->get_size() != c->_laid_size;
    if (sort) {
        if (container)
            for (int i = 0; i < count; ++i)
                if (Control* child = c->get_child(i)->as<Control>())
                    child->_laid_min = child->get_combined_minimum_size();
        c->_sort_children();
        if (container) static_cast<Container*>(c)->sort_children.emit();
        c->_laid_size = c->get_size();
    }
    // Counted again: code run by the sort may have added or removed children.
    for (int i = 0; i < c->get_child_count(); ++i) {
        Node* n = c->get_child(i);
        if (auto* child = n->as<Control>()) {
            if (child->is_set_as_top_level())
                _layout(child, get_canvas_size(), false, false, full);
            else
                _layout(child, c->get_size(), container, container ? sort : resized, full);
        } else {
            std::vector<Node*> stack{n};
            while (!stack.empty()) {
                Node* m = stack.back();
                stack.pop_back();
                for (int k = 0; k < m->get_child_count(); ++k) {
                    Node* kn = m->get_child(k);
                    if (auto* kc = kn->as<Control>())
                        _layout(kc, get_canvas_size(), false, false, full);
                    else
                        stack.push_back(kn);
                }
            }
        }
    }
    // A child whose minimum moved while it was laid out needs this container once more.
    if (container)
        for (int i = 0; i < c->get_child_count(); ++i)
            if (Control* child = c->get_child(i)->as<Control>();
                child && child->is_visible() && !child->is_set_as_top_level() &&
                child->get_combined_minimum_size() != child->_laid_min) {
                c->_mark_layout_dirty();
                break;
            }
}

std::vector<Control*> Gui::_roots() const {
    std::vector<Control*> out;
    std::vector<Node*> stack{_tree.root()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        auto children = n->get_children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto* c = (*it)->as<Control>())
                out.push_back(c);
            else
                stack.push_back(*it);
        }
    }
    return out;
}

void Gui::_layout_all() {
    const Vector2 canvas = get_canvas_size();
    if (canvas != _last_canvas) {
        _last_canvas = canvas;
        _layout_dirty = true;
    }
    if (_theme_contents != Theme::contents_generation()) {
        _theme_contents = Theme::contents_generation();
        _layout_dirty = true;
    }
    // Text that wraps changes its minimum height with its width: a few passes let that settle.
    for (int pass = 0; pass < 4 && (_layout_dirty || _layout_pending); ++pass) {
        const bool full = _layout_dirty;
        _layout_dirty = false;
        _layout_pending = false;
        for (Control* c : _roots()) _layout(c, canvas, false, false, full);
        if (_tooltip) _layout(_tooltip.get(), canvas, false, false, full);
        if (_drag.preview) _layout(_drag.preview.get(), canvas, false, false, full);
    }
    _layout_dirty = false;
    _layout_pending = false;
}

}  // namespace engine
