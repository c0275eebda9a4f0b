/*
 * Checks the easing curves as plain functions, then tweens that use them to drive a node's values
 * through simulated frames. A tween comes from a node or the tree, is filled with steps before it
 * first runs, and is then advanced by step(), which calls the given setters with the new values.
 * The tests read the results from a Holder node, and is_valid() tells when a tween has ended, been
 * killed or lost its node or target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/scene/easing.h"
#include "engine/scene/tween.h"
#include "scene_test_support.h"

using namespace engine;
using scene_test::SceneTest;

TEST(Easing, EndsAreExactForEveryCurve) {
    // Runs every transition with every ease by counting through the enum values, so both enums
    // must stay contiguous with these names at their ends.
    for (int tr = TRANS_LINEAR; tr <= TRANS_SPRING; ++tr)
        for (int e = EASE_IN; e <= EASE_OUT_IN; ++e) {
            const auto t = TransitionType(tr);
            const auto ea = EaseType(e);
            EXPECT_NEAR(Easing::apply(0.0, t, ea), 0.0, 1e-9) << tr << "/" << e;
            EXPECT_NEAR(Easing::apply(1.0, t, ea), 1.0, 1e-9) << tr << "/" << e;
            // The in-out curves pass through the middle.
            if (ea == EASE_IN_OUT || ea == EASE_OUT_IN) {
                EXPECT_NEAR(Easing::apply(0.5, t, ea), 0.5, 1e-9) << tr << "/" << e;
            }
        }
    EXPECT_EQ(Easing::apply(-2.0, TRANS_QUAD, EASE_IN), 0.0);
    EXPECT_EQ(Easing::apply(7.0, TRANS_QUAD, EASE_IN), 1.0);
    EXPECT_EQ(Easing::apply(std::nan(""), TRANS_QUAD, EASE_IN), 0.0);
}

TEST(Easing, CurvesHaveTheirShape) {
    struct Case {
        TransitionType trans;
        EaseType ease;
        double t, expected;
    };
    const double s45 = std::sqrt(0.5);
    // Expected values worked out by hand. Quint in-out at 0.25 is the first half at its own
    // midpoint: 0.5 * 0.5^5 = 0.015625. Circ in at 0.6 is 1 - sqrt(1 - 0.36) = 0.2. Expo is
    // shifted and divided by 1023 so that it starts at exactly 0 and ends at 1, and back out at
    // 0.5 gives about 1.0877.
    const Case cases[] = {
        {TRANS_LINEAR, EASE_IN, 0.3, 0.3},
        {TRANS_QUAD, EASE_IN, 0.5, 0.25},
        {TRANS_QUAD, EASE_OUT, 0.5, 0.75},
        {TRANS_CUBIC, EASE_IN, 0.5, 0.125},
        {TRANS_QUART, EASE_OUT, 0.5, 1.0 - 0.0625},
        {TRANS_QUINT, EASE_IN_OUT, 0.25, 0.5 * std::pow(0.5, 5)},
        {TRANS_SINE, EASE_IN, 0.5, 1.0 - s45},
        {TRANS_SINE, EASE_OUT_IN, 0.25, 0.5 * s45},
        {TRANS_CIRC, EASE_IN, 0.6, 0.2},
        {TRANS_EXPO, EASE_IN, 0.5, (32.0 - 1.0) / 1023.0},
        {TRANS_BOUNCE, EASE_OUT, 1.0 / 2.75, 1.0},  // the first bounce lands
        // The curves effects fade and grow by.
        {TRANS_LINEAR, EASE_IN_OUT, 0.8, 0.8},
        {TRANS_CUBIC, EASE_OUT, 0.5, 0.875},
        {TRANS_CUBIC, EASE_OUT, 0.2, 1.0 - 0.8 * 0.8 * 0.8},
        {TRANS_BACK, EASE_OUT, 0.5, 1.0 + 2.70158 * -0.125 + 1.70158 * 0.25},  // past the end
        {TRANS_SINE, EASE_IN_OUT, 0.25, (1.0 - s45) / 2.0},
        {TRANS_SINE, EASE_IN_OUT, 0.75, (1.0 + s45) / 2.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Easing::apply(c.t, c.trans, c.ease), c.expected, 1e-9)
            << c.trans << "/" << c.ease << " at " << c.t;
    // Back pulls below the start before going; elastic and spring overshoot the end.
    EXPECT_LT(Easing::apply(0.2, TRANS_BACK, EASE_IN), 0.0);
    EXPECT_GT(Easing::apply(0.3, TRANS_SPRING, EASE_OUT), 1.0);
    bool elastic_over = false;
    // The test doesn't fix where the overshoot falls: one sample above 1 among those taken every
    // 0.05 is enough.
    for (double t = 0.05; t < 1.0; t += 0.05)
        elastic_over |= Easing::apply(t, TRANS_ELASTIC, EASE_OUT) > 1.0;
    EXPECT_TRUE(elastic_over);
}

namespace {
// The node whose fields the tweens move. Only set_a counts its calls; a test that writes a
// directly leaves setter_calls alone.
struct Holder : Node {
    using Node::Node;
    double a = 0.0, b = 0.0;
    Vector3 pos{};
    Color tint{};
    int setter_calls = 0;
    void set_a(double v) {
        a = v;
        ++setter_calls;
    }
};
}  // namespace

class TweenTest : public SceneTest {
protected:
    // The tree owns the node; h is a plain pointer and must not be used once a test has freed it.
    TweenTest() { h = tree.root()->add_child<Holder>("H"); }
    std::function<void(const double&)> set_a() {
        return [this](const double& v) { h->set_a(v); };
    }
    std::function<void(const double&)> set_b() {
        return [this](const double& v) { h->b = v; };
    }
    Holder* h;
};

TEST_F(TweenTest, ValuesFollowTheCurveFrameByFrame) {
    auto tw = h->create_tween();
    tw->tween_property<double>(h, set_a(), 0.0, 10.0, 1.0).set_trans(TRANS_QUAD).set_ease(EASE_IN);
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        step(0.25);
        seen.push_back(h->a);
    }
    // 10 * t² at 0.25, 0.5, 0.75 and 1 s. The fifth frame comes after the end, so the value stays
    // and the setter has run four times, not five.
    const std::vector<double> expected{0.625, 2.5, 5.625, 10.0, 10.0};
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-9) << i;
    EXPECT_FALSE(tw->is_valid());
    EXPECT_EQ(h->setter_calls, 4);
}

TEST_F(TweenTest, VectorsAndColoursMoveComponentwise) {
    Tween& tw = h->create_tween()->set_parallel();  // the tree keeps it
    tw.tween_property<Vector3>(
        h, [this](const Vector3& v) { h->pos = v; }, Vector3(0, 0, 0), Vector3(2, 4, -8), 1.0);
    tw.tween_property<Color>(
        h, [this](const Color& c) { h->tint = c; }, Color(0, 0, 0, 0), Color(1, 0.5f, 0, 1), 1.0);
    step(0.5);
    EXPECT_EQ(h->pos, Vector3(1, 2, -4));
    EXPECT_EQ(h->tint, Color(0.5f, 0.25f, 0, 0.5f));
}

TEST_F(TweenTest, StepsRunInSequenceCarryingLeftoverTime) {
    auto tw = h->create_tween();
    tw->tween_property<double>(h, set_a(), 0.0, 1.0, 0.5);
    tw->tween_property<double>(h, set_b(), 0.0, 1.0, 0.5);
    step(0.25);
    EXPECT_DOUBLE_EQ(h->a, 0.5);
    EXPECT_DOUBLE_EQ(h->b, 0.0);
    step(0.5);  // the first ends at 0.5 s and the second gets the other 0.25 s
    EXPECT_DOUBLE_EQ(h->a, 1.0);
    EXPECT_DOUBLE_EQ(h->b, 0.5);
}

TEST_F(TweenTest, ParallelJoinsStepsAndChainSplitsThem) {
    std::vector<std::string> calls;
    auto note = [&](const char* what) {
        return Callback<void()>(h, [&calls, what] { calls.push_back(what); });
    };
    auto tw = h->create_tween();
    tw->tween_property<double>(h, set_a(), 0.0, 1.0, 0.5);
    // parallel() puts the next tweener beside the previous one; the callback added after it waits
    // for both.
    tw->parallel().tween_property<double>(h, set_b(), 0.0, 1.0, 1.0);
    tw->tween_callback(note("after both"));
    step(0.25);
    EXPECT_DOUBLE_EQ(h->a, 0.5);
    EXPECT_DOUBLE_EQ(h->b, 0.25);
    step(0.5);
    EXPECT_TRUE(calls.empty());  // the longer one of the pair still runs
    step(0.25);
    EXPECT_EQ(calls, std::vector<std::string>{"after both"});

    calls.clear();
    auto pt = h->create_tween();
    // Here joining is the default and chain() opens a new step: first a and the interval, then b
    // and c.
    pt->set_parallel();
    pt->tween_callback(note("a"));
    pt->tween_interval(0.5);
    pt->chain().tween_callback(note("b"));
    pt->tween_callback(note("c")).set_delay(0.2);
    step(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    // 0.6 s in total: the interval ended at 0.5, which leaves 0.1 s for the second step. That runs
    // b, but c needs 0.2 s and comes due at 0.7 s.
    step(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    step(0.2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TweenTest, DelayAndGetterStartAndRelativeEnds) {
    // A value no tween here would write, so an early write of the start value 0 would show.
    h->a = 100.0;
    auto tw = h->create_tween();
    tw->tween_property<double>(h, set_a(), 0.0, 1.0, 0.5).set_delay(0.5);
    // Starts from the value found when its step begins, moving by +10.
    tw->tween_property<double>(
          h, [this] { return h->a; }, set_a(), 10.0, 1.0)
        .as_relative();
    step(0.25);
    EXPECT_DOUBLE_EQ(h->a, 100.0);  // still in the delay: untouched
    step(0.5);
    EXPECT_DOUBLE_EQ(h->a, 0.5);
    step(0.25);
    EXPECT_DOUBLE_EQ(h->a, 1.0);  // first step done; the second reads 1.0 as its start
    // Half of the second step: 1.0 + 0.5 * 10 = 6.0. Taken as an absolute end, 10.0 would give
    // 5.5.
    step(0.5);
    EXPECT_DOUBLE_EQ(h->a, 6.0);
}

TEST_F(TweenTest, LoopsRepeatAndFinishOnce) {
    int ticks = 0, finished = 0;
    std::vector<int> loops;
    // set_loops returns a reference, so shared_from_this turns it back into an owning pointer
    // before the temporary goes.
    auto tw = h->create_tween()->set_loops(3).shared_from_this();
    tw->tween_callback({h, [&] { ++ticks; }});
    tw->tween_interval(0.1);
    tw->finished.connect(nullptr, [&] { ++finished; });
    tw->loop_finished.connect(nullptr, [&](int n) { loops.push_back(n); });
    // Three loops of 0.1 s are over after 0.3 s; the 0.5 s stepped here leaves room for a wrong
    // fourth loop to show.
    steps(10, 0.05);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loops, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tw->is_valid());
}

TEST_F(TweenTest, LoopThatTakesNoTimeRunsOncePerFrame) {
    int calls = 0;
    // 0 loops means endless. As a pass uses up no time, the frame has to stop after one or it
    // would never return.
    auto tw = h->create_tween()->set_loops(0).shared_from_this();
    tw->tween_callback({h, [&] { ++calls; }});
    steps(5, 0.016);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(tw->is_running());
}

TEST_F(TweenTest, KillPauseAndPlay) {
    auto tw = h->create_tween();
    tw->tween_property<double>(h, set_a(), 0.0, 1.0, 1.0);
    int finished = 0;
    tw->finished.connect(nullptr, [&] { ++finished; });
    step(0.25);
    tw->pause();
    EXPECT_FALSE(tw->is_running());
    step(0.25);
    EXPECT_DOUBLE_EQ(h->a, 0.25);
    // Time spent paused isn't made up: play() goes on from 0.25. kill() then ends the tween where
    // it stands, without emitting finished.
    tw->play();
    step(0.25);
    EXPECT_DOUBLE_EQ(h->a, 0.5);
    tw->kill();
    steps(4, 0.25);
    EXPECT_DOUBLE_EQ(h->a, 0.5);
    EXPECT_FALSE(tw->is_valid());
    EXPECT_EQ(finished, 0);
}

TEST_F(TweenTest, EndsWithItsNodeOrItsTarget) {
    // The setters reach into the nodes: a stepped tween after a free would touch freed memory.
    auto bound = h->create_tween();
    bound->tween_property<double>(h, set_a(), 0.0, 1.0, 1.0);
    Holder* other = tree.root()->add_child<Holder>("Other");
    auto on_target = tree.create_tween();
    on_target->tween_property<double>(
        other, [other](const double& v) { other->a = v; }, 0.0, 1.0, 1.0);
    auto method = tree.create_tween();
    method->tween_method<double>(other, &Holder::set_a, 0.0, 1.0, 1.0);
    step(0.25);
    h->queue_free();
    other->queue_free();
    EXPECT_TRUE(bound->is_valid());  // only at the end of the frame
    step(0.25);
    EXPECT_FALSE(bound->is_valid());
    // The tree-made tweens are checked a frame later than bound, after a step taken with their
    // target already gone.
    step(0.25);
    EXPECT_FALSE(on_target->is_valid());
    EXPECT_FALSE(method->is_valid());
}

TEST_F(TweenTest, PausesWithItsNodeUnlessToldOtherwise) {
    auto bound = h->create_tween();
    bound->tween_property<double>(h, set_a(), 0.0, 1.0, 1.0);
    auto always = tree.create_tween()->set_pause_mode(Tween::PAUSE_PROCESS).shared_from_this();
    always->tween_property<double>(h, set_b(), 0.0, 1.0, 1.0);
    tree.set_pause(true);
    step(0.5);
    EXPECT_DOUBLE_EQ(h->a, 0.0);
    EXPECT_DOUBLE_EQ(h->b, 0.5);
    // The tree is still paused; letting the node itself run is what lets its tween run. The paused
    // 0.5 s isn't counted, so a ends at 0.5.
    h->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    step(0.5);
    EXPECT_DOUBLE_EQ(h->a, 0.5);
}

TEST_F(TweenTest, AnEmptyTweenIsDroppedWithAWarning) {
    LogCapture logs;
    auto tw = h->create_tween();
    step(0.1);
    EXPECT_FALSE(tw->is_valid());
    EXPECT_EQ(logs.warnings().size(), 1u);
}
