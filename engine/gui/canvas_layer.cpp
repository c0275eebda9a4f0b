#include "engine/gui/canvas_layer.h"

#include "engine/gui/gui.h"

namespace engine {

void CanvasLayer::set_layer(int layer) {
    _layer = layer;
    Gui::mark_redraw();
}

void CanvasLayer::set_visible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    Gui::mark_layout_dirty();
    visibility_changed.emit();
}

}  // namespace engine
