/*
 * Checks both engine timers on simulated frames: the one-off timers handed out by the tree's
 * create_timer and the Timer node. A test arms a timer, moves the tree on with step() or steps(),
 * and reads the state left behind or what the timeout listeners recorded. Nothing waits in real
 * time, so a firing belongs to an exact frame and depends on the deltas passed in.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/timer.h"
#include "scene_test_support.h"

using namespace engine;
using scene_test::SceneTest;

TEST_F(SceneTest, TreeTimerCountsFrameDeltasAndFiresOnce) {
    Node* owner = tree.root()->add_child<Node>("Owner");
    auto timer = tree.create_timer(0.5);
    int fired = 0;
    timer->timeout.connect(owner, [&] { ++fired; });
    step(0.25);
    EXPECT_DOUBLE_EQ(timer->time_left(), 0.25);
    EXPECT_EQ(fired, 0);
    step(0.25);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->has_fired());
    steps(3, 0.25);
    EXPECT_EQ(fired, 1);
}

TEST_F(SceneTest, TreeTimerStopsForPauseOnlyWhenAsked) {
    auto always = tree.create_timer(0.1);
    // The second argument says whether the timer runs through a pause; left out, it does, as the
    // first timer shows.
    auto pausable = tree.create_timer(0.1, false);
    tree.set_pause(true);
    step(0.1);
    EXPECT_TRUE(always->has_fired());
    EXPECT_FALSE(pausable->has_fired());
    tree.set_pause(false);
    step(0.1);
    EXPECT_TRUE(pausable->has_fired());
}

TEST_F(SceneTest, TreeTimerMadeDuringAFrameStartsInTheNext) {
    struct Maker : Node {
        std::shared_ptr<SceneTreeTimer> made;
        void _process(double) override {
            // One timer only, so the later frame doesn't replace the one under test.
            if (!made) made = get_tree()->create_timer(0.25);
        }
    };
    Maker* m = tree.root()->add_child<Maker>();
    step(0.25);
    ASSERT_TRUE(m->made);
    EXPECT_DOUBLE_EQ(m->made->time_left(), 0.25);  // never fires early
    step(0.25);
    EXPECT_TRUE(m->made->has_fired());
}

TEST_F(SceneTest, TreeTimerListenersBoundToAFreedNodeAreSkipped) {
    Node* owner = tree.root()->add_child<Node>("Owner");
    auto timer = tree.create_timer(0.2);
    bool fired = false;
    timer->timeout.connect(owner, [&] { fired = true; });
    owner->queue_free();
    step(0.1);  // freed at the end of this frame, before the timer is due
    step(0.1);
    EXPECT_TRUE(timer->has_fired());
    EXPECT_FALSE(fired);
}

class TimerNodeTest : public SceneTest {
protected:
    Timer* add_timer(double wait, bool one_shot) {
        Timer* t = tree.root()->add_child<Timer>("Timer");
        t->set_wait_time(wait);
        t->set_one_shot(one_shot);
        // Notes the frame number of each firing, which lets a test check when it fired as well as
        // how often.
        t->timeout.connect(t, [this] { fired_at.push_back(int(tree.get_frame())); });
        return t;
    }
    std::vector<int> fired_at;
};

TEST_F(TimerNodeTest, RepeatsOrFiresOnce) {
    Timer* repeating = add_timer(0.3, false);
    repeating->start();
    steps(7, 0.1);
    EXPECT_EQ(fired_at, (std::vector<int>{3, 6}));
    EXPECT_FALSE(repeating->is_stopped());
    repeating->stop();
    EXPECT_DOUBLE_EQ(repeating->time_left(), 0.0);
    steps(5, 0.1);
    EXPECT_EQ(fired_at.size(), 2u);

    fired_at.clear();
    repeating->set_one_shot(true);
    repeating->start(0.2);
    EXPECT_DOUBLE_EQ(repeating->get_wait_time(), 0.2);
    steps(5, 0.1);
    // Frames 8 to 12 passed stopped and 13 to 17 follow the restart; 0.2 s is up on the second of
    // these, 14 = 17 - 3.
    EXPECT_EQ(fired_at, std::vector<int>{int(tree.get_frame()) - 3});
    EXPECT_TRUE(repeating->is_stopped());
}

TEST_F(TimerNodeTest, PausesWithItsNodeAndStopsWhenFreed) {
    Timer* t = add_timer(0.2, false);
    t->start();
    tree.set_pause(true);
    steps(3, 0.1);
    EXPECT_TRUE(fired_at.empty());
    t->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    steps(2, 0.1);
    EXPECT_EQ(fired_at.size(), 1u);
    t->set_paused(true);
    steps(3, 0.1);
    EXPECT_EQ(fired_at.size(), 1u);

    t->set_paused(false);
    t->queue_free();
    // The first of these steps leaves 0.1 s of the wait and then frees the node, so the firing due
    // on the second never comes.
    steps(4, 0.1);
    EXPECT_EQ(fired_at.size(), 1u);
}

TEST_F(TimerNodeTest, AutostartsWhenReadyAndRejectsBadWaitTimes) {
    auto t = std::make_unique<Timer>("Auto");
    t->set_wait_time(0.1);
    t->set_autostart(true);
    EXPECT_TRUE(t->is_stopped());
    int fired = 0;
    // Bound to the raw pointer before the move: ownership passes to the tree, but the object stays
    // at the same address.
    t->timeout.connect(t.get(), [&] { ++fired; });
    Timer* in = tree.root()->add_child(std::move(t))->get_node_or_null<Timer>(".");
    EXPECT_FALSE(in->is_stopped());
    step(0.1);
    EXPECT_EQ(fired, 1);

    LogCapture logs;
    in->set_wait_time(0.0);
    in->set_wait_time(-1.0);
    EXPECT_DOUBLE_EQ(in->get_wait_time(), 0.1);
    EXPECT_EQ(logs.warnings().size(), 2u);
}
