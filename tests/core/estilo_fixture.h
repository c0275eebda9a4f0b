#pragma once
// The client's first services with the interface on an 800x600 canvas and the style kit started:
// GameConfig, I18n, a Gui and Estilo, under the options a test gives.

#include <memory>
#include <string>
#include <vector>

#include "core/estilo.h"
#include "engine/gui/control.h"
#include "engine/gui/theme.h"
#include "engine/input/input_event.h"
#include "engine/platform/windowed_gui.h"
#include "tests/core/core_fixture.h"

class EstiloFixture : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        engine::Theme::reset_default();
        engine::Display::get()->set_size({800, 600});
    }
    void TearDown() override {
        gui.reset();
        CoreFixture::TearDown();
        engine::Theme::reset_default();
    }

    // Starts the services; touch layout with --tactil, English with --idioma=en.
    tolvane::Estilo* start(std::vector<std::string> opts = {}) {
        options(std::move(opts));
        start_i18n();
        gui = std::make_unique<engine::WindowedGui>(*tree);
        return static_cast<tolvane::Estilo*>(
            tree->root()->add_child(std::make_unique<tolvane::Estilo>()));
    }

    template <typename T, typename... A>
    T* add(A&&... args) {
        return tree->root()->add_child<T>(std::forward<A>(args)...);
    }
    // One frame: input, processing, end-of-frame frees and deferred calls, then the layout and
    // drawing records.
    void frame(double seconds = 1.0 / 60.0) {
        engine::Clock::advance(seconds);
        tree->frame(seconds);
        gui->update();
    }
    // Mouse at a canvas point: events carry window pixels, the canvas times the content scale.
    void click(engine::Vector2 p) {
        move(p);
        const engine::Vector2 w = p * gui->get_content_scale();
        tree->deliver_input(mouse(w, true));
        tree->deliver_input(mouse(w, false));
    }
    void move(engine::Vector2 p) {
        engine::InputEventMouseMotion e;
        e.position = p * gui->get_content_scale();
        tree->deliver_input(e);
    }
    static engine::InputEventMouseButton mouse(engine::Vector2 p, bool down) {
        engine::InputEventMouseButton e;
        e.position = p;
        e.button = engine::MouseButton::LEFT;
        e.pressed = down;
        return e;
    }
    void key(engine::Key k) {
        engine::InputEventKey e;
        e.physical_key = k;
        e.pressed = true;
        tree->deliver_input(e);
    }
    void type(const std::string& text) {
        engine::InputEventText e;
        e.text = text;
        tree->deliver_input(e);
    }
    static engine::Vector2 centre(const engine::Control* c) {
        return c->get_global_rect().position + c->get_size() * 0.5f;
    }

    std::unique_ptr<engine::Gui> gui;
};
