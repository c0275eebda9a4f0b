#pragma once
// MenuButton: a flat button that opens its popup menu when pressed.

#include "engine/gui/button.h"

namespace engine {

class PopupMenu;

class MenuButton : public Button {
public:
    MenuButton();
    explicit MenuButton(std::string text);
    PopupMenu* get_popup() const { return _popup; }
    void show_popup();

protected:
    void _pressed() override { show_popup(); }
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("MenuButton");
        Button::_theme_types(out);
    }

private:
    PopupMenu* _popup = nullptr;
};

}  // namespace engine
