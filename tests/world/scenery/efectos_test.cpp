// The base effect library: recipes to emitters, the freeing operations, the ground lift and the
// caches, on a headless tree stepped by the manual clock.

#include "world/scenery/efectos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/efectos_jefe.h"

using engine::Color;
using engine::CPUParticles3D;
using engine::Dictionary;
using engine::LogCapture;
using engine::Node3D;
using engine::Vector3;
using engine::Weak;
using tolvane::Efectos;

namespace {

using prueba::NAN_F;
constexpr double PASO = 1.0 / 60.0;

using EfectosTest = prueba::EfectosFixture;

// Compares channel by channel with a small tolerance, because the wanted values are linear forms
// of sRGB channels rounded to seven places, such as 0.2140411 for 0.5. Alpha is compared as given,
// since it takes no sRGB conversion.
void expect_color(const Color& got, const Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

// Holds only for a 64 by 64 image, so the caller checks the size first. With r = 0.35 the sum is
// 32 + 11.2 = 43.2, which picks texel 43; r = 1 would give 64, one past the row, hence the clamp
// to 63.
float alfa(const engine::Image& img, float r) {
    // A texel on the row through the centre, r radii right of it.
    const int x = std::min(63, int(std::floor(32.0f + r * 32.0f)));
    return img.get_pixel(x, 32).a;
}

}  // namespace

TEST_F(EfectosTest, ARecipeWithNoKeysTakesTheDefaults) {
    LogCapture log;
    Dictionary o{{"zumbido", 3}, {"forma", "rara"}};  // keys outside the list are ignored
    CPUParticles3D* e = Efectos::_particulas(escena, {1.0f, 2.0f, 3.0f}, o);
    ASSERT_NE(e, nullptr);
    // An unknown key is passed over in silence, unlike a known key with a bad value, which logs a
    // warning.
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(e->get_parent(), escena);
    EXPECT_EQ(e->get_global_position(), Vector3(1.0f, 2.0f, 3.0f));
    // This is the count outside touch mode, which is how SetUp starts the services; under --tactil
    // the same recipe would give 8.
    EXPECT_EQ(e->amount, 16);
    EXPECT_FLOAT_EQ(e->lifetime, 0.6f);
    EXPECT_TRUE(e->one_shot);
    EXPECT_TRUE(e->emitting);
    EXPECT_FALSE(e->local_coords);
    EXPECT_FLOAT_EQ(e->explosiveness, 0.95f);
    EXPECT_EQ(e->direction, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(e->spread, 180.0f);
    EXPECT_FLOAT_EQ(e->initial_velocity_min, 2.0f);
    EXPECT_FLOAT_EQ(e->initial_velocity_max, 5.0f);
    EXPECT_EQ(e->gravity, Vector3(0.0f, -6.0f, 0.0f));
    EXPECT_FLOAT_EQ(e->scale_amount_min, 0.15f);
    EXPECT_FLOAT_EQ(e->scale_amount_max, 0.35f);
    EXPECT_FLOAT_EQ(e->damping_min, 0.0f);
    EXPECT_FLOAT_EQ(e->damping_max, 0.0f);
    EXPECT_FLOAT_EQ(e->emission_sphere_radius, 0.0f);
    // White reads the same in sRGB and in linear, so these two ramp ends can be compared exactly.
    EXPECT_EQ(CPUParticles3D::sample_ramp(e->color_ramp, 0.0f), Color(1, 1, 1, 1));
    EXPECT_EQ(CPUParticles3D::sample_ramp(e->color_ramp, 1.0f), Color(1, 1, 1, 0));
    // Size: 1 to 0.2, flat at both ends, halfway at mid-life.
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve(e->scale_curve, 0.0f), 1.0f);
    EXPECT_NEAR(CPUParticles3D::sample_curve(e->scale_curve, 0.5f), 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve(e->scale_curve, 1.0f), 0.2f);
    // A straight line from 1 to 0.2 would give 0.96 here and 0.24 at 0.95, so these two bounds
    // fail unless the curve really flattens at its ends.
    EXPECT_GT(CPUParticles3D::sample_curve(e->scale_curve, 0.05f), 0.98f);
    EXPECT_LT(CPUParticles3D::sample_curve(e->scale_curve, 0.95f), 0.22f);
    EXPECT_EQ(e->visibility_aabb.position, Vector3(-12.0f, -4.0f, -12.0f));
    EXPECT_EQ(e->visibility_aabb.end(), Vector3(12.0f, 12.0f, 12.0f));
    // Compares pointers, not settings: the emitter must hold the cached additive material itself,
    // not an equal copy.
    EXPECT_EQ(e->get_material_override(), Efectos::_material_particula(true, false));
    EXPECT_FALSE(e->get_cast_shadows());
}

TEST_F(EfectosTest, RecipeKeysReachTheEmitter) {
    // Each value differs from its default, so a key that is not read shows up below. The types are
    // mixed on purpose: whole numbers for real ones, and arrays or vectors for pairs and triples.
    Dictionary o{{"n", 5},
                 {"vida", 1.5},
                 {"continuo", true},
                 {"explosivo", 0.2},
                 {"dir", Vector3(1.0f, 0.0f, 0.0f)},
                 {"abre", 30},
                 {"vel", engine::Array{1, 2.5}},
                 {"grav", engine::Array{0.0, 2.0, 0.0}},
                 {"tam", engine::Vector2(0.05f, 0.1f)},
                 {"frenado", 3.0},
                 {"radio", 0.7},
                 {"color", Color(1.0f, 0.5f, 0.2f, 0.9f)},
                 {"color_fin", Color(0.2f, 0.1f, 0.0f, 0.8f)},
                 {"aditivo", false},
                 {"escala", true}};
    CPUParticles3D* e = Efectos::_particulas(escena, {}, o);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->amount, 5);
    EXPECT_FLOAT_EQ(e->lifetime, 1.5f);
    EXPECT_FALSE(e->one_shot);
    EXPECT_FLOAT_EQ(e->explosiveness, 0.2f);
    EXPECT_EQ(e->direction, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(e->spread, 30.0f);
    EXPECT_FLOAT_EQ(e->initial_velocity_min, 1.0f);
    EXPECT_FLOAT_EQ(e->initial_velocity_max, 2.5f);
    EXPECT_EQ(e->gravity, Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(e->scale_amount_min, 0.05f);
    EXPECT_FLOAT_EQ(e->scale_amount_max, 0.1f);
    // The recipe gives a single braking number, and it sets both ends of the damping range.
    EXPECT_FLOAT_EQ(e->damping_min, 3.0f);
    EXPECT_FLOAT_EQ(e->damping_max, 3.0f);
    EXPECT_FLOAT_EQ(e->emission_sphere_radius, 0.7f);
    // Recipe colours are sRGB, as every effect colour; the ramp holds them linear.
    expect_color(CPUParticles3D::sample_ramp(e->color_ramp, 0.0f),
                 Color(1.0f, 0.2140411f, 0.0331048f, 0.9f));
    // The end colour's alpha is ignored: every particle ends transparent.
    expect_color(CPUParticles3D::sample_ramp(e->color_ramp, 1.0f),
                 Color(0.0331048f, 0.0100228f, 0.0f, 0.0f));
    EXPECT_EQ(e->get_material_override(), Efectos::_material_particula(false, true));
}

// Touch mode halves with whole-number division and then a floor of 2 applies in both modes: 7
// becomes 3, 3 becomes 1 and is raised to 2, and a count of 0 or 1 outside touch mode also ends as
// 2.
TEST_F(EfectosTest, CountsHalveInTouchMode) {
    struct Caso {
        int n;
        bool tactil;
        int cuenta;
    } casos[] = {{1, false, 2}, {3, true, 2}, {16, true, 8},  {16, false, 16},
                 {0, false, 2}, {7, true, 3}, {40, false, 40}};
    for (const Caso& c : casos) {
        // Restarts the services, since the touch option is given at their start. This also
        // replaces the tree, so a node pointer kept from an earlier pass would dangle; escena is
        // set anew here.
        empezar(c.tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        ASSERT_EQ(Efectos::movil(), c.tactil);
        EXPECT_EQ(Efectos::cuenta_particulas(c.n), c.cuenta) << c.n << " " << c.tactil;
        CPUParticles3D* e = Efectos::_particulas(escena, {}, Dictionary{{"n", c.n}});
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->amount, c.cuenta) << c.n << " " << c.tactil;
    }
}

TEST_F(EfectosTest, EscalaPicksWhetherDotsKeepTheirParticleScale) {
    for (bool escala : {false, true})
        for (bool aditivo : {false, true}) {
            Dictionary o{{"tam", engine::Array{0.05, 0.1}}, {"aditivo", aditivo}};
            // The key is added only for the true pass, so the false pass checks the default and
            // not an explicit false.
            if (escala) o.set("escala", true);
            CPUParticles3D* e = Efectos::_particulas(escena, {}, o);
            auto m =
                std::dynamic_pointer_cast<engine::StandardMaterial3D>(e->get_material_override());
            ASSERT_TRUE(m);
            EXPECT_EQ(m->billboard_keep_scale, escala);
            EXPECT_EQ(m->billboard, engine::StandardMaterial3D::BILLBOARD_ENABLED);
            EXPECT_EQ(m->blend_mode,
                      aditivo ? engine::Material::BLEND_ADD : engine::Material::BLEND_MIX);
            EXPECT_TRUE(m->unshaded);
            EXPECT_TRUE(m->is_transparent());
            // Testing depth without writing it lets solid things hide the dots while the
            // see-through dots do not cut holes in one another.
            EXPECT_TRUE(m->depth_test);
            EXPECT_FALSE(m->depth_write);
            EXPECT_EQ(m->albedo_texture, Efectos::_textura_punto());
            // One material serves every recipe with the same two flags, so it cannot hold a
            // recipe's own colour; that has to come in with the vertices.
            EXPECT_TRUE(m->vertex_color_use_as_albedo);
        }
}

// Gravity is zero, so only the sign of the speed can send particles down. The slowest one flies at
// 1 m/s, at most 15 degrees off the axis, so its vertical speed is about -0.97, which is under the
// -0.9 limit.
TEST_F(EfectosTest, NegativeSpeedsFlyAgainstTheDirection) {
    Dictionary o{{"n", 20},
                 {"dir", Vector3(0.0f, 1.0f, 0.0f)},
                 {"abre", 15},
                 {"vel", engine::Array{-3.0, -1.0}},
                 {"grav", Vector3(0.0f)}};
    CPUParticles3D* e = Efectos::_particulas(escena, {}, o);
    // Steps the emitter directly, without a tree frame. The 0.05 s is enough for the whole burst
    // to be born and far short of the default 0.6 s life, so all 20 are alive.
    e->step(0.05f);
    ASSERT_EQ(e->get_alive_count(), 20);
    for (const auto& p : e->particles()) EXPECT_LT(p.velocity.y, -0.9f);
}

// A bad parent or position yields no emitter at all, while a bad key costs only its own value.
// Either way there is exactly one warning.
TEST_F(EfectosTest, BadRecipesAndPlacesWarn) {
    struct Caso {
        const char* que;
        Node3D* padre;
        Vector3 pos;
        Dictionary o;
        bool crea;
    } casos[] = {
        {"no parent", nullptr, {}, {}, false},
        {"NaN position", escena, {NAN_F, 0.0f, 0.0f}, {}, false},
        {"infinite position", escena, {0.0f, INFINITY, 0.0f}, {}, false},
        {"NaN lifetime", escena, {}, {{"vida", std::nan("")}}, true},
        {"speed of one number", escena, {}, {{"vel", engine::Array{3.0}}}, true},
        {"text count", escena, {}, {{"n", "muchas"}}, true},
    };
    for (Caso& c : casos) {
        // A new capture for each case keeps the count below to the warnings of this one call.
        LogCapture log;
        CPUParticles3D* e = Efectos::_particulas(c.padre, c.pos, c.o);
        EXPECT_EQ(e != nullptr, c.crea) << c.que;
        ASSERT_EQ(log.warnings().size(), size_t(1)) << c.que;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // test for the prefix.
        EXPECT_EQ(log.warnings()[0].rfind("[Efectos] ", 0), size_t(0)) << log.warnings()[0];
        if (!e) continue;
        // The bad key took its default.
        EXPECT_FLOAT_EQ(e->lifetime, 0.6f) << c.que;
        // The three defaults are checked in every case that creates an emitter, so a bad key must
        // not disturb its neighbours either.
        EXPECT_FLOAT_EQ(e->initial_velocity_max, 5.0f) << c.que;
        EXPECT_EQ(e->amount, 16) << c.que;
    }
    // The riding variant refuses a non-finite position in the same way.
    EXPECT_EQ(Efectos::_continuas(escena, {NAN_F, 0.0f, 0.0f}, {}), nullptr);
}

TEST_F(EfectosTest, ABurstGoesAfterItsLifeWhileAStreamStays) {
    // Weak handles are needed because the burst is freed by the library during the test, and a raw
    // pointer could not be asked whether its node still exists.
    Weak<CPUParticles3D> rafaga = Efectos::_particulas(escena, {}, Dictionary{{"vida", 0.6}});
    Weak<CPUParticles3D> chorro =
        Efectos::_particulas(escena, {}, Dictionary{{"vida", 0.6}, {"continuo", true}});
    pasar(0.95);
    EXPECT_TRUE(rafaga.is_valid());
    // The burst is due to go at 0.6 + 0.4 = 1.0 s, so the two waits look at it just before, at
    // 0.95 s, and just after, at 1.05 s.
    pasar(0.1);
    EXPECT_FALSE(rafaga.is_valid()) << "gone at vida + 0.4 s";
    pasar(5.0);
    ASSERT_TRUE(chorro.is_valid());
    EXPECT_TRUE(chorro->emitting);
    EXPECT_GT(chorro->get_alive_count(), 0);
}

TEST_F(EfectosTest, ARidingStreamFollowsItsParentAndLeavesATrail) {
    Node3D* cuerpo = escena->add_child<Node3D>("Cuerpo");
    cuerpo->set_position({4.0f, 0.0f, 0.0f});
    // With no speed and no gravity a particle stays where it was born, so its position records
    // where the emitter was at that moment.
    Dictionary o{{"n", 30}, {"vida", 2.0}, {"vel", engine::Array{0, 0}}, {"grav", Vector3(0.0f)}};
    CPUParticles3D* e = Efectos::_continuas(cuerpo, {0.0f, 1.0f, 0.0f}, o);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_parent(), cuerpo);
    // The position is local to the parent: the body stands at x = 4, yet the emitter's own x is 0.
    EXPECT_EQ(e->get_position(), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(e->one_shot);
    EXPECT_FLOAT_EQ(e->explosiveness, 0.0f);
    // A riding stream keeps the particle scale by default, while a plain recipe does not.
    EXPECT_EQ(e->get_material_override(), Efectos::_material_particula(true, true));
    EXPECT_FALSE(o.has("continuo")) << "the caller's recipe is left alone";
    // Sixty frames make 1 s, and the last one puts the body at 4 + 0.1 * 59 = 9.9. Since particles
    // live for 2 s, the first ones, born near x = 4, are still alive when the trail is measured.
    for (int i = 0; i < 60; ++i) {
        cuerpo->set_position({4.0f + 0.1f * float(i), 0.0f, 0.0f});
        paso();
    }
    EXPECT_NEAR(e->get_global_position().x, 9.9f, 1e-4f);
    EXPECT_NEAR(e->get_global_position().y, 1.0f, 1e-4f);
    float menor = 100.0f, mayor = -100.0f;
    for (const auto& p : e->particles())
        if (p.alive) menor = std::min(menor, p.position.x), mayor = std::max(mayor, p.position.x);
    EXPECT_LT(menor, 6.0f) << "early particles stay where they were born";
    EXPECT_GT(mayor, 9.0f);
    // A recipe that says escala false keeps it.
    CPUParticles3D* plano = Efectos::_continuas(cuerpo, {}, Dictionary{{"escala", false}});
    // An explicit key in the recipe wins over the default of the riding stream.
    EXPECT_EQ(plano->get_material_override(), Efectos::_material_particula(true, false));
    pasar(10.0);
    EXPECT_TRUE(Weak<CPUParticles3D>(e).is_valid());
}

// The fade drives a shader material through its "fundido" parameter and a standard one through the
// alpha of its colour, so both kinds are run, with growth and without.
TEST_F(EfectosTest, ApagarFadesGrowsAndFrees) {
    struct Caso {
        bool sombreado;
        float crecer;
    } casos[] = {{true, 1.0f}, {true, 1.8f}, {false, 1.0f}, {false, 1.8f}};
    for (const Caso& c : casos) {
        Node3D* n = escena->add_child<Node3D>("Fundido");
        // The uneven scale shows that growth multiplies the node's own scale on each axis and does
        // not replace it.
        n->set_scale({2.0f, 1.0f, 0.5f});
        std::shared_ptr<engine::ShaderMaterial> sm;
        std::shared_ptr<engine::StandardMaterial3D> st;
        engine::MaterialRef mat;
        if (c.sombreado)
            mat = sm = Efectos::_material(Efectos::SH_HAZ, Color(1, 1, 1));
        else
            mat = st = Efectos::_mat(Color(1.0f, 0.0f, 0.0f, 0.8f));
        Weak<Node3D> w = n;
        Efectos::_apagar(n, mat, 0.5f, c.crecer);
        pasar(0.25);
        ASSERT_TRUE(w.is_valid());
        // Halfway through the fade half of the growth is done: for 1.8 the factor is 1.4, so x
        // goes from 2 to 2.8 and z from 0.5 to 0.7. The alpha has gone from 0.8 to 0.4 by then.
        const float k = 1.0f + (c.crecer - 1.0f) * 0.5f;
        EXPECT_NEAR(n->get_scale().x, 2.0f * k, 0.05f);
        EXPECT_NEAR(n->get_scale().z, 0.5f * k, 0.02f);
        if (sm)
            EXPECT_NEAR(sm->get_shader_parameter("fundido").to_float(), 0.5, 0.05);
        else
            EXPECT_NEAR(st->albedo_color.a, 0.4f, 0.03f);
        // The waits add up to 0.45 s here and 0.55 s after the next one, on either side of the 0.5
        // s fade.
        pasar(0.2);
        ASSERT_TRUE(w.is_valid()) << "freed only after the fade";
        pasar(0.1);
        EXPECT_FALSE(w.is_valid());
    }
    // The fade ends with its node: freeing it first leaves nothing behind.
    Node3D* n = escena->add_child<Node3D>("Corto");
    // The test keeps its own reference to the material, so the alpha can still be read once the
    // node is gone.
    auto st = Efectos::_mat(Color(1, 1, 1));
    Efectos::_apagar(n, st, 1.0f, 1.8f);
    pasar(0.2);
    n->queue_free();
    // queue_free takes effect with the frame, so the alpha is noted only after it. A fade still
    // running would bring it to 0 in the second that follows.
    paso();
    const float a = st->albedo_color.a;
    pasar(1.0);
    EXPECT_EQ(st->albedo_color.a, a);
}

TEST_F(EfectosTest, ApagarWithANonFiniteTimeFreesAtOnce) {
    Weak<Node3D> n = escena->add_child<Node3D>("Raro");
    LogCapture log;
    // A NaN time can never be reached by counting, so the node is released on the next frame with
    // a warning. The material may be null.
    Efectos::_apagar(n.get(), nullptr, NAN_F);
    ASSERT_EQ(log.warnings().size(), size_t(1));
    paso();
    EXPECT_FALSE(n.is_valid());
    Efectos::_apagar(nullptr, nullptr, 1.0f);  // nothing to fade
}

TEST_F(EfectosTest, BorrarEnFreesOnlyWhileItsParentLives) {
    Node3D* padre = escena->add_child<Node3D>("Padre");
    Weak<Node3D> hijo = padre->add_child<Node3D>("Hijo");
    Efectos::_borrar_en(padre, hijo.get(), 0.5f);
    pasar(0.45);
    EXPECT_TRUE(hijo.is_valid());
    pasar(0.1);
    EXPECT_FALSE(hijo.is_valid());
    // The parent goes first: the timer does nothing, to a node elsewhere or one freed with it.
    Node3D* otro = escena->add_child<Node3D>("Otro");
    // This node is not under the parent that the timer depends on, so it shows that the parent's
    // end cancels the timer and does not trigger it.
    Weak<Node3D> fuera = escena->add_child<Node3D>("Fuera");
    Weak<Node3D> dentro = otro->add_child<Node3D>("Dentro");
    Efectos::_borrar_en(otro, fuera.get(), 0.3f);
    Efectos::_borrar_en(otro, dentro.get(), 0.3f);
    otro->queue_free();
    LogCapture log;
    // Runs well past the 0.3 s deadline, with the parent gone since the first frame.
    pasar(0.5);
    EXPECT_TRUE(fuera.is_valid());
    // This one went with its parent, not through the timer, which must then cope quietly with a
    // node that no longer exists.
    EXPECT_FALSE(dentro.is_valid());
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(EfectosTest, SobreSueloLiftsPointsBelowTheGround) {
    const Vector3 p{3.0f, -1.0f, 4.0f};
    // Must run before the terrain is set below. The ground is a static member shared by the whole
    // program, which is why the fixture clears it in TearDown.
    EXPECT_EQ(Efectos::sobre_suelo(p), p) << "no terrain";
    prueba::Rejilla r;
    r.nx = r.nz = 11;
    r.altura = [](int i, int) { return 2.0f + 0.5f * float(i); };  // 3.5 m at x = 3
    tolvane::EfectosJefe::suelo = prueba::terreno(r);
    // The result is the higher of the point and the ground plus the margin: 3.5 + 0.8 = 4.3. A
    // point at 6.5 is left alone, and with a margin of 0 the point lands on the ground itself at
    // 3.5.
    struct Caso {
        Vector3 p;
        float alto;
        Vector3 espera;
    } casos[] = {
        {{3.0f, 1.5f, 4.0f}, 0.8f, {3.0f, 4.3f, 4.0f}},  // 2 m below
        {{3.0f, 6.5f, 4.0f}, 0.8f, {3.0f, 6.5f, 4.0f}},  // 3 m above
        {{3.0f, 3.6f, 4.0f}, 0.8f, {3.0f, 4.3f, 4.0f}},  // above the ground, below the margin
        {{3.0f, 0.0f, 4.0f}, 0.0f, {3.0f, 3.5f, 4.0f}},
    };
    for (const Caso& c : casos) {
        const Vector3 got = Efectos::sobre_suelo(c.p, c.alto);
        EXPECT_NEAR(got.y, c.espera.y, 1e-4f) << c.p.y;
        // Only the height may change, so x and z are compared exactly while y gets a tolerance.
        EXPECT_EQ(got.x, c.espera.x);
        EXPECT_EQ(got.z, c.espera.z);
    }
    // Leaving the margin out must equal passing 0.8.
    EXPECT_EQ(Efectos::sobre_suelo(Vector3(3.0f, 1.0f, 4.0f)),
              Efectos::sobre_suelo({3, 1, 4}, 0.8f));
}

TEST_F(EfectosTest, OneShaderPerTextAndANewMaterialPerCall) {
    auto a = Efectos::_material(Efectos::SH_ONDA, Color(1.0f, 0.0f, 0.0f));
    // Passes a fresh string with the same text, so the shader cache has to match by content and
    // not by address.
    auto b = Efectos::_material(std::string(Efectos::SH_ONDA), Color(0.0f, 1.0f, 0.0f));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->get_shader(), b->get_shader());
    EXPECT_EQ(a->get_shader(), Efectos::_shader(Efectos::SH_ONDA));
    EXPECT_NE(a->get_shader(), Efectos::_shader(Efectos::SH_HAZ));
    EXPECT_TRUE(Efectos::globales());
    EXPECT_EQ(b->get_shader_parameter("color").to_color(), Color(0.0f, 1.0f, 0.0f));
    // Defaults of the effect conventions and of the text's own "// =" notes.
    EXPECT_EQ(a->get_shader_parameter("fundido").to_float(), 1.0);
    EXPECT_DOUBLE_EQ(a->get_shader_parameter("grosor").to_float(), 0.1);
    EXPECT_DOUBLE_EQ(a->get_shader_parameter("relleno").to_float(), 0.3);
    EXPECT_DOUBLE_EQ(a->get_shader_parameter("t").to_float(), 0.0);
    // Reads the default from the shader itself, with no material in between.
    EXPECT_DOUBLE_EQ(Efectos::_shader(Efectos::SH_HAZ)->get_default("vel").to_float(), 8.0);
    EXPECT_DOUBLE_EQ(Efectos::_shader(Efectos::SH_BRILLO)->get_default("nucleo").to_float(), 0.22);
    EXPECT_TRUE(a->get_shader()->is_srgb("color"));
    // Render state: the effect conventions, then the text's markers.
    struct Caso {
        // A marker counts only as a real #define with its exact name. In the last case the one
        // inside a comment leaves the blend at mix, and the longer name UNA_CARAS leaves both
        // faces drawn.
        std::string codigo;
        engine::Material::BlendMode blend;
        engine::Material::CullMode cull;
    } casos[] = {
        {Efectos::SH_ONDA, engine::Material::BLEND_MIX, engine::Material::CULL_DISABLED},
        {Efectos::SH_HAZ, engine::Material::BLEND_ADD, engine::Material::CULL_DISABLED},
        {Efectos::SH_BRILLO, engine::Material::BLEND_MIX, engine::Material::CULL_DISABLED},
        {"#define UNA_CARA\n#define ADITIVO\nvoid fragment() {}\n", engine::Material::BLEND_ADD,
         engine::Material::CULL_BACK},
        {"// #define ADITIVO is not a marker\n#define UNA_CARAS\nvoid fragment() {}\n",
         engine::Material::BLEND_MIX, engine::Material::CULL_DISABLED},
    };
    for (const Caso& c : casos) {
        auto m = Efectos::_material(c.codigo, Color(1, 1, 1));
        EXPECT_EQ(m->blend_mode, c.blend) << c.codigo.substr(0, 40);
        EXPECT_EQ(m->cull_mode, c.cull) << c.codigo.substr(0, 40);
        EXPECT_TRUE(m->unshaded);
        EXPECT_TRUE(m->is_transparent());
        EXPECT_FALSE(m->depth_write);
        EXPECT_FALSE(m->cast_shadow);
    }
    // Plain materials are never shared.
    auto p = Efectos::_mat(Color(1.0f, 1.0f, 1.0f, 0.5f), false);
    // Sharing would do harm here, because _apagar lowers the alpha on the material itself and
    // would fade any other node using it.
    EXPECT_NE(p, Efectos::_mat(Color(1.0f, 1.0f, 1.0f, 0.5f), false));
    EXPECT_EQ(p->blend_mode, engine::Material::BLEND_MIX);
    EXPECT_EQ(p->cull_mode, engine::Material::CULL_DISABLED);
    EXPECT_TRUE(p->unshaded);
    EXPECT_TRUE(p->is_transparent());
    // Additive is the default when the second argument is left out.
    EXPECT_EQ(Efectos::_mat(Color(1, 1, 1))->blend_mode, engine::Material::BLEND_ADD);
}

// The two flags give four cached materials. Each new one is compared with those already seen, so
// all pairs are covered, while a repeated call must return the same pointer.
TEST_F(EfectosTest, FourParticleMaterialsAndOneDot) {
    std::vector<engine::MaterialRef> vistos;
    for (bool aditivo : {false, true})
        for (bool escala : {false, true}) {
            engine::MaterialRef m = Efectos::_material_particula(aditivo, escala);
            EXPECT_EQ(m, Efectos::_material_particula(aditivo, escala));
            for (const auto& otro : vistos) EXPECT_NE(m, otro);
            vistos.push_back(m);
        }
    EXPECT_EQ(Efectos::_material_particula(true), Efectos::_material_particula(true, false));
    engine::TextureRef punto = Efectos::_textura_punto();
    ASSERT_EQ(punto, Efectos::_textura_punto());
    // The size is asserted, not just expected, since alfa works out its texel for 64 by 64 and the
    // reads below depend on it.
    ASSERT_EQ(punto->get_width(), 64);
    ASSERT_EQ(punto->get_height(), 64);
    const engine::Image& img = punto->get_image();
    EXPECT_GT(alfa(img, 0.0f), 0.95f);
    EXPECT_NEAR(alfa(img, 0.35f), 0.6f, 0.03f);
    // The alpha falls in straight pieces: 0.675 lies midway between 0.35 and the rim at 1, so its
    // value is half of 0.6.
    EXPECT_NEAR(alfa(img, 0.675f), 0.3f, 0.03f);
    EXPECT_LT(alfa(img, 0.97f), 0.05f);
    // The corner is about 1.39 radii from the centre, outside the dot, so it must be fully clear
    // or the square would show.
    EXPECT_EQ(img.get_pixel(0, 0).a, 0.0f);
    // Away from the centre the colour stays at full white and only the alpha drops, which avoids a
    // dark fringe when the dot is filtered or blended.
    EXPECT_EQ(img.get_pixel(40, 20).r, 1.0f);
}

TEST_F(EfectosTest, OrbIsABrightSquareOutOfTheScene) {
    auto orbe = Efectos::_orbe(0.5f, Color(0.2f, 0.4f, 1.0f));
    ASSERT_TRUE(orbe);
    // The orb comes back without a parent, and putting it in a scene is left to the caller.
    EXPECT_EQ(orbe->get_parent(), nullptr);
    EXPECT_FALSE(orbe->get_cast_shadows());
    const engine::AABB caja = orbe->get_aabb();
    // The square is wider than the orb: 2.6 times the radius, so 0.5 gives 1.3.
    EXPECT_NEAR(caja.size.x, 1.3f, 1e-5f);
    EXPECT_NEAR(caja.size.y, 1.3f, 1e-5f);
    auto m = std::dynamic_pointer_cast<engine::ShaderMaterial>(orbe->get_material_override());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->get_shader(), Efectos::_shader(Efectos::SH_BRILLO));
    EXPECT_EQ(m->get_shader_parameter("color").to_color(), Color(0.2f, 0.4f, 1.0f));
    // Zero, negative and non-finite radii give no orb and one warning apiece.
    for (float radio : {0.0f, -1.0f, NAN_F, INFINITY}) {
        LogCapture log;
        EXPECT_FALSE(Efectos::_orbe(radio, Color(1, 1, 1))) << radio;
        EXPECT_EQ(log.warnings().size(), size_t(1)) << radio;
    }
}
