/*
 * Exercises the static effect makers of `EfectosJefe` (rubble, spikes, a light, their materials
 * and the ground snap) in a scene tree whose time moves only when a test steps it. A test launches
 * an effect under `padre`, inspects the nodes it left there, then advances to a chosen moment and
 * compares heights, energy or child counts with numbers worked out from the arguments. Effects
 * free their own nodes, so a test that runs past the end of one goes by instance ID or child count
 * and not by the old pointer. Terrain, random generator and platform features are static state
 * shared between tests, which the fixture sets or clears around each one.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/game_config.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"
#include "terreno_prueba.h"
#include "world/scenery/efectos_jefe.h"

using engine::Color;
using engine::MeshInstance3D;
using engine::StandardMaterial3D;
using engine::Vector3;
using tolvane::EfectosJefe;

namespace {

// Two of these frames, about 8.3 ms, are the slack the lifetime checks allow around an expected
// end.
constexpr double DT = 1.0 / 240.0;

// A tree on the manual clock with one parent for the effects, and a sloped zone terrain
// (h = 0.3 (x + 6) + 0.1 (z + 6)) that tests may switch on.
class EfectosJefeRocas : public ::testing::Test {
protected:
    // The fixed seed makes the random headings, speeds and sizes repeat from run to run, so a
    // bound that holds once keeps holding.
    void SetUp() override {
        engine::Clock::use_manual();
        tree = std::make_unique<engine::SceneTree>();
        padre = tree->root()->add_child<engine::Node3D>();
        EfectosJefe::_azar().set_seed(1234);
    }
    // The terrain and the features are static and outlive the tree. Left set, a slope from one
    // test would make the no-terrain half of the next one fail.
    void TearDown() override {
        tree.reset();
        EfectosJefe::suelo.reset();
        engine::OS::reset_features();
    }
    // Clock and tree advance by the same amount, and `t` grows after the frame has run, so a `ver`
    // callback sees a time that includes the frame just drawn.
    void step(double dt = DT) {
        engine::Clock::advance(dt);
        tree->frame(dt);
        t += dt;
    }
    // Steps until `hasta` seconds have passed since the effect was made, calling `ver` each frame.
    void hasta(double segundos, const std::function<void()>& ver = {}) {
        // The argument is a point in time, not a duration: hasta(0.2) followed by hasta(0.4) runs
        // 0.2 s twice. The 1e-9 absorbs the rounding of many summed steps, which could otherwise
        // add one frame too many.
        while (t < segundos - 1e-9) {
            step();
            if (ver) ver();
        }
    }
    // The same plane as the grid in con_pendiente(), where i = x + 6 and k = z + 6. Being a plane,
    // it can be compared between grid points too: at (1.5, -2) it gives 0.3 x 7.5 + 0.1 x 4 =
    // 2.65.
    static float altura(float x, float z) { return 0.3f * (x + 6.0f) + 0.1f * (z + 6.0f); }
    void con_pendiente() {
        prueba::Rejilla r;
        r.nx = r.nz = 13;
        r.ox = r.oz = -6.0f;
        r.altura = [](int i, int k) { return 0.3f * float(i) + 0.1f * float(k); };
        EfectosJefe::suelo = prueba::terreno(r);
    }
    // Children come in the order they were added. Callers assert the child count first, so the
    // index is in range.
    MeshInstance3D* hijo(int i) const { return padre->get_child(i)->as<MeshInstance3D>(); }

    std::unique_ptr<engine::SceneTree> tree;
    engine::Node3D* padre = nullptr;
    double t = 0.0;
};

// The side count of a cone: distinct corners on its base ring.
size_t lados(const MeshInstance3D& m) {
    // The lowest y is taken as the base, starting from 0, so the cone must reach below its own
    // origin, as one centred on it does.
    const auto& pos = m.get_mesh()->get_surface(0).arrays.positions;
    float base = 0.0f;
    for (const auto& p : pos) base = std::min(base, p.y);
    // Rounding to a ten-thousandth merges vertices that repeat a corner, such as those on a seam
    // or shared by side and cap. The radius test leaves out a vertex at the centre of the cap.
    std::set<std::pair<int, int>> esquinas;
    for (const auto& p : pos)
        if (p.y == base && std::hypot(p.x, p.z) > 1e-4f)
            esquinas.insert({int(std::lround(p.x * 1e4f)), int(std::lround(p.z * 1e4f))});
    return esquinas.size();
}

}  // namespace

TEST_F(EfectosJefeRocas, AlSueloSnapsOnlyWhenThereIsTerrain) {
    const Vector3 p(1.5f, 9.0f, -2.0f);
    EXPECT_EQ(EfectosJefe::_al_suelo(p), p);
    con_pendiente();
    EXPECT_NEAR(EfectosJefe::_al_suelo(p).y, altura(1.5f, -2.0f), 1e-5f);
    EXPECT_EQ(EfectosJefe::_al_suelo(p).x, p.x);
    EXPECT_EQ(EfectosJefe::_al_suelo(p).z, p.z);
    // A NaN x has no ground under it, so the point keeps its own height. Only y is compared,
    // because NaN never equals itself and a whole-vector check would fail.
    const Vector3 raro(NAN, 1.0f, 0.0f);
    EXPECT_EQ(EfectosJefe::_al_suelo(raro).y, 1.0f);
}

TEST_F(EfectosJefeRocas, MaterialsPerKind) {
    struct Caso {
        std::string tipo;
        Color albedo;
        float rugosidad, metalico, especular, borde;
        Color emision;
        float energia;  // 0: no emission
    };
    const Color nada{0.0f, 0.0f, 0.0f};
    const Caso casos[] = {
        {"roca", {0.33f, 0.29f, 0.25f}, 1.0f, 0.0f, 0.5f, 0.0f, nada, 0.0f},
        {"raiz", {0.22f, 0.15f, 0.09f}, 1.0f, 0.0f, 0.5f, 0.0f, nada, 0.0f},
        {"hueso", {0.86f, 0.8f, 0.66f}, 0.7f, 0.0f, 0.5f, 0.0f, nada, 0.0f},
        {"magma", {0.12f, 0.08f, 0.06f}, 1.0f, 0.0f, 0.5f, 0.0f, EfectosJefe::MAGMA, 1.4f},
        {"hielo", {0.65f, 0.88f, 1.0f, 0.72f}, 0.08f, 0.3f, 1.0f, 1.0f, {0.35f, 0.65f, 1.0f}, 0.7f},
        {"sombra", {0.05f, 0.02f, 0.08f}, 1.0f, 0.0f, 0.5f, 1.0f, EfectosJefe::SOMBRA, 0.9f},
        {"vacio", {0.03f, 0.06f, 0.05f}, 1.0f, 0.0f, 0.5f, 0.0f, EfectosJefe::VACIO, 0.9f},
        {"lava?", {1.0f, 1.0f, 1.0f}, 1.0f, 0.0f, 0.5f, 0.0f, nada, 0.0f},
    };
    // Opened before the loop so that it catches the first request for the unknown kind, which
    // happens inside it.
    engine::LogCapture log;
    for (const Caso& c : casos) {
        auto ref = EfectosJefe::_material(c.tipo);
        auto* m = dynamic_cast<StandardMaterial3D*>(ref.get());
        ASSERT_TRUE(m) << c.tipo;
        EXPECT_EQ(EfectosJefe::_material(c.tipo), ref) << c.tipo << " is cached";
        EXPECT_EQ(m->albedo_color, c.albedo) << c.tipo;
        EXPECT_FLOAT_EQ(m->roughness, c.rugosidad) << c.tipo;
        EXPECT_FLOAT_EQ(m->metallic, c.metalico) << c.tipo;
        EXPECT_FLOAT_EQ(m->specular, c.especular) << c.tipo;
        EXPECT_FLOAT_EQ(m->rim, c.borde) << c.tipo;
        EXPECT_EQ(m->emission_enabled, c.energia > 0.0f) << c.tipo;
        if (c.energia > 0.0f) {
            EXPECT_EQ(m->emission, c.emision) << c.tipo;
            EXPECT_FLOAT_EQ(m->emission_energy, c.energia) << c.tipo;
        }
        EXPECT_EQ(m->is_transparent(), c.albedo.a < 1.0f) << c.tipo;
        EXPECT_FALSE(m->unshaded) << c.tipo;
        EXPECT_FALSE(m->cast_shadow) << c.tipo;
    }
    // By now "lava?" has been requested several times and "otra" once, yet the log must hold two
    // warnings, one for each name.
    EXPECT_EQ(EfectosJefe::_material("otra"), EfectosJefe::_material("lava?"))
        << "unknown kinds share the white material";
    EXPECT_TRUE(log.contains("[EfectosJefe] Tipo de material desconocido «lava?»"));
    EXPECT_EQ(log.warnings().size(), size_t(2)) << "each unknown name is told once";
}

TEST_F(EfectosJefeRocas, EscombrosCountsHalveInTouchModeButNotBelowThree) {
    struct Caso {
        int n;
        bool movil;
        int rocas;
    };
    tolvane::GameConfig config;  // the touch-mode switch is read through it
    // On touch 10 halves to 5, and 2 would halve to 1 but is raised to 3. Zero stays zero: the
    // minimum must not create rocks nobody asked for.
    for (const Caso& c : {Caso{10, false, 10}, Caso{10, true, 5}, Caso{2, false, 2},
                          Caso{2, true, 3}, Caso{0, true, 0}}) {
        engine::OS::set_feature("mobile", c.movil);
        // A fresh parent for each case keeps the rocks of earlier cases out of the count.
        auto* grupo = padre->add_child<engine::Node3D>();
        EfectosJefe::escombros(grupo, {0.0f, 0.0f, 0.0f}, c.n, 5.0f);
        EXPECT_EQ(grupo->get_child_count(), c.rocas) << c.n << (c.movil ? " on touch" : "");
        for (int i = 0; i < grupo->get_child_count(); ++i) {
            auto* roca = grupo->get_child(i)->as<MeshInstance3D>();
            ASSERT_TRUE(roca);
            EXPECT_FALSE(roca->get_cast_shadows());
            EXPECT_EQ(roca->get_material_override(), EfectosJefe::_material("roca"));
        }
    }
}

TEST_F(EfectosJefeRocas, ARockFliesAlongItsHeadingRestsOnTheGroundSinksAndIsFreed) {
    con_pendiente();
    const Vector3 centro(0.5f, 2.0f, -0.5f);
    const float fuerza = 4.0f, tam = 0.35f;
    EfectosJefe::escombros(padre, centro, 1, fuerza, tam);
    ASSERT_EQ(padre->get_child_count(), 1);
    auto* roca = hijo(0);
    // The rock frees itself, so later code looks up this ID before it follows the raw pointer.
    const engine::ObjectID id = roca->get_instance_id();
    // The launch point lies on a line rising 0.2 m per metre from the centre: a rock that starts
    // 0.5 m out must start 0.1 m up.
    const Vector3 salida = roca->get_global_position();
    EXPECT_NEAR(
        salida.y,
        centro.y + 0.2f * glm::length(Vector3(salida.x - centro.x, 0.0f, salida.z - centro.z)),
        1e-4f)
        << "launched from just above the centre, outwards";

    // The longest flight: v_y at its top, 1.4 x fuerza x 1.2, up and back down under 22 m/s2.
    const double vuelo_max = 2.0 * 1.4 * fuerza * 1.2 / 22.0;
    std::vector<Vector3> camino;
    bool giro = false;
    // `vuelo_max` is 13.44 / 22 = 0.61 s, so this stops at about 1.85 s. Even a rock that landed
    // at once would still be there, since its later stages total 0.24 + 2.5 + 0.6 s.
    hasta(vuelo_max + 0.24 + 1.0, [&] {
        if (!engine::ObjectDB::get(id)) return;
        camino.push_back(roca->get_global_position());
        // w is the cosine of half the turn, so below 0.999 means more than about 5 degrees. The
        // absolute value is needed because q and -q are the same rotation.
        giro |= std::abs(roca->get_rotation().w) < 0.999f;
    });
    ASSERT_TRUE(engine::ObjectDB::get(id)) << "still resting";
    EXPECT_TRUE(giro) << "it spins in flight";
    // At rest on the ground, 0.6 m past the landing point, on the line it flew along.
    const Vector3 reposo = roca->get_global_position();
    EXPECT_NEAR(reposo.y, altura(reposo.x, reposo.z), 1e-4f);
    const Vector3 ida(reposo.x - centro.x, 0.0f, reposo.z - centro.z);
    EXPECT_GE(glm::length(ida), 0.6f);
    // With these numbers the limit is 1.2 + 4 x 0.61, about 3.64 m from the centre.
    EXPECT_LE(glm::length(ida), 0.6f + 0.6f + fuerza * float(vuelo_max) + 1e-3f);
    // The third recorded frame is early enough to show the launch heading and late enough to have
    // moved. A dot product above 0.999 keeps the two headings within about 2.6 degrees.
    const Vector3 pronto(camino[2].x - salida.x, 0.0f, camino[2].z - salida.z);
    ASSERT_GT(glm::length(pronto), 0.0f);
    EXPECT_GT(glm::dot(glm::normalize(ida), glm::normalize(pronto)), 0.999f);
    const float cima = std::max_element(camino.begin(), camino.end(), [](auto& a, auto& b) {
                           return a.y < b.y;
                       })->y;
    EXPECT_GT(cima, salida.y) << "thrown up";

    float fondo = reposo.y;
    // Counts from the longest possible flight, about 3.96 s in all, so the rock is gone whatever
    // flight the generator drew. The lowest height is kept along the way because it cannot be read
    // afterwards.
    hasta(vuelo_max + 0.24 + 2.5 + 0.6 + 2 * DT, [&] {
        if (engine::ObjectDB::get(id)) fondo = std::min(fondo, roca->get_global_position().y);
    });
    EXPECT_FALSE(engine::ObjectDB::get(id)) << "freed once sunk";
    EXPECT_EQ(padre->get_child_count(), 0);
    EXPECT_LT(fondo, reposo.y - 0.5f * tam) << "sinks into the ground before it goes";
}

TEST_F(EfectosJefeRocas, PinchosRiseInTurnOvershootHoldSinkAndAreFreed) {
    con_pendiente();
    // The height of 9 is far above the slope on purpose: the spikes must take their height from
    // the terrain, not from the point.
    const std::vector<Vector3> puntos = {
        {0.0f, 9.0f, 0.0f}, {1.0f, 9.0f, 0.0f}, {2.0f, 9.0f, 1.0f}};
    EfectosJefe::pinchos(padre, puntos, 2.0f, "roca");
    ASSERT_EQ(padre->get_child_count(), 3);
    std::vector<MeshInstance3D*> pinchos;
    std::vector<float> bajo, cima;
    // -1 marks a spike that has not moved yet; `ver` replaces it once, at the first frame whose
    // height differs from the starting one.
    std::vector<double> sale(3, -1.0);
    for (int i = 0; i < 3; ++i) {
        pinchos.push_back(hijo(i));
        bajo.push_back(pinchos[i]->get_global_position().y);
        cima.push_back(bajo[i]);
        EXPECT_EQ(lados(*pinchos[i]), size_t(5));
        EXPECT_FALSE(pinchos[i]->get_cast_shadows());
    }
    auto ver = [&] {
        for (int i = 0; i < 3; ++i) {
            const float y = pinchos[size_t(i)]->get_global_position().y;
            if (sale[size_t(i)] < 0.0 && y != bajo[size_t(i)]) sale[size_t(i)] = t;
            cima[size_t(i)] = std::max(cima[size_t(i)], y);
        }
    };
    // Late enough for the last spike to have settled (0.06 + 0.09 s) and well before the 0.9 s
    // hold runs out.
    hasta(0.5, ver);
    for (size_t i = 0; i < 3; ++i) {
        // Each starts its rise 0.03 s after the one before (within the first frames).
        EXPECT_GE(sale[i], 0.03 * double(i)) << i;
        EXPECT_LE(sale[i], 0.03 * double(i) + 3 * DT) << i;
        const float suelo = altura(puntos[i].x, puntos[i].z);
        const float arriba = pinchos[i]->get_global_position().y;
        // Tip just under the ground when low (centre 0.6 h down), centre 0.38 h up when high.
        EXPECT_NEAR((arriba - suelo) / (suelo - bajo[i]), 0.38f / 0.6f, 1e-4f) << i;
        // The whole travel is 0.98 h, so the peak must pass the final height by about 0.03 h. A
        // rise that merely eased into place would fail.
        EXPECT_GT(cima[i], arriba + 0.03f * (arriba - bajo[i])) << i << " overshoots";
    }
    hasta(0.06 + 0.09 + 0.9);
    EXPECT_EQ(padre->get_child_count(), 3) << "held for at least aguanta";
    // Last start, rise, hold and the two closing times add up to 1.8 s, plus two frames of slack.
    hasta(0.06 + 0.09 + 0.9 + 0.3 + 0.45 + 2 * DT);
    EXPECT_EQ(padre->get_child_count(), 0);
}

TEST_F(EfectosJefeRocas, HieloSpikesHaveSixSidesAndAreTranslucent) {
    EfectosJefe::pinchos(padre, {{0.0f, 0.0f, 0.0f}}, 1.0f, "hielo");
    EfectosJefe::pinchos(padre, {{0.0f, 0.0f, 0.0f}}, 1.0f, "magma");
    ASSERT_EQ(padre->get_child_count(), 2);
    EXPECT_EQ(lados(*hijo(0)), size_t(6));
    EXPECT_TRUE(hijo(0)->get_material_override()->is_transparent());
    EXPECT_EQ(lados(*hijo(1)), size_t(5));
    EXPECT_FALSE(hijo(1)->get_material_override()->is_transparent());
}

TEST_F(EfectosJefeRocas, LuzFadesLinearlyAndIsFreedAtItsEnd) {
    const Color color{1.0f, 0.4f, 0.1f};
    auto* l = EfectosJefe::luz(padre, {1.0f, 2.0f, 3.0f}, color, 3.0f, 7.0f, 0.8f);
    ASSERT_TRUE(l);
    const engine::ObjectID id = l->get_instance_id();
    EXPECT_EQ(l->color, color);
    EXPECT_FLOAT_EQ(l->range, 7.0f);
    EXPECT_FALSE(l->shadow_enabled);
    EXPECT_EQ(l->get_global_position(), Vector3(1.0f, 2.0f, 3.0f));
    // Three readings 0.2 s apart. At 3 / 0.8 = 3.75 per second each gap loses 0.75, and the middle
    // reading, at half the life, is 1.5.
    hasta(0.2);
    const float a = l->energy;
    hasta(0.4);
    const float b = l->energy;
    hasta(0.6);
    const float c = l->energy;
    EXPECT_NEAR(a - b, b - c, 1e-3f) << "linear";
    EXPECT_NEAR(b, 1.5f, 3.0f * float(2 * DT / 0.8));
    // From here the light is looked up by ID, since `l` dangles once the effect ends.
    hasta(0.8 - 2 * DT);
    EXPECT_TRUE(engine::ObjectDB::get(id));
    hasta(0.8 + 2 * DT);
    EXPECT_FALSE(engine::ObjectDB::get(id));
}

TEST_F(EfectosJefeRocas, BadInputWarnsAndMakesNothing) {
    const float inf = INFINITY, nan = NAN;
    const Vector3 o(0.0f, 0.0f, 0.0f);
    // Each call has one bad argument among good ones, so the single warning expected can only come
    // from that argument.
    const std::pair<const char*, std::function<void()>> casos[] = {
        {"centre",
         [&] {
             EfectosJefe::escombros(padre, {nan, 0.0f, 0.0f}, 4, 5.0f);
         }},
        {"force", [&] { EfectosJefe::escombros(padre, o, 4, inf); }},
        {"size", [&] { EfectosJefe::escombros(padre, o, 4, 5.0f, nan); }},
        {"count", [&] { EfectosJefe::escombros(padre, o, -3, 5.0f); }},
        {"no parent", [&] { EfectosJefe::escombros(nullptr, o, 4, 5.0f); }},
        {"point",
         [&] {
             // One bad point rejects the whole call; the good point beside it gets no spike
             // either.
             EfectosJefe::pinchos(padre, {o, {0.0f, inf, 0.0f}}, 1.0f, "roca");
         }},
        {"height", [&] { EfectosJefe::pinchos(padre, {o}, nan, "roca"); }},
        {"hold", [&] { EfectosJefe::pinchos(padre, {o}, 1.0f, "roca", inf); }},
        {"light at",
         [&] {
             EfectosJefe::luz(padre, {0.0f, 0.0f, inf}, {}, 1.0f, 4.0f, 1.0f);
         }},
        {"energy", [&] { EfectosJefe::luz(padre, o, {}, nan, 4.0f, 1.0f); }},
        {"range", [&] { EfectosJefe::luz(padre, o, {}, 1.0f, inf, 1.0f); }},
        {"duration", [&] { EfectosJefe::luz(padre, o, {}, 1.0f, 4.0f, nan); }},
    };
    for (const auto& [que, hacer] : casos) {
        engine::LogCapture log;
        hacer();
        EXPECT_EQ(padre->get_child_count(), 0) << que;
        // Stops the test here on a mismatch, since the next line reads the first warning.
        ASSERT_EQ(log.warnings().size(), size_t(1)) << que;
        EXPECT_TRUE(log.warnings()[0].starts_with("[EfectosJefe] ")) << que;
    }
    engine::LogCapture log;
    EXPECT_FALSE(EfectosJefe::luz(padre, o, {}, 1.0f, 4.0f, -1.0f)) << "a negative duration";
    // A rock asked without a usable size is still a rock, of the default size.
    for (float tam : {nan, -1.0f}) {
        auto roca = EfectosJefe::_roca(tam);
        const Vector3 s = roca->get_scale();
        // For the default of 0.35 the width must fall in 0.245 to 0.455 and the height in 0.175 to
        // 0.35, so a rock is never taller than the default size.
        EXPECT_TRUE(s.x >= 0.35f * 0.7f && s.x <= 0.35f * 1.3f) << tam;
        EXPECT_TRUE(s.y >= 0.35f * 0.5f && s.y <= 0.35f) << tam;
    }
    // One from the negative duration and one from each of the two unusable sizes.
    EXPECT_EQ(log.warnings().size(), size_t(3));
}
