// Sub-viewports and the interface in a real window (Xvfb with Mesa's software renderer in
// CTest; skipped where no display opens): the sun's shadow stays put in the frames after the
// interface drew a texture, a transparent sub-viewport's picture keeps coverage in alpha (opaque
// surfaces fully, whatever their material's alpha), and it follows its size and is let go with
// it.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/3d/camera_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/3d/sub_viewport.h"
#include "engine/core/log.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

// Under `parent`: a camera above a grey plane, a box on it and a sun casting its shadow
// toward +x.
Camera3D* stage(Node& parent) {
    test_support::plain_environment(parent, Color(0, 0, 0), Color(0.1f, 0.1f, 0.1f));
    auto* cam = parent.add_child<Camera3D>("cam");
    cam->set_position({0, 8, 0.01f});
    cam->look_at({0, 0, 0});
    cam->make_current();
    auto* sun = parent.add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-45, -90, 0});
    auto grey = StandardMaterial3D::create();
    grey->albedo_color = Color(0.7f, 0.7f, 0.7f);
    parent.add_child<MeshInstance3D>("ground")->set_mesh(
        PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(10.0f)), grey));
    auto* box = parent.add_child<MeshInstance3D>("box");
    box->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), grey));
    box->set_position({0, 0.5f, 0});
    return cam;
}

float brightness(const Color& c) {
    return c.r + c.g + c.b;
}

class SubViewportWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("sub-viewport test", SIZE)) return;
        Render3D::install();
    }
    Image draw() {
        _renderer->render_frame(_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    SceneTree _tree;
};

}  // namespace

TEST_F(SubViewportWindowTest, TheShadowStaysInTheFramesAfterTheInterfaceDrewATexture) {
    Camera3D* cam = stage(*_tree.root());
    auto tex = Texture::create(Image::create(4, 4, Image::FORMAT_RGBA8));
    Renderer::set_canvas_source([tex](DrawList& list) {
        list.set_state(tex, false, {});
        const Vertex2D v[3] = {{0, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, 1}};
        const uint32_t i[3] = {0, 1, 2};
        list.add(v, 3, i, 3);
    });
    auto at = [&](const Image& img, Vector3 p) {
        const Vector2 s = cam->unproject_position(p, Vector2(SIZE));
        return brightness(img.get_pixel(int(s.x), int(s.y)));
    };
    for (int frame = 0; frame < 3; ++frame) {
        const Image img = draw();
        // Beside the box away from the sun: in its shadow; toward the sun: lit.
        EXPECT_LT(at(img, {1.2f, 0, 0}), 0.6f * at(img, {-1.2f, 0, 0})) << frame;
    }
}

TEST_F(SubViewportWindowTest, ItsPictureFollowsItsSizeAndGoesWithIt) {
    auto* sv = _tree.root()->add_child<SubViewport>();
    stage(*sv);
    sv->set_size({64, 48});
    draw();
    const TextureRef picture = sv->get_texture();
    EXPECT_EQ(picture->get_width(), 64);
    EXPECT_EQ(picture->get_height(), 48);
    sv->set_size({32, 32});
    draw();
    EXPECT_EQ(picture->get_width(), 32);

    // No size: nothing drawn, one warning over several frames.
    sv->set_size({0, 32});
    LogCapture log;
    draw();
    draw();
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(picture->get_width(), 32);  // the last picture stays

    sv->set_size({32, 32});
    draw();
    _tree.root()->remove_child(sv);  // freed with its texture's GL name at the next frame
    draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SubViewportWindowTest, ATransparentPictureKeepsCoverageAndOpaqueSurfacesCoverFully) {
    auto* sv = _tree.root()->add_child<SubViewport>();
    sv->set_size({64, 64});
    sv->set_transparent_background(true);
    sv->set_msaa(4);
    auto* cam = sv->add_child<Camera3D>("cam");
    cam->set_position({0, 0, 4});
    cam->make_current();
    // Opaque (no transparency) although its albedo's alpha is a half: it still covers.
    auto half = StandardMaterial3D::create();
    half->albedo_color = Color(0.2f, 0.8f, 0.2f, 0.5f);
    half->unshaded = true;
    auto* box = sv->add_child<MeshInstance3D>("box");
    box->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), half));
    box->set_rotation_degrees({0, 0, 25});  // slanted edges
    draw();
    const TextureRef picture = sv->get_texture();
    ASSERT_NE(picture->gpu.handle, 0u);
    std::vector<uint8_t> px(64 * 64 * 4);
    glBindTexture(GL_TEXTURE_2D, picture->gpu.handle);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto at = [&](int x, int y) { return &px[size_t(y * 64 + x) * 4]; };
    EXPECT_EQ(at(32, 32)[3], 255);  // the box
    EXPECT_GT(at(32, 32)[1], 150);
    EXPECT_EQ(at(2, 2)[3], 0);  // nothing: transparent, no colour
    EXPECT_EQ(at(2, 2)[1], 0);
    // Pixels the slanted edges cut are partly covered and their colour is premultiplied (no
    // brighter than their coverage allows).
    int partial = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = at(x, y);
            if (p[3] > 10 && p[3] < 245) {
                ++partial;
                EXPECT_LE(p[1], p[3] + 2) << x << "," << y;
            }
        }
    EXPECT_GT(partial, 0);
}
