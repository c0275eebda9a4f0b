#pragma once
// Range: a value between a minimum and a maximum, snapped to a step (sliders, progress bars,
// scroll bars).

#include "engine/gui/control.h"

namespace engine {

class Range : public Control {
public:
    Range() : Control("Range") {}
    explicit Range(std::string name) : Control(std::move(name)) {}

    void set_min(double v);
    double get_min() const { return _min; }
    void set_max(double v);
    double get_max() const { return _max; }
    // 0: any value.
    void set_step(double v);
    double get_step() const { return _step; }
    // The visible part, for scroll bars: the value goes up to max - page.
    void set_page(double v);
    double get_page() const { return _page; }
    // Clamped and snapped; value_changed when it changes.
    void set_value(double v);
    void set_value_no_signal(double v);
    double get_value() const { return _value; }
    // 0..1 of the way from min to max (less the page).
    double get_as_ratio() const;
    void set_as_ratio(double r);

    Signal<double> value_changed;
    Signal<> changed;  // min, max, step or page

protected:
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("Range");
        Control::_theme_types(out);
    }
    virtual void _value_changed(double v) { (void)v; }

private:
    double _clamped(double v) const;
    void _refresh();

    double _min = 0.0, _max = 100.0, _step = 1.0, _page = 0.0, _value = 0.0;
};

}  // namespace engine
