/*
 * Exercises weak references and signals through a listener that records what it receives.
 * Connections belong to an owner object, and its death or a disconnect_all ends them; emissions
 * run them in connection order. The later tests change the connection list while an emission is
 * walking it, where the order of calls matters most.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

using namespace engine;

namespace {
// The second handler stores the negated value, so one list shows both which handler ran and in
// what order.
struct Listener : Object {
    std::vector<int> got;
    void on_value(int v) { got.push_back(v); }
    void on_other(int v) { got.push_back(-v); }
};
}  // namespace

TEST(Weak, ExpiresWhenTheObjectIsFreed) {
    auto l = std::make_unique<Listener>();
    Weak<Listener> w(l.get());
    // Taken while the object lives, because the liveness check below needs the id after the object
    // is gone.
    ObjectID id = l->get_instance_id();
    EXPECT_EQ(w.get(), l.get());
    l.reset();
    EXPECT_EQ(w.get(), nullptr);
    EXPECT_FALSE(ObjectDB::is_alive(id));
    // A new object never takes a freed id.
    Listener again;
    EXPECT_NE(again.get_instance_id(), id);
}

TEST(Signal, CallsInOrderAndFindsMembersAgain) {
    Signal<int> s;
    Listener a, b;
    s.connect(&a, &Listener::on_value);
    s.connect(&b, &Listener::on_value);
    s.connect(&a, &Listener::on_other);
    s.emit(1);
    EXPECT_EQ(a.got, (std::vector<int>{1, -1}));
    // Removal matches object and method together, so on_other on the same listener stays
    // connected.
    EXPECT_TRUE(s.disconnect(&a, &Listener::on_value));
    EXPECT_FALSE(s.is_connected(&a, &Listener::on_value));
    EXPECT_TRUE(s.is_connected(&a, &Listener::on_other));
    s.emit(2);
    EXPECT_EQ(a.got, (std::vector<int>{1, -1, -2}));
    s.disconnect_all(&a);
    s.emit(3);
    EXPECT_EQ(a.got.size(), 3u);
    EXPECT_EQ(b.got, (std::vector<int>{1, 2, 3}));
}

TEST(Signal, DisconnectAllTakesEveryConnectionOfTheOwnerAmongOthers) {
    // The owner's connections sit before, between and after another owner's.
    Signal<int> s;
    Listener a, b;
    s.connect(&a, &Listener::on_value);
    s.connect(&a, &Listener::on_other);
    s.connect(&b, &Listener::on_value);
    // A lambda has no method to match, but it is still tied to its owner and must go with the
    // rest.
    s.connect(&a, [&a](int v) { a.got.push_back(v * 10); });
    s.connect(&b, &Listener::on_other);
    s.disconnect_all(&a);
    s.emit(1);
    EXPECT_TRUE(a.got.empty());
    EXPECT_EQ(b.got, (std::vector<int>{1, -1}));
    EXPECT_EQ(s.connection_count(), 2u);
}

TEST(Signal, DeadOwnersAreSkippedAndDropped) {
    Signal<int> s;
    int calls = 0;
    auto owner = std::make_unique<Listener>();
    s.connect(owner.get(), &Listener::on_value);
    s.connect(owner.get(), [&calls](int) { ++calls; });
    // Both connections are counted here; after the owner dies, the next emission is what has to
    // clear them out.
    EXPECT_EQ(s.connection_count(), 2u);
    owner.reset();
    s.emit(5);  // must not touch the freed listener
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST(Signal, ChangesDuringEmission) {
    Signal<int> s;
    Listener keeper;
    std::vector<std::string> order;
    // Captured by reference because the id exists only after the second connect. On the second
    // emission it names a connection already gone, and disconnecting it again must do no harm.
    uint64_t second = 0;
    s.connect(&keeper, [&](int) {
        order.push_back("first");
        s.disconnect(second);  // still called by this emission, which began with it
        s.connect(&keeper, [&](int) { order.push_back("late"); });  // waits for the next emission
    });
    second = s.connect(&keeper, [&](int) { order.push_back("second"); });
    s.connect(
        &keeper, [&](int) { order.push_back("once"); }, CONNECT_ONE_SHOT);
    s.emit(0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "once"}));
    order.clear();
    s.emit(0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
}

TEST(Signal, AOneShotRunsOnceUnderNestedEmissions) {
    Signal<int> s;
    Listener keeper;
    int once = 0;
    s.connect(&keeper, [&](int depth) {
        if (depth == 0) s.emit(1);  // the nested emission takes the one-shot first
    });
    s.connect(
        &keeper, [&](int) { ++once; }, CONNECT_ONE_SHOT);
    // The outer emission reaches the first handler, which emits 1; that nested run calls the
    // one-shot and uses it up. Back in the outer run it must be skipped, although it was connected
    // when that run began.
    s.emit(0);
    EXPECT_EQ(once, 1);
    s.emit(0);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(s.connection_count(), 1u);
}
