#pragma once
// ScrollBar: a Range of which `page` is visible, moved by dragging its grabber, clicking its
// track (a page at a time) or the wheel. HScrollBar and VScrollBar.

#include "engine/gui/range.h"

namespace engine {

class ScrollBar : public Range {
public:
    explicit ScrollBar(bool vertical);
    bool is_vertical() const { return _vertical; }
    // The grabber's rectangle (what _draw draws).
    Rect2 get_grabber_rect() const;
    // Wheel and arrow step, in value units.
    double custom_step = 40.0;

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& event) override;
    void _notification(int what) override;
    void _theme_types(std::vector<std::string>& out) const override;

private:
    bool _vertical;
    bool _dragging = false;
    bool _hover_grabber = false;
    float _drag_from = 0.0f;
    double _drag_value = 0.0;
};

class HScrollBar : public ScrollBar {
public:
    HScrollBar() : ScrollBar(false) { set_name("HScrollBar"); }
};

class VScrollBar : public ScrollBar {
public:
    VScrollBar() : ScrollBar(true) { set_name("VScrollBar"); }
};

}  // namespace engine
