/*
 * Checks the static registry of named shader values: add() fixes a name's kind and default, set()
 * converts or refuses a new value, and get() and version() show what was kept. Textures go through
 * their own add() overload and set_texture(), and are read with find(), because get() gives nil
 * for them. The registry is shared by the whole process, so the fixture empties it around each
 * test.
 */
#include "engine/gfx/shader_globals.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"

using engine::Array;
using engine::Color;
using engine::ShaderGlobals;
using engine::Variant;
using engine::Vector2;
using engine::Vector3;
using Kind = engine::ShaderGlobals::Kind;

namespace {

class ShaderGlobalsTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        // Names registered by another test would make add() fail here, since a name can be
        // registered only once.
        ShaderGlobals::clear();
    }
    void TearDown() override { ShaderGlobals::clear(); }
    engine::LogCapture _log;
};

// Per kind: a default, a value it takes and what get() gives back, and a value it refuses.
TEST_F(ShaderGlobalsTest, EachKindTakesItsOwnValuesAndRefusesOthers) {
    struct Caso {
        Kind kind;
        // In order: the default, the value set, what get() must then return, and a value that must
        // be refused. The value read can differ in type from the one set: VEC2 takes the array
        // {1.0, 3} and gives back Vector2(1, 3).
        Variant defecto, valor, leido, malo;
    };
    const Caso casos[] = {
        {Kind::FLOAT, 0.5, 2, 2.0, "x"},
        {Kind::VEC2, Vector2(2, 2), Array{1.0, 3}, Vector2(1, 3), Array{1.0}},
        {Kind::VEC3, Vector3(0), Vector3(1, 2, 3), Vector3(1, 2, 3), Vector2(1, 2)},
        {Kind::VEC4, Array{0.0, 0.0, 0.0, 0.0}, Array{-3.0, 7.0, 0.5, 1.0},
         Array{-3.0, 7.0, 0.5, 1.0}, Array{1.0, 2.0, "3", 4.0}},
        {Kind::COLOR, Color(1, 1, 1), "#ff0000", Color(1, 0, 0), "red"},
        {Kind::COLOR, Color(1, 1, 1), Array{0.0, 0.5, 1.0}, Color(0, 0.5f, 1), Array{}},
        {Kind::INT, 3, 7, 7, 7.5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.kind));
        // Every case reuses the name "p" with its own kind, so the earlier one has to go first.
        // The log is emptied too, so that the single warning expected below is the one from the
        // refused set().
        ShaderGlobals::clear();
        _log.clear();
        ASSERT_TRUE(ShaderGlobals::add("p", c.kind, c.defecto));
        const uint64_t v0 = ShaderGlobals::version("p");
        EXPECT_TRUE(ShaderGlobals::set("p", c.valor));
        EXPECT_EQ(ShaderGlobals::get("p"), c.leido);
        const uint64_t v1 = ShaderGlobals::version("p");
        EXPECT_GT(v1, v0);
        EXPECT_FALSE(ShaderGlobals::set("p", c.malo));
        EXPECT_EQ(ShaderGlobals::get("p"), c.leido);  // unchanged
        EXPECT_EQ(ShaderGlobals::version("p"), v1);
        EXPECT_EQ(_log.warnings().size(), 1u);
    }
}

TEST_F(ShaderGlobalsTest, NamesAreRegisteredOnceAndUnknownNamesAreRefused) {
    EXPECT_TRUE(ShaderGlobals::add("velo", Kind::VEC3, Vector3(1, 2, 3)));
    EXPECT_FALSE(ShaderGlobals::add("velo", Kind::FLOAT, 9.0));  // the first stays
    EXPECT_EQ(ShaderGlobals::get("velo"), Variant(Vector3(1, 2, 3)));
    EXPECT_FALSE(ShaderGlobals::add("mal", Kind::VEC2, "no"));
    EXPECT_FALSE(ShaderGlobals::has("mal"));
    EXPECT_FALSE(ShaderGlobals::add("tex", Kind::TEXTURE2D, Variant()));

    EXPECT_FALSE(ShaderGlobals::set("nadie", 1.0));
    EXPECT_TRUE(ShaderGlobals::get("nadie").is_nil());
    // Version 0 stands for an unknown name, just as nil does for its value.
    EXPECT_EQ(ShaderGlobals::version("nadie"), 0u);
    EXPECT_EQ(ShaderGlobals::names(), (std::vector<std::string>{"velo"}));
}

TEST_F(ShaderGlobalsTest, TexturesHoldAnImageAndItsSampling) {
    ShaderGlobals::Texture t;
    t.image = engine::Image::create(2, 2, engine::Image::FORMAT_RF);
    t.repeat = true;
    ASSERT_TRUE(ShaderGlobals::add("alturas", std::move(t)));
    EXPECT_TRUE(ShaderGlobals::get("alturas").is_nil());
    // The pointer is read again after set_texture() and after another add(), so it must stay valid
    // through both and show the current contents. That is why the version is copied into v0 before
    // the change.
    const auto* p = ShaderGlobals::find("alturas");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, Kind::TEXTURE2D);
    EXPECT_TRUE(p->texture->repeat);
    const uint64_t v0 = p->version;

    ShaderGlobals::Texture nueva;
    nueva.image = engine::Image::create(5, 3, engine::Image::FORMAT_RF);
    nueva.half_float = true;
    EXPECT_TRUE(ShaderGlobals::set_texture("alturas", std::move(nueva)));
    EXPECT_EQ(p->texture->image.get_width(), 5);
    EXPECT_TRUE(p->texture->half_float);
    EXPECT_GT(p->version, v0);

    // A texture is not a value, and a value is not a texture.
    EXPECT_FALSE(ShaderGlobals::set("alturas", 1.0));
    ShaderGlobals::add("f", Kind::FLOAT, 1.0);
    EXPECT_FALSE(ShaderGlobals::set_texture("f", ShaderGlobals::Texture{}));
    EXPECT_EQ(p->texture->image.get_width(), 5);
}

}  // namespace
