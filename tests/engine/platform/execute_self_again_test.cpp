#include <gtest/gtest.h>

#include "engine/platform/os.h"

namespace {

// The test program starts itself with arguments that make it run nothing and exit cleanly.
TEST(OsExecuteSelfAgain, StartsThisExecutableWithTheArguments) {
    const int pid = engine::OS::execute_self_again({"--gtest_filter=NoSuchTest.Nothing"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(engine::OS::wait_process(pid), 0);
}

}  // namespace
