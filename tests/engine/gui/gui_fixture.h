/*
 * Gives interface tests a scene tree with a gui on it and helpers that feed it input as events.
 * Tests add controls under the root, send clicks, motions, keys or text through the tree, and then
 * look at what the controls did. Events are delivered within the call, so results can be checked
 * straight after. No window is opened.
 */
#pragma once
// A scene tree with its interface on a 800x600 canvas, a manual clock and the built-in theme.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "engine/core/clock.h"
#include "engine/gui/gui.h"
#include "engine/gui/theme.h"
#include "engine/input/input_event.h"
#include "engine/scene/scene_tree.h"

namespace engine {
// Found by GoogleTest through the namespace of the type, so failures show coordinates instead of
// raw bytes.
inline void PrintTo(const Rect2& r, std::ostream* os) {
    *os << "(" << r.position.x << ", " << r.position.y << ", " << r.size.x << ", " << r.size.y
        << ")";
}
}  // namespace engine
namespace glm {
inline void PrintTo(const vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
}  // namespace glm

namespace gui_test {

class GuiFixture : public ::testing::Test {
protected:
    // Clock and theme are global, so they are set again for each test, whatever the one before
    // left.
    GuiFixture() {
        engine::Clock::use_manual();
        engine::Theme::reset_default();
        gui.set_window_size({800, 600});
        gui.set_content_scale(1.0f);
    }

    template <typename T, typename... A>
    T* add(A&&... args) {
        return tree.root()->add_child<T>(std::forward<A>(args)...);
    }

    // Moves the pointer there first, as a real mouse would, then presses and releases at the same
    // point.
    void click(engine::Vector2 p, engine::MouseButton b = engine::MouseButton::LEFT) {
        move(p);
        tree.deliver_input(mouse(p, b, true));
        tree.deliver_input(mouse(p, b, false));
    }
    static engine::InputEventMouseButton mouse(engine::Vector2 p, engine::MouseButton b,
                                               bool down) {
        engine::InputEventMouseButton e;
        e.position = p;
        e.button = b;
        e.pressed = down;
        return e;
    }
    void move(engine::Vector2 p, uint32_t mask = 0) {
        engine::InputEventMouseMotion e;
        e.position = p;
        e.button_mask = mask;
        tree.deliver_input(e);
    }
    // Returns whether the interface used the key press.
    bool key(engine::Key k, bool shift = false, bool ctrl = false) {
        engine::InputEventKey e;
        e.physical_key = k;
        e.pressed = true;
        e.mods.shift = shift;
        e.mods.ctrl = ctrl;
        tree.deliver_input(e);
        // Read after delivery: the tree marks the same event object when something uses it.
        return e.handled;
    }
    void type(const std::string& text) {
        engine::InputEventText e;
        e.text = text;
        tree.deliver_input(e);
    }

    engine::SceneTree tree;
    // Declared after the tree it is built on, so it is created later and destroyed earlier.
    engine::Gui gui{tree};
};

}  // namespace gui_test
