// The scenery prop models in a real window (Mesa's software renderer under Xvfb): each one
// imports without a warning and, fitted into a 2 m box on the origin, covers a fair share of the
// picture in lit, non-black pixels. TOLVANE_CAPTURAS=<folder> keeps the pictures for a look by eye.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/io/paths.h"
#include "engine/io/resource_loader.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/gl/efectos_ventana.h"

using namespace engine;

namespace {

constexpr const char* MODELOS[] = {
    "muralla_tramo",  "muralla_esquina", "muralla_puerta", "cristal_a", "cristal_b",
    "cristal_c",      "menhir",          "flor_mana",      "seta_mana", "brasero",
    "taller_herrero", "espada_yunque",   "casa_a",         "casa_b",    "casa_c",
    "fuente",         "puesto_a",        "puesto_b",       "farol",     "arbol_roble",
    "arbol_pino",     "arbol_abedul",    "roca_a",         "roca_b",    "roca_c",
};

class EscenarioPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        if (!abrir("escenario")) return;
        Paths::set_res_root(test_support::source_dir() / "assets");
        SceneTemplate::register_formats();
        auto* sol = escena->add_child<DirectionalLight3D>("Sol");
        sol->energy = 0.9f;
        sol->set_rotation_degrees({-50.0f, 30.0f, 0.0f});
        mirar({1.3f, 1.7f, 2.3f}, {0.0f, 0.7f, 0.0f});
    }
};

}  // namespace

TEST_F(EscenarioPantallaTest, EveryPropImportsAndDraws) {
    for (const char* clave : MODELOS) {
        SCOPED_TRACE(clave);
        const std::string ruta = std::string("res://props/") + clave + ".glb";
        LogCapture log;
        const auto plantilla = ResourceLoader::load<SceneTemplate>(ruta);
        ASSERT_TRUE(plantilla && !plantilla->empty());
        EXPECT_TRUE(log.warnings().empty());
        const AABB caja = plantilla->get_aabb();
        ASSERT_TRUE(caja.has_volume());

        // Fitted as a map would place it, but keeping its proportions.
        const float k = 2.0f / std::max({caja.size.x, caja.size.y, caja.size.z});
        auto* modelo = static_cast<Node3D*>(escena->add_child(plantilla->instance()));
        modelo->set_scale(Vector3(k));
        const Vector3 c = caja.center();
        modelo->set_position(-k * Vector3(c.x, caja.position.y, c.z));
        Clock::advance(1.0 / 60.0);
        _tree->frame(1.0 / 60.0);
        const Image shot = draw();
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png(std::string("user://escenario_") + clave + ".png");
        }
        int lleno = 0;
        for (int y = 0; y < SIZE.y; ++y) {
            for (int x = 0; x < SIZE.x; ++x) lleno += brillo(shot.get_pixel(x, y)) > 0.04f;
        }
        EXPECT_GT(lleno, SIZE.x * SIZE.y / 200) << "pixels drawn";
        escena->remove_child(modelo);
    }
}
