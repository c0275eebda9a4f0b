// Waystones in a real window (Mesa's software renderer under Xvfb): the three programs compile,
// a lit stone outshines a dark one beside it on a floor, and a flash lights the floor brighter
// still. TOLVANE_CAPTURAS=<folder> keeps the pictures for a look by eye.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/efectos.h"
#include "world/scenery/piedra_paso.h"

using namespace engine;
using tolvane::PiedraPaso;

namespace {

constexpr float X_OSCURA = -3.4f;
constexpr float X_CLARA = 3.4f;

float diferencia(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class PiedraPasoPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        if (!abrir("piedra_paso")) return;
        Paths::set_res_root(test_support::source_dir() / "assets");
        tolvane::Efectos::_azar().set_seed(11);
        auto suelo = StandardMaterial3D::create();
        suelo->albedo_color = Color(0.42f, 0.4f, 0.37f);
        auto* m = escena->add_child<MeshInstance3D>("Suelo");
        m->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane({40.0f, 40.0f}), suelo, "suelo"));
        auto* sol = escena->add_child<DirectionalLight3D>("Sol");
        sol->energy = 0.35f;
        sol->set_rotation_degrees({-50.0f, 30.0f, 0.0f});
        mirar({0.0f, 6.0f, 13.0f}, {0.0f, 1.4f, 0.0f});
    }
    PiedraPaso* piedra(float x, bool encendida) {
        auto* p = escena->add_child<PiedraPaso>();
        p->set_position({x, 0.0f, 0.0f});
        p->encender(encendida);
        return p;
    }
    void pasar(double s) {
        for (int i = 0; i < int(s * 60.0 + 0.5); ++i) {
            Clock::advance(1.0 / 60.0);
            _tree->frame(1.0 / 60.0);
        }
    }
    void guardar(const Image& shot, const std::string& nombre) {
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://piedra_paso_" + nombre + ".png");
        }
    }
};

}  // namespace

TEST_F(PiedraPasoPantallaTest, ProgramsBuild) {
    Render3D pass;
    for (const char* codigo :
         {PiedraPaso::SH_ANILLO, PiedraPaso::SH_RESPLANDOR, PiedraPaso::SH_RUNAS}) {
        LogCapture log;
        EXPECT_TRUE(pass.prepare(*tolvane::Efectos::_material(codigo, PiedraPaso::CIAN)));
        EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
    }
}

TEST_F(PiedraPasoPantallaTest, ALitStoneOutshinesADarkOneAndAFlashOutshinesBoth) {
    piedra(X_OSCURA, false);
    PiedraPaso* clara = piedra(X_CLARA, true);
    pasar(4.0);
    const Image quieta = draw();
    guardar(quieta, "oscura_y_encendida");

    // The rune circle's outer ring, on the ground in front of each stone.
    const Vector3 runa{0.0f, 0.06f, 0.93f * 2.2f};
    const Color runa_clara = en(quieta, runa + Vector3(X_CLARA, 0.0f, 0.0f));
    EXPECT_GT(brillo(runa_clara), brillo(en(quieta, runa + Vector3(X_OSCURA, 0.0f, 0.0f))) + 0.3f);
    EXPECT_GT(runa_clara.b, runa_clara.r) << "cyan runes";
    // Beside the sphere, where the glow shows (a quarter as strong on the dark stone).
    const Vector3 halo{0.75f, 2.2f, 0.0f};
    EXPECT_GT(brillo(en(quieta, halo + Vector3(X_CLARA, 0.0f, 0.0f))),
              brillo(en(quieta, halo + Vector3(X_OSCURA, 0.0f, 0.0f))) + 0.1f);
    // The floor beyond the runes, lit by each stone's light.
    const Vector3 suelo{0.0f, 0.0f, 2.9f};
    const float suelo_claro = brillo(en(quieta, suelo + Vector3(X_CLARA, 0.0f, 0.0f)));
    EXPECT_GT(suelo_claro, brillo(en(quieta, suelo + Vector3(X_OSCURA, 0.0f, 0.0f))) + 0.05f);
    // The stone itself stands there: the base differs from the floor around it.
    const Vector3 base{0.0f, 0.8f, 0.3f};
    EXPECT_GT(diferencia(en(quieta, base + Vector3(X_OSCURA, 0.0f, 0.0f)),
                         en(quieta, Vector3(X_OSCURA, 0.0f, 3.6f))),
              0.03f);

    // A quarter of a second into a flash the light is about twice its lit energy.
    clara->encender(true, true);
    pasar(0.25);
    ASSERT_GT(clara->luz()->energy, 3.0f);
    const Image destello = draw();
    guardar(destello, "destello");
    EXPECT_GT(brillo(en(destello, suelo + Vector3(X_CLARA, 0.0f, 0.0f))), suelo_claro + 0.05f);
}
