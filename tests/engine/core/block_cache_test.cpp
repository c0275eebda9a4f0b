/*
 * Checks a cache that keeps freed memory blocks, sorted into size classes, for later use. A block
 * is taken for a class and given back with the same class number, and the number of bytes kept per
 * class shows where it went. Since each thread has its own cache, the tests that take blocks run
 * on threads of their own. The last test sees the same effect through the arrays and maps that use
 * the cache.
 */
#include "engine/core/block_cache.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/core/variant.h"

namespace bc = engine::block_cache;

namespace {

// The cache is per thread: each test runs on a fresh one, whose cache starts empty.
template <typename F>
void on_fresh_thread(F f) {
    std::thread t(f);
    t.join();
}

size_t kept_in_all() {
    size_t n = 0;
    for (unsigned k = 0; k < bc::CLASSES; ++k) n += bc::kept(k);
    return n;
}

}  // namespace

TEST(BlockCache, SizesFallIntoDoublingClassesUpTo128KB) {
    // Class k holds 64 x 2^k bytes: 129 needs class 2 with 256 bytes, and 131072 just fits class
    // 11. One byte more has no class.
    const std::pair<size_t, unsigned> cases[] = {
        {1, 0},    {64, 0},   {65, 1},     {128, 1},     {129, 2},
        {4096, 6}, {4097, 7}, {65536, 10}, {131072, 11}, {131073, bc::NO_CLASS},
    };
    for (const auto& [bytes, k] : cases) {
        EXPECT_EQ(bc::size_class(bytes), k) << bytes;
        if (k != bc::NO_CLASS) {
            EXPECT_GE(bc::class_bytes(k), bytes);
            // The class below must be too small, so the one chosen is the tightest fit.
            EXPECT_TRUE(k == 0 || bc::class_bytes(k - 1) < bytes) << bytes;
        }
    }
}

TEST(BlockCache, AFreedBlockIsTheNextTakenOfItsClass) {
    on_fresh_thread([] {
        void* p = bc::take(2, 200);
        void* q = bc::take(2, 256);
        bc::give(p, 2);
        bc::give(q, 2);
        // Whole class sizes are counted, 2 x 256, not the 200 bytes that were asked for.
        EXPECT_EQ(bc::kept(2), 2 * bc::class_bytes(2));
        EXPECT_EQ(bc::kept(1), 0u);
        // Last freed, first taken; another class does not get them.
        void* other = bc::take(1, 100);
        EXPECT_NE(other, p);
        EXPECT_NE(other, q);
        EXPECT_EQ(bc::take(2, 129), q);
        EXPECT_EQ(bc::take(2, 256), p);
        EXPECT_EQ(bc::kept(2), 0u);
        bc::give(other, 1);
        bc::give(p, 2);
        bc::give(q, 2);
    });
}

TEST(BlockCache, EachClassKeepsAtMostItsShareAndBigBlocksAreNotKept) {
    on_fresh_thread([] {
        const unsigned k = bc::CLASSES - 1;
        const size_t fit = bc::KEPT_PER_CLASS / bc::class_bytes(k);
        std::vector<void*> blocks;
        // Two blocks more than the class may keep, so the last two given back must be turned away.
        for (size_t i = 0; i < fit + 2; ++i) blocks.push_back(bc::take(k, bc::class_bytes(k)));
        for (void* b : blocks) bc::give(b, k);
        EXPECT_EQ(bc::kept(k), bc::KEPT_PER_CLASS);

        // Those kept are the first ones freed; the rest went back to the allocator.
        const std::set<void*> first(blocks.begin(), blocks.begin() + fit);
        std::vector<void*> again;
        for (size_t i = 0; i < fit; ++i) again.push_back(bc::take(k, bc::class_bytes(k)));
        // Compared as sets, because the blocks come back in reverse order.
        EXPECT_EQ(std::set<void*>(again.begin(), again.end()), first);
        EXPECT_EQ(bc::kept(k), 0u);
        for (void* b : again) bc::give(b, k);

        void* big = bc::take(bc::NO_CLASS, 3 * bc::class_bytes(k));
        bc::give(big, bc::NO_CLASS);
        EXPECT_EQ(bc::kept(bc::NO_CLASS), 0u);
        EXPECT_EQ(kept_in_all(), bc::KEPT_PER_CLASS);
    });
}

TEST(BlockCache, ABlockTakenOnOneThreadJoinsTheCacheOfTheThreadThatFreesIt) {
    void* made = nullptr;
    // This thread ends while the block is still in use, and the block must outlive it.
    on_fresh_thread([&] { made = bc::take(4, 1000); });
    on_fresh_thread([&] {
        bc::give(made, 4);
        EXPECT_EQ(bc::kept(4), bc::class_bytes(4));
        EXPECT_EQ(bc::take(4, 1024), made);
        bc::give(made, 4);
    });  // the thread's exit hands what it kept back to the allocator
}

TEST(BlockCache, ArraysAndMapsDroppedLeaveTheirBlocksForTheNextOnes) {
    on_fresh_thread([] {
        {
            engine::Array a = engine::Array::with_capacity(20);
            engine::Dictionary d;
            for (int i = 0; i < 40; ++i) d[i] = i;  // rows and index outgrow the block
        }
        const size_t kept = kept_in_all();
        EXPECT_GT(kept, 0u);
        {
            engine::Array a = engine::Array::with_capacity(20);
            // The new array took its block out of the cache, so less is kept while it lives.
            EXPECT_LT(kept_in_all(), kept);
        }
        EXPECT_EQ(kept_in_all(), kept);
    });
}
