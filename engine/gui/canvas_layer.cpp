/*
 * Renumbering a layer asks for a redraw; showing or hiding it marks the layout dirty and then
 * emits a signal.
 */
#include "engine/gui/canvas_layer.h"

#include "engine/gui/gui.h"

namespace engine {

void CanvasLayer::set_layer(int layer) {
    _layer = layer;
    if (Gui* g = Gui::_of(this)) g->_redraw_pending = true;
}

void CanvasLayer::set_visible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    if (Gui* g = Gui::_of(this)) g->_layout_dirty = true;
    visibility_changed.emit();
}

}  // namespace engine
