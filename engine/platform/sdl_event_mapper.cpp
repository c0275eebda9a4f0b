/*
 * Translates SDL events into the engine's input events. SdlEventMapper::map appends zero or more
 * events to the caller's list for each SDL event and returns true only when the window should
 * close. Keys are looked up twice, by position and by the character of the current layout. Between
 * calls the mapper remembers the window size, the fingers that are down and the last tap of each
 * finger index; touch positions, indices, double taps and drag speeds are worked out from these,
 * so events must be mapped in the order they arrive.
 */
#include "engine/platform/sdl_event_mapper.h"

#include <cmath>
#include <memory>

namespace engine {

namespace {

// A position on the keyboard and its engine key. Left and right Ctrl, Shift, Alt and GUI each
// share one key, so a binding can't tell the sides apart.
struct ScancodeKey {
    SDL_Scancode code;
    Key key;
};

// Everything but letters and digits, which run in order in both tables.
constexpr ScancodeKey SCANCODE_KEYS[] = {
    {SDL_SCANCODE_RETURN, Key::ENTER},
    {SDL_SCANCODE_ESCAPE, Key::ESCAPE},
    {SDL_SCANCODE_BACKSPACE, Key::BACKSPACE},
    {SDL_SCANCODE_TAB, Key::TAB},
    {SDL_SCANCODE_SPACE, Key::SPACE},
    {SDL_SCANCODE_MINUS, Key::MINUS},
    {SDL_SCANCODE_EQUALS, Key::EQUAL},
    {SDL_SCANCODE_LEFTBRACKET, Key::BRACKET_LEFT},
    {SDL_SCANCODE_RIGHTBRACKET, Key::BRACKET_RIGHT},
    {SDL_SCANCODE_BACKSLASH, Key::BACKSLASH},
    {SDL_SCANCODE_SEMICOLON, Key::SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, Key::APOSTROPHE},
    {SDL_SCANCODE_GRAVE, Key::GRAVE},
    {SDL_SCANCODE_COMMA, Key::COMMA},
    {SDL_SCANCODE_PERIOD, Key::PERIOD},
    {SDL_SCANCODE_SLASH, Key::SLASH},
    {SDL_SCANCODE_INSERT, Key::INSERT},
    {SDL_SCANCODE_HOME, Key::HOME},
    {SDL_SCANCODE_PAGEUP, Key::PAGE_UP},
    {SDL_SCANCODE_DELETE, Key::DELETE},
    {SDL_SCANCODE_END, Key::END},
    {SDL_SCANCODE_PAGEDOWN, Key::PAGE_DOWN},
    {SDL_SCANCODE_RIGHT, Key::RIGHT},
    {SDL_SCANCODE_LEFT, Key::LEFT},
    {SDL_SCANCODE_DOWN, Key::DOWN},
    {SDL_SCANCODE_UP, Key::UP},
    {SDL_SCANCODE_KP_ENTER, Key::KP_ENTER},
    {SDL_SCANCODE_LCTRL, Key::CTRL},
    {SDL_SCANCODE_RCTRL, Key::CTRL},
    {SDL_SCANCODE_LSHIFT, Key::SHIFT},
    {SDL_SCANCODE_RSHIFT, Key::SHIFT},
    {SDL_SCANCODE_LALT, Key::ALT},
    {SDL_SCANCODE_RALT, Key::ALT},
    {SDL_SCANCODE_LGUI, Key::META},
    {SDL_SCANCODE_RGUI, Key::META},
    {SDL_SCANCODE_AC_BACK, Key::BACK},
};

// A character of the active layout and its engine key. Keys without a character are not listed:
// their keycodes hold a scancode, which key_from_keycode unpacks.
struct CharKey {
    SDL_Keycode code;
    Key key;
};

// Keycodes that are characters but not letters or digits.
constexpr CharKey CHAR_KEYS[] = {
    {SDLK_RETURN, Key::ENTER},
    {SDLK_ESCAPE, Key::ESCAPE},
    {SDLK_BACKSPACE, Key::BACKSPACE},
    {SDLK_TAB, Key::TAB},
    {SDLK_SPACE, Key::SPACE},
    {SDLK_DELETE, Key::DELETE},
    {SDLK_MINUS, Key::MINUS},
    {SDLK_EQUALS, Key::EQUAL},
    {SDLK_COMMA, Key::COMMA},
    {SDLK_PERIOD, Key::PERIOD},
    {SDLK_SLASH, Key::SLASH},
    {SDLK_SEMICOLON, Key::SEMICOLON},
    {SDLK_QUOTE, Key::APOSTROPHE},
    {SDLK_LEFTBRACKET, Key::BRACKET_LEFT},
    {SDLK_RIGHTBRACKET, Key::BRACKET_RIGHT},
    {SDLK_BACKSLASH, Key::BACKSLASH},
    {SDLK_BACKQUOTE, Key::GRAVE},
};

// For NONE, map drops the event, so side buttons never reach the game.
MouseButton mouse_button(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::LEFT;
        case SDL_BUTTON_RIGHT:
            return MouseButton::RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::MIDDLE;
        default:
            return MouseButton::NONE;  // side buttons: the engine has no name for them
    }
}

// SDL orders left, middle, right; the engine left, right, middle.
uint32_t button_mask(uint32_t sdl_state) {
    // A button's bit is its enum value minus one. The bits are moved one at a time because copying
    // SDL's state would swap right and middle.
    uint32_t mask = 0;
    if (sdl_state & SDL_BUTTON_LMASK) mask |= 1u << (int(MouseButton::LEFT) - 1);
    if (sdl_state & SDL_BUTTON_RMASK) mask |= 1u << (int(MouseButton::RIGHT) - 1);
    if (sdl_state & SDL_BUTTON_MMASK) mask |= 1u << (int(MouseButton::MIDDLE) - 1);
    return mask;
}

void wheel(std::vector<InputEventRef>& out, MouseButton button, float amount, Vector2 position) {
    // As a button tapped: pressed then released, the amount in steps.
    for (bool pressed : {true, false}) {
        auto e = std::make_shared<InputEventMouseButton>();
        e->button = button;
        e->pressed = pressed;
        e->factor = amount;
        e->position = position;
        // SDL's wheel events carry no modifiers, so the current keyboard state is asked for.
        e->mods = SdlEventMapper::modifiers(uint16_t(SDL_GetModState()));
        out.push_back(std::move(e));
    }
}

}  // namespace

// The ranges are mapped by offset, which needs letters, digits and F keys to be consecutive in Key
// as well: SDL_SCANCODE_C is A + 2 and gives Key::A + 2. A position nobody listed gives NONE.
Key SdlEventMapper::key_from_scancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return Key(int32_t(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return Key(int32_t(Key::NUM_1) + (code - SDL_SCANCODE_1));
    // Among scancodes 0 comes after 9, so it can't join the range above; among keycodes digits run
    // from 0 to 9.
    if (code == SDL_SCANCODE_0) return Key::NUM_0;
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return Key(int32_t(Key::F1) + (code - SDL_SCANCODE_F1));
    for (const auto& [c, k] : SCANCODE_KEYS)
        if (c == code) return k;
    return Key::NONE;
}

// Follows the layout, where key_from_scancode follows the position: on a French keyboard the key
// at the Q position has keycode "a", so map reports physical Q with label A.
Key SdlEventMapper::key_from_keycode(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z) return Key(int32_t(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return Key(int32_t(Key::NUM_0) + (code - SDLK_0));
    for (const auto& [c, k] : CHAR_KEYS)
        if (c == code) return k;
    // Keys that print nothing carry their position.
    if (code & SDLK_SCANCODE_MASK)
        return key_from_scancode(SDL_Scancode(code & ~SDLK_SCANCODE_MASK));
    // Characters outside the table, such as an accented letter, have no engine key.
    return Key::NONE;
}

// Each of these KMOD masks joins the left and right bits, so either side sets the field.
Modifiers SdlEventMapper::modifiers(uint16_t m) {
    Modifiers mods;
    mods.shift = m & KMOD_SHIFT;
    mods.ctrl = m & KMOD_CTRL;
    mods.alt = m & KMOD_ALT;
    mods.meta = m & KMOD_GUI;
    return mods;
}

// SDL gives touches as fractions of the window: (0.5, 0.25) in 1280x720 becomes (640, 180). It
// scales drag distances the same way.
Vector2 SdlEventMapper::finger_position(float x, float y) const {
    return {x * float(_window_size.x), y * float(_window_size.y)};
}

// A finger keeps its index for as long as it is down. An unknown id is registered as a side
// effect, so callers that must not add a finger check _fingers first.
int SdlEventMapper::index_for(SDL_FingerID id) {
    auto it = _fingers.find(id);
    if (it != _fingers.end()) return it->second.index;
    // The lowest index no finger holds, so the first finger down is always 0.
    int index = 0;
    // Tries 0, 1, 2 and so on against all held fingers. With 0 and 2 held, 0 is taken, 1 is free,
    // and the loop breaks before the increment, leaving index at 1.
    for (bool taken = true; taken; ++index) {
        taken = false;
        for (const auto& [fid, f] : _fingers) {
            (void)fid;
            if (f.index == index) taken = true;
        }
        if (!taken) break;
    }
    // A time of 0 means no earlier contact is known, and the drag code then reports no speed of
    // its own.
    _fingers[id] = Finger{index, 0};
    return index;
}

// True is a request to close, and such an event adds nothing to out. Text inside ev is copied; the
// heap text of long compositions stays the caller's to free.
bool SdlEventMapper::map(const SDL_Event& ev, std::vector<InputEventRef>& out) {
    switch (ev.type) {
        case SDL_QUIT:
            return true;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return true;
            // SIZE_CHANGED is sent for resizes by the user and by the program alike, so later
            // touches scale to the new size.
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                set_window_size({ev.window.data1, ev.window.data2});
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            auto e = std::make_shared<InputEventKey>();
            e->physical_key = key_from_scancode(ev.key.keysym.scancode);
            e->key_label = key_from_keycode(ev.key.keysym.sym);
            e->pressed = ev.type == SDL_KEYDOWN;
            e->echo = ev.key.repeat != 0;
            e->mods = modifiers(ev.key.keysym.mod);
            // Worked out before the push, since std::move leaves e null.
            const bool back = e->physical_key == Key::BACK || e->key_label == Key::BACK;
            const bool first_press = e->pressed && !e->echo;
            out.push_back(std::move(e));
            // The key stays bindable; the go-back request is for those who want only that.
            if (back && first_press) out.push_back(std::make_shared<InputEventBack>());
            return false;
        }
        case SDL_TEXTINPUT: {
            // An empty commit types nothing and is dropped, whereas an empty composition below is
            // passed on, because that is how its end shows.
            if (ev.text.text[0] == '\0') return false;
            auto e = std::make_shared<InputEventText>();
            e->text = ev.text.text;
            out.push_back(std::move(e));
            return false;
        }
        case SDL_TEXTEDITING: {
            auto e = std::make_shared<InputEventTextComposition>();
            e->text = ev.edit.text;
            e->cursor = ev.edit.start;
            e->selection = ev.edit.length;
            out.push_back(std::move(e));
            return false;
        }
        case SDL_TEXTEDITING_EXT: {
            auto e = std::make_shared<InputEventTextComposition>();
            // Long compositions become the same event as short ones, so the game sees no
            // difference. The text is copied here because poll_events frees it as soon as map
            // returns.
            if (ev.editExt.text) e->text = ev.editExt.text;
            e->cursor = ev.editExt.start;
            e->selection = ev.editExt.length;
            out.push_back(std::move(e));
            return false;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const MouseButton button = mouse_button(ev.button.button);
            if (button == MouseButton::NONE) return false;
            auto e = std::make_shared<InputEventMouseButton>();
            e->button = button;
            e->pressed = ev.type == SDL_MOUSEBUTTONDOWN;
            // The release of a double click is not marked. A third quick click counts as double
            // too, since clicks is then 3.
            e->double_click = e->pressed && ev.button.clicks >= 2;
            e->position = {float(ev.button.x), float(ev.button.y)};
            e->mods = modifiers(uint16_t(SDL_GetModState()));
            out.push_back(std::move(e));
            return false;
        }
        case SDL_MOUSEMOTION: {
            auto e = std::make_shared<InputEventMouseMotion>();
            e->position = {float(ev.motion.x), float(ev.motion.y)};
            e->relative = {float(ev.motion.xrel), float(ev.motion.yrel)};
            e->button_mask = button_mask(ev.motion.state);
            e->mods = modifiers(uint16_t(SDL_GetModState()));
            out.push_back(std::move(e));
            return false;
        }
        case SDL_MOUSEWHEEL: {
            // The precise values keep fractions of a step, which touchpads send.
            float x = ev.wheel.preciseX, y = ev.wheel.preciseY;
            // With flipped ("natural") scrolling SDL reports the opposite signs; undoing it makes
            // a positive y mean up again.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                x = -x;
                y = -y;
            }
            const Vector2 at{float(ev.wheel.mouseX), float(ev.wheel.mouseY)};
            // Each axis that moved adds a press and a release, so a diagonal scroll gives four
            // events and an axis at 0 gives none.
            if (y > 0) wheel(out, MouseButton::WHEEL_UP, y, at);
            if (y < 0) wheel(out, MouseButton::WHEEL_DOWN, -y, at);
            if (x > 0) wheel(out, MouseButton::WHEEL_RIGHT, x, at);
            if (x < 0) wheel(out, MouseButton::WHEEL_LEFT, -x, at);
            return false;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            // Touches that SDL makes up from the mouse would arrive twice.
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            const bool down = ev.type == SDL_FINGERDOWN;
            // A lift with no known press is dropped; index_for would otherwise register the finger
            // and the game would get a release without a press.
            if (!down && !_fingers.count(ev.tfinger.fingerId)) return false;
            auto e = std::make_shared<InputEventScreenTouch>();
            e->index = index_for(ev.tfinger.fingerId);
            e->position = finger_position(ev.tfinger.x, ev.tfinger.y);
            e->pressed = down;
            if (down) {
                // Kept by index, not by SDL's finger id, which may differ from one touch to the
                // next. One finger tapping gets index 0 each time, so its taps are compared with
                // each other.
                Tap& last = _last_tap[e->index];
                const uint32_t now = ev.tfinger.timestamp;
                // Unsigned subtraction gives the right gap even when the millisecond counter
                // wraps. Three quick taps in one place come out as single, double, single, because
                // the double is stored as not valid.
                e->double_tap = last.valid && now - last.msec <= DOUBLE_TAP_MSEC &&
                                glm::distance(last.position, e->position) <= DOUBLE_TAP_DISTANCE;
                // A double tap does not start the next one.
                last = Tap{now, e->position, !e->double_tap};
                // The press time is the starting point for the speed of the first drag.
                _fingers[ev.tfinger.fingerId].last_motion_msec = now;
            } else {
                // Frees the index for the next finger; e took its copy above.
                _fingers.erase(ev.tfinger.fingerId);
            }
            out.push_back(std::move(e));
            return false;
        }
        case SDL_FINGERMOTION: {
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            auto e = std::make_shared<InputEventScreenDrag>();
            e->index = index_for(ev.tfinger.fingerId);
            e->position = finger_position(ev.tfinger.x, ev.tfinger.y);
            e->relative = finger_position(ev.tfinger.dx, ev.tfinger.dy);
            Finger& f = _fingers[ev.tfinger.fingerId];
            const uint32_t now = ev.tfinger.timestamp;
            // Skips the speed when no earlier time is known or no time has passed, which would
            // divide by zero. A move of 12 units in 16 ms gives 12 / 0.016 = 750 per second.
            if (f.last_motion_msec != 0 && now > f.last_motion_msec)
                e->velocity = e->relative / (float(now - f.last_motion_msec) / 1000.0f);
            // Stored after the speed is computed, so each drag is measured from the one before it.
            f.last_motion_msec = now;
            out.push_back(std::move(e));
            return false;
        }
        default:
            return false;
    }
}

}  // namespace engine
