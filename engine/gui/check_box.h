#pragma once
// CheckBox: a toggle button with a box before its text, ticked while pressed. The theme's icons
// "checked", "unchecked", "checked_disabled" and "unchecked_disabled" replace the drawn box.

#include "engine/gui/button.h"

namespace engine {

class CheckBox : public Button {
public:
    CheckBox();
    explicit CheckBox(std::string text);

protected:
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("CheckBox");
        Button::_theme_types(out);
    }
    float _left_room() const override;

private:
    TextureRef _state_icon() const;
};

}  // namespace engine
