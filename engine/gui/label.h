#pragma once
// Label: plain text in one font and colour, aligned in its box, optionally wrapped, trimmed
// with an ellipsis, or revealed a number of characters at a time.

#include <string>
#include <vector>

#include "engine/gui/control.h"
#include "engine/gui/text_layout.h"

namespace engine {

class Label : public Control {
public:
    Label();
    explicit Label(std::string text);

    void set_text(const std::string& text);
    const std::string& get_text() const { return _text; }
    void set_horizontal_alignment(HorizontalAlignment a);
    HorizontalAlignment get_horizontal_alignment() const { return _h_align; }
    void set_vertical_alignment(VerticalAlignment a);
    void set_autowrap_mode(AutowrapMode mode);
    AutowrapMode get_autowrap_mode() const { return _autowrap; }
    void set_text_overrun_behavior(OverrunBehavior b);
    // Cuts the text at the box instead of growing the minimum width.
    void set_clip_text(bool on);
    // -1 shows all; otherwise the first n characters (text revealed letter by letter).
    void set_visible_characters(int n);
    int get_visible_characters() const { return _visible_chars; }
    int get_total_character_count() const;

    // The lines as shown at the current width (after wrapping and trimming).
    std::vector<text_layout::Line> get_lines() const;
    int get_line_count() const { return int(get_lines().size()); }

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _resized() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("Label");
        Control::_theme_types(out);
    }

private:
    std::vector<text_layout::Line> _layout(float width) const;

    std::string _text;
    HorizontalAlignment _h_align = HORIZONTAL_ALIGNMENT_LEFT;
    VerticalAlignment _v_align = VERTICAL_ALIGNMENT_TOP;
    AutowrapMode _autowrap = AUTOWRAP_OFF;
    OverrunBehavior _overrun = OVERRUN_NO_TRIMMING;
    bool _clip = false;
    int _visible_chars = -1;
    float _laid_width = -1.0f;
};

}  // namespace engine
