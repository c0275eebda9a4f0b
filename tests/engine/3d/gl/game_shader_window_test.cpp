// What a game shader may declare, read and write, drawn in a real window (skipped where no
// display opens): varyings, FRONT_FACING, SPECULAR, uniform arrays of eight and the fog flag.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/render/gl_shader.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};
// 5 m from the camera at the default 75 degrees, one metre is about 15.6 pixels.
constexpr float PX_PER_M = 15.6f;

int px(float x) {
    return SIZE.x / 2 + int(std::lround(x * PX_PER_M));
}

class GameShaderWindowTest : public test_support::GlWindowTest {
protected:
    virtual bool gles() const { return false; }
    void SetUp() override {
        if (!open_window("game shader test", SIZE, gles())) return;
        Render3D::install();
        _scene = _tree.root()->add_child<Node3D>("scene");
        _env = test_support::plain_environment(*_scene, Color(0, 0, 1), Color(0, 0, 0));
        auto* cam = _scene->add_child<Camera3D>("cam");
        cam->set_position({0, 0, 5});
        cam->make_current();
    }
    Image draw() {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    std::shared_ptr<ShaderMaterial> material(const char* name, const char* code) {
        auto m = ShaderMaterial::create(Shader::create(name, code));
        m->unshaded = true;
        return m;
    }

    // Two quads of one multimesh: a flat float and int per instance, a blended UV per vertex.
    void check_varyings() {
        LogCapture log;
        auto m = material("lados", R"(
flat varying float lado;
varying flat int cual;
varying float u;
void vertex() {
    lado = INSTANCE_CUSTOM.x;
    cual = int(INSTANCE_CUSTOM.y);
    u = UV.x;
}
void fragment() { ALBEDO = vec3(lado, cual == 3 ? 1.0 : 0.0, u); })");
        auto mm = std::make_shared<MultiMesh>();
        mm->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad(Vector2(2.0f))));
        mm->set_instance_count(2);
        mm->set_instance_transform(0, glm::translate(glm::mat4(1.0f), {-1.2f, 0, 0}));
        mm->set_instance_transform(1, glm::translate(glm::mat4(1.0f), {1.2f, 0, 0}));
        mm->set_instance_custom_data(0, {0, 3, 0, 0});
        mm->set_instance_custom_data(1, {1, 0, 0, 0});
        auto* node = _scene->add_child<MultiMeshInstance3D>("quads");
        node->set_multimesh(mm);
        node->set_material_override(m);
        const Image shot = draw();
        ASSERT_TRUE(log.warnings().empty()) << log.warnings().front();
        const int y = SIZE.y / 2;
        const Color left = shot.get_pixel(px(-1.2f), y), right = shot.get_pixel(px(1.2f), y);
        EXPECT_LT(left.r, 0.1f);
        EXPECT_GT(left.g, 0.9f) << "an integer passed flat";
        EXPECT_GT(right.r, 0.9f);
        EXPECT_LT(right.g, 0.1f);
        // The blended one runs across each quad with its UV.
        EXPECT_LT(shot.get_pixel(px(0.6f), y).b + 0.3f, shot.get_pixel(px(1.8f), y).b);
    }

    // Every standard program variant compiles; the unshaded ones keep no light uniforms.
    void check_variants() {
        // Every program variant compiles (alpha hash and scissor included); the unshaded ones keep
        // none of the lights' uniforms, so a software rasteriser runs no light loop for them.
        const char* const light_uniforms[] = {"u_light_count",   "u_light_position",
                                              "u_dir_count",     "u_dir_direction",
                                              "u_sun_direction", "u_shadow_map"};
        for (const char* define : {"", "#define _E_ALPHA_HASH\n", "#define _E_ALPHA_SCISSOR\n"})
            for (const bool unshaded : {false, true}) {
                SCOPED_TRACE(std::string(define) + (unshaded ? "unshaded" : "lit"));
                const std::string code = std::string(unshaded ? "#define _E_UNSHADED\n" : "") +
                                         define + Shaders3D::STANDARD;
                LogCapture log;
                const uint32_t id = GlShader::compile_program(
                    "standard", Shaders3D::vertex_stage(code), Shaders3D::fragment_stage(code));
                ASSERT_NE(id, 0u);
                EXPECT_TRUE(log.warnings().empty());
                int present = 0;
                for (const char* u : light_uniforms) present += glGetUniformLocation(id, u) >= 0;
                EXPECT_EQ(present, unshaded ? 0 : int(std::size(light_uniforms)));
                GlShader::destroy_program(id);
            }
    }

    SceneTree _tree;
    Node3D* _scene = nullptr;
    std::shared_ptr<Environment> _env;
};

// The same on the API of phones (where the driver offers GLES 3).
class GameShaderGlesTest : public GameShaderWindowTest {
protected:
    bool gles() const override { return true; }
};

}  // namespace

TEST_F(GameShaderWindowTest, VaryingsCarryAFlatValuePerInstanceAndABlendedOnePerVertex) {
    check_varyings();
}

TEST_F(GameShaderWindowTest, FrontFacingTellsWhichSideIsSeen) {
    auto m = material("caras",
                      "void fragment() { ALBEDO = FRONT_FACING ? vec3(1, 0, 0) : "
                      "vec3(0, 1, 0); }");
    m->cull_mode = Material::CULL_DISABLED;
    auto* quad = _scene->add_child<MeshInstance3D>("quad");
    quad->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad(Vector2(2.0f))));
    quad->set_material_override(m);
    const Vector2i c = SIZE / 2;
    EXPECT_GT(draw().get_pixel(c.x, c.y).r, 0.9f);
    quad->set_rotation_degrees({0, 180, 0});
    const Color back = draw().get_pixel(c.x, c.y);
    EXPECT_LT(back.r, 0.1f);
    EXPECT_GT(back.g, 0.9f);
}

TEST_F(GameShaderWindowTest, SpecularSetsTheHeadOnReflectance) {
    // A black sphere under a sun from behind the camera: what shows at its centre is the
    // highlight alone, in proportion to 0.08 x SPECULAR.
    auto shader = Shader::create("brillo", R"(
uniform float brillo;
uniform float metal;
void fragment() { ALBEDO = vec3(metal * 0.5); METALLIC = metal; ROUGHNESS = 0.5; SPECULAR = brillo; })");
    auto m = ShaderMaterial::create(shader);
    auto* ball = _scene->add_child<MeshInstance3D>("ball");
    ball->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::sphere(2.0f, 48, 24)));
    ball->set_material_override(m);
    _scene->add_child<DirectionalLight3D>("sun")->look_at({0, 0, -1});
    auto centre = [&](float s) {
        m->set_shader_parameter("brillo", s);
        return Color::srgb_to_linear(draw().get_pixel(SIZE.x / 2, SIZE.y / 2).r);
    };
    const float none = centre(0.0f), half = centre(0.5f), full = centre(1.0f);
    EXPECT_LT(none, 0.01f);
    ASSERT_GT(half, 0.03f);
    EXPECT_NEAR(full / half, 2.0f, 0.25f);
    // A metal reflects its albedo, whatever SPECULAR says.
    m->set_shader_parameter("metal", 1.0f);
    const float metal = centre(0.0f);
    EXPECT_GT(metal, half * 3.0f);
    EXPECT_NEAR(centre(1.0f), metal, 0.01f);
}

TEST_F(GameShaderWindowTest, AnArrayOfEightReachesItsLastElementAndFallsBackOnTheDefault) {
    auto shader = Shader::create("pozas", R"(
uniform vec4 pozas[8];
uniform int n_pozas;
void fragment() {
    float f = 0.0;
    for (int i = 0; i < 8; ++i) {
        if (i >= n_pozas) break;
        if (length(WORLD_POSITION.xy - pozas[i].xy) < pozas[i].z) f = max(f, pozas[i].w);
    }
    ALBEDO = vec3(f, 0.0, 0.0);
})");
    Array far;
    for (int i = 0; i < 7; ++i) far.push_back(Color(50.0f + float(i), 0.0f, 1.0f, 0.25f));
    Array pools = far.duplicate();
    pools.push_back(Array{0.0, 0.0, 0.5, 1.0});  // the last one, over the centre
    auto m = ShaderMaterial::create(shader);
    m->unshaded = true;
    m->set_shader_parameter("pozas", pools);
    m->set_shader_parameter("n_pozas", 8);
    auto* quad = _scene->add_child<MeshInstance3D>("quad");
    quad->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad(Vector2(4.0f))));
    quad->set_material_override(m);
    const Vector2i c = SIZE / 2;
    EXPECT_GT(draw().get_pixel(c.x, c.y).r, 0.9f);
    m->set_shader_parameter("n_pozas", 7);
    EXPECT_LT(draw().get_pixel(c.x, c.y).r, 0.05f) << "the count stops before the eighth";
    // A material that sets no pools reads the shader's default array.
    Array centred = far.duplicate();
    centred.push_back(Color(0.0f, 0.0f, 0.5f, 0.5f));
    shader->set_default("pozas", centred);
    auto plain = ShaderMaterial::create(shader);
    plain->unshaded = true;
    plain->set_shader_parameter("n_pozas", 8);
    quad->set_material_override(plain);
    EXPECT_NEAR(Color::srgb_to_linear(draw().get_pixel(c.x, c.y).r), 0.5f, 0.05f);
}

TEST_F(GameShaderWindowTest, AnArrayReadOnlyAtItsFirstElementStillTakesTheArray) {
    // The linker may trim such an array to one element: it is still set from the Array.
    auto m = material("primera", R"(
uniform vec4 tonos[8];
void fragment() { ALBEDO = tonos[0].rgb; })");
    m->set_shader_parameter("tonos", Array{Color(0, 1, 0), Color(1, 0, 0)});
    auto* quad = _scene->add_child<MeshInstance3D>("quad");
    quad->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad(Vector2(4.0f))));
    quad->set_material_override(m);
    const Color c = draw().get_pixel(SIZE.x / 2, SIZE.y / 2);
    EXPECT_GT(c.g, 0.9f);
    EXPECT_LT(c.r, 0.1f);
}

TEST_F(GameShaderWindowTest, AMaterialWithFogOffShowsThroughTheFog) {
    _env->fog_enabled = true;
    _env->fog_light_color = Color(0, 1, 0);
    _env->fog_density = 5.0f;
    auto mesh = PrimitiveMeshes::mesh(PrimitiveMeshes::quad(Vector2(2.0f)));
    // Two surfaces of one mesh, alike but for the flag: never one batch.
    for (const bool fog : {true, false}) {
        auto m = StandardMaterial3D::create();
        m->albedo_color = Color(1, 0, 0);
        m->unshaded = true;
        m->fog = fog;
        auto* quad = _scene->add_child<MeshInstance3D>(fog ? "fogged" : "clear");
        quad->set_mesh(mesh);
        quad->set_material_override(m);
        quad->set_position({fog ? -1.2f : 1.2f, 0, 0});
    }
    const Image shot = draw();
    const int y = SIZE.y / 2;
    const Color fogged = shot.get_pixel(px(-1.2f), y), clear = shot.get_pixel(px(1.2f), y);
    EXPECT_GT(fogged.g, 0.9f);
    EXPECT_LT(fogged.r, 0.1f);
    EXPECT_GT(clear.r, 0.9f);
    EXPECT_LT(clear.g, 0.1f);
}

TEST_F(GameShaderWindowTest, TheUnshadedVariantHoldsNoLightCode) {
    check_variants();
}

TEST_F(GameShaderGlesTest, VaryingsCarryAFlatValuePerInstanceAndABlendedOnePerVertex) {
    check_varyings();
}

TEST_F(GameShaderGlesTest, TheUnshadedVariantHoldsNoLightCode) {
    check_variants();
}
