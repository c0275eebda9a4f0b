#pragma once
// Named actions and the physical keys and mouse buttons bound to them. Process-wide, filled at
// start by whoever needs actions; adding an action that exists leaves it as it is.

#include <string>
#include <vector>

#include "engine/input/input_event.h"

namespace engine {

struct InputBinding {
    enum Kind { KEY, MOUSE_BUTTON };
    Kind kind = KEY;
    Key key = Key::NONE;
    MouseButton button = MouseButton::NONE;
    bool operator==(const InputBinding&) const = default;
};

class InputMap {
public:
    // False (and nothing changes) when the action exists or the name is empty.
    static bool add_action(const std::string& name);
    static bool has_action(const std::string& name);
    static bool erase_action(const std::string& name);
    // Names in the order they were added.
    static std::vector<std::string> get_actions();

    // False with a warning when the action does not exist; a binding already there is kept once.
    static bool action_add_key(const std::string& name, Key key);
    static bool action_add_mouse_button(const std::string& name, MouseButton button);
    static bool action_erase_bindings(const std::string& name);
    static std::vector<InputBinding> action_get_bindings(const std::string& name);

    // Key events match by physical key (by label when the event has none), mouse-button events by
    // button, action events by name.
    static bool event_is_action(const InputEvent& event, const std::string& name);
    // Every action the event matches, in the order they were added.
    static std::vector<std::string> event_get_actions(const InputEvent& event);

    // Drops every action (tests).
    static void clear();
};

}  // namespace engine
