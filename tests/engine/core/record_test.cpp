/*
 * Reads loosely typed values through helpers that take a fallback, or give an empty container,
 * when the kind does not fit. The same rules are checked on bare values and on dictionary entries,
 * where a missing key acts like a wrong kind.
 */
#include "engine/core/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::Array;
using engine::Dictionary;
using engine::Variant;
namespace record = engine::record;

TEST(Record, IntegersTakeWholeRealsAndNothingElse) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        // The fallback -1 is no case's valid result, so it marks a refusal. -2^63 is exactly
        // INT64_MIN and fits, while 2^63 is one past INT64_MAX.
        Variant v;
        int64_t want;
    } cases[] = {
        {Variant(int64_t(42)), 42},
        {Variant(3.0), 3},
        {Variant(-0.0), 0},
        {Variant(-9223372036854775808.0), INT64_MIN},
        {Variant(9223372036854775808.0), -1},  // 2^63 does not fit
        {Variant(3.7), -1},                    // never truncated
        {Variant(std::nan("")), -1},
        {Variant(inf), -1},
        {Variant(true), -1},
        {Variant("7"), -1},
        {Variant(), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(record::integer(c.v, -1), c.want) << c.v.to_string();
}

TEST(Record, RealsTextsListsAndMaps) {
    EXPECT_EQ(record::real(Variant(int64_t(2)), -1), 2.0);
    EXPECT_EQ(record::real(Variant(2.5), -1), 2.5);
    // NaN is a real by kind, yet it is refused like a text.
    EXPECT_EQ(record::real(Variant(std::nan("")), -1), -1.0);
    EXPECT_EQ(record::real(Variant("2.5"), -1), -1.0);
    EXPECT_EQ(record::text(Variant("hola"), "x"), "hola");
    EXPECT_EQ(record::text(Variant(int64_t(1)), "x"), "x");

    Array items;
    items.push_back(Variant(int64_t(1)));
    Dictionary d{{"n", 5.0}, {"s", "abc"}, {"l", items}, {"m", Dictionary{{"k", 1}}}, {"bad", "1"}};
    EXPECT_EQ(record::integer(d, "n", 0), 5);
    // Text holding digits is not parsed, so the fallback comes back.
    EXPECT_EQ(record::integer(d, "bad", 9), 9);
    EXPECT_EQ(record::integer(d, "missing", 9), 9);
    EXPECT_EQ(record::text(d, "s"), "abc");
    EXPECT_EQ(record::text(d, "missing", "def"), "def");
    EXPECT_TRUE(record::list(d, "l").same_ref(items)) << "the record's own list, not a copy";
    EXPECT_TRUE(record::list(d, "s").empty());
    EXPECT_EQ(record::integer(record::map(d, "m"), "k"), 1);
    EXPECT_TRUE(record::map(d, "l").empty());
    EXPECT_TRUE(record::map(Variant()).empty());
}
