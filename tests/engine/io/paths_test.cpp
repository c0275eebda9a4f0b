/*
 * Checks how virtual paths become real ones and which are refused. globalize gives the path on
 * disk and normalize the tidied virtual path; both answer a refusal with an empty string and a
 * warning. The roots belong to the whole process, and the fixture sets them again before each
 * test. The last test also changes environment variables, which it has to put back itself.
 */
#include "engine/io/paths.h"

#include <cstdlib>
#include <optional>

#include "tests/engine/io/io_test_env.h"

namespace fs = std::filesystem;
using engine::Paths;

using PathsTest = IoTest;

TEST_F(PathsTest, RefusesPathsThatLeaveTheirRoot) {
    const std::string bad[] = {
        "user://../secret",    "user://a/../../secret",
        "user://a/..",         "res://..",
        "res://a/./../..",     "user:///etc/passwd",
        "user://a\\..\\..\\b", std::string("user://a\0/../b", 14),
        "user://a\nb",         "/etc/passwd",
        "etc/passwd",          "file:///etc/passwd",
        "http://host/x",       "",
    };
    for (const std::string& path : bad) {
        log.clear();
        EXPECT_EQ(Paths::globalize(path), "") << path;
        EXPECT_EQ(Paths::normalize(path), "") << path;
        // One warning from each of the two calls.
        EXPECT_EQ(log.warnings().size(), 2u) << path;
    }
}

TEST_F(PathsTest, MapsVirtualPathsIntoTheirRoots) {
    struct Case {
        const char* path;
        fs::path expected;
        const char* normal;
    };
    const Case cases[] = {
        {"user://ajustes.cfg", user_dir() / "ajustes.cfg", "user://ajustes.cfg"},
        {"user://a//./b/c.txt", user_dir() / "a/b/c.txt", "user://a/b/c.txt"},
        {"user://dir/", user_dir() / "dir", "user://dir"},
        {"user://", user_dir(), "user://"},
        {"res://version.json", res_dir() / "version.json", "res://version.json"},
        // Dots are only special as a whole segment.
        {"res://...", res_dir() / "...", "res://..."},
        {"res://a..b/..c", res_dir() / "a..b/..c", "res://a..b/..c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths::globalize(c.path), c.expected.string()) << c.path;
        EXPECT_EQ(Paths::normalize(c.path), c.normal) << c.path;
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(PathsTest, AbsolutePathsOnlyWhenTheCallerAllowsThem) {
    // An allowed absolute path may contain .. and comes back resolved, since there is no root for
    // it to leave.
    EXPECT_EQ(Paths::globalize("/opt/game/../packs/main.pck", true), "/opt/packs/main.pck");
    EXPECT_EQ(Paths::globalize("user://x", true), (user_dir() / "x").string());
    // A relative path stays refused even with the flag, as its meaning would depend on the working
    // directory.
    EXPECT_EQ(Paths::globalize("packs/main.pck", true), "");
    EXPECT_EQ(Paths::globalize("/opt/packs/main.pck"), "");
}

TEST_F(PathsTest, UserRootIsCreatedOnFirstUse) {
    fs::path deep = tmp() / "fresh" / "data";
    // Two levels are missing, so the parent has to be created as well. Setting the root alone
    // creates nothing.
    Paths::set_user_root(deep);
    EXPECT_FALSE(fs::exists(deep));
    EXPECT_EQ(Paths::globalize("user://x.cfg"), (deep / "x.cfg").string());
    EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(PathsTest, DefaultUserRootFollowsXdgThenHome) {
    // Copies the value, because a later setenv may invalidate the pointer from getenv. An empty
    // optional keeps an unset variable apart from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    struct Case {
        std::string xdg;
        fs::path expected;
    };
    // A relative XDG_DATA_HOME is ignored.
    const Case cases[] = {
        {(tmp() / "xdg").string(), tmp() / "xdg" / "tolvane"},
        {"relative/xdg", tmp() / "home" / ".local/share/tolvane"},
        {"", tmp() / "home" / ".local/share/tolvane"},
    };
    // Keeps the fallback cases out of the real home folder.
    setenv("HOME", (tmp() / "home").c_str(), 1);
    for (const Case& c : cases) {
        setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
        // An empty root asks for the default, which is then worked out from the variables just
        // set.
        Paths::set_user_root({});
        EXPECT_EQ(Paths::user_root(), c.expected) << c.xdg;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.xdg;
    }
    // A variable that was not set before is removed again, not left empty, since later tests share
    // the environment.
    xdg ? setenv("XDG_DATA_HOME", xdg->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
    Paths::set_user_root(user_dir());
}
