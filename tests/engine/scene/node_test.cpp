/*
 * Checks how nodes are named, found, ordered and owned, and which hooks run as subtrees enter and
 * leave a tree. Tests of names, children and metadata use a bare parent node, while those of
 * absolute paths, hooks and groups need a live tree. Ownership travels in unique_ptr: add_child
 * takes it and returns a raw pointer, remove_child gives it back, and the raw pointers stay good
 * as long as some owner keeps the node.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "scene_test_support.h"

using namespace engine;
using scene_test::Probe;
using scene_test::SceneTest;
using scene_test::Trace;

namespace {
// Adds nothing to Node; it gives the typed lookups a distinct type to accept or refuse.
struct Camera : Node {
    using Node::Node;
};
}  // namespace

class NodePaths : public SceneTest {
protected:
    // Builds root/World/Player/Camera with UI beside World, so there are paths to follow down, up
    // and across branches.
    NodePaths() {
        world = tree.root()->add_child<Node>("World");
        player = world->add_child<Node>("Player");
        camera = player->add_child<Camera>("Camera");
        ui = tree.root()->add_child<Node>("UI");
    }
    Node *world, *player, *camera, *ui;
};

TEST_F(NodePaths, ResolveRelativeParentAndAbsolutePaths) {
    struct Case {
        const char* path;
        Node* expected;
    };
    // All paths start from player. An absolute path must name the root first, so "/root/UI" works
    // and "/UI" does not. Each segment has to exist: "Camera/Missing/.." fails at Missing even
    // though the last step would lead back, and "../../.." climbs past the root.
    const Case cases[] = {
        {"Camera", camera},     {".", player},
        {"..", world},          {"../..", tree.root()},
        {"../../UI", ui},       {"Camera/..", player},
        {"./Camera", camera},   {"/root/UI", ui},
        {"/root", tree.root()}, {"/root/World/Player/Camera", camera},
        {"/UI", nullptr},       {"/", nullptr},
        {"", nullptr},          {"Missing", nullptr},
        {"../../..", nullptr},  {"Camera/Missing/..", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(player->get_node_or_null(c.path), c.expected) << c.path;
    EXPECT_EQ(camera->get_path(), "/root/World/Player/Camera");
}

TEST_F(NodePaths, GetNodeWarnsOnAMissAndChecksTheType) {
    LogCapture logs;
    EXPECT_EQ(player->get_node<Camera>("Camera"), camera);
    EXPECT_TRUE(logs.warnings().empty());
    EXPECT_EQ(player->get_node("Nope"), nullptr);
    EXPECT_EQ(world->get_node<Camera>("Player"), nullptr);  // there, but not a Camera
    EXPECT_EQ(world->get_node_or_null<Camera>("Player"), nullptr);
    // The two get_node misses warn, one for a missing name and one for a wrong type. The
    // get_node_or_null miss in between adds nothing.
    EXPECT_EQ(logs.warnings().size(), 2u);
    EXPECT_TRUE(logs.contains("/root/World/Player"));

    // Out of the tree, absolute paths lead nowhere and the path starts at the top ancestor.
    std::unique_ptr<Node> taken = tree.root()->remove_child(world);
    EXPECT_EQ(camera->get_node_or_null("/root"), nullptr);
    EXPECT_EQ(camera->get_path(), "World/Player/Camera");
    // Relative paths still work inside the detached subtree, which taken now owns.
    EXPECT_EQ(taken->get_node_or_null("Player/Camera"), camera);
}

TEST_F(NodePaths, FindChildMatchesNamesAndWildcards) {
    EXPECT_EQ(tree.root()->find_child("Camera"), camera);
    EXPECT_EQ(tree.root()->find_child("Cam*"), camera);
    EXPECT_EQ(tree.root()->find_child("?I"), ui);
    // With false as second argument only direct children are searched, and Camera lies two levels
    // below World.
    EXPECT_EQ(tree.root()->find_child("Camera", false), nullptr);
    EXPECT_EQ(tree.root()->find_child("*"), world);  // depth first, in child order
}

TEST(NodeNames, ClashesGetANumberAndBadCharactersAreReplaced) {
    Node parent("Parent");
    std::vector<std::string> names;
    // A clash drops the trailing number and takes the highest one in use plus one: the second
    // "Enemy2" finds Enemy, Enemy2 and Enemy3 and becomes Enemy4, and the second "Boss7" becomes
    // Boss8. An empty name counts as "Node".
    for (const char* wanted : {"Enemy", "Enemy", "Enemy", "Enemy2", "Boss7", "Boss7", "", ""})
        names.push_back(parent.add_child(std::make_unique<Node>(wanted))->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"Enemy", "Enemy2", "Enemy3", "Enemy4", "Boss7",
                                               "Boss8", "Node", "Node2"}));
    EXPECT_EQ(Node("a/b:c.d@e").get_name(), "a_b_c_d_e");

    // Renaming onto a sibling's name is resolved the same way; renaming to itself is kept.
    Node* last = parent.get_child(-1);
    last->set_name("Enemy");
    // Enemy4 is the highest in use, so the clash gives Enemy5.
    EXPECT_EQ(last->get_name(), "Enemy5");
    last->set_name("Enemy5");
    EXPECT_EQ(last->get_name(), "Enemy5");
}

// A parent with many children looks names up in an index; it must name and find them exactly as
// the plain scan of a small parent does, through additions, removals and renames.
TEST(NodeNames, ManyChildrenAreNamedAndFoundAsFewAre) {
    // One step of a script played on a parent. nombre is the name to add or to look up; nuevo
    // matters only for renames.
    struct Paso {
        char op;  // 'a' add, 'r' remove, 'n' rename, 'f' find
        std::string nombre, nuevo = {};
    };
    // The order matters, since each step depends on the names left by those before it. The list
    // covers gaps left by removals, a leading zero, names made only of digits, a number too big
    // for 32 bits, empty names, and lookups after a rename or removal.
    const std::vector<Paso> pasos = {
        {'a', "Enemy"},
        {'a', "Enemy"},
        {'a', "Enemy"},
        {'a', "Enemy9"},
        {'a', "Enemy"},
        {'r', "Enemy10"},
        {'a', "Enemy"},
        {'r', "Enemy9"},
        {'r', "Enemy10"},
        {'a', "Enemy"},
        {'a', "Enemy07"},
        {'a', "Enemy"},
        {'n', "Enemy07", "Enemy"},
        {'n', "Enemy2", "Enemy2"},
        {'n', "Enemy3", "Boss"},
        {'a', "Boss"},
        {'f', "Enemy3"},
        {'f', "Boss2"},
        {'a', "123"},
        {'a', "123"},
        {'a', "7"},
        {'a', "X12345678901"},
        {'a', "X12345678901"},
        {'a', ""},
        {'a', ""},
        {'r', "Node"},
        {'a', ""},
        {'f', "Node"},
        {'f', "Enemy8"},
    };
    // Plays the script on a fresh parent that already holds relleno filler children and returns
    // one result per step, "-" standing for a name not found. The fillers' names share no base
    // with the script's, so they change the child count but not the expected names.
    auto correr = [&](int relleno) {
        Node parent("Parent");
        for (int i = 0; i < relleno; ++i) parent.add_child<Node>("Relleno");
        std::vector<std::string> out;
        for (const Paso& p : pasos) {
            // Looked up before every step, additions too, so lookups are mixed in with the
            // changes.
            Node* n = parent.get_node_or_null(p.nombre);
            if (p.op == 'a') {
                out.push_back(parent.add_child<Node>(p.nombre)->get_name());
            } else if (p.op == 'r') {
                // The name is copied into out before the temporary owner frees the removed node at
                // the end of the statement.
                out.push_back(n ? parent.remove_child(n)->get_name() : "-");
            } else if (p.op == 'n') {
                if (n) n->set_name(p.nuevo);
                out.push_back(n ? n->get_name() : "-");
            } else {
                out.push_back(n ? n->get_name() : "-");
            }
        }
        // Whatever the steps did, each remaining child must be found under its current name.
        for (Node* c : parent.get_children())
            EXPECT_EQ(parent.get_node_or_null(c->get_name()), c) << c->get_name();
        return out;
    };
    const std::vector<std::string> pocos = correr(0);
    // Step 4 adds "Enemy" while Enemy9 is the highest, giving Enemy10. Step 5 removes it, so step
    // 6 gives Enemy10 again rather than Enemy11.
    EXPECT_EQ(pocos[4], "Enemy10");
    EXPECT_EQ(pocos[6], "Enemy10");  // the highest number left decides, not the highest ever
    EXPECT_EQ(correr(40), pocos);
}

TEST(NodeChildren, AddRemoveMoveAndIndex) {
    Node parent("Parent");
    Node* a = parent.add_child<Node>("A");
    Node* b = parent.add_child<Node>("B");
    Node* c = parent.add_child<Node>("C");
    parent.move_child(c, 0);
    EXPECT_EQ(parent.get_children(), (std::vector<Node*>{c, a, b}));
    // Index -1 means the last place.
    parent.move_child(c, -1);
    EXPECT_EQ(parent.get_children(), (std::vector<Node*>{a, b, c}));
    EXPECT_EQ(b->get_index(), 1);
    EXPECT_EQ(parent.get_child(5), nullptr);
    EXPECT_TRUE(parent.is_ancestor_of(b));
    EXPECT_FALSE(b->is_ancestor_of(&parent));

    std::unique_ptr<Node> taken = parent.remove_child(b);
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(b->get_parent(), nullptr);
    EXPECT_EQ(parent.get_child_count(), 2);

    LogCapture logs;
    // b is still alive, owned by taken, but is no longer a child: the result is null with a
    // warning, as it is for adding a null node.
    EXPECT_EQ(parent.remove_child(b), nullptr);
    EXPECT_EQ(parent.add_child(std::unique_ptr<Node>()), nullptr);
    EXPECT_EQ(logs.warnings().size(), 2u);
}

TEST_F(SceneTest, EnterReadyAndExitFollowTheTree) {
    auto p = std::make_unique<Probe>("P", &trace, "erx");
    Probe* a = p->add_child<Probe>("A", &trace, "erx");
    a->add_child<Probe>("A1", &trace, "erx");
    p->add_child<Probe>("B", &trace, "erx")->add_child<Probe>("B1", &trace, "erx");
    Trace entered;
    p->tree_entered.connect(nullptr, [&] { entered.push_back("P"); });
    // Fires for direct children only: A1 and B1 also enter but are not reported on P.
    p->child_entered_tree.connect(nullptr, [&](Node* n) { entered.push_back(n->get_name()); });

    // No hook ran while the subtree was put together outside the tree, so the trace starts here.
    Node* pp = tree.root()->add_child(std::move(p));
    // Parents enter before children; children are ready before parents.
    EXPECT_EQ(trace, (Trace{"enter:P", "enter:A", "enter:A1", "enter:B", "enter:B1", "ready:A1",
                            "ready:A", "ready:B1", "ready:B", "ready:P"}));
    EXPECT_EQ(entered, (Trace{"P", "A", "B"}));
    EXPECT_TRUE(a->is_inside_tree());
    EXPECT_EQ(a->get_tree(), &tree);

    trace.clear();
    std::unique_ptr<Node> out = tree.root()->remove_child(pp);
    // Children leave first, last child first.
    EXPECT_EQ(trace, (Trace{"exit:B1", "exit:B", "exit:A1", "exit:A", "exit:P"}));
    EXPECT_FALSE(a->is_inside_tree());

    // Coming back enters again but is not ready a second time.
    trace.clear();
    tree.root()->add_child(std::move(out));
    EXPECT_EQ(trace, (Trace{"enter:P", "enter:A", "enter:A1", "enter:B", "enter:B1"}));
}

TEST_F(SceneTest, ChildrenAddedWhileReadyingEnterOnce) {
    // Adds children in the middle of the tree's own walk over it. Early arrives while Spawner is
    // entering and must not be visited twice; Late arrives after the children were readied and
    // gets both hooks at once.
    struct Spawner : Node {
        Trace* trace;
        explicit Spawner(Trace* t) : Node("Spawner"), trace(t) {}
        void _enter_tree() override { add_child<Probe>("Early", trace, "er"); }
        void _ready() override { add_child<Probe>("Late", trace, "er"); }
    };
    tree.root()->add_child<Spawner>(&trace);
    EXPECT_EQ(trace, (Trace{"enter:Early", "ready:Early", "enter:Late", "ready:Late"}));
}

TEST_F(SceneTest, GroupsListMembersInsideTheTreeInTreeOrder) {
    Node* a = tree.root()->add_child<Node>("A");
    Node* b = tree.root()->add_child<Node>("B");
    auto loose = std::make_unique<Node>("C");
    loose->add_to_group("enemies");  // remembered until it enters
    b->add_to_group("enemies");
    a->add_to_group("enemies");
    // Tree order decides, not the order of joining: b joined before a. C is absent because it is
    // outside the tree.
    EXPECT_EQ(tree.get_nodes_in_group("enemies"), (std::vector<Node*>{a, b}));
    Node* c = a->add_child(std::move(loose));
    EXPECT_EQ(tree.get_nodes_in_group("enemies"), (std::vector<Node*>{a, c, b}));
    EXPECT_EQ(tree.get_first_node_in_group("enemies"), a);

    int called = 0;
    tree.call_group("enemies", [&](Node* n) {
        ++called;
        // The walk would go a, c, b; b is destroyed during the first call, so two calls are made.
        if (n == a) tree.root()->remove_child(b).reset();  // freed mid-walk: skipped
    });
    EXPECT_EQ(called, 2);

    std::unique_ptr<Node> out = tree.root()->remove_child(a);
    // With b freed and a's subtree taken out, no member is left in the tree and the group is gone.
    // The nodes keep their own membership, which is why a is listed again after coming back, while
    // c left the group in between.
    EXPECT_FALSE(tree.has_group("enemies"));
    EXPECT_TRUE(c->is_in_group("enemies"));
    c->remove_from_group("enemies");
    tree.root()->add_child(std::move(out));
    EXPECT_EQ(tree.get_nodes_in_group("enemies"), std::vector<Node*>{a});
}

TEST(NodeMeta, HoldsVariantsWithDefaults) {
    Node n("N");
    // A missing key gives the caller's default, or a nil Variant when none is passed. Setting a
    // key again replaces its value.
    EXPECT_EQ(n.get_meta("sin_sonido", false), Variant(false));
    n.set_meta("sin_sonido", true);
    n.set_meta("count", 3);
    n.set_meta("count", 4);
    EXPECT_TRUE(n.has_meta("sin_sonido"));
    EXPECT_EQ(n.get_meta("count"), Variant(4));
    n.remove_meta("count");
    EXPECT_FALSE(n.has_meta("count"));
    EXPECT_TRUE(n.get_meta("count").is_nil());
}
