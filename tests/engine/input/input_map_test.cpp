/*
 * Checks the table that ties named actions to keys and mouse buttons, from both ends: what the map
 * stores, and what an event answers when asked about an action. The table is static and shared by
 * the whole process, so the fixture empties it before and after each test and fills in two
 * actions, one with two keys and one with a mouse button. Events are built by small helpers and
 * asked directly, without passing through the Input class. They look the action up when asked, so
 * a change to the map shows at once in their answers.
 */
#include "engine/input/input_map.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using namespace engine;

namespace {

// Builds a key event. The physical key is the position on the keyboard and the label is what the
// layout prints there; leaving one as NONE lets a test see which of the two is used.
InputEventRef key_event(Key physical, Key label = Key::NONE, bool pressed = true,
                        bool echo = false) {
    auto e = std::make_shared<InputEventKey>();
    e->physical_key = physical;
    e->key_label = label;
    e->pressed = pressed;
    e->echo = echo;
    return e;
}

InputEventRef button_event(MouseButton b, bool pressed = true) {
    auto e = std::make_shared<InputEventMouseButton>();
    e->button = b;
    e->pressed = pressed;
    return e;
}

// An event that carries an action's name and no key or button, so it can match without any
// binding.
InputEventRef action_event(const std::string& name, bool pressed = true) {
    auto e = std::make_shared<InputEventAction>();
    e->action = name;
    e->pressed = pressed;
    return e;
}

class InputMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Other tests in the same process may have left actions behind, and get_actions below is
        // compared as a whole.
        InputMap::clear();
        InputMap::add_action("walk_up");
        InputMap::action_add_key("walk_up", Key::W);
        InputMap::action_add_key("walk_up", Key::UP);
        InputMap::add_action("move_here");
        InputMap::action_add_mouse_button("move_here", MouseButton::LEFT);
    }
    void TearDown() override { InputMap::clear(); }
};

TEST_F(InputMapTest, AddingAnExistingActionKeepsItsBindings) {
    // False means that nothing was added: here because the name is taken, on the next line because
    // it is empty. The list at the end confirms both.
    EXPECT_FALSE(InputMap::add_action("walk_up"));
    EXPECT_FALSE(InputMap::add_action(""));
    // Bindings come back in the order they were added, and get_actions does the same for names.
    const std::vector<InputBinding> expected{{InputBinding::KEY, Key::W, MouseButton::NONE},
                                             {InputBinding::KEY, Key::UP, MouseButton::NONE}};
    EXPECT_EQ(InputMap::action_get_bindings("walk_up"), expected);
    EXPECT_EQ(InputMap::get_actions(), (std::vector<std::string>{"walk_up", "move_here"}));
}

TEST_F(InputMapTest, BindingsAreKeptOnceAndNeedTheAction) {
    // Binding the same key again counts as success but stores nothing, so the number stays at 2.
    EXPECT_TRUE(InputMap::action_add_key("walk_up", Key::W));
    EXPECT_EQ(InputMap::action_get_bindings("walk_up").size(), 2u);

    // Has to exist before the refused call, or the message would not be captured.
    LogCapture log;
    // Binding to an unknown action fails and names it in the log. It must not create the action on
    // the way, so a mistyped name cannot slip into the map.
    EXPECT_FALSE(InputMap::action_add_key("jump", Key::SPACE));
    EXPECT_FALSE(InputMap::has_action("jump"));
    EXPECT_TRUE(log.contains("jump"));

    // The second erase finds nothing and returns false. With the action gone, W no longer matches
    // it either.
    EXPECT_TRUE(InputMap::erase_action("walk_up"));
    EXPECT_FALSE(InputMap::erase_action("walk_up"));
    EXPECT_FALSE(key_event(Key::W)->is_action("walk_up"));
}

TEST_F(InputMapTest, EventsMatchActions) {
    // is_action asks only whether the event belongs to the action, so releases and repeats say
    // true. pressed and released then tell the direction, and a repeat is neither of the two.
    struct Case {
        const char* what;
        InputEventRef event;
        const char* action;
        bool is_action, pressed, released;
    };
    auto motion = std::make_shared<InputEventMouseMotion>();
    // An action event matches by its own name, which is why "dance" works without being in the
    // map, while a key asked about the unknown "nothing" matches nothing.
    const Case cases[] = {
        {"physical key", key_event(Key::W), "walk_up", true, true, false},
        {"second key", key_event(Key::UP, Key::NONE, false), "walk_up", true, false, true},
        // The layout prints Z where W sits (AZERTY): the position counts, not the label.
        {"physical wins over label", key_event(Key::W, Key::Z), "walk_up", true, true, false},
        {"label is not position", key_event(Key::Z, Key::W), "walk_up", false, false, false},
        {"label when no position", key_event(Key::NONE, Key::W), "walk_up", true, true, false},
        {"echo is not a press", key_event(Key::W, Key::NONE, true, true), "walk_up", true, false,
         false},
        {"other key", key_event(Key::S), "walk_up", false, false, false},
        {"mouse button", button_event(MouseButton::LEFT), "move_here", true, true, false},
        {"other button", button_event(MouseButton::RIGHT), "move_here", false, false, false},
        {"key for a button action", key_event(Key::W), "move_here", false, false, false},
        {"action by name", action_event("walk_up"), "walk_up", true, true, false},
        {"unmapped action by name", action_event("dance", false), "dance", true, false, true},
        {"other action", action_event("walk_up"), "move_here", false, false, false},
        {"motion", motion, "move_here", false, false, false},
        {"unknown action", key_event(Key::W), "nothing", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.event->is_action(c.action), c.is_action);
        EXPECT_EQ(c.event->is_action_pressed(c.action), c.pressed);
        EXPECT_EQ(c.event->is_action_released(c.action), c.released);
    }
    // The second argument lets key repeats count as presses; the same event gave false in the
    // table.
    EXPECT_TRUE(key_event(Key::W, Key::NONE, true, true)->is_action_pressed("walk_up", true));
}

TEST_F(InputMapTest, OneKeyMayFireSeveralActions) {
    InputMap::add_action("sprint");
    InputMap::action_add_key("sprint", Key::W);
    // The result follows the order in which the actions were added, not the order of their keys.
    EXPECT_EQ(InputMap::event_get_actions(*key_event(Key::W)),
              (std::vector<std::string>{"walk_up", "sprint"}));
    // An event with neither position nor label must not match anything.
    EXPECT_TRUE(InputMap::event_get_actions(*key_event(Key::NONE)).empty());
}

TEST(KeyName, NamesEveryKind) {
    EXPECT_STREQ(key_name(Key::W), "W");
    EXPECT_STREQ(key_name(Key::NUM_7), "7");
    EXPECT_STREQ(key_name(Key::SPACE), "Space");
    EXPECT_STREQ(key_name(Key::ESCAPE), "Escape");
    EXPECT_STREQ(key_name(Key::F12), "F12");
    EXPECT_STREQ(key_name(Key::BACK), "Back");
    // A value outside the known keys gives an empty string and not null, so callers can print the
    // result directly.
    EXPECT_STREQ(key_name(Key(12345)), "");
}

}  // namespace
