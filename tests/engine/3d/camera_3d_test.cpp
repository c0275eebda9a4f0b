// A camera's answers between the world and the window: pixels of a point (with an explicit
// "behind"), the ray through a pixel, and interface units against window pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/3d/camera_3d.h"

using namespace engine;

namespace {

// At the origin, tilted down 52 degrees, as the world's camera looks.
struct Camara {
    Camara() {
        c.fov = 38.0f;
        c.set_rotation_degrees({-52.0f, 0.0f, 0.0f});
        c.set_position({0.0f, 14.18f, 11.08f});
    }
    Camera3D c;
};

const Vector2 VENTANA{1280.0f, 720.0f};

TEST(Camera3DPixels, PointsInFrontHaveAPixelAndBehindHasNone) {
    Camara k;
    // What the camera looks at sits in the middle of the window.
    auto centro = k.c.to_pixels({0.0f, 0.0f, 0.0f}, VENTANA);
    ASSERT_TRUE(centro.has_value());
    EXPECT_NEAR(centro->x, 640.0f, 0.5f);
    EXPECT_NEAR(centro->y, 360.0f, 0.5f);
    struct Caso {
        Vector3 punto;
        Vector2 ventana;
        bool tiene;
    };
    const Caso casos[] = {
        {{0.0f, 14.18f + 10.0f, 11.08f + 8.0f}, VENTANA, false},  // behind and above
        {{0.0f, 14.18f, 11.08f}, VENTANA, false},                 // the camera itself
        {{3.0f, 0.0f, 0.0f}, VENTANA, true},
        {{NAN, 0.0f, 0.0f}, VENTANA, false},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 720.0f}, false},
        {{0.0f, 0.0f, 0.0f}, {INFINITY, 720.0f}, false},
    };
    for (const Caso& c : casos) {
        auto p = k.c.to_pixels(c.punto, c.ventana);
        EXPECT_EQ(p.has_value(), c.tiene) << c.punto.x << " " << c.punto.y << " " << c.punto.z;
        if (p) {
            EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y));
        }
    }
}

TEST(Camera3DPixels, TheRayThroughAPixelMeetsThePointDrawnThere) {
    Camara k;
    const Vector3 puntos[] = {{0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, -3.0f}, {-7.0f, 2.0f, 4.0f}};
    for (Vector3 w : puntos) {
        auto px = k.c.to_pixels(w, VENTANA);
        ASSERT_TRUE(px.has_value());
        auto r = k.c.ray_through(*px, VENTANA);
        ASSERT_TRUE(r.has_value());
        EXPECT_NEAR(glm::length(r->direction), 1.0f, 1e-5f);
        const Vector3 a = w - r->origin;
        // The point lies on the ray: the part of it across the ray is (nearly) nothing.
        const Vector3 fuera = a - r->direction * glm::dot(a, r->direction);
        EXPECT_LT(glm::length(fuera), 0.02f);
        EXPECT_GT(glm::dot(a, r->direction), 0.0f);
    }
    EXPECT_FALSE(k.c.ray_through({NAN, 1.0f}, VENTANA).has_value());
    EXPECT_FALSE(k.c.ray_through({1.0f, 1.0f}, {0.0f, 0.0f}).has_value());
}

TEST(Camera3DPixels, InterfaceUnitsScaleToPixelsAndBack) {
    struct Caso {
        float escala, esperado_x;
    };
    const Caso casos[] = {{2.0f, 200.0f}, {1.5f, 150.0f}, {1.0f, 100.0f},
                          {0.0f, 100.0f}, {NAN, 100.0f},  {-2.0f, 100.0f}};
    for (const Caso& c : casos) {
        const Vector2 px = Camera3D::interface_to_pixels({100.0f, 40.0f}, c.escala);
        EXPECT_FLOAT_EQ(px.x, c.esperado_x) << c.escala;
        const Vector2 atras = Camera3D::pixels_to_interface(px, c.escala);
        EXPECT_FLOAT_EQ(atras.x, 100.0f);
        EXPECT_FLOAT_EQ(atras.y, 40.0f);
    }
}

}  // namespace
