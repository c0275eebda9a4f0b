// What effects stand on, drawn in a real window (Xvfb with Mesa's software renderer in CTest;
// skipped where no display opens): particles and billboards, game shaders' programs and render
// state, decals, global textures in the vertex stage, depth reads and texture formats.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "engine/gfx/view_3d_settings.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

// Builds small scenes, renders them offscreen-sized at 160 x 120 and judges them by pixels read
// back and by the renderer's counters for the frame just drawn. The fixture supplies a tree with a
// blue environment and a camera; a test adds nodes, calls the draw helper, then samples the shot
// at world points projected through that camera. Many tests change one setting and draw again, so
// later checks build on the state left by earlier ones. Shader globals, view settings and the
// hooked link function are process-wide, and TearDown puts them back.
constexpr Vector2i SIZE{160, 120};

// The limit is strict and applies to each colour channel separately. Alpha is not compared.
bool near(const Color& got, const Color& want, float tol = 0.1f) {
    return std::abs(got.r - want.r) < tol && std::abs(got.g - want.g) < tol &&
           std::abs(got.b - want.b) < tol;
}

// Unshaded, so a pixel shows the albedo itself whatever lights or ambient the scene has; the tests
// can then compare against exact colours.
std::shared_ptr<StandardMaterial3D> flat(Color c) {
    auto m = StandardMaterial3D::create();
    m->albedo_color = c;
    m->unshaded = true;
    return m;
}

// Counts program links made through epoxy while it is installed.
int g_links = 0;
// Doubles as the flag that the hook is in place: non-null means epoxy's pointer has been replaced
// and TearDown must restore it.
PFNGLLINKPROGRAMPROC g_real_link = nullptr;
// Takes the place of a GL entry point, so it needs epoxy's calling convention, and it forwards to
// the saved function so that programs still link.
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
        // Must stay the first child of the scene: three tests fetch it with get_child(0) and cast
        // it to WorldEnvironment without a check, to swap in another environment.
        _scene->add_child<WorldEnvironment>("env")->set_environment(env);
        _cam = _scene->add_child<Camera3D>("cam");
        _cam->set_position({0, 0, 5});
        _cam->make_current();
    }
    void TearDown() override {
        // Restoring here rather than at the end of the test covers a test that stops early on a
        // failed assertion. It comes before the base TearDown, so window shutdown no longer runs
        // through the counter.
        if (g_real_link) epoxy_glLinkProgram = g_real_link;
        g_real_link = nullptr;
        ShaderGlobals::clear();
        View3DSettings::set({});
        GlWindowTest::TearDown();
    }
    // Captures before presenting, because a buffer swap may leave the back buffer's contents
    // undefined. Render3D::last_frame_stats() read after this call describes the frame drawn here,
    // so tests must read it before drawing again.
    Image draw() {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    // Projects with the camera as it stands now, not as it stood when the shot was taken: sample a
    // shot before moving the camera. The point must be in view, and what is read is the nearest
    // surface drawn over it, which need not be the point itself.
    Color at(const Image& shot, Vector3 world) {
        const Vector2 px = _cam->unproject_position(world, Vector2(SIZE));
        return shot.get_pixel(int(px.x), int(px.y));
    }
    // Adds the predicate's bool as 0 or 1 over the whole picture, so the result lies between 0 and
    // 19200.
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
        // With all births at the start of the cycle, the single short step below is enough to have
        // every particle present in the first draw. The 10 s lifetime keeps them alive through the
        // few 0.01 s steps a test takes.
        e->explosiveness = 1.0f;
        e->gravity = Vector3(0.0f);
        if (m) e->set_material_override(std::move(m));
        // Particles exist only after a step. Tests that later change amount, scale or angle call
        // restart() and step() again so that the newborn particles take the new values.
        e->step(0.01f);
        return e;
    }

    SceneTree _tree;
    Node3D* _scene = nullptr;
    Camera3D* _cam = nullptr;
};

// Leaves room for some blending and tone error, yet rejects white, which fails on green and blue,
// and the blue background, which fails on red.
bool red(const Color& c) {
    return c.r > 0.7f && c.g < 0.3f && c.b < 0.3f;
}

}  // namespace

TEST_F(EffectsWindowTest, AnEmitterCostsOneDrawCallWhateverItsCount) {
    auto* sparks = add_emitter(10);
    sparks->emission_sphere_radius = 1.0f;
    int calls[2];
    for (int k = 0; k < 2; ++k) {
        // Fifty times the particles must raise the instance counter but not the draw calls, which
        // shows that they go out as instances of one draw.
        sparks->amount = k ? 500 : 10;
        sparks->restart();
        sparks->step(0.01f);
        draw();
        calls[k] = Render3D::last_frame_stats().draw_calls;
        EXPECT_EQ(Render3D::last_frame_stats().instances, sparks->amount);
    }
    EXPECT_EQ(calls[0], calls[1]);
    // Emitters are not merged with each other: the second one costs exactly one call more, even
    // with the same settings.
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
    // The baseline with the particle's scale kept. Changing only the material flag below needs no
    // restart, since the particle itself stays the same.
    const int small = count(draw(), red);
    m->billboard_keep_scale = false;
    const int whole = count(draw(), red);
    EXPECT_GT(small, 0);
    // Going from 0.2 m to 1 m a side multiplies the area by 25. The small dot is only about 3
    // pixels wide, so rounding to whole pixels shifts the ratio, and 15 leaves room for that.
    EXPECT_GT(whole, small * 15) << "1 m whatever the particle's 0.2 scale";
    // A bar 1 m wide and 0.2 m high, turned a quarter about the view axis: upright.
    dot->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad({1.0f, 0.2f})));
    // Scale is still dropped here, so the bar keeps its own 1 m by 0.2 m. Its half length 0.5
    // covers a point 0.4 away along it, while its half height 0.1 does not reach 0.4 across; a
    // quarter turn swaps which of the two points is red.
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

TEST_F(EffectsWindowTest, LitParticlesTakeTheScenesLightsAndKeepTheirScaleAndAngle) {
    // One red flake: a bar 1 m by 0.2 m at twice its size, turned a quarter (upright).
    auto* flake = add_emitter(1, CPUParticles3D::lit_material());
    flake->color_initial_ramp = {{0.0f, Color(1, 0, 0)}};
    flake->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad({1.0f, 0.2f})));
    flake->scale_amount_min = flake->scale_amount_max = 2.0f;
    flake->angle_min = flake->angle_max = 90.0f;
    flake->restart();
    flake->step(0.01f);
    // Upright at double size, the bar reaches 1 m up and 0.2 m sideways. The first point fails if
    // the scale is lost, since the half length would be 0.5, and the second is covered if the
    // angle is lost.
    const Vector3 inside{0, 0.8f, 0}, beside{0.8f, 0, 0};
    const float unlit = at(draw(), inside).r;
    EXPECT_LT(unlit, 0.2f) << "no light, and the blue sky's ambient gives red nothing";
    auto* lamp = _scene->add_child<OmniLight3D>("lamp");
    // In front of the flake on the camera's side, so it lights the face in view. The upper sample
    // point is about 1.3 m away, well within the 4 m range.
    lamp->set_position({0, 0, 1});
    lamp->range = 4.0f;
    lamp->energy = 2.0f;
    const Image lit = draw();
    EXPECT_TRUE(red(at(lit, inside)));
    EXPECT_FALSE(red(at(lit, beside))) << "upright, 2 m tall and 0.4 m wide";
}

TEST_F(EffectsWindowTest, AShaderMaterialFacesTheCameraWhenItsBillboardFlagIsSet) {
    // A bar 1 m wide, 0.2 m high, turned edge-on to the camera and scaled twice: its own
    // vertex() lifts it 0.5 m first, in the mesh's space.
    auto shader = Shader::create("barra",
                                 "void vertex() { VERTEX.y += 0.25; }\n"
                                 "void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }\n");
    auto m = ShaderMaterial::create(shader);
    m->unshaded = true;
    // Without culling, the zero count that follows can only come from the quad being edge-on, not
    // from its back being dropped.
    m->cull_mode = Material::CULL_DISABLED;
    auto* bar = add_mesh(PrimitiveMeshes::quad({1.0f, 0.2f}), m, {0, 0, 0});
    bar->set_rotation_degrees({0, 90, 0});
    bar->set_scale(Vector3(2.0f));
    EXPECT_EQ(count(draw(), red), 0) << "edge-on without the flag";
    m->billboard = Material::BILLBOARD_ENABLED;
    Image shot = draw();
    // The node's scale of 2 also doubles the 0.25 lift, so the bar is centred at y 0.5 and spans
    // 0.3 to 0.7 and x -1 to 1. That covers (0.8, 0.5) and leaves (0.8, 0) clear.
    EXPECT_TRUE(red(at(shot, {0.8f, 0.5f, 0}))) << "facing, 2 m wide at the node's scale";
    EXPECT_FALSE(red(at(shot, {0.8f, 0.0f, 0}))) << "lifted by its vertex()";
    m->billboard_keep_scale = false;
    shot = draw();
    // Without the scale the bar is 1 m wide and lifted by 0.25 only, so x 0.8 now lies beyond its
    // half width of 0.5 while 0.4 is still inside.
    EXPECT_FALSE(red(at(shot, {0.8f, 0.25f, 0})));
    EXPECT_TRUE(red(at(shot, {0.4f, 0.25f, 0}))) << "the mesh's own 1 m";
}

TEST_F(EffectsWindowTest, MaterialsOfOneLookDrawInOneCallAndLookTheSame) {
    draw();
    // What a frame costs with nothing but the fixture's nodes; run() subtracts it so that its
    // results count only the pieces.
    const int empty = Render3D::last_frame_stats().draw_calls;
    struct BatchResult {
        int shared_calls = 0, separate_calls = 0;
        float worst = 0.0f;
        int covered = 0;  // pixels off the blue background
    };
    // Draws `pieces` quads in a ring, each with a material of its own from `make` (of one
    // look), once sharing one mesh and once with a mesh each (which cannot batch): the draw
    // calls each way, and how far the pictures differ.
    auto run = [&](int pieces, const std::function<MaterialRef(int)>& make) {
        BatchResult r;
        Image shots[2];
        const MeshRef one = PrimitiveMeshes::mesh(PrimitiveMeshes::quad({0.9f, 0.9f}));
        // Both rounds build the same ring with fresh materials from `make`; the only difference is
        // whether the pieces share a mesh. The second round is therefore the one-by-one reference
        // for the first.
        for (int k = 0; k < 2; ++k) {
            auto* group = _scene->add_child<Node3D>("ring");
            for (int i = 0; i < pieces; ++i) {
                auto* n = group->add_child<MeshInstance3D>("piece");
                n->set_mesh(k == 0 ? one
                                   : PrimitiveMeshes::mesh(PrimitiveMeshes::quad({0.9f, 0.9f})));
                n->set_material_override(make(i));
                const float a = float(i) * 6.2831853f / float(pieces);
                // Overlapping, each a little nearer: blending order shows.
                n->set_position({1.2f * std::cos(a), 1.2f * std::sin(a), 0.01f * float(i)});
            }
            shots[k] = draw();
            (k == 0 ? r.shared_calls : r.separate_calls) =
                Render3D::last_frame_stats().draw_calls - empty;
            // Takes the first ring out before the second is built, otherwise the second picture
            // and its call count would include both.
            _scene->remove_child(group);
        }
        for (int y = 0; y < SIZE.y; ++y)
            for (int x = 0; x < SIZE.x; ++x) {
                const Color a = shots[0].get_pixel(x, y), b = shots[1].get_pixel(x, y);
                // Counts pixels of the shared-mesh picture that differ from the background by 0.05
                // or more in some channel. Without this, two empty pictures would match perfectly
                // and pass.
                r.covered += !near(a, Color(0, 0, 1), 0.05f);
                // Keeps the largest difference of a single channel over the whole picture, so one
                // wrongly ordered or wrongly coloured piece is not averaged away.
                r.worst = std::max(
                    {r.worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        return r;
    };

    // Forty smoke puffs: one texture, each its own colour and alpha.
    Image soft = Image::create(4, 4, Image::FORMAT_RGBA8);
    // The first row and column, 7 of the 16 texels, are faint and the rest opaque, so the
    // texture's alpha visibly shapes each puff.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            soft.set_pixel(x, y, Color(1, 1, 1, (x == 0 || y == 0) ? 0.2f : 1.0f));
    auto smoke = Texture::create(std::move(soft));
    const BatchResult puffs = run(40, [&](int i) {
        auto m = StandardMaterial3D::create();
        // Each puff differs in colour and alpha: puff 0 has red 1, blue 0 and alpha 0.3, puff 39
        // has red 0.025, blue 0.975 and alpha 0.885. A batch that used one puff's values for all,
        // or blended in another order, would differ from the separate drawing.
        m->albedo_color =
            Color(1.0f - float(i) / 40.0f, 0.5f, float(i) / 40.0f, 0.3f + 0.015f * float(i));
        m->albedo_texture = smoke;
        m->unshaded = true;
        m->cull_mode = Material::CULL_DISABLED;
        m->depth_write = false;
        m->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
        return m;
    });
    EXPECT_LE(puffs.shared_calls, 2);
    // At least one call per puff shows that the reference round really was unbatched, so comparing
    // the pictures means something.
    EXPECT_GE(puffs.separate_calls, 40);
    EXPECT_LT(puffs.worst, 0.03f) << "batched as drawn one by one";
    EXPECT_GT(puffs.covered, SIZE.x * SIZE.y / 10);

    // Twenty bolt segments of one shader, differing in colour and fade.
    auto shader =
        Shader::create("rayo",
                       "uniform vec4 color;\n"
                       "uniform float fundido;\n"
                       "void fragment() { ALBEDO = color.rgb; ALPHA = color.a * fundido; }\n");
    // Marks the uniforms that may differ between materials within one batch. Both vary from bolt
    // to bolt here, and the single call expected below depends on it.
    shader->set_instance_parameter("color");
    shader->set_instance_parameter("fundido");
    shader->set_srgb("color");
    const BatchResult bolts = run(20, [&](int i) {
        auto m = ShaderMaterial::create(shader);
        m->unshaded = true;
        m->transparent = true;
        m->depth_write = false;
        m->cull_mode = Material::CULL_DISABLED;
        m->set_shader_parameter("color",
                                Color(float(i) / 20.0f, 1.0f - float(i) / 20.0f, 0.5f, 0.8f));
        // Combined with the colour's alpha of 0.8, the drawn alpha runs from 0.24 for the first
        // bolt to about 0.70 for the last, so a wrong fade shows in the blended picture.
        m->set_shader_parameter("fundido", 0.3 + 0.03 * i);
        return m;
    });
    EXPECT_EQ(bolts.shared_calls, 1);
    EXPECT_GE(bolts.separate_calls, 20);
    EXPECT_LT(bolts.worst, 0.03f);
    EXPECT_GT(bolts.covered, SIZE.x * SIZE.y / 10);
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
    // The draw above comes first on purpose. It gets the first material's program built before
    // counting starts, and epoxy resolves its function pointers on first call, so a pointer saved
    // too early could be the resolver and not the driver's function.
    g_real_link = epoxy_glLinkProgram;
    epoxy_glLinkProgram = counted_link;
    // A grid of five columns and four rows, from x 0.2 to 1.0 and y -0.3 to 0.3. Boxes of 0.1 m at
    // 0.2 m steps do not touch, and the first one sits at the point sampled below.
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

TEST_F(EffectsWindowTest, ShaderMaterialsHonourTheRenderState) {
    auto shader = Shader::create(
        "tinte", "uniform vec4 color;\nvoid fragment() { ALBEDO = color.rgb; ALPHA = color.a; }\n");
    auto solid = ShaderMaterial::create(shader);
    solid->set_shader_parameter("color", Color(1, 0, 0));
    add_mesh(PrimitiveMeshes::box(Vector3(1.0f)), solid, {0, 0, 0});
    const Vector3 middle{0, 0, 0.5f};
    // Lit by the blue background's ambient alone, red shows only unshaded.
    EXPECT_LT(at(draw(), middle).r, 0.2f);
    solid->unshaded = true;
    EXPECT_TRUE(near(at(draw(), middle), Color(1, 0, 0)));

    // A half-transparent green pane in front: mixed, then added (red + half green).
    auto glass = ShaderMaterial::create(shader);
    glass->set_shader_parameter("color", Color(0, 1, 0, 0.5f));
    glass->unshaded = true;
    glass->transparent = true;
    glass->depth_write = false;
    auto* pane = add_mesh(PrimitiveMeshes::quad({3.0f, 3.0f}), glass, {0, 0, 1});
    Color c = at(draw(), middle);
    // Half red and half green in linear light is 0.5 each, which the sRGB output shows as about
    // 0.74, inside the 0.6 to 0.85 window. Mixing the already encoded values would give 0.5 and
    // fail.
    EXPECT_TRUE(c.r > 0.6f && c.r < 0.85f && c.g > 0.6f && c.g < 0.85f) << c.r << " " << c.g;
    glass->blend_mode = Material::BLEND_ADD;
    c = at(draw(), middle);
    // Added light no longer dims what lies behind: red stays at 1 while green still contributes
    // its linear half, about 0.74 on screen.
    EXPECT_TRUE(c.r > 0.95f && c.g > 0.6f && c.g < 0.85f) << c.r << " " << c.g;
    // Its back turned to the camera: gone while back faces are culled, there when not.
    pane->set_rotation_degrees({0, 180, 0});
    // With the pane culled, the box behind shows its plain red again, with no green mixed in.
    EXPECT_TRUE(near(at(draw(), middle), Color(1, 0, 0)));
    glass->cull_mode = Material::CULL_DISABLED;
    EXPECT_GT(at(draw(), middle).g, 0.6f);

    // A shader material that casts no shadow is left out of the sun's map.
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-60, 0, 0});
    draw();
    // Only a drop in this count is asked for, because the number of draws per caster depends on
    // how the sun's shadow map is split.
    const int casting = Render3D::last_frame_stats().shadow_draw_calls;
    solid->cast_shadow = false;
    draw();
    EXPECT_LT(Render3D::last_frame_stats().shadow_draw_calls, casting);
}

// Seen from above: a black ground on layers 1 and 2, a green box and a black patch on layer 1
// only, all inside a decal's box that paints layer 2.
TEST_F(EffectsWindowTest, DecalsPaintOnlyTheLayersOfTheirMask) {
    // White ambient replaces the fixture's blue one, so that a red decal can show red with no lamp
    // in the scene.
    auto env = Environment::create();
    env->background_mode = Environment::BG_COLOR;
    env->background_color = Color(0, 0, 1);
    env->ambient_light_source = Environment::AMBIENT_COLOR;
    env->ambient_light_color = Color(1, 1, 1);
    static_cast<WorldEnvironment*>(_scene->get_child(0))->set_environment(env);
    _cam->set_position({0, 6, 0});
    _cam->set_rotation_degrees({-90, 0, 0});
    add_mesh(PrimitiveMeshes::plane(Vector2(8.0f)), flat(Color(0, 0, 0)), {0, 0, 0})
        ->set_layers(1 | 2);
    add_mesh(PrimitiveMeshes::box(Vector3(0.6f)), flat(Color(0, 1, 0)), {0.5f, 0.3f, 0.5f})
        ->set_layers(1);
    // The same black as the ground and barely above it, so only its layer can explain why the
    // decal skips it.
    add_mesh(PrimitiveMeshes::plane(Vector2(0.6f)), flat(Color(0, 0, 0)), {-0.5f, 0.05f, -0.5f})
        ->set_layers(1);
    auto* mark = _scene->add_child<Decal>("mark");
    // Reaches 1.5 m to each side and 1 m up and down. The box top at 0.6 and the patch at 0.05 are
    // therefore inside, and staying unpainted is the mask's doing; the point at x 3, z 3 is
    // outside.
    mark->size = {3, 2, 3};
    // A bit mask, not a layer index: the ground's layers 1 | 2 share bit 2 with it, while layer
    // value 1 shares none.
    mark->cull_mask = 2;
    mark->modulate = Color(1, 0, 0, 1);
    mark->upper_fade = mark->lower_fade = 0.0f;
    const Vector3 ground{0.5f, 0, -0.5f}, box_top{0.5f, 0.6f, 0.5f}, patch{-0.5f, 0.05f, -0.5f},
        outside{3, 0, 3};
    Image shot = draw();
    EXPECT_TRUE(red(at(shot, ground)));
    EXPECT_TRUE(near(at(shot, box_top), Color(0, 1, 0))) << "the box is on layer 1 only";
    EXPECT_TRUE(near(at(shot, patch), Color(0, 0, 0))) << "so is the patch";
    EXPECT_TRUE(near(at(shot, outside), Color(0, 0, 0))) << "outside the decal's box";
    mark->modulate.a = 0.0f;
    EXPECT_TRUE(near(at(draw(), ground), Color(0, 0, 0))) << "no alpha, no paint";

    // Emission alone: its energy sets how bright the mark glows.
    Image white = Image::create(4, 4, Image::FORMAT_RGBA8);
    white.fill(Color(1, 1, 1, 1));
    mark->texture_emission = Texture::create(white);
    mark->modulate = Color(1, 0, 0, 1);
    float glow[2];
    for (int k = 0; k < 2; ++k) {
        mark->emission_energy = k ? 1.0f : 0.1f;
        glow[k] = at(draw(), ground).r;
    }
    // Asks for a difference rather than a level, so it also fails if the ground were already fully
    // red at the low energy.
    EXPECT_GT(glow[1], glow[0] + 0.3f);
    EXPECT_TRUE(near(at(draw(), patch), Color(0, 0, 0))) << "emission keeps to the mask too";

    // A long mark turned a quarter about the vertical paints across instead of along.
    mark->size = {3, 2, 0.6f};
    // The narrowed box reaches 1.5 m along x but only 0.3 m along z, so it holds the first point
    // and not the second. After the quarter turn the two reaches swap.
    const Vector3 along{1.2f, 0, 0}, across{0, 0, 1.2f};
    shot = draw();
    EXPECT_TRUE(red(at(shot, along)));
    EXPECT_FALSE(red(at(shot, across)));
    mark->set_rotation_degrees({0, 90, 0});
    shot = draw();
    EXPECT_FALSE(red(at(shot, along)));
    EXPECT_TRUE(red(at(shot, across)));
}

TEST_F(EffectsWindowTest, ASecondDirectionalLightLightsDecalsToo) {
    auto env = Environment::create();
    env->background_mode = Environment::BG_COLOR;
    env->ambient_light_source = Environment::AMBIENT_COLOR;
    // Black ambient leaves the decal with directional light alone, so what it shows can be traced
    // to the lights added below.
    env->ambient_light_color = Color(0, 0, 0);
    static_cast<WorldEnvironment*>(_scene->get_child(0))->set_environment(env);
    _cam->set_position({0, 6, 0});
    _cam->set_rotation_degrees({-90, 0, 0});
    add_mesh(PrimitiveMeshes::plane(Vector2(8.0f)), flat(Color(0, 0, 0)), {0, 0, 0});
    auto* mark = _scene->add_child<Decal>("mark");
    mark->size = {3, 2, 3};
    mark->modulate = Color(1, 0, 0, 1);
    mark->upper_fade = mark->lower_fade = 0.0f;
    _scene->add_child<DirectionalLight3D>("sun")->look_at({0, 1, 0});  // from below: nothing
    const Vector3 ground{0.5f, 0, -0.5f};
    EXPECT_LT(at(draw(), ground).r, 0.05f);
    _scene->add_child<DirectionalLight3D>("flash")->look_at({0, -1, 0.01f});
    // The first light adds nothing to the upward face, as the check above shows, so this red must
    // come from the second one.
    EXPECT_TRUE(red(at(draw(), ground)));
}

TEST_F(EffectsWindowTest, TheVertexStageReadsGlobalTexturesAndVectors) {
    ShaderGlobals::Texture heights;
    heights.image = Image::create(2, 2, Image::FORMAT_RF);
    heights.half_float = true;
    ASSERT_TRUE(ShaderGlobals::add("prueba_alt", heights));
    ASSERT_TRUE(
        ShaderGlobals::add("prueba_info", ShaderGlobals::Kind::VEC4, Array{0.0, 0.0, 0.0, 0.0}));
    // The shader declares the two names as ordinary uniforms and the test never sets them on the
    // material, so their values can come only from ShaderGlobals.
    auto lift = ShaderMaterial::create(Shader::create("alzar", R"(
uniform sampler2D prueba_alt;
uniform vec4 prueba_info;
void vertex() { VERTEX.y += texture(prueba_alt, vec2(0.5)).r * prueba_info.w; }
void fragment() { ALBEDO = vec3(1.0, 0.0, 0.0); }
)"));
    lift->unshaded = true;
    add_mesh(PrimitiveMeshes::box(Vector3(0.5f)), lift, {0, 0, 0});
    struct Case {
        float height, factor, lift;
    };
    // The lift is height times factor: 1.0 by 1.5 gives 1.5, and 0.5 by -2 gives -1. The first
    // case, with both at zero, fixes where the box stands unmoved.
    for (const Case& c :
         {Case{0.0f, 0.0f, 0.0f}, Case{1.0f, 1.5f, 1.5f}, Case{0.5f, -2.0f, -1.0f}}) {
        Image img = Image::create(2, 2, Image::FORMAT_RF);
        img.fill(Color(c.height, 0, 0, 1));
        heights.image = img;
        // Replaces the texture after the first frame has used it, so the later cases also check
        // that a new image reaches the vertex stage.
        ASSERT_TRUE(ShaderGlobals::set_texture("prueba_alt", heights));
        ASSERT_TRUE(ShaderGlobals::set("prueba_info", Array{0.0, 0.0, 0.0, double(c.factor)}));
        const Image shot = draw();
        EXPECT_TRUE(red(at(shot, {0, c.lift, 0}))) << "lifted by " << c.lift;
        // The box is 0.25 m from centre to side, so a lift of 1 m or more clears the origin; with
        // no lift the box is still there and the check would be wrong.
        if (c.lift != 0.0f) {
            EXPECT_FALSE(red(at(shot, {0, 0, 0}))) << "lifted by " << c.lift;
        }
    }
}

// A wide transparent pane in front of a small opaque red box: where the box is close behind
// it, it fades (proximity fade), and nowhere else. The same with a decal in the frame, which
// copies the depth earlier. The game shader's fade is a helper function, compiled into the
// vertex stage too; the standard material has the same fade as a setting.
TEST_F(EffectsWindowTest, ATransparentSurfaceFadesNearOpaqueGeometryFromTheDepthCopy) {
    // The helper maps a stored depth of 0 to 1 onto clip space -1 to 1, undoes the projection and
    // returns the distance before the camera. Alpha is then the gap in metres between the surface
    // and what lies behind it, clamped to 1.
    auto veil = ShaderMaterial::create(Shader::create("velo", R"(
float lejos(float d) {
    vec4 p = INV_PROJECTION_MATRIX * vec4(0.0, 0.0, d * 2.0 - 1.0, 1.0);
    return -p.z / p.w;
}
void fragment() {
    ALBEDO = vec3(0.0, 1.0, 0.0);
    ALPHA = clamp(lejos(texture(DEPTH_TEXTURE, SCREEN_UV).r) - lejos(FRAGCOORD.z), 0.0, 1.0);
}
)"));
    veil->unshaded = true;
    veil->transparent = true;
    veil->depth_write = false;
    auto smoke = StandardMaterial3D::create();
    smoke->albedo_color = Color(0, 1, 0);
    smoke->unshaded = true;
    smoke->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    smoke->depth_write = false;
    smoke->proximity_fade_enabled = true;
    // One metre, the same ramp as the shader's clamp, so both materials can be held to the same
    // expectations.
    smoke->proximity_fade_distance = 1.0f;
    add_mesh(PrimitiveMeshes::box(Vector3(1.0f)), flat(Color(1, 0, 0)), {0, 0, -1});
    auto* pane = add_mesh(PrimitiveMeshes::quad({4.0f, 4.0f}), veil, {0, 0, 0});
    for (const MaterialRef& m : {MaterialRef(veil), MaterialRef(smoke)}) {
        pane->set_material_override(m);
        for (bool decal : {false, true}) {
            if (decal && !_scene->get_node_or_null("mark"))
                _scene->add_child<Decal>("mark")->set_position({0, -3, -1});
            for (float gap : {0.05f, 2.0f}) {
                // The box's front face is at z -0.5, so `gap` is the pane's distance before it. At
                // 0.05 the alpha is about 0.05 and the red box shows through; at 2 it is clamped
                // to 1 and the pane is solid green.
                pane->set_position({0, 0, -0.5f + gap});
                const Image shot = draw();
                const Color over_box = at(shot, {0, 0, -0.5f + gap});
                // At x 1.5 the pane, 2 m to each side, still covers the view while the box ends at
                // 0.5, so only the far background lies behind and the fade leaves it opaque.
                const Color clear = at(shot, {1.5f, 0, -0.5f + gap});
                const std::string what = m->name + (decal ? " with a decal" : "");
                EXPECT_TRUE(near(clear, Color(0, 1, 0))) << "nothing near behind; " << what;
                if (gap < 1.0f) {
                    EXPECT_TRUE(red(over_box)) << "faded just before the box; " << what;
                } else {
                    EXPECT_TRUE(near(over_box, Color(0, 1, 0))) << "far before it; " << what;
                }
            }
        }
    }
}

// What reads the scene's depth and stencil mid-frame (decals, a proximity fade) reads it the
// same when the view is multisampled or drawn at a smaller scale.
TEST_F(EffectsWindowTest, DepthAndStencilReadersHoldWithMultisamplingAndRenderScale) {
    auto env = Environment::create();
    env->background_mode = Environment::BG_COLOR;
    env->background_color = Color(0, 0, 1);
    env->ambient_light_source = Environment::AMBIENT_COLOR;
    env->ambient_light_color = Color(1, 1, 1);
    static_cast<WorldEnvironment*>(_scene->get_child(0))->set_environment(env);
    _cam->set_position({0, 6, 0});
    _cam->set_rotation_degrees({-90, 0, 0});
    add_mesh(PrimitiveMeshes::plane(Vector2(8.0f)), flat(Color(0, 0, 0)), {0, 0, 0})
        ->set_layers(1 | 2);
    add_mesh(PrimitiveMeshes::box(Vector3(0.6f)), flat(Color(0, 1, 0)), {0.5f, 0.3f, 0.5f})
        ->set_layers(1);
    auto* mark = _scene->add_child<Decal>("mark");
    mark->size = {3, 2, 3};
    mark->cull_mask = 2;
    mark->modulate = Color(1, 0, 0, 1);
    mark->upper_fade = mark->lower_fade = 0.0f;
    // A faint green haze just over the ground far from the mark, fading into it.
    auto haze = StandardMaterial3D::create();
    haze->albedo_color = Color(0, 1, 0);
    haze->unshaded = true;
    haze->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    haze->depth_write = false;
    haze->proximity_fade_enabled = true;
    haze->proximity_fade_distance = 1.0f;
    // 0.05 m above the ground gives an alpha near 0.05, while the pane below, 2 m up, is past the
    // 1 m fade distance and stays solid. Both lie beyond the decal's 1.5 m reach, so it cannot
    // tint the samples.
    add_mesh(PrimitiveMeshes::plane(Vector2(1.0f)), haze, {-2.5f, 0.05f, 2.5f});
    add_mesh(PrimitiveMeshes::plane(Vector2(1.0f)), haze, {-2.5f, 2.0f, -2.5f});
    struct Caso {
        int samples;
        float scale;
    };
    // Covers the plain view, multisampling alone, reduced scale alone and both together. At scale
    // 0.5 the 160 x 120 view is drawn at 80 x 60.
    for (const Caso c : {Caso{0, 1.0f}, Caso{4, 1.0f}, Caso{0, 0.5f}, Caso{4, 0.7f}}) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, scale " << c.scale);
        // Stays in force after the test, which is why TearDown sets the defaults again.
        View3DSettings::set({c.samples, c.scale});
        const Image shot = draw();
        EXPECT_TRUE(red(at(shot, {0.5f, 0, -0.5f})));
        EXPECT_TRUE(near(at(shot, {0.5f, 0.6f, 0.5f}), Color(0, 1, 0))) << "box on layer 1";
        EXPECT_TRUE(near(at(shot, {3, 0, 3}), Color(0, 0, 0))) << "outside the decal";
        EXPECT_LT(at(shot, {-2.5f, 0.05f, 2.5f}).g, 0.35f) << "faded against the ground";
        EXPECT_GT(at(shot, {-2.5f, 2.0f, -2.5f}).g, 0.7f) << "high above it";
    }
}

TEST_F(EffectsWindowTest, ByteAndFloatTexturesSampleAsStored) {
    auto show = ShaderMaterial::create(Shader::create("muestra", R"(
uniform sampler2D tex;
uniform bool gris;
void fragment() {
    vec4 t = texture(tex, UV);
    ALBEDO = gris ? vec3(t.r) : t.rgb;
}
)"));
    show->unshaded = true;
    show->cull_mode = Material::CULL_DISABLED;
    add_mesh(PrimitiveMeshes::quad({4.0f, 4.0f}), show, {0, 0, 0});
    // Two texels side by side, read without filtering.
    struct Case {
        Image::Format format;
        Color left, right;
        Color want_left, want_right;
    };
    // Also tells raw reading from sRGB decoding: a stored 0.25 decoded first would be encoded back
    // to 0.25 on screen, far outside the 0.05 tolerance. The byte case uses only 0 and 1, which
    // the sRGB curve leaves unchanged.
    const float quarter_srgb = 0.537f;  // linear 0.25 after the sRGB output
    for (const Case& c :
         {Case{Image::FORMAT_RGBA8, Color(1, 0, 0), Color(0, 1, 0), Color(1, 0, 0), Color(0, 1, 0)},
          Case{Image::FORMAT_RF, Color(1, 0, 0), Color(0.25f, 0, 0), Color(1, 1, 1),
               Color(quarter_srgb, quarter_srgb, quarter_srgb)}}) {
        Image img = Image::create(2, 1, c.format);
        img.set_pixel(0, 0, c.left);
        img.set_pixel(1, 0, c.right);
        auto tex = Texture::create(img);
        // Keeps a hard edge between the two texels. The quad is 4 m wide, so each texel covers 2 m
        // and the samples at x -1 and 1 fall in the middle of one.
        tex->filter_linear = false;
        show->set_shader_texture("tex", tex);
        // The float format stores red alone, so the shader spreads it over the three channels and
        // the expected colours are greys.
        show->set_shader_parameter("gris", c.format == Image::FORMAT_RF);
        const Image shot = draw();
        EXPECT_TRUE(near(at(shot, {-1, 0, 0}), c.want_left, 0.05f)) << c.format;
        EXPECT_TRUE(near(at(shot, {1, 0, 0}), c.want_right, 0.05f)) << c.format;
    }
}
