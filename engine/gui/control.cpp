/*
 * Ties a control to its Gui: visibility, colour, hover, drag hooks and tree changes. Setters
 * change a field and raise flags, on the control and on the Gui, rather than laying out or drawing
 * at once. What needs the Gui goes through get_gui, and is skipped or answers false when there is
 * none.
 */
#include "engine/gui/control.h"

#include "engine/gui/canvas_layer.h"
#include "engine/gui/canvas_tessellator.h"
#include "engine/gui/control_theme_items.h"
#include "engine/gui/gui.h"

namespace engine {

Control::Control() : Control("Control") {}

Control::Control(std::string name) : Node(std::move(name)) {}

// Defined here because the header only declares the types its unique_ptr members own, and deleting
// them needs the full definitions.
Control::~Control() = default;

Gui* Control::get_gui() const {
    if (is_inside_tree()) return Gui::_of(this);
    const Node* top = this;
    while (top->get_parent()) top = top->get_parent();
    // Outside the tree only the topmost node can know the Gui, through _held_by, so a control deep
    // inside a tooltip still finds it.
    const Control* c = top->as<Control>();
    return c ? c->_held_by : nullptr;
}

Control* Control::get_parent_control() const {
    Node* p = get_parent();
    return p ? p->as<Control>() : nullptr;
}

void Control::_mark_redraw() const {
    if (Gui* g = get_gui()) g->_redraw_pending = true;
}

void Control::_mark_layout_dirty() const {
    const_cast<Control*>(this)->_layout_self = true;
    // The walk stops at the first ancestor already marked: the ones above it are marked too.
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (Control* c = n->as<Control>()) {
            if (c->_layout_below) break;
            c->_layout_below = true;
        }
    // Raised even when the walk above stopped early. Without a Gui the control's own flags stay
    // set, but nothing is pending anywhere.
    if (Gui* g = get_gui()) g->_layout_pending = true;
}

// --- visibility ---------------------------------------------------------------------------------

void Control::set_visible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // Hiding a control also drops focus held by a descendant, which would otherwise keep the
    // keyboard while unseen.
    if (!visible)
        if (Gui* g = get_gui();
            g && g->get_focus_owner() &&
            (g->get_focus_owner() == this || is_ancestor_of(g->get_focus_owner())))
            g->_set_focus(nullptr);
    // A container counts only visible children, so its minimum can change with this one's
    // visibility.
    if (Control* p = get_parent_control()) p->update_minimum_size();
    _mark_layout_dirty();
    queue_redraw();
    notification(NOTIFICATION_VISIBILITY_CHANGED);
    visibility_changed.emit();
}

// Nodes that are neither controls nor canvas layers are passed over and do not hide what is below
// them. Outside the tree the answer is false.
bool Control::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    for (const Node* n = this; n; n = n->get_parent()) {
        if (auto* c = n->as<Control>()) {
            if (!c->_visible) return false;
        } else if (auto* l = n->as<CanvasLayer>()) {
            if (!l->is_visible()) return false;
        }
    }
    return true;
}

void Control::set_modulate(const Color& c) {
    // Colour is not part of the draw records, so they are kept and only the frame is redone.
    _modulate = c;
    _mark_redraw();
}
void Control::set_self_modulate(const Color& c) {
    _self_modulate = c;
    _mark_redraw();
}

// --- mouse and input ----------------------------------------------------------------------------

std::string Control::get_tooltip(Vector2) const {
    return _tooltip;
}

bool Control::is_hovered() const {
    Gui* g = get_gui();
    return g && g->get_hovered() == this;
}

void Control::accept_event() {
    if (Gui* g = get_gui()) g->_event_accepted = true;
}

bool Control::has_point(Vector2 p) const {
    // The point is local, so the rectangle starts at the origin: for a control at (50, 20), window
    // position plays no part here.
    return Rect2({0, 0}, _rect.size).has_point(p);
}

void Control::set_drag_forwarding(std::function<Variant(Vector2)> get_drag_data,
                                  std::function<bool(Vector2, const Variant&)> can_drop_data,
                                  std::function<void(Vector2, const Variant&)> drop_data) {
    // All three hooks are replaced together; passing an empty function clears that one. A subclass
    // that overrides the virtual methods bypasses them unless it calls the base.
    _fwd_get_drag = std::move(get_drag_data);
    _fwd_can_drop = std::move(can_drop_data);
    _fwd_drop = std::move(drop_data);
}

Variant Control::_get_drag_data(Vector2 at) {
    return _fwd_get_drag ? _fwd_get_drag(at) : Variant();
}
bool Control::_can_drop_data(Vector2 at, const Variant& data) const {
    return _fwd_can_drop ? _fwd_can_drop(at, data) : false;
}
void Control::_drop_data(Vector2 at, const Variant& data) {
    if (_fwd_drop) _fwd_drop(at, data);
}

void Control::set_drag_preview(std::unique_ptr<Control> preview) {
    // The preview was taken by value, so without a Gui it is destroyed on return.
    if (Gui* g = get_gui()) g->_set_drag_preview(std::move(preview));
}

void Control::force_drag(const Variant& data, std::unique_ptr<Control> preview) {
    if (Gui* g = get_gui()) g->_start_drag(this, data, std::move(preview));
}

bool Control::is_drag_successful() const {
    Gui* g = get_gui();
    return g && g->_drag_successful();
}

void Control::_notification(int what) {
    switch (what) {
        case NOTIFICATION_ENTER_TREE:
            // New ancestors may bring other themes; every control below hears this too, and
            // the caches of controls elsewhere stay good.
            _theme_cache.reset();
            _mark_layout_dirty();
            queue_redraw();
            // The parent gained a child, so its minimum may grow.
            if (Control* p = get_parent_control()) p->update_minimum_size();
            break;
        case NOTIFICATION_EXIT_TREE:
            if (Control* p = get_parent_control()) p->update_minimum_size();
            // Still inside: the Gui lets go of focus, hover and popups within it.
            if (Gui* g = get_gui()) g->_control_exiting(this);
            break;
        default:
            break;
    }
}
void Control::_enter_tree() {}
void Control::_exit_tree() {}

}  // namespace engine
