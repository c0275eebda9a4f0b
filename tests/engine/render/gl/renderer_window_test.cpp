// Real windows on the GL backend: runs under Xvfb with Mesa's software renderer in CTest, and
// skips where no display can be opened.

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/platform/engine.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_textures.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};
const Color RED{1, 0, 0, 1}, GREEN{0, 1, 0, 1}, BLUE{0, 0, 1, 1}, YELLOW{1, 1, 0, 1};

// Adds one axis-aligned quad in whatever state the list was last given. Corners run clockwise from
// the top left, so indices 0,1,2 and 0,2,3 share the diagonal and count as two primitives. The
// default u and v stretch the whole texture over it.
void rect(DrawList& list, float x, float y, float w, float h, const Color& c, float u0 = 0,
          float v0 = 0, float u1 = 1, float v1 = 1) {
    const uint32_t rgba = pack_rgba(c);
    const Vertex2D v[4] = {{x, y, u0, v0, rgba},
                           {x + w, y, u1, v0, rgba},
                           {x + w, y + h, u1, v1, rgba},
                           {x, y + h, u0, v1, rgba}};
    const uint32_t i[6] = {0, 1, 2, 0, 2, 3};
    list.add(v, 4, i, 6);
}

Image solid(int w, int h, const Color& c, Image::Format f = Image::FORMAT_RGBA8) {
    Image img = Image::create(w, h, f);
    img.fill(c);
    return img;
}

using test_support::looks_like;

class RendererWindowTest : public test_support::GlWindowTest {
protected:
    // The clear colour is set only once a window is open; opaque black sets a pixel nothing
    // painted apart from the bright test colours.
    void SetUp() override {
        if (!open_window("render test", SIZE)) return;
        _renderer->clear_color = Color(0, 0, 0, 1);
    }

    // One frame with this 2D list; what it shows.
    Image draw(std::function<void(DrawList&)> fill) {
        // The source is static and stays set until the next call replaces it; a null one leaves
        // the 2D list empty.
        Renderer::set_canvas_source(std::move(fill));
        _renderer->render_frame(_tree);
        // Read before present(): once the buffers are swapped, the back buffer's contents are
        // undefined.
        Image shot = _renderer->capture_frame();
        _display->present();
        return shot;
    }

    // No test here adds nodes to it, so pixels come only from the 2D list, a 3D pass or the clear
    // colour.
    SceneTree _tree;
};

TEST_F(RendererWindowTest, DrawsColouredTexturedMaskedAndClippedTriangles) {
    // Left half blue, right half green: the quad shows both halves where they belong.
    Image halves = solid(4, 2, BLUE);
    // Columns 2 and 3 turn green. Over the 80 pixel quad at x 80 a texel is 20 pixels wide, so the
    // colours meet at x 120, midway between the samples at 100 and 140.
    halves.set_pixel(2, 0, GREEN);
    halves.set_pixel(3, 0, GREEN);
    halves.set_pixel(2, 1, GREEN);
    halves.set_pixel(3, 1, GREEN);
    auto texture = Texture::create(halves);
    texture->filter_linear = false;
    // A glyph-like mask: full coverage on the left column, none on the right.
    Image mask = Image::create(2, 1, Image::FORMAT_R8);
    // R8 stores only the red channel, and in a mask that is the coverage; the colour then comes
    // from the vertices, hence yellow. Nearest sampling over 40 pixels covers x 0 to 19 and leaves
    // 20 to 39 empty.
    mask.set_pixel(0, 0, Color(1, 0, 0, 1));
    auto glyph = Texture::create(mask);
    glyph->filter_linear = false;

    const Image shot = draw([&](DrawList& list) {
        rect(list, 0, 0, 40, 40, RED);
        list.set_state(texture, false, {});
        rect(list, 80, 0, 80, 40, Color(1, 1, 1, 1));
        list.set_state(glyph, true, {});
        rect(list, 0, 80, 40, 40, YELLOW);
        // A big triangle clipped to a small box.
        list.set_state(nullptr, false, ClipRect{60, 60, 20, 20});
        const uint32_t y = pack_rgba(GREEN);
        // The samples (40, 55) and (80, 90) lie inside this triangle, so only the clip box, 60 to
        // 80 both ways, can keep them black. A box measured from the bottom, as GL's scissor is,
        // would land at y 40 to 60 and miss (70, 70).
        const Vertex2D tri[3] = {{0, 50, 0, 0, y}, {160, 50, 0, 0, y}, {80, 120, 0, 0, y}};
        const uint32_t idx[3] = {0, 1, 2};
        list.add(tri, 3, idx, 3);
    });
    ASSERT_EQ(shot.get_width(), SIZE.x);
    ASSERT_EQ(shot.get_height(), SIZE.y);

    const Color black(0, 0, 0, 1);
    struct Spot {
        const char* what;
        int x, y;
        Color colour;
    };
    const Spot spots[] = {
        {"red rectangle", 20, 20, RED},
        {"beside it", 60, 20, black},
        {"texture's left half", 100, 20, BLUE},
        {"texture's right half", 140, 20, GREEN},
        {"mask covered", 10, 100, YELLOW},
        {"mask uncovered", 30, 100, black},
        {"triangle inside the clip", 70, 70, GREEN},
        {"triangle outside the clip", 40, 55, black},
        {"triangle below the clip", 80, 90, black},
    };
    for (const auto& s : spots) EXPECT_TRUE(looks_like(shot, s.x, s.y, s.colour)) << s.what;
    // One call for each state: plain, textured, masked and clipped. With no 3D pass the total is
    // the same.
    EXPECT_EQ(_renderer->draw_calls_2d(), 4);
    EXPECT_EQ(_renderer->draw_calls(), 4);
}

TEST_F(RendererWindowTest, UploadsATextureAgainOnlyWhenItsImageChanges) {
    auto texture = Texture::create(solid(2, 2, RED));
    // Captures the shared pointer by reference, so the next frame sees later changes to the
    // texture.
    auto frame = [&] {
        return draw([&](DrawList& list) {
            list.set_state(texture, false, {});
            rect(list, 0, 0, float(SIZE.x), float(SIZE.y), Color(1, 1, 1, 1));
        });
    };
    EXPECT_TRUE(looks_like(frame(), 80, 60, RED));
    // A baseline after the first frame leaves out that frame's upload and whatever the renderer
    // uploaded for itself; only differences are compared.
    const uint64_t first = _renderer->textures().upload_count();
    EXPECT_TRUE(looks_like(frame(), 80, 60, RED));
    EXPECT_EQ(_renderer->textures().upload_count(), first) << "unchanged: no new upload";

    texture->set_image(solid(2, 2, GREEN));
    EXPECT_TRUE(looks_like(frame(), 80, 60, GREEN));
    EXPECT_EQ(_renderer->textures().upload_count(), first + 1);

    // Sampling changes need no upload: mipmaps are made when first asked for.
    texture->mipmaps = true;
    texture->repeat = true;
    EXPECT_TRUE(looks_like(frame(), 80, 60, GREEN));
    EXPECT_EQ(_renderer->textures().upload_count(), first + 1);

    // A texture nobody holds gives its GL name back at the next frame.
    const size_t resident = _renderer->textures().resident_count();
    texture.reset();
    // Releasing happens while a frame is rendered, so one has to run before the count can drop.
    draw(nullptr);
    EXPECT_EQ(_renderer->textures().resident_count(), resident - 1);
}

TEST_F(RendererWindowTest, EmptyAndOversizedTexturesDrawNothing) {
    auto empty = std::make_shared<Texture>();
    const int limit = [] {
        GLint v = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
        return int(v);
    }();
    // Stays null where the driver's limit is no smaller than Image::MAX_SIDE. Its half of the
    // frame is then not drawn, and the black expected there still holds.
    std::shared_ptr<Texture> huge;
    if (limit < Image::MAX_SIDE)
        huge = Texture::create(Image::create(limit + 1, 1, Image::FORMAT_R8));
    LogCapture log;
    // Red vertices would show if either quad were drawn untextured. The second frame is there to
    // catch a warning that repeats.
    for (int i = 0; i < 2; ++i) {
        const Image shot = draw([&](DrawList& list) {
            list.set_state(empty, false, {});
            rect(list, 0, 0, 80, 120, RED);
            if (huge) {
                list.set_state(huge, false, {});
                rect(list, 80, 0, 80, 120, RED);
            }
        });
        EXPECT_TRUE(looks_like(shot, 40, 60, Color(0, 0, 0, 1)));
        EXPECT_TRUE(looks_like(shot, 120, 60, Color(0, 0, 0, 1)));
    }
    if (huge) {
        EXPECT_EQ(log.warnings().size(), 1u) << "one warning, not one a frame";
    }
}

// Stands for the 3D backend: fills the frame green and says it made two draw calls.
class GreenPass : public RenderPass3D {
public:
    int render(SceneTree&, const RenderViewport& vp, GlTextures&) override {
        seen = vp;
        glClearColor(0, 1, 0, 1);
        // Fills the whole frame, so anything drawn earlier would be wiped: red surviving in the
        // test shows that the 2D list comes after.
        glClear(GL_COLOR_BUFFER_BIT);
        return 2;
    }
    int64_t primitives() const override { return 6; }
    // Static because the renderer owns the pass the factory makes, and the test has no handle on
    // it.
    inline static RenderViewport seen;
};

TEST_F(RendererWindowTest, The3DPassDrawsUnderThe2DList) {
    Renderer::set_pass_3d_factory([] { return std::make_unique<GreenPass>(); });
    const Image shot = draw([](DrawList& list) { rect(list, 0, 0, 40, 40, RED); });
    EXPECT_TRUE(looks_like(shot, 20, 20, RED));
    EXPECT_TRUE(looks_like(shot, 100, 80, GREEN));
    EXPECT_EQ(GreenPass::seen.window, SIZE);
    EXPECT_EQ(GreenPass::seen.drawable, _display->drawable_size());
    EXPECT_EQ(_renderer->draw_calls(), 3);
    EXPECT_EQ(_renderer->draw_calls_2d(), 1);
    EXPECT_EQ(_renderer->primitives(), 6 + 2) << "the pass's and the rectangle's two";

    // Without a factory there is no pass: the clear colour shows.
    Renderer::set_pass_3d_factory(nullptr);
    _renderer->clear_color = BLUE;
    EXPECT_TRUE(looks_like(draw(nullptr), 100, 80, BLUE));
    EXPECT_EQ(_renderer->draw_calls(), 0);
    EXPECT_EQ(_renderer->primitives(), 0);
}

// Leaves one GL error behind in each frame and draws nothing.
class BrokenPass : public RenderPass3D {
public:
    int render(SceneTree&, const RenderViewport&, GlTextures&) override {
        glEnable(0xFFFF);  // not a capability: GL_INVALID_ENUM
        return 0;
    }
};

TEST_F(RendererWindowTest, AFrameWithGlErrorsIsReportedOnce) {
    Renderer::set_pass_3d_factory([] { return std::make_unique<BrokenPass>(); });
    LogCapture log;
    draw(nullptr);
    draw(nullptr);
    // Two failing frames, one line; 0x500 is GL_INVALID_ENUM, and comparing the whole list rules
    // out other warnings.
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"[Renderer] GL error 0x500 in a frame."});
}

TEST_F(RendererWindowTest, TimingMeasuresTheFrameOnlyWhileOn) {
    draw(nullptr);
    EXPECT_FALSE(_renderer->cpu_ms().has_value());
    EXPECT_FALSE(_renderer->gpu_ms().has_value());
    LogCapture log;
    _renderer->set_timing(true);
    // The card's answer comes a few frames late; capture_frame waits for each frame to finish.
    for (int i = 0; i < 8; ++i) draw([](DrawList& list) { rect(list, 0, 0, 40, 40, RED); });
    ASSERT_TRUE(_renderer->cpu_ms().has_value());
    EXPECT_GE(*_renderer->cpu_ms(), 0.0);
    // Optional even after eight frames, as a driver may give no GPU time; only a value that did
    // arrive is checked.
    if (const auto gpu = _renderer->gpu_ms()) {
        EXPECT_GE(*gpu, 0.0);
    }
    EXPECT_TRUE(log.warnings().empty());  // no query left open, no GL error
    _renderer->set_timing(false);
    draw(nullptr);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(RendererWindowTest, TheMainLoopSavesTheLastFrameAsPng) {
    test_support::TempDir dir;
    // Nothing here makes the shots directory, so saving has to.
    const std::string path = (dir.path() / "shots" / "last.png").string();
    int frame = 0;
    // Red until the last frame, which is blue: the shot must be of that one.
    Renderer::set_canvas_source([&](DrawList& list) {
        ++frame;
        rect(list, 0, 0, float(SIZE.x), float(SIZE.y), frame == 3 ? BLUE : RED);
    });
    // The main loop takes no display argument and finds it through Display::set, so the fixture
    // gives its own up; draw() needs _display and cannot be used after this.
    Display::set(std::move(_display));
    EXPECT_EQ(run_main_loop(_tree, parse_engine_args({"--fixed-fps=60", "--quit-after=3",
                                                      "--screenshot=" + path})),
              0);
    EXPECT_EQ(frame, 3);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A missing file
    // gives empty bytes, which fail to load below.
    const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image shot;
    ASSERT_TRUE(shot.load_from_memory(png));
    EXPECT_EQ(shot.get_width(), SIZE.x);
    EXPECT_EQ(shot.get_height(), SIZE.y);
    EXPECT_TRUE(looks_like(shot, 80, 60, BLUE));
}

TEST_F(RendererWindowTest, AFrameCopyIsOfTheNextFrameDrawnAndSharedByEveryAsker) {
    if (!_renderer) return;
    draw([](DrawList& list) { rect(list, 0, 0, float(SIZE.x), float(SIZE.y), RED); });
    // Asked between a red and a blue frame: blue in both answers shows that neither took the frame
    // already drawn.
    Completion<Image> first = _renderer->copy_next_frame();
    Completion<Image> second = _renderer->copy_next_frame();
    EXPECT_FALSE(first.is_resolved());
    draw([](DrawList& list) { rect(list, 0, 0, float(SIZE.x), float(SIZE.y), BLUE); });
    ASSERT_TRUE(first.is_resolved());
    ASSERT_TRUE(second.is_resolved());
    EXPECT_EQ(first.value()->get_width(), _display->drawable_size().x);
    EXPECT_TRUE(looks_like(*first.value(), 80, 60, BLUE));
    EXPECT_TRUE(looks_like(*second.value(), 80, 60, BLUE));
    // Asked once, answered once: the next frame copies nothing more.
    Completion<Image> third = _renderer->copy_next_frame();
    draw(nullptr);
    EXPECT_TRUE(third.is_resolved());
}

TEST_F(RendererWindowTest, TheWindowsEventsArriveMappedAndClosingItAsksToQuit) {
    std::vector<InputEventRef> events;
    _display->poll_events(events);  // whatever the window system sent on opening
    events.clear();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_W;
    key.key.keysym.sym = SDLK_w;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    EXPECT_FALSE(_display->poll_events(events));
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // A poll does not clear the list, so the key from the first one is still events[0]; the return
    // value reports the quit.
    EXPECT_TRUE(_display->poll_events(events));
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events[0]->kind(), InputEvent::KEY);
    EXPECT_EQ(static_cast<const InputEventKey&>(*events[0]).physical_key, Key::W);
}

// The same shaders, on the API of phones.
TEST(RendererGlesTest, DrawsOnAGles3Context) {
    SdlDisplay::Options o;
    o.size = SIZE;
    o.vsync = false;
    // A preference, not a demand: the driver may still give desktop GL, hence the second skip.
    o.gles_first = true;
    LogCapture log;
    auto display = SdlDisplay::create(o);
    // A context whose shaders fail has no renderer and so no display: that is no reason to skip.
    for (const auto& w : log.warnings()) EXPECT_EQ(w.find("[GL] The"), std::string::npos) << w;
    if (!display) GTEST_SKIP() << "no display to open a window on";
    if (!GlContext::is_gles()) GTEST_SKIP() << "the driver gave desktop GL";
    Renderer::set_canvas_source([](DrawList& list) { rect(list, 0, 0, 40, 40, RED); });
    SceneTree tree;
    display->renderer()->render_frame(tree);
    const Image shot = display->renderer()->capture_frame();
    // This test has no fixture, and the static source would otherwise stay set after it.
    Renderer::set_canvas_source(nullptr);
    EXPECT_TRUE(looks_like(shot, 20, 20, RED));
    EXPECT_TRUE(looks_like(shot, 100, 100, Color(0, 0, 0, 1)));
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(RendererWindowTest, WindowPropertiesClipboardAndCursor) {
    SdlDisplay& d = *_display;
    EXPECT_EQ(d.title(), "render test");
    d.set_title("Tolvane — ventana");
    EXPECT_EQ(d.title(), "Tolvane — ventana");
    EXPECT_EQ(d.size(), SIZE);
    EXPECT_FALSE(d.is_headless());
    EXPECT_FALSE(d.is_resizable());
    d.set_resizable(true);
    EXPECT_TRUE(d.is_resizable());
    EXPECT_GE(d.refresh_rate(), 0.0);
    d.set_size({200, 100});
    EXPECT_EQ(d.size(), Vector2i(200, 100));
    d.set_fullscreen(true);
    EXPECT_TRUE(d.is_fullscreen());
    d.set_fullscreen(false);
    EXPECT_FALSE(d.is_fullscreen());
    // Restored because the rejected size below must leave exactly this one.
    d.set_size(SIZE);

    LogCapture log;
    // A zero side is refused and the old size kept; 0x10 in the message is 0 by 10, not
    // hexadecimal.
    d.set_size({0, 10});
    EXPECT_EQ(d.size(), SIZE);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"[Display] Ignoring size 0x10."});

    d.clipboard_set("añadir ✓");
    EXPECT_EQ(d.clipboard_get(), "añadir ✓");
    d.set_cursor_shape(CursorShape::IBEAM);
    EXPECT_EQ(d.cursor_shape(), CursorShape::IBEAM);
}

}  // namespace
