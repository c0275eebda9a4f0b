#pragma once
// SubViewportContainer: a control that shows the picture of the SubViewport among its
// children over its whole rectangle, and keeps that sub-viewport at its own size (in window
// pixels: times the interface's content scale) and shown with itself. The picture's colour is
// premultiplied by its coverage, so it is blended as such (a material undoes the coverage the plain
// blend applies again): the interface behind shows through its empty parts and its partly covered
// edges without dark fringes. Headless the picture is empty and nothing is drawn.
//
// With the default mouse filter (stop) it takes the buttons and motion over it, and a finger
// put down over it is its own until lifted: its drags go to _touch_dragged and no further.
// Nothing behind it gets them.

#include "engine/gfx/draw_list.h"
#include "engine/gui/control.h"

namespace engine {

class SubViewport;

class SubViewportContainer : public Control {
public:
    SubViewportContainer();
    explicit SubViewportContainer(std::string name);

    // The first child that is a sub-viewport, or nullptr.
    SubViewport* get_sub_viewport() const;

    // The shader that draws a premultiplied picture (shared by every container).
    static const CanvasMaterialRef& premultiplied_material();

    // Whether a finger put down over it is still down (the mouse the system emulates for it
    // should then not count as well).
    bool is_touched() const { return _finger >= 0; }

protected:
    void _draw() override;
    void _process(double delta) override;
    void _input(const InputEvent& event) override;
    void _notification(int what) override;
    // A drag of the finger that began over it, in interface pixels.
    virtual void _touch_dragged(Vector2 relative) { (void)relative; }
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("SubViewportContainer");
        Control::_theme_types(out);
    }

private:
    void _follow();

    int _finger = -1;
};

}  // namespace engine
