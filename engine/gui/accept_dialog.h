#pragma once
// AcceptDialog: an exclusive window with a text and a row of buttons ("OK" first). OK hides it
// and emits confirmed; closing it any other way emits canceled.

#include <string>

#include "engine/gui/window.h"

namespace engine {

class Button;
class HBoxContainer;
class Label;

class AcceptDialog : public Window {
public:
    AcceptDialog();

    void set_text(const std::string& text);
    std::string get_text() const;
    Label* get_label() const { return _label; }
    Button* get_ok_button() const { return _ok; }
    // Another button beside OK (left of it unless right); pressing it emits
    // custom_action(action) when action is not empty. Only OK and cancel buttons hide the dialog.
    Button* add_button(const std::string& text, bool right = false, const std::string& action = "");
    Button* add_cancel_button(const std::string& text);
    void set_hide_on_ok(bool on) { _hide_on_ok = on; }

    Signal<> confirmed;
    Signal<> canceled;
    Signal<const std::string&> custom_action;

protected:
    void _draw() override;
    void _notification(int what) override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("AcceptDialog");
        Window::_theme_types(out);
    }

private:
    void _ok_pressed();

    Label* _label = nullptr;
    HBoxContainer* _buttons = nullptr;
    Button* _ok = nullptr;
    bool _hide_on_ok = true;
    bool _answered = false;
};

}  // namespace engine
