#pragma once
// PanelContainer: draws the "panel" box and fits its children inside the box's content margins,
// so the panel sizes itself to its content.

#include "engine/gui/container.h"

namespace engine {

class PanelContainer : public Container {
public:
    PanelContainer() : Container("PanelContainer") { set_mouse_filter(MOUSE_FILTER_STOP); }

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("PanelContainer");
        Container::_theme_types(out);
    }
};

}  // namespace engine
