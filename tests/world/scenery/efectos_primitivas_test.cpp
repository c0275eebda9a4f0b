// The strike primitives on a headless tree stepped by the manual clock: their shapes, counts,
// degenerate cases and lifetimes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/3d/render_list.h"
#include "engine/core/log.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"

using engine::Color;
using engine::LogCapture;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::Vector3;
using engine::Weak;
using tolvane::Efectos;

namespace {

using prueba::INF_F;
using prueba::NAN_F;
// The time one paso() is counted as, and the unit of slack in the lifetime checks.
constexpr double PASO = 1.0 / 60.0;
const Color ROJO{1.0f, 0.2f, 0.1f};

class EfectosPrimitivasTest : public prueba::EfectosFixture {
protected:
    // Gives NaN when the override is not a shader material. NaN fails every comparison made on it,
    // so a wrong material type shows up as a failed check and not as a null access.
    static float parametro(const MeshInstance3D* mi, const char* nombre) {
        auto sm = std::dynamic_pointer_cast<engine::ShaderMaterial>(mi->get_material_override());
        return sm ? float(sm->get_shader_parameter(nombre).to_float()) : NAN_F;
    }
};

// What an effect's steps animate on a material: fade, slash head, wave front, or alpha.
std::vector<float> estado(const engine::MaterialRef& m) {
    // Reads the material and not the node, so it still works after the node has been freed, as
    // long as the caller holds the material.
    if (auto sm = std::dynamic_pointer_cast<engine::ShaderMaterial>(m))
        return {float(sm->get_shader_parameter("fundido").to_float()),
                float(sm->get_shader_parameter("cabeza").to_float()),
                float(sm->get_shader_parameter("t").to_float())};
    // For an unknown material type the NaN makes a before-and-after comparison fail, since NaN
    // differs from itself.
    auto st = std::dynamic_pointer_cast<engine::StandardMaterial3D>(m);
    return {st ? st->albedo_color.a : NAN_F};
}

// glm matrices are stored by column: 0 to 2 are the scaled axes and 3 is the position. The
// conversion drops w.
Vector3 columna(const glm::mat4& t, int i) {
    return Vector3(t[i]);
}

// The effects of this file, each drawn under `padre` with ordinary arguments, and how long it
// lives.
struct Primitiva {
    const char* nombre;
    // They differ for the smoke ring alone, whose puffs last from 0.85 to 1.15 of 0.8 s, that is
    // 0.68 to 0.92 s. Checks for "still there" use the shorter value and checks for "all gone" the
    // longer.
    float vida_min, vida;  // the shortest and longest of its parts
    std::function<void(Node3D*)> lanzar;
};
const std::vector<Primitiva>& primitivas() {
    // Built once and shared by the two lifetime tests; a new primitive added here is covered by
    // both. The wave's 0.495 s is eleven tenths of 0.45 s, and the thin projectile's 0.35 s is 8 /
    // 32 = 0.25 s of flight plus 0.1 s of fade.
    static const std::vector<Primitiva> p = {
        {"tajo", 0.2f, 0.2f, [](Node3D* n) { Efectos::tajo(n, {}, 0.5f, 2.0f, 120.0f, ROJO); }},
        {"arco", 0.2f, 0.2f, [](Node3D* n) { Efectos::arco(n, {}, 0.0f, 2.0f, 90.0f, ROJO); }},
        {"onda", 0.495f, 0.495f, [](Node3D* n) { Efectos::onda(n, {}, 3.0f, ROJO); }},
        {"circulo", 0.495f, 0.495f, [](Node3D* n) { Efectos::circulo(n, {}, 1.0f, ROJO); }},
        {"onda_humo", 0.68f, 0.92f, [](Node3D* n) { Efectos::onda_humo(n, {}, 2.0f, ROJO); }},
        {"_haz", 0.35f, 0.35f,
         [](Node3D* n) {
             Efectos::_haz(n, {}, {0, 0, -6}, 0.9f, ROJO, 0.35f);
         }},
        // 8 m at 32 m/s, then the ribbon's fade.
        {"_proyectil_fino", 0.35f, 0.35f,
         [](Node3D* n) {
             Efectos::_proyectil_fino(n, {}, {8, 0, 0}, ROJO, 32, 2, 0.16f, {});
         }},
    };
    return p;
}

}  // namespace

TEST_F(EfectosPrimitivasTest, WaveSubdivisionsFollowTheRadiusWithinTheirCaps) {
    struct Caso {
        float radio;
        int lineas;
    } casos[] = {{0.5f, 4}, {1.0f, 4}, {2.0f, 6}, {5.5f, 16}, {20.0f, 32}, {1e30f, 32}};
    // The cases fit three lines per metre held within 4 and 32: 5.5 m gives 16.5, cut to 16, and
    // so 18 x 18 = 324 vertices. The 1e30 case needs the limit applied before any conversion to
    // int, which is undefined for a value that large.
    for (const Caso& c : casos) {
        MeshInstance3D* mi = Efectos::onda(escena, {}, c.radio, ROJO);
        ASSERT_NE(mi, nullptr) << c.radio;
        const auto& s = mi->get_mesh()->get_surface(0).arrays;
        EXPECT_EQ(s.vertex_count(), size_t((c.lineas + 2) * (c.lineas + 2))) << c.radio;
        // The tolerance scales with the radius, because a fixed one would mean nothing at 1e30.
        EXPECT_NEAR(mi->get_aabb().size.x, 2.0f * c.radio, 1e-4f * c.radio);
        EXPECT_EQ(mi->get_extra_cull_margin(), 6.0f) << "draped, it leaves its flat bound";
        // The free is deferred, so a frame is run before the next case.
        mi->queue_free();
        paso();
    }
}

TEST_F(EfectosPrimitivasTest, WaveGrowsFadesLateAndEndsAtElevenTenthsOfItsTime) {
    // The wave frees itself during the test; the weak handle turns false then instead of dangling.
    // The duration here is 1 s, so the times below read as fractions of it.
    Weak<MeshInstance3D> w = Efectos::onda(escena, {1, 2, 3}, 2.0f, ROJO, 1.0f, 0.5f, 0.2f, 0.4f);
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->get_global_position().y, 2.08f, 1e-5f);
    EXPECT_FLOAT_EQ(parametro(w.get(), "relleno"), 0.5f);
    EXPECT_FLOAT_EQ(parametro(w.get(), "grosor"), 0.2f);
    EXPECT_FLOAT_EQ(parametro(w.get(), "rayos"), 0.4f);
    // A cubic ease-out gives 1 - 0.6^3 = 0.78 at this point.
    pasar(0.4);
    EXPECT_GT(parametro(w.get(), "t"), 0.7f) << "a cubic ease-out (linear would be near 0.43)";
    EXPECT_FLOAT_EQ(parametro(w.get(), "fundido"), 1.0f) << "the fade starts at half the time";
    pasar(0.6);
    EXPECT_NEAR(parametro(w.get(), "t"), 1.0f, 1e-4f);
    // The fade starts at 0.5 s and takes 0.6 s, so at 1 s it has run 0.5 / 0.6 of its way and
    // about 0.17 is left.
    EXPECT_NEAR(parametro(w.get(), "fundido"), 1.0f - 0.5f / 0.6f, 0.05f);
    // The end is due at 1.1 s: this reaches 1.07 s, and the next advance 1.12 s.
    pasar(0.07);
    EXPECT_TRUE(w) << "still fading";
    pasar(0.05);
    EXPECT_FALSE(w);
}

TEST_F(EfectosPrimitivasTest, SmokeRingCountsHoldTheirBoundsAndHalveInTouchMode) {
    struct Caso {
        float radio;
        bool tactil;
        size_t bocanadas;
    } casos[] = {{1, false, 12},  {1, true, 8},   {4, false, 26},     {4, true, 13},
                 {10, false, 40}, {10, true, 20}, {1e30f, false, 40}, {0.1f, true, 8}};
    // The upper limit of 40 applies before halving and the lower limit of 8 after it: 1e30 stays
    // at 40, 10 m on touch gives 20, and 1 m on touch would give 6 but is raised to 8.
    for (const Caso& c : casos) {
        // The count below covers the whole scene and nothing in this loop frees the puffs, so each
        // case relies on a new start.
        empezar(c.tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        Efectos::onda_humo(escena, {}, c.radio, ROJO);
        const auto b = mallas(escena);
        EXPECT_EQ(b.size(), c.bocanadas) << c.radio << " " << c.tactil;
        // Each fades alone, so no two puffs share a material; yet they draw as one batch.
        if (b.size() >= 2) {
            EXPECT_NE(b[0]->get_material_override(), b[1]->get_material_override());
            EXPECT_EQ(b[0]->get_mesh(), b[1]->get_mesh());
            EXPECT_TRUE(engine::RenderList::same_look(b[0]->get_material_override().get(),
                                                      b[1]->get_material_override().get()));
        }
    }
}

TEST_F(EfectosPrimitivasTest, SmokePuffsBlowOutwardToTheGroundAndFade) {
    // Flat ground at 1.5 m, above the centre of the ring at 0, so that a puff which ignored the
    // terrain would end up too low.
    prueba::Rejilla r;
    r.nx = r.nz = 21;
    r.ox = r.oz = -10.0f;
    r.altura = [](int, int) { return 1.5f; };
    tolvane::EfectosJefe::suelo = prueba::terreno(r);
    Efectos::_azar().set_seed(7);
    Efectos::onda_humo(escena, {0, 0, 0}, 4.0f, ROJO, 0.8f);
    const auto antes = mallas(escena);
    ASSERT_EQ(antes.size(), 26u);
    for (MeshInstance3D* b : antes) {
        const Vector3 p = b->get_global_position();
        // The start height comes from the centre, not from the terrain; only the end point is
        // fitted to the ground.
        EXPECT_NEAR(p.y, 0.3f, 1e-5f);
        // Puffs start within a quarter of the radius, here 1 m, so passing 2.5 m later proves that
        // they travelled outward.
        EXPECT_LE(std::hypot(p.x, p.z), 4.0f * 0.25f + 1e-4f);
        EXPECT_GE(b->get_scale().x, 4.0f * 0.26f - 1e-4f);
    }
    pasar(0.65);  // past the shortest puff's cubic ease-out, mostly
    // The shortest puff lives 0.68 s, so at 0.65 s they are all still there to be measured.
    for (MeshInstance3D* b : mallas(escena)) {
        const Vector3 p = b->get_global_position();
        EXPECT_GT(std::hypot(p.x, p.z), 2.5f);
        EXPECT_GT(p.y, 1.5f) << "heading for the ground under its end point, raised";
        auto m = std::dynamic_pointer_cast<engine::StandardMaterial3D>(b->get_material_override());
        ASSERT_TRUE(m);
        EXPECT_LT(m->albedo_color.a, 0.5f);
        EXPECT_EQ(m->billboard, engine::StandardMaterial3D::BILLBOARD_ENABLED);
        EXPECT_TRUE(m->albedo_texture);
        EXPECT_TRUE(m->proximity_fade_enabled);
        EXPECT_FLOAT_EQ(m->proximity_fade_distance, 0.9f);
    }
}

TEST_F(EfectosPrimitivasTest, BeamBasisFacesTheViewAndCopesWithDegenerateDirections) {
    // The direction toward the camera that the beam's face is turned to. The expected axes below
    // are worked out from the same two numbers.
    const Vector3 vista = glm::normalize(Vector3(0.0f, 0.82f, 0.57f));
    struct Caso {
        Vector3 dir;
        Vector3 z;  // expected; x too where the view direction cannot set it
        Vector3 x;
    } casos[] = {
        {{0, 0, 0}, {0, 0, -1}, {-1, 0, 0}},
        {{NAN_F, 0, 1}, {0, 0, -1}, {-1, 0, 0}},
        {{0, 0.82f, 0.57f}, vista, {1, 0, 0}},
        {{0, -1.64f, -1.14f}, -vista, {1, 0, 0}},
        {{3, 0, 0}, {1, 0, 0}, {0, 0.57f / 0.9986f, -0.82f / 0.9986f}},
    };
    for (const Caso& c : casos) {
        // The third axis follows the beam, the first is perpendicular to beam and view, and the
        // second is the face. For a beam along +x the face is the view direction itself. A zero or
        // NaN direction falls back to -z, and a beam along the view line, where the cross product
        // vanishes, takes +x as its first axis.
        const glm::mat3 b = Efectos::_base_haz(c.dir);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(glm::length(b[i]), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(b[0], b[1]), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(b[1], b[2]), 0.0f, 1e-5f);
        // +1 means a pure rotation; -1 would be a mirrored basis, which turns the face over.
        EXPECT_NEAR(glm::determinant(b), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(b[2], c.z), 0.0f, 1e-4f) << c.dir.x << " " << c.dir.y;
        // Looser than the check on z because the expected x is written with a rounded length,
        // 0.9986.
        EXPECT_NEAR(glm::distance(b[0], c.x), 0.0f, 2e-3f) << c.dir.x << " " << c.dir.y;
        // It is 0 when the beam runs along the view line, hence the small negative allowance.
        EXPECT_GE(glm::dot(b[1], vista), -1e-5f) << "the face never turns from the camera";
    }
}

TEST_F(EfectosPrimitivasTest, TenderSpansTheRibbonFromTailToHead) {
    struct Caso {
        Vector3 cabeza, cola;
        float largo;
    } casos[] = {
        {{0, 1, 5}, {0, 1, 1}, 4.0f},
        {{2, 3, -1}, {-1, 3, 3}, 5.0f},
        {{1, 1, 1}, {1, 1, 1}, 0.05f},  // never shorter than this
    };
    for (const Caso& c : casos) {
        // The ribbon is a unit long in its own z, from -0.5 at the tail to +0.5 at the head, and
        // _tender() places and stretches it. The length of column 2 is therefore the ribbon's
        // length in metres: the second case spans (3, 0, -4), which is 5.
        MeshInstance3D* e = Efectos::_estela(escena, 0.3f, ROJO);
        ASSERT_NE(e, nullptr);
        Efectos::_tender(e, c.cabeza, c.cola);
        const glm::mat4 t = e->get_global_transform();
        EXPECT_NEAR(glm::length(columna(t, 2)), c.largo, 1e-4f);
        EXPECT_NEAR(glm::distance(columna(t, 3), (c.cabeza + c.cola) * 0.5f), 0.0f, 1e-4f);
        // With head and tail at one point the minimum length pushes the end 0.025 m past it, so
        // the tip cannot match.
        if (c.largo > 0.05f) {
            const Vector3 punta = Vector3(t * glm::vec4(0, 0, 0.5f, 1));
            EXPECT_NEAR(glm::distance(punta, c.cabeza), 0.0f, 1e-4f) << "the head end, +z";
        }
        // The 0.3 m width is not part of the scale, so stretching the ribbon must leave the x axis
        // at unit length.
        EXPECT_NEAR(glm::length(columna(t, 0)), 1.0f, 1e-4f) << "the width stays";
        e->queue_free();
    }
    paso();
}

TEST_F(EfectosPrimitivasTest, BeamIsAtLeastATenthOfAMetreAndGoesAfterItsTime) {
    struct Caso {
        Vector3 a, b;
        float largo;
    } casos[] = {{{0, 1, 0}, {0, 1, -6}, 6.0f}, {{2, 1, 2}, {2, 1, 2}, 0.1f}};
    for (const Caso& c : casos) {
        Weak<MeshInstance3D> h = Efectos::_haz(escena, c.a, c.b, 0.9f, ROJO, 0.3f, 20.0f);
        ASSERT_TRUE(h);
        // The box is in the beam's own space, so z is its length and x its width whichever way it
        // points.
        EXPECT_NEAR(h->get_aabb().size.z, c.largo, 1e-5f);
        EXPECT_NEAR(h->get_aabb().size.x, 0.9f, 1e-5f);
        EXPECT_NEAR(glm::distance(h->get_global_position(), (c.a + c.b) * 0.5f), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(parametro(h.get(), "vel"), 20.0f);
        // The streaks run toward lower v: v = 0 is the end at `b`.
        const auto& s = h->get_mesh()->get_surface(0).arrays;
        const glm::mat4 t = h->get_global_transform();
        for (size_t i = 0; i < s.vertex_count(); ++i) {
            const Vector3 p = Vector3(t * glm::vec4(s.positions[i], 1));
            // Tells which end a vertex belongs to by comparing its distances to `a` and `b`.
            const bool lejos = glm::distance(p, c.b) < glm::distance(p, c.a);
            // In the second case both ends coincide and neither is farther, so there is nothing to
            // tell apart.
            if (c.largo > 0.1f) {
                EXPECT_EQ(s.uvs[i].y, lejos ? 0.0f : 1.0f) << i;
            }
        }
        // 0.25 s falls within the 0.3 s life, and the 0.35 s reached next lies past it.
        pasar(0.25);
        EXPECT_TRUE(h);
        pasar(0.1);
        EXPECT_FALSE(h);
    }
}

TEST_F(EfectosPrimitivasTest, ThinProjectileFlightTimeIsClamped) {
    struct Caso {
        float distancia, vel, vuelo;
    } casos[] = {{40, 32, 0.4f}, {1, 32, 0.05f}, {0, 32, 0.05f}, {8, 32, 0.25f}, {5, 0, 0.4f}};
    for (const Caso& c : casos) {
        double llegada = -1.0, t = 0.0;
        // The callback runs inside a frame, before the loop adds that frame to `t`, so the
        // recorded time can be a frame short. The tolerance of 2.5 frames covers it.
        Efectos::_proyectil_fino(escena, {0, 1, 0}, {c.distancia, 1, 0}, ROJO, c.vel, 2.4f, 0.16f,
                                 [&] { llegada = t; });
        // The 1 s limit ends the loop if the arrival never comes; `llegada` then stays at -1 and
        // the check below fails.
        for (; t < 1.0 && llegada < 0.0; t += PASO) paso();
        EXPECT_NEAR(llegada, c.vuelo, 2.5 * PASO) << c.distancia << " " << c.vel;
        pasar(0.15);
        EXPECT_TRUE(mallas(escena).empty()) << "tip freed, ribbon faded";
    }
}

TEST_F(EfectosPrimitivasTest, ThinProjectileTrailsItsHeadAndSkimsTheGround) {
    prueba::Rejilla r;
    r.nx = r.nz = 41;
    r.ox = r.oz = -20.0f;
    r.altura = [](int, int) { return 2.0f; };
    tolvane::EfectosJefe::suelo = prueba::terreno(r);
    // Skimming lifts the head to 0.8 m above the ground at 2, which is 2.8. Without it the head
    // keeps the height of its line, 1, even though the terrain is higher there.
    for (bool rasante : {true, false}) {
        Efectos::_proyectil_fino(escena, {0, 1, 0}, {12, 1, 0}, ROJO, 30, 1.5f, 0.2f, {}, rasante);
        // At 30 m/s the head is about 7.5 m along, far beyond the 1.5 m trail, so the ribbon has
        // reached its full length.
        pasar(0.25);  // 0.4 s of flight
        MeshInstance3D *punta = nullptr, *cinta = nullptr;
        // The ribbon is recognised by its node name, and the other mesh is the tip.
        for (MeshInstance3D* m : mallas(escena)) (m->get_name() == "Estela" ? cinta : punta) = m;
        ASSERT_TRUE(punta && cinta);
        const Vector3 cabeza = punta->get_global_position();
        EXPECT_NEAR(cabeza.y, rasante ? 2.8f : 1.0f, 1e-4f);
        EXPECT_GT(cabeza.x, 5.0f);
        const glm::mat4 t = cinta->get_global_transform();
        EXPECT_NEAR(glm::length(columna(t, 2)), 1.5f, 1e-3f) << "the trail's full length";
        EXPECT_NEAR(glm::distance(Vector3(t * glm::vec4(0, 0, 0.5f, 1)), cabeza), 0.0f, 1e-3f);
        // Well past the flight and the fade. The second pass must start on an empty scene, or it
        // could pick up meshes from the first.
        pasar(0.5);
        ASSERT_TRUE(mallas(escena).empty());
    }
}

TEST_F(EfectosPrimitivasTest, ThinProjectileSkipsItsArrivalWhenTheParentIsGone) {
    Node3D* padre = escena->add_child<Node3D>("Padre");
    int llegadas = 0;
    Efectos::_proyectil_fino(padre, {}, {12, 0, 0}, ROJO, 30, 2, 0.2f, [&] { ++llegadas; });
    // A quarter of the 0.4 s flight; the time run afterwards goes well past the moment of arrival.
    pasar(0.1);
    padre->queue_free();
    LogCapture log;
    pasar(0.6);
    EXPECT_EQ(llegadas, 0);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(EfectosPrimitivasTest, SlashSweepsItsHeadTurnedAndTilted) {
    MeshInstance3D* t = Efectos::tajo(escena, {1, 0, 2}, 0.0f, 2.0f, 90.0f, ROJO, 1.2f, 0.3f, 0.4f);
    ASSERT_NE(t, nullptr);
    const auto& s = t->get_mesh()->get_surface(0).arrays;
    // The vertices come in pairs, inner edge at even indices and outer at odd ones, for 25
    // positions along the arc. Index 25 is thus the outer vertex of the middle pair.
    ASSERT_EQ(s.vertex_count(), 50u) << "24 segments, inner and outer edge";
    const glm::mat4 m = t->get_global_transform();
    // The middle of the outer edge: forward (-z at yaw 0), raised by the tilt.
    const Vector3 medio = Vector3(m * glm::vec4(s.positions[25], 1));
    EXPECT_NEAR(medio.x, 1.0f, 1e-4f);
    // With radius 2 and a tilt of 0.3 the middle rises 2 x 0.296 = 0.59 m above the height of 1.2
    // and reaches 2 x 0.955 = 1.91 m forward.
    EXPECT_NEAR(medio.y, 1.2f + 2.0f * std::sin(0.3f), 1e-4f);
    EXPECT_NEAR(medio.z, 2.0f - 2.0f * std::cos(0.3f), 1e-4f);
    // u = 0 at the attacker's left end (-x at yaw 0), v = 1 on the outer edge.
    EXPECT_LT(s.positions[1].x, -1.0f);
    EXPECT_EQ(s.uvs[1], engine::Vector2(0.0f, 1.0f));
    // The inner edge lies at 0.35 of the radius.
    EXPECT_NEAR(glm::length(s.positions[0]), 0.7f, 1e-5f);
    Weak<MeshInstance3D> w = t;
    pasar(0.2);
    // Halfway through its 0.4 s the head has already covered about four fifths of the sweep, so
    // its motion is not linear.
    EXPECT_NEAR(parametro(t, "cabeza"), 0.8f, 0.06f);
    pasar(0.25);
    EXPECT_FALSE(w);
}

TEST_F(EfectosPrimitivasTest, SlashDegreesAreClampedIntoOneTurn) {
    struct Caso {
        float grados, abarca;  // the angle between its two ends, degrees
    } casos[] = {{720.0f, 360.0f}, {359.0f, 359.0f}, {-30.0f, 0.1f}, {0.0f, 0.1f}};
    for (const Caso& c : casos) {
        MeshInstance3D* t = Efectos::tajo(escena, {}, 0.0f, 1.0f, c.grados, ROJO);
        ASSERT_NE(t, nullptr) << c.grados;
        const auto& p = t->get_mesh()->get_surface(0).arrays.positions;
        // Measures each end of the outer edge as an angle from forward (-z), positive to the left.
        // For 359 degrees the ends are at +179.5 and -179.5, and their difference gives 359.
        const float a0 = std::atan2(-p[1].x, -p[1].z), a1 = std::atan2(-p.back().x, -p.back().z);
        float abarca = (a0 - a1) * 180.0f / 3.14159265f;
        if (abarca < 0.0f) abarca += 360.0f;
        // A full turn brings both ends to the same place, so the measured difference is near 0 and
        // has to be read as 360.
        if (c.abarca == 360.0f) abarca = abarca < 1.0f ? 360.0f : abarca;  // the ends meet
        EXPECT_NEAR(abarca, c.abarca, 0.01f) << c.grados;
        t->queue_free();
    }
    paso();
}

TEST_F(EfectosPrimitivasTest, BadNumbersWarnAndDrawNothing) {
    struct Caso {
        const char* nombre;
        std::function<void()> lanzar;
        // True for input that is not finite or that overflows: a radius of 3e38 is finite, but its
        // diameter exceeds the largest float. A zero or negative radius is an empty effect and
        // draws nothing without a warning.
        bool aviso;
    } casos[] = {
        {"tajo nan",
         [&] {
             Efectos::tajo(escena, {NAN_F, 0, 0}, 0, 1, 90, ROJO);
         },
         true},
        {"tajo inf", [&] { Efectos::tajo(escena, {}, 0, 1, 90, ROJO, 1, 0, INF_F); }, true},
        {"tajo radio 0", [&] { Efectos::tajo(escena, {}, 0, 0, 90, ROJO); }, false},
        {"arco grados", [&] { Efectos::arco(escena, {}, 0, 1, NAN_F, ROJO); }, true},
        {"onda nan", [&] { Efectos::onda(escena, {}, NAN_F, ROJO); }, true},
        {"onda dura", [&] { Efectos::onda(escena, {}, 1, ROJO, INF_F); }, true},
        {"onda desborda", [&] { Efectos::onda(escena, {}, 3e38f, ROJO); }, true},
        {"onda radio -1", [&] { Efectos::circulo(escena, {}, -1, ROJO); }, false},
        {"humo inf", [&] { Efectos::onda_humo(escena, {}, INF_F, ROJO); }, true},
        {"humo desborda", [&] { Efectos::onda_humo(escena, {}, 3e38f, ROJO); }, true},
        {"humo centro",
         [&] {
             Efectos::onda_humo(escena, {0, INF_F, 0}, 1, ROJO);
         },
         true},
        {"humo radio 0", [&] { Efectos::onda_humo(escena, {}, 0, ROJO); }, false},
        {"estela", [&] { Efectos::_estela(escena, NAN_F, ROJO); }, true},
        {"haz",
         [&] {
             Efectos::_haz(escena, {}, {NAN_F, 0, 0}, 1, ROJO, 0.3f);
         },
         true},
        {"haz lejos",
         [&] {
             Efectos::_haz(escena, {-3e38f, 0, 0}, {3e38f, 0, 0}, 1, ROJO, 1);
         },
         true},
        {"fino",
         [&] {
             Efectos::_proyectil_fino(escena, {}, {1, 0, 0}, ROJO, NAN_F, 1, 1, {});
         },
         true},
    };
    for (const Caso& c : casos) {
        // A new capture for each case, so the expected count of one or none belongs to that call
        // alone.
        LogCapture log;
        c.lanzar();
        EXPECT_TRUE(mallas(escena).empty()) << c.nombre;
        ASSERT_EQ(log.warnings().size(), c.aviso ? 1u : 0u) << c.nombre;
        if (c.aviso) {
            // Searching backwards from position 0 can match only at the start, so this checks the
            // prefix.
            EXPECT_EQ(log.warnings()[0].rfind("[Efectos] ", 0), 0u) << c.nombre;
        }
    }
    // A ribbon stretched to a bad point keeps its place.
    MeshInstance3D* e = Efectos::_estela(escena, 0.2f, ROJO);
    Efectos::_tender(e, {0, 0, 2}, {0, 0, 0});
    const glm::mat4 antes = e->get_global_transform();
    LogCapture log;
    Efectos::_tender(e, {NAN_F, 0, 0}, {0, 0, 0});
    // Both points are finite, but the distance between them overflows. It must be refused before
    // the transform is touched, and that is why the comparison below can be exact.
    Efectos::_tender(e, {3e38f, 0, 0}, {-3e38f, 0, 0});  // too long to measure
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(e->get_global_transform(), antes);
}

TEST_F(EfectosPrimitivasTest, EachPrimitiveLeavesNothingAtTheEndOfItsLife) {
    // Taken before any effect exists. Comparing the total node count at the end also catches
    // leftover nodes without a mesh, which mallas() would not list.
    const int base = tree->get_node_count();
    for (const Primitiva& p : primitivas()) {
        Node3D* padre = escena->add_child<Node3D>("Padre");
        p.lanzar(padre);
        EXPECT_FALSE(mallas(padre).empty()) << p.nombre;
        // Stops two frames before the shortest-lived part is due to end. The second advance brings
        // the total to two frames past the longest life: for the smoke ring about 0.65 s, then
        // 0.95 s.
        pasar(p.vida_min - 2 * PASO);
        EXPECT_FALSE(mallas(padre).empty()) << p.nombre << " lives its whole time";
        pasar(p.vida - p.vida_min + 4 * PASO);
        EXPECT_TRUE(mallas(padre).empty()) << p.nombre;
        padre->queue_free();
        paso();
        EXPECT_EQ(tree->get_node_count(), base) << p.nombre;
    }
}

TEST_F(EfectosPrimitivasTest, AParentFreedMidEffectLeavesNoStepActing) {
    const int base = tree->get_node_count();
    for (const Primitiva& p : primitivas()) {
        Node3D* padre = escena->add_child<Node3D>("Padre");
        p.lanzar(padre);
        // Holding the materials keeps them alive after their nodes are gone, so any step still
        // running would show as a change in their values.
        std::vector<engine::MaterialRef> mats;
        for (MeshInstance3D* m : mallas(padre)) mats.push_back(m->get_material_override());
        // Half the longest life is still before the first part ends, even for the smoke ring (0.46
        // s against 0.68), so every animation is cut off midway.
        pasar(0.5 * p.vida);
        padre->queue_free();
        paso();
        ASSERT_EQ(tree->get_node_count(), base) << p.nombre;
        // What the steps would still set stays as it was.
        std::vector<std::vector<float>> antes;
        // Read after the parent has been freed, so what the effect did while it was alive does not
        // count as a change.
        for (const auto& m : mats) antes.push_back(estado(m));
        LogCapture log;
        // Runs well past the moment the effect would have ended, giving a leftover step or final
        // callback time to act.
        pasar(p.vida + 0.5);
        EXPECT_TRUE(log.warnings().empty()) << p.nombre;
        for (size_t i = 0; i < mats.size(); ++i) EXPECT_EQ(estado(mats[i]), antes[i]) << p.nombre;
    }
}
