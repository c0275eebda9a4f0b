// Render3D's frame in a real window (Xvfb with Mesa's software renderer in CTest; skipped where
// no display opens): once its programs are built, drawing finds no uniform by name.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/decal.h"
#include "engine/3d/environment.h"
#include "engine/3d/label_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/gfx/draw_list.h"
#include "engine/gfx/texture.h"
#include "engine/io/image.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

// Counts the program uniform lookups made through epoxy while it is installed.
int g_lookups = 0;
PFNGLGETUNIFORMLOCATIONPROC g_real_lookup = nullptr;
GLint EPOXY_CALLSPEC counted_lookup(GLuint program, const GLchar* name) {
    ++g_lookups;
    return g_real_lookup(program, name);
}

class Render3DFrameTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("3d frame test", SIZE)) return;
        Render3D::install();
    }
    void TearDown() override {
        if (g_real_lookup) epoxy_glGetUniformLocation = g_real_lookup;
        g_real_lookup = nullptr;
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
    SceneTree _tree;
};

}  // namespace

TEST_F(Render3DFrameTest, FramesAfterTheFirstLookUpNoUniformByName) {
    // Something for every pass: a shadowing sun, opaque and transparent surfaces, instances, a
    // game shader with its own parameter, the sky, a decal, a label, glow and tone mapping.
    Node3D* scene = _tree.root()->add_child<Node3D>("scene");
    auto env = Environment::create();
    env->background_mode = Environment::BG_SKY;
    env->glow_enabled = true;
    env->fog_enabled = true;
    scene->add_child<WorldEnvironment>("env")->set_environment(env);
    auto* cam = scene->add_child<Camera3D>("cam");
    cam->set_position({0, 3, 6});
    cam->look_at({0, 0, 0});
    cam->make_current();
    auto* sun = scene->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-60, 20, 0});
    auto* ground = scene->add_child<MeshInstance3D>("ground");
    ground->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(20.0f), 9, 9),
                                           StandardMaterial3D::create()));
    auto box = PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(0.5f)), nullptr);
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(box);
    mm->set_instance_count(8);
    for (int i = 0; i < 8; ++i)
        mm->set_instance_transform(
            i, glm::translate(glm::mat4(1.0f), Vector3(float(i) - 4.0f, 0.25f, -2.0f)));
    scene->add_child<MultiMeshInstance3D>("boxes")->set_multimesh(mm);
    auto tinted = ShaderMaterial::create(
        Shader::create("tinted", "uniform vec3 tinte;\nvoid fragment() { ALBEDO = tinte; }\n"));
    tinted->set_shader_parameter("tinte", Vector3(0.0f, 1.0f, 0.0f));
    auto* shaded = scene->add_child<MeshInstance3D>("shaded");
    shaded->set_mesh(box);
    shaded->set_material_override(tinted);
    shaded->set_position({1.5f, 0.25f, 0.0f});
    auto glass = StandardMaterial3D::create();
    glass->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    glass->albedo_color = Color(1, 1, 1, 0.5f);
    auto* pane = scene->add_child<MeshInstance3D>("pane");
    pane->set_mesh(box);
    pane->set_material_override(glass);
    pane->set_position({-1.5f, 0.25f, 0.0f});
    auto* mark = scene->add_child<Decal>("mark");
    mark->modulate = Color(1, 0, 0, 1);
    Label3D::set_rasterizer([](const Label3D& l) {
        Image img = Image::create(int(l.text.size()) * 8, 16, Image::FORMAT_RGBA8);
        img.fill(Color(1, 1, 0, 1));
        return img;
    });
    auto* label = scene->add_child<Label3D>("name");
    label->text = "hola";
    label->set_position({0, 1.5f, 0});

    // The first frame builds the programs and looks their uniforms up.
    g_real_lookup = epoxy_glGetUniformLocation;
    epoxy_glGetUniformLocation = counted_lookup;
    const Image first = draw();
    const int first_calls = Render3D::last_frame_stats().draw_calls;
    EXPECT_GT(Render3D::last_frame_stats().shadow_draw_calls, 0);
    EXPECT_GT(g_lookups, 0);

    g_lookups = 0;
    Image again;
    for (int frame = 0; frame < 2; ++frame) again = draw();
    epoxy_glGetUniformLocation = g_real_lookup;
    g_real_lookup = nullptr;
    EXPECT_EQ(g_lookups, 0);
    // The same frame each time: every pass drew as it did the first time.
    EXPECT_EQ(Render3D::last_frame_stats().draw_calls, first_calls);
    int differing = 0;
    for (int y = 0; y < SIZE.y; ++y)
        for (int x = 0; x < SIZE.x; ++x)
            differing += first.get_pixel(x, y) != again.get_pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(Render3DFrameTest, TextureArraysShowTheirOwnLayersFromTheFirstFrame) {
    // Three arrays of one solid layer each, one colour channel apiece: the surface is white only
    // when every sampler reads its own array. Each array is built on its first frame, and a
    // build that bound it on the previous sampler's unit would leave that one with the wrong
    // colour there.
    Node3D* scene = _tree.root()->add_child<Node3D>("scene");
    auto* cam = scene->add_child<Camera3D>("cam");
    cam->set_position({0, 3, 3});
    cam->look_at({0, 0, 0});
    cam->make_current();
    auto shader = Shader::create("layers",
                                 "uniform sampler2DArray reds;\n"
                                 "uniform sampler2DArray greens;\n"
                                 "uniform sampler2DArray blues;\n"
                                 "void fragment() {\n"
                                 "    vec3 c = vec3(0.5, 0.5, 0.0);\n"
                                 "    ALBEDO = vec3(texture(reds, c).r, texture(greens, c).g,\n"
                                 "                  texture(blues, c).b);\n"
                                 "}\n");
    auto layers = ShaderMaterial::create(shader);
    layers->unshaded = true;
    auto solid = [](Color c) {
        Image img = Image::create(4, 4, Image::FORMAT_RGBA8);
        img.fill(c);
        return Texture::create(std::move(img));
    };
    layers->set_shader_texture_array("reds", {solid(Color(1, 0, 0, 1))});
    layers->set_shader_texture_array("greens", {solid(Color(0, 1, 0, 1))});
    layers->set_shader_texture_array("blues", {solid(Color(0, 0, 1, 1))});
    auto* ground = scene->add_child<MeshInstance3D>("ground");
    ground->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(40.0f), 1, 1), layers));

    for (int frame = 0; frame < 2; ++frame) {
        const Color c = draw().get_pixel(SIZE.x / 2, SIZE.y / 2);
        EXPECT_GT(c.r, 0.9f) << "frame " << frame;
        EXPECT_GT(c.g, 0.9f) << "frame " << frame;
        EXPECT_GT(c.b, 0.9f) << "frame " << frame;
    }
}

TEST_F(Render3DFrameTest, TextureArraysKeepTheirOwnWrapOnAUnitAPictureUsedBefore) {
    // A picture without repeat leaves its clamping sampler on the first material unit; an
    // array drawn there after it still repeats. The layer is red then green along u, read at
    // u = 1.25: red when it wraps, green when clamped to its edge.
    Node3D* scene = _tree.root()->add_child<Node3D>("scene");
    auto* cam = scene->add_child<Camera3D>("cam");
    cam->set_position({0, 3, 3});
    cam->look_at({0, 0, 0});
    cam->make_current();
    auto plane = [scene](const char* name, const MaterialRef& m) {
        auto* n = scene->add_child<MeshInstance3D>(name);
        n->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(40.0f), 1, 1), m));
        return n;
    };
    Image halves = Image::create(2, 1, Image::FORMAT_RGBA8);
    halves.set_pixel(0, 0, Color(1, 0, 0, 1));
    halves.set_pixel(1, 0, Color(0, 1, 0, 1));
    auto picture = Texture::create(halves);
    picture->repeat = false;
    picture->filter_linear = false;
    auto flat = ShaderMaterial::create(
        Shader::create("picture",
                       "uniform sampler2D picture;\n"
                       "void fragment() { ALBEDO = texture(picture, vec2(0.25, 0.5)).rgb; }\n"));
    flat->unshaded = true;
    flat->set_shader_texture("picture", picture);
    auto layered = ShaderMaterial::create(
        Shader::create("layer",
                       "uniform sampler2DArray layer;\n"
                       "void fragment() { ALBEDO = texture(layer, vec3(1.25, 0.5, 0.0)).rgb; }\n"));
    layered->unshaded = true;
    layered->set_shader_texture_array("layer", {Texture::create(halves)});
    auto* first = plane("first", flat);
    auto* second = plane("second", layered);

    second->set_visible(false);
    draw();
    first->set_visible(false);
    second->set_visible(true);
    const Color c = draw().get_pixel(SIZE.x / 2, SIZE.y / 2);
    EXPECT_GT(c.r, 0.9f);
    EXPECT_LT(c.g, 0.1f);
}

TEST_F(Render3DFrameTest, TheSunsShadowLooksTheSameAfterTheInterfaceDrewAPicture) {
    // The interface binds its pictures, with their sampler objects, on the unit the shadow map
    // is read from; the next frame's shadow must still compare depths there.
    Node3D* scene = _tree.root()->add_child<Node3D>("scene");
    auto* cam = scene->add_child<Camera3D>("cam");
    cam->set_position({0, 4, 4});
    cam->look_at({0, 0, 0});
    cam->make_current();
    auto* sun = scene->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-60, 40, 0});
    scene->add_child<MeshInstance3D>("ground")->set_mesh(PrimitiveMeshes::mesh(
        PrimitiveMeshes::plane(Vector2(20.0f), 1, 1), StandardMaterial3D::create()));
    auto* box = scene->add_child<MeshInstance3D>("box");
    box->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), nullptr));
    box->set_position({0, 1.0f, 0});

    draw();
    const Image before = draw();
    Image halves = Image::create(2, 1, Image::FORMAT_RGBA8);
    halves.fill(Color(1, 1, 1, 1));
    auto picture = Texture::create(halves);
    Renderer::set_canvas_source([picture](DrawList& list) {
        // Off the window: bound and drawn, no pixel of it shows.
        list.set_state(picture, false, {});
        const uint32_t white = pack_rgba(Color(1, 1, 1, 1));
        const Vertex2D v[3] = {
            {-20, -20, 0, 0, white}, {-10, -20, 1, 0, white}, {-10, -10, 1, 1, white}};
        const uint32_t i[3] = {0, 1, 2};
        list.add(v, 3, i, 3);
    });
    draw();
    const Image after = draw();
    int differing = 0;
    for (int y = 0; y < SIZE.y; ++y)
        for (int x = 0; x < SIZE.x; ++x)
            differing += before.get_pixel(x, y) != after.get_pixel(x, y);
    EXPECT_EQ(differing, 0);
}
