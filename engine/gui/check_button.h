#pragma once
// CheckButton: a toggle switch after its text (a track with a sliding knob).

#include "engine/gui/button.h"

namespace engine {

class CheckButton : public Button {
public:
    CheckButton();
    explicit CheckButton(std::string text);

protected:
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("CheckButton");
        Button::_theme_types(out);
    }
    float _right_room() const override;
};

}  // namespace engine
