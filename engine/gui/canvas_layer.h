#pragma once
// CanvasLayer: a drawing layer for the controls below it. Layers are drawn (and take the mouse)
// in order of their layer number, higher on top; controls outside any layer are on layer 0.

#include "engine/scene/node.h"

namespace engine {

class CanvasLayer : public Node {
    ENGINE_NODE_KIND(CanvasLayer, CANVAS_LAYER)

public:
    CanvasLayer() : Node("CanvasLayer") {}
    explicit CanvasLayer(int layer) : Node("CanvasLayer"), _layer(layer) {}

    void set_layer(int layer);
    int get_layer() const { return _layer; }
    // A hidden layer hides every control in it.
    void set_visible(bool visible);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

    Signal<> visibility_changed;

private:
    int _layer = 1;
    bool _visible = true;
};

}  // namespace engine
