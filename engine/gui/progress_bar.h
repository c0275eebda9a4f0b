#pragma once
// ProgressBar: a Range shown as a filled bar, optionally with its percentage.

#include "engine/gui/range.h"

namespace engine {

class ProgressBar : public Range {
public:
    enum FillMode { FILL_BEGIN_TO_END, FILL_END_TO_BEGIN, FILL_TOP_TO_BOTTOM, FILL_BOTTOM_TO_TOP };

    ProgressBar() : Range("ProgressBar") { set_mouse_filter(MOUSE_FILTER_PASS); }
    void set_fill_mode(FillMode m) {
        _fill = m;
        queue_redraw();
    }
    void set_show_percentage(bool on) {
        _percent = on;
        _content_changed();
    }
    // The filled part of the rectangle (what _draw fills).
    Rect2 get_fill_rect() const;

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("ProgressBar");
        Range::_theme_types(out);
    }

private:
    FillMode _fill = FILL_BEGIN_TO_END;
    bool _percent = false;
};

}  // namespace engine
