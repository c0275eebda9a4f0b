// Taller: where the smithy's dressing stands for a placed, turned or resized smithy, the
// touch-mode counts, the forge light's looped flicker, and what a bad record or a missing sword
// file leaves out.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/core/log.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "world/scenery/taller.h"

namespace {

using engine::Array;
using engine::CPUParticles3D;
using engine::Dictionary;
using engine::LogCapture;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::OmniLight3D;
using engine::Vector3;
using prueba::todos;
using tolvane::Taller;

Array lista(std::initializer_list<double> v) {
    Array a;
    for (double x : v) a.push_back(x);
    return a;
}

// A sound record to start from: position as x and z, scale on three axes. Tests add the height and
// turns, or take one entry away or spoil it.
Dictionary taller(Array p, Array s) {
    Dictionary d;
    d.set("m", "taller_herrero");
    d.set("p", std::move(p));
    d.set("s", std::move(s));
    return d;
}

void cerca(Vector3 a, Vector3 b, const std::string& que) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << que;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << que;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << que;
}

class TallerTest : public prueba::EfectosFixture {
protected:
    // Looks at direct children only and returns the first with that name. A child of another type
    // gives null just as a missing one does, so a null result can mean either.
    template <typename T>
    T* hijo(const char* nombre) {
        for (engine::Node* n : escena->get_children())
            if (n->get_name() == nombre) return dynamic_cast<T*>(n);
        return nullptr;
    }
};

}  // namespace

TEST_F(TallerTest, DressingFollowsThePlacementTurnAndWidth) {
    struct Caso {
        const char* que;
        double y, r, rx, lado;
        Vector3 brasas, yunque;
    };
    // Embers and anvil top of the model scaled by sx, turned by r, moved to (10, y, -4).
    const Caso casos[] = {
        {"quieto", 1.0, 0.0, 0.0, 4.0, {8.84f, 1.74f, -3.9f}, {10.584f, 1.852f, -4.064f}},
        {"girado 90", 1.0, 90.0, 0.0, 4.0, {10.1f, 1.74f, -2.84f}, {9.936f, 1.852f, -4.584f}},
        {"mitad e inclinado",
         0.0,
         0.0,
         30.0,
         2.0,
         {9.42f, 0.37f, -3.95f},
         {10.292f, 0.426f, -4.032f}},
    };
    for (const Caso& c : casos) {
        // Each row starts a scene of its own, because `hijo` returns the first match and would
        // otherwise find an earlier row's pieces.
        empezar({});
        LogCapture log;
        Dictionary prop = taller(lista({10.0, -4.0}), lista({c.lado, c.lado, c.lado}));
        // The last row leaves `y` out of the record altogether, so it also shows that a missing
        // height reads as 0.
        if (c.y != 0.0) prop.set("y", c.y);
        prop.set("r", c.r);
        prop.set("rx", c.rx);
        Taller::montar(escena, prop);
        EXPECT_TRUE(log.warnings().empty()) << c.que;

        auto* llamas = hijo<CPUParticles3D>("Llamas");
        auto* chispas = hijo<CPUParticles3D>("Chispas");
        auto* humo = hijo<CPUParticles3D>("Humo");
        auto* forja = hijo<OmniLight3D>("LuzForja");
        auto* yunque = hijo<OmniLight3D>("LuzYunque");
        auto* espada = hijo<Node3D>("Espada");
        ASSERT_TRUE(llamas && chispas && humo && forja && yunque && espada) << c.que;
        // The offsets above the embers are in world metres and do not shrink with the smithy: the
        // half-size row expects the same 0.05, 0.5 and 2.6.
        cerca(llamas->get_position(), c.brasas + Vector3(0.0f, 0.05f, 0.0f), c.que);
        cerca(chispas->get_position(), c.brasas, c.que);
        cerca(humo->get_position(), c.brasas + Vector3(0.0f, 0.5f, 0.0f), c.que);
        cerca(forja->get_position(), c.brasas + Vector3(0.0f, 2.6f, 0.0f), c.que);
        cerca(yunque->get_position(), c.yunque + Vector3(0.0f, 0.25f, 0.0f), c.que);
        const float r = 0.09f * float(c.lado);
        EXPECT_FLOAT_EQ(llamas->emission_sphere_radius, r) << c.que;
        EXPECT_FLOAT_EQ(chispas->emission_sphere_radius, r) << c.que;
        EXPECT_FLOAT_EQ(humo->emission_sphere_radius, 0.6f * r) << c.que;
        for (OmniLight3D* l : {forja, yunque}) EXPECT_FALSE(l->shadow_enabled) << c.que;
        EXPECT_FLOAT_EQ(forja->range, 7.0f);
        EXPECT_FLOAT_EQ(yunque->range, 1.8f);
        EXPECT_FLOAT_EQ(yunque->energy, 0.9f);

        // The sword keeps its size, lies turned 98 degrees past the smithy, and its pommel sits
        // 0.38 of its length back from the anvil top along its own axis.
        EXPECT_EQ(espada->get_scale(), Vector3(0.82f)) << c.que;
        // The model's long axis is local +z. Turned by `giro` about the vertical it points to
        // (sin, 0, cos), so the zero y checks that the blade lies flat.
        const Vector3 eje = espada->get_rotation() * Vector3(0.0f, 0.0f, 1.0f);
        const float giro = glm::radians(float(c.r) + 98.0f);
        cerca(eje, Vector3(std::sin(giro), 0.0f, std::cos(giro)), c.que);
        // 0.3116 is 0.38 times the 0.82 scale; the 0.025 lifts the sword a little above the anvil
        // top.
        cerca(espada->get_position(), c.yunque + Vector3(0.0f, 0.025f, 0.0f) - 0.3116f * eje,
              c.que);
    }
}

TEST_F(TallerTest, TouchModeHalvesFireAndDropsSmoke) {
    struct Caso {
        std::vector<std::string> opts;
        // Touch mode asks for half and the recipe halves once more: 12 becomes 6 and then 3, while
        // 26 becomes 13 and then 6.5, which ends as 7.
        int llamas, chispas;
        bool humo;
    };
    // The recipe halves the asked counts again in touch mode.
    const Caso casos[] = {{{}, 26, 12, true}, {{"--tactil"}, 7, 3, false}};
    for (const Caso& c : casos) {
        empezar(c.opts);
        Taller::montar(escena, taller(lista({0.0, 0.0}), lista({4.0, 4.0, 4.0})));
        ASSERT_NE(hijo<CPUParticles3D>("Llamas"), nullptr);
        EXPECT_EQ(hijo<CPUParticles3D>("Llamas")->amount, c.llamas);
        EXPECT_EQ(hijo<CPUParticles3D>("Chispas")->amount, c.chispas);
        EXPECT_EQ(hijo<CPUParticles3D>("Humo") != nullptr, c.humo);
        for (auto* e : todos<CPUParticles3D>(escena)) EXPECT_TRUE(e->emitting);
    }
}

TEST_F(TallerTest, FlickerDurationsAreDrawnInRangeAndRepeatable) {
    engine::Rng a, b;
    a.set_seed(3);
    b.set_seed(3);
    const auto d = Taller::duraciones(a);
    EXPECT_EQ(d, Taller::duraciones(b));
    for (float x : d) {
        EXPECT_GE(x, Taller::PARPADEO_MIN);
        EXPECT_LE(x, Taller::PARPADEO_MAX);
    }
    // A single draw reused for the seven steps would also pass the range check above; this catches
    // it for the first two.
    EXPECT_NE(d[0], d[1]) << "each step draws its own";
}

// Each step ends on its target, and the second loop repeats the first step for step.
class TallerParpadeoTest : public prueba::EfectosFixture {
protected:
    // Steps and durations exact in binary, so every step ends on a frame.
    TallerParpadeoTest() : EfectosFixture(1.0 / 128.0) {}
};

TEST_F(TallerParpadeoTest, SevenStepsLoopUnchanged) {
    auto* luz = escena->add_child<OmniLight3D>("Luz");
    luz->energy = 1.6f;
    // In frames of 1/128 s these are 12, 28, 16, 20, 24, 14 and 18. They are all even, so half a
    // step is a whole number of frames too and the midpoint check below reads the energy at
    // exactly half time.
    const std::array<float, 7> dura{0.09375f, 0.21875f,  0.125f,   0.15625f,
                                    0.1875f,  0.109375f, 0.140625f};
    Taller::_parpadear(luz, dura);
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (size_t i = 0; i < dura.size(); ++i) {
            // Halfway through the step the energy is between its start and its target.
            const float antes = i > 0 ? Taller::PARPADEO[i - 1] : (vuelta ? 1.55f : 1.6f);
            // The first step of the first round starts from the 1.6 set above, that of the second
            // from the last target, 1.55. A loop that went back to the starting energy would miss
            // the midpoint by 0.025, more than the 0.02 allowed.
            pasar(dura[i] / 2.0);
            EXPECT_NEAR(luz->energy, (antes + Taller::PARPADEO[i]) / 2.0f, 2e-2f) << vuelta << i;
            pasar(dura[i] / 2.0);
            EXPECT_NEAR(luz->energy, Taller::PARPADEO[i], 1e-3f) << vuelta << i;
        }
}

TEST_F(TallerTest, ForgeLightFlickersWithinItsTargets) {
    Taller::montar(escena, taller(lista({0.0, 0.0}), lista({4.0, 4.0, 4.0})));
    auto* forja = hijo<OmniLight3D>("LuzForja");
    ASSERT_NE(forja, nullptr);
    EXPECT_FLOAT_EQ(forja->energy, 1.6f);
    float menor = 9.0f, mayor = 0.0f;
    // The test does not choose the durations here, so a step may end between two frames and the
    // extremes are read slightly off; hence the wide 0.05 below.
    pasar(4.0, [&] {
        menor = std::min(menor, forja->energy);
        mayor = std::max(mayor, forja->energy);
    });
    EXPECT_NEAR(menor, 1.2f, 0.05f);
    EXPECT_NEAR(mayor, 1.9f, 0.05f);
}

TEST_F(TallerTest, BadRecordIsDroppedWithAWarning) {
    struct Caso {
        const char* que;
        Dictionary prop;
    };
    // Every bad record starts from a sound one and breaks a single thing, so the warning has one
    // cause.
    Dictionary sin_p = taller(lista({0.0, 0.0}), lista({4.0, 4.0, 4.0}));
    sin_p.erase("p");
    Dictionary sin_s = taller(lista({0.0, 0.0}), lista({4.0, 4.0, 4.0}));
    sin_s.erase("s");
    Dictionary s_texto = taller(lista({0.0, 0.0}), Array());
    s_texto.set("s", "grande");
    const Caso casos[] = {
        {"sin p", sin_p},
        {"sin s", sin_s},
        {"s no es lista", s_texto},
        {"p corto", taller(lista({1.0}), lista({4.0, 4.0, 4.0}))},
        {"s corto", taller(lista({0.0, 0.0}), lista({4.0, 4.0}))},
        {"p NaN", taller(lista({prueba::NAN_F, 0.0}), lista({4.0, 4.0, 4.0}))},
        {"s infinito", taller(lista({0.0, 0.0}), lista({prueba::INF_F, 4.0, 4.0}))},
        {"s cero", taller(lista({0.0, 0.0}), lista({0.0, 4.0, 4.0}))},
    };
    // All rows share one scene: nothing may be added to it, so a piece left by an earlier row
    // would show in every later check too. The log capture is new for each row to count its
    // warning alone.
    for (const Caso& c : casos) {
        LogCapture log;
        Taller::montar(escena, c.prop);
        EXPECT_TRUE(escena->get_children().empty()) << c.que;
        EXPECT_EQ(log.warnings().size(), 1u) << c.que;
    }
    LogCapture log;
    Taller::montar(nullptr, taller(lista({0.0, 0.0}), lista({4.0, 4.0, 4.0})));
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(TallerTest, NonFiniteHeightOrTurnReadsAsZero) {
    // Side 1 at the origin leaves the model points unscaled and unmoved, so with height and turn
    // read as 0 the embers stand at `BRASAS` itself.
    Dictionary prop = taller(lista({0.0, 0.0}), lista({1.0, 1.0, 1.0}));
    prop.set("y", double(prueba::NAN_F));
    prop.set("r", double(prueba::INF_F));
    LogCapture log;
    Taller::montar(escena, prop);
    EXPECT_EQ(log.warnings().size(), 2u);
    ASSERT_NE(hijo<CPUParticles3D>("Chispas"), nullptr);
    cerca(hijo<CPUParticles3D>("Chispas")->get_position(), Taller::BRASAS, "sin y ni r");
}

TEST_F(TallerTest, MissingSwordLeavesTheHeatLight) {
    LogCapture log;
    // `_montar` takes the sword's path as an argument, which lets the test name a file that does
    // not exist.
    Taller::_montar(escena, taller(lista({0.0, 0.0}), lista({4.0, 4.0, 4.0})),
                    "res://props/no_hay_espada.glb");
    EXPECT_EQ(hijo<Node3D>("Espada"), nullptr);
    ASSERT_NE(hijo<OmniLight3D>("LuzYunque"), nullptr);
    cerca(hijo<OmniLight3D>("LuzYunque")->get_position(),
          4.0f * Taller::YUNQUE + Vector3(0.0f, 0.25f, 0.0f), "luz del yunque");
    EXPECT_NE(hijo<OmniLight3D>("LuzForja"), nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(TallerTest, SwordSurfacesShareOneHotSteelOverlay) {
    Taller::montar(escena, taller(lista({0.0, 0.0}), lista({4.0, 4.0, 4.0})));
    auto* espada = hijo<Node3D>("Espada");
    ASSERT_NE(espada, nullptr);
    const auto mallas = todos<MeshInstance3D>(espada);
    ASSERT_FALSE(mallas.empty());
    const engine::MaterialRef brillo = mallas[0]->get_material_overlay();
    ASSERT_NE(brillo, nullptr);
    for (MeshInstance3D* m : mallas) EXPECT_EQ(m->get_material_overlay(), brillo);
    // A transparent overlay that wrote depth could hide other transparent things drawn after it.
    EXPECT_FALSE(brillo->depth_write);
    EXPECT_TRUE(brillo->is_transparent());
    EXPECT_EQ(brillo->cull_mode, engine::Material::CULL_DISABLED);

    // A second smithy gets a full set of its own, with its own glow.
    Taller::montar(escena, taller(lista({20.0, 0.0}), lista({4.0, 4.0, 4.0})));
    EXPECT_EQ(todos<OmniLight3D>(escena).size(), 4u);
    EXPECT_EQ(todos<CPUParticles3D>(escena).size(), 6u);
    const auto otras = todos<MeshInstance3D>(escena);
    EXPECT_NE(otras.back()->get_material_overlay(), brillo);
}
