// The waystone's look on a headless tree: its pieces, dark and lit strengths, the fade and the
// flash stepped frame by frame on the manual clock, and a stone whose models are missing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "world/scenery/piedra_paso.h"

using namespace engine;
using tolvane::PiedraPaso;

namespace {

// Time moves only when a test steps frames, so a strength or an energy read straight after a call
// shows what the call itself did, before any frame ran.
class PiedraPasoTest : public prueba::EfectosFixture {
protected:
    // A stone with the given lit flag, added to the scene (its set-up runs there).
    PiedraPaso* piedra(bool encendida = false) {
        // The flag is set before the stone enters the tree, so set-up finds it and a lit stone
        // starts its fade from dark. The tree takes ownership; the raw pointer returned stays
        // usable until the stone is freed.
        auto p = std::make_unique<PiedraPaso>();
        p->encender(encendida);
        return static_cast<PiedraPaso*>(escena->add_child(std::move(p)));
    }
    // Reads the strength the shader is given, not the stone's own value, so a fade that does not
    // reach the materials is caught. The mesh must carry a ShaderMaterial as its override.
    static float fuerza(MeshInstance3D* m) {
        auto* sm = dynamic_cast<ShaderMaterial*>(m->get_material_override().get());
        return float(sm->get_shader_parameter("fuerza").to_float());
    }
    // How the stone shows now: strengths of rings, glow, runes; what is visible; the light.
    struct Vista {
        float anillos, resplandor, runas, energia;
        bool anillos_se_ven, runas_se_ven, chispas;
    };
    static Vista vista(PiedraPaso* p) {
        // The values fill Vista by position, so this order must match the order of its fields.
        // Ring 0 stands for both rings.
        return {fuerza(p->anillo(0)),  fuerza(p->resplandor()),    fuerza(p->runas()),
                p->luz()->energy,      p->anillo(0)->is_visible(), p->runas()->is_visible(),
                p->chispas()->emitting};
    }
    // Seconds of frames until the strength settles at `meta` (the fade stops within 0.001).
    double hasta(PiedraPaso* p, float meta, double tope = 5.0) {
        // The loop ends after `tope` seconds even if the strength never arrives; the caller's
        // limit on the returned time then fails instead of the test hanging. A strength already at
        // `meta` returns 0 without a frame.
        const double desde = ahora;
        while (std::abs(p->fuerza() - meta) > 1e-3f && ahora - desde < tope) paso();
        return ahora - desde;
    }
};

}  // namespace

TEST_F(PiedraPasoTest, SetUpBuildsTheModelsRingsGlowRunesLightAndSparks) {
    LogCapture log;
    PiedraPaso* p = piedra();
    ASSERT_TRUE(p->montada());
    EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
    ASSERT_NE(p->base(), nullptr);
    ASSERT_NE(p->esfera(), nullptr);
    EXPECT_EQ(p->base()->get_scale(), Vector3(3.6f));
    EXPECT_EQ(p->esfera()->get_scale(), Vector3(2.5f));
    EXPECT_FLOAT_EQ(p->esfera()->get_position().y, 1.4f);

    for (int i : {0, 1}) {
        ASSERT_NE(p->anillo(i), nullptr);
        EXPECT_FLOAT_EQ(p->anillo(i)->get_position().y, 2.2f);
        EXPECT_FALSE(p->anillo(i)->get_cast_shadows());
    }
    EXPECT_EQ(p->anillo(2), nullptr);
    EXPECT_FLOAT_EQ(p->resplandor()->get_position().y, 2.2f);
    EXPECT_FLOAT_EQ(p->runas()->get_position().y, 0.06f);
    EXPECT_FLOAT_EQ(p->luz()->range, 7.0f);
    EXPECT_FALSE(p->luz()->shadow_enabled);
    EXPECT_FLOAT_EQ(p->luz()->get_position().y, 2.2f);
    EXPECT_EQ(p->chispas()->amount, 36);
    EXPECT_FLOAT_EQ(p->chispas()->get_position().y, 2.0f);

    // One program per look for every stone, but materials of their own.
    PiedraPaso* otra = piedra();
    auto mat = [](MeshInstance3D* m) {
        return static_cast<ShaderMaterial*>(m->get_material_override().get());
    };
    for (auto pieza : {&PiedraPaso::resplandor, &PiedraPaso::runas}) {
        // Strength is a parameter of the material, so two stones sharing one material would light
        // up together; the shader itself holds no such state and can be common.
        EXPECT_EQ(mat((p->*pieza)())->get_shader(), mat((otra->*pieza)())->get_shader());
        EXPECT_NE(mat((p->*pieza)()), mat((otra->*pieza)()));
    }
    EXPECT_EQ(mat(p->anillo(0))->get_shader(), mat(otra->anillo(1))->get_shader());
    EXPECT_NE(p->reloj(), otra->reloj()) << "stones do not bob in step";
    EXPECT_GE(otra->reloj(), 0.0f);
    EXPECT_LT(otra->reloj(), 10.0f);
}

TEST_F(PiedraPasoTest, DarkAndLitStonesShowTheirStrengths) {
    PiedraPaso* oscura = piedra(false);
    PiedraPaso* clara = piedra(true);
    pasar(6.0);
    const Vista o = vista(oscura);
    EXPECT_FLOAT_EQ(oscura->fuerza(), 0.0f);
    EXPECT_FLOAT_EQ(o.resplandor, 0.25f) << "a dark stone still glows faintly";
    EXPECT_FALSE(o.anillos_se_ven);
    EXPECT_FALSE(o.runas_se_ven);
    EXPECT_FALSE(o.chispas);
    EXPECT_EQ(oscura->chispas()->get_alive_count(), 0);
    EXPECT_NEAR(o.energia, 0.25f, 1e-4f);

    const Vista c = vista(clara);
    EXPECT_NEAR(clara->fuerza(), 1.0f, 1e-3f);
    EXPECT_NEAR(c.anillos, 1.0f, 1e-3f);
    EXPECT_NEAR(c.resplandor, 1.0f, 1e-3f);
    EXPECT_NEAR(c.runas, 1.0f, 1e-3f);
    EXPECT_TRUE(c.anillos_se_ven);
    EXPECT_TRUE(c.runas_se_ven);
    EXPECT_TRUE(c.chispas);
    EXPECT_GT(clara->chispas()->get_alive_count(), 0);
    // The settled light is 0.25 + 1.6 * strength: 0.25 for the dark stone above and 1.85 for this
    // one.
    EXPECT_NEAR(c.energia, 1.85f, 1e-3f);
}

TEST_F(PiedraPasoTest, AStoneCreatedLitFadesInLinearlyOverOneAndAQuarterSeconds) {
    PiedraPaso* p = piedra(true);
    EXPECT_FLOAT_EQ(p->fuerza(), 0.0f) << "set-up starts from dark";
    EXPECT_TRUE(p->chispas()->emitting);
    float antes = 0.0f;
    // 0.625 s is half the fade, so the strength should be near 0.5. The callback compares each
    // reading with the last, which a pause or a jump back would fail.
    pasar(0.625, [&] {
        EXPECT_GT(p->fuerza(), antes);
        antes = p->fuerza();
    });
    EXPECT_NEAR(p->fuerza(), 0.5f, 0.02f);
    EXPECT_NEAR(fuerza(p->resplandor()), 0.25f + 0.75f * p->fuerza(), 1e-6f);
    EXPECT_NEAR(hasta(p, 1.0f), 0.625, 1.0 / 60.0 + 1e-6);
}

TEST_F(PiedraPasoTest, LightingUpTurningOffAndFlashing) {
    struct Caso {
        const char* que;
        // `destello` is what the call asks for and `destella` what should happen; they differ when
        // a flash is asked for while turning the stone off.
        bool desde, si, destello;
        float fuerza_luego;  // right after the call
        bool destella;       // the light jumps to 6
        float fuerza_final;  // once settled
    };
    const Caso casos[] = {
        {"dark, lit", false, true, false, 0.0f, false, 1.0f},
        {"dark, lit with a flash", false, true, true, 0.0f, true, 1.0f},
        {"lit, flashed again: the fade restarts from dark", true, true, true, 0.0f, true, 1.0f},
        {"lit, turned off with a flash: no flash", true, false, true, 1.0f, false, 0.0f},
        {"lit, lit again without a flash: nothing changes", true, true, false, 1.0f, false, 1.0f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        PiedraPaso* p = piedra(c.desde);
        pasar(4.0);
        const float energia = p->luz()->energy;
        p->encender(c.si, c.destello);
        EXPECT_EQ(p->encendida(), c.si);
        EXPECT_NEAR(p->fuerza(), c.fuerza_luego, 1e-3f);
        EXPECT_FLOAT_EQ(p->luz()->energy, c.destella ? 6.0f : energia);
        EXPECT_EQ(p->chispas()->emitting, c.si) << "the sparks follow the flag at once";
        // No frame has run since the call, so the visibility must be updated by the call itself: a
        // flash on a lit stone drops the strength to 0 and hides the rings at once.
        EXPECT_EQ(p->anillo(1)->is_visible(), c.fuerza_luego > 0.01f);
        const double dura = hasta(p, c.fuerza_final);
        EXPECT_LE(dura, 1.25 + 1.0 / 60.0 + 1e-6);
        // The lower limit holds only where there is a fade to time. In the last row the strength
        // is already at its end and `hasta` returns 0.
        if (c.fuerza_luego != c.fuerza_final) EXPECT_GE(dura, 1.25 - 1e-6);
        pasar(4.0);
        EXPECT_NEAR(p->luz()->energy, 0.25f + 1.6f * c.fuerza_final, 1e-3f);
        EXPECT_EQ(p->runas()->is_visible(), c.fuerza_final > 0.01f);
        p->queue_free();
        paso();
    }
}

TEST_F(PiedraPasoTest, AFlashDecaysSmoothlyTowardTheLitEnergy) {
    PiedraPaso* p = piedra(true);
    pasar(4.0);
    p->encender(true, true);
    float antes = p->luz()->energy;
    // Each frame takes min(1, 2 dt) of what remains, so it falls smoothly while the fade climbs.
    pasar(1.0, [&] {
        const float e = p->luz()->energy;
        EXPECT_LT(e, antes);
        // At 60 frames a second a frame takes 1/30 of the gap to the target, at most about 3.3 %
        // of the energy itself, so a loss of 5 % would mean a jump.
        EXPECT_GT(e, antes * 0.95f) << "no step";
        EXPECT_GT(e, 0.25f + 1.6f * p->fuerza());
        antes = e;
    });
    // After one second the fade is at 0.8 and the target at 0.25 + 1.6 * 0.8 = 1.53, so the light
    // should lie between that and this limit.
    EXPECT_LT(antes, 2.6f) << "most of the flash is gone after a second";
    pasar(3.0);
    EXPECT_NEAR(p->luz()->energy, 1.85f, 1e-3f);
}

TEST_F(PiedraPasoTest, BeforeSetUpOnlyTheFlagIsKept) {
    auto suelta = std::make_unique<PiedraPaso>();
    suelta->encender(true, true);
    EXPECT_TRUE(suelta->encendida());
    EXPECT_FALSE(suelta->montada());
    EXPECT_EQ(suelta->luz(), nullptr);
    auto* p = static_cast<PiedraPaso*>(escena->add_child(std::move(suelta)));
    EXPECT_FLOAT_EQ(p->fuerza(), 0.0f);
    // A flash kept for later would show here as 6; set-up starts the light at the dark value
    // although the flag is on.
    EXPECT_FLOAT_EQ(p->luz()->energy, 0.25f) << "no flash was recorded";
    EXPECT_TRUE(p->chispas()->emitting);
}

TEST_F(PiedraPasoTest, TheSphereBobsAndTurnsAndTheRingsTurnKeepingTheirTilt) {
    PiedraPaso* p = piedra(true);
    pasar(2.0);
    auto inclinacion = [](Node3D* n) {
        const Vector3 arriba = n->get_rotation() * Vector3(0.0f, 1.0f, 0.0f);
        // The angle between the turned up axis and the vertical; a spin about the ring's own axis
        // leaves it alone. Rounding can push y just past 1, where acos gives NaN, hence the clamp.
        return std::acos(std::clamp(arriba.y, -1.0f, 1.0f));
    };
    const float tilt0 = inclinacion(p->anillo(0)), tilt1 = inclinacion(p->anillo(1));
    EXPECT_GT(tilt0, 0.2f);
    const Quaternion giro0 = p->anillo(0)->get_rotation();
    float bajo = 10.0f, alto = -10.0f;
    pasar(5.0, [&] {
        const float y = p->esfera()->get_position().y;
        bajo = std::min(bajo, y);
        alto = std::max(alto, y);
        EXPECT_NEAR(inclinacion(p->anillo(0)), tilt0, 1e-4f);
        EXPECT_NEAR(inclinacion(p->anillo(1)), tilt1, 1e-4f);
    });
    // Lit: 1.4 +- 0.07 over a period of 2 pi / 1.3 s, fully swept in 5 s.
    EXPECT_NEAR(alto, 1.47f, 0.002f);
    EXPECT_NEAR(bajo, 1.33f, 0.002f);
    // q and -q are the same rotation, so the absolute value of the dot product is compared; 1
    // would mean the ring has not turned.
    EXPECT_LT(std::abs(glm::dot(giro0, p->anillo(0)->get_rotation())), 0.9999f);
    EXPECT_NE(p->esfera()->get_rotation(), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(PiedraPasoTest, MissingModelsAreLeftOutAndTheRestIsBuilt) {
    test_support::TempDir vacio;
    // With an empty resource root neither model file can be found. It is set before the stone is
    // added, because the models are looked up during set-up.
    Paths::set_res_root(vacio.path());
    LogCapture log;
    PiedraPaso* p = piedra(true);
    EXPECT_EQ(p->base(), nullptr);
    EXPECT_EQ(p->esfera(), nullptr);
    EXPECT_TRUE(log.contains(
        "[PiedraPaso] Falta el modelo res://props/piedra_paso_base.glb; se deja fuera."));
    EXPECT_TRUE(log.contains(
        "[PiedraPaso] Falta el modelo res://props/piedra_paso_esfera.glb; se deja fuera."));
    ASSERT_NE(p->anillo(1), nullptr);
    ASSERT_NE(p->luz(), nullptr);
    pasar(2.0);
    EXPECT_NEAR(p->fuerza(), 1.0f, 1e-3f);
    EXPECT_TRUE(p->runas()->is_visible());
}
