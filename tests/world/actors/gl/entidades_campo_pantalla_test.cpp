// The field zone in a real window (Mesa's software renderer under Xvfb) under the game camera,
// with the remote entities of the development server's first view of it: chests of every rarity,
// loot, the waystone, the merchant and creatures, made by a
// TablaEntidades from their spawn records and drawn from a snapshot as the world scene does.
// Each entity stands out from the bare ground where it is drawn. TOLVANE_CAPTURAS=<folder> keeps
// the picture for a look by eye.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/entidad.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;
using tolvane::Entidad;
using tolvane::TablaEntidades;

namespace {

constexpr Vector2i TAM{640, 360};
// Where the camera looks: between the chests and the waystone, a few metres south of the spawn.
constexpr float FOCO_X = 0.0f, FOCO_Z = 4.5f;

Dictionary registro(int64_t id, const std::string& kind, const std::string& nombre, double x,
                    double z, Dictionary extra = {}) {
    Dictionary d{
        {"id", id},         {"kind", kind},         {"name", nombre},          {"level", 1},
        {"hp", int64_t(1)}, {"hp_max", int64_t(1)}, {"pos", Array{x, 0.0, z}}, {"yaw", 0.0},
        {"dead", false}};
    for (const auto& [k, v] : extra) d[k] = v;
    return d;
}

// The records the development server sends for "bosque" on entering (lib/entidades.js), the
// near ones; the creatures, which wander, are shown where they came near the spawn.
std::vector<Dictionary> registros() {
    auto mob = [](int64_t id, const char* modelo, const char* nombre, const char* tipo, double x,
                  double z, double escala = 1.0, bool jefe = false) {
        return registro(id, "mob", nombre, x, z,
                        Dictionary{{"model", modelo},
                                   {"scale", escala},
                                   {"boss", jefe},
                                   {"type", tipo},
                                   {"level", int64_t(4)},
                                   {"hp", int64_t(120)},
                                   {"hp_max", int64_t(120)}});
    };
    std::vector<Dictionary> r = {
        mob(1001, "esqueleto", "Esqueleto", "no_muerto", -7.0, 1.0),
        mob(1003, "goblin", "Goblin", "goblin", 7.5, 0.5),
        mob(1005, "lobo", "Lobo", "bestia", -3.5, 9.0),
        mob(1008, "dron", "Dron", "mecanico", 8.5, 9.5),
        registro(
            1010, "npc", "Piedra de paso", 4.0, 10.0,
            Dictionary{
                {"role", "piedra"}, {"key", "piedra_claro"}, {"model", ""}, {"anim", "reposo"}}),
        registro(1011, "npc", "Comerciante", -6.0, 10.0,
                 Dictionary{{"role", "comerciante"},
                            {"key", "buhonero"},
                            {"model", "kp_explorador"},
                            {"anim", "reposo"}}),
        registro(1022, "loot", "Oro", 3.0, -3.0),
        registro(1023, "loot", "Espada de hierro", -3.0, -3.0,
                 Dictionary{{"item", Dictionary{{"base", "espada_hierro"},
                                                {"rareza", int64_t(1)},
                                                {"nivel", int64_t(4)}}}}),
    };
    const double cofres[][2] = {{-10, 4}, {-5, 5}, {0, 6}, {5, 5}, {10, 4}};
    for (int i = 0; i < 5; ++i)
        r.push_back(registro(1016 + i, "chest", "Cofre", cofres[i][0], cofres[i][1],
                             Dictionary{{"rarity", int64_t(i)}, {"opened", false}}));
    return r;
}

float diferencia(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class EntidadesCampoPantallaTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        Clock::use_manual();
        if (!open_window("entidades_campo", TAM)) GTEST_SKIP() << "no display";
        Render3D::install();
        prueba::cargar_modelos_de_desarrollo();
    }
    void TearDown() override {
        _tree.reset();
        Paths::set_res_root({});
        GlWindowTest::TearDown();
    }
    Image draw() {
        _renderer->render_frame(*_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        return shot;
    }

    std::unique_ptr<SceneTree> _tree = std::make_unique<SceneTree>();
};

}  // namespace

TEST_F(EntidadesCampoPantallaTest, TheFieldWithItsEntitiesUnderTheGameCamera) {
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        _tree->root()->add_child(std::make_unique<tolvane::VistaSuelo>("bosque")));
    ASSERT_FALSE(vista->terreno()->plano());
    vista->camara_de_juego(FOCO_X, FOCO_Z);
    Camera3D* camara = vista->camara();

    // The bare field first, for the pixels each entity must change.
    const Image vacio = draw();

    LogCapture log;
    TablaEntidades tabla;
    auto* padre = _tree->root()->add_child<Node3D>("Entidades");
    const std::vector<Dictionary> todos = registros();
    Array filas;
    for (const Dictionary& r : todos) {
        ASSERT_NE(tabla.aparecer(padre, r, vista->terreno()), nullptr);
        const Array pos = engine::record::list(r, "pos");
        for (double v : {double(engine::record::integer(r, "id", 0)), pos[0].to_float() * 100.0,
                         pos[2].to_float() * 100.0, 200.0, 0.0, 100.0})
            filas.push_back(int64_t(std::llround(v)));
    }
    ASSERT_EQ(tabla.size(), todos.size());
    tabla.instantanea(Dictionary{{"t", 1000.0}, {"e", filas}}, 0.0);
    for (int i = 0; i < 30; ++i) {
        Clock::advance(1.0 / 60.0);
        _tree->frame(1.0 / 60.0);
        tabla.dibujar(75.0 + 1000.0 * double(i + 1) / 60.0, 1.0 / 60.0);
    }
    const Image shot = draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (const auto& w : log.warnings()) ADD_FAILURE() << w;
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        shot.save_png("user://entidades_campo.png");
    }

    // Each entity is drawn where the samples put it, on the ground, and changes the field there.
    for (const Dictionary& r : todos) {
        const int64_t id = engine::record::integer(r, "id", 0);
        SCOPED_TRACE(engine::record::text(r, "name"));
        const Entidad* e = tabla.buscar(id);
        ASSERT_NE(e, nullptr);
        const Array pos = engine::record::list(r, "pos");
        const Vector3 p = e->get_position();
        EXPECT_NEAR(p.x, pos[0].to_float(), 1e-3);
        EXPECT_NEAR(p.z, pos[2].to_float(), 1e-3);
        EXPECT_NEAR(p.y, vista->terreno()->altura(p.x, p.z), 1e-3);
        const Vector3 medio = p + Vector3(0.0f, std::min(0.4f, float(e->alto) * 0.3f), 0.0f);
        const Vector2 s = camara->unproject_position(medio, Vector2(TAM));
        ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x < TAM.x && s.y < TAM.y) << s.x << ", " << s.y;
        float mayor = 0.0f;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int x = std::clamp(int(s.x) + dx, 0, TAM.x - 1);
                const int y = std::clamp(int(s.y) + dy, 0, TAM.y - 1);
                mayor = std::max(mayor, diferencia(shot.get_pixel(x, y), vacio.get_pixel(x, y)));
            }
        EXPECT_GT(mayor, 0.15f);
    }
}
