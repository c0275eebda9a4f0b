/*
 * Pins down what one tree frame does and in which order: input, physics ticks, processing, timers,
 * flows, tweens, deferred calls, frees and finally the scene change. Probe nodes write their hooks
 * into a shared trace, and each test steps the manual clock and compares the whole trace or the
 * call counts. Changes asked for in the middle of a frame, such as frees and scene switches, are
 * held until its end, so most tests look at the state both before and after a step.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/flow.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/tween.h"
#include "scene_test_support.h"

using namespace engine;
using scene_test::Probe;
using scene_test::SceneTest;
using scene_test::Trace;

namespace {

Flow note_after_a_frame(Trace* trace) {
    co_await next_frame();
    trace->push_back("flow");
}

}  // namespace

// Everything is queued before a single step, in an order unlike the one expected, so the trace
// shows the tree's stages and not the order of the requests.
TEST_F(SceneTest, OneFrameRunsItsStagesInOrder) {
    Probe* a = tree.root()->add_child<Probe>("A", &trace, "pfix");
    Probe* b = tree.root()->add_child<Probe>("B", &trace, "pfix");
    tree.set_gui_input_handler([this](const InputEvent&) {
        trace.push_back("gui");
        // False means the interface did not take the event, so it goes on to the nodes.
        return false;
    });
    tree.push_input(std::make_shared<InputEventKey>());
    // A zero timer fires in the frame that follows, after processing.
    tree.create_timer(0.0)->timeout.connect(a, [this] { trace.push_back("timer"); });
    a->start_flow(note_after_a_frame(&trace));
    a->create_tween()->tween_callback({a, [this] { trace.push_back("tween"); }});
    a->call_deferred([this] { trace.push_back("deferred"); });
    // B is queued for freeing but still gets every hook of the frame; it leaves only after the
    // deferred calls.
    b->queue_free();
    tree.change_scene_to(std::make_unique<Probe>("Next", &trace, "e"));

    // One sixtieth of a second gives exactly one physics tick, so each physics hook shows once.
    step(1.0 / 60.0);

    // Input goes in reverse tree order; everything per node afterwards in tree order.
    EXPECT_EQ(trace,
              (Trace{"gui", "input:B", "input:A", "physics:A", "physics:B", "process:A",
                     "process:B", "timer", "flow", "tween", "deferred", "exit:B", "enter:Next"}));
}

// The name goes into failure messages and into the generated test name, so it must be unique and
// made of letters, digits and underscores. deltas and ticks run in parallel, one entry per frame.
struct TickCase {
    const char* name;
    std::vector<double> deltas;
    std::vector<int> ticks;  // physics ticks seen in each frame
};
// GoogleTest finds this overload by argument lookup and uses it to print the parameter in place of
// its raw bytes.
void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsTicks : public SceneTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(PhysicsTicks, FollowTheAccumulator) {
    // With a null trace the probe only counts its calls.
    Probe* p = tree.root()->add_child<Probe>("P", nullptr);
    std::vector<int> seen;
    for (double d : GetParam().deltas) {
        // The counter never resets, so the ticks of one frame are the difference across its step.
        const int before = p->physics_calls;
        step(d);
        seen.push_back(p->physics_calls - before);
    }
    EXPECT_EQ(seen, GetParam().ticks);
}

// A tick is due for each sixtieth of a second: 0.1 gives 6, and frames of 1/120 add up to one tick
// every second frame. A full second would owe 60 but gives 8, and the next frame gives just its
// own 1. Zero and negative deltas give none.
INSTANTIATE_TEST_SUITE_P(
    SceneTree, PhysicsTicks,
    ::testing::Values(TickCase{"tenth", {0.1}, {6}},
                      // A stall is capped and its excess dropped, not replayed afterwards.
                      TickCase{"stall", {1.0, 1.0 / 60.0}, {8, 1}},
                      TickCase{
                          "half_rate", {1.0 / 120, 1.0 / 120, 1.0 / 120, 1.0 / 120}, {0, 1, 0, 1}},
                      TickCase{"exact", {1.0 / 60, 1.0 / 60, 1.0 / 60}, {1, 1, 1}},
                      TickCase{"nothing", {0.0, -1.0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// C at -10 runs first and B at 5 last, with A at its default in between, although tree order is A,
// B, C. Switching C's processing off takes it out without disturbing the others.
TEST_F(SceneTest, ProcessPriorityRunsLowerFirstAndKeepsTreeOrderOtherwise) {
    tree.root()->add_child<Probe>("A", &trace, "p");
    Probe* b = tree.root()->add_child<Probe>("B", &trace, "p");
    Probe* c = tree.root()->add_child<Probe>("C", &trace, "p");
    c->set_process_priority(-10);
    b->set_process_priority(5);
    step(0.016);
    EXPECT_EQ(trace, (Trace{"process:C", "process:A", "process:B"}));
    trace.clear();
    c->set_process(false);
    step(0.016);
    EXPECT_EQ(trace, (Trace{"process:A", "process:B"}));
}

// parent and child are the modes of two nested nodes, paused is the state of the tree, and runs
// says whether the child should be processed.
struct PauseCase {
    const char* name;
    Node::ProcessMode parent, child;
    bool paused;
    bool runs;
};
void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.name;
}

class PauseModes : public SceneTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseModes, DecideWhoRuns) {
    const PauseCase& c = GetParam();
    Node* parent = tree.root()->add_child<Node>("Parent");
    parent->set_process_mode(c.parent);
    Probe* child = parent->add_child<Probe>("Child", nullptr);
    child->set_process_mode(c.child);
    tree.set_pause(c.paused);
    // The step is one tick long, so a running child gets exactly one process and one physics call.
    step(1.0 / 60.0);
    EXPECT_EQ(child->can_process(), c.runs);
    EXPECT_EQ(child->process_calls, c.runs ? 1 : 0);
    EXPECT_EQ(child->physics_calls, c.runs ? 1 : 0);
}

using N = Node;
// INHERIT takes the parent's mode, and under a parent left on INHERIT too it acts as pausable. A
// mode set on the child wins over the parent's: PAUSABLE stops in a pause even below ALWAYS.
// WHEN_PAUSED is the reverse of PAUSABLE and stops while the tree runs. DISABLED stops in either
// state and passes down to inheriting children.
INSTANTIATE_TEST_SUITE_P(
    SceneTree, PauseModes,
    ::testing::Values(
        PauseCase{"inherit_running", N::PROCESS_MODE_INHERIT, N::PROCESS_MODE_INHERIT, false, true},
        PauseCase{"inherit_paused", N::PROCESS_MODE_INHERIT, N::PROCESS_MODE_INHERIT, true, false},
        PauseCase{"pausable_paused", N::PROCESS_MODE_INHERIT, N::PROCESS_MODE_PAUSABLE, true,
                  false},
        PauseCase{"when_paused_paused", N::PROCESS_MODE_INHERIT, N::PROCESS_MODE_WHEN_PAUSED, true,
                  true},
        PauseCase{"when_paused_running", N::PROCESS_MODE_INHERIT, N::PROCESS_MODE_WHEN_PAUSED,
                  false, false},
        PauseCase{"always_paused", N::PROCESS_MODE_INHERIT, N::PROCESS_MODE_ALWAYS, true, true},
        PauseCase{"disabled_running", N::PROCESS_MODE_INHERIT, N::PROCESS_MODE_DISABLED, false,
                  false},
        PauseCase{"inherits_always", N::PROCESS_MODE_ALWAYS, N::PROCESS_MODE_INHERIT, true, true},
        PauseCase{"inherits_disabled", N::PROCESS_MODE_DISABLED, N::PROCESS_MODE_INHERIT, false,
                  false},
        PauseCase{"pausable_under_always", N::PROCESS_MODE_ALWAYS, N::PROCESS_MODE_PAUSABLE, true,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, InputStopsWhereItIsHandled) {
    Probe* a = tree.root()->add_child<Probe>("A", &trace, "iu");
    Probe* b = tree.root()->add_child<Probe>("B", &trace, "iu");
    Probe* c = tree.root()->add_child<Probe>("C", &trace, "iu");
    bool gui_eats = false;
    tree.set_gui_input_handler([&](const InputEvent&) { return gui_eats; });

    // Sends one event and returns the hooks it reached. Each call needs a new event, because
    // handled stays set on the old one, and the zero delta keeps physics ticks out of the step.
    auto deliver = [&] {
        trace.clear();
        tree.push_input(std::make_shared<InputEventKey>());
        step(0.0);
        return trace;
    };
    EXPECT_EQ(deliver(), (Trace{"input:C", "input:B", "input:A", "unhandled:C", "unhandled:B",
                                "unhandled:A"}));
    // Handling in _input ends the event there: A never sees it and the whole unhandled round is
    // dropped.
    b->eat_input = true;
    EXPECT_EQ(deliver(), (Trace{"input:C", "input:B"}));
    b->eat_input = false;
    c->eat_unhandled = true;
    // This switches off _input alone; C still gets the event in the unhandled round and stops it
    // before B and A.
    c->set_process_input(false);
    EXPECT_EQ(deliver(), (Trace{"input:B", "input:A", "unhandled:C"}));
    gui_eats = true;
    // An event taken by the interface handler reaches no node hook at all.
    EXPECT_EQ(deliver(), Trace{});
    gui_eats = false;
    c->eat_unhandled = false;
    // A disabled node gets neither kind of input, while C still has only its _input switched off.
    a->set_process_mode(Node::PROCESS_MODE_DISABLED);
    EXPECT_EQ(deliver(), (Trace{"input:B", "unhandled:C", "unhandled:B"}));
}

namespace {
// Frees itself (and so its children) from inside its own hook.
struct SelfFreeing : Node {
    using Node::Node;
    void _process(double) override { queue_free(); }
};
// Gives the signal test a method on a node to connect to, so that the connection is tied to that
// node's life.
struct Listener : Node {
    using Node::Node;
    int calls = 0;
    void hear() { ++calls; }
};
}  // namespace

TEST_F(SceneTest, QueueFreeTakesTheSubtreeAtTheEndOfTheFrame) {
    Node* parent = tree.root()->add_child<SelfFreeing>("Parent");
    Probe* child = parent->add_child<Probe>("Child", &trace, "x");
    Listener* grandchild = child->add_child<Listener>("Grandchild");
    // Weak references can be asked about after the nodes are freed, when the raw pointers can no
    // longer be used.
    Weak<Node> wp(parent), wc(child), wg(grandchild);
    Signal<> ping;
    ping.connect(grandchild, &Listener::hear);
    int deferred_runs = 0;
    grandchild->call_deferred([&] { ++deferred_runs; });

    // A node processed after the parent still finds it alive in the same frame.
    bool seen_alive = false;
    struct Looker : Node {
        Weak<Node> target;
        bool* seen;
        void _process(double) override { *seen = target.is_valid(); }
    };
    // Added after Parent, so its _process runs later in the same frame, once the free has been
    // queued.
    Looker* looker = tree.root()->add_child<Looker>();
    looker->target = wp;
    looker->seen = &seen_alive;

    const int nodes_before = tree.get_node_count();
    step(0.016);
    EXPECT_TRUE(seen_alive);
    EXPECT_FALSE(wp.is_valid());
    EXPECT_FALSE(wc.is_valid());
    EXPECT_FALSE(wg.is_valid());
    EXPECT_EQ(trace, Trace{"exit:Child"});
    // Parent, Child and Grandchild are gone; only Parent was queued, and it took the other two
    // with it.
    EXPECT_EQ(tree.get_node_count(), nodes_before - 3);
    // Deferred calls run before frees in the same frame; callbacks bound to the dead stop.
    EXPECT_EQ(deferred_runs, 1);
    ping.emit();
    // The listener is gone and its call count cannot be read, so the connection count shows that
    // it was dropped.
    EXPECT_EQ(ping.connection_count(), 0u);
}

TEST_F(SceneTest, QueueFreeWithoutAParentIsRefused) {
    LogCapture logs;
    // The root and a node without a parent have no one to be taken from. Both requests warn and
    // change nothing, and orphan lives on the stack, so it must not be deleted.
    tree.root()->queue_free();
    Node orphan("Orphan");
    orphan.queue_free();
    step(0.016);
    EXPECT_EQ(tree.root()->get_name(), "root");
    EXPECT_FALSE(orphan.is_queued_for_deletion());
    EXPECT_EQ(logs.warnings().size(), 2u);
}

TEST_F(SceneTest, DeferredCallsRunAtTheEndAndMayQueueMore) {
    Trace order;
    Node* n = tree.root()->add_child<Node>("N");
    tree.call_deferred({n, [&] {
                            order.push_back("first");
                            // Queued while the queue is being run: it goes behind "second" but
                            // still runs in the same frame.
                            tree.call_deferred({n, [&] { order.push_back("queued by first"); }});
                        }});
    n->call_deferred([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());
    step(0.016);
    EXPECT_EQ(order, (Trace{"first", "second", "queued by first"}));

    // One that keeps requeueing itself cannot hold the frame forever.
    LogCapture logs;
    int runs = 0;
    bool keep_going = true;
    // Captures itself by reference so that each run can queue a copy of itself again.
    std::function<void()> again = [&] {
        ++runs;
        if (keep_going) tree.call_deferred({n, again});
    };
    tree.call_deferred({n, again});
    step(0.016);
    // The exact limit is left open: the call must repeat within the frame, yet stop well before
    // 100 runs, with one warning.
    EXPECT_GT(runs, 1);
    EXPECT_LT(runs, 100);
    EXPECT_EQ(logs.warnings().size(), 1u);
    // The tree outlives these locals, so one more frame lets a call still in the queue finish
    // without requeueing itself.
    keep_going = false;
    step(0.016);

    // A call bound to a node that is gone by the end of the frame is skipped.
    Node* m = tree.root()->add_child<Node>("M");
    m->call_deferred([&] { order.push_back("from a dead node"); });
    tree.root()->remove_child(m).reset();
    step(0.016);
    // The last entry is still the one from the first part, so the dead node's call added nothing.
    EXPECT_EQ(order.back(), "queued by first");
}

namespace {
// Counts constructions, which tells a rebuilt scene from a reused one.
struct CountedScene : Node {
    static inline int built = 0;
    CountedScene() { ++built; }
};
}  // namespace

TEST_F(SceneTest, SceneChangeHappensAtTheEndOfTheFrame) {
    SceneRegistry::register_scene("test/ui/Counted",
                                  [] { return std::make_unique<CountedScene>(); });
    // The counter is static and would carry over from an earlier run in the same process.
    CountedScene::built = 0;
    Node* service = tree.root()->add_child<Node>("Service");
    // Success means the request was accepted; the scene becomes current only at the end of the
    // next step.
    ASSERT_TRUE(tree.change_scene("test/ui/Counted"));
    step(0.016);
    Node* first = tree.current_scene();
    ASSERT_NE(first, nullptr);
    // The node is named after the last part of the registered name.
    EXPECT_EQ(first->get_name(), "Counted");
    EXPECT_EQ(tree.current_scene_name(), "test/ui/Counted");
    EXPECT_EQ(first->get_index(), service->get_index() + 1);  // after the services

    // Asked for in the middle of a frame: the old scene stays current for the rest of it.
    struct Asker : Node {
        std::vector<Node*> seen;
        void _process(double) override {
            // Only the first call asks for the reload. The scene is read right after that, which
            // shows that the request alone does not switch it.
            if (seen.empty()) get_tree()->reload_current_scene();
            seen.push_back(get_tree()->current_scene());
        }
    };
    // Placed under the service and not under the scene, so it outlives the change and can be read
    // afterwards.
    Asker* asker = service->add_child<Asker>();
    Weak<Node> old(first);
    int changes = 0;
    tree.scene_changed.connect(nullptr, [&] { ++changes; });
    step(0.016);
    EXPECT_EQ(asker->seen, std::vector<Node*>{first});
    EXPECT_FALSE(old.is_valid());
    EXPECT_EQ(CountedScene::built, 2);  // reload builds a fresh instance
    EXPECT_EQ(changes, 1);
    EXPECT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.current_scene()->get_name(), "Counted");

    LogCapture logs;
    EXPECT_FALSE(tree.change_scene("test/ui/Missing"));
    EXPECT_FALSE(tree.change_scene_to(nullptr));
    EXPECT_TRUE(tree.change_scene_to(std::make_unique<Node>("Given")));
    step(0.016);
    EXPECT_EQ(tree.current_scene()->get_name(), "Given");
    EXPECT_FALSE(tree.reload_current_scene());  // an instance has no name to rebuild from
    // One warning each for the unknown name, the null scene and the reload without a name.
    EXPECT_EQ(logs.warnings().size(), 3u);
    // The registry is not part of the tree, so the entry would stay visible to later tests.
    SceneRegistry::unregister_scene("test/ui/Counted");
}

TEST_F(SceneTest, RegistryRefusesUnknownNames) {
    LogCapture logs;
    EXPECT_EQ(SceneRegistry::create("nope/Nothing"), nullptr);
    SceneRegistry::register_scene("test/Empty", [] { return std::unique_ptr<Node>(); });
    EXPECT_EQ(SceneRegistry::create("test/Empty"), nullptr);
    // The name is registered, so the request is accepted, but its builder gives null and no scene
    // is current after the step.
    EXPECT_TRUE(tree.change_scene("test/Empty"));
    step(0.016);
    EXPECT_EQ(tree.current_scene(), nullptr);
    // The two create() calls account for two of the warnings, the scene change for the rest.
    EXPECT_EQ(logs.warnings().size(), 4u);
    SceneRegistry::unregister_scene("test/Empty");
}

// Uses plain TEST because the fixture would already hold a live tree, and get() has to start out
// null.
TEST(SceneTreeLife, OneLiveTreeAndACleanTeardown) {
    EXPECT_EQ(SceneTree::get(), nullptr);
    Trace trace;
    {
        SceneTree tree;
        EXPECT_EQ(SceneTree::get(), &tree);
        Node* a = tree.root()->add_child<Probe>("A", &trace, "x");
        a->add_child<Probe>("B", &trace, "x");
        EXPECT_EQ(tree.root()->get_path(), "/root");
        // The root is counted along with A and B.
        EXPECT_EQ(tree.get_node_count(), 3);
        // Only records the request and the exit code; the tree stays alive until the scope ends.
        tree.quit(3);
        EXPECT_TRUE(tree.quit_requested());
        EXPECT_EQ(tree.exit_code(), 3);
    }
    EXPECT_EQ(SceneTree::get(), nullptr);
    // Destroying the tree still runs the exit hooks, children before parents. The trace is
    // declared outside the scope so that it outlives the tree.
    EXPECT_EQ(trace, (Trace{"exit:B", "exit:A"}));
}
