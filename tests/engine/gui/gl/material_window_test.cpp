// Game shaders on controls in a real window (Xvfb and Mesa's software renderer under CTest;
// skipped where no display opens): the frame behind, uniform arrays, sampler uniforms, the
// control's UV, and code that does not build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/theme.h"
#include "engine/platform/display.h"
#include "engine/platform/sdl_display.h"
#include "engine/platform/windowed_gui.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/image_checks.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

using test_support::looks_like;

// Each test runs once per parameter: false asks for desktop GL first, true for GLES first. Every
// run opens its own window and drops it again.
class MaterialWindowTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Clock::use_manual();
        Theme::reset_default();
        SdlDisplay::Options o;
        o.title = "material test";
        o.size = SIZE;
        o.resizable = false;
        o.vsync = false;
        o.gles_first = GetParam();
        display = SdlDisplay::create(o);
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does, so
        // it has to cope with a null display and gui.
        if (!display) GTEST_SKIP() << "no display to open a window on";
        // gles_first is only a preference, so what was really obtained is checked, and only after
        // the window has been created. Without this the Gles run could pass on desktop GL.
        if (GetParam() && !GlContext::is_gles()) GTEST_SKIP() << "the driver gave desktop GL";
        gui = std::make_unique<WindowedGui>(tree);
    }
    void TearDown() override {
        // The gui goes first, while the window it draws in still exists. Then the canvas source
        // and the global display are cleared, so neither is left pointing at something gone, and
        // the window goes last.
        gui.reset();
        Renderer::set_canvas_source(nullptr);
        Display::set(nullptr);
        display.reset();
    }
    // Later calls draw over earlier ones, so the order of calls in a test matters. The tree keeps
    // the control; the pointer is for changing it.
    ColorRect* rect(const Rect2& r, const Color& c) {
        auto* cr = tree.root()->add_child<ColorRect>(c);
        cr->set_position(r.position);
        cr->set_size(r.size);
        return cr;
    }
    Image frame() {
        // The picture is taken before present, because the contents of the back buffer are
        // undefined once the buffers are swapped.
        display->renderer()->render_frame(tree);
        Image shot = display->renderer()->capture_frame();
        display->present();
        return shot;
    }

    std::unique_ptr<SdlDisplay> display;
    SceneTree tree;
    // Built on the tree and declared after it, so it would be destroyed before it even without
    // TearDown.
    std::unique_ptr<Gui> gui;
};

TEST_P(MaterialWindowTest, ScreenBehindIsReadableAndOnlyThatControlIsShaded) {
    rect({{0, 0}, {80, 120}}, Color(1, 0, 0, 1));
    rect({{80, 0}, {80, 120}}, Color(0, 0, 1, 1));
    // A grey veil over the left three quarters, like a death screen over the world.
    auto* veil = rect({{0, 0}, {120, 120}}, Color(1, 1, 1, 1));
    // Red (1, 0, 0) weighs in at 0.299 and blue at 0.114, so each grey shows which colour lay
    // behind. If the material were not applied, the veil would be plain white.
    veil->set_material(CanvasMaterial::create("gris", R"(
void fragment() {
    vec3 behind = texture(SCREEN_TEXTURE, SCREEN_UV).rgb;
    COLOR = vec4(vec3(dot(behind, vec3(0.299, 0.587, 0.114))), 1.0);
})"));
    // Drawn after the veil, with the plain shader.
    rect({{130, 100}, {20, 20}}, Color(0, 1, 0, 1));
    // Starts before the frame is drawn, since a shader that fails to build is reported during
    // drawing.
    LogCapture log;
    const Image shot = frame();
    EXPECT_TRUE(looks_like(shot, 40, 60, Color(0.299f, 0.299f, 0.299f)));   // red, greyed
    EXPECT_TRUE(looks_like(shot, 100, 60, Color(0.114f, 0.114f, 0.114f)));  // blue, greyed
    EXPECT_TRUE(looks_like(shot, 140, 60, Color(0, 0, 1)));                 // outside the veil
    EXPECT_TRUE(looks_like(shot, 140, 110, Color(0, 1, 0)));
    // The message is evaluated only when the check fails, that is, when there is a first warning
    // to read.
    EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
}

TEST_P(MaterialWindowTest, UniformArraysAndTexturesFollowTheControlsUv) {
    auto* map = rect({{0, 0}, {160, 120}}, Color(1, 1, 1, 1));
    // UV runs from 0 to 1 across the control, 160 pixels wide: x 20 gives 0.5 and zone 0, x 60
    // zone 1, x 100 zone 2, x 140 zone 3. The clamp keeps a UV.x of exactly 1 from indexing
    // lit[4], past the end.
    auto m = CanvasMaterial::create("zonas", R"(
uniform float lit[4];
uniform vec4 tint;
uniform sampler2D mask;
void fragment() {
    int zone = clamp(int(UV.x * 4.0), 0, 3);
    float top = texture(mask, vec2(0.5, UV.y)).r;
    COLOR = vec4(lit[zone] * tint.rgb * top, 1.0);
})");
    m->set_shader_parameter("lit", Array{1.0, 0.0, 1.0, 0.5});
    m->set_shader_parameter("tint", Color(1, 1, 0, 1));
    // White top half, black bottom half.
    Image half = Image::create(1, 2, Image::FORMAT_RGBA8);
    // Row 0 is the top: y 30 of 120 reads the white pixel, y 90 the black one.
    half.set_pixel(0, 0, Color(1, 1, 1, 1));
    half.set_pixel(0, 1, Color(0, 0, 0, 1));
    auto tex = Texture::create(half);
    // Without linear filtering the mask changes sharply at half height instead of fading from
    // white to black.
    tex->filter_linear = false;
    m->set_shader_texture("mask", tex);
    map->set_material(m);

    Image shot = frame();
    const Color yellow(1, 1, 0), black(0, 0, 0), half_yellow(0.5f, 0.5f, 0);
    EXPECT_TRUE(looks_like(shot, 20, 30, yellow));
    EXPECT_TRUE(looks_like(shot, 60, 30, black));
    EXPECT_TRUE(looks_like(shot, 100, 30, yellow));
    EXPECT_TRUE(looks_like(shot, 140, 30, half_yellow));
    EXPECT_TRUE(looks_like(shot, 20, 90, black));  // the mask's dark half

    // Values are read at every frame: no redraw needed.
    m->set_shader_parameter("lit", Array{0.0, 1.0, 0.0, 0.0});
    shot = frame();
    EXPECT_TRUE(looks_like(shot, 20, 30, black));
    EXPECT_TRUE(looks_like(shot, 60, 30, yellow));
}

TEST_P(MaterialWindowTest, CodeThatDoesNotBuildWarnsOnceAndDrawsPlain) {
    auto* box = rect({{0, 0}, {80, 60}}, Color(0, 1, 0, 1));
    // The name nada is declared nowhere, so the shader cannot compile.
    box->set_material(CanvasMaterial::create("rota", "void fragment() { COLOR = nada; }"));
    LogCapture log;
    Image shot = frame();
    EXPECT_TRUE(looks_like(shot, 40, 30, Color(0, 1, 0)));
    // A second frame with the same broken material must draw the plain colour again without adding
    // a warning.
    shot = frame();
    EXPECT_TRUE(looks_like(shot, 40, 30, Color(0, 1, 0)));
    // Stops the test here if the count is wrong, so that the lines below never index an empty
    // list.
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("canvas material rota"), std::string::npos)
        << log.warnings()[0];
}

// The names become suffixes of the test names, so a failure shows which kind of context it
// happened on.
INSTANTIATE_TEST_SUITE_P(GlAndGles, MaterialWindowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gles" : "Gl"; });

}  // namespace
