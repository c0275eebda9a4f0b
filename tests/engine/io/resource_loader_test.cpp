#include "engine/io/resource_loader.h"

#include <stdexcept>

#include "engine/io/file_access.h"
#include "tests/engine/io/io_test_env.h"

using engine::Resource;
using engine::ResourceLoader;

namespace {

struct TextResource : Resource {
    std::string text;
};
struct OtherResource : Resource {};

}  // namespace

class ResourceLoaderTest : public IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        ResourceLoader::clear_cache();
        ResourceLoader::register_loader("TXT", [this](const std::string& path) {
            ++loads;
            last_path = path;
            bool ok = false;
            auto res = std::make_shared<TextResource>();
            res->text = engine::FileAccess::read_text(path, &ok);
            return ok ? res : nullptr;
        });
        ResourceLoader::register_loader("bad", [](const std::string&) -> std::shared_ptr<Resource> {
            throw std::runtime_error("corrupt");
        });
        put(res_dir() / "notes" / "a.txt", "alpha");
    }
    void TearDown() override {
        ResourceLoader::unregister_loader("txt");
        ResourceLoader::unregister_loader("bad");
        ResourceLoader::clear_cache();
        IoTest::TearDown();
    }
    int loads = 0;
    std::string last_path;
};

TEST_F(ResourceLoaderTest, SharesOneInstancePerPathWhileHeld) {
    auto a = ResourceLoader::load<TextResource>("res://notes/a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "alpha");
    EXPECT_EQ(a->get_path(), "res://notes/a.txt");

    // Another spelling of the same path and another case of the extension: same file.
    put(res_dir() / "notes" / "B.TXT", "beta");
    EXPECT_EQ(ResourceLoader::load<TextResource>("res://notes//./a.txt"), a);
    auto b = ResourceLoader::load<TextResource>("res://notes/B.TXT");
    ASSERT_TRUE(b);
    EXPECT_NE(b, a);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(last_path, "res://notes/B.TXT");

    // Dropped by every holder: the next load reads the file again.
    std::weak_ptr<TextResource> watch = a;
    a.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ResourceLoader::is_cached("res://notes/a.txt"));
    put(res_dir() / "notes" / "a.txt", "alpha 2");
    EXPECT_EQ(ResourceLoader::load<TextResource>("res://notes/a.txt")->text, "alpha 2");
    EXPECT_EQ(loads, 3);

    // clear_cache leaves holders with theirs and makes the next load fresh.
    ResourceLoader::clear_cache();
    auto b2 = ResourceLoader::load<TextResource>("res://notes/B.TXT");
    EXPECT_NE(b2, b);
    EXPECT_EQ(b->text, "beta");
    EXPECT_EQ(loads, 4);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(ResourceLoaderTest, FailuresGiveNullAndAWarning) {
    put(res_dir() / "x.bad", "?");
    put(res_dir() / "x.unknown", "?");
    const char* paths[] = {"res://missing.txt", "res://x.bad", "res://x.unknown", "res://noext",
                           "res://../notes/a.txt"};
    for (const char* path : paths) {
        log.clear();
        EXPECT_EQ(ResourceLoader::load(path), nullptr) << path;
        EXPECT_EQ(log.warnings().size(), 1u) << path;
    }
    // Cached, but of another type.
    log.clear();
    auto text = ResourceLoader::load("res://notes/a.txt");
    EXPECT_EQ(ResourceLoader::load<OtherResource>("res://notes/a.txt"), nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(loads, 2);
}

TEST_F(ResourceLoaderTest, ExistsForFilesAndHeldResources) {
    EXPECT_TRUE(ResourceLoader::exists("res://notes/a.txt"));
    EXPECT_FALSE(ResourceLoader::exists("res://notes"));
    EXPECT_FALSE(ResourceLoader::exists("res://notes/zzz.txt"));
    auto a = ResourceLoader::load("res://notes/a.txt");
    std::filesystem::remove(res_dir() / "notes" / "a.txt");
    EXPECT_TRUE(ResourceLoader::exists("res://notes/a.txt"));
}
