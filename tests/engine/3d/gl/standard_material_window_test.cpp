// The standard material's highlight and edge-light settings, drawn in a real window (skipped
// where no display opens).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/gfx/texture.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

// A sphere of radius 2 facing the camera 6 m away, lit by a dim sky and a sun from behind the
// camera; its silhouette is about 27 pixels from the centre of the frame.
class StandardMaterialWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("standard material test", SIZE)) return;
        Render3D::install();
        auto* scene = _tree.root()->add_child<Node3D>("scene");
        auto env = Environment::create();
        env->background_mode = Environment::BG_COLOR;
        env->background_color = Color(0, 0, 0);
        env->ambient_light_source = Environment::AMBIENT_COLOR;
        env->ambient_light_color = Color(0.3f, 0.3f, 0.3f);
        scene->add_child<WorldEnvironment>("env")->set_environment(env);
        auto* cam = scene->add_child<Camera3D>("cam");
        cam->set_position({0, 0, 6});
        cam->make_current();
        auto* sun = scene->add_child<DirectionalLight3D>("sun");
        sun->energy = 0.6f;
        sun->look_at({0, 0, -1});  // along -z, onto the face the camera sees
        material = StandardMaterial3D::create();
        material->albedo_color = Color(0.2f, 0.3f, 0.5f);
        auto* ball = scene->add_child<MeshInstance3D>("ball");
        ball->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::sphere(2.0f, 48, 24)));
        ball->set_material_override(material);
    }
    // Brightness (r + g + b) at the centre and just inside the silhouette, left and right.
    struct Muestra {
        float centro, borde;
    };
    Muestra draw() {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        auto luz = [&](int x, int y) {
            Color c = shot.get_pixel(x, y);
            return c.r + c.g + c.b;
        };
        const int cx = SIZE.x / 2, cy = SIZE.y / 2;
        return {luz(cx, cy), 0.5f * (luz(cx - 24, cy) + luz(cx + 24, cy))};
    }

    // A 1 x 1 texture of one texel.
    static TextureRef texel(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return Texture::create(Image::create_from_data(1, 1, Image::FORMAT_RGBA8, {r, g, b, a}));
    }

    SceneTree _tree;
    std::shared_ptr<StandardMaterial3D> material;
};

}  // namespace

TEST_F(StandardMaterialWindowTest, RimBrightensTheSilhouetteNotTheMiddle) {
    const Muestra sin = draw();
    ASSERT_GT(sin.borde, 0.0f) << "the sample lies on the sphere";
    material->rim = 1.0f;
    const Muestra con = draw();
    EXPECT_GT(con.borde, sin.borde + 0.15f);
    EXPECT_LT(con.centro, sin.centro + 0.03f);
    // Out of range is drawn as the nearest setting, never as NaN black.
    material->rim = 7.0f;
    EXPECT_NEAR(draw().borde, con.borde, 0.02f);
}

TEST_F(StandardMaterialWindowTest, SpecularScalesTheHighlight) {
    material->roughness = 0.45f;
    material->specular = 0.0f;
    const float mate = draw().centro;
    material->specular = 0.5f;
    const float normal = draw().centro;
    material->specular = 1.0f;
    const float brillo = draw().centro;
    EXPECT_GT(normal, mate + 0.05f);
    EXPECT_GT(brillo, normal + 0.05f);
}

TEST_F(StandardMaterialWindowTest, RoughnessAndMetallicTexturesScaleTheirFactorsByOneChannel) {
    material->roughness = 1.0f;
    const float rough = draw().centro;
    // Green (the default channel) says smooth: a sharp highlight at the centre; red says rough.
    material->roughness_texture = texel(255, 0, 255);
    const float smooth = draw().centro;
    EXPECT_GT(smooth, rough + 0.3f);
    material->roughness_texture_channel = StandardMaterial3D::CHANNEL_RED;
    EXPECT_NEAR(draw().centro, rough, 0.02f);
    material->roughness_texture = nullptr;

    material->metallic = 1.0f;
    const float metal = draw().centro;
    material->metallic = 0.0f;
    const float plain = draw().centro;
    ASSERT_GT(std::abs(metal - plain), 0.05f);
    // The factor times blue (the default channel).
    material->metallic = 1.0f;
    material->metallic_texture = texel(255, 255, 0);
    EXPECT_NEAR(draw().centro, plain, 0.02f);
    material->metallic_texture = texel(0, 0, 255);
    EXPECT_NEAR(draw().centro, metal, 0.02f);
}

TEST_F(StandardMaterialWindowTest, AlphaHashKeepsAShareOfThePixelsLikeTheAlpha) {
    material->unshaded = true;
    material->albedo_color = Color(1, 1, 1);
    material->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA_HASH);
    EXPECT_FALSE(material->is_transparent()) << "drawn with the opaque surfaces";
    // The share of a 20 x 20 patch inside the sphere that shows it (white over black).
    auto kept = [&](float alpha) {
        material->albedo_color.a = alpha;
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        int n = 0;
        for (int y = SIZE.y / 2 - 10; y < SIZE.y / 2 + 10; ++y)
            for (int x = SIZE.x / 2 - 10; x < SIZE.x / 2 + 10; ++x)
                n += shot.get_pixel(x, y).r > 0.5f;
        return float(n) / 400.0f;
    };
    struct Case {
        float alpha, share, tolerance;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{0.3f, 0.3f, 0.08f}, Case{0.7f, 0.7f, 0.08f},
                          Case{1.0f, 1.0f, 0.0f}})
        EXPECT_NEAR(kept(c.alpha), c.share, c.tolerance) << "alpha " << c.alpha;
}
