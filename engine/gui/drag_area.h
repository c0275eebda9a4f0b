#pragma once
// DragArea: a transparent control that reports drags begun on it, by the mouse with the left
// button held or by a finger, one motion at a time (to turn a model, pan a picture). What lies
// under it still shows; clicks on it go no further.

#include "engine/core/signal.h"
#include "engine/gui/control.h"

namespace engine {

class DragArea : public Control {
public:
    DragArea() : Control("DragArea") {}

    bool is_dragging() const { return _mouse_held || _finger >= 0; }

    // The motion in interface units.
    Signal<Vector2> dragged;

protected:
    void _gui_input(const InputEvent& event) override;
    // Fingers reach the scene, not the controls: they are caught here by position.
    void _input(const InputEvent& event) override;
    void _notification(int what) override;

private:
    bool _mouse_held = false;
    int _finger = -1;  // the index of the finger that drags, -1 for none
};

}  // namespace engine
