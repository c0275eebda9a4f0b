#include "engine/io/file_access.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

#include "tests/engine/io/io_test_env.h"

namespace fs = std::filesystem;
using engine::Bytes;
using engine::FileAccess;
using engine::WriteOptions;

using FileAccessTest = IoTest;

namespace {

// Keeps only the permission bits. The structure starts zeroed, so a file that cannot be examined
// gives 0, which no case expects.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// A mounted pack stand-in: files held in memory.
class MemorySource : public engine::ResourceSource {
public:
    // Names are relative to the root and use slashes. Folders are not stored: they exist through
    // the files whose names begin with them.
    std::map<std::string, std::string> files;
    bool has_file(const std::string& rel) const override { return files.count(rel) > 0; }
    // The slash is added before comparing, so "sh" is not taken for a folder because of
    // "shaders/water.txt". The root, an empty name, exists as soon as there is one file.
    bool has_dir(const std::string& rel) const override {
        for (const auto& [name, text] : files)
            if (rel.empty() || name.starts_with(rel + "/")) return true;
        return false;
    }
    // The name must be present: at() throws on an unknown one, so has_file has to be asked first.
    bool read(const std::string& rel, Bytes& out) const override {
        const std::string& text = files.at(rel);
        out.assign(text.begin(), text.end());
        return true;
    }
    // Adds one name per file below the folder, so a subfolder with two files is added twice. The
    // list that FileAccess returns must hold each name once.
    void list_dir(const std::string& rel, std::vector<std::string>& names) const override {
        std::string prefix = rel.empty() ? "" : rel + "/";
        for (const auto& [name, text] : files)
            if (name.starts_with(prefix)) {
                // For "shaders/water.txt", listing "shaders" leaves "water.txt", while listing the
                // root leaves the whole name.
                std::string rest = name.substr(prefix.size());
                // Cuts at the next slash, so the root lists "shaders" and not the path below it.
                // With no slash, find gives npos and the whole rest is kept.
                names.push_back(rest.substr(0, rest.find('/')));
            }
    }
};

}  // namespace

TEST_F(FileAccessTest, WritesAndReadsBackWholeFiles) {
    // Zero bytes in the middle and a newline would show a read that stops early or translates line
    // ends.
    const Bytes binary = {0, 1, 0xff, '\n', 0, 'x'};
    // Neither saves nor slot exists yet; the write has to create the folders on the way.
    ASSERT_TRUE(FileAccess::write_text("user://saves/slot/a.txt", "línea 1\nlínea 2\n"));
    ASSERT_TRUE(FileAccess::write_bytes("user://saves/b.bin", binary));
    bool ok = false;
    EXPECT_EQ(FileAccess::read_text("user://saves/slot/a.txt", &ok), "línea 1\nlínea 2\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(FileAccess::read_bytes("user://saves/b.bin", &ok), binary);
    EXPECT_TRUE(ok);
    // Replaces six bytes with none. An empty file reads as "", the same as a failure, so ok is
    // what tells them apart.
    ASSERT_TRUE(FileAccess::write_text("user://saves/b.bin", ""));
    EXPECT_EQ(FileAccess::read_text("user://saves/b.bin", &ok), "");
    EXPECT_TRUE(ok);

    // Sorted, and no temporary files left behind.
    EXPECT_EQ(FileAccess::list_dir("user://saves"), (std::vector<std::string>{"b.bin", "slot"}));
    EXPECT_TRUE(FileAccess::is_dir("user://saves/slot"));
    EXPECT_FALSE(FileAccess::is_dir("user://saves/b.bin"));
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(FileAccessTest, MissingFilesAreQuietFailures) {
    // Starts as true, so the false below must have been written by the call.
    bool ok = true;
    EXPECT_EQ(FileAccess::read_text("user://none.cfg", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(FileAccess::read_bytes("res://none/deeper.bin", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(FileAccess::exists("user://none.cfg"));
    EXPECT_FALSE(FileAccess::remove("user://none.cfg"));
    EXPECT_TRUE(FileAccess::list_dir("user://none").empty());
    // A file that is not there is an ordinary answer and is not logged.
    EXPECT_TRUE(log.warnings().empty());

    // A folder is not a file: that one is worth a warning.
    ASSERT_TRUE(FileAccess::make_dirs("user://a/b"));
    EXPECT_EQ(FileAccess::read_text("user://a", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(FileAccess::write_text("user://a", "x"));
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST_F(FileAccessTest, RemoveDeletesFilesAndEmptyFolders) {
    ASSERT_TRUE(FileAccess::write_text("user://d/f.txt", "x"));
    // Removal does not go into folders. The file has to go first, and then the same call succeeds.
    EXPECT_FALSE(FileAccess::remove("user://d"));  // not empty
    EXPECT_TRUE(FileAccess::remove("user://d/f.txt"));
    EXPECT_TRUE(FileAccess::remove("user://d"));
    EXPECT_FALSE(FileAccess::exists("user://d"));
}

TEST_F(FileAccessTest, RefusedPathsTouchNothing) {
    // One level above the user folder, exactly where the "../" paths below would lead if they were
    // followed.
    fs::path outside = tmp() / "outside.txt";
    EXPECT_FALSE(FileAccess::write_text("user://../outside.txt", "x"));
    EXPECT_FALSE(FileAccess::make_dirs("user://../outside_dir"));
    // A plain path of the system, without a root, is refused as well.
    EXPECT_FALSE(FileAccess::write_text(outside.string(), "x"));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(tmp() / "outside_dir"));
    // From here on the file exists, so the empty read and the failed removal come from the refused
    // path and not from an absent file.
    put(outside, "secret");
    EXPECT_EQ(FileAccess::read_text("res://../outside.txt"), "");
    EXPECT_FALSE(FileAccess::remove("user://../outside.txt"));
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(FileAccessTest, FailedWriteLeavesTheOldFile) {
    ASSERT_TRUE(FileAccess::write_text("user://ajustes.cfg", "old"));

    // A full disk, as the write sees it: files may not grow past 1 KiB.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises this signal, which ends the process by default. Ignored, it turns
    // into an ordinary write error that the code under test can report.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit goes down. The hard one stays as it was, so the old value can be put
    // back without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 KiB against a limit of 1 KiB, so the write fails after it has begun and not before.
    bool written = FileAccess::write_text("user://ajustes.cfg", std::string(64 * 1024, 'x'));
    // Restored before any check runs, because the limit holds for every file the process writes,
    // including a test report.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(slurp(user_dir() / "ajustes.cfg"), "old");
    // The partly written data must not stay behind under another name either.
    EXPECT_EQ(FileAccess::list_dir("user://"), std::vector<std::string>{"ajustes.cfg"});
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(FileAccessTest, WriteIntoReadOnlyFolderFails) {
    // Root could write despite the permissions, and the test would then fail for no fault of the
    // code.
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    ASSERT_TRUE(FileAccess::write_text("user://ro/sesion.cfg", "old"));
    // The owner may read and enter the folder but not create anything in it.
    fs::permissions(user_dir() / "ro", fs::perms(0500));
    EXPECT_FALSE(FileAccess::write_text("user://ro/sesion.cfg", "new"));
    // Given back before the checks, so that the folder can be emptied when the test is over.
    fs::permissions(user_dir() / "ro", fs::perms(0700));
    EXPECT_EQ(slurp(user_dir() / "ro" / "sesion.cfg"), "old");
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(FileAccessTest, PermissionsOfWrittenFiles) {
    // existing_mode tells a new file from a replaced one. The rows show the order of the rules:
    // owner_only wins over everything, then the mode of the file being replaced, and last the
    // umask.
    struct Case {
        const char* name;
        int existing_mode;  // -1: no file before
        bool owner_only;
        mode_t expected;
    };
    const Case cases[] = {
        {"new.txt", -1, false, 0644},     // the umask decides
        {"secret.txt", -1, true, 0600},   // whatever the umask
        {"kept.txt", 0640, false, 0640},  // a replaced file keeps its mode
        {"now_secret.txt", 0644, true, 0600},
    };
    // Fixed so the first row does not depend on the user's settings: 0666 without 022 gives 0644.
    mode_t saved = umask(022);
    for (const Case& c : cases) {
        fs::path file = user_dir() / c.name;
        if (c.existing_mode >= 0) {
            put(file, "before");
            // Set explicitly, since the umask also limits the mode of the file that put creates.
            fs::permissions(file, fs::perms(c.existing_mode));
        }
        EXPECT_TRUE(FileAccess::write_text(std::string("user://") + c.name, "after",
                                           WriteOptions{c.owner_only}));
        EXPECT_EQ(mode_of(file), c.expected) << c.name;
        EXPECT_EQ(slurp(file), "after") << c.name;
    }
    // With no umask at all, nothing but the option itself can bring the mode down to 0600.
    umask(0);
    EXPECT_TRUE(FileAccess::write_text("user://token", "t", WriteOptions{true}));
    EXPECT_EQ(mode_of(user_dir() / "token"), 0600u);
    // The umask belongs to the process, so it must go back for the tests that follow.
    umask(saved);
}

TEST_F(FileAccessTest, MountedSourcesOverlayTheAssetsFolder) {
    put(res_dir() / "version.json", "folder");
    put(res_dir() / "shaders" / "sky.txt", "folder sky");
    auto pack = std::make_shared<MemorySource>();
    // version.json is in both places, sky.txt only in the folder and water.txt only in the pack,
    // so each read below shows which one answered.
    pack->files = {{"version.json", "pack"}, {"shaders/water.txt", "pack water"}};
    engine::Paths::mount(pack);

    EXPECT_EQ(FileAccess::read_text("res://version.json"), "pack");
    EXPECT_EQ(FileAccess::read_text("res://shaders/sky.txt"), "folder sky");
    // The doubled slash must be reduced before the pack is asked, because the pack compares names
    // exactly.
    EXPECT_EQ(FileAccess::read_text("res://shaders//water.txt"), "pack water");
    EXPECT_TRUE(FileAccess::exists("res://shaders/water.txt"));
    EXPECT_EQ(FileAccess::list_dir("res://shaders"),
              (std::vector<std::string>{"sky.txt", "water.txt"}));
    // Both names exist on the two sides and must be listed once each.
    EXPECT_EQ(FileAccess::list_dir("res://"),
              (std::vector<std::string>{"shaders", "version.json"}));
    // user:// never comes from a pack.
    EXPECT_FALSE(FileAccess::exists("user://version.json"));

    // True because the pack was mounted. The file it covered is visible again, and the one that
    // existed only in it is gone.
    EXPECT_TRUE(engine::Paths::unmount(pack));
    EXPECT_EQ(FileAccess::read_text("res://version.json"), "folder");
    EXPECT_FALSE(FileAccess::exists("res://shaders/water.txt"));
}

TEST_F(FileAccessTest, SizeOfFiles) {
    put(user_dir() / "empty.part", "");
    put(user_dir() / "five.part", "12345");
    // Four bytes here against thirteen in the pack, so the size tells which one was measured.
    put(res_dir() / "on_disk.pck", "disk");
    auto pack = std::make_shared<MemorySource>();
    pack->files = {{"on_disk.pck", "from the pack"}};
    engine::Paths::mount(pack);
    ASSERT_TRUE(FileAccess::make_dirs("user://folder"));

    // An empty file has size 0, while something that is not a readable file has none at all. The
    // two must not be confused, which a plain number could not express.
    const std::pair<const char*, std::optional<uint64_t>> cases[] = {
        {"user://empty.part", 0},
        {"user://five.part", 5},
        {"res://on_disk.pck", 13},  // the pack answers first, as for a read
        {"user://none.part", std::nullopt},
        {"user://folder", std::nullopt},
        {"user://../five.part", std::nullopt},
    };
    // Streams the path, so a failing row can be told from the others.
    for (const auto& [path, expected] : cases) EXPECT_EQ(FileAccess::size(path), expected) << path;
}

TEST_F(FileAccessTest, FreeSpaceOfTheUserFolder) {
    // A folder not made yet is measured on the file system that will hold it.
    const std::optional<uint64_t> libre = FileAccess::free_space("user://actualizacion/");
    // The next lines read the value, so its absence ends the test here.
    ASSERT_TRUE(libre.has_value());
    // Measured on the temporary folder, which holds the user folder.
    const double real = double(fs::space(tmp()).available);
    EXPECT_NEAR(double(*libre), real, 1024.0 * 1024 * 1024) << "other writers may run meanwhile";
    for (const char* path : {"res://", "user://../fuera", "/tmp"})
        EXPECT_EQ(FileAccess::free_space(path), std::nullopt) << path;

    // A fixed figure lets other code be tested against a full disk. It stays in force for later
    // calls until it is cleared with nullopt, so it must not be left set.
    FileAccess::set_free_space_for_test(1234);
    EXPECT_EQ(FileAccess::free_space("user://actualizacion/"), 1234u);
    FileAccess::set_free_space_for_test(std::nullopt);
    EXPECT_NE(FileAccess::free_space("user://"), 1234u);
}

TEST_F(FileAccessTest, InPlaceChangesOfAGrowingFile) {
    const std::string part = "user://d/f.part";
    // Returns the action without running it: the table is built first, and the loop calls each
    // action once its files are in place. The inner function copies from_empty, because the
    // parameter no longer exists by then.
    auto append = [&](bool from_empty) {
        return [=] {
            engine::AppendFile f = FileAccess::open_append(part, from_empty);
            // All three steps must succeed; a failed close counts as a failed append.
            return f.is_open() && f.write("ab", 2) && f.close();
        };
    };
    auto cut = [](std::string path, uint64_t length) {
        return [=] { return FileAccess::truncate(path, length); };
    };
    auto move_to = [&](std::string to) { return [=] { return FileAccess::rename(part, to); }; };
    const std::string pck = "user://d/f.pck", outside = "user://../user/d/f.part";
    auto open_outside = [&] { return FileAccess::open_append(outside, true).is_open(); };
    // The length is given because a plain literal would end at the first zero byte and yield "12".
    const std::string padded("12\0\0", 4);

    using Content = std::optional<std::string>;  // none: no file
    // An empty Content means no file, while "" means a file with nothing in it. Both files are
    // described before and after, so a failed change must also show that it left them alone.
    struct Case {
        const char* name;
        Content part_before, pck_before;
        std::function<bool()> change;
        bool result;
        Content part_after, pck_after;
        size_t warnings;
    };
    // Appending creates a file where there is none, but truncating and renaming do not, and they
    // fail quietly. A path that leaves its root fails with one warning.
    const Case cases[] = {
        {"append creates a missing file", {}, {}, append(false), true, "ab", {}, 0},
        {"append to an empty file", "", {}, append(false), true, "ab", {}, 0},
        {"append keeps what is there", "12", {}, append(false), true, "12ab", {}, 0},
        {"from empty starts over", "12", {}, append(true), true, "ab", {}, 0},
        {"truncate shortens", "12345", {}, cut(part, 2), true, "12", {}, 0},
        {"truncate to zero", "12", {}, cut(part, 0), true, "", {}, 0},
        {"truncate past the end pads with zeros", "12", {}, cut(part, 4), true, padded, {}, 0},
        {"truncate a missing file", {}, {}, cut(part, 0), false, {}, {}, 0},
        {"rename over an existing file", "new", "old", move_to(pck), true, {}, "new", 0},
        {"rename a missing file", {}, "old", move_to(pck), false, {}, "old", 0},
        {"rename out of user://", "new", {}, move_to("res://f.pck"), false, "new", {}, 1},
        {"rename out of its root", "new", {}, move_to("user://d/../../f.pck"), false, "new", {}, 1},
        {"truncate out of its root", "12", {}, cut(outside, 0), false, "12", {}, 1},
        {"append out of its root", "12", {}, open_outside, false, "12", {}, 1},
    };
    // Reads the disk directly, so the result does not depend on the code under test.
    auto content = [](const fs::path& file) -> Content {
        if (!fs::exists(file)) return std::nullopt;
        return slurp(file);
    };
    for (const Case& c : cases) {
        // Each row starts from an empty user folder, so no file from the row before can change its
        // result.
        fs::remove_all(user_dir());
        fs::create_directories(user_dir() / "d");
        if (c.part_before) put(user_dir() / "d" / "f.part", *c.part_before);
        if (c.pck_before) put(user_dir() / "d" / "f.pck", *c.pck_before);
        // Warnings are counted per row, so those of earlier rows have to go first.
        log.clear();
        // This runs the action; the content checks after it see its effect.
        EXPECT_EQ(c.change(), c.result) << c.name;
        EXPECT_EQ(content(user_dir() / "d" / "f.part"), c.part_after) << c.name;
        EXPECT_EQ(content(user_dir() / "d" / "f.pck"), c.pck_after) << c.name;
        EXPECT_EQ(log.warnings().size(), c.warnings) << c.name;
        EXPECT_FALSE(fs::exists(tmp() / "f.pck")) << c.name;
    }
}
