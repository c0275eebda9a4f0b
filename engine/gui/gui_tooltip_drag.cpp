/*
 * Shows a tooltip once the hover has lasted long enough, and carries a drag from its start to the
 * drop. The tooltip and the drag preview belong to the Gui rather than to the tree, so both are
 * tied to it through _held_by and laid out by _layout_all() separately from the tree's controls.
 */
#include "engine/gui/gui.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/gui/label.h"
#include "engine/gui/panel_container.h"

namespace engine {

// --- tooltips -----------------------------------------------------------------------------------

void Gui::_on_frame() {
    Control* h = _hovered.get();
    if (!h || _tooltip || _drag.active || _mouse_capture.get()) return;
    // Motion over the same control does not restart this delay unless it changed the text of a
    // shown tip.
    if (Clock::seconds() - _hover_since < _tooltip_delay) return;
    _show_tooltip();
}

void Gui::_show_tooltip() {
    Control* h = _hovered.get();
    if (!h) return;
    const std::string text = h->get_tooltip(_mouse - h->get_global_position());
    if (text.empty()) return;
    std::unique_ptr<Control> tip;
    if (h->make_custom_tooltip) tip = h->make_custom_tooltip(text);
    // A custom maker may return nothing; the standard panel then takes its place.
    if (!tip) {
        auto panel = std::make_unique<PanelContainer>();
        panel->set_name("Tooltip");
        panel->set_theme_type_variation("TooltipPanel");
        auto* label = panel->add_child<Label>(text);
        label->set_theme_type_variation("TooltipLabel");
        tip = std::move(panel);
    }
    tip->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    tip->_held_by = this;
    _tooltip_text = text;
    _tooltip = std::move(tip);
    _tooltip_for = Weak<Control>(h);
    // Placed after its size is known: below-right of the pointer, kept on the canvas.
    _tooltip->_mark_layout_dirty();
    // Lays out the tip only because _tooltip is already set.
    _layout_all();
    const Vector2 canvas = get_canvas_size();
    const Vector2 size = _tooltip->get_size();
    // On a 1280 by 720 canvas with the pointer at (1250, 700), a 100 by 30 tip would start at
    // (1262, 716). It slides left to x = 1180 and flips above the pointer to y = 666.
    Vector2 pos = _mouse + Vector2(12.0f, 16.0f);
    if (pos.x + size.x > canvas.x) pos.x = std::max(0.0f, canvas.x - size.x);
    if (pos.y + size.y > canvas.y) pos.y = std::max(0.0f, _mouse.y - size.y - 4.0f);
    _tooltip->set_position(pos);
    _redraw_pending = true;
}

void Gui::_hide_tooltip() {
    _tooltip.reset();
    _tooltip_text.clear();
    _tooltip_for.reset();
}

// --- drag and drop ------------------------------------------------------------------------------

void Gui::_start_drag(Control* source, const Variant& data, std::unique_ptr<Control> preview) {
    _drag.active = true;
    _drag.successful = false;
    _drag.data = data;
    _drag.source = Weak<Control>(source);
    // Without a new preview, one set earlier stays.
    if (preview) _set_drag_preview(std::move(preview));
    _hide_tooltip();
    if (source) source->notification(Control::NOTIFICATION_DRAG_BEGIN);
}

void Gui::_set_drag_preview(std::unique_ptr<Control> preview) {
    if (!preview) return;
    preview->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    preview->_held_by = this;
    _drag.preview = std::move(preview);
    _drag.preview->set_position(_mouse);
    _drag.preview->_mark_layout_dirty();
}

void Gui::_end_drag(Vector2 p) {
    bool ok = false;
    for (Control* c = find_control_at(p); c && !ok;
         c = c->is_set_as_top_level() ? nullptr : c->get_parent_control()) {
        const Vector2 local = p - c->get_global_position();
        if (c->_can_drop_data(local, _drag.data)) {
            c->_drop_data(local, _drag.data);
            ok = true;
        }
    }
    // Set before DRAG_END, while the drag still counts as active, so the source can read the
    // result and the data.
    _drag.successful = ok;
    // Copied because the drag is cleared before the signal: listeners see no drag under way.
    const Variant data = _drag.data;
    if (Control* s = _drag.source.get()) s->notification(Control::NOTIFICATION_DRAG_END);
    _drag.active = false;
    _drag.preview.reset();
    _drag.data = Variant();
    _drag.source.reset();
    drag_ended.emit(data, ok);
}

}  // namespace engine
