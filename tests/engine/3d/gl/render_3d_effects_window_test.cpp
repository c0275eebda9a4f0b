// What effects stand on, drawn in a real window (Xvfb with Mesa's software renderer in CTest;
// skipped where no display opens): particles and billboards, game shaders' programs and render
// state, decals, global textures in the vertex stage, depth reads and texture formats.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/decal.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/gfx/shader_globals.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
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

// Counts program links made through epoxy while it is installed.
int g_links = 0;
PFNGLLINKPROGRAMPROC g_real_link = nullptr;
void EPOXY_CALLSPEC counted_link(GLuint program) {
    ++g_links;
    g_real_link(program);
}

// A blue background seen by a camera at z = 5 looking down -z.
class EffectsWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("effects test", SIZE)) return;
        Render3D::install();
        _scene = _tree.root()->add_child<Node3D>("scene");
        auto env = Environment::create();
        env->background_mode = Environment::BG_COLOR;
        env->background_color = Color(0, 0, 1);
        _scene->add_child<WorldEnvironment>("env")->set_environment(env);
        _cam = _scene->add_child<Camera3D>("cam");
        _cam->set_position({0, 0, 5});
        _cam->make_current();
    }
    void TearDown() override {
        if (g_real_link) epoxy_glLinkProgram = g_real_link;
        g_real_link = nullptr;
        ShaderGlobals::clear();
        GlWindowTest::TearDown();
    }
    Image draw() {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    Color at(const Image& shot, Vector3 world) {
        const Vector2 px = _cam->unproject_position(world, Vector2(SIZE));
        return shot.get_pixel(int(px.x), int(px.y));
    }
    int count(const Image& shot, const std::function<bool(const Color&)>& is) {
        int n = 0;
        for (int y = 0; y < SIZE.y; ++y)
            for (int x = 0; x < SIZE.x; ++x) n += is(shot.get_pixel(x, y));
        return n;
    }
    MeshInstance3D* add_mesh(MeshArrays arrays, MaterialRef m, Vector3 at) {
        auto* n = _scene->add_child<MeshInstance3D>("mesh");
        n->set_mesh(PrimitiveMeshes::mesh(std::move(arrays), std::move(m)));
        n->set_position(at);
        return n;
    }
    // A still emitter whose particles are all born at once at its origin.
    CPUParticles3D* add_emitter(int amount, MaterialRef m = nullptr) {
        auto* e = _scene->add_child<CPUParticles3D>("emitter");
        e->amount = amount;
        e->lifetime = 10.0f;
        e->explosiveness = 1.0f;
        e->gravity = Vector3(0.0f);
        if (m) e->set_material_override(std::move(m));
        e->step(0.01f);
        return e;
    }

    SceneTree _tree;
    Node3D* _scene = nullptr;
    Camera3D* _cam = nullptr;
};

bool red(const Color& c) {
    return c.r > 0.7f && c.g < 0.3f && c.b < 0.3f;
}

}  // namespace

TEST_F(EffectsWindowTest, AnEmitterCostsOneDrawCallWhateverItsCount) {
    auto* sparks = add_emitter(10);
    sparks->emission_sphere_radius = 1.0f;
    int calls[2];
    for (int k = 0; k < 2; ++k) {
        sparks->amount = k ? 500 : 10;
        sparks->restart();
        sparks->step(0.01f);
        draw();
        calls[k] = Render3D::last_frame_stats().draw_calls;
        EXPECT_EQ(Render3D::last_frame_stats().instances, sparks->amount);
    }
    EXPECT_EQ(calls[0], calls[1]);
    add_emitter(10)->set_position({1, 0, 0});
    draw();
    EXPECT_EQ(Render3D::last_frame_stats().draw_calls, calls[0] + 1) << "a second emitter";
}

TEST_F(EffectsWindowTest, BillboardsKeepOrDropTheScaleAndTurnByTheParticlesAngle) {
    auto m = flat(Color(1, 0, 0));
    m->billboard = StandardMaterial3D::BILLBOARD_ENABLED;
    m->cull_mode = Material::CULL_DISABLED;
    auto* dot = add_emitter(1, m);
    dot->scale_amount_min = dot->scale_amount_max = 0.2f;
    dot->restart();
    dot->step(0.01f);
    const int small = count(draw(), red);
    m->billboard_keep_scale = false;
    const int whole = count(draw(), red);
    EXPECT_GT(small, 0);
    EXPECT_GT(whole, small * 15) << "1 m whatever the particle's 0.2 scale";
    // A bar 1 m wide and 0.2 m high, turned a quarter about the view axis: upright.
    dot->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad({1.0f, 0.2f})));
    for (float angle : {0.0f, 90.0f}) {
        dot->angle_min = dot->angle_max = angle;
        dot->restart();
        dot->step(0.01f);
        const Image shot = draw();
        const bool upright = angle > 0.0f;
        EXPECT_EQ(red(at(shot, {0.4f, 0, 0})), !upright) << angle;
        EXPECT_EQ(red(at(shot, {0, 0.4f, 0})), upright) << angle;
    }
}

TEST_F(EffectsWindowTest, ShaderMaterialsOfOneShaderShareOneProgram) {
    auto shader =
        Shader::create("tinte", "uniform vec4 color;\nvoid fragment() { ALBEDO = color.rgb; }\n");
    auto make = [&](Color c) {
        auto m = ShaderMaterial::create(shader);
        m->unshaded = true;
        m->set_shader_parameter("color", c);
        return m;
    };
    add_mesh(PrimitiveMeshes::box(Vector3(0.5f)), make(Color(1, 0, 0)), {-1, 0, 0});
    draw();
    g_real_link = epoxy_glLinkProgram;
    epoxy_glLinkProgram = counted_link;
    for (int i = 0; i < 20; ++i)
        add_mesh(PrimitiveMeshes::box(Vector3(0.1f)), make(Color(0, 1, 0)),
                 {float(i % 5) * 0.2f + 0.2f, float(i / 5) * 0.2f - 0.3f, 0});
    const Image shot = draw();
    EXPECT_EQ(g_links, 0) << "twenty more materials, no new program";
    EXPECT_TRUE(near(at(shot, {-1, 0, 0}), Color(1, 0, 0))) << "each keeps its own values";
    EXPECT_TRUE(near(at(shot, {0.2f, -0.3f, 0}), Color(0, 1, 0)));
    add_mesh(
        PrimitiveMeshes::box(Vector3(0.5f)),
        ShaderMaterial::create(Shader::create("otro", "void fragment() { ALBEDO = vec3(1.0); }")),
        {0, 1, 0});
    draw();
    EXPECT_EQ(g_links, 1) << "another shader, one program more";
}
