// Changes of the tree held until the end of the frame, and the flows that wait for them.

#include <gtest/gtest.h>

#include "engine/scene/flow.h"
#include "scene_test_support.h"

using namespace engine;
using scene_test::Probe;
using scene_test::SceneTest;
using scene_test::Trace;

namespace {

Flow note_after_removals(SceneTree* tree, Node* parent, Trace* trace) {
    co_await after_removals();
    trace->push_back("after_removals:" + std::to_string(parent->get_child_count()) + "@" +
                     std::to_string(tree->get_frame()));
}

Flow note_after_frames(SceneTree* tree, int frames, std::vector<uint64_t>* seen) {
    co_await wait_frames(frames);
    seen->push_back(tree->get_frame());
}

}  // namespace

// The frees of a frame run after all its deferred calls, additions included, and a flow that
// waits for the removals sees the tree as they leave it.
TEST_F(SceneTest, DeferredAdditionsCallsFreesThenWaitersInThatOrder) {
    Node* parent = tree.root()->add_child<Node>("P");
    Probe* old = parent->add_child<Probe>("Old", &trace, "x");
    parent->start_flow(note_after_removals(&tree, parent, &trace));
    old->queue_free();
    parent->call_deferred(
        [&] { trace.push_back("deferred:" + std::to_string(parent->get_child_count())); });
    parent->add_child_deferred(std::make_unique<Probe>("New", &trace, "e"));
    EXPECT_EQ(parent->get_child_count(), 1);  // nothing changes before the end of the frame

    step(1.0 / 60.0);

    EXPECT_EQ(trace, (Trace{"deferred:1", "enter:New", "exit:Old", "after_removals:1@1"}));
    ASSERT_EQ(parent->get_child_count(), 1);
    EXPECT_EQ(parent->get_child(0)->get_name(), "New");  // the name was free once Old had gone
}

TEST_F(SceneTest, DeferredChildOfAParentFreedFirstIsDropped) {
    Node* parent = tree.root()->add_child<Node>("P");
    parent->queue_free();
    parent->add_child_deferred(std::make_unique<Probe>("Orphan", &trace, "ex"));
    step(1.0 / 60.0);
    // Frees follow the deferred calls, so the child went in and left with its parent.
    EXPECT_EQ(trace, (Trace{"enter:Orphan", "exit:Orphan"}));

    trace.clear();
    Node* gone = tree.root()->add_child<Node>("Gone");
    gone->add_child_deferred(std::make_unique<Probe>("Never", &trace, "e"));
    tree.root()->remove_child(gone).reset();  // freed at once: the addition never runs
    step(1.0 / 60.0);
    EXPECT_TRUE(trace.empty());
}

TEST_F(SceneTest, WaitFramesResumesThatManyFramesLater) {
    struct Case {
        int frames;
        uint64_t later;  // frames after the one it started in
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{-3, 0}}) {
        const uint64_t start = tree.get_frame();
        std::vector<uint64_t> seen;
        tree.root()->start_flow(note_after_frames(&tree, c.frames, &seen));
        steps(4, 1.0 / 60.0);
        EXPECT_EQ(seen, std::vector<uint64_t>{start + c.later}) << "frames " << c.frames;
    }
}

// A service under the root stays when the scene changes; the old scene goes.
TEST_F(SceneTest, NodesUnderTheRootOutliveSceneChanges) {
    Probe* service = tree.root()->add_child<Probe>("Service", &trace, "x");
    tree.change_scene_to(std::make_unique<Probe>("First", &trace, "x"));
    step(1.0 / 60.0);
    tree.change_scene_to(std::make_unique<Node>("Second"));
    step(1.0 / 60.0);
    EXPECT_EQ(trace, Trace{"exit:First"});
    EXPECT_EQ(service->get_parent(), tree.root());
    EXPECT_EQ(tree.current_scene()->get_name(), "Second");
}
