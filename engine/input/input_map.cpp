/*
 * Keeps one process-wide list of named actions with their bound keys and mouse buttons, and tells
 * which actions an input event matches. Callers add an action first and bind to it afterwards,
 * since binding to an unknown name fails. A query on a device event goes through action_matches to
 * binding_matches, while an action event is compared by its name and skips the list. The
 * InputEvent queries at the end add pressed, released and echo tests on top of event_is_action.
 */
#include "engine/input/input_map.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

namespace {

struct Action {
    std::string name;
    std::vector<InputBinding> bindings;
};

// Few actions, looked up by name: a vector keeps the order they were added in.
std::vector<Action>& actions() {
    // Built on the first call, so code that runs during static initialisation elsewhere can
    // already add actions.
    static std::vector<Action> list;
    return list;
}

// The pointer goes into the vector, so adding or erasing an action may leave it dangling; use it
// at once and do not store it.
Action* find(const std::string& name) {
    for (auto& a : actions())
        if (a.name == name) return &a;
    return nullptr;
}

bool add_binding(const std::string& name, const InputBinding& b) {
    Action* a = find(name);
    if (!a) {
        log_warning("[InputMap] No action '" + name + "' to bind to.");
        return false;
    }
    // A repeated binding is not stored again, yet the call still returns true because the binding
    // is in place.
    if (std::find(a->bindings.begin(), a->bindings.end(), b) == a->bindings.end())
        a->bindings.push_back(b);
    return true;
}

bool binding_matches(const InputBinding& b, const InputEvent& event) {
    switch (event.kind()) {
        case InputEvent::KEY: {
            const auto& k = static_cast<const InputEventKey&>(event);
            // If both are set the label is ignored: an event with physical key W and label Z
            // matches a binding to W and not one to Z.
            const Key key = k.physical_key != Key::NONE ? k.physical_key : k.key_label;
            return b.kind == InputBinding::KEY && key != Key::NONE && b.key == key;
        }
        case InputEvent::MOUSE_BUTTON: {
            const auto& m = static_cast<const InputEventMouseButton&>(event);
            return b.kind == InputBinding::MOUSE_BUTTON && m.button != MouseButton::NONE &&
                   b.button == m.button;
        }
        default:
            return false;
    }
}

// Device events only: action events match by name, see below.
bool action_matches(const Action& a, const InputEvent& event) {
    for (const auto& b : a.bindings)
        if (binding_matches(b, event)) return true;
    return false;
}

}  // namespace

bool InputMap::add_action(const std::string& name) {
    if (name.empty() || find(name)) return false;
    actions().push_back({name, {}});
    return true;
}

bool InputMap::has_action(const std::string& name) {
    return find(name) != nullptr;
}

bool InputMap::erase_action(const std::string& name) {
    auto& list = actions();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Action& a) { return a.name == name; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

std::vector<std::string> InputMap::get_actions() {
    std::vector<std::string> out;
    for (const auto& a : actions()) out.push_back(a.name);
    return out;
}

bool InputMap::action_add_key(const std::string& name, Key key) {
    if (key == Key::NONE) return false;
    // The unused button is set to NONE because bindings compare on all three fields; a stray value
    // there would defeat the duplicate check.
    return add_binding(name, {InputBinding::KEY, key, MouseButton::NONE});
}

bool InputMap::action_add_mouse_button(const std::string& name, MouseButton button) {
    if (button == MouseButton::NONE) return false;
    return add_binding(name, {InputBinding::MOUSE_BUTTON, Key::NONE, button});
}

bool InputMap::action_erase_bindings(const std::string& name) {
    Action* a = find(name);
    if (!a) return false;
    a->bindings.clear();
    return true;
}

std::vector<InputBinding> InputMap::action_get_bindings(const std::string& name) {
    // An unknown action and one without bindings both give an empty list; has_action tells them
    // apart.
    const Action* a = find(name);
    return a ? a->bindings : std::vector<InputBinding>{};
}

bool InputMap::event_is_action(const InputEvent& event, const std::string& name) {
    // Code may fire actions that no map defines (scripted input); they still match by name.
    if (event.kind() == InputEvent::ACTION)
        return static_cast<const InputEventAction&>(event).action == name;
    const Action* a = find(name);
    return a && action_matches(*a, event);
}

std::vector<std::string> InputMap::event_get_actions(const InputEvent& event) {
    if (event.kind() == InputEvent::ACTION) {
        const auto& name = static_cast<const InputEventAction&>(event).action;
        // An action event yields at most its own name, whether or not the map defines it.
        return name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name};
    }
    std::vector<std::string> out;
    for (const auto& a : actions())
        if (action_matches(a, event)) out.push_back(a.name);
    return out;
}

void InputMap::clear() {
    actions().clear();
}

// The event's own queries live here because they need the map.
bool InputEvent::is_action(const std::string& action) const {
    return InputMap::event_is_action(*this, action);
}

bool InputEvent::is_action_pressed(const std::string& action, bool allow_echo) const {
    return is_pressed() && (allow_echo || !is_echo()) && InputMap::event_is_action(*this, action);
}

bool InputEvent::is_action_released(const std::string& action) const {
    return !is_pressed() && InputMap::event_is_action(*this, action);
}

}  // namespace engine
