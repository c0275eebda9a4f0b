#pragma once
// MarginContainer: fits its children inside its rectangle less the theme's margin_left,
// margin_top, margin_right and margin_bottom constants.

#include "engine/gui/container.h"

namespace engine {

class MarginContainer : public Container {
public:
    MarginContainer() : Container("MarginContainer") {}
    // Shorthand for the four constant overrides.
    void set_margins(int left, int top, int right, int bottom);
    void set_margin_all(int m) { set_margins(m, m, m, m); }

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("MarginContainer");
        Container::_theme_types(out);
    }

private:
    Rect2 _inner() const;
};

}  // namespace engine
