// The 3D pass in a real window: runs under Xvfb with Mesa's software renderer in CTest, and skips
// where no display can be opened.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/label_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shader.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

bool near(const Color& got, const Color& want, float tol = 0.1f) {
    return std::abs(got.r - want.r) < tol && std::abs(got.g - want.g) < tol &&
           std::abs(got.b - want.b) < tol;
}

std::shared_ptr<StandardMaterial3D> flat(Color c) {
    auto m = StandardMaterial3D::create();
    m->albedo_color = c;
    m->unshaded = true;
    return m;
}

class Render3DWindowTest : public test_support::GlWindowTest {
protected:
    virtual bool gles() const { return false; }
    void SetUp() override {
        if (!open_window("3d test", SIZE, gles())) return;
        Render3D::install();
        _scene = _tree.root()->add_child<Node3D>("scene");
        auto env = Environment::create();
        env->background_mode = Environment::BG_COLOR;
        env->background_color = Color(0, 0, 1);
        _scene->add_child<WorldEnvironment>("env")->set_environment(env);
        auto* cam = _scene->add_child<Camera3D>("cam");
        cam->set_position({0, 0, 5});
        cam->make_current();
    }
    void TearDown() override {
        Label3D::set_rasterizer(nullptr);
        GlWindowTest::TearDown();
    }
    Image draw() {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    Color centre(const Image& i) { return i.get_pixel(SIZE.x / 2, SIZE.y / 2); }

    // A 200 m ground of 1 m cells, lit by a shadowing sun, seen from 2 m up: the lower half is
    // ground to the horizon without a hole, and fewer than half its triangles are drawn.
    void check_large_ground() {
        auto* cam = Camera3D::find_current(_tree.root());
        cam->set_position({0, 2, 0});
        cam->set_rotation_degrees({-20, 0, 0});
        auto grid = PrimitiveMeshes::plane(Vector2(200.0f), 199, 199);
        const int64_t all = int64_t(grid.triangle_count());
        auto* ground = _scene->add_child<MeshInstance3D>("ground");
        ground->set_mesh(PrimitiveMeshes::mesh(std::move(grid), flat(Color(1, 0, 0))));
        auto* sun = _scene->add_child<DirectionalLight3D>("sun");
        sun->shadow_enabled = true;
        sun->set_rotation_degrees({-50, 30, 0});
        LogCapture log;
        Image shot = draw();
        int holes = 0;
        for (int y = SIZE.y / 2 + 4; y < SIZE.y; ++y)
            for (int x = 0; x < SIZE.x; ++x) holes += !near(shot.get_pixel(x, y), Color(1, 0, 0));
        EXPECT_EQ(holes, 0);
        EXPECT_TRUE(near(shot.get_pixel(2, 2), Color(0, 0, 1)));
        const Render3D::Stats s = Render3D::last_frame_stats();
        EXPECT_GT(s.triangles, 0);
        EXPECT_LT(s.triangles, all / 2);
        EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
    }

    SceneTree _tree;
    Node3D* _scene = nullptr;
};

}  // namespace

TEST_F(Render3DWindowTest, DrawsMeshesOverTheBackground) {
    auto* box = _scene->add_child<MeshInstance3D>("box");
    box->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), flat(Color(1, 0, 0))));
    Image shot = draw();
    EXPECT_TRUE(near(centre(shot), Color(1, 0, 0)));
    EXPECT_TRUE(near(shot.get_pixel(2, 2), Color(0, 0, 1)));
    // A texture that holds nothing is drawn as white, not as a hole.
    auto m = flat(Color(1, 1, 1));
    m->albedo_texture = std::make_shared<Texture>();
    box->set_material_override(m);
    EXPECT_TRUE(near(centre(draw()), Color(1, 1, 1)));
    // A shader that does not compile: the loud fallback, even without any light.
    LogCapture log;
    box->set_material_override(
        ShaderMaterial::create(Shader::create("roto", "void fragment() { ALBEDO = nada; }")));
    Color loud = centre(draw());
    EXPECT_TRUE(log.contains("roto"));
    EXPECT_GT(loud.r, 0.5f);
    EXPECT_LT(loud.g, 0.1f);
    EXPECT_GT(loud.b, 0.5f);
    // A lit box faces the sun: brighter than its unlit side.
    auto lit = StandardMaterial3D::create();
    box->set_material_override(lit);
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->look_at({0, 0, -1});  // shining along -z, onto the box's +z face
    float front = centre(draw()).r;
    sun->look_at({0, 0, 1});
    EXPECT_GT(front, centre(draw()).r + 0.2f);
}

TEST_F(Render3DWindowTest, UniformArraysSetEveryElement) {
    auto shader = Shader::create("tonos", R"(
uniform float pesos[4];
uniform vec3 tonos[3];
uniform int cual[3];
void fragment() { ALBEDO = tonos[cual[2]] * pesos[2]; })");
    auto m = ShaderMaterial::create(shader);
    m->unshaded = true;
    m->set_shader_parameter("pesos", Array{0.0, 0.0, 1.0, 0.0});
    m->set_shader_parameter("tonos", Array{Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0)});
    m->set_shader_parameter("cual", Array{0, 0, 2});
    auto* box = _scene->add_child<MeshInstance3D>("box");
    box->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), m));
    EXPECT_TRUE(near(centre(draw()), Color(0, 1, 0)));
    // Elements the value lacks read zero.
    m->set_shader_parameter("pesos", Array{1.0, 1.0});
    EXPECT_TRUE(near(centre(draw()), Color(0, 0, 0)));
    // Another material of the same shader that sets no weights reads none of the first's.
    m->set_shader_parameter("pesos", Array{1.0, 1.0, 1.0, 1.0});
    EXPECT_TRUE(near(centre(draw()), Color(0, 1, 0)));
    auto otro = ShaderMaterial::create(shader);
    otro->unshaded = true;
    otro->set_shader_parameter("tonos",
                               Array{Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 1, 1)});
    otro->set_shader_parameter("cual", Array{0, 0, 2});
    box->set_material_override(otro);
    EXPECT_TRUE(near(centre(draw()), Color(0, 0, 0)));
}

TEST_F(Render3DWindowTest, InstancesCostOneDrawCallWhateverTheirCount) {
    // A MultiMesh, and as many separate nodes of one mesh and material: the renderer batches
    // the nodes itself. The sun's shadow pass counts too.
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->look_at({0, 0, -1});
    auto mesh = PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(0.1f)), flat(Color(0, 1, 0)));
    auto place = [](int i) {
        return Vector3(float(i % 40) * 0.1f - 2.0f, float(i / 40) * 0.05f - 1.0f, 0.0f);
    };
    for (bool nodes : {false, true}) {
        auto* group = _scene->add_child<Node3D>("group");
        auto mm = std::make_shared<MultiMesh>();
        mm->set_mesh(mesh);
        if (!nodes) group->add_child<MultiMeshInstance3D>("many")->set_multimesh(mm);
        int calls[2];
        for (int k = 0; k < 2; ++k) {
            const int n = k ? 2000 : 20;
            if (nodes) {
                while (group->get_child_count() < n)
                    group->add_child<MeshInstance3D>("box")->set_mesh(mesh);
                for (int i = 0; i < n; ++i)
                    static_cast<Node3D*>(group->get_child(i))->set_position(place(i));
            } else {
                mm->set_instance_count(n);
                for (int i = 0; i < n; ++i)
                    mm->set_instance_transform(i, glm::translate(glm::mat4(1.0f), place(i)));
            }
            Image shot = draw();
            calls[k] = Render3D::last_frame_stats().draw_calls;
            EXPECT_EQ(Render3D::last_frame_stats().instances, n) << nodes;
            // Each box is drawn where it stands: the first and the last one show.
            auto* cam = Camera3D::find_current(_tree.root());
            for (int i : {0, n - 1}) {
                Vector2 px = cam->unproject_position(place(i), Vector2(SIZE));
                EXPECT_TRUE(near(shot.get_pixel(int(px.x), int(px.y)), Color(0, 1, 0)))
                    << (nodes ? "nodes " : "multimesh ") << n << " box " << i;
            }
        }
        EXPECT_EQ(calls[0], calls[1]) << (nodes ? "separate nodes" : "multimesh");
        _scene->remove_child(group);
    }
}

TEST_F(Render3DWindowTest, LabelsShowTheRasterizersPixelsAndParticlesDraw) {
    auto* label = _scene->add_child<Label3D>("name");
    label->text = "hola";
    label->pixel_size = 0.05f;
    Label3D::set_rasterizer(nullptr);  // the window installed the font one
    EXPECT_TRUE(near(centre(draw()), Color(0, 0, 1))) << "no rasterizer: nothing drawn";
    Label3D::set_rasterizer([](const Label3D& l) {
        Image img = Image::create(int(l.text.size()) * 8, 16, Image::FORMAT_RGBA8);
        img.fill(Color(1, 1, 0, 1));
        return img;
    });
    EXPECT_TRUE(near(centre(draw()), Color(1, 1, 0)));
    label->hide();

    auto* sparks = _scene->add_child<CPUParticles3D>("sparks");
    sparks->amount = 50;
    sparks->explosiveness = 1.0f;
    sparks->emission_sphere_radius = 0.3f;
    sparks->gravity = Vector3(0.0f);
    sparks->scale_amount_min = sparks->scale_amount_max = 0.5f;
    sparks->color_ramp = {{0.0f, Color(1, 0, 1)}, {1.0f, Color(1, 0, 1)}};
    sparks->step(0.01f);
    EXPECT_TRUE(near(centre(draw()), Color(1, 0, 1), 0.2f));
}

TEST_F(Render3DWindowTest, AFixedSizeLabelCoversTheSameHeightNearAndFar) {
    Label3D::set_rasterizer([](const Label3D& l) {
        Image img = Image::create(int(l.text.size()) * 8, 16, Image::FORMAT_RGBA8);
        img.fill(Color(1, 1, 0, 1));
        return img;
    });
    auto* label = _scene->add_child<Label3D>("name");
    label->text = "hola";
    label->pixel_size = 0.02f;  // 0.32 m tall: about 25 pixels at 1 m
    auto rows = [&](float distance) {
        label->set_position({0, 0, 5.0f - distance});
        Image shot = draw();
        int n = 0;
        for (int y = 0; y < SIZE.y; ++y) n += near(shot.get_pixel(SIZE.x / 2, y), Color(1, 1, 0));
        return n;
    };
    const int plain_near = rows(5.0f), plain_far = rows(30.0f);
    EXPECT_GT(plain_near, 3 * plain_far) << "without it a label shrinks with distance";
    label->fixed_size = true;
    const int near_rows = rows(5.0f), far_rows = rows(30.0f);
    EXPECT_GT(near_rows, 15);
    EXPECT_LT(near_rows, 40);
    EXPECT_NEAR(far_rows, near_rows, 2);
}

TEST_F(Render3DWindowTest, FogVeilsTheSkyAtTheHorizonMoreThanAbove) {
    // A level camera over nothing but the procedural sky: its lower half looks under the
    // horizon, where the sky's dark ground colours would meet fogged hills as a band.
    auto env = Environment::create();
    env->background_mode = Environment::BG_SKY;
    env->fog_light_color = Color(0, 1, 0);
    env->fog_density = 0.002f;
    static_cast<WorldEnvironment*>(_scene->get_child(0))->set_environment(env);
    const int top = 2, below = SIZE.y - 3;
    Image clear = draw();
    EXPECT_FALSE(near(clear.get_pixel(SIZE.x / 2, below), Color(0, 1, 0), 0.3f));
    env->fog_enabled = true;
    Image fogged = draw();
    EXPECT_TRUE(near(fogged.get_pixel(SIZE.x / 2, below), Color(0, 1, 0)))
        << "under the horizon: the fog's own colour";
    const Color up = fogged.get_pixel(SIZE.x / 2, top);
    EXPECT_LT(up.g, 0.9f) << "the sky shows through above";
    EXPECT_GT(up.g, clear.get_pixel(SIZE.x / 2, top).g + 0.1f) << "but hazed";
}

// A box over a floor under a slanted sun: its shadow darkens the floor beside it, and only there.
TEST_F(Render3DWindowTest, TheSunsShadowFallsWhereTheLightIsBlocked) {
    auto* cam = Camera3D::find_current(_tree.root());
    cam->set_position({0, 8, 0});
    cam->set_rotation_degrees({-90, 0, 0});
    auto white = StandardMaterial3D::create();
    auto* floor = _scene->add_child<MeshInstance3D>("floor");
    floor->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(8.0f)), white));
    auto* box = _scene->add_child<MeshInstance3D>("box");
    box->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), white));
    box->set_position({0, 1.5f, 0});
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->set_rotation_degrees({-60, 0, 0});  // down and towards -z: the shadow lies at -z
    const Vector2 shade = cam->unproject_position({0, 0, -1.2f}, Vector2(SIZE));
    const Vector2 open = cam->unproject_position({2.5f, 0, 2.5f}, Vector2(SIZE));
    // A view that ends at the floor takes the small close map; one that also sees a valley
    // 80 m below takes the large far one. The shadow falls in both.
    for (bool far_view : {false, true}) {
        if (far_view) {
            auto* valley = _scene->add_child<MeshInstance3D>("valley");
            valley->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(400.0f)),
                                                   flat(Color(0, 1, 0))));
            valley->set_position({0, -80, 0});
        }
        float lit[2][2];
        for (bool shadows : {false, true}) {
            sun->shadow_enabled = shadows;
            Image shot = draw();
            const Color a = shot.get_pixel(int(shade.x), int(shade.y));
            const Color b = shot.get_pixel(int(open.x), int(open.y));
            lit[shadows][0] = a.r + a.g + a.b;
            lit[shadows][1] = b.r + b.g + b.b;
        }
        EXPECT_LT(lit[1][0], lit[0][0] * 0.8f)
            << "the floor behind the box is in its shadow; far view " << far_view;
        EXPECT_NEAR(lit[1][1], lit[0][1], 0.09f)
            << "open floor is lit the same either way; far view " << far_view;
    }
}

TEST_F(Render3DWindowTest, ALargeGroundSeenCloseIsWholeAndCostsOnlyWhatIsInView) {
    check_large_ground();
}

TEST_F(Render3DWindowTest, GroundSeenWithTheSunBehindTheCameraHasNoBlackSpeck) {
    // Looking along the sunlight with a narrow view: many pixels see the half vector equal to
    // the view, where rounding once gave NaN (black after tone mapping).
    auto* floor = _scene->add_child<MeshInstance3D>("floor");
    floor->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(40.0f)),
                                          StandardMaterial3D::create()));
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->set_rotation_degrees({-50, 30, 0});
    auto* cam = Camera3D::find_current(_tree.root());
    cam->fov = 0.5f;
    cam->set_position(-sun->get_direction() * 10.0f);
    cam->look_at({0, 0, 0});
    Image shot = draw();
    int black = 0;
    for (int y = 0; y < SIZE.y; ++y)
        for (int x = 0; x < SIZE.x; ++x) {
            const Color c = shot.get_pixel(x, y);
            black += c.r + c.g + c.b < 0.02f;
        }
    EXPECT_EQ(black, 0);
    EXPECT_GT(centre(shot).r, 0.3f) << "the sunlit floor is lit";
}

TEST_F(Render3DWindowTest, BothWaysOfReadingTheShadowCompile) {
    // This machine takes the one-tap reading; a GPU takes the four-tap one.
    const std::string code = std::string("#define _E_ALPHA_SCISSOR\n") + Shaders3D::STANDARD;
    for (bool software : {false, true}) {
        LogCapture log;
        const uint32_t id = GlShader::compile_program("standard", Shaders3D::vertex_stage(code),
                                                      Shaders3D::fragment_stage(code, software));
        EXPECT_NE(id, 0u) << "software " << software;
        EXPECT_TRUE(log.warnings().empty()) << "software " << software;
        if (id) GlShader::destroy_program(id);
    }
}

// The same pass on the API of phones: shaders, shadow and the ground's runs of triangles.
class Render3DGlesTest : public Render3DWindowTest {
protected:
    bool gles() const override { return true; }
};

TEST_F(Render3DGlesTest, DrawsALargeGroundOnAGles3Context) {
    if (!GlContext::is_gles()) GTEST_SKIP() << "the driver gave desktop GL";
    check_large_ground();
}
