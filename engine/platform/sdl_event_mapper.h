#pragma once
// SDL's events as the engine's input events: keys by position and by label, typed and
// composed text, mouse buttons, motion and wheel, fingers as touches and drags, the back
// button and the window's close. Pure translation with a little memory (which finger has
// which index, the last tap), so it is tested without a window. Typed characters arrive as
// InputEventText (SDL reports them apart from the keys), so a key's unicode stays 0.

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/input/input_event.h"

namespace engine {

class SdlEventMapper {
public:
    // Two taps of one finger index this close in time and place make a double tap.
    static constexpr uint32_t DOUBLE_TAP_MSEC = 300;
    static constexpr float DOUBLE_TAP_DISTANCE = 24.0f;

    // Window size in window pixels, for fingers (SDL gives them in 0..1).
    void set_window_size(Vector2i size) { _window_size = size; }

    // Appends what the event means; true when it asks to quit (the window was closed).
    bool map(const SDL_Event& event, std::vector<InputEventRef>& out);

    // The engine's key for a position on the keyboard and for what a layout prints on it;
    // Key::NONE for those it does not know.
    static Key key_from_scancode(SDL_Scancode code);
    static Key key_from_keycode(SDL_Keycode code);
    static Modifiers modifiers(uint16_t sdl_mod);

private:
    struct Finger {
        int index = 0;
        uint32_t last_motion_msec = 0;
    };
    struct Tap {
        uint32_t msec = 0;
        Vector2 position{};
        bool valid = false;
    };
    Vector2 finger_position(float x, float y) const;
    int index_for(SDL_FingerID id);

    Vector2i _window_size{1, 1};
    std::unordered_map<SDL_FingerID, Finger> _fingers;
    std::unordered_map<int, Tap> _last_tap;  // by index
};

}  // namespace engine
