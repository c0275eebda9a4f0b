#include "engine/core/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using engine::Array;
using engine::Dictionary;
using engine::Variant;

TEST(Variant, KindsStayDistinct) {
    EXPECT_EQ(Variant(1).type(), Variant::INT);
    EXPECT_EQ(Variant(1.0).type(), Variant::FLOAT);
    EXPECT_NE(Variant(1), Variant(1.0));
    EXPECT_EQ(Variant("a"), Variant(std::string("a")));
    EXPECT_EQ(Variant().type(), Variant::NIL);
    // Lenient conversions between numbers, zero for the rest.
    EXPECT_EQ(Variant(2.9).to_int(), 2);
    EXPECT_DOUBLE_EQ(Variant(3).to_float(), 3.0);
    EXPECT_EQ(Variant("x").to_int(), 0);
    EXPECT_EQ(Variant(1e300).to_int(), INT64_MAX);
}

TEST(Variant, TextForms) {
    struct Case {
        Variant v;
        const char* text;
    } cases[] = {
        {Variant(5), "5"},
        {Variant(2.5), "2.5"},
        {Variant(3.0), "3.0"},
        {Variant(true), "true"},
        {Variant("hola"), "hola"},
        {Variant(Array{1, "a"}), "[1, \"a\"]"},
        {Variant(Dictionary{{"k", 1.5}}), "{\"k\": 1.5}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.to_string(), c.text);
}

TEST(Array, CopiesShareOneList) {
    Array a{1, 2};
    Variant held = a;
    Array b = held.to_array();
    b.push_back(3);
    EXPECT_EQ(a.size(), 3u);
    Array c = a.duplicate();
    c.push_back(4);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.get(7, "def"), Variant("def"));
    EXPECT_EQ(a.get(-1, 0), Variant(0));
}

TEST(Dictionary, KeepsInsertionOrderAndSharesReference) {
    Dictionary d;
    const char* keys[] = {"zeta", "alfa", "mu", "beta"};
    for (int i = 0; i < 4; ++i) d[keys[i]] = i;
    int i = 0;
    for (const auto& e : d) EXPECT_EQ(e.first, Variant(keys[i++]));

    Variant v = d;
    v.to_dictionary()["nuevo"] = true;
    EXPECT_TRUE(d.has("nuevo"));
    EXPECT_EQ(d.get("falta", 9), Variant(9));

    // Replacing a value keeps its place; erasing closes the gap.
    d.set("alfa", 100);
    d.erase("zeta");
    EXPECT_EQ(d.keys(), (Array{"alfa", "mu", "beta", "nuevo"}));
}

TEST(Dictionary, AnyVariantIsAKeyAndKindsDiffer) {
    Dictionary d;
    d[1] = "int";
    d[1.0] = "real";
    d[Array{1, 2}] = "list";
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(d.get(1, ""), Variant("int"));
    EXPECT_EQ(d.get(1.0, ""), Variant("real"));
    EXPECT_EQ(d.get(Array{1, 2}, ""), Variant("list"));
}

TEST(Dictionary, LargeMapsStayOrderedAndFindable) {
    // Past the size where a hash index is built, including erase and re-insert.
    Dictionary d;
    for (int i = 0; i < 100; ++i) d[std::to_string(99 - i)] = i;
    d.erase("50");
    d["50"] = -1;
    EXPECT_EQ(d.size(), 100u);
    EXPECT_EQ(d.get("0", 0), Variant(99));
    EXPECT_EQ(d.keys()[0], Variant("99"));
    EXPECT_EQ(d.keys()[99], Variant("50"));
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(d.has(std::to_string(i))) << i;
}

TEST(Dictionary, DeepDuplicateIsIndependent) {
    Dictionary inner{{"n", 1}};
    Dictionary outer{{"inner", inner}};
    Dictionary shallow = outer.duplicate();
    Dictionary deep = outer.duplicate(true);
    inner["n"] = 2;
    EXPECT_EQ(shallow.get("inner", {}).to_dictionary().get("n", 0), Variant(2));
    EXPECT_EQ(deep.get("inner", {}).to_dictionary().get("n", 0), Variant(1));
    EXPECT_EQ(outer, shallow);
}

TEST(Dictionary, TextKeyLookupAgreesWithVariantKeys) {
    // Below and past the size where the hash index is built.
    for (int n : {3, 40}) {
        Dictionary d;
        for (int i = 0; i < n; ++i) d["k" + std::to_string(i)] = i;
        d[""] = "empty";
        d[7] = "seven";
        d.entry_for_text("k1") = "found";
        d.entry_for_text("") = "again";
        EXPECT_TRUE(d.entry_for_text("7").is_nil()) << n;  // not the integer key
        d.entry_for_text("nuevo") = 1;
        EXPECT_EQ(d.size(), size_t(n + 4)) << n;
        EXPECT_EQ(d.get("k1", 0), Variant("found")) << n;
        EXPECT_EQ(d.get("", 0), Variant("again")) << n;
        EXPECT_EQ(d.get(7, 0), Variant("seven")) << n;
        EXPECT_EQ(d.keys().back(), Variant("nuevo")) << n;
        EXPECT_TRUE(d.has("7")) << n;
    }
    // The text may live in one of the map's own values (short: stored in place) while the map
    // grows to take it.
    Dictionary d = Dictionary::with_capacity(1);
    d["a"] = std::string(10, 'x');
    Variant& added = d.entry_for_text(*d.get("a", "").as_string());
    added = 1;
    EXPECT_EQ(d.get(std::string(10, 'x'), 0), Variant(1));
}

TEST(Array, ListsMadeOnOneThreadAreFreedOnAnother) {
    // Freed blocks are kept per thread for reuse; one made elsewhere must be as good.
    std::vector<Variant> made;
    std::thread maker([&] {
        for (int i = 0; i < 200; ++i) {
            Dictionary d = Dictionary::with_capacity(size_t(i % 20));
            for (int k = 0; k < i % 20 + 1; ++k) d[k] = Array{i, std::string(30, char('a' + k))};
            made.push_back(d);
        }
    });
    maker.join();
    for (int round = 0; round < 3; ++round) {
        std::vector<Variant> mine;
        for (int i = 0; i < 200; ++i) mine.push_back(made[size_t(i)].duplicate(true));
        made.swap(mine);
    }
    for (int i = 0; i < 200; ++i) {
        const Dictionary* d = made[size_t(i)].as_dictionary();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->size(), size_t(i % 20 + 1));
        EXPECT_EQ(d->get(0, {}), Variant(Array{i, std::string(30, 'a')}));
    }
}

namespace {

// Families of keys that an unmixed hash puts in one slot of the index.
double real_with_bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
float float_with_bits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
const struct {
    const char* name;
    Variant (*key)(int64_t k);
} HOSTILE_KEYS[] = {
    {"ints differing above bit 24", [](int64_t k) { return Variant(k << 24); }},
    {"ints differing above bit 32", [](int64_t k) { return Variant(k << 32); }},
    {"multiples of the table size", [](int64_t k) { return Variant(k * 262144); }},
    {"reals differing in low mantissa bits",
     [](int64_t k) { return Variant(real_with_bits(0x3FF0000000000000ULL + uint64_t(k))); }},
    {"reals differing in high bits",
     [](int64_t k) { return Variant(real_with_bits(uint64_t(k) << 44)); }},
    {"vectors differing in low bits",
     [](int64_t k) {
         return Variant(engine::Vector3(1.0f, 1.0f, float_with_bits(0x3F800000u + uint32_t(k))));
     }},
    {"colours differing in one channel",
     [](int64_t k) {
         return Variant(engine::Color(0, 0, 0, float_with_bits(0x3F800000u + uint32_t(k))));
     }},
    {"texts differing in one byte pair",
     [](int64_t k) {
         return Variant(std::string(40, 'a') + char(k & 0xFF) + char(k >> 8 & 0xFF) +
                        char(k >> 16));
     }},
};

}  // namespace

TEST(Dictionary, HostileKeyFamiliesSpreadOverTheIndex) {
    constexpr int64_t N = 100000;
    for (const auto& family : HOSTILE_KEYS) {
        Dictionary d;
        for (int64_t k = 0; k < N; ++k) d[family.key(k)] = k;
        ASSERT_EQ(d.size(), size_t(N)) << family.name;
        // Spread keys give runs of a few dozen slots at most; one slot for all gives N.
        EXPECT_LT(d.longest_probe(), 200u) << family.name;
        for (int64_t k = 0; k < N; k += 997) EXPECT_EQ(d.get(family.key(k), -1), Variant(k));
    }
}

TEST(Dictionary, AllNaNKeysAreOneKey) {
    const double nans[] = {std::nan(""), -std::nan(""), real_with_bits(0x7FF0000000000001ULL),
                           real_with_bits(0xFFFFFFFFFFFFFFFFULL)};
    for (size_t room : {size_t(0), size_t(100000)}) {  // without and with an index
        Dictionary d = Dictionary::with_capacity(room);
        for (int i = 0; i < 20; ++i) d[double(i)] = i;
        for (int k = 0; k < 100000; ++k) d[nans[k % 4]] = k;
        EXPECT_EQ(d.size(), 21u) << room;
        EXPECT_EQ(d.get(std::nan(""), -1), Variant(99999)) << room;
        EXPECT_EQ(d.keys()[20].type(), Variant::FLOAT);
        EXPECT_LT(d.longest_probe(), 200u);
    }
    // The same rule inside vectors and colours, and for -0.0 and 0.0.
    const float fnan = std::nanf("");
    EXPECT_EQ(Variant(engine::Vector2(fnan, 1)), Variant(engine::Vector2(-fnan, 1)));
    EXPECT_EQ(Variant(engine::Color(0, fnan, 0)), Variant(engine::Color(0, fnan, 0)));
    EXPECT_NE(Variant(engine::Vector2(fnan, 1)), Variant(engine::Vector2(fnan, 2)));
    EXPECT_EQ(Variant(-0.0).hash(), Variant(0.0).hash());
    EXPECT_EQ(Variant(engine::Vector3(-0.0f, fnan, 1)).hash(),
              Variant(engine::Vector3(0.0f, -fnan, 1)).hash());
    Dictionary d;
    d[Array{std::nan(""), 1}] = 1;
    d[Array{std::nan(""), 1}] = 2;
    EXPECT_EQ(d.size(), 1u);
    // Kinds stay apart: an int and a real of the same number, a text and bytes of the same bytes.
    EXPECT_NE(Variant(1).hash(), Variant(1.0).hash());
    EXPECT_NE(Variant("ab").hash(), Variant(engine::Bytes{'a', 'b'}).hash());
}

namespace {

// A map whose 11 keys are maps one level down, alike but for their deepest number (the ten
// others' numbers are 1000 * depth + j, never a last given from above): comparing two such keys
// row by row walks both nearly whole for every pair of rows, level after level.
Variant near_alike(int depth, int64_t last) {
    if (depth == 0) return Variant(last);
    Dictionary d;
    for (int64_t j = 0; j < 10; ++j) d[near_alike(depth - 1, 1000 * depth + j)] = 0;
    d[near_alike(depth - 1, last)] = 0;
    return d;
}

}  // namespace

TEST(Dictionary, KeysAlikeDeepInsideAreToldApartWithoutComparingEveryRow) {
    // Five levels: some 160k numbers a key. Without hashes first, each of the small maps that
    // hold them compares its keys row against row; it does not finish in any sensible while.
    const Variant a = near_alike(5, 10), b = near_alike(5, 11);
    Dictionary d;
    d[a] = 1;
    d[b] = 2;
    d[near_alike(5, 10)] = 3;
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(d.get(a, 0), Variant(3));
    EXPECT_NE(a, b);
    EXPECT_EQ(a, near_alike(5, 10));
}
