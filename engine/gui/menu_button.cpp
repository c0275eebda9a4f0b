/*
 * Opens a child popup below the button and uses the toggle state to look pressed until popup_hide
 * arrives.
 */
#include "engine/gui/menu_button.h"

#include "engine/gui/popup_menu.h"

namespace engine {

MenuButton::MenuButton() {
    set_name("MenuButton");
    set_flat(true);
    set_toggle_mode(true);
    set_focus_mode(FOCUS_NONE);
    _popup = add_child<PopupMenu>();
    _popup->popup_hide.connect(this, [this] { set_pressed_no_signal(false); });
}

MenuButton::MenuButton(std::string text) : MenuButton() {
    set_text(text);
}

void MenuButton::show_popup() {
    const Rect2 r = get_global_rect();
    _popup->popup({{r.position.x, r.end().y}, _popup->get_combined_minimum_size()});
    // Set here too, so a direct call also shows the button pressed.
    set_pressed_no_signal(true);
}

}  // namespace engine
