#pragma once
// What the devices hold right now: keys, mouse buttons and position, touches, and the named
// actions with the frame in which they were last pressed or released. Process-wide; the main
// loop feeds it every event and starts each frame.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/input/input_event.h"

namespace engine {

class Input {
public:
    // Updates the state from one event as a device produced it; the event goes nowhere else.
    static void parse_input_event(const InputEventRef& event);
    // Updates the state and hands the event on to the sink (the scene tree in a run): code that
    // injects an event produces exactly what a device would.
    static void inject(const InputEventRef& event);
    using EventSink = std::function<void(InputEventRef)>;
    static void set_event_sink(EventSink sink);

    // Presses and releases seen from here on belong to this frame: "just" pressed or released
    // holds until the next call, across every physics tick and the processing of the frame.
    static void begin_frame(uint64_t frame);
    static uint64_t frame();

    static bool is_action_pressed(const std::string& action);
    // A press and a release within one frame are both seen, so a quick tap is never lost.
    static bool is_action_just_pressed(const std::string& action);
    static bool is_action_just_released(const std::string& action);
    // 0 when released; the strongest of what holds it otherwise (keys and buttons give 1).
    static float get_action_strength(const std::string& action);
    static float get_axis(const std::string& negative, const std::string& positive);
    // Scaled down to length 1 when longer, so diagonals are not faster.
    static Vector2 get_vector(const std::string& negative_x, const std::string& positive_x,
                              const std::string& negative_y, const std::string& positive_y);
    // Holds or lets go of an action from code, without an event; the action need not be mapped.
    static void action_press(const std::string& action, float strength = 1.0f);
    static void action_release(const std::string& action);

    static bool is_key_pressed(Key key);
    static bool is_mouse_button_pressed(MouseButton button);
    static Vector2 get_mouse_position();
    static bool is_touch_pressed(int index);
    // The last position of a touch that is down; zero otherwise.
    static Vector2 get_touch_position(int index);
    static int touch_count();

    // Lets go of everything, reporting each held action as just released (the window lost focus,
    // so the releases will never come).
    static void release_all();
    // Forgets all state, the frame number and the sink (tests).
    static void reset();
};

}  // namespace engine
