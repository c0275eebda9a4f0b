#pragma once
// BoxContainer: children in a row (HBoxContainer) or a column (VBoxContainer), each at least its
// minimum size, with the spare room shared among those that expand.

#include "engine/gui/container.h"

namespace engine {

class BoxContainer : public Container {
public:
    // Where the children sit when none expands and there is room left.
    enum AlignmentMode { ALIGNMENT_BEGIN, ALIGNMENT_CENTER, ALIGNMENT_END };

    explicit BoxContainer(bool vertical);
    bool is_vertical() const { return _vertical; }
    void set_alignment(AlignmentMode a) {
        _alignment = a;
        queue_sort();
    }
    AlignmentMode get_alignment() const { return _alignment; }

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _theme_types(std::vector<std::string>& out) const override;

private:
    bool _vertical;
    AlignmentMode _alignment = ALIGNMENT_BEGIN;
};

class HBoxContainer : public BoxContainer {
public:
    HBoxContainer() : BoxContainer(false) { set_name("HBoxContainer"); }
};

class VBoxContainer : public BoxContainer {
public:
    VBoxContainer() : BoxContainer(true) { set_name("VBoxContainer"); }
};

}  // namespace engine
