#pragma once
// Slider: a Range set by dragging a knob along a track (HSlider, VSlider) or by the arrow keys.

#include "engine/gui/range.h"

namespace engine {

class Slider : public Range {
public:
    explicit Slider(bool vertical);
    bool is_vertical() const { return _vertical; }
    void set_editable(bool on) { _editable = on; }

    Signal<> drag_started;
    Signal<bool> drag_ended;  // whether the value changed during the drag

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& event) override;
    void _theme_types(std::vector<std::string>& out) const override;

private:
    double _ratio_at(Vector2 local) const;
    bool _vertical;
    bool _editable = true;
    bool _dragging = false;
    double _drag_start_value = 0.0;
};

class HSlider : public Slider {
public:
    HSlider() : Slider(false) { set_name("HSlider"); }
};

class VSlider : public Slider {
public:
    VSlider() : Slider(true) { set_name("VSlider"); }
};

}  // namespace engine
