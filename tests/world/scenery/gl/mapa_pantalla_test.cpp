// The zone map's props in a real window: the hub's props draw, a brazier's light reaches the wall
// beside it, snow whitens the wall's top, the crystal finish glows and the veil cuts a wall
// between the camera and the player. Runs under Xvfb with Mesa in CTest; skips without a display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/mapa.h"
#include "world/scenery/velo.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;
using tolvane::Mapa;
using tolvane::Velo;

namespace {

template <typename T>
void cada(Node* n, const std::function<void(T*)>& f) {
    if (auto* t = dynamic_cast<T*>(n)) f(t);
    for (Node* h : n->get_children()) cada<T>(h, f);
}

void guardar(const Image& img, const std::string& nombre) {
    // For a look by eye: TOLVANE_CAPTURAS=<folder> keeps the pictures.
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        img.save_png("user://mapa_" + nombre + ".png");
    }
}

class MapaPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        EfectosVentana::SetUp();
        Paths::set_res_root(test_support::source_dir() / "assets");
    }
    void TearDown() override {
        EfectosVentana::TearDown();
        Paths::set_res_root({});
    }
    // Builds the map, lets `antes` change it, draws one frame and frees it again.
    Image tomar(const std::string& json, const std::function<void(Node3D*)>& antes = {}) {
        auto* zona = escena->add_child<Node3D>("Zona");
        Mapa::montar(zona, Mapa::decodificar(json));
        if (antes) antes(zona);
        Image img = draw();
        zona->queue_free();
        _tree->frame(0.016);
        return img;
    }
};

TEST_F(MapaPantallaTest, FinishesLightsAndTheVeilShowOnTheProps) {
    if (!abrir("mapa")) GTEST_SKIP() << "no display";
    Velo::declarar_globales();
    const std::string muro = R"({"m": "muralla_tramo", "p": [0, 0], "s": [8, 5, 1.6]})";
    auto sin_cristal = [](Node3D* zona) {
        cada<MultiMeshInstance3D>(zona, [](MultiMeshInstance3D* mi) {
            const auto& m = mi->get_multimesh()->get_mesh();
            for (int s = 0; s < m->get_surface_count(); ++s)
                if (Velo::es_velo(m->get_surface(s).material.get()))
                    static_cast<ShaderMaterial*>(m->get_surface(s).material.get())
                        ->set_shader_parameter("cristal_fuerza", 0.0);
        });
    };
    struct Caso {
        const char* nombre;
        Vector3 ojo, hacia, punto;
        std::string con, sin;
        std::function<void(Node3D*)> antes_con, antes_sin;
        float mas_claro;  // how much brighter `punto` is with the feature than without
    };
    const Vector3 ojo(0.0f, 3.0f, 11.0f), centro(0.0f, 2.5f, 0.0f);
    const Caso casos[] = {
        {"brasero",
         ojo,
         centro,
         {1.6f, 1.2f, 0.8f},
         R"({"props": [)" + muro + R"(, {"m": "brasero", "p": [0, 1.6], "s": [0.7, 1, 0.7]}],
             "fuegos": [[0, 1, 1.6]], "luces": [[0, 1.6, "#ffa040", 1.3]]})",
         R"({"props": [)" + muro + R"(, {"m": "brasero", "p": [0, 1.6], "s": [0.7, 1, 0.7]}]})",
         {},
         {},
         0.25f},
        {"nieve",
         {0.0f, 12.0f, 5.0f},
         {0.0f, 4.0f, 0.0f},
         {1.0f, 4.9f, 0.0f},
         R"({"nieve": 1.0, "props": [)" + muro + "]}",
         R"({"props": [)" + muro + "]}",
         {},
         {},
         0.3f},
        {"cristal",
         {0.0f, 2.0f, 6.0f},
         {0.0f, 1.2f, 0.0f},
         {0.0f, 1.2f, 0.0f},
         R"({"props": [{"m": "cristal_a", "p": [0, 0], "s": [2, 2.5, 2]}]})",
         R"({"props": [{"m": "cristal_a", "p": [0, 0], "s": [2, 2.5, 2]}]})",
         {},
         sin_cristal,
         0.1f},
        // The player stands behind the wall on the sight line: the wall above their feet is cut.
        {"velo",
         ojo,
         centro,
         {0.0f, 3.5f, 0.8f},
         R"({"props": [)" + muro + "]}",
         R"({"props": [)" + muro + "]}",
         [this](Node3D*) {
             Velo::actualizar(camara, {50.0f, 0.0f, 50.0f});
         },
         [this](Node3D*) {
             Velo::actualizar(camara, {0.0f, 0.0f, -4.0f});
         },
         0.1f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        mirar(c.ojo, c.hacia);
        const Image con = tomar(c.con, c.antes_con);
        const Image sin = tomar(c.sin, c.antes_sin);
        guardar(con, std::string(c.nombre) + "_con");
        guardar(sin, std::string(c.nombre) + "_sin");
        EXPECT_GT(brillo(en(con, c.punto)), brillo(en(sin, c.punto)) + c.mas_claro)
            << brillo(en(con, c.punto)) << " vs " << brillo(en(sin, c.punto));
    }
}

TEST_F(MapaPantallaTest, TheHubsPropsStandInItsSquare) {
    if (!abrir("ciudad")) GTEST_SKIP() << "no display";
    escena->queue_free();  // the ground view brings its own camera and light
    _tree->frame(0.016);
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        _tree->root()->add_child(std::make_unique<tolvane::VistaSuelo>("ciudad")));
    vista->camara_de_juego(0.0f, 40.0f);
    auto tomar_vista = [&] {
        _renderer->render_frame(*_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        return shot;
    };
    tomar_vista();  // the first frame of a new zone still settles
    const Image con = tomar_vista();
    guardar(con, "ciudad");
    vista->encuadrar(110.0f, 70.0f, 30.0f);
    guardar(tomar_vista(), "ciudad_entera");
    vista->camara_de_juego(0.0f, 40.0f);
    int props = 0;
    cada<MultiMeshInstance3D>(vista, [&](MultiMeshInstance3D* mi) {
        ++props;
        mi->set_visible(false);
    });
    EXPECT_GT(props, 20);
    const Image sin = tomar_vista();
    guardar(sin, "ciudad_sin_props");
    int distintos = 0;
    for (int y = 0; y < con.get_height(); ++y)
        for (int x = 0; x < con.get_width(); ++x)
            distintos += brillo(con.get_pixel(x, y)) - brillo(sin.get_pixel(x, y)) > 0.1f ||
                         brillo(sin.get_pixel(x, y)) - brillo(con.get_pixel(x, y)) > 0.1f;
    EXPECT_GT(distintos, con.get_width() * con.get_height() / 50) << "the fountain and braziers";
}

}  // namespace
