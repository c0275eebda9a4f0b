/*
 * Holds one colour and records a filled rectangle of the control's current size with it.
 */
#pragma once
// ColorRect: its whole rectangle in one colour (veils, backgrounds, bars).

#include "engine/gui/control.h"

namespace engine {

class ColorRect : public Control {
public:
    ColorRect() : Control("ColorRect") {}
    explicit ColorRect(const Color& c) : Control("ColorRect"), _color(c) {}

    void set_color(const Color& c) {
        // The draw record carries this colour, so it must be rebuilt to show a change;
        // set_modulate only needs the frame put together again.
        _color = c;
        queue_redraw();
    }
    Color get_color() const { return _color; }

protected:
    void _draw() override { draw_rect({{0, 0}, get_size()}, _color); }
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("ColorRect");
        Control::_theme_types(out);
    }

private:
    Color _color{1, 1, 1, 1};
};

}  // namespace engine
