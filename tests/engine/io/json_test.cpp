/*
 * Checks JSON in both directions: which Variant a text becomes, and the exact text a Variant is
 * written as. Parsing reports failure through a nil result and an error string, and does not log.
 * Since the text null also gives nil, only the error string tells the two apart, and the tests
 * look at both. Writing is compared character by character, so spacing, key order and number
 * format are all part of what is fixed here.
 */
#include "engine/io/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/log.h"

using engine::Array;
using engine::Dictionary;
using engine::JSON;
using engine::Variant;

TEST(JsonTest, NumbersKeepTheirKind) {
    struct Case {
        const char* text;
        Variant expected;
    };
    // A dot or an exponent makes a float, so 1e3 is 1000.0 and not the integer 1000. Without
    // either the number is an integer, which is why -0 loses its sign.
    const Case cases[] = {
        {"1", Variant(1)},
        {"-0", Variant(0)},
        {"1.0", Variant(1.0)},
        {"-2.5e-3", Variant(-0.0025)},
        {"1e3", Variant(1000.0)},
        {"9223372036854775807", Variant(INT64_MAX)},
        {"-9223372036854775808", Variant(INT64_MIN)},
        {"18446744073709551615", Variant(INT64_MAX)},  // clamped, still an integer
        {"true", Variant(true)},
        {"null", Variant()},
        {"\"a\\u00f1\\n\"", Variant("añ\n")},
        {" [ ] ", Variant(Array())},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a successful parse clears the error.
        std::string error = "stale";
        Variant v = JSON::parse(c.text, &error);
        // Compared on its own, so the test does not depend on whether == tells 1 from 1.0.
        EXPECT_EQ(v.type(), c.expected.type()) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
        EXPECT_EQ(error, "") << c.text;
    }
}

TEST(JsonTest, ObjectsKeepKeyOrderAndNesting) {
    // Written exactly as stringify writes it, without spaces, so it can be compared below. The
    // keys are not in alphabetical order, so sorting them by mistake would show.
    const char* text = R"({"zona":7,"a":{"y":[1,2.0,{"k":null}],"b":"x"},"m":[]})";
    Variant v = JSON::parse(text);
    ASSERT_TRUE(v.is_dictionary());
    Dictionary d = v.to_dictionary();
    EXPECT_EQ(d.keys(), (Array{"zona", "a", "m"}));
    Array y = d.get("a", {}).to_dictionary().get("y", {}).to_array();
    ASSERT_EQ(y.size(), 3u);
    EXPECT_TRUE(y[0].is_int());
    EXPECT_TRUE(y[1].is_float());
    EXPECT_TRUE(y[2].to_dictionary().has("k"));
    EXPECT_EQ(JSON::stringify(v), text);

    // A repeated key keeps its first place and its last value.
    EXPECT_EQ(JSON::stringify(JSON::parse(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
}

TEST(JsonTest, MalformedTextGivesNilAndAnError) {
    // Includes forms that lenient parsers accept: a trailing comma, NaN, a raw newline in a
    // string, a number as key, text after the first value. The last one holds a byte that is not
    // valid UTF-8.
    const char* bad[] = {"",           "{",       "[1,]", "{\"a\" 1}", "tru",           "1 2",
                         "{\"a\":1}}", "\"\\x\"", "NaN",  "[1,2",      "\"raw\nline\"", "{1:2}",
                         "\"\xff\""};
    engine::LogCapture log;
    for (const char* text : bad) {
        std::string error;
        EXPECT_TRUE(JSON::parse(text, &error).is_nil()) << text;
        EXPECT_NE(error, "") << text;
    }
    std::string error;
    // The stray bracket after the comma stands on the second line; lines are counted from 1.
    JSON::parse("[1,\n  2,]", &error);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_TRUE(log.lines().empty());  // callers warn with their own context
}

TEST(JsonTest, DepthIsLimited) {
    // nested(2) gives [[]]. Exactly MAX_DEPTH levels are accepted and one more is refused.
    auto nested = [](int depth) {
        return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
    };
    EXPECT_TRUE(JSON::parse(nested(JSON::MAX_DEPTH)).is_array());
    std::string error;
    EXPECT_TRUE(JSON::parse(nested(JSON::MAX_DEPTH + 1), &error).is_nil());
    EXPECT_NE(error.find("deeper"), std::string::npos);
    // Nothing is ever closed here, so the limit has to act on the way down, before deep recursion
    // can use up the stack.
    EXPECT_TRUE(JSON::parse(std::string(1000000, '[')).is_nil());
    EXPECT_TRUE(JSON::parse(std::string(1000000, '{')).is_nil());
}

TEST(JsonTest, StringifyWritesWhatReadsBackTheSame) {
    struct Case {
        Variant value;
        const char* text;
    };
    // JSON keys must be strings, so 5 is written as "5" and 1.5 as "1.5".
    Dictionary keys;
    keys.set(5, "int key");
    keys.set(1.5, "real key");
    // A whole float keeps its .0 so that it reads back as a float. NaN and raw bytes have no JSON
    // form and become null, and an invalid UTF-8 byte becomes the replacement character. Vector
    // parts are written with float precision: 0.1f gives 0.1, not the longer digits it has once
    // widened to double.
    const Case cases[] = {
        {Variant(3.0), "3.0"},
        {Variant(-0.1), "-0.1"},
        {Variant(1e300), "1e+300"},
        {Variant(42), "42"},
        {Variant(std::nan("")), "null"},
        {Variant(engine::Bytes{1}), "null"},
        {Variant("q\"b\\s\x01\t"), R"("q\"b\\s\u0001\t")"},
        {Variant("bad \xff byte"), R"("bad \ufffd byte")"},
        {Variant("ñ €"), "\"ñ €\""},
        {Variant(engine::Vector3(1.0f, 0.1f, -2.0f)), "[1.0,0.1,-2.0]"},
        {Variant(engine::Color(1, 0, 0.5f, 1)), "[1.0,0.0,0.5,1.0]"},
        {Variant(keys), R"({"5":"int key","1.5":"real key"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(JSON::stringify(c.value), c.text) << c.text;

    // Compared without tolerance: the text needs enough digits to give back the same double. 1.0 /
    // 3.0 would fail with only six.
    for (double d : {0.1, 1.0 / 3.0, 2.5e-8, 123456789.0, -1e-300}) {
        Variant back = JSON::parse(JSON::stringify(Variant(d)));
        EXPECT_TRUE(back.is_float());
        EXPECT_EQ(back.to_float(), d);
    }
}

TEST(JsonTest, StringifyIndentsAndSurvivesCycles) {
    Dictionary d;
    d.set("a", 1);
    d.set("list", Array{true, Dictionary()});
    // The indent string is repeated once per level, and an empty dictionary stays on one line.
    EXPECT_EQ(JSON::stringify(d, "  "), "{\n  \"a\": 1,\n  \"list\": [\n    true,\n    {}\n  ]\n}");

    Array self;
    self.push_back(1);
    // Arrays share their storage when copied, so this one now contains itself. The inner
    // occurrence is written as null, where following it would never end.
    self.push_back(self);
    Array shared{2};
    Array twice{shared, shared};  // seen twice, but not inside itself: written twice
    EXPECT_EQ(JSON::stringify(self), "[1,null]");
    EXPECT_EQ(JSON::stringify(twice), "[[2],[2]]");
    self.clear();  // breaks the reference cycle
}

TEST(JsonTest, SortedKeysGiveOneTextForEqualMaps) {
    // The same entries in another order, nested too; keys that are not strings sort by text.
    Dictionary a;
    a.set("mano", Array{"espada", 2});
    a.set("cabeza", Dictionary{{"z", 1}, {"b", 2}});
    a.set(10, "diez");
    Dictionary b;
    b.set(10, "diez");
    b.set("cabeza", Dictionary{{"b", 2}, {"z", 1}});
    b.set("mano", Array{"espada", 2});
    // Digits sort before letters, so 10 comes first. Arrays keep their order, since position
    // carries meaning there.
    const char* sorted = R"({"10":"diez","cabeza":{"b":2,"z":1},"mano":["espada",2]})";
    EXPECT_EQ(JSON::stringify(a, "", true), sorted);
    EXPECT_EQ(JSON::stringify(b, "", true), sorted);
    // Off by default: insertion order stays.
    EXPECT_EQ(JSON::stringify(a), R"({"mano":["espada",2],"cabeza":{"z":1,"b":2},"10":"diez"})");
    EXPECT_EQ(JSON::stringify(b, "  ", true), JSON::stringify(a, "  ", true));
}
