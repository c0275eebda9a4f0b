/*
 * Keeps one process-wide record of what is held and answers queries from it. Events and direct
 * calls both end in hold() and let_go(), which track the sources holding each action and stamp the
 * current frame when the first arrives or the last leaves. The "just" queries compare those stamps
 * with the frame number, so begin_frame() has to run before the events of a frame are fed in.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/input/input_map.h"

namespace engine {

namespace {

// Marks a stamp that was not set yet. Zero would not do, because the frame counter starts there
// and each new action would seem just pressed.
constexpr uint64_t NEVER = std::numeric_limits<uint64_t>::max();

// What holds an action: several keys may be bound to one, and it stays pressed until the last
// of them lets go.
enum SourceKind : int64_t { SOURCE_KEY = 1, SOURCE_MOUSE = 2, SOURCE_CODE = 3 };
// The kind goes in the upper 32 bits and the code in the lower, so a key and a mouse button with
// equal codes stay apart. Key W (0x57) gives 0x100000057.
int64_t source_id(SourceKind kind, int64_t code) {
    return (int64_t(kind) << 32) | (code & 0xffffffff);
}

// Pressed means that held is not empty. The two stamps are independent, so both can equal the
// current frame after a quick tap.
struct ActionState {
    std::map<int64_t, float> held;  // source -> strength
    uint64_t pressed_frame = NEVER;
    uint64_t released_frame = NEVER;
};

struct State {
    uint64_t frame = 0;
    std::unordered_map<std::string, ActionState> actions;
    std::set<Key> keys;
    std::set<MouseButton> buttons;
    Vector2 mouse_position{0.0f, 0.0f};
    std::map<int, Vector2> touches;
    Input::EventSink sink;
};

// Built on first use, so it is ready even for calls made during static initialisation.
State& state() {
    static State s;
    return s;
}

// Only the change from unheld to held counts as a press. With two keys bound to one action,
// pressing the second while the first is down adds a source but leaves the stamp alone. Holding
// again from the same source just updates its strength.
void hold(const std::string& action, int64_t source, float strength) {
    State& s = state();
    ActionState& a = s.actions[action];
    if (a.held.empty()) a.pressed_frame = s.frame;
    a.held[source] = strength;
}

// Looks the action up without creating it. A release from a source that was not holding it changes
// nothing, and the stamp is set only when the last source goes.
void let_go(const std::string& action, int64_t source) {
    State& s = state();
    auto it = s.actions.find(action);
    if (it == s.actions.end()) return;
    ActionState& a = it->second;
    if (a.held.erase(source) && a.held.empty()) a.released_frame = s.frame;
}

void apply_to_actions(const InputEvent& event, int64_t source, bool pressed, float strength) {
    for (const auto& name : InputMap::event_get_actions(event)) {
        if (pressed)
            hold(name, source, strength);
        else
            let_go(name, source);
    }
}

const ActionState* find_action(const std::string& action) {
    const auto& actions = state().actions;
    auto it = actions.find(action);
    return it == actions.end() ? nullptr : &it->second;
}

// Clamping would let NaN through, so a non-finite strength counts as a full press.
float sane_strength(float strength) {
    return std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

void Input::parse_input_event(const InputEventRef& event) {
    if (!event) return;
    State& s = state();
    switch (event->kind()) {
        case InputEvent::KEY: {
            const auto& k = static_cast<const InputEventKey&>(*event);
            // The physical position comes first, the printed label only when no position was
            // reported.
            const Key key = k.physical_key != Key::NONE ? k.physical_key : k.key_label;
            if (key == Key::NONE || k.echo) break;  // a repeat changes nothing that is held
            if (k.pressed)
                s.keys.insert(key);
            else
                s.keys.erase(key);
            apply_to_actions(k, source_id(SOURCE_KEY, int64_t(key)), k.pressed, 1.0f);
            break;
        }
        case InputEvent::MOUSE_BUTTON: {
            const auto& m = static_cast<const InputEventMouseButton&>(*event);
            // Stored before the button check, so an event without a button still updates the
            // position.
            s.mouse_position = m.position;
            if (m.button == MouseButton::NONE) break;
            if (m.pressed)
                s.buttons.insert(m.button);
            else
                s.buttons.erase(m.button);
            apply_to_actions(m, source_id(SOURCE_MOUSE, int64_t(m.button)), m.pressed, 1.0f);
            break;
        }
        case InputEvent::MOUSE_MOTION:
            s.mouse_position = static_cast<const InputEventMouseMotion&>(*event).position;
            break;
        case InputEvent::SCREEN_TOUCH: {
            const auto& t = static_cast<const InputEventScreenTouch&>(*event);
            if (t.pressed)
                s.touches[t.index] = t.position;
            else
                s.touches.erase(t.index);
            break;
        }
        case InputEvent::SCREEN_DRAG: {
            const auto& d = static_cast<const InputEventScreenDrag&>(*event);
            // A drag without its touch (it began before we looked) still counts as a touch down.
            s.touches[d.index] = d.position;
            break;
        }
        case InputEvent::ACTION: {
            const auto& a = static_cast<const InputEventAction&>(*event);
            if (a.action.empty()) break;
            // Uses the same source as action_press(), so either way of releasing ends a hold made
            // by the other, and repeated presses from code do not add up.
            if (a.pressed)
                hold(a.action, source_id(SOURCE_CODE, 0), sane_strength(a.strength));
            else
                let_go(a.action, source_id(SOURCE_CODE, 0));
            break;
        }
        // These kinds hold nothing, so there is no state to change.
        case InputEvent::TEXT:
        case InputEvent::TEXT_COMPOSITION:
        case InputEvent::BACK:
            break;
    }
}

void Input::inject(const InputEventRef& event) {
    if (!event) {
        log_warning("[Input] Ignoring an empty injected event.");
        return;
    }
    // The state changes before the sink runs, so its receivers already see the new state when they
    // query it.
    parse_input_event(event);
    // Copied first: the sink may replace itself while it runs.
    EventSink sink = state().sink;
    if (sink) sink(event);
}

void Input::set_event_sink(EventSink sink) {
    state().sink = std::move(sink);
}

void Input::begin_frame(uint64_t frame) {
    state().frame = frame;
}
uint64_t Input::frame() {
    return state().frame;
}

bool Input::is_action_pressed(const std::string& action) {
    const ActionState* a = find_action(action);
    return a && !a->held.empty();
}

// Does not ask whether the action is still held, so it stays true for a tap released within the
// frame.
bool Input::is_action_just_pressed(const std::string& action) {
    const ActionState* a = find_action(action);
    return a && a->pressed_frame == state().frame;
}

bool Input::is_action_just_released(const std::string& action) {
    const ActionState* a = find_action(action);
    return a && a->released_frame == state().frame;
}

float Input::get_action_strength(const std::string& action) {
    const ActionState* a = find_action(action);
    if (!a) return 0.0f;
    float strongest = 0.0f;
    // With a key at 1 and code at 0.4 the result is 1; once the key is let go it falls to 0.4.
    for (const auto& [source, strength] : a->held) strongest = std::max(strongest, strength);
    return strongest;
}

float Input::get_axis(const std::string& negative, const std::string& positive) {
    // Opposite directions held equally cancel out to 0.
    return get_action_strength(positive) - get_action_strength(negative);
}

Vector2 Input::get_vector(const std::string& negative_x, const std::string& positive_x,
                          const std::string& negative_y, const std::string& positive_y) {
    Vector2 v(get_axis(negative_x, positive_x), get_axis(negative_y, positive_y));
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // (1, 1) has length 1.41 and becomes about (0.71, 0.71), while (0.5, 0) is kept, so partial
    // strengths survive.
    if (length > 1.0f) v /= length;
    return v;
}

void Input::action_press(const std::string& action, float strength) {
    if (action.empty()) return;
    hold(action, source_id(SOURCE_CODE, 0), sane_strength(strength));
}

// Ends only the hold made from code; an action whose key is still down stays pressed.
void Input::action_release(const std::string& action) {
    let_go(action, source_id(SOURCE_CODE, 0));
}

bool Input::is_key_pressed(Key key) {
    return state().keys.count(key) > 0;
}
bool Input::is_mouse_button_pressed(MouseButton button) {
    return state().buttons.count(button) > 0;
}
Vector2 Input::get_mouse_position() {
    return state().mouse_position;
}

bool Input::is_touch_pressed(int index) {
    return state().touches.count(index) > 0;
}

Vector2 Input::get_touch_position(int index) {
    const auto& touches = state().touches;
    auto it = touches.find(index);
    return it == touches.end() ? Vector2(0.0f) : it->second;
}

int Input::touch_count() {
    return int(state().touches.size());
}

// The mouse position is kept, since it is not something held.
void Input::release_all() {
    State& s = state();
    for (auto& [name, a] : s.actions) {
        // Actions that nobody holds are skipped, or they would all be reported as just released.
        if (a.held.empty()) continue;
        a.held.clear();
        a.released_frame = s.frame;
    }
    s.keys.clear();
    s.buttons.clear();
    s.touches.clear();
}

void Input::reset() {
    state() = State{};
}

}  // namespace engine
