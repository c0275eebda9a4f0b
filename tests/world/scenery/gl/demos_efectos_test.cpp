// vista_efectos's demo table in a real window: every effect plays for a second on its spot of the
// field zone, drawn frame by frame, without a GL error or a warning. Runs under Xvfb with Mesa's
// software renderer in CTest, and skips where no display can be opened.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gfx/shader_globals.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/test_env.h"
#include "world/scenery/dev/demos_efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;

namespace {

class DemosEfectosTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        Clock::use_manual();
        Paths::set_res_root(test_support::source_dir() / "assets");
        if (!open_window("efectos", {320, 200})) return;
        Render3D::install();
    }
    void TearDown() override {
        _tree.reset();
        // The zone's heights and terrain are the process's; the next test starts without them.
        tolvane::EfectosJefe::suelo = nullptr;
        ShaderGlobals::clear();
        GlWindowTest::TearDown();
        Paths::set_res_root({});
        Clock::use_real();
    }

    void frame(double dt, bool dibujar = true) {
        Clock::advance(dt);
        _tree->frame(dt);
        if (!dibujar) return;
        _renderer->render_frame(*_tree);
        _display->present();
    }

    std::unique_ptr<SceneTree> _tree = std::make_unique<SceneTree>();
};

}  // namespace

TEST_F(DemosEfectosTest, EveryDemoPlaysASecondWithoutAGlError) {
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        _tree->root()->add_child(std::make_unique<tolvane::VistaSuelo>("campos")));
    const tolvane::demos::Sitios sitios = tolvane::demos::preparar(*vista);
    for (const tolvane::demos::Demo& demo : tolvane::demos::todas()) {
        SCOPED_TRACE(std::string(demo.nombre));
        LogCapture log;
        auto* teatro = vista->add_child<tolvane::demos::Teatro>(
            std::vector<tolvane::demos::Demo>{demo}, sitios, vista);
        // Past a whole round of the shortest demos, so that a round's end and the next one's
        // start run too; every third frame is drawn, which keeps the test cheap.
        for (int i = 0; i < 30; ++i) frame(1.0 / 25.0, i % 3 == 0);
        EXPECT_GE(teatro->rondas(), 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Not a GL error, nor an effect refusing what a demo gave it.
        for (const auto& w : log.warnings()) ADD_FAILURE() << w;
        teatro->queue_free();
        frame(1.0 / 25.0);
    }
}

// --efecto picks a demo by name, and the slope and hill demos need ground that is not flat.
TEST(DemosEfectos, NamesAreUniqueAndTheFieldHasASlopeAndAHill) {
    std::set<std::string_view> nombres;
    for (const tolvane::demos::Demo& d : tolvane::demos::todas())
        EXPECT_TRUE(nombres.insert(d.nombre).second) << d.nombre;
    Paths::set_res_root(test_support::source_dir() / "assets");
    {
        LogCapture log;
        tolvane::VistaSuelo vista("campos");
        const tolvane::demos::Sitios s = tolvane::demos::preparar(vista);
        const tolvane::Terreno& t = *vista.terreno();
        const auto h = [&](float x, float z) { return float(t.altura(x, z)); };
        const float m = tolvane::demos::MEDIO_CAMINO;
        EXPECT_GT(std::hypot(h(s.ladera.x + 3, s.ladera.z) - h(s.ladera.x - 3, s.ladera.z),
                             h(s.ladera.x, s.ladera.z + 3) - h(s.ladera.x, s.ladera.z - 3)),
                  1.5f);
        // Higher than the line a projectile flies between its ends, 1.2 and 1.0 m up.
        EXPECT_GT(
            s.colina.y - 0.5f * (h(s.colina.x - m, s.colina.z) + h(s.colina.x + m, s.colina.z)),
            1.1f);
    }
    tolvane::EfectosJefe::suelo = nullptr;
    ShaderGlobals::clear();
    Paths::set_res_root({});
}

// Rounds follow each other by the demos' cycles: a loop of one demo plays it again and again on
// one clock; out of the loop each demo plays once, on its own spot, and the theatre ends.
TEST(DemosEfectos, TheTheatrePlaysRoundsInTurnAndEndsOutOfTheLoop) {
    struct Visto {
        std::string nombre;
        float x;
    };
    static std::vector<Visto> vistos;
    vistos.clear();
    using tolvane::demos::Ronda;
    tolvane::demos::Demo a{"a", 0.5f, [](Ronda& r) { vistos.push_back({"a", r.centro.x}); }};
    tolvane::demos::Demo b{"b", 0.25f, [](Ronda& r) { vistos.push_back({"b", r.centro.x}); }};
    b.sitio = tolvane::demos::Sitio::ladera;
    tolvane::demos::Sitios sitios;
    sitios.ladera = Vector3(5.0f, 0.0f, 0.0f);
    struct Caso {
        std::vector<tolvane::demos::Demo> demos;
        bool en_bucle;
        std::vector<std::string> rondas;  // begun in 12 frames of 1/8 s
        bool terminado;
    };
    const Caso casos[] = {
        {{a}, true, {"a", "a", "a"}, false},
        {{a, b}, true, {"a", "b", "a", "b"}, false},
        {{a, b}, false, {"a", "b"}, true},
    };
    for (const Caso& c : casos) {
        vistos.clear();
        SceneTree tree;
        LogCapture log;
        auto* teatro =
            tree.root()->add_child<tolvane::demos::Teatro>(c.demos, sitios, nullptr, c.en_bucle);
        for (int i = 0; i < 12; ++i) tree.frame(0.125);
        std::vector<std::string> nombres;
        for (const Visto& v : vistos) {
            nombres.push_back(v.nombre);
            EXPECT_EQ(v.x, v.nombre == "b" ? 5.0f : 0.0f) << v.nombre;
        }
        EXPECT_EQ(nombres, c.rondas);
        EXPECT_EQ(teatro->terminado(), c.terminado);
        if (c.demos.size() == 1) {
            EXPECT_EQ(teatro->tiempo(), 1.375f);
        }
        // The rounds' parents are freed with their round: one at most is left.
        EXPECT_LE(teatro->get_child_count(), 1);
    }
}
