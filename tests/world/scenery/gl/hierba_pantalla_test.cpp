// The grass in a real window: the blades sway from one frame to the next, and tufts far from
// the player's feet lie flat though their chunks are alive. Runs under Xvfb with Mesa in CTest;
// skips without a display. TOLVANE_CAPTURAS=<folder> keeps the pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/3d/light_3d.h"
#include "engine/io/paths.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/hierba.h"
#include "world/scenery/terreno.h"
#include "world/scenery/velo.h"

using namespace engine;
using tolvane::Hierba;

namespace {

class HierbaPantallaTest : public prueba::EfectosVentana {
protected:
    // Grass on flat ground around a player at the origin, lit from above.
    bool montar(const char* nombre) {
        if (!abrir(nombre)) return false;
        tolvane::Velo::declarar_globales();
        tolvane::Velo::actualizar(camara, {0.0f, 0.0f, 0.0f});
        escena->add_child<DirectionalLight3D>("Sol")->set_rotation_degrees({-60.0f, 20.0f, 0.0f});
        auto* jugador = escena->add_child<Node3D>("Jugador");
        hierba = escena->add_child<Hierba>();
        hierba->preparar(tolvane::Terreno::cargar("", {300.0f, 300.0f}), Dictionary{}, jugador);
        _tree->frame(1.0 / 60.0);
        return true;
    }
    static void guardar(const Image& img, const char* nombre) {
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            img.save_png(std::string("user://hierba_") + nombre + ".png");
        }
    }
    Hierba* hierba = nullptr;
};

TEST_F(HierbaPantallaTest, BladesSwayBetweenFrames) {
    if (!montar("vaiven")) GTEST_SKIP() << "no display";
    mirar({0.0f, 1.4f, 5.0f}, {0.0f, 0.3f, 0.0f});
    const Image a = draw();
    Clock::advance(0.6);
    const Image b = draw();
    guardar(a, "vaiven_a");
    guardar(b, "vaiven_b");
    int verdes = 0, cambian = 0;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x) {
            const Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
            verdes += p.g > p.b + 0.03f;
            cambian += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.05f;
        }
    const int n = a.get_width() * a.get_height();
    EXPECT_GT(verdes, n / 5) << "a green field fills the view";
    EXPECT_GT(cambian, n / 50) << "the blades moved";
}

TEST_F(HierbaPantallaTest, FlatBeyondThirtySixMetres) {
    if (!montar("lejos")) GTEST_SKIP() << "no display";
    camara->fov = 75.0f;
    mirar({0.0f, 55.0f, 45.0f}, {0.0f, 0.0f, -4.0f});
    const Image img = draw();
    guardar(img, "lejos");
    // Ground points a hand above the ground, by their distance from the player: grass hides
    // most of them near, none where it is flattened, though chunks are alive there.
    int cerca = 0, cerca_verde = 0, lejos = 0, lejos_verde = 0;
    for (float x = -48.0f; x <= 48.0f; x += 1.5f)
        for (float z = -48.0f; z <= 48.0f; z += 1.5f) {
            const float d = std::hypot(x, z);
            const bool es_cerca = d<24.0f, es_lejos = d> 37.5f && d < 46.0f;
            if (!es_cerca && !es_lejos) continue;
            const auto it = hierba->trozos().find(
                {int(std::floor(x / Hierba::TROZO)), int(std::floor(z / Hierba::TROZO))});
            if (it == hierba->trozos().end() || !it->second) continue;
            const Vector2 s = camara->unproject_position({x, 0.15f, z}, Vector2(SIZE));
            if (s.x < 0 || s.y < 0 || s.x >= float(SIZE.x) || s.y >= float(SIZE.y)) continue;
            const bool verde = brillo(img.get_pixel(int(s.x), int(s.y))) > 0.05f;
            (es_cerca ? cerca : lejos) += 1;
            (es_cerca ? cerca_verde : lejos_verde) += verde;
        }
    ASSERT_GT(cerca, 50);
    ASSERT_GT(lejos, 50) << "live chunks beyond 36 m are in view";
    EXPECT_GT(cerca_verde, cerca / 5);
    EXPECT_LT(lejos_verde, lejos / 50 + 1);
}

}  // namespace
