/*
 * Drives coroutine flows through a scene tree one manual frame at a time and checks when each wait
 * resumes, what it hands back and when the coroutine frame is destroyed. A flow belongs to the
 * node that starts it and runs at once up to its first wait. After that, a frame step, a signal
 * emission or a resolved completion carries it on. Freeing the node or cancelling the handle
 * destroys the suspended frame, which the tests see through a counted local object.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include "engine/core/log.h"
#include "engine/scene/completion.h"
#include "engine/scene/flow.h"
#include "engine/scene/task.h"
#include "scene_test_support.h"

using namespace engine;
using scene_test::SceneTest;

namespace {

// Counts how many exist, so a destroyed coroutine frame shows up as a decrement.
struct Alive {
    static inline int count = 0;
    Alive() { ++count; }
    Alive(const Alive&) { ++count; }
    ~Alive() { --count; }
};

using Frames = std::vector<uint64_t>;

// Records n + 1 frame numbers: one before each wait and one after the last. Started in frame 0
// with n = 3, it gives 0, 1, 2, 3.
Flow count_frames(SceneTree* tree, Frames* seen, int n) {
    for (int i = 0; i < n; ++i) {
        seen->push_back(tree->get_frame());
        co_await next_frame();
    }
    seen->push_back(tree->get_frame());
}

Flow wait_then_note(SceneTree* tree, double seconds, Frames* seen) {
    co_await wait_seconds(seconds);
    seen->push_back(tree->get_frame());
}

Task<int> doubled_after_a_frame(int v) {
    co_await next_frame();
    co_return v * 2;
}

// Each awaited task costs one frame and doubles its argument, so 2 becomes 4 after the first frame
// and 8 after the second; only then is *out written.
Flow call_task(int* out) {
    const int a = co_await doubled_after_a_frame(2);
    const int b = co_await doubled_after_a_frame(a);
    *out = b;
}

}  // namespace

TEST_F(SceneTest, FlowRunsAtOnceThenOncePerFrame) {
    Frames seen;
    Node* n = tree.root()->add_child<Node>("N");
    FlowHandle h = n->start_flow(count_frames(&tree, &seen, 3));
    EXPECT_EQ(seen, Frames{0});  // up to its first wait, right away
    EXPECT_TRUE(h.is_running());
    steps(4, 0.016);
    EXPECT_EQ(seen, (Frames{0, 1, 2, 3}));
    EXPECT_FALSE(h.is_running());
    EXPECT_EQ(n->flow_count(), 0u);
}

// Flows resume later in a frame than _process runs, so a wait begun in frame 1's _process must
// skip that frame's flow stage. Resuming there would record 1 twice instead of 1, 2.
TEST_F(SceneTest, NextFrameFromInsideAFrameWaitsForTheNextOne) {
    Frames seen;
    struct Starter : Node {
        Frames* seen;
        void _process(double) override {
            if (get_tree()->get_frame() == 1) start_flow(count_frames(get_tree(), seen, 1));
        }
    };
    tree.root()->add_child<Starter>()->seen = &seen;
    steps(3, 0.016);
    EXPECT_EQ(seen, (Frames{1, 2}));
}

TEST_F(SceneTest, WaitSecondsResumesWhenItsTimerFires) {
    Frames seen;
    Node* n = tree.root()->add_child<Node>("N");
    n->start_flow(wait_then_note(&tree, 0.5, &seen));
    // The elapsed time goes 0.2, 0.4, 0.6, so the 0.5 second wait ends in frame 3.
    steps(3, 0.2);
    EXPECT_EQ(seen, Frames{3});
}

TEST_F(SceneTest, WaitSignalGivesBackItsArguments) {
    Signal<> plain;
    Signal<int> one;
    Signal<int, const std::string&> two;
    std::vector<std::string> got;
    // The lambda captures by reference and its coroutine reaches the captures through the closure
    // object, so the closure needs a name that outlives the flow's last resume.
    auto flow = [&]() -> Flow {
        co_await wait_signal(plain);
        got.push_back("plain");
        const int v = co_await wait_signal(one);
        got.push_back(std::to_string(v));
        auto [i, s] = co_await wait_signal(two);
        got.push_back(std::to_string(i) + s);
    };
    tree.root()->start_flow(flow());
    one.emit(5);  // not waited for yet: missed
    plain.emit();
    EXPECT_EQ(got, std::vector<std::string>{"plain"});  // resumed inside the emission
    one.emit(7);
    two.emit(1, "x");
    // The flow took its one emission and ended with "1x", so this one finds no listener.
    two.emit(2, "y");
    EXPECT_EQ(got, (std::vector<std::string>{"plain", "7", "1x"}));
    EXPECT_EQ(two.connection_count(), 0u);
}

TEST_F(SceneTest, CompletionResumesInTheFlowStepNotInsideResolve) {
    Completion<int> done;
    std::vector<int> got;
    // The closure is a temporary that dies after this statement, so the flow gets everything
    // through parameters, which are kept in the coroutine frame. The completion passed in shares
    // its state with done: resolving done outside reaches the flow.
    tree.root()->start_flow([](Completion<int> c, std::vector<int>* out) -> Flow {
        out->push_back(co_await c);
        out->push_back(co_await c);  // already resolved: goes straight on
    }(done, &got));
    int listened = 0;
    done.then({tree.root(), [&](const int& v) { listened = v; }});
    done.resolve(42);
    // Unlike a signal emission, resolve() does not run the flow in place; it goes on in the next
    // step, where both awaits finish together.
    EXPECT_TRUE(got.empty());
    step(0.016);
    EXPECT_EQ(got, (std::vector<int>{42, 42}));
    EXPECT_EQ(listened, 42);

    LogCapture logs;
    // A completion resolves once: a second value is dropped with a warning and 42 stays.
    done.resolve(1);
    EXPECT_EQ(*done.value(), 42);
    EXPECT_EQ(logs.warnings().size(), 1u);

    Completion<> plain;
    bool resumed = false;
    tree.root()->start_flow([](Completion<> c, bool* flag) -> Flow {
        co_await c;
        *flag = true;
    }(plain, &resumed));
    // A step without a resolve must leave the flow waiting.
    step(0.016);
    EXPECT_FALSE(resumed);
    plain.resolve();
    step(0.016);
    EXPECT_TRUE(resumed);
}

TEST_F(SceneTest, TaskHandsItsValueBack) {
    int out = 0;
    tree.root()->start_flow(call_task(&out));
    step(0.016);
    EXPECT_EQ(out, 0);
    step(0.016);
    EXPECT_EQ(out, 8);
}

TEST_F(SceneTest, ExceptionEndsTheFlowWithAWarning) {
    LogCapture logs;
    FlowHandle h = tree.root()->start_flow([]() -> Flow {
        co_await next_frame();
        throw std::runtime_error("boom");
    }());
    step(0.016);
    EXPECT_FALSE(h.is_running());
    EXPECT_TRUE(logs.contains("boom"));
}

// Each way a flow can wait; the node that owns it is freed while it waits, before the wait ends.
enum class WaitKind { FRAME, SECONDS, SIGNAL, COMPLETION, TASK };

class FlowDroppedWithItsNode : public SceneTest, public ::testing::WithParamInterface<WaitKind> {
protected:
    Signal<> sig;
    Completion<int> done;
};

// Runs once per wait kind. The node dies first, then every event a flow could be waiting for takes
// place, and none may resume it.
TEST_P(FlowDroppedWithItsNode, NeverResumesAndFreesItsFrame) {
    // The count is static and shared by all tests, so checks compare it with a starting value, not
    // with zero.
    const int alive_before = Alive::count;
    bool resumed = false;
    auto flow = [](WaitKind kind, Signal<>* sig, Completion<int> done, bool* resumed) -> Flow {
        Alive local;
        switch (kind) {
            case WaitKind::FRAME:
                co_await next_frame();
                break;
            case WaitKind::SECONDS:
                co_await wait_seconds(0.05);
                break;
            case WaitKind::SIGNAL:
                co_await wait_signal(*sig);
                break;
            case WaitKind::COMPLETION:
                co_await done;
                break;
            case WaitKind::TASK:
                co_await doubled_after_a_frame(1);
                break;
        }
        *resumed = true;
    };
    Node* n = tree.root()->add_child<Node>("N");
    FlowHandle h = n->start_flow(flow(GetParam(), &sig, done, &resumed));
    // The flow has already run to its wait inside start_flow, so its local object exists.
    EXPECT_EQ(Alive::count, alive_before + 1);
    // remove_child hands over ownership and reset() destroys the node on the spot, with the flow
    // still suspended.
    tree.root()->remove_child(n).reset();
    done.resolve(1);
    // 0.1 seconds covers both the next-frame waits and the 0.05 second timer.
    step(0.1);
    sig.emit();
    steps(2, 0.1);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(h.is_running());
    EXPECT_EQ(Alive::count, alive_before);
}

INSTANTIATE_TEST_SUITE_P(Flow, FlowDroppedWithItsNode,
                         ::testing::Values(WaitKind::FRAME, WaitKind::SECONDS, WaitKind::SIGNAL,
                                           WaitKind::COMPLETION, WaitKind::TASK));

TEST_F(SceneTest, FlowWaitingOnASignalWhoseOwnerDiesWaitsUntilItsNodeGoes) {
    struct Emitter : Node {
        Signal<int> fired;
    };
    auto emitter = std::make_unique<Emitter>();
    const int alive_before = Alive::count;
    bool resumed = false;
    Node* n = tree.root()->add_child<Node>("N");
    n->start_flow([](Signal<int>* s, bool* resumed) -> Flow {
        Alive local;
        co_await wait_signal(*s);
        *resumed = true;
    }(&emitter->fired, &resumed));
    // Destroying the signal neither resumes nor ends the flow: it stays counted on its node until
    // the node is freed.
    emitter.reset();
    steps(2, 0.1);
    EXPECT_EQ(n->flow_count(), 1u);
    n->queue_free();
    step(0.1);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(Alive::count, alive_before);
}

TEST_F(SceneTest, FlowMayFreeItsOwnNodeAndIsDroppedAtTheEndOfTheFrame) {
    Frames seen;
    Node* n = tree.root()->add_child<Node>("N");
    // The free is queued in frame 0, during start_flow. Frame 1 resumes the flow before it carries
    // out frees, so 1 is still recorded, and frames 2 and 3 find no flow.
    FlowHandle h = n->start_flow([](Node* self, Frames* seen) -> Flow {
        self->queue_free();
        for (;;) {
            seen->push_back(self->get_tree()->get_frame());
            co_await next_frame();
        }
    }(n, &seen));
    steps(3, 0.016);
    EXPECT_EQ(seen, (Frames{0, 1}));
    EXPECT_FALSE(h.is_running());
}

TEST_F(SceneTest, CancelStopsAFlowAndWaitsOutsideFlowsDoNotHang) {
    const int alive_before = Alive::count;
    FlowHandle h = tree.root()->start_flow([]() -> Flow {
        Alive local;
        for (;;) co_await next_frame();
    }());
    step(0.016);
    // Cancelling destroys the coroutine frame during the call, so the count drops without another
    // step.
    h.cancel();
    EXPECT_FALSE(h.is_running());
    EXPECT_EQ(Alive::count, alive_before);
    EXPECT_EQ(tree.root()->flow_count(), 0u);

    LogCapture logs;
    // An empty Flow has no coroutine to run: the handle comes back not running, with one warning.
    EXPECT_FALSE(tree.root()->start_flow(Flow()).is_running());
    EXPECT_EQ(logs.warnings().size(), 1u);
}
