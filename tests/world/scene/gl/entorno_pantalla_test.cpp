// Two development zones built as zone entry builds them, seen through the game's camera in a
// real window (Mesa's software renderer under Xvfb), and the warm-up's cover over them.
// TOLVANE_CAPTURAS=<folder> keeps the pictures for a look by eye.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/3d/camera_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/core/log.h"
#include "engine/gfx/view_3d_settings.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/test_env.h"
#include "world/scene/entorno.h"
#include "world/scene/precalentado.h"
#include "world/scenery/clima.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/mapa.h"
#include "world/scenery/taller.h"
#include "world/scenery/terreno.h"
#include "world/scenery/velo.h"

using namespace engine;
using tolvane::Entorno;
using tolvane::Terreno;

namespace {

constexpr Vector2i SIZE{400, 260};

// The id doubles as the terrain's name in the loop over the zones. No height is stored, since
// entrar() reads it from the terrain.
struct Zona {
    const char* id;
    float x, z;  // where a player stands
    Dictionary registro;
};

// Mean of all channels, from 0 for black to 1 for white: a lone pixel of (0.3, 0.6, 0) gives 0.9 /
// 3 = 0.3. The image must have at least one pixel.
float brillo_medio(const Image& img) {
    double s = 0.0;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            const Color c = img.get_pixel(x, y);
            s += c.r + c.g + c.b;
        }
    return float(s / (3.0 * img.get_width() * img.get_height()));
}

// Mean colour distance between neighbouring pixels: a flat picture scores near 0.
float detalle(const Image& img) {
    // Only neighbours in the same row are compared, so x starts at 1 and a row of 400 gives 399
    // pairs. A pair (0.5, 0.5, 0.5) and (0.4, 0.5, 0.6) adds 0.2; plain horizontal bands would
    // score 0.
    double s = 0.0;
    int n = 0;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 1; x < img.get_width(); ++x, ++n) {
            const Color a = img.get_pixel(x - 1, y), b = img.get_pixel(x, y);
            s += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    return float(s / n);
}

class EntornoPantallaTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override {
        Paths::set_res_root(test_support::source_dir() / "assets");
        // Without a window nothing below is set up and `escena` stays null.
        if (!open_gui_window("entorno", SIZE)) return;
        Render3D::install();
        SceneTemplate::register_formats();
        tolvane::Velo::declarar_globales();
        tolvane::Efectos::asegurar_globales();
        // A static hook: one that is already set is kept, and it stays set for later tests.
        if (!tolvane::Mapa::taller) tolvane::Mapa::taller = &tolvane::Taller::montar;
        escena = _tree->root()->add_child<Node3D>("Escena");
    }
    void TearDown() override {
        // entrar() leaves the terrain in this static pointer, which would otherwise keep it alive
        // into the next test.
        tolvane::EfectosJefe::suelo.reset();
        View3DSettings::set({});
        GuiWindowTest::TearDown();
        Paths::set_res_root({});
    }

    // Zone entry's part: the terrain published, the environment built, the game's camera over
    // the player's point: 18 m away, pitched down 52 degrees, 38 degrees of view, facing -z.
    Entorno::Resultado entrar(const Zona& z, const std::string& terreno) {
        // The order matters: the terrain is loaded, published and shared before montar() builds on
        // it.
        suelo = Terreno::cargar(terreno, {80.0f, 80.0f});
        suelo->publicar_alturas();
        tolvane::EfectosJefe::suelo = suelo;
        Entorno::Resultado r = Entorno::montar(*escena, z.registro, suelo, {});
        // The height under the player is looked up, so the camera aims at the ground on hills as
        // well.
        foco = {z.x, float(suelo->altura(z.x, z.z)), z.z};
        auto* cam = escena->add_child<Camera3D>("Camara");
        const float pitch = glm::radians(52.0f);
        cam->fov = 38.0f;
        cam->far = 400.0f;
        // 18 * sin(52°) is about 14.2 up and 18 * cos(52°) about 11.1 towards +z, which makes the
        // view face -z. The position is set before look_at(), which works out the turn from it.
        cam->set_position(foco + Vector3(0.0f, 18.0f * std::sin(pitch), 18.0f * std::cos(pitch)));
        cam->look_at(foco);
        cam->make_current();
        // Called once here, where a running game would follow the player. That is enough because
        // the point and the camera stay put during a test.
        tolvane::Clima::seguir(r.caidas, foco);
        tolvane::Velo::actualizar(cam, foco);
        return r;
    }
    Image cuadro() {
        // Time moves by a fixed step per picture, so what is drawn doesn't depend on the machine's
        // speed.
        Clock::advance(1.0 / 60.0);
        return draw_frame();
    }
    static void guardar(const Image& shot, const std::string& nombre) {
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://" + nombre + ".png");
        }
    }

    Node3D* escena = nullptr;
    std::shared_ptr<Terreno> suelo;
    Vector3 foco{0.0f};
};

// The warm-up test takes the city by its index, 1, so keep the order or change both.
const Zona ZONAS[] = {
    {"campos", 0.0f, 0.0f, Dictionary{{"zone", "campos"}, {"kind", "campo"}}},
    {"ciudad", 0.0f, 8.0f,
     Dictionary{{"zone", "ciudad"},
                {"kind", "ciudad"},
                {"portals", Array{Dictionary{
                                {"pos", Array{4.0, 2.0}}, {"to", "campos"}, {"name", "Campos"}}}}}},
};

}  // namespace

TEST_F(EntornoPantallaTest, ZonesThroughTheGameCamera) {
    for (const Zona& z : ZONAS) {
        SCOPED_TRACE(z.id);
        // Opened before the zone is built, so warnings from loading and building fail the test as
        // well as those from drawing.
        LogCapture log;
        Entorno::Resultado r = entrar(z, z.id);
        ASSERT_FALSE(r.mapa.empty());
        ASSERT_NE(r.suelo, nullptr);
        EXPECT_EQ(r.ciudad, nullptr);
        // The first frame is drawn and dropped; the second is the one judged.
        cuadro();
        const Image shot = cuadro();
        guardar(shot, std::string("entorno_") + z.id);
        for (const auto& w : log.warnings()) ADD_FAILURE() << w;
        EXPECT_GT(brillo_medio(shot), 0.12f) << "a lit zone, not a dark frame";
        EXPECT_LT(brillo_medio(shot), 0.9f) << "not washed out";
        EXPECT_GT(detalle(shot), 0.003f) << "ground, props and shade, not one flat colour";
        escena->queue_free();
        // The queued deletion is carried out in a frame. Only then is a new root made, so the next
        // zone doesn't share the picture or the camera with this one.
        _tree->frame(1.0 / 60.0);
        escena = _tree->root()->add_child<Node3D>("Escena");
    }
}

TEST_F(EntornoPantallaTest, WarmUpCoverHidesThenShowsTheZone) {
    LogCapture log;
    entrar(ZONAS[1], ZONAS[1].id);
    // A weak reference, because the warm-up removes itself: it must still be set after the first
    // frame and empty at the end.
    Weak<tolvane::Precalentado> p = tolvane::Precalentado::iniciar(
        *escena, foco, Array{"guardian", "tirador", "arcanista", "clerigo"},
        Dictionary{{"guardian", Dictionary{{"arma", Array{"espada", 0}}}},
                   {"tirador", Dictionary{{"arma", Array{"arco", 0}}}}},
        suelo);
    const Image cubierto = cuadro();
    EXPECT_LT(brillo_medio(cubierto), 0.01f) << "the cover is black over the whole window";
    ASSERT_TRUE(p);
    // Under the cover, seen without it: the warm-up's bodies and effects around the player.
    p->cubierta()->hide();
    const Image debajo = cuadro();
    guardar(debajo, "precalentado_debajo");
    EXPECT_GT(detalle(debajo), 0.01f);
    // 40 frames are about 0.67 s of game time, within which the warm-up has to finish.
    for (int i = 0; i < 40; ++i) cuadro();
    EXPECT_FALSE(p) << "gone by itself";
    const Image despues = cuadro();
    guardar(despues, "precalentado_despues");
    EXPECT_GT(brillo_medio(despues), 0.12f);
    for (const auto& w : log.warnings()) ADD_FAILURE() << w;
}

TEST_F(EntornoPantallaTest, PlaceholderTownOnFlatGround) {
    LogCapture log;
    // No terrain file and no map: flat ground and the town round the two clearings.
    Entorno::Resultado r = entrar({"aldea", 0.0f, -12.0f, Dictionary{{"zone", "aldea"}}}, "");
    ASSERT_NE(r.ciudad, nullptr);
    EXPECT_TRUE(r.mapa.empty());
    cuadro();
    const Image shot = cuadro();
    guardar(shot, "entorno_aldea");
    for (const auto& w : log.warnings()) ADD_FAILURE() << w;
    EXPECT_GT(brillo_medio(shot), 0.12f);
    EXPECT_GT(detalle(shot), 0.003f) << "the town's shapes and their shadows";
}
