#pragma once
// FlowContainer: children in rows that wrap to the next row when full (HFlowContainer), or in
// columns that wrap to the next column (VFlowContainer).

#include "engine/gui/container.h"

namespace engine {

class FlowContainer : public Container {
public:
    explicit FlowContainer(bool vertical);
    bool is_vertical() const { return _vertical; }
    // Lines in the last layout.
    int get_line_count() const { return _lines; }

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _resized() override { update_minimum_size(); }
    void _theme_types(std::vector<std::string>& out) const override;

private:
    // Places (or only measures) the children for a given length of line; returns the extent
    // across the lines.
    float _flow(float line_len, bool place);
    bool _vertical;
    int _lines = 0;
};

class HFlowContainer : public FlowContainer {
public:
    HFlowContainer() : FlowContainer(false) { set_name("HFlowContainer"); }
};

class VFlowContainer : public FlowContainer {
public:
    VFlowContainer() : FlowContainer(true) { set_name("VFlowContainer"); }
};

}  // namespace engine
