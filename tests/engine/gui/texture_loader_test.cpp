// Pictures from files: good ones load once and are shared, bad ones are empty with one warning.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/gui/texture_loader.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

class TextureLoaderTest : public ::testing::Test {
protected:
    TextureLoaderTest() {
        Paths::set_user_root(dir.path());
        Image img = Image::create(3, 2, Image::FORMAT_RGBA8);
        img.fill(Color(1, 0, 0, 1));
        img.save_png("user://bueno.png");
        std::ofstream(dir.path() / "roto.png") << "\x89PNG but nothing after";
        std::ofstream(dir.path() / "texto.txt") << "hola";
    }
    // The destructor body runs before dir is destroyed, so the shared root stops pointing at the
    // folder before it goes.
    ~TextureLoaderTest() override { Paths::set_user_root({}); }
    test_support::TempDir dir;
};

TEST_F(TextureLoaderTest, GoodPictureLoadsOnceAndIsShared) {
    LogCapture log;
    TextureRef a = TextureLoader::load("user://bueno.png");
    ASSERT_FALSE(a->is_empty());
    EXPECT_EQ(a->get_width(), 3);
    EXPECT_EQ(a->get_height(), 2);
    // Compares the references, not the pixels: the second load must give back the same texture.
    EXPECT_EQ(TextureLoader::load("user://bueno.png"), a);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(TextureLoaderTest, MissingOrCorruptPictureIsEmptyWithOneWarning) {
    for (const char* path :
         {"user://no_existe.png", "user://roto.png", "user://texto.txt", "user://../fuera.png"}) {
        LogCapture log;
        // Three loads of one path may log only once, so a failure has to be remembered as a
        // success is. The result is an empty texture and not null, so callers can use it without a
        // check.
        for (int i = 0; i < 3; ++i) {
            TextureRef t = TextureLoader::load(path);
            ASSERT_NE(t, nullptr) << path;
            EXPECT_TRUE(t->is_empty()) << path;
        }
        EXPECT_EQ(log.warnings().size(), 1u) << path;
    }
    LogCapture log;
    // An empty path counts as no picture, not as a failed load, and gives no warning.
    EXPECT_TRUE(TextureLoader::load("")->is_empty());
    EXPECT_TRUE(log.warnings().empty());
}

}  // namespace
