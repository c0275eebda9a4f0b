#pragma once
// Button: a push or toggle button with a text and an optional icon, drawn with the theme's box
// for its state (normal, hover, pressed, hover_pressed, disabled) and a focus ring.

#include <string>

#include "engine/gui/base_button.h"

namespace engine {

class Button : public BaseButton {
public:
    Button();
    explicit Button(std::string text);

    void set_text(const std::string& text);
    const std::string& get_text() const { return _text; }
    void set_icon(TextureRef icon);
    const TextureRef& get_icon() const { return _icon; }
    // No box except while hovered or pressed.
    void set_flat(bool flat);
    bool is_flat() const { return _flat; }
    void set_text_alignment(HorizontalAlignment a);
    void set_text_overrun_behavior(OverrunBehavior b);
    // The text no longer widens the minimum size; it is trimmed to the button instead.
    void set_clip_text(bool on);

    // The font colour item for the current state ("font_hover_color"…).
    Color get_state_font_color() const;

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("Button");
        BaseButton::_theme_types(out);
    }
    // The box for the current state ("normal", "hover", "pressed"…).
    std::shared_ptr<const StyleBox> _state_box() const;
    // Room to the left of the text kept by subclasses (check boxes draw their mark there).
    virtual float _left_room() const { return 0.0f; }
    virtual float _right_room() const { return 0.0f; }

private:
    std::string _text;
    TextureRef _icon;
    bool _flat = false;
    bool _clip = false;
    HorizontalAlignment _align = HORIZONTAL_ALIGNMENT_CENTER;
    OverrunBehavior _overrun = OVERRUN_NO_TRIMMING;
};

}  // namespace engine
