// The game's screenshot call in a real window (skipped where no display opens): the file holds
// the 3D scene and the interface over it, and the run ends once it is written. The picture is
// left in the test temporary folder for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/label.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/screenshot.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{320, 240};
const Color SKY(0.1f, 0.1f, 0.3f), RED(0.9f, 0.1f, 0.1f), GREEN(0.1f, 0.8f, 0.2f);

class WindowScreenshotTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override {
        if (!open_gui_window("screenshot test", SIZE)) return;
        Render3D::install();
    }
};

}  // namespace

TEST_F(WindowScreenshotTest, ShotHoldsTheSceneAndTheInterfaceAndEndsTheRun) {
    auto* scene = _tree->root()->add_child<Node3D>("scene");
    test_support::plain_environment(*scene, SKY, Color(1, 1, 1));
    auto* cam = scene->add_child<Camera3D>("cam");
    cam->set_position({0, 0, 3});
    cam->make_current();
    auto m = StandardMaterial3D::create();
    m->albedo_color = GREEN;
    m->unshaded = true;
    scene->add_child<MeshInstance3D>("box")->set_mesh(
        PrimitiveMeshes::mesh(PrimitiveMeshes::box({1, 1, 1}), m));
    auto* band = _tree->root()->add_child<ColorRect>(RED);
    band->set_position({0, 200});
    band->set_size({320, 40});
    band->add_child<Label>("Captura");

    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / "window_screenshot.png").string();
    std::filesystem::remove(path);
    int frames = 0;
    _tree->process_frame.connect(scene, [&] {
        if (++frames == 3) save_window_screenshot_and_quit(path, 7);
    });
    Display::set(std::move(_display));
    EXPECT_EQ(run_main_loop(*_tree, parse_engine_args({"--fixed-fps=60"})), 7);
    EXPECT_EQ(frames, 3);

    std::ifstream file(path, std::ios::binary);
    const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image shot;
    ASSERT_TRUE(shot.load_from_memory(png)) << path;
    ASSERT_EQ(shot.get_width(), SIZE.x);
    const float near = 0.12f;
    EXPECT_GT(test_support::count_pixels(shot, Rect2({150, 90}, {20, 20}), GREEN, near), 390);
    EXPECT_GT(test_support::count_pixels(shot, Rect2({0, 0}, {40, 40}), SKY, near), 1500);
    // The band, with the label's letters in it.
    EXPECT_GT(test_support::count_pixels(shot, Rect2({200, 205}, {100, 30}), RED, near), 2900);
    EXPECT_GT(test_support::count_pixels(shot, Rect2({0, 200}, {90, 40}), RED, 0.3f, true), 20);
}
