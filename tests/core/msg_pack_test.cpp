/*
 * Pins down a MessagePack codec from both sides: the exact bytes pack() writes, the values
 * unpack() gives back, and what both do at the limits of size and depth and on broken input.
 * Frames are written as hex text and decoded trees are compared with same(), which also demands
 * equal kinds and equal map order. A LogCapture is opened before the calls whose warnings matter,
 * because silence on good input is checked as well as the warning on bad input. The last tests
 * leave the tables behind: recorded frames must encode back to the same bytes, and a Node script
 * exchanges files with the JavaScript codec. Those two skip when what they need is absent.
 */
#include "core/msg_pack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/support/test_env.h"

using engine::Array;
using engine::Bytes;
using engine::Dictionary;
using engine::LogCapture;
using engine::Variant;
using tolvane::MsgPack;

namespace {

// Never given to printf: malformed() swaps the %d for the frame's length to get the exact line
// expected in the log.
const char* const MALFORMED = "[MsgPack] Trama mal formada (%d bytes).";

// Reads two digits at a time and skips spaces between pairs. The test i + 1 < size() avoids
// subtracting from an unsigned size, so empty text gives no bytes; a lone last digit would be
// ignored.
Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Used for failure messages only, hence the limit: a frame of 65541 bytes shows its first 24 and
// then dots. The buffer holds two digits, a space and the terminator.
std::string to_hex(const Bytes& bytes, size_t limit = 24) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
        out += buf;
    }
    if (bytes.size() > limit) out += "...";
    return out;
}

std::string malformed(size_t n) {
    std::string s = MALFORMED;
    return s.replace(s.find("%d"), 2, std::to_string(n));
}

// The letter x is byte 78, the one that follows the length in the expected heads.
Variant text(size_t n) {
    return Variant(std::string(n, 'x'));
}
Variant blob(size_t n) {
    return Variant(Bytes(n, 0xAB));
}
// resize() fills the array with nil values, each of which is one C0 byte on the wire, so the
// encoded size is the header plus n.
Variant nils(size_t n) {
    Array a;
    a.resize(n);
    return a;
}
// Keys run from 0 to n - 1 with nil values. While keys stay under 128 an entry takes two bytes: 15
// entries make 1 + 30 = 31 bytes, and 16 make 3 + 32 = 35.
Variant int_map(size_t n) {
    Dictionary d;
    for (size_t i = 0; i < n; ++i) d[int64_t(i)] = Variant();
    return d;
}
// The innermost empty array counts as a level, so the loop starts at 1. Three levels are written
// 91 91 90, one byte for each.
Variant nested_arrays(int levels) {
    Variant v = Array();
    for (int i = 1; i < levels; ++i) v = Array{v};
    return v;
}

// Variant's own == ignores the order of map entries; the wire must keep it.
testing::AssertionResult same(const Variant& a, const Variant& b, const std::string& at = "$") {
    // Kinds are compared first, so the integer 1 and the real 1.0 differ. It also means that once
    // a is an array or a map, b is one too and its pointer can be dereferenced below.
    if (a.type() != b.type()) {
        return testing::AssertionFailure() << at << ": kind " << Variant::type_name(a.type())
                                           << " vs " << Variant::type_name(b.type());
    }
    if (const Array* x = a.as_array()) {
        const Array& y = *b.as_array();
        if (x->size() != y.size()) return testing::AssertionFailure() << at << ": size differs";
        for (size_t i = 0; i < x->size(); ++i) {
            // The path grows with each step down, so a failure names the exact place, such as
            // $[0].stats.
            auto r = same((*x)[i], y[i], at + "[" + std::to_string(i) + "]");
            if (!r) return r;
        }
        return testing::AssertionSuccess();
    }
    if (const Dictionary* x = a.as_dictionary()) {
        const Dictionary& y = *b.as_dictionary();
        if (x->size() != y.size()) return testing::AssertionFailure() << at << ": size differs";
        // Both maps are walked in step, which is what makes order count. The sizes were found
        // equal above, so j cannot run past the end.
        auto j = y.begin();
        for (auto i = x->begin(); i != x->end(); ++i, ++j) {
            std::string key = i->first.to_string();
            auto r = same(i->first, j->first, at + " key " + key);
            if (!r) return r;
            r = same(i->second, j->second, at + "." + key);
            if (!r) return r;
        }
        return testing::AssertionSuccess();
    }
    if (a == b) return testing::AssertionSuccess();
    return testing::AssertionFailure() << at << ": " << a.to_string() << " vs " << b.to_string();
}

// Binary mode keeps every byte as it is. A file that cannot be opened gives empty Bytes rather
// than an error, and the test of recorded frames takes that as its sign to skip.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The table goes by edges: the last value of one form, then the first of the next. 127 is the
// single byte 7F and 128 needs CC 80. Positive integers take the unsigned codes, so even the
// largest int64 starts with CF, while D3 is left for negative ones.
TEST(MsgPack, WritesTheSmallestFormOfEachValue) {
    // head: the first bytes; size: the whole encoding when longer than head.
    struct Case {
        Variant value;
        const char* head;
        size_t size = 0;
    } cases[] = {
        {Variant(), "C0"},
        {false, "C2"},
        {true, "C3"},
        {0, "00"},
        {127, "7F"},
        {128, "CC 80"},
        {255, "CC FF"},
        {256, "CD 01 00"},
        {300, "CD 01 2C"},
        {65535, "CD FF FF"},
        {65536, "CE 00 01 00 00"},
        {int64_t(4294967295LL), "CE FF FF FF FF"},
        {int64_t(4294967296LL), "CF 00 00 00 01 00 00 00 00"},
        {std::numeric_limits<int64_t>::max(), "CF 7F FF FF FF FF FF FF FF"},
        {-1, "FF"},
        {-32, "E0"},
        {-33, "D0 DF"},
        {-128, "D0 80"},
        {-129, "D1 FF 7F"},
        {-32768, "D1 80 00"},
        {-32769, "D2 FF FF 7F FF"},
        {int64_t(-2147483648LL), "D2 80 00 00 00"},
        {int64_t(-2147483649LL), "D3 FF FF FF FF 7F FF FF FF"},
        {std::numeric_limits<int64_t>::min(), "D3 80 00 00 00 00 00 00 00"},
        // Reals stay 8-byte doubles even when whole or small enough for 4 bytes.
        {1.0, "CB 3F F0 00 00 00 00 00 00"},
        {0.0, "CB 00 00 00 00 00 00 00 00"},
        {-0.0, "CB 80 00 00 00 00 00 00 00"},
        {1.5f, "CB 3F F8 00 00 00 00 00 00"},
        {"", "A0"},
        {"ñ", "A2 C3 B1"},  // length in bytes, not letters
        {text(31), "BF 78", 32},
        {text(32), "D9 20 78", 34},
        {text(255), "D9 FF 78", 257},
        {text(256), "DA 01 00 78", 259},
        {text(65535), "DA FF FF 78", 65538},
        {text(65536), "DB 00 01 00 00 78", 65541},
        {Bytes(), "C4 00"},
        {blob(255), "C4 FF AB", 257},
        {blob(256), "C5 01 00 AB", 259},
        {blob(65535), "C5 FF FF AB", 65538},
        {blob(65536), "C6 00 01 00 00 AB", 65541},
        {Array(), "90"},
        {nils(15), "9F C0", 16},
        {nils(16), "DC 00 10 C0", 19},
        {nils(65535), "DC FF FF C0", 65538},
        {nils(65536), "DD 00 01 00 00 C0", 65541},
        {Dictionary(), "80"},
        {int_map(15), "8F 00 C0 01 C0", 31},
        {int_map(16), "DE 00 10 00 C0", 35},
        {Dictionary{{1, "a"}, {true, Variant()}, {2.5, Array{}}},
         "83 01 A1 61 C3 C0 CB 40 04 00 00 00 00 00 00 90"},
        {engine::Vector2(1.0f, -2.0f), "92 CB 3F F0 00 00 00 00 00 00 CB C0 00 00 00 00 00 00 00"},
        {engine::Vector3(1.0f, 2.0f, 3.0f),
         "93 CB 3F F0 00 00 00 00 00 00 CB 40 00 00 00 00 00 00 00 CB 40 08 00 00 00 00 00 00"},
        {Dictionary{{"event", "heartbeat"}, {"data", Dictionary()}},
         "82 A5 65 76 65 6E 74 A9 68 65 61 72 74 62 65 61 74 A4 64 61 74 61 80"},
    };
    MsgPack codec;
    LogCapture log;
    for (const Case& c : cases) {
        Bytes head = hex(c.head);
        Bytes got = codec.pack(c.value);
        size_t size = c.size ? c.size : head.size();
        // This has to be an ASSERT: the next line takes head.size() bytes from got and would read
        // past its end if the encoding were shorter.
        ASSERT_GE(got.size(), head.size()) << c.head;
        EXPECT_EQ(Bytes(got.begin(), got.begin() + long(head.size())), head)
            << c.head << " got " << to_hex(got);
        // The length catches errors beyond the head. For a text of 256 it is three bytes of header
        // plus 256, 259 in all.
        EXPECT_EQ(got.size(), size) << c.head;
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST(MsgPack, WritesBigMapsWithFourByteCounts) {
    MsgPack codec;
    for (size_t n : {size_t(65535), size_t(65536)}) {
        Bytes got = codec.pack(int_map(n));
        // 65535 is the last count that fits in the two bytes after DE; one more entry moves the
        // map to DF and four bytes. Both heads go on with the entries 0 and 1, each followed by
        // its nil.
        Bytes head = n == 65535 ? hex("DE FF FF 00 C0 01 C0") : hex("DF 00 01 00 00 00 C0 01 C0");
        EXPECT_EQ(Bytes(got.begin(), got.begin() + long(head.size())), head) << n;
        EXPECT_TRUE(same(codec.unpack(got), int_map(n)));
    }
}

TEST(MsgPack, QuaternionGoesAsFourReals) {
    // The constructor takes w first but the wire has it last: the four reals below are 0.25, -1, 2
    // and 0.5.
    engine::Quaternion q(0.5f, 0.25f, -1.0f, 2.0f);  // w, x, y, z
    LogCapture log;
    Bytes got = MsgPack().pack(Variant(q));
    EXPECT_EQ(got, hex("94 CB 3F D0 00 00 00 00 00 00 CB BF F0 00 00 00 00 00 00 "
                       "CB 40 00 00 00 00 00 00 00 CB 3F E0 00 00 00 00 00 00"));
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
}

TEST(MsgPack, UnwritableValuesGoAsNilWithOneWarningEach) {
    MsgPack codec;
    LogCapture log;
    // Only the value that cannot be written turns into C0. Its key, its neighbours and the counts
    // stay, so the map still announces four entries and the inner list two.
    Dictionary payload{{"c", engine::Color(1, 0, 0)},
                       {"n", 1},
                       {"o", engine::ObjectHandle{}},
                       {"l", Array{engine::Color(), 2}}};
    EXPECT_EQ(codec.pack(payload), hex("84 A1 63 C0 A1 6E 01 A1 6F C0 A1 6C 92 C0 02"));
    // Warnings come in the order of writing, one for each value and not one for each kind: 11 for
    // a Color, 12 for the ObjectHandle, and 11 again for the Color inside the list.
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"[MsgPack] Tipo no serializable (11); se envía nil.",
                                        "[MsgPack] Tipo no serializable (12); se envía nil.",
                                        "[MsgPack] Tipo no serializable (11); se envía nil."}));
}

TEST(MsgPack, CyclesAndTooDeepNestingGoAsNil) {
    const std::string warning = "[MsgPack] Anidamiento de más de 64 niveles o ciclo; se envía nil.";
    MsgPack codec;
    {
        LogCapture log;
        Array self{1};
        // Copies of an Array share their contents, so this puts the array inside itself, and the
        // map below does the same. The outer level is written in full and the way back into it
        // becomes C0.
        self.push_back(self);
        Dictionary map{{"a", 1}};
        map["yo"] = map;
        EXPECT_EQ(codec.pack(self), hex("92 01 C0"));
        EXPECT_EQ(codec.pack(map), hex("82 A1 61 01 A2 79 6F C0"));
        EXPECT_EQ(log.count(warning), 2u);
        self.clear();  // break the cycles so the test does not leak
        map.clear();
    }
    {
        // One array held twice is shared, not cyclic.
        LogCapture log;
        // Only a container that is still being written counts as a cycle. This one is finished
        // before it appears again, so it is written out twice.
        Array shared{1};
        EXPECT_EQ(codec.pack(Array{shared, shared}), hex("92 91 01 91 01"));
        EXPECT_TRUE(log.lines().empty());
    }
    {
        LogCapture log;
        // MAX_DEPTH itself is allowed, by the writer and by the reader; the first level beyond it
        // is the one that fails.
        Bytes deepest = codec.pack(nested_arrays(MsgPack::MAX_DEPTH));
        EXPECT_TRUE(log.lines().empty());
        EXPECT_TRUE(same(codec.unpack(deepest), nested_arrays(MsgPack::MAX_DEPTH)));
        Bytes over = codec.pack(nested_arrays(MsgPack::MAX_DEPTH + 1));
        // The levels within the limit each leave one byte, 91, and the one too many leaves a C0 in
        // place of its array. With a limit of 64 that makes 65 bytes.
        EXPECT_EQ(over.size(), size_t(MsgPack::MAX_DEPTH) + 1);
        EXPECT_EQ(over.back(), 0xC0);
        EXPECT_EQ(log.count(warning), 1u);
    }
}

// The reader accepts more than the writer produces: longer forms than needed, such as D9 03 for a
// text of three bytes, and four-byte reals, which come back as ordinary reals.
TEST(MsgPack, ReadsEveryTypeCode) {
    struct Case {
        const char* bytes;
        Variant value;
    } cases[] = {
        {"00", 0},
        {"7F", 127},
        {"E0", -32},
        {"FF", -1},
        {"CC FF", 255},
        {"CD FF FF", 65535},
        {"CE FF FF FF FF", int64_t(4294967295LL)},
        {"CF 00 00 00 01 00 00 00 00", int64_t(4294967296LL)},
        {"CF FF FF FF FF FF FF FF FF", -1},  // above the signed range wraps
        {"D3 FF FF FF FF FF FF FF FE", -2},
        {"D0 80", -128},
        {"D0 7F", 127},
        {"D1 80 00", -32768},
        {"D2 80 00 00 00", int64_t(-2147483648LL)},
        {"CA 3F C0 00 00", 1.5},
        {"CB 3F F0 00 00 00 00 00 00", 1.0},
        {"C0", Variant()},
        {"C2", false},
        {"C3", true},
        {"C4 00", Bytes()},
        {"C4 02 01 02", Bytes{1, 2}},
        {"C5 00 01 AA", Bytes{0xAA}},
        {"C6 00 00 00 01 AA", Bytes{0xAA}},
        {"A0", ""},
        {"A3 61 62 63", "abc"},
        {"D9 03 61 62 63", "abc"},
        {"DA 00 03 61 62 63", "abc"},
        {"DB 00 00 00 03 61 62 63", "abc"},
        {"A2 FF FE", std::string("\xFF\xFE")},  // invalid UTF-8 kept byte for byte
        {"92 01 A1 61", Array{1, "a"}},
        {"DC 00 02 01 02", Array{1, 2}},
        {"DD 00 00 00 01 C0", Array{Variant()}},
        {"91 01 02", Array{1}},  // the trailing byte is ignored
        // Integers with more bytes after them than their own, and at the very end.
        {"99 CC FF CD FF FF CE FF FF FF FF D0 80 D1 80 00 D2 80 00 00 00 "
         "CF FF FF FF FF FF FF FF FF D3 FF FF FF FF FF FF FF FE D1 7F FF",
         Array{255, 65535, int64_t(4294967295LL), -128, -32768, int64_t(-2147483648LL), -1, -2,
               32767}},
        {"81 A1 61 01", Dictionary{{"a", 1}}},
        {"DE 00 01 01 C3", Dictionary{{1, true}}},
        {"DF 00 00 00 01 91 01 80", Dictionary{{Array{1}, Dictionary()}}},
    };
    MsgPack codec;
    LogCapture log;
    for (const Case& c : cases) {
        EXPECT_TRUE(same(codec.unpack(hex(c.bytes)), c.value)) << c.bytes;
    }
    // Silence covers the odd cases of the table too: the trailing byte, the wrapped integer and
    // the invalid UTF-8 give no warning.
    EXPECT_TRUE(log.lines().empty());
}

TEST(MsgPack, DecodedMapsKeepWireOrderAndTheLastValueOfARepeatedKey) {
    MsgPack codec;
    // Four entries are announced and three remain. The second zeta replaces the value with 4 but
    // keeps the place of the first, ahead of alfa.
    Variant got =
        codec.unpack(hex("84 A4 7A 65 74 61 01 A4 61 6C 66 61 02 A2 6D 75 03 A4 7A 65 74 61 04"));
    EXPECT_TRUE(same(got, Dictionary{{"zeta", 4}, {"alfa", 2}, {"mu", 3}}));
}

TEST(MsgPack, RepeatedKeysMatchWhateverTheirFormAndMapSize) {
    // Short text keys are looked up straight from the wire, others through a decoded key; both
    // must land on the same entry, in small maps and in indexed ones.
    Bytes big = hex("DE 00 0E");
    Dictionary want;
    for (int i = 0; i < 13; ++i) {
        std::string key = "k" + std::to_string(i);
        // A0 plus the length is the header of a short text, good for up to 31 bytes; these keys
        // have two or three.
        big.push_back(uint8_t(0xA0 | key.size()));
        big.insert(big.end(), key.begin(), key.end());
        // Below 128 an integer is its own encoding, so the counter can be written as it is.
        big.push_back(uint8_t(i));
        want[key] = i;
    }
    Bytes again = hex("D9 02 6B 30 C3");  // "k0" again, as str 8
    big.insert(big.end(), again.begin(), again.end());
    // Assigning to an existing key keeps its position, so k0 stays first in the expected map as
    // well.
    want["k0"] = true;
    // In the first case A1 61 and D9 01 61 are two ways of writing the text "a", so the map ends
    // with one entry.
    struct Case {
        Bytes bytes;
        Variant value;
    } cases[] = {
        {hex("82 A1 61 01 D9 01 61 02"), Dictionary{{"a", 2}}},
        {hex("83 A0 01 05 02 A0 03"), Dictionary{{"", 3}, {5, 2}}},
        {hex("82 A1 35 01 05 02"), Dictionary{{"5", 1}, {5, 2}}},  // a text and a number differ
        {hex("82 A1 61 91 01 A1 61 92 02 03"), Dictionary{{"a", Array{2, 3}}}},
        {big, want},
    };
    MsgPack codec;
    for (const Case& c : cases)
        EXPECT_TRUE(same(codec.unpack(c.bytes), c.value)) << to_hex(c.bytes);
}

TEST(MsgPack, MapsOfCollidingKeysDecodeWithShortProbes) {
    // A hostile peer's 1 MB frame: one map32 of 100k keys that an unmixed hash puts in one slot
    // of the index. Each family must spread; NaN keys, never equal to themselves as numbers, are
    // one key and keep the last value.
    constexpr uint64_t N = 100000;
    struct Family {
        const char* name;
        uint8_t code;                // int64 or float64
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        uint64_t (*bits)(uint64_t);  // the key's eight bytes
        // Entries expected after decoding: N when all keys are distinct, 1 when they all fall on
        // the same key.
        size_t size;
    } families[] = {
        {"ints differing above bit 24", 0xD3, [](uint64_t k) { return k << 24; }, N},
        {"multiples of the table size", 0xD3, [](uint64_t k) { return k * 262144; }, N},
        {"reals differing in low mantissa bits", 0xCB,
         [](uint64_t k) -> uint64_t { return 0x3FF0000000000000ULL + k; }, N},
        {"NaN keys of many payloads", 0xCB,
         [](uint64_t k) -> uint64_t { return 0x7FF8000000000000ULL + k; }, 1},
    };
    MsgPack codec;
    for (const Family& f : families) {
        Bytes frame = hex("DF");
        // The count goes out as four bytes, highest first: 100000 is 00 01 86 A0.
        for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(uint8_t(N >> shift));
        for (uint64_t k = 0; k < N; ++k) {
            frame.push_back(f.code);
            const uint64_t bits = f.bits(k);
            for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(uint8_t(bits >> shift));
            // The mask keeps the value under 128 and so in one byte. An entry is then 1 + 8 + 1 =
            // 10 bytes, and the frame is 1,000,005 bytes long.
            frame.push_back(uint8_t(k & 0x7F));
        }
        const Variant got = codec.unpack(frame);
        const Dictionary* map = got.as_dictionary();
        ASSERT_TRUE(map) << f.name;
        EXPECT_EQ(map->size(), f.size) << f.name;
        // Keys that all shared a slot would make the longest probe grow with their number, towards
        // 100000. The bound leaves room for ordinary clusters and still catches that.
        EXPECT_LT(map->longest_probe(), 200u) << f.name;
        if (f.size == 1) {
            // The last k is 99999, and 99999 & 0x7F is 31, the value that has to survive.
            EXPECT_EQ(map->begin()->second, Variant((N - 1) & 0x7F)) << f.name;
        }
    }
}

TEST(MsgPack, MalformedFramesGiveNilAndOneWarning) {
    // The frames break off at every stage: in the length, in a number, in the body of a text, and
    // between a key and its value. Others are whole but use codes that this codec refuses.
    const char* cases[] = {
        "A5 65 76",     // text longer than what is left
        "C1",           // never used
        "C7 01 00 00",  // ext 8
        "C8 00 01 00 00",
        "C9 00 00 00 01 00 00",
        "D4 00 00",  // fixext 1 .. 16
        "D5 00 00 00",
        "D6 00 00 00 00 00",
        "D7 00 00 00 00 00 00 00 00 00",
        "D8 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
        "DD FF FF FF FF",  // four billion elements announced: refused before any room is taken
        "DF FF FF FF FF",
        "DC 00 03 01 02",
        "92 DD 00 00 00 01 01",  // the inner count leaves no byte for the outer's second element
        "82 A1 61 01 A1 62",     // map entry without its value
        "81 A3 61 62",           // map key cut short
        "91",
        "CD 01",
        "CE 00 00 01",
        "CF 00 00 00 00 00 00 00",
        "CB 3F F0",
        "CA 3F",
        "D9",
        "D9 05 61",
        "DA 00",
        "C4 02 01",
        "C5 00",
        "C6 00 00 00 05 01",
        "82 A5 65 76 65 6E 74 A9 68 65 61 72 74 62 65 61 74 A4 64 61 74 61",  // last byte lost
    };
    MsgPack codec;
    for (const char* c : cases) {
        Bytes bytes = hex(c);
        // A fresh capture for each frame, so its warnings are counted apart from those of the
        // others.
        LogCapture log;
        EXPECT_TRUE(codec.unpack(bytes).is_nil()) << c;
        // The number in the message is the length of the whole input, not the place where reading
        // stopped: A5 65 76 is reported as 3 bytes.
        EXPECT_EQ(log.warnings(), std::vector<std::string>{malformed(bytes.size())}) << c;
        // Nothing of the failed call lingers into the next one.
        EXPECT_TRUE(same(codec.unpack(hex("92 01 02")), Array{1, 2})) << c;
    }
}

TEST(MsgPack, NestingBeyondTheLimitIsMalformed) {
    struct Case {
        const char* open;
        const char* inner;
        // Counts the innermost container too, so the opening bytes are repeated levels - 1 times.
        // Two levels of maps are 81 00 80, a map whose key 0 holds an empty map.
        int levels;
        bool ok;
    } cases[] = {
        {"91", "90", MsgPack::MAX_DEPTH, true},
        {"91", "90", MsgPack::MAX_DEPTH + 1, false},
        {"81 00", "80", MsgPack::MAX_DEPTH, true},
        {"81 00", "80", MsgPack::MAX_DEPTH + 1, false},
        {"91", "90", 100000, false},
    };
    MsgPack codec;
    for (const Case& c : cases) {
        Bytes bytes;
        Bytes open = hex(c.open);
        for (int i = 1; i < c.levels; ++i) bytes.insert(bytes.end(), open.begin(), open.end());
        bytes.push_back(hex(c.inner)[0]);
        LogCapture log;
        Variant got = codec.unpack(bytes);
        EXPECT_EQ(got.is_nil(), !c.ok) << c.open << " x" << c.levels;
        // One warning for the whole frame, even with 100000 levels: reading gives up once and the
        // levels already open add no lines of their own.
        EXPECT_EQ(log.lines().size(), c.ok ? 0u : 1u) << c.open << " x" << c.levels;
    }
}

TEST(MsgPack, EmptyInputGivesNilSilently) {
    MsgPack codec;
    LogCapture log;
    EXPECT_TRUE(codec.unpack(Bytes()).is_nil());
    // A null pointer is accepted with length 0. Empty input is not treated as malformed, which is
    // why the log has to stay empty.
    EXPECT_TRUE(codec.unpack(nullptr, 0).is_nil());
    EXPECT_TRUE(log.lines().empty());
}

TEST(MsgPack, RecordsRoundTripWithKeyOrderAndKinds) {
    Dictionary stats{{"fuerza", 12}, {"agilidad", 3.5}, {"aguante", -2}};
    // zeta and alfa hold 1 and 1.0, which must come back as an integer and a real. The keys are
    // not in alphabetical order and one of them is a number, so sorting keys or turning them into
    // texts would show.
    Dictionary record{
        {"zeta", 1},
        {"alfa", 1.0},
        {"items", Array{Dictionary{{"base", "espada_corta"}, {"rareza", 4}, {"stats", stats}},
                        Dictionary{{"base", "pocion"}, {"n", 20}}}},
        {"pos", Array{12.25, 0.0, -3.5}},
        {"grande", int64_t(1) << 40},
        {"negativo", std::numeric_limits<int64_t>::min()},
        {"vacio", Dictionary()},
        {"nada", Variant()},
        {"bytes", Bytes{0, 255, 7}},
        {7, "clave entera"},
        {"texto", "Guerrero · Clérigo 🐉"},
    };
    MsgPack codec;
    Bytes once = codec.pack(record);
    Variant back = codec.unpack(once);
    EXPECT_TRUE(same(back, record));
    // Encoding what was decoded must give the same bytes, which holds only if kinds, order and
    // smallest forms all survive the trip.
    EXPECT_EQ(codec.pack(back), once);
    // Vectors come back as the arrays of reals they were sent as.
    EXPECT_TRUE(
        same(codec.unpack(codec.pack(engine::Vector3(1.5f, 0.0f, -2.0f))), Array{1.5, 0.0, -2.0}));
}

TEST(MsgPack, RealFramesDecodeAndEncodeToTheSameBytes) {
    struct Case {
        const char* file;
        const char* event;
    } cases[] = {
        {"heartbeat.msgpack", "heartbeat"},
        {"welcome.msgpack", "welcome"},
        {"snapshot.msgpack", "snapshot"},
        {"enter_zone.msgpack", "enter_zone"},
    };
    MsgPack codec;
    for (const Case& c : cases) {
        Bytes frame = read_file(test_support::fixture(std::string("msgpack/") + c.file));
        if (frame.empty()) GTEST_SKIP() << "fixtures not found; run under ctest";
        LogCapture log;
        Variant message = codec.unpack(frame);
        // An ASSERT, because the next lines dereference the map and a nil would give them a null
        // pointer.
        ASSERT_TRUE(message.is_dictionary()) << c.file;
        EXPECT_EQ(message.as_dictionary()->get("event", ""), Variant(c.event));
        EXPECT_TRUE(message.as_dictionary()->get("data", Variant()).is_dictionary());
        // The fixtures come from the other codec; both choose the same smallest forms.
        EXPECT_EQ(codec.pack(message), frame) << c.file;
        EXPECT_TRUE(log.lines().empty());
    }
    Bytes heartbeat = read_file(test_support::fixture("msgpack/heartbeat.msgpack"));
    // Ties the recorded frame to one built by hand. The order event, data matters, since the bytes
    // follow the order of insertion.
    EXPECT_EQ(heartbeat, codec.pack(Dictionary{{"event", "heartbeat"}, {"data", Dictionary()}}));
    Variant snapshot = codec.unpack(read_file(test_support::fixture("msgpack/snapshot.msgpack")));
    Array rows = snapshot.to_dictionary()
                     .get("data", Dictionary())
                     .to_dictionary()
                     .get("e", Array())
                     .to_array();
    EXPECT_GT(rows.size(), 0u);
    // The list under e is flat, with six values to a row, so its length has to be a multiple of 6.
    EXPECT_EQ(rows.size() % 6, 0u);
}

// ------------------------------------------------ agreement with @msgpack/msgpack

namespace {

// A JSON description of a value, independent of either codec, from which the other side builds
// its own value: {"i": "<decimal>"}, {"f": "<%.17g>"}, {"s": text}, {"b": "<hex>"}, {"a": [...]},
// {"m": [[key, value], ...]}, null, true, false.
void describe(const Variant& v, std::string& out) {
    // Room for the longest real: 24 characters from %.17g, 8 of JSON around them and the
    // terminator make 33.
    char buf[40];
    switch (v.type()) {
        case Variant::NIL:
            out += "null";
            break;
        case Variant::BOOL:
            out += v.to_bool() ? "true" : "false";
            break;
        case Variant::INT:
            // Sent as text because a JavaScript number holds whole values exactly only up to 2^53,
            // and the cases go as far as both ends of int64.
            out += "{\"i\":\"" + std::to_string(v.to_int()) + "\"}";
            break;
        case Variant::FLOAT: {
            double d = v.to_float();
            // printf would write inf, which JavaScript does not read as a number. For finite
            // values 17 significant digits are enough to get the same double back.
            if (std::isinf(d)) {
                out += d > 0 ? "{\"f\":\"Infinity\"}" : "{\"f\":\"-Infinity\"}";
            } else {
                std::snprintf(buf, sizeof buf, "{\"f\":\"%.17g\"}", d);
                out += buf;
            }
            break;
        }
        case Variant::STRING:
            out += "{\"s\":\"";
            // Read as unsigned so that the bytes of UTF-8 letters, 0x80 and above, do not turn
            // negative and fall into the branch for control characters. They are copied as they
            // are.
            for (unsigned char c : *v.as_string()) {
                if (c == '"' || c == '\\') {
                    out += '\\';
                    out += char(c);
                } else if (c < 0x20) {
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
            }
            out += "\"}";
            break;
        case Variant::BYTES:
            out += "{\"b\":\"";
            for (uint8_t b : *v.as_bytes()) {
                std::snprintf(buf, sizeof buf, "%02x", b);
                out += buf;
            }
            out += "\"}";
            break;
        case Variant::ARRAY: {
            out += "{\"a\":[";
            bool first = true;
            for (const Variant& e : *v.as_array()) {
                if (!first) out += ',';
                first = false;
                describe(e, out);
            }
            out += "]}";
            break;
        }
        case Variant::DICTIONARY: {
            // Pairs in a list, not a JSON object, so that order is kept and keys of any kind can
            // be described.
            out += "{\"m\":[";
            bool first = true;
            for (const auto& e : *v.as_dictionary()) {
                if (!first) out += ',';
                first = false;
                out += '[';
                describe(e.first, out);
                out += ',';
                describe(e.second, out);
                out += ']';
            }
            out += "]}";
            break;
        }
        // None of the values built by agreement_cases() gets here.
        default:
            out += "null";
            break;
    }
}

// Values both codecs type alike: JavaScript has one number kind, so reals here are never whole
// (a whole one would come back as an integer), and map keys are texts that do not look like
// array indices (JavaScript objects would move those first).
Array agreement_cases() {
    Array cases;
    // The edges of each integer form, plus 2^53 + 1 with both signs, which a plain JavaScript
    // number cannot hold. The lowest int64 is written as a subtraction because its digits without
    // the sign do not fit in a signed 64-bit literal.
    for (int64_t i : {0LL,
                      1LL,
                      127LL,
                      128LL,
                      255LL,
                      256LL,
                      65535LL,
                      65536LL,
                      4294967295LL,
                      4294967296LL,
                      9007199254740993LL,
                      9223372036854775807LL,
                      -1LL,
                      -32LL,
                      -33LL,
                      -128LL,
                      -129LL,
                      -32768LL,
                      -32769LL,
                      -2147483648LL,
                      -2147483649LL,
                      -9007199254740993LL,
                      -9223372036854775807LL - 1}) {
        cases.push_back(i);
    }
    for (double d :
         {1.5, -2.25, 0.1, 3.141592653589793, 1e300, -1e-300, 5e-324,
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        cases.push_back(d);
    }
    cases.push_back(Variant());
    cases.push_back(true);
    cases.push_back(false);
    for (size_t n : {0, 31, 32, 255, 256, 65535, 65536}) cases.push_back(text(n));
    cases.push_back("ñandú · Clérigo 🐉 \"comillas\" \\ \n");
    for (size_t n : {0, 1, 255, 256, 65536}) cases.push_back(blob(n));
    for (size_t n : {0, 15, 16, 65536}) {
        Array a;
        // Values run from -100 to 199 and start over, mixing integers of one byte with those that
        // need a code in front, such as -100 and 128.
        for (size_t i = 0; i < n; ++i) a.push_back(int64_t(i % 300) - 100);
        cases.push_back(a);
    }
    for (size_t n : {0, 15, 16, 65536}) {
        Dictionary d;
        // Keys count down, from k15 to k1 when n is 15, so a codec that sorted them would write
        // different bytes.
        for (size_t i = 0; i < n; ++i) d["k" + std::to_string(n - i)] = int64_t(i);
        cases.push_back(d);
    }
    cases.push_back(
        Dictionary{{"event", "snapshot"},
                   {"data", Dictionary{{"t", int64_t(1712345678901)},
                                       {"e", Array{1001, 12345, -678, 181.5, 1, 100}}}}});
    cases.push_back(Dictionary{
        {"zeta",
         Array{Dictionary{{"rareza", 3}, {"stats", Dictionary{{"fuerza", 4}, {"agilidad", 2.5}}}}}},
        {"alfa", Dictionary{{"vacio", Dictionary()}, {"lista", Array{Array(), Variant(), "x"}}}},
    });
    return cases;
}

// Goes by the exit status alone, with the output thrown away; the shell reports a command it
// cannot find with a status other than 0.
bool node_available() {
    return std::system("node --version > /dev/null 2>&1") == 0;
}

}  // namespace

TEST(MsgPack, AgreesWithTheJavaScriptCodecBothWays) {
    const auto module =
        test_support::source_dir() / "tools/devserver/node_modules/@msgpack/msgpack";
    const auto script = test_support::source_dir() / "tests/core/msgpack_agreement.js";
    if (!node_available()) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(module)) {
        GTEST_SKIP() << "no " << module.string() << " (run tools/setup.sh)";
    }
    if (!std::filesystem::exists(script)) GTEST_SKIP() << "no " << script.string();

    test_support::TempDir dir;
    MsgPack codec;
    const Array cases = agreement_cases();
    // All the cases travel as one array, so a single file and a single run of Node cover them.
    const Bytes ours = codec.pack(cases);
    std::string description;
    describe(cases, description);
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before Node starts. The next one works the same way.
        std::ofstream(dir.path() / "ours.msgpack", std::ios::binary)
            .write(reinterpret_cast<const char*>(ours.data()), std::streamsize(ours.size()));
        std::ofstream(dir.path() / "cases.json") << description;
    }
    // The script checks that what it decoded from our bytes is what the description says, then
    // writes it back re-encoded and writes its own encoding of the description.
    const auto report = dir.path() / "node.log";
    // The quotes keep paths with spaces in one piece. The script gets the module first and then
    // the directory, and both its output streams go to the report.
    std::string command = "node '" + script.string() + "' '" + module.string() + "' '" + dir.str() +
                          "' > '" + report.string() + "' 2>&1";
    // Waits for the script to end, so the files it writes can be read below.
    int status = std::system(command.c_str());
    std::ifstream log_in(report);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::string node_log((std::istreambuf_iterator<char>(log_in)),
                         std::istreambuf_iterator<char>());
    // Stops here if the script failed, showing what it printed, since its two files may then be
    // absent or incomplete.
    ASSERT_EQ(status, 0) << node_log;

    const Bytes theirs = read_file(dir.path() / "theirs.msgpack");
    const Bytes again = read_file(dir.path() / "reencoded.msgpack");
    EXPECT_EQ(theirs.size(), ours.size());
    EXPECT_TRUE(theirs == ours) << "the two encodings differ";
    // theirs was encoded by the other side from the description alone, while again is our own
    // frame after their decoding and encoding. Checking both covers each codec as reader and as
    // writer.
    EXPECT_TRUE(same(codec.unpack(theirs), cases));
    EXPECT_TRUE(same(codec.unpack(again), cases));
}
