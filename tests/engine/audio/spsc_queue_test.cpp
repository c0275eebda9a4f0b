/*
 * Checks that a fixed-size queue hands items over in order, first on one thread and then between
 * two.
 */
#include "engine/audio/spsc_queue.h"

#include <gtest/gtest.h>

#include <thread>

using engine::SpscQueue;

TEST(SpscQueue, KeepsOrderAndRefusesWhenFull) {
    SpscQueue<int, 4> q;
    int out = 0;
    EXPECT_FALSE(q.pop(out));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.push(i));
    EXPECT_FALSE(q.push(99));
    // Wrapping around the ring several times keeps first-in, first-out.
    for (int i = 4; i < 20; ++i) {
        ASSERT_TRUE(q.pop(out));
        EXPECT_EQ(out, i - 4);
        ASSERT_TRUE(q.push(i));
    }
    for (int i = 16; i < 20; ++i) {
        ASSERT_TRUE(q.pop(out));
        EXPECT_EQ(out, i);
    }
    EXPECT_FALSE(q.pop(out));
}

TEST(SpscQueue, TwoThreadsPassEveryItemOnceInOrder) {
    SpscQueue<uint64_t, 64> q;
    constexpr uint64_t N = 200000;
    std::thread producer([&] {
        // The counter moves on only after a successful push, so an item refused by a full queue is
        // tried again.
        for (uint64_t i = 1; i <= N;)
            if (q.push(i)) ++i;
    });
    uint64_t expected = 1, v = 0, wrong = 0;
    while (expected <= N)
        if (q.pop(v)) {
            // Counted here and checked after the join, so the producer thread is always joined.
            if (v != expected) ++wrong;
            ++expected;
        }
    producer.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_FALSE(q.pop(v));
}
