#include "engine/io/pack.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/io/file_access.h"
#include "tests/engine/io/io_test_env.h"
#include "tests/support/update_test_kit.h"

namespace {

using engine::FileAccess;
using engine::Pack;

class PackTest : public IoTest {
protected:
    // Places the archive outside both roots, so its content is reachable only by mounting. EXPECT
    // is used because ASSERT cannot be used in a function that returns a value.
    std::string zip(const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
        const auto file = tmp() / name;
        EXPECT_TRUE(test_support::make_zip(file, entries));
        return file.string();
    }
};

TEST_F(PackTest, MountedFilesReadThroughResAndListWithTheFolder) {
    put(res_dir() / "version.json", "{\"build\": 1}");
    // Four entries but three files: datos/ only marks a folder. The leading ./ is dropped, so the
    // last entry is found as datos/a.txt.
    const std::string file = zip("codigo.pck", {{"version.json", "{\"build\": 2}"},
                                                {"traducciones/en.json", "{}"},
                                                {"datos/", ""},
                                                {"./datos/a.txt", "A"}});
    auto pack = Pack::mount(file, true);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->file_count(), 3u);
    EXPECT_EQ(FileAccess::read_text("res://version.json"), "{\"build\": 2}");
    EXPECT_EQ(FileAccess::read_text("res://datos/a.txt"), "A");
    EXPECT_TRUE(FileAccess::exists("res://traducciones/en.json"));
    EXPECT_TRUE(pack->has_dir("datos"));
    auto names = FileAccess::list_dir("res://");
    for (const char* n : {"datos", "traducciones", "version.json"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;

    EXPECT_TRUE(engine::Paths::unmount(pack));
    // The pack only hid the file in the folder, so the older content shows again once it is gone.
    EXPECT_EQ(FileAccess::read_text("res://version.json"), "{\"build\": 1}");
    EXPECT_FALSE(FileAccess::exists("res://datos/a.txt"));
}

TEST_F(PackTest, ReplaceOrOnlyAdd) {
    put(res_dir() / "a.txt", "packaged");
    const std::string base = zip("base.pck", {{"b.txt", "base"}});
    // Each name tests one conflict: a.txt is also in the assets folder, b.txt is also in the base
    // pack, and c.txt is nowhere else.
    const std::string extra =
        zip("extra.pck", {{"a.txt", "extra"}, {"b.txt", "extra"}, {"c.txt", "extra"}});
    struct Case {
        bool replace;
        const char* a;
        const char* b;
    } cases[] = {
        {true, "extra", "extra"},
        // An adding pack gives way to the assets folder and to a replacing pack below it.
        {false, "packaged", "base"},
    };
    for (const auto& c : cases) {
        // Without this the replacing pack of the first round would still answer in the second.
        engine::Paths::unmount_all();
        ASSERT_TRUE(Pack::mount(base, true));
        ASSERT_TRUE(Pack::mount(extra, c.replace));
        EXPECT_EQ(FileAccess::read_text("res://a.txt"), c.a) << c.replace;
        EXPECT_EQ(FileAccess::read_text("res://b.txt"), c.b) << c.replace;
        EXPECT_EQ(FileAccess::read_text("res://c.txt"), "extra") << c.replace;
        auto names = FileAccess::list_dir("res://");
        // a.txt exists in both the folder and the pack, yet is listed once.
        EXPECT_EQ(std::count(names.begin(), names.end(), "a.txt"), 1) << c.replace;
    }
}

TEST_F(PackTest, AnEntryLeavingItsRootRefusesThePack) {
    // Covers climbing with .., absolute paths, backslashes, a drive letter and a control
    // character. ok/.. does not climb above the root but names the root itself, and is refused
    // too.
    for (const char* bad : {"../fuera.txt", "a/../../fuera.txt", "/etc/passwd", "a\\b.txt",
                            "C:/x.txt", "ok/..", "tab\there"}) {
        log.clear();
        // A good entry comes first, to show that one bad entry refuses the whole pack and not just
        // itself.
        const std::string file = zip("bad.pck", {{"bien.txt", "ok"}, {bad, "x"}});
        EXPECT_FALSE(Pack::mount(file, true)) << bad;
        EXPECT_TRUE(log.contains("unsafe entry")) << bad;
        EXPECT_FALSE(FileAccess::exists("res://bien.txt")) << bad;
    }
    EXPECT_TRUE(engine::Paths::sources().empty());
}

TEST_F(PackTest, NotAnArchiveIsRefusedWithAWarning) {
    // Begins with the zip signature, so looking at the first bytes is not enough to refuse it.
    put(tmp() / "basura.pck", "PK\x03\x04 not really");
    for (std::string path : {(tmp() / "basura.pck").string(), (tmp() / "falta.pck").string(),
                             std::string("user://../x.pck")}) {
        log.clear();
        EXPECT_FALSE(Pack::mount(path, true)) << path;
        EXPECT_FALSE(log.warnings().empty()) << path;
    }
    // user:// paths are accepted.
    put(user_dir() / "actualizacion" / "p.pck", "");
    // The put above made the folder; the archive now takes the place of its empty file.
    ASSERT_TRUE(test_support::make_zip(user_dir() / "actualizacion" / "p.pck", {{"x", "1"}}));
    EXPECT_TRUE(Pack::mount("user://actualizacion/p.pck", false));
    EXPECT_EQ(FileAccess::read_text("res://x"), "1");
}

}  // namespace
