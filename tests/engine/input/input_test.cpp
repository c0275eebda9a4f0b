/*
 * Checks the polled side of input: events go in frame by frame, and the tests then ask whether
 * actions, keys, buttons and touches are held, or changed during this frame. Input and InputMap
 * are both static, so the fixture resets the two around each test and binds the actions anew.
 * frame() stands in for the main loop: it opens a frame with a new number and then feeds that
 * frame's events. The order matters, because the "just" answers belong to the frame that was open
 * when an event arrived. Code can also press actions or inject events, and the answers must
 * combine with those from devices.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/input/input_map.h"

using namespace engine;

namespace {

// Sets only the physical key, so matching here goes by position.
InputEventRef key(Key k, bool pressed, bool echo = false) {
    auto e = std::make_shared<InputEventKey>();
    e->physical_key = k;
    e->pressed = pressed;
    e->echo = echo;
    return e;
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::reset();
        InputMap::clear();
        // Two keys for each direction, so that one can be let go while the other still holds the
        // action.
        const std::pair<const char*, std::vector<Key>> actions[] = {
            {"up", {Key::W, Key::UP}},
            {"down", {Key::S, Key::DOWN}},
            {"left", {Key::A, Key::LEFT}},
            {"right", {Key::D, Key::RIGHT}},
        };
        for (const auto& [name, keys] : actions) {
            InputMap::add_action(name);
            for (Key k : keys) InputMap::action_add_key(name, k);
        }
        InputMap::add_action("click");
        InputMap::action_add_mouse_button("click", MouseButton::LEFT);
    }
    void TearDown() override {
        Input::reset();
        InputMap::clear();
    }
    // What the main loop does at the start of each frame, then the frame's events.
    void frame(std::initializer_list<InputEventRef> events = {}) {
        // The number grows before it is used, so each call is a new frame and the changes of the
        // last one stop counting as "just".
        Input::begin_frame(++_frame);
        for (const auto& e : events) Input::parse_input_event(e);
    }
    struct Seen {
        bool pressed, just_pressed, just_released;
        bool operator==(const Seen&) const = default;
    };
    // Gathers the three answers in the order pressed, just pressed, just released, so a whole
    // state can be compared in one check.
    static Seen seen(const char* action) {
        return {Input::is_action_pressed(action), Input::is_action_just_pressed(action),
                Input::is_action_just_released(action)};
    }
    uint64_t _frame = 0;
};

TEST_F(InputTest, JustPressedAndReleasedHoldForTheirFrameOnly) {
    frame({key(Key::W, true)});
    EXPECT_EQ(seen("up"), (Seen{true, true, false}));
    // Asked again later in the same frame (another physics tick, then processing): still true.
    EXPECT_EQ(seen("up"), (Seen{true, true, false}));
    // A repeat keeps the action held but is not a new press, so the middle answer falls back to
    // false.
    frame({key(Key::W, true, true)});  // key repeat
    EXPECT_EQ(seen("up"), (Seen{true, false, false}));
    frame({key(Key::W, false)});
    EXPECT_EQ(seen("up"), (Seen{false, false, true}));
    frame();
    EXPECT_EQ(seen("up"), (Seen{false, false, false}));
    EXPECT_EQ(seen("down"), (Seen{false, false, false}));
}

TEST_F(InputTest, ATapWithinOneFrameIsSeen) {
    // Press and release arrive before anyone asks. The action is no longer held, yet both changes
    // must still show, or a quick tap would be lost on code that looks once per frame.
    frame({key(Key::S, true), key(Key::S, false)});
    EXPECT_EQ(seen("down"), (Seen{false, true, true}));
    frame();
    EXPECT_EQ(seen("down"), (Seen{false, false, false}));
}

TEST_F(InputTest, AnActionStaysPressedUntilItsLastKeyLetsGo) {
    frame({key(Key::W, true)});
    frame({key(Key::UP, true)});
    EXPECT_EQ(seen("up"), (Seen{true, false, false})) << "second key is no new press";
    // UP still holds the action, so this release must not count as one for the action.
    frame({key(Key::W, false)});
    EXPECT_EQ(seen("up"), (Seen{true, false, false}));
    // Keys are tracked one by one, apart from the actions they feed.
    EXPECT_FALSE(Input::is_key_pressed(Key::W));
    EXPECT_TRUE(Input::is_key_pressed(Key::UP));
    frame({key(Key::UP, false)});
    EXPECT_EQ(seen("up"), (Seen{false, false, true}));
}

TEST_F(InputTest, CodeAndDevicesHoldTheSameAction) {
    frame({key(Key::D, true)});
    // The key already holds the action at full strength. The stronger of the two holders counts,
    // so the answer is 1 and not 0.25 or their sum.
    Input::action_press("right", 0.25f);
    EXPECT_FLOAT_EQ(Input::get_action_strength("right"), 1.0f);
    frame({key(Key::D, false)});
    // The key has gone but the press made by code remains, so there is no release yet and the
    // strength drops to 0.25.
    EXPECT_EQ(seen("right"), (Seen{true, false, false}));
    EXPECT_FLOAT_EQ(Input::get_action_strength("right"), 0.25f);
    // The last holder lets go, and now the action reports its release.
    Input::action_release("right");
    EXPECT_EQ(seen("right"), (Seen{false, false, true}));

    // An action pressed by code needs no entry in the map.
    Input::action_press("unmapped");
    EXPECT_EQ(seen("unmapped"), (Seen{true, true, false}));
}

TEST_F(InputTest, VectorIsNormalisedOnlyWhenLongerThanOne) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, float>> held;
        Vector2 expected;
    };
    // Both parts of a unit vector at 45 degrees, about 0.7071.
    const float d = std::sqrt(0.5f);
    // y grows downwards, so "up" gives -1. Two full directions have length 1.414 and are scaled
    // back to 1. Two at 0.6 have length 0.849, under 1, and must come out untouched, so a gentle
    // push stays gentle.
    const Case cases[] = {
        {"nothing", {}, {0.0f, 0.0f}},
        {"right", {{"right", 1.0f}}, {1.0f, 0.0f}},
        {"up", {{"up", 1.0f}}, {0.0f, -1.0f}},
        {"diagonal", {{"right", 1.0f}, {"down", 1.0f}}, {d, d}},
        {"opposites cancel", {{"left", 1.0f}, {"right", 1.0f}}, {0.0f, 0.0f}},
        {"half stick", {{"left", 0.5f}}, {-0.5f, 0.0f}},
        {"short diagonal", {{"left", 0.6f}, {"up", 0.6f}}, {-0.6f, -0.6f}},
        {"strength clamped", {{"right", 7.0f}}, {1.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous row held, which would otherwise add to this one.
        Input::reset();
        for (const auto& [action, strength] : c.held) Input::action_press(action, strength);
        // The arguments go negative before positive for each axis: left, right, then up, down.
        const Vector2 v = Input::get_vector("left", "right", "up", "down");
        EXPECT_NEAR(v.x, c.expected.x, 1e-6);
        EXPECT_NEAR(v.y, c.expected.y, 1e-6);
    }
}

TEST_F(InputTest, AnInjectedEventActsLikeADeviceAndReachesTheSink) {
    std::vector<InputEventRef> sunk;
    Input::set_event_sink([&](InputEventRef e) { sunk.push_back(e); });

    // parse_input_event only updates the state and does not call the sink.
    frame({key(Key::A, true)});  // from the device: the loop hands it on itself
    EXPECT_TRUE(sunk.empty());
    const Seen from_device = seen("left");
    const bool device_key = Input::is_key_pressed(Key::A);

    // Forgets the held key as well as the sink. Without this, A would already be down when the
    // injected event arrives.
    Input::reset();
    std::vector<InputEventRef> sunk_after_reset;
    Input::set_event_sink([&](InputEventRef e) { sunk_after_reset.push_back(e); });
    // The same frame number is used again, so the injected press is read under the same conditions
    // as the one from the device.
    Input::begin_frame(_frame);
    auto injected = key(Key::A, true);
    // Does both jobs: it updates the state as a device event would and passes the event on to the
    // sink.
    Input::inject(injected);

    EXPECT_EQ(seen("left"), from_device);
    EXPECT_EQ(Input::is_key_pressed(Key::A), device_key);
    // Stops the test here if the sink got nothing, since the next line reads the first element.
    ASSERT_EQ(sunk_after_reset.size(), 1u);
    // The sink receives the very same event object, not a copy.
    EXPECT_EQ(sunk_after_reset[0], injected);
    EXPECT_TRUE(sunk.empty()) << "reset drops the old sink";

    LogCapture log;
    // A null event is logged once and goes no further, so the sink still holds one event.
    Input::inject(nullptr);
    EXPECT_EQ(sunk_after_reset.size(), 1u);
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(InputTest, PointerAndTouchState) {
    auto press = std::make_shared<InputEventMouseButton>();
    press->button = MouseButton::LEFT;
    press->pressed = true;
    press->position = {10.0f, 20.0f};
    auto motion = std::make_shared<InputEventMouseMotion>();
    motion->position = {30.0f, 40.0f};
    auto touch = std::make_shared<InputEventScreenTouch>();
    // The drag below carries the same index, which is what ties it to this finger.
    touch->index = 1;
    touch->pressed = true;
    touch->position = {5.0f, 6.0f};
    auto drag = std::make_shared<InputEventScreenDrag>();
    drag->index = 1;
    drag->position = {7.0f, 8.0f};

    // A button press carries a position too, so the pointer is known before any motion arrives.
    frame({press});
    EXPECT_TRUE(Input::is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_EQ(seen("click"), (Seen{true, true, false}));
    EXPECT_EQ(Input::get_mouse_position(), Vector2(10.0f, 20.0f));
    // The touch must come before its drag, which moves that finger from (5, 6) to (7, 8). The
    // pointer stays where the motion put it, so neither touch event moves the mouse.
    frame({motion, touch, drag});
    EXPECT_EQ(Input::get_mouse_position(), Vector2(30.0f, 40.0f));
    EXPECT_TRUE(Input::is_touch_pressed(1));
    EXPECT_EQ(Input::get_touch_position(1), Vector2(7.0f, 8.0f));
    EXPECT_EQ(Input::touch_count(), 1);

    // Focus lost: the releases will never come.
    frame({key(Key::W, true)});
    // Acts as a release of everything held. W went down in this same frame, so it shows both
    // changes; the click went down in an earlier frame and shows only the release.
    Input::release_all();
    EXPECT_EQ(seen("up"), (Seen{false, true, true}));
    EXPECT_EQ(seen("click"), (Seen{false, false, true}));
    EXPECT_FALSE(Input::is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_FALSE(Input::is_key_pressed(Key::W));
    EXPECT_EQ(Input::touch_count(), 0);
}

}  // namespace
