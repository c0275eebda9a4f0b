/*
 * Drives a floating piece frame by frame on a manual scene and checks its resting bob, spin, glow
 * and light, and the motion each skill sets off. Most tests build a piece through the fixture,
 * trigger a reaction, then advance time with a callback that reads the piece's public state after
 * each frame. Times come from the fixture's running clock, so a test notes its own start and
 * subtracts it. Expected amounts per frame assume 60 frames a second, so they hold only while the
 * fixture steps at that rate.
 */
#include "world/actors/flotante.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "tests/world/scenery/efectos_prueba.h"

using engine::Vector3;
using tolvane::Flotante;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float DT = 1.0f / 60.0f;

// An orb with a nested gem: two meshes, one below the other.
std::unique_ptr<engine::Node3D> orbe() {
    auto raiz = std::make_unique<engine::Node3D>("Orbe");
    auto malla = engine::PrimitiveMeshes::mesh(engine::PrimitiveMeshes::sphere(0.12f));
    auto* bola = raiz->add_child<engine::MeshInstance3D>("Bola");
    bola->set_mesh(malla);
    // The gem hangs under the ball rather than beside it, so code that visits only the root's
    // direct children would miss it.
    bola->add_child<engine::MeshInstance3D>("Gema")->set_mesh(malla);
    return raiz;
}

// The piece's turn about the vertical: its x axis stays level whatever the tilt.
float rumbo(const engine::Node3D* pieza) {
    // A turn of a about +y takes the x axis to (cos a, 0, -sin a), hence the minus sign on z. A
    // quarter turn gives (0, 0, -1), and atan2(1, 0) is PI/2.
    const Vector3 x = pieza->get_rotation() * Vector3(1.0f, 0.0f, 0.0f);
    return std::atan2(-x.z, x.x);
}

struct Muestra {
    double t;
    Vector3 lugar;
    float giro;  // rad turned in this frame
    float fuerza;
    std::string accion;
};

class FlotanteTest : public prueba::EfectosFixture {
protected:
    Flotante* nuevo(float k = 1.0f, float altura = 1.2f, Vector3 base = {0.35f, 0.0f, 0.1f}) {
        auto* f = escena->add_child<Flotante>();
        f->set_scale(Vector3(k));
        f->altura = altura;
        f->base = base;
        f->preparar(orbe(), {0.5f, 0.35f, 1.0f, 1.0f});
        return f;
    }
    // Frames for `s` seconds, one sample each.
    std::vector<Muestra> grabar(Flotante* f, double s) {
        std::vector<Muestra> m;
        // Read before the first frame, so the first sample holds that frame's turn alone.
        float antes = rumbo(f->pieza());
        pasar(s, [&] {
            const float r = rumbo(f->pieza());
            // The remainder folds the difference into -PI..PI, so crossing the seam is not taken
            // for a whole turn: from 3.1 to -3.1 is -6.2 raw and about 0.08 folded. This works
            // while a frame turns the piece by less than PI.
            m.push_back({ahora, f->get_position(), std::remainder(r - antes, 2.0f * PI),
                         f->fuerza(), f->accion()});
            antes = r;
        });
        return m;
    }
    // At rest x and z must equal the base exactly, with no leftover drift from a reaction. Only
    // the height may move, by a bob that grows with the scale: 0.06 either way at k = 1.5.
    static bool en_reposo(const Flotante* f, float k) {
        const Vector3 p = f->get_position();
        return p.x == f->base.x && p.z == f->base.z &&
               std::abs(p.y - f->altura) <= 0.04f * k + 1e-5f;
    }
};

TEST_F(FlotanteTest, MeteoroRaisesSpinsAndFlaresThenSettles) {
    // A scale other than 1 shows that the rise is scaled too: 0.75 * 1.5 = 1.125 above a height of
    // 1.2, so the top is at 2.325.
    const float k = 1.5f;
    Flotante* f = nuevo(k);
    pasar(0.3);
    const double inicio = ahora;
    f->reaccionar("meteoro");
    EXPECT_EQ(f->accion(), "elevar");
    EXPECT_FLOAT_EQ(f->fuerza(), 3.2f);

    // Recording outlasts the 0.9 s reaction, so the last samples show the piece settled.
    const auto m = grabar(f, 1.0);
    float cima = -1e9f, giro_max = 0.0f;
    double t_giro = 0.0, fin = -1.0;
    for (const Muestra& s : m) {
        // An empty action means the reaction is over. The first such sample gives the end time,
        // and resting samples stay out of the peak values.
        if (s.accion.empty()) {
            if (fin < 0.0) fin = s.t - inicio;
            continue;
        }
        const float u = float((s.t - inicio) / 0.9), fuera = std::sin(PI * u);
        // The floor holds before the frame's decay of 3/s.
        EXPECT_GE(s.fuerza, 1.0f + 2.0f * fuera - 3.0f * DT - 1e-4f) << s.t - inicio;
        cima = std::max(cima, s.lugar.y);
        if (s.giro > giro_max) giro_max = s.giro, t_giro = s.t - inicio;
    }
    // The top comes at 0.45 s, which is 27 whole frames, so a sample lands on it. The tolerance is
    // far below the bob's size, so no bob may be added at the peak.
    EXPECT_NEAR(cima, f->altura + 0.75f * k, 1e-4f);
    EXPECT_NEAR(t_giro, 0.45, 0.05) << "fastest spin mid-way";
    // Resting spin plus the reaction's extra: 9.5 rad/s is about 0.158 rad in one frame.
    EXPECT_NEAR(giro_max, (0.5f + 9.0f) * DT, 0.01f);
    EXPECT_NEAR(fin, 0.9, DT + 1e-6);
    EXPECT_TRUE(en_reposo(f, k));

    // Afterwards the glow falls back to 1 at 3 per second and stays there.
    float antes = f->fuerza();
    // Without this the loop below could pass on a glow that had already reached 1 and had nothing
    // left to lose. Even from 3.2 the fall takes only about 0.73 s, well inside the 1.2 s that
    // follow.
    ASSERT_GT(antes, 1.0f);
    pasar(1.2, [&] {
        EXPECT_NEAR(f->fuerza(), std::max(1.0f, antes - 3.0f * DT), 1e-4f);
        antes = f->fuerza();
    });
    EXPECT_FLOAT_EQ(f->fuerza(), 1.0f);
}

TEST_F(FlotanteTest, NovaEscarchaCirclesTheBodyOnceAndReturns) {
    // The base lies on the x axis, 0.4 from the centre. That sets the circle's radius and makes
    // the starting angle 0, which is why the previous angle can start at 0.
    Flotante* f = nuevo(1.0f, 1.0f, {0.4f, 0.0f, 0.0f});
    f->reaccionar("nova_escarcha");
    float vuelta = 0.0f, antes = 0.0f;
    double fin = -1.0;
    const double inicio = ahora;
    pasar(0.8, [&] {
        const Vector3 p = f->get_position();
        EXPECT_NEAR(std::hypot(p.x, p.z), 0.4f, 1e-4f) << "on the circle around the body";
        const float a = std::atan2(p.z, p.x);
        // Sums the small folded steps. Raw angle differences would cancel out over a closed circle
        // and give 0 instead of a full turn.
        vuelta += std::remainder(a - antes, 2.0f * PI);
        antes = a;
        if (f->accion().empty() && fin < 0.0) fin = ahora - inicio;
    });
    EXPECT_NEAR(std::abs(vuelta), 2.0f * PI, 1e-3f);
    EXPECT_NEAR(fin, 0.6, DT + 1e-6);
    EXPECT_TRUE(en_reposo(f, 1.0f));
}

TEST_F(FlotanteTest, UnknownSkillChangesNothing) {
    Flotante* f = nuevo();
    pasar(0.2);
    const float fuerza = f->fuerza();
    f->reaccionar("bola_de_nieve");
    EXPECT_EQ(f->accion(), "");
    EXPECT_EQ(f->fuerza(), fuerza);
    const auto m = grabar(f, 1.0);
    for (const Muestra& s : m) {
        EXPECT_EQ(s.accion, "");
        EXPECT_NEAR(s.giro, 0.5f * DT, 1e-4f) << "spinning as before";
    }
    EXPECT_TRUE(en_reposo(f, 1.0f));

    // Nor does it cut a reaction short.
    f->reaccionar("rayo");
    pasar(0.1);
    f->reaccionar("");
    EXPECT_EQ(f->accion(), "lanzar");
}

TEST_F(FlotanteTest, PiecesMadeTogetherBobOutOfStep) {
    Flotante* a = nuevo();
    Flotante* b = nuevo();
    float lejos = 0.0f;
    pasar(2.0, [&] {
        // Both pieces share height and base, so any gap between them comes from the phase of the
        // bob.
        lejos = std::max(lejos, std::abs(a->get_position().y - b->get_position().y));
        EXPECT_TRUE(en_reposo(a, 1.0f) && en_reposo(b, 1.0f));
    });
    EXPECT_GT(lejos, 0.01f);

    // The start comes from the effects' generator: seeded alike, two pieces move as one.
    tolvane::Efectos::_azar().set_seed(11);
    Flotante* c = nuevo();
    // Making a piece draws from the shared generator, so it is seeded again before the second one.
    // No frame runs between the two, which keeps their ages equal.
    tolvane::Efectos::_azar().set_seed(11);
    Flotante* d = nuevo();
    pasar(0.5);
    EXPECT_EQ(c->get_position(), d->get_position());
}

TEST_F(FlotanteTest, LightBreathesAtRest) {
    Flotante* f = nuevo();
    engine::OmniLight3D* luz = f->luz();
    ASSERT_NE(luz, nullptr);
    EXPECT_FLOAT_EQ(luz->range, 2.2f);
    EXPECT_FALSE(luz->shadow_enabled);
    EXPECT_FLOAT_EQ(luz->color.b, 1.0f);
    float lo = 1e9f, hi = -1e9f;
    // Long enough for the light to reach both ends of its swing, 0.7 plus or minus 0.15.
    pasar(5.0, [&] {
        lo = std::min(lo, luz->energy);
        hi = std::max(hi, luz->energy);
    });
    EXPECT_NEAR(lo, 0.55f, 0.005f);
    EXPECT_NEAR(hi, 0.85f, 0.005f);
}

TEST_F(FlotanteTest, TouchModeHalvesTheMotes) {
    struct Caso {
        std::vector<std::string> opciones;
        int motas;
    };
    for (const Caso& c : {Caso{{}, 14}, Caso{{"--tactil"}, 6}}) {
        empezar(c.opciones);
        Flotante* f = nuevo();
        const auto e = prueba::todos<engine::CPUParticles3D>(f);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0]->amount, c.motas);
        EXPECT_FALSE(e[0]->local_coords) << "motes stay behind in the world";
        EXPECT_EQ(e[0]->get_material_override(), tolvane::Efectos::_material_particula(true));
        EXPECT_NEAR(e[0]->get_mesh()->get_aabb().size.x, 0.05f, 1e-6f);
        pasar(1.0);
        EXPECT_GT(e[0]->get_alive_count(), 0);
    }
}

TEST_F(FlotanteTest, EveryMeshOfThePieceCarriesTheHaloAndNoShadow) {
    Flotante* a = nuevo();
    Flotante* b = nuevo();
    const auto ma = prueba::todos<engine::MeshInstance3D>(a->pieza());
    ASSERT_EQ(ma.size(), 2u);
    // The first mesh's overlay is the reference: the others must hold the same object, so that one
    // parameter change lights the whole piece.
    auto halo = std::dynamic_pointer_cast<engine::ShaderMaterial>(ma[0]->get_material_overlay());
    ASSERT_TRUE(halo);
    for (auto* mi : ma) {
        EXPECT_EQ(mi->get_material_overlay(), halo) << mi->get_name();
        EXPECT_FALSE(mi->get_cast_shadows()) << mi->get_name();
    }
    EXPECT_EQ(halo->blend_mode, engine::Material::BLEND_ADD);
    EXPECT_EQ(halo->cull_mode, engine::Material::CULL_BACK);
    EXPECT_TRUE(halo->unshaded);
    EXPECT_FALSE(halo->depth_write);
    EXPECT_FALSE(halo->cast_shadow);

    auto otro = std::dynamic_pointer_cast<engine::ShaderMaterial>(
        prueba::todos<engine::MeshInstance3D>(b->pieza())[0]->get_material_overlay());
    ASSERT_TRUE(otro);
    EXPECT_NE(otro, halo) << "a material per piece";
    EXPECT_EQ(otro->get_shader(), halo->get_shader()) << "one program for all";

    // The halo flares with the strength.
    a->reaccionar("plegaria");
    // One frame has to run before the new strength can be read from the material. The other piece
    // must stay at 1, which a shared material would not allow.
    paso();
    EXPECT_NEAR(halo->get_shader_parameter("fuerza").to_float(), a->fuerza(), 1e-5f);
    EXPECT_GT(a->fuerza(), 3.0f);
    EXPECT_NEAR(otro->get_shader_parameter("fuerza").to_float(), 1.0f, 1e-5f);
}

TEST_F(FlotanteTest, BadStepsAreIgnored) {
    Flotante* f = nuevo();
    f->reaccionar("juicio");
    paso();
    engine::LogCapture log;
    for (double dt : {double(prueba::NAN_F), -0.25, double(prueba::INF_F)}) {
        const Vector3 lugar = f->get_position();
        const auto giro = f->pieza()->get_rotation();
        const float fuerza = f->fuerza();
        // Called directly, so the bad step reaches this piece alone and the fixture's clock keeps
        // its good time. State is read again before each call and must come out exactly equal.
        f->_process(dt);
        EXPECT_EQ(f->get_position(), lugar) << dt;
        EXPECT_EQ(f->pieza()->get_rotation(), giro) << dt;
        EXPECT_EQ(f->fuerza(), fuerza) << dt;
    }
    EXPECT_EQ(log.warnings().size(), 1u) << "warned once, not every frame";
    // The reaction carries on as if nothing had come.
    pasar(0.5);
    EXPECT_EQ(f->accion(), "");
    EXPECT_TRUE(std::isfinite(f->get_position().y));
}

TEST_F(FlotanteTest, NoPieceStillGlows) {
    engine::LogCapture log;
    auto* f = escena->add_child<Flotante>();
    f->preparar(nullptr, {1.0f, 0.78f, 0.25f, 1.0f});
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("[Flotante]"), std::string::npos);
    EXPECT_EQ(f->pieza(), nullptr);
    ASSERT_NE(f->luz(), nullptr);
    EXPECT_EQ(prueba::todos<engine::CPUParticles3D>(f).size(), 1u);
    // With no mesh to turn, a reaction must still run its course and bring the node back to rest.
    f->reaccionar("meteoro");
    pasar(1.0);
    EXPECT_TRUE(en_reposo(f, 1.0f));
    EXPECT_GT(f->luz()->energy, 0.5f);
}

TEST_F(FlotanteTest, PreparingAgainReplacesTheFirstPiece) {
    Flotante* f = nuevo();
    f->preparar(orbe(), {1.0f, 0.78f, 0.25f, 1.0f});
    // No frame runs after the second call, so the old children must be gone by the time it
    // returns, not at the end of a frame.
    EXPECT_EQ(f->get_child_count(), 3) << "one piece, one light, one emitter";
    EXPECT_EQ(prueba::todos<engine::OmniLight3D>(f).size(), 1u);
    EXPECT_EQ(f->pieza()->get_parent(), f);
    // The first colour had 0.35 green, so 0.78 shows that the light follows the second call.
    EXPECT_FLOAT_EQ(f->luz()->color.g, 0.78f);
}

}  // namespace
