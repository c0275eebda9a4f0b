#include "engine/core/variant.h"

#include <gtest/gtest.h>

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
