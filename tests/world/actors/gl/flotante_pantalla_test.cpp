// A floating orb beside a lit floor in a real window (Mesa's software renderer under Xvfb): the
// halo program builds, and the orb's light brightens the floor near it and not far away.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/actors/flotante.h"

using namespace engine;
using tolvane::Flotante;

namespace {

class FlotantePantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        if (!abrir("flotante")) GTEST_SKIP() << "no display";
    }
    static MeshInstance3D* malla(Node* padre, MeshArrays arrays, Color color) {
        auto* m = padre->add_child<MeshInstance3D>("Malla");
        auto mat = StandardMaterial3D::create();
        mat->albedo_color = color;
        m->set_mesh(PrimitiveMeshes::mesh(std::move(arrays), mat, "prueba"));
        return m;
    }
    Flotante* orbe(Color color) {
        auto pieza = std::make_unique<Node3D>("Orbe");
        malla(pieza.get(), PrimitiveMeshes::sphere(0.15f), Color(0.25f, 0.2f, 0.4f));
        auto* f = escena->add_child<Flotante>();
        f->altura = 0.8f;
        f->preparar(std::move(pieza), color);
        return f;
    }
    void pasar(int frames) {
        for (int i = 0; i < frames; ++i) {
            Clock::advance(1.0 / 60.0);
            _tree->frame(1.0 / 60.0);
        }
    }
};

}  // namespace

TEST_F(FlotantePantallaTest, HaloProgramBuilds) {
    Flotante* f = orbe(Color(0.5f, 0.35f, 1.0f));
    auto* mi = f->pieza()->get_child(0)->as<MeshInstance3D>();
    ASSERT_NE(mi, nullptr);
    ASSERT_TRUE(mi->get_material_overlay());
    Render3D pass;
    LogCapture log;
    EXPECT_TRUE(pass.prepare(*mi->get_material_overlay()));
    EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
}

TEST_F(FlotantePantallaTest, OrbLightsTheFloorBesideIt) {
    // Seen from the side and above: a grey floor, the orb 0.8 m over its centre.
    mirar({0.0f, 2.0f, 3.0f}, {0.0f, 0.5f, 0.0f});
    malla(escena, PrimitiveMeshes::plane({8.0f, 8.0f}), Color(0.6f, 0.6f, 0.6f));
    Flotante* f = orbe(Color(1.0f, 0.78f, 0.25f));
    f->reaccionar("plegaria");  // the flare: the light at its brightest
    pasar(40);
    Image shot = draw();
    // For a look by eye: TOLVANE_CAPTURAS=<folder> keeps the picture.
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        shot.save_png("user://flotante.png");
    }
    const float cerca = brillo(en(shot, {0.0f, 0.0f, 0.3f}));
    const float lejos = brillo(en(shot, {2.6f, 0.0f, 0.3f}));
    EXPECT_GT(cerca, lejos + 0.1f) << "the floor under the orb is lit by it";
    const Color bajo = en(shot, {0.0f, 0.0f, 0.3f});
    EXPECT_GT(bajo.r, bajo.b + 0.05f) << "in the orb's warm colour";
    EXPECT_GT(brillo(en(shot, f->get_global_position())), 0.1f) << "the orb shows";
}
