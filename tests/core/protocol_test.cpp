#include "core/protocol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

using tolvane::Protocol;

TEST(Protocol, EveryEventNameIsLowerCaseAndUnique) {
    EXPECT_EQ(Protocol::VERSION, 27);
    EXPECT_EQ(Protocol::ALL.size(), 140u);
    std::set<std::string> seen;
    for (const char* name : Protocol::ALL) {
        std::string s = name;
        EXPECT_TRUE(seen.insert(s).second) << "twice: " << s;
        for (char c : s) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_') << s;
    }
    EXPECT_STREQ(Protocol::CAST_FX, "cast_fx");
    EXPECT_STREQ(Protocol::ENTER_ZONE, "enter_zone");
    EXPECT_STREQ(Protocol::HEARTBEAT, "heartbeat");
}
