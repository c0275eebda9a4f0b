#pragma once
// The window the effect libraries' screen tests draw in: 240 x 240 pixels, black sky, a dim grey
// ambient light, a camera 8 m above the origin looking down, and an effect parent "Escena".
// A frame that raises a GL error or logs a warning fails the test.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"

namespace prueba {

class EfectosVentana : public test_support::GlWindowTest {
protected:
    static constexpr engine::Vector2i SIZE{240, 240};

    // Opens the window; false (and the test skips) when there is no display.
    bool abrir(const char* nombre) {
        engine::Clock::use_manual();
        if (!open_window(nombre, SIZE)) return false;
        engine::Render3D::install();
        escena = _tree->root()->add_child<engine::Node3D>("Escena");
        auto env = engine::Environment::create();
        env->background_mode = engine::Environment::BG_COLOR;
        env->background_color = engine::Color(0, 0, 0);
        env->ambient_light_source = engine::Environment::AMBIENT_COLOR;
        env->ambient_light_color = engine::Color(0.3f, 0.3f, 0.3f);
        escena->add_child<engine::WorldEnvironment>("Entorno")->set_environment(env);
        camara = escena->add_child<engine::Camera3D>("Camara");
        mirar({0.0f, 8.0f, 0.01f});
        camara->make_current();
        return true;
    }
    void TearDown() override {
        _tree.reset();
        GlWindowTest::TearDown();
    }
    void mirar(engine::Vector3 desde, engine::Vector3 hacia = {0.0f, 0.0f, 0.0f}) {
        camara->set_position(desde);
        camara->look_at(hacia);
    }
    engine::Image draw() {
        engine::LogCapture log;
        _renderer->render_frame(*_tree);
        engine::Image shot = _renderer->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (const auto& w : log.warnings()) ADD_FAILURE() << w;
        return shot;
    }
    // The pixel where a world point shows.
    engine::Color en(const engine::Image& img, engine::Vector3 p) const {
        const engine::Vector2 s = camara->unproject_position(p, engine::Vector2(SIZE));
        return img.get_pixel(int(s.x), int(s.y));
    }
    static float brillo(const engine::Color& c) { return c.r + c.g + c.b; }

    std::unique_ptr<engine::SceneTree> _tree = std::make_unique<engine::SceneTree>();
    engine::Node3D* escena = nullptr;
    engine::Camera3D* camara = nullptr;
};

}  // namespace prueba
