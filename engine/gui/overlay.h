#pragma once
// Overlay: a full-screen layer above the rest of the interface (a loading screen, a veil). It
// keeps running while the tree is paused, so its fades and flows go on; while shown, its root
// takes every pointer event and holds the keyboard focus, so nothing under it reacts. Hiding
// it hands the focus back to the control that had it.

#include "engine/core/object.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/control.h"

namespace engine {

class Overlay : public CanvasLayer {
public:
    explicit Overlay(int layer);

    // Full rect, the parent of everything the overlay shows. Its visibility is the overlay's
    // shown state; the overlay starts hidden.
    Control* root() const { return _root; }
    void set_shown(bool shown);
    bool is_shown() const;

private:
    class Root : public Control {
    public:
        Root();
        Weak<Control> previous_focus;

    protected:
        void _gui_input(const InputEvent& event) override;
        void _notification(int what) override;
    };
    Root* _root;
};

}  // namespace engine
