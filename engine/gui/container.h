#pragma once
// Container: a control that places its children itself (their anchors are ignored) and whose
// minimum size follows from theirs.

#include <vector>

#include "engine/gui/control.h"
#include "engine/gui/gui.h"

namespace engine {

class Container : public Control {
    ENGINE_NODE_KIND(Container, CONTAINER)

public:
    Container() : Control("Container") { set_mouse_filter(MOUSE_FILTER_PASS); }
    explicit Container(std::string name) : Control(std::move(name)) {
        set_mouse_filter(MOUSE_FILTER_PASS);
    }

    // Places the child in the cell by its size flags: FILL takes the cell, otherwise the
    // child keeps its minimum size at the start, centre or end of the cell.
    void fit_child_in_rect(Control* child, const Rect2& cell) const;
    // The children a container lays out: visible controls that are not top-level.
    std::vector<Control*> get_layout_children() const;
    // Its children are placed again at the next layout.
    void queue_sort() { _mark_layout_dirty(); }

    Signal<> sort_children;  // after each layout of the children

protected:
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("Container");
        Control::_theme_types(out);
    }
};

}  // namespace engine
