/*
 * Exercises loading by path, both directly and through background requests, with loaders that the
 * fixture registers by file extension. The txt loader counts its calls, so a test can tell a
 * shared instance from a fresh read; the bad one throws, and the slow one waits at a gate so that
 * a load can be observed while it runs. The cache holds a resource only as long as someone else
 * does, whereas a finished request keeps its result until load_threaded_get takes it. Loaders and
 * cache are process-wide, so each test starts and ends by clearing them.
 */
#include "engine/io/resource_loader.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

#include "engine/io/file_access.h"
#include "engine/io/pack.h"
#include "tests/engine/io/io_test_env.h"
#include "tests/support/threaded_load.h"
#include "tests/support/update_test_kit.h"

using engine::Resource;
using engine::ResourceLoader;
using Status = engine::ResourceLoader::ThreadLoadStatus;

namespace {

// Carries the file's content, so a test can see which read an instance came from.
struct TextResource : Resource {
    std::string text;
};
// No loader here makes this type, so asking for it must fail even when the path is cached.
struct OtherResource : Resource {};

}  // namespace

class ResourceLoaderTest : public IoTest {
protected:
    void SetUp() override {
        // Has to come first: put and the loaders below need the roots it sets.
        IoTest::SetUp();
        ResourceLoader::clear_cache();
        // Registered in capitals but used and unregistered in lower case, since the case of an
        // extension does not matter.
        ResourceLoader::register_loader("TXT", [this](const std::string& path) {
            // Counts attempts, not successes: a missing file adds one as well.
            ++loads;
            last_path = path;
            bool ok = false;
            auto res = std::make_shared<TextResource>();
            // ok tells a file that could not be read from an empty one; null is how a loader
            // reports failure.
            res->text = engine::FileAccess::read_text(path, &ok);
            return ok ? res : nullptr;
        });
        // The return type is spelled out because a body that only throws would be deduced as void.
        ResourceLoader::register_loader("bad", [](const std::string&) -> std::shared_ptr<Resource> {
            throw std::runtime_error("corrupt");
        });
        // Held on its worker until the test opens the gate, so a load is seen under way.
        ResourceLoader::register_loader("slow", [this](const std::string&) {
            opened.wait();
            ++slow_loads;
            return std::make_shared<TextResource>();
        });
        put(res_dir() / "notes" / "a.txt", "alpha");
    }
    void TearDown() override {
        // Two of the loaders capture this, so they must be gone before the fixture object is.
        ResourceLoader::unregister_loader("txt");
        ResourceLoader::unregister_loader("bad");
        ResourceLoader::unregister_loader("slow");
        ResourceLoader::clear_cache();
        IoTest::TearDown();
    }
    int loads = 0;
    std::string last_path;
    std::promise<void> gate;
    // Must be declared after gate, from which it is initialised. Being shared, it lets several
    // loads wait at once, and after set_value every later wait returns immediately.
    std::shared_future<void> opened = gate.get_future().share();
    int slow_loads = 0;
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
    // One read for each file: the second spelling of a.txt was answered from the cache.
    EXPECT_EQ(loads, 2);
    // The loader receives the path with the file name's case kept.
    EXPECT_EQ(last_path, "res://notes/B.TXT");

    // Dropped by every holder: the next load reads the file again.
    std::weak_ptr<TextResource> watch = a;
    // This was the last owner, so the weak pointer expires only if the cache holds no strong
    // reference.
    a.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ResourceLoader::is_cached("res://notes/a.txt"));
    put(res_dir() / "notes" / "a.txt", "alpha 2");
    EXPECT_EQ(ResourceLoader::load<TextResource>("res://notes/a.txt")->text, "alpha 2");
    EXPECT_EQ(loads, 3);

    // clear_cache leaves holders with theirs and makes the next load fresh.
    ResourceLoader::clear_cache();
    auto b2 = ResourceLoader::load<TextResource>("res://notes/B.TXT");
    // b is still held here, so without clear_cache both would be the same instance.
    EXPECT_NE(b2, b);
    EXPECT_EQ(b->text, "beta");
    EXPECT_EQ(loads, 4);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(ResourceLoaderTest, FailuresGiveNullAndAWarning) {
    put(res_dir() / "x.bad", "?");
    put(res_dir() / "x.unknown", "?");
    // In order: no such file, a loader that throws, an extension without a loader, no extension at
    // all, and a path that leaves its root.
    const char* paths[] = {"res://missing.txt", "res://x.bad", "res://x.unknown", "res://noext",
                           "res://../notes/a.txt"};
    for (const char* path : paths) {
        log.clear();
        EXPECT_EQ(ResourceLoader::load(path), nullptr) << path;
        EXPECT_EQ(log.warnings().size(), 1u) << path;
    }
    // Cached, but of another type.
    log.clear();
    // Kept in a variable so that the resource is still cached for the typed load that follows.
    auto text = ResourceLoader::load("res://notes/a.txt");
    EXPECT_EQ(ResourceLoader::load<OtherResource>("res://notes/a.txt"), nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
    // One attempt for missing.txt and one for a.txt. The wrongly typed load found the cached
    // instance and read nothing.
    EXPECT_EQ(loads, 2);
}

TEST_F(ResourceLoaderTest, ExistsForFilesAndHeldResources) {
    EXPECT_TRUE(ResourceLoader::exists("res://notes/a.txt"));
    EXPECT_FALSE(ResourceLoader::exists("res://notes"));
    EXPECT_FALSE(ResourceLoader::exists("res://notes/zzz.txt"));
    auto a = ResourceLoader::load("res://notes/a.txt");
    std::filesystem::remove(res_dir() / "notes" / "a.txt");
    // The file is gone, but the held instance can still be handed out, so the path counts as
    // existing.
    EXPECT_TRUE(ResourceLoader::exists("res://notes/a.txt"));
}

TEST_F(ResourceLoaderTest, BackgroundRequestsLoadOnceAndHoldTheResultUntilTaken) {
    // No such file is written: the slow loader never reads its path.
    const std::string path = "res://notes/s.slow";
    EXPECT_EQ(ResourceLoader::load_threaded_get_status(path), Status::INVALID_RESOURCE);
    ASSERT_TRUE(ResourceLoader::load_threaded_request(path));
    // Another spelling of the same path joins the request under way; the count of slow loads at
    // the end proves it.
    EXPECT_TRUE(ResourceLoader::load_threaded_request("res://notes//s.slow"));
    // Starts outside the valid range, to show that the status call writes it.
    float progress = -1.0f;
    // The gate is still closed, so the load cannot have finished and this does not depend on
    // timing.
    EXPECT_EQ(ResourceLoader::load_threaded_get_status(path, &progress), Status::IN_PROGRESS);
    EXPECT_GE(progress, 0.0f);
    EXPECT_LT(progress, 1.0f);

    // A plain load of the same path waits for that request instead of loading again.
    std::shared_ptr<Resource> from_thread;
    // Needs its own thread, because the load blocks until the gate opens and this thread is the
    // one that opens it. The thread may reach load before or after that; the result is the same.
    std::thread other([&] { from_thread = ResourceLoader::load(path); });
    gate.set_value();
    // from_thread may be read only after the join.
    other.join();
    ASSERT_EQ(test_support::wait_for_load(path), Status::LOADED);
    EXPECT_EQ(ResourceLoader::load_threaded_get_status(path, &progress), Status::LOADED);
    EXPECT_EQ(progress, 1.0f);
    ASSERT_TRUE(from_thread);

    // Nobody else holds it now: the request keeps it alive until it is taken.
    std::weak_ptr<Resource> watch = from_thread;
    from_thread.reset();
    EXPECT_FALSE(watch.expired());
    auto taken = ResourceLoader::load_threaded_get(path);
    EXPECT_EQ(taken, watch.lock());
    EXPECT_EQ(taken->get_path(), path);
    // Answered from the cache, because taken still holds the instance.
    EXPECT_EQ(ResourceLoader::load(path), taken);
    // Two requests and two plain loads of this path ran the loader once.
    EXPECT_EQ(slow_loads, 1);
    taken.reset();
    // Taking the result also ended the request's hold, so taken was the last owner.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(ResourceLoader::load_threaded_get_status(path), Status::INVALID_RESOURCE);

    // A request for what is already loaded loads nothing and hands out the same instance.
    auto a = ResourceLoader::load("res://notes/a.txt");
    EXPECT_TRUE(ResourceLoader::load_threaded_request("res://notes/a.txt"));
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("res://notes/a.txt"), Status::LOADED);
    EXPECT_EQ(ResourceLoader::load_threaded_get("res://notes/a.txt"), a);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(ResourceLoaderTest, BackgroundFailuresAreReportedOnceAndNeverThrow) {
    put(res_dir() / "x.bad", "?");
    put(res_dir() / "x.unknown", "?");
    struct Case {
        const char* path;
        bool queued;          // else refused at once
        const char* warning;  // a part of the one warning
    };
    // A missing file is noticed only when the loader runs, so that request is accepted first. An
    // extension without a loader and a path outside its root are refused before anything is
    // queued.
    const Case cases[] = {
        {"res://missing.txt", true, "missing.txt"},
        {"res://x.bad", true, "corrupt"},  // the loader threw on a worker
        {"res://x.unknown", false, "x.unknown"},
        {"res://../notes/a.txt", false, "Refused"},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(ResourceLoader::load_threaded_request(c.path), c.queued) << c.path;
        if (c.queued) {
            EXPECT_EQ(test_support::wait_for_load(c.path), Status::FAILED) << c.path;
            // The failure stands for a plain load too, without a second warning, until taken.
            EXPECT_EQ(ResourceLoader::load(c.path), nullptr) << c.path;
            EXPECT_EQ(ResourceLoader::load_threaded_get(c.path), nullptr) << c.path;
        }
        // ASSERT, because the next line reads the first warning.
        ASSERT_EQ(log.warnings().size(), 1u) << c.path;
        EXPECT_NE(log.warnings()[0].find(c.warning), std::string::npos) << log.warnings()[0];
        // Taking a failure clears it, and a refused request leaves nothing behind.
        EXPECT_EQ(ResourceLoader::load_threaded_get_status(c.path), Status::INVALID_RESOURCE)
            << c.path;
    }
    // Only missing.txt reached the counting loader, and the plain load after the failure did not
    // try again.
    EXPECT_EQ(loads, 1);
}

// Packaged files answer the same through a mounted pack as from the assets folder: the folder
// listing merges both, and exists() sees files but not folders.
TEST_F(ResourceLoaderTest, ListsAndFindsFilesOfPacksAndFolders) {
    // Also present in the pack with other content, so the read at the end shows which one wins.
    put(res_dir() / "criaturas" / "lobo.glb", "1");
    const auto pack = tmp() / "extra.pck";
    ASSERT_TRUE(test_support::make_zip(pack, {{"criaturas/goblin.glb", "2"},
                                              {"criaturas/lobo.glb", "3"},
                                              {"animaciones/sub/lobo.res", "4"}}));
    ASSERT_TRUE(engine::Pack::mount(pack.string(), false));

    using Names = std::vector<std::string>;
    // The expected order is exact: both sources are merged, sorted, and the shared name appears
    // once.
    EXPECT_EQ(engine::FileAccess::list_dir("res://criaturas"), (Names{"goblin.glb", "lobo.glb"}));
    // The archive has no entry for sub itself; the folder is derived from the path of the file
    // inside it. A trailing slash is accepted.
    EXPECT_EQ(engine::FileAccess::list_dir("res://animaciones/"), Names{"sub"});
    EXPECT_EQ(engine::FileAccess::list_dir("res://animaciones/sub"), Names{"lobo.res"});
    // A folder that does not exist gives an empty list and, as the last check shows, no warning.
    EXPECT_TRUE(engine::FileAccess::list_dir("res://nada").empty());

    const std::pair<const char*, bool> exists[] = {
        {"res://criaturas/lobo.glb", true},       {"res://criaturas/goblin.glb", true},
        {"res://animaciones/sub/lobo.res", true}, {"res://criaturas", false},
        {"res://animaciones/sub", false},         {"res://criaturas/dron.glb", false},
    };
    for (auto [path, expected] : exists) EXPECT_EQ(ResourceLoader::exists(path), expected) << path;
    EXPECT_EQ(engine::FileAccess::read_text("res://criaturas/lobo.glb"), "1");  // only adds
    EXPECT_TRUE(log.warnings().empty());
}
