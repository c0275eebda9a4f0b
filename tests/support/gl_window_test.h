#pragma once
// Base fixture of the tests that draw in a real window (Xvfb with Mesa's software renderer in
// CTest). Header only: test_support itself stays free of the platform and GL libraries.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/gui/theme.h"
#include "engine/platform/sdl_display.h"
#include "engine/platform/windowed_gui.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace test_support {

class GlWindowTest : public ::testing::Test {
protected:
    // Opens the window and its renderer. Skips the test where there is no display at all; under
    // xvfb-run there is one, and a window that will not open there fails the test instead.
    // Callers return from SetUp when this gives false. `gles_first`: a GLES 3 context where the
    // driver offers one (the API of phones), desktop GL otherwise.
    bool open_window(const std::string& title, engine::Vector2i size, bool gles_first = false) {
        engine::SdlDisplay::Options o;
        o.title = title;
        o.size = size;
        o.resizable = false;
        o.vsync = false;
        o.gles_first = gles_first;
        _display = engine::SdlDisplay::create(o);
        if (!_display) {
            const char* x = std::getenv("DISPLAY");
            if (x && *x) {
                // Fatal, so that the test body does not run without a window.
                [x] { FAIL() << "DISPLAY=" << x << " but no window opened"; }();
                return false;
            }
            [] { GTEST_SKIP() << "no display to open a window on"; }();
            return false;
        }
        _renderer = _display->renderer();
        if (!_renderer) {
            [] { FAIL() << "a window without a renderer"; }();
            return false;
        }
        return true;
    }

    // Derived fixtures free what they drew first, then call this: the GL context goes last.
    void TearDown() override {
        engine::Renderer::set_pass_3d_factory(nullptr);
        engine::Renderer::set_canvas_source(nullptr);
        engine::Display::set(nullptr);
        _display.reset();
        _renderer = nullptr;
    }

    std::unique_ptr<engine::SdlDisplay> _display;
    engine::Renderer* _renderer = nullptr;
};

// A window with a scene tree and the interface over it, on the manual clock and a fresh
// default theme.
class GuiWindowTest : public GlWindowTest {
protected:
    bool open_gui_window(const std::string& title, engine::Vector2i size) {
        engine::Clock::use_manual();
        engine::Theme::reset_default();
        if (!open_window(title, size)) return false;
        _gui = std::make_unique<engine::WindowedGui>(*_tree);
        _gui->set_window_size(size);
        return true;
    }
    void TearDown() override {
        _gui.reset();
        _tree.reset();
        GlWindowTest::TearDown();
        engine::Theme::reset_default();
    }
    // Steps the tree `frames` times, then draws and reads back the frame.
    engine::Image draw_frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) _tree->frame(1.0 / 60.0);
        _renderer->render_frame(*_tree);
        engine::Image shot = _renderer->capture_frame();
        _display->present();
        return shot;
    }

    std::unique_ptr<engine::SceneTree> _tree = std::make_unique<engine::SceneTree>();
    std::unique_ptr<engine::Gui> _gui;
};

}  // namespace test_support
