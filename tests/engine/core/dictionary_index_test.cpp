#include "engine/core/dictionary_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/variant.h"

using engine::Dictionary;
using engine::DictionaryIndex;
using engine::Variant;

namespace {

// Rows as a map keeps them, reduced to a key and the hash the index was given for it.
struct Rows {
    std::vector<int> keys;
    std::vector<size_t> hashes;
    DictionaryIndex index;
    int compared = 0;

    void add(int key, size_t h) {
        keys.push_back(key);
        hashes.push_back(h);
        index.place(keys.size() - 1, h);
    }
    int64_t find(int key, size_t h) {
        return index.find(h, [&](size_t i) {
            ++compared;
            return keys[i] == key;
        });
    }
    // As the map does when it erases or outgrows its index: built afresh over the rows.
    void rebuild(size_t room) {
        index.build(room);
        for (size_t i = 0; i < keys.size(); ++i) index.place(i, hashes[i]);
    }
};

size_t hash_of(uint32_t tag, size_t slot) {
    return size_t(tag) << 32 | slot;
}

}  // namespace

TEST(DictionaryIndex, IsSizedToStayAtMostHalfFull) {
    DictionaryIndex index;
    EXPECT_FALSE(index.active());
    EXPECT_EQ(index.slot_count(), 0u);
    const std::pair<size_t, size_t> cases[] = {{0, 32}, {12, 32}, {16, 32}, {17, 64}, {100, 256}};
    for (const auto& [room, slots] : cases) {
        index.build(room);
        EXPECT_TRUE(index.active());
        EXPECT_EQ(index.slot_count(), slots) << room;
        EXPECT_TRUE(index.fits(slots / 2)) << room;
        EXPECT_FALSE(index.fits(slots / 2 + 1)) << room;
    }
    index.reset();
    EXPECT_FALSE(index.active());
    EXPECT_EQ(index.slot_count(), 0u);
}

TEST(DictionaryIndex, FindsPlacedRowsAndRejectsOtherTagsWithoutComparing) {
    Rows r;
    r.index.build(16);
    for (int i = 0; i < 16; ++i) r.add(i * 10, hash_of(uint32_t(1000 + i), size_t(i * 7)));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.find(i * 10, r.hashes[size_t(i)]), i);

    r.compared = 0;
    // Home slots taken by rows of other tags (one at the table's end), and an empty one.
    EXPECT_EQ(r.find(-1, hash_of(5, 7)), -1);
    EXPECT_EQ(r.find(-1, hash_of(5, 31)), -1);
    EXPECT_EQ(r.find(-1, hash_of(5, 1)), -1);
    EXPECT_EQ(r.compared, 0);
}

TEST(DictionaryIndex, CollidingHashesProbeOnAndWrapAround) {
    Rows r;
    r.index.build(16);
    // Three keys of one whole hash in the last slot, then one more of another tag there: they
    // spill over the table's end into its first slots.
    const size_t same = hash_of(7, 31);
    r.add(1, same);
    r.add(2, same);
    r.add(3, same);
    r.add(4, hash_of(8, 31));
    r.add(5, hash_of(9, 0));  // its home slot is taken by the spill
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(r.find(k, r.hashes[size_t(k - 1)]), k - 1) << k;

    // Rows of the same whole hash are told apart by the comparison alone.
    r.compared = 0;
    EXPECT_EQ(r.find(3, same), 2);
    EXPECT_EQ(r.compared, 3);
    r.compared = 0;
    EXPECT_EQ(r.find(6, same), -1);
    EXPECT_EQ(r.compared, 3);
}

TEST(DictionaryIndex, LongestRunCountsTakenSlotsInARowAcrossTheEnd) {
    EXPECT_EQ(DictionaryIndex().longest_run(), 0u);
    const struct {
        std::vector<size_t> slots;  // home slots, in a table of 32
        size_t longest;
    } cases[] = {
        {{}, 0},
        {{3, 9, 20}, 1},
        {{4, 4, 4, 10, 11}, 3},
        {{4, 5, 6, 7, 5}, 5},         // a home inside a run extends it
        {{30, 30, 30, 0, 1, 16}, 5},  // the run wraps: 30 31 0 1 2
    };
    for (const auto& c : cases) {
        Rows r;
        r.index.build(16);
        for (size_t slot : c.slots) r.add(int(r.keys.size()), hash_of(1, slot));
        EXPECT_EQ(r.index.longest_run(), c.longest) << c.slots.size();
    }
}

TEST(DictionaryIndex, RebuiltOverFewerOrMoreRowsFindsExactlyThose) {
    Rows r;
    r.index.build(16);
    for (int i = 0; i < 16; ++i) r.add(i, hash_of(uint32_t(i), size_t(i * 3)));
    EXPECT_FALSE(r.index.fits(17));

    // Grown: a larger table, the same rows.
    r.rebuild(40);
    EXPECT_EQ(r.index.slot_count(), 128u);
    for (int i = 16; i < 40; ++i) r.add(i, hash_of(uint32_t(i), size_t(i * 3)));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(r.find(i, r.hashes[size_t(i)]), i) << i;

    // Erased: row 5 leaves and the rows after it move up one, as in the map.
    r.keys.erase(r.keys.begin() + 5);
    r.hashes.erase(r.hashes.begin() + 5);
    r.rebuild(r.keys.size());
    EXPECT_EQ(r.find(5, hash_of(5, 15)), -1);
    for (int i = 6; i < 40; ++i) EXPECT_EQ(r.find(i, r.hashes[size_t(i - 1)]), i - 1) << i;
}

TEST(DictionaryIndex, AMapFindsItsKeysAcrossTheSizeWhereItKeepsAnIndex) {
    // Grown past that size, shrunk below it, grown again; erasing and reserving along the way.
    Dictionary d;
    for (int i = 0; i < 30; ++i) d["k" + std::to_string(i)] = i;
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(d.erase("k" + std::to_string(i))) << i;
    EXPECT_EQ(d.size(), 5u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(d.has("k" + std::to_string(i)), i >= 25) << i;
    d.reserve(200);
    for (int i = 100; i < 200; ++i) d[i] = i;
    EXPECT_FALSE(d.erase(Variant("k3")));
    EXPECT_TRUE(d.erase(Variant(150)));
    EXPECT_EQ(d.size(), 104u);
    for (int i = 100; i < 200; ++i) EXPECT_EQ(d.get(i, -1), Variant(i == 150 ? -1 : i)) << i;
    EXPECT_EQ(d.get("k29", -1), Variant(29));
    EXPECT_EQ(d.keys()[0], Variant("k25"));
}
