/*
 * Keeps _value inside its limits: each write to it goes through _clamped(), and a change of limit
 * calls _refresh(), which emits changed first and then corrects and reports the value.
 */
#include "engine/gui/range.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Steps count from _min and the clamp comes last, so a maximum off the grid can still be reached:
// with 0 to 10 and step 4, 9 gives 8, but 10 rounds to 12 and is cut to 10.
double Range::_clamped(double v) const {
    if (!std::isfinite(v)) v = _min;
    if (_step > 0.0) v = _min + std::round((v - _min) / _step) * _step;
    return std::clamp(v, _min, std::max(_min, _max - _page));
}

void Range::_refresh() {
    const double v = _clamped(_value);
    changed.emit();
    if (v != _value) {
        _value = v;
        _value_changed(v);
        value_changed.emit(v);
    }
    queue_redraw();
}

void Range::set_min(double v) {
    _min = v;
    _max = std::max(_max, _min);
    _refresh();
}
void Range::set_max(double v) {
    _max = std::max(v, _min);
    _refresh();
}
void Range::set_step(double v) {
    _step = std::max(0.0, v);
    _refresh();
}
void Range::set_page(double v) {
    _page = std::clamp(v, 0.0, _max - _min);
    _refresh();
}

void Range::set_value(double v) {
    v = _clamped(v);
    if (v == _value) return;
    _value = v;
    queue_redraw();
    Weak<Range> alive(this);
    _value_changed(v);
    // An override of _value_changed() may destroy this object.
    if (alive) value_changed.emit(v);
}

void Range::set_value_no_signal(double v) {
    _value = _clamped(v);
    queue_redraw();
}

double Range::get_as_ratio() const {
    const double span = _max - _min - _page;
    return span > 0.0 ? (_value - _min) / span : 0.0;
}

void Range::set_as_ratio(double r) {
    set_value(_min + std::clamp(r, 0.0, 1.0) * (_max - _min - _page));
}

}  // namespace engine
