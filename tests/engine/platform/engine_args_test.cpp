/*
 * Feeds lists of command-line arguments to parse_engine_args and compares both results of each
 * run: the settings it returns and the warnings it logs. A table holds the cases, and one loop
 * runs them all. Expected settings start from a default EngineArgs, so a case names only what its
 * arguments change, and skipped arguments must leave the defaults as they were.
 */
#include "engine/platform/engine_args.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using namespace engine;

namespace {

// An empty expected means that all settings keep their defaults, and empty warnings mean that the
// parser must stay silent.
struct Case {
    const char* what;
    std::vector<std::string> args;
    EngineArgs expected;
    std::vector<std::string> warnings;
};

// Takes a plain function pointer, so the lambdas passed in the table cannot capture anything.
EngineArgs with(void (*change)(EngineArgs&)) {
    EngineArgs a;
    change(a);
    return a;
}

TEST(EngineArgs, ParsesWhatItKnowsAndNamesWhatItSkips) {
    // An option that needs a value does not swallow a following option. In "missing values" the
    // first --main-pack is followed by --headless: it is reported as malformed, and --headless
    // still takes effect. In "stops at the separator" the malformed --fixed-fps=abc after --
    // brings no warning, because nothing past the separator is looked at.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"all of them",
         {"--headless", "--fixed-fps=60", "--resolution=1280x720", "--user-dir=/tmp/u",
          "--main-pack", "/p/a.pck", "--quit-after=10", "--screenshot=/tmp/s.png"},
         with([](EngineArgs& a) {
             a.headless = true;
             a.fixed_fps = 60;
             a.resolution = {1280, 720};
             a.user_dir = "/tmp/u";
             // Here the value is the argument after --main-pack. It is used up with the option, so
             // /p/a.pck must not turn up as an unknown argument.
             a.main_pack = "/p/a.pck";
             a.quit_after = 10;
             a.screenshot = "/tmp/s.png";
         }),
         {}},
        {"main pack with =",
         {"--main-pack=x.pck"},
         with([](EngineArgs& a) { a.main_pack = "x.pck"; }),
         {}},
        {"last one wins",
         {"--fixed-fps=30", "--fixed-fps=60"},
         with([](EngineArgs& a) { a.fixed_fps = 60; }),
         {}},
        {"stops at the separator",
         {"--headless", "--", "--fixed-fps=abc", "--servidor=x"},
         with([](EngineArgs& a) { a.headless = true; }),
         {}},
        {"unknown",
         {"--fly", "scene.tscn"},
         {},
         {"[EngineArgs] Ignoring unknown engine argument: --fly",
          "[EngineArgs] Ignoring unknown engine argument: scene.tscn"}},
        {"not a number",
         {"--fixed-fps=abc"},
         {},
         {"[EngineArgs] Ignoring malformed engine argument: --fixed-fps=abc"}},
        {"bad numbers",
         {"--fixed-fps=0", "--fixed-fps=60fps", "--fixed-fps=+60", "--fixed-fps=", "--fixed-fps",
          "--fixed-fps=100000", "--quit-after=-3", "--quit-after=99999999999999999999"},
         {},
         {"[EngineArgs] Ignoring malformed engine argument: --fixed-fps=0",
          "[EngineArgs] Ignoring malformed engine argument: --fixed-fps=60fps",
          "[EngineArgs] Ignoring malformed engine argument: --fixed-fps=+60",
          "[EngineArgs] Ignoring malformed engine argument: --fixed-fps=",
          "[EngineArgs] Ignoring malformed engine argument: --fixed-fps",
          "[EngineArgs] Ignoring malformed engine argument: --fixed-fps=100000",
          "[EngineArgs] Ignoring malformed engine argument: --quit-after=-3",
          "[EngineArgs] Ignoring malformed engine argument: --quit-after=99999999999999999999"}},
        {"bad resolutions",
         {"--resolution=12", "--resolution=0x720", "--resolution=1280x", "--resolution=1280x720x2"},
         {},
         {"[EngineArgs] Ignoring malformed engine argument: --resolution=12",
          "[EngineArgs] Ignoring malformed engine argument: --resolution=0x720",
          "[EngineArgs] Ignoring malformed engine argument: --resolution=1280x",
          "[EngineArgs] Ignoring malformed engine argument: --resolution=1280x720x2"}},
        {"a good one after bad ones",
         {"--resolution=12", "--resolution=800X600"},
         with([](EngineArgs& a) {
             // A capital X separates the two numbers as well, and the malformed --resolution=12
             // before it does not keep the later value out.
             a.resolution = {800, 600};
         }),
         {"[EngineArgs] Ignoring malformed engine argument: --resolution=12"}},
        {"missing values",
         {"--user-dir=", "--headless=no", "--main-pack", "--headless", "--main-pack",
          "--screenshot", "--screenshot="},
         with([](EngineArgs& a) { a.headless = true; }),
         {"[EngineArgs] Ignoring malformed engine argument: --user-dir=",
          "[EngineArgs] Ignoring malformed engine argument: --headless=no",
          "[EngineArgs] Ignoring malformed engine argument: --main-pack",
          "[EngineArgs] Ignoring malformed engine argument: --main-pack",
          "[EngineArgs] Ignoring malformed engine argument: --screenshot",
          "[EngineArgs] Ignoring malformed engine argument: --screenshot="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the warnings of one case do not count in the next.
        LogCapture log;
        const EngineArgs got = parse_engine_args(c.args);
        // The fields are compared one by one, which names the wrong one in a failure. A new field
        // in EngineArgs needs its own line here.
        EXPECT_EQ(got.headless, c.expected.headless);
        EXPECT_EQ(got.fixed_fps, c.expected.fixed_fps);
        EXPECT_EQ(got.resolution, c.expected.resolution);
        EXPECT_EQ(got.user_dir, c.expected.user_dir);
        EXPECT_EQ(got.main_pack, c.expected.main_pack);
        EXPECT_EQ(got.quit_after, c.expected.quit_after);
        EXPECT_EQ(got.screenshot, c.expected.screenshot);
        // Comparing the whole list checks the text, the order and that there are no extra
        // warnings.
        EXPECT_EQ(log.warnings(), c.warnings);
    }
}

}  // namespace
