/*
 * Covers the screen area with a root control that swallows input while shown. Showing it remembers
 * which control had the focus and takes it over; hiding it gives the focus back if that control
 * still exists and is visible.
 */
#include "engine/gui/overlay.h"

#include "engine/gui/gui.h"

namespace engine {

Overlay::Overlay(int layer) : CanvasLayer(layer) {
    set_name("Overlay");
    set_process_mode(PROCESS_MODE_ALWAYS);
    _root = add_child<Root>();
    _root->hide();
}

void Overlay::set_shown(bool shown) {
    _root->set_visible(shown);
}

bool Overlay::is_shown() const {
    return _root->is_visible();
}

Overlay::Root::Root() : Control("Raiz") {
    set_anchors_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_STOP);
    set_focus_mode(FOCUS_ALL);
}

void Overlay::Root::_gui_input(const InputEvent& event) {
    (void)event;
    accept_event();  // keys, text and actions end here while shown
}

void Overlay::Root::_notification(int what) {
    Control::_notification(what);
    // A root made visible outside the tree skips the code below, so it takes the focus on
    // entering.
    if (what == NOTIFICATION_ENTER_TREE && is_visible()) grab_focus();
    if (what != NOTIFICATION_VISIBILITY_CHANGED || !is_inside_tree()) return;
    Gui* gui = get_gui();
    if (!gui) return;
    if (is_visible()) {
        Control* owner = gui->get_focus_owner();
        // Controls within the overlay are not remembered, as they are hidden along with it.
        if (owner && owner != this && !is_ancestor_of(owner)) previous_focus = Weak<Control>(owner);
        grab_focus();
    } else if (Control* back = previous_focus.get()) {
        previous_focus.reset();
        if (back->is_visible_in_tree()) back->grab_focus();
    }
}

}  // namespace engine
