#pragma once
// GradientRect: a shade from one colour to another across its rectangle (a darkening band
// under text, a fade at an edge). It is invisible to the mouse, so what lies under it takes
// the clicks.

#include "engine/gfx/texture.h"
#include "engine/gui/control.h"

namespace engine {

class GradientRect : public Control {
public:
    enum Direction { TOP_TO_BOTTOM, LEFT_TO_RIGHT };

    GradientRect();
    GradientRect(const Color& from, const Color& to, Direction direction = TOP_TO_BOTTOM);

    void set_colors(const Color& from, const Color& to);
    Color get_from() const { return _from; }
    Color get_to() const { return _to; }
    void set_direction(Direction direction);
    Direction get_direction() const { return _direction; }

protected:
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("GradientRect");
        Control::_theme_types(out);
    }

private:
    void _rebuild();

    Color _from{0, 0, 0, 0};
    Color _to{0, 0, 0, 1};
    Direction _direction = TOP_TO_BOTTOM;
    TextureRef _ramp;  // a strip of texels that the drawer stretches over the rectangle
};

}  // namespace engine
