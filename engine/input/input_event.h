#pragma once
// Input events as the platform reports them and as code injects them. Events go first to the
// interface, then to the scene; whoever uses one marks it handled.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

// Physical key positions (what a key is, not what the layout prints on it).
// clang-format off
enum class Key : int32_t {
    NONE = 0,
    A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    NUM_0 = '0', NUM_1, NUM_2, NUM_3, NUM_4, NUM_5, NUM_6, NUM_7, NUM_8, NUM_9,
    SPACE = ' ',
    SPECIAL = 0x1000000,
    ESCAPE, TAB, BACKSPACE, ENTER, KP_ENTER, INSERT, DELETE, HOME, END, PAGE_UP, PAGE_DOWN,
    LEFT, UP, RIGHT, DOWN,
    SHIFT, CTRL, ALT, META,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    MINUS, EQUAL, COMMA, PERIOD, SLASH, SEMICOLON, APOSTROPHE, BRACKET_LEFT, BRACKET_RIGHT,
    BACKSLASH, GRAVE,
    BACK,  // a phone's back button
};
// clang-format on
// "W", "Escape", "F1"; empty for a value that is no key.
const char* key_name(Key k);

enum class MouseButton : int32_t {
    NONE = 0,
    LEFT = 1,
    RIGHT = 2,
    MIDDLE = 3,
    WHEEL_UP = 4,
    WHEEL_DOWN = 5,
    WHEEL_LEFT = 6,
    WHEEL_RIGHT = 7,
};

struct Modifiers {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

class InputEvent {
public:
    enum Kind {
        KEY,
        MOUSE_BUTTON,
        MOUSE_MOTION,
        SCREEN_TOUCH,
        SCREEN_DRAG,
        TEXT,
        ACTION,
        BACK,
        TEXT_COMPOSITION,
    };
    explicit InputEvent(Kind k) : _kind(k) {}
    virtual ~InputEvent() = default;
    Kind kind() const { return _kind; }

    // Whether the event is (or fires) the named action; defined by the input map.
    bool is_action(const std::string& action) const;
    bool is_action_pressed(const std::string& action, bool allow_echo = false) const;
    bool is_action_released(const std::string& action) const;
    virtual bool is_pressed() const { return false; }
    virtual bool is_echo() const { return false; }

    // Set by whoever consumes it, so later receivers skip it.
    mutable bool handled = false;

private:
    Kind _kind;
};
using InputEventRef = std::shared_ptr<InputEvent>;

class InputEventKey : public InputEvent {
public:
    InputEventKey() : InputEvent(KEY) {}
    Key physical_key = Key::NONE;
    Key key_label = Key::NONE;  // what the user's layout prints on the key
    uint32_t unicode = 0;
    bool pressed = false;
    bool echo = false;
    Modifiers mods;
    bool is_pressed() const override { return pressed; }
    bool is_echo() const override { return echo; }
};

class InputEventMouseButton : public InputEvent {
public:
    InputEventMouseButton() : InputEvent(MOUSE_BUTTON) {}
    MouseButton button = MouseButton::NONE;
    bool pressed = false;
    bool double_click = false;
    float factor = 1.0f;  // wheel amount
    Vector2 position{};   // in window pixels
    Modifiers mods;
    bool is_pressed() const override { return pressed; }
};

class InputEventMouseMotion : public InputEvent {
public:
    InputEventMouseMotion() : InputEvent(MOUSE_MOTION) {}
    Vector2 position{};
    Vector2 relative{};
    uint32_t button_mask = 0;  // bit (button - 1) for each held button
    Modifiers mods;
};

class InputEventScreenTouch : public InputEvent {
public:
    InputEventScreenTouch() : InputEvent(SCREEN_TOUCH) {}
    int index = 0;
    Vector2 position{};
    bool pressed = false;
    bool double_tap = false;
    bool is_pressed() const override { return pressed; }
};

class InputEventScreenDrag : public InputEvent {
public:
    InputEventScreenDrag() : InputEvent(SCREEN_DRAG) {}
    int index = 0;
    Vector2 position{};
    Vector2 relative{};
    Vector2 velocity{};
};

// Committed text from the system's text input (composition included).
class InputEventText : public InputEvent {
public:
    InputEventText() : InputEvent(TEXT) {}
    std::string text;  // UTF-8
};

// Text still being composed by the system's input method (not yet committed): shown at the
// caret, replaced by each new composition, ended by an InputEventText or an empty composition.
class InputEventTextComposition : public InputEvent {
public:
    InputEventTextComposition() : InputEvent(TEXT_COMPOSITION) {}
    std::string text;   // UTF-8
    int cursor = 0;     // in code points from the start of text
    int selection = 0;  // code points selected from the cursor on
};

// An action fired by code (scripted input) rather than by a device.
class InputEventAction : public InputEvent {
public:
    InputEventAction() : InputEvent(ACTION) {}
    std::string action;
    bool pressed = false;
    float strength = 1.0f;
    bool is_pressed() const override { return pressed; }
};

// The back button of a phone (or the window manager's go-back request).
class InputEventBack : public InputEvent {
public:
    InputEventBack() : InputEvent(BACK) {}
};

}  // namespace engine
