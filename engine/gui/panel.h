#pragma once
// Panel: a control that draws the theme's "panel" box over its whole rectangle.

#include "engine/gui/control.h"

namespace engine {

class Panel : public Control {
public:
    Panel() : Control("Panel") {}

protected:
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("Panel");
        Control::_theme_types(out);
    }
};

}  // namespace engine
