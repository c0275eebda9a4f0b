/*
 * Builds SDL events by hand and checks the engine events that SdlEventMapper makes of them; no
 * window or device is needed. map() appends to the caller's list, and one SDL event may give none,
 * one or several engine events, so tests check the list's size before reading entries. Its return
 * value tells whether the user asked to quit. The mapper keeps state between calls, namely the
 * window size, the fingers now down and the last tap, so the order of the calls within a test
 * matters.
 */
#include "engine/platform/sdl_event_mapper.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Starts from a zeroed event, so fields that a test does not name have a known value.
SDL_Event key_event(bool down, SDL_Scancode code, SDL_Keycode sym, uint16_t mod = 0,
                    bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// Positions and movements are fractions of the window, as SDL reports them, and msec is the
// event's time in milliseconds. The default touch device is an ordinary one, not the id SDL uses
// for touches made from the mouse.
SDL_Event finger(uint32_t type, SDL_FingerID id, float x, float y, uint32_t msec, float dx = 0,
                 float dy = 0, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    e.tfinger.timestamp = msec;
    return e;
}

// The cast is not checked, so the caller must know the kind of the event. The result refers to an
// event held by the list and must not be used once the list is cleared.
template <class T>
const T& as(const InputEventRef& e) {
    return static_cast<const T&>(*e);
}

TEST(SdlEventMapper, KeysByPositionAndByLabel) {
    struct Case {
        SDL_Scancode code;
        SDL_Keycode sym;
        // physical comes from the scancode and label from the keycode. The two are looked up apart
        // from each other, so they may differ or either may be NONE.
        Key physical, label;
    };
    // Both ends of the letter, digit and function key ranges are here, because they are where a
    // mapping by offset goes wrong. SDL's scancodes put 0 after 9, while its keycodes put 0 before
    // 1. The left and right forms of a modifier give the same engine key.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, Key::A, Key::A},
        {SDL_SCANCODE_Z, SDLK_z, Key::Z, Key::Z},
        // A French layout: the key where Q sits prints A.
        {SDL_SCANCODE_Q, SDLK_a, Key::Q, Key::A},
        {SDL_SCANCODE_0, SDLK_0, Key::NUM_0, Key::NUM_0},
        {SDL_SCANCODE_1, SDLK_1, Key::NUM_1, Key::NUM_1},
        {SDL_SCANCODE_9, SDLK_9, Key::NUM_9, Key::NUM_9},
        {SDL_SCANCODE_F1, SDLK_F1, Key::F1, Key::F1},
        {SDL_SCANCODE_F12, SDLK_F12, Key::F12, Key::F12},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, Key::ENTER, Key::ENTER},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Key::KP_ENTER, Key::KP_ENTER},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, Key::ESCAPE, Key::ESCAPE},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Key::BACKSPACE, Key::BACKSPACE},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, Key::DELETE, Key::DELETE},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, Key::SPACE, Key::SPACE},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, Key::LEFT, Key::LEFT},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Key::PAGE_DOWN, Key::PAGE_DOWN},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, Key::SHIFT, Key::SHIFT},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, Key::CTRL, Key::CTRL},
        {SDL_SCANCODE_RGUI, SDLK_RGUI, Key::META, Key::META},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, Key::APOSTROPHE, Key::APOSTROPHE},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, Key::GRAVE, Key::GRAVE},
        // A Spanish layout: the key right of L prints ñ, which the engine has no name for.
        {SDL_SCANCODE_SEMICOLON, SDL_Keycode(0xF1), Key::SEMICOLON, Key::NONE},
        {SDL_SCANCODE_F13, SDLK_F13, Key::NONE, Key::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        EXPECT_EQ(SdlEventMapper::key_from_scancode(c.code), c.physical);
        EXPECT_EQ(SdlEventMapper::key_from_keycode(c.sym), c.label);
    }
}

TEST(SdlEventMapper, KeyEventsCarryStateModifiersAndTheBackButton) {
    SdlEventMapper m;
    std::vector<InputEventRef> out;
    // One modifier from the left side and one from the right: either side must set the flag.
    m.map(key_event(true, SDL_SCANCODE_W, SDLK_w, KMOD_LSHIFT | KMOD_RCTRL), out);
    // SDL reports a held key as further presses marked as repeats, which become pressed events
    // with echo set.
    m.map(key_event(true, SDL_SCANCODE_W, SDLK_w, 0, true), out);
    m.map(key_event(false, SDL_SCANCODE_W, SDLK_w, KMOD_LALT | KMOD_LGUI), out);
    ASSERT_EQ(out.size(), 3u);
    const auto& down = as<InputEventKey>(out[0]);
    EXPECT_EQ(down.physical_key, Key::W);
    EXPECT_TRUE(down.pressed && !down.echo);
    EXPECT_TRUE(down.mods.shift && down.mods.ctrl && !down.mods.alt && !down.mods.meta);
    EXPECT_TRUE(as<InputEventKey>(out[1]).pressed && as<InputEventKey>(out[1]).echo);
    const auto& up = as<InputEventKey>(out[2]);
    EXPECT_FALSE(up.pressed);
    EXPECT_TRUE(!up.mods.shift && up.mods.alt && up.mods.meta);

    // The back button is a key and, once per press, a go-back request.
    out.clear();
    m.map(key_event(true, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK), out);
    m.map(key_event(true, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, 0, true), out);
    m.map(key_event(false, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK), out);
    // The press gives a key and a go-back event, while the repeat and the release give a key event
    // each, so 1 + 1 + 2 makes 4.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(as<InputEventKey>(out[0]).physical_key, Key::BACK);
    EXPECT_EQ(out[1]->kind(), InputEvent::BACK);
    EXPECT_EQ(out[2]->kind(), InputEvent::KEY);
    EXPECT_EQ(out[3]->kind(), InputEvent::KEY);
}

TEST(SdlEventMapper, TypedAndComposedText) {
    SdlEventMapper m;
    std::vector<InputEventRef> out;
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "ñ", sizeof typed.text.text);
    // Text input with nothing in it must give no event, which is why four SDL events leave three
    // in the list.
    SDL_Event empty{};
    empty.type = SDL_TEXTINPUT;
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "かな", sizeof editing.edit.text);
    editing.edit.start = 1;
    editing.edit.length = 1;
    // Longer than the 32-byte array in SDL's plain editing event. The extended event carries a
    // pointer instead, so long_text has to live until map() has run.
    std::string long_text(100, 'x');
    SDL_Event editing_ext{};
    editing_ext.type = SDL_TEXTEDITING_EXT;
    editing_ext.editExt.text = long_text.data();
    editing_ext.editExt.start = 100;
    for (const SDL_Event& e : {typed, empty, editing, editing_ext}) m.map(e, out);

    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(as<InputEventText>(out[0]).text, "ñ");
    const auto& comp = as<InputEventTextComposition>(out[1]);
    EXPECT_EQ(comp.kind(), InputEvent::TEXT_COMPOSITION);
    EXPECT_EQ(comp.text, "かな");
    // Cursor and selection count characters, not bytes: each of the two characters here takes
    // three bytes in UTF-8.
    EXPECT_EQ(comp.cursor, 1);
    EXPECT_EQ(comp.selection, 1);
    EXPECT_EQ(as<InputEventTextComposition>(out[2]).text, long_text);
    EXPECT_EQ(as<InputEventTextComposition>(out[2]).cursor, 100);
}

TEST(SdlEventMapper, MouseButtonsMotionAndWheel) {
    SdlEventMapper m;
    std::vector<InputEventRef> out;
    struct ButtonCase {
        uint8_t sdl;
        MouseButton button;
    };
    for (const auto& c : {ButtonCase{SDL_BUTTON_LEFT, MouseButton::LEFT},
                          ButtonCase{SDL_BUTTON_RIGHT, MouseButton::RIGHT},
                          ButtonCase{SDL_BUTTON_MIDDLE, MouseButton::MIDDLE}}) {
        out.clear();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = c.sdl;
        // Stays at 2 for the release as well, but only the press may be marked as a double click.
        e.button.clicks = 2;
        e.button.x = 10;
        e.button.y = 20;
        m.map(e, out);
        e.type = SDL_MOUSEBUTTONUP;
        m.map(e, out);
        ASSERT_EQ(out.size(), 2u);
        const auto& down = as<InputEventMouseButton>(out[0]);
        EXPECT_EQ(down.button, c.button);
        EXPECT_TRUE(down.pressed && down.double_click);
        EXPECT_EQ(down.position, Vector2(10, 20));
        EXPECT_FALSE(as<InputEventMouseButton>(out[1]).pressed);
        EXPECT_FALSE(as<InputEventMouseButton>(out[1]).double_click);
    }

    out.clear();
    SDL_Event side{};
    side.type = SDL_MOUSEBUTTONDOWN;
    side.button.button = SDL_BUTTON_X1;
    m.map(side, out);
    EXPECT_TRUE(out.empty()) << "side buttons have no engine name";

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 5;
    motion.motion.y = 6;
    motion.motion.xrel = -2;
    motion.motion.yrel = 3;
    // SDL numbers the middle button before the right one, and the engine the right one before the
    // middle.
    motion.motion.state = SDL_BUTTON_RMASK | SDL_BUTTON_MMASK;
    m.map(motion, out);
    ASSERT_EQ(out.size(), 1u);
    const auto& mm = as<InputEventMouseMotion>(out[0]);
    EXPECT_EQ(mm.position, Vector2(5, 6));
    EXPECT_EQ(mm.relative, Vector2(-2, 3));
    EXPECT_EQ(mm.button_mask, (1u << 1) | (1u << 2)) << "right is bit 1, middle bit 2";

    struct WheelCase {
        const char* what;
        // These go into the precise fields, which can hold parts of a step such as -0.5. The sign
        // only chooses the button; the factor is the size without it.
        float x, y;
        bool flipped;
        // Expected wheel buttons in order, the vertical one before the horizontal one when a
        // single event moves both ways.
        std::vector<std::pair<MouseButton, float>> taps;
    };
    const WheelCase wheels[] = {
        {"up", 0, 1, false, {{MouseButton::WHEEL_UP, 1.0f}}},
        {"down, half a step", 0, -0.5f, false, {{MouseButton::WHEEL_DOWN, 0.5f}}},
        {"flipped", 0, 2, true, {{MouseButton::WHEEL_DOWN, 2.0f}}},
        {"sideways", -1, 0, false, {{MouseButton::WHEEL_LEFT, 1.0f}}},
        {"both", 3, 1, false, {{MouseButton::WHEEL_UP, 1.0f}, {MouseButton::WHEEL_RIGHT, 3.0f}}},
        {"nothing", 0, 0, false, {}},
    };
    for (const auto& c : wheels) {
        SCOPED_TRACE(c.what);
        out.clear();
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseX = c.x;
        e.wheel.preciseY = c.y;
        // Flipped means that the values have the opposite sign, so a y of 2 counts as -2 and
        // becomes WHEEL_DOWN with a factor of 2.
        e.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = 40;
        e.wheel.mouseY = 50;
        m.map(e, out);
        // A wheel has no held state, so each entry gives a press and a release at once. "both"
        // gives four events: i / 2 picks WHEEL_UP for 0 and 1 and WHEEL_RIGHT for 2 and 3.
        ASSERT_EQ(out.size(), c.taps.size() * 2);
        for (size_t i = 0; i < out.size(); ++i) {
            const auto& b = as<InputEventMouseButton>(out[i]);
            EXPECT_EQ(b.button, c.taps[i / 2].first);
            EXPECT_FLOAT_EQ(b.factor, c.taps[i / 2].second);
            EXPECT_EQ(b.pressed, i % 2 == 0) << "pressed, then released";
            EXPECT_EQ(b.position, Vector2(40, 50));
        }
    }
}

TEST(SdlEventMapper, FingersBecomeIndexedTouchesAndDrags) {
    SdlEventMapper m;
    // Fractions are scaled by this size, so it must be known before the first finger: 0.5, 0.5
    // becomes 100, 50.
    m.set_window_size({200, 100});
    std::vector<InputEventRef> out;
    m.map(finger(SDL_FINGERDOWN, 71, 0.5f, 0.5f, 1000), out);
    m.map(finger(SDL_FINGERDOWN, 72, 0.25f, 0.0f, 1010), out);
    // The position is 0.3 * 200 = 60 and 0.1 * 100 = 10, and the movement 0.05 * 200 = 10 and 0.1
    // * 100 = 10. The finger's last event was at 1010, so 10 px in 100 ms make 100 px per second.
    m.map(finger(SDL_FINGERMOTION, 72, 0.3f, 0.1f, 1110, 0.05f, 0.1f), out);
    // Frees index 0 while finger 72 keeps index 1. An index must not shift while its finger is
    // down.
    m.map(finger(SDL_FINGERUP, 71, 0.5f, 0.5f, 1200), out);
    // The freed index goes to the next finger down.
    m.map(finger(SDL_FINGERDOWN, 73, 1.0f, 1.0f, 1300), out);
    ASSERT_EQ(out.size(), 5u);

    const auto& first = as<InputEventScreenTouch>(out[0]);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.position, Vector2(100, 50));
    EXPECT_TRUE(first.pressed);
    EXPECT_EQ(as<InputEventScreenTouch>(out[1]).index, 1);
    EXPECT_EQ(as<InputEventScreenTouch>(out[1]).position, Vector2(50, 0));
    const auto& drag = as<InputEventScreenDrag>(out[2]);
    EXPECT_EQ(drag.index, 1);
    // Compared with a margin, because fractions such as 0.3f are not exact in binary.
    EXPECT_NEAR(glm::distance(drag.position, Vector2(60, 10)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(drag.relative, Vector2(10, 10)), 0.0f, 1e-4f);
    EXPECT_NEAR(drag.velocity.x, 100.0f, 1e-3f) << "10 px in 0.1 s";
    EXPECT_NEAR(drag.velocity.y, 100.0f, 1e-3f);
    EXPECT_EQ(as<InputEventScreenTouch>(out[3]).index, 0);
    EXPECT_FALSE(as<InputEventScreenTouch>(out[3]).pressed);
    EXPECT_EQ(as<InputEventScreenTouch>(out[4]).index, 0);
    EXPECT_EQ(as<InputEventScreenTouch>(out[4]).position, Vector2(200, 100));

    // What SDL makes up from the mouse, and a lift of a finger never seen down, are dropped.
    out.clear();
    m.map(finger(SDL_FINGERDOWN, 80, 0.1f, 0.1f, 1400, 0, 0, SDL_MOUSE_TOUCHID), out);
    m.map(finger(SDL_FINGERUP, 99, 0.1f, 0.1f, 1400), out);
    EXPECT_TRUE(out.empty());
}

TEST(SdlEventMapper, DoubleTaps) {
    struct Case {
        const char* what;
        // Counted from the first press at 1000, not from its lift at 1050, so 250 means a second
        // press at 1250.
        uint32_t second_msec;
        float second_x;
        bool double_tap;
    };
    const Case cases[] = {
        {"quick, same place", 250, 0.0f, true},
        {"too late", 400, 0.0f, false},
        {"too far", 250, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mapper for each case, as the remembered tap of the one before could pair with this
        // one's first.
        SdlEventMapper m;
        m.set_window_size({100, 100});
        std::vector<InputEventRef> out;
        m.map(finger(SDL_FINGERDOWN, 1, 0.0f, 0.0f, 1000), out);
        m.map(finger(SDL_FINGERUP, 1, 0.0f, 0.0f, 1050), out);
        // The second tap has another finger id, since SDL may give each touch a new one. Only time
        // and distance decide: 0.5 of a 100 px window is 50 px, which is too far.
        m.map(finger(SDL_FINGERDOWN, 2, c.second_x, 0.0f, 1000 + c.second_msec), out);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_FALSE(as<InputEventScreenTouch>(out[0]).double_tap);
        EXPECT_EQ(as<InputEventScreenTouch>(out[2]).double_tap, c.double_tap);
    }
}

TEST(SdlEventMapper, ClosingTheWindowQuitsAndResizingRescalesFingers) {
    SdlEventMapper m;
    std::vector<InputEventRef> out;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 400;
    resized.window.data2 = 300;
    // Both the quit event and the closing of the window ask to quit through the return value, and
    // neither adds anything to the list.
    EXPECT_TRUE(m.map(quit, out));
    EXPECT_TRUE(m.map(close, out));
    // A resize gives no engine event and no request to quit; it only changes the size kept in the
    // mapper.
    EXPECT_FALSE(m.map(resized, out));
    EXPECT_TRUE(out.empty());
    m.map(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, 10), out);
    ASSERT_EQ(out.size(), 1u);
    // set_window_size was never called here, so the size comes from the resize event alone: 0.5 *
    // 400 = 200 and 0.5 * 300 = 150.
    EXPECT_EQ(as<InputEventScreenTouch>(out[0]).position, Vector2(200, 150));
}

}  // namespace
