// Scene templates through ResourceLoader: imported on the loading threads and shared with
// plain loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/3d/scene_template.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/io/resource_loader.h"
#include "tests/support/test_env.h"
#include "tests/support/threaded_load.h"

using engine::ResourceLoader;
using engine::SceneTemplate;
using Status = engine::ResourceLoader::ThreadLoadStatus;

namespace {

// The cache is emptied on both sides of each test, so a template left by one test can't answer a
// request made in the next.
class SceneTemplateLoading : public testing::Test {
protected:
    void SetUp() override {
        SceneTemplate::register_formats();
        ResourceLoader::clear_cache();
    }
    void TearDown() override {
        ResourceLoader::clear_cache();
        // The broken-model test points the root at a TempDir local to its body, and that object is
        // already destroyed when this runs.
        engine::Paths::set_res_root({});
    }
    engine::LogCapture log;
};

TEST_F(SceneTemplateLoading, ModelsRequestedInTheBackgroundAreTheOnesLoadGives) {
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
    const char* paths[] = {"res://personajes/guerrero_h.glb", "res://personajes/arcanista_m.glb",
                           "res://personajes/kp_druida.glb"};
    // All the requests go out before the first wait, so several loads can be pending at once.
    for (const char* path : paths) EXPECT_TRUE(ResourceLoader::load_threaded_request(path));
    for (const char* path : paths) {
        ASSERT_EQ(test_support::wait_for_load(path), Status::LOADED) << path;
        auto t = ResourceLoader::load_threaded_get<SceneTemplate>(path);
        ASSERT_TRUE(t) << path;
        EXPECT_FALSE(t->empty()) << path;
        EXPECT_FALSE(t->get_meshes().empty()) << path;
        EXPECT_EQ(t->get_path(), path);
        // This compares pointers: the plain load must hand back the very object the background
        // load made, not an equal second import.
        EXPECT_EQ(ResourceLoader::load<SceneTemplate>(path), t) << path;
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(SceneTemplateLoading, AMissingOrTruncatedModelFailsWithOneWarningNamingIt) {
    test_support::TempDir res;
    engine::Paths::set_res_root(res.path());
    std::ifstream in(test_support::source_dir() / "assets" / "personajes" / "guerrero_h.glb",
                     std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // If the model couldn't be opened, its half would be an empty file and the test would no
    // longer cover truncation.
    ASSERT_GT(whole.size(), 2000u);
    std::filesystem::create_directories(res.path() / "personajes");
    // The unnamed stream closes at the end of this statement, so the whole half is on disk before
    // the loop requests it.
    std::ofstream(res.path() / "personajes" / "roto.glb", std::ios::binary)
        << whole.substr(0, whole.size() / 2);

    for (const char* name : {"falta.glb", "roto.glb"}) {
        const std::string path = std::string("res://personajes/") + name;
        log.clear();
        // A bad model is still accepted as a request; the failure shows only in the status and in
        // the null result.
        EXPECT_TRUE(ResourceLoader::load_threaded_request(path));
        EXPECT_EQ(test_support::wait_for_load(path), Status::FAILED) << path;
        EXPECT_EQ(ResourceLoader::load_threaded_get(path), nullptr) << path;
        ASSERT_EQ(log.warnings().size(), 1u) << path;
        EXPECT_NE(log.warnings()[0].find(path), std::string::npos) << log.warnings()[0];
        // A plain load tries again: still null and one warning, never an empty template.
        log.clear();
        EXPECT_EQ(ResourceLoader::load<SceneTemplate>(path), nullptr) << path;
        EXPECT_EQ(log.warnings().size(), 1u) << path;
    }
}

}  // namespace
