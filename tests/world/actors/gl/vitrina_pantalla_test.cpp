// The turntable preview in a real window (Mesa's software renderer under Xvfb), over a
// patterned panel: the panel shows through, the silhouette's edges are partly covered without
// dark fringes, the key light's shadow falls on the pedestal, the ring glows and a drag turns
// the picture. TOLVANE_CAPTURAS=<folder> keeps each picture for a look by eye.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/3d/camera_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/sub_viewport.h"
#include "engine/core/log.h"
#include "engine/gui/texture_rect.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "tests/support/gl_window_test.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/vitrina.h"

using namespace engine;
using tolvane::Vitrina;

namespace {

constexpr Vector2i VENTANA{400, 400};
constexpr Vector2 ESQUINA{50, 50};  // the vitrina's, 300 x 300
const Color CUADRO_A(0.85f, 0.2f, 0.2f), CUADRO_B(0.2f, 0.3f, 0.85f);

Color cuadro(int x, int y) {
    return ((x / 16 + y / 16) % 2) ? CUADRO_A : CUADRO_B;
}
float distancia(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}
float brillo(const Color& c) {
    return c.r + c.g + c.b;
}

class VitrinaPantallaTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override {
        if (!open_gui_window("vitrina", VENTANA)) return;
        Render3D::install();
        prueba::cargar_modelos_de_desarrollo();
        Image img = Image::create(VENTANA.x, VENTANA.y, Image::FORMAT_RGBA8);
        for (int y = 0; y < VENTANA.y; ++y)
            for (int x = 0; x < VENTANA.x; ++x) img.set_pixel(x, y, cuadro(x, y));
        auto tex = Texture::create(std::move(img));
        tex->filter_linear = false;
        auto* panel = _tree->root()->add_child<TextureRect>();
        panel->set_texture(tex);
        panel->set_size(Vector2(VENTANA));
        vitrina = _tree->root()->add_child<Vitrina>();
        vitrina->set_position(ESQUINA);
        vitrina->set_size({300, 300});
        Array espada;
        espada.push_back(std::string("espada"));
        espada.push_back(int64_t(3));
        Dictionary equip;
        equip["arma"] = espada;
        vitrina->mostrar("guardian", equip);
        for (Node* n : vitrina->vista()->get_children())
            if (auto* c = n->as<Camera3D>())
                camara = c;
            else if (auto* l = n->as<DirectionalLight3D>())
                luz = l;
    }
    void TearDown() override {
        Paths::set_res_root({});
        GuiWindowTest::TearDown();
    }
    Image dibujar(const char* nombre, int pasos = 1) {
        LogCapture log;
        Image img = draw_frame(pasos);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (const auto& w : log.warnings()) ADD_FAILURE() << w;
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            img.save_png(std::string("user://vitrina_") + nombre + ".png");
        }
        return img;
    }
    // The window pixel where a point of the vitrina's world shows.
    Vector2i en(Vector3 p) const {
        const Vector2 s = camara->unproject_position(p, {300.0f, 300.0f}) + ESQUINA;
        return {int(s.x), int(s.y)};
    }
    Color pixel(const Image& img, Vector3 p) const {
        const Vector2i s = en(p);
        return img.get_pixel(s.x, s.y);
    }

    Vitrina* vitrina = nullptr;
    Camera3D* camara = nullptr;
    DirectionalLight3D* luz = nullptr;
};

}  // namespace

TEST_F(VitrinaPantallaTest, ThePanelShowsThroughAndTheEdgesArePartlyCovered) {
    ASSERT_NE(camara, nullptr);
    const Image img = dibujar("panel", 3);
    // Above the character's head nothing is drawn: the panel as it is.
    for (Vector2i p : {Vector2i{60, 60}, Vector2i{330, 70}, Vector2i{70, 330}})
        EXPECT_LT(distancia(img.get_pixel(p.x, p.y), cuadro(p.x, p.y)), 0.03f) << p.x;
    // The ring glows warm at the front.
    const Color anillo = pixel(img, {0.0f, 0.0f, 0.965f});
    EXPECT_GT(anillo.r, 0.8f);
    EXPECT_GT(anillo.r, anillo.b + 0.3f);

    // Down each column across the pedestal's curved front rim, from the stone to the panel:
    // the last pixel before the panel lies between the two where the rim cuts it (partial
    // coverage), and none is darker than both (no dark fringe).
    const Vector2i frente = en({0.0f, -0.06f, 1.0f});
    int columnas = 0, mezclas = 0, oscuros = 0;
    for (int x = frente.x - 80; x <= frente.x + 80; x += 2) {
        int y = frente.y - 4;
        while (y < int(ESQUINA.y) + 299 && distancia(img.get_pixel(x, y), cuadro(x, y)) > 0.06f)
            ++y;
        const Color borde = img.get_pixel(x, y - 1), piedra = img.get_pixel(x, y - 3);
        const Color fondo = cuadro(x, y - 1);
        ++columnas;
        if (distancia(borde, piedra) > 0.06f && distancia(borde, fondo) > 0.06f) ++mezclas;
        if (brillo(borde) < std::min(brillo(piedra), brillo(fondo)) - 0.1f) ++oscuros;
    }
    EXPECT_GE(mezclas, columnas / 4) << columnas;
    EXPECT_EQ(oscuros, 0);
}

TEST_F(VitrinaPantallaTest, TheKeyLightsShadowFallsOnThePedestal) {
    ASSERT_NE(luz, nullptr);
    const Image con = dibujar("sombra", 3);
    luz->shadow_enabled = false;
    const Image sin = dibujar("sin_sombra", 1);
    // Over the pedestal's top (a band in front of and beside the feet), the shadow darkens some.
    int sombreados = 0;
    for (float x = -0.85f; x <= 0.85f; x += 0.05f)
        for (float z = -0.85f; z <= 0.85f; z += 0.05f) {
            if (x * x + z * z > 0.8f * 0.8f) continue;
            const Color a = pixel(con, {x, 0.0f, z}), b = pixel(sin, {x, 0.0f, z});
            if (brillo(a) < brillo(b) - 0.08f) ++sombreados;
        }
    EXPECT_GE(sombreados, 10);
}

TEST_F(VitrinaPantallaTest, ADragTurnsThePicture) {
    const Image antes = dibujar("antes", 3);
    const Image quieto = dibujar("quieto", 1);
    InputEventMouseButton b;
    b.button = MouseButton::LEFT;
    b.position = {200, 200};
    b.pressed = true;
    _tree->deliver_input(b);
    InputEventMouseMotion m;
    m.position = {300, 200};
    m.relative = {100, 0};
    m.button_mask = 1;
    _tree->deliver_input(m);
    b.pressed = false;
    _tree->deliver_input(b);
    const Image despues = dibujar("despues", 1);
    auto cambios = [](const Image& x, const Image& y) {
        int n = 0;
        for (int j = 50; j < 350; ++j)
            for (int i = 50; i < 350; ++i)
                if (distancia(x.get_pixel(i, j), y.get_pixel(i, j)) > 0.1f) ++n;
        return n;
    };
    const int libre = cambios(antes, quieto), girado = cambios(quieto, despues);
    EXPECT_GT(girado, 10 * libre + 1000) << libre;
}
