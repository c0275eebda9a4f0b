// The weather in a real window: snow fills its whole box on the first frame it is drawn, and the
// lightning's flash lights the ground. Runs under Xvfb with Mesa in CTest; skips without a display.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/3d/light_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/io/paths.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/clima.h"
#include "world/scenery/efectos.h"

using namespace engine;
using tolvane::Clima;

namespace {

using ClimaPantallaTest = prueba::EfectosVentana;

void guardar(const Image& img, const char* nombre) {
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        img.save_png(std::string("user://") + nombre + ".png");
    }
}

TEST_F(ClimaPantallaTest, SnowFillsTheSkyOnTheFirstFrame) {
    if (!abrir("nieve")) GTEST_SKIP() << "no display";
    tolvane::Efectos::_azar().set_seed(3);
    escena->add_child<DirectionalLight3D>("Sol")->set_rotation_degrees({-60.0f, 20.0f, 0.0f});
    // From the player's height, looking up and across the box 12 m above.
    mirar({0.0f, 1.7f, 16.0f}, {0.0f, 9.0f, 0.0f});
    Clima::nieve(escena);
    _tree->frame(1.0 / 60.0);
    const Image img = draw();
    guardar(img, "nieve");
    // Flakes everywhere: every eighth of the picture holds some.
    const int w = img.get_width(), h = img.get_height();
    int vacias = 0, copos = 0;
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            int n = 0;
            for (int y = by * h / 2; y < (by + 1) * h / 2; ++y)
                for (int x = bx * w / 4; x < (bx + 1) * w / 4; ++x)
                    n += brillo(img.get_pixel(x, y)) > 0.6f;
            vacias += n == 0;
            copos += n;
        }
    EXPECT_EQ(vacias, 0);
    EXPECT_GT(copos, 40);  // 7 cm flakes are a pixel or two at this size
}

TEST_F(ClimaPantallaTest, AStrikeFlashesTheGround) {
    if (!abrir("relampago")) GTEST_SKIP() << "no display";
    tolvane::Efectos::_azar().set_seed(5);
    auto suelo = StandardMaterial3D::create();
    suelo->albedo_color = Color(0.5f, 0.5f, 0.5f);
    escena->add_child<MeshInstance3D>("Suelo")->set_mesh(
        PrimitiveMeshes::mesh(PrimitiveMeshes::plane({40.0f, 40.0f}), suelo));
    Clima::relampagos(escena);
    const Image antes = draw();
    // Just past the first strike's first peak.
    for (int i = 0; i < 6 * 60 + 3; ++i) {
        Clock::advance(1.0 / 60.0);
        _tree->frame(1.0 / 60.0);
    }
    const Image durante = draw();
    guardar(durante, "relampago");
    const Color a = en(antes, {0.0f, 0.0f, 0.0f}), d = en(durante, {0.0f, 0.0f, 0.0f});
    EXPECT_GT(brillo(d), brillo(a) + 0.3f);
    EXPECT_GT(d.b, d.g) << "a violet flash";
}

}  // namespace
