// The question dialog over a screen in a real window: runs under Xvfb with Mesa's software
// renderer in CTest, and skips only where there is no display at all. The picture is checked
// for what it shows (veil, wood panel, gold border, text, the red button), not pixel by pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/estilo.h"
#include "engine/core/clock.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/label.h"
#include "engine/gui/theme.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/platform/windowed_gui.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"
#include "tests/support/test_env.h"

using namespace engine;
using tolvane::Estilo;

namespace {

constexpr Vector2i SIZE{800, 600};
const Color PANTALLA(0.2f, 0.35f, 0.6f);

// A over B, as the 2D pass blends.
Color sobre(const Color& a, const Color& b) {
    return {a.r * a.a + b.r * (1 - a.a), a.g * a.a + b.g * (1 - a.a), a.b * a.a + b.b * (1 - a.a),
            1};
}

::testing::AssertionResult parece(const Image& img, int x, int y, const Color& want) {
    return test_support::looks_like(img, x, y, want, 0.06f);
}

// Pixels of a rectangle far from a colour: what was drawn on it.
int distintos(const Image& img, const Rect2& r, const Color& fondo) {
    return test_support::count_pixels(img, r, fondo, 0.25f, true);
}

// Pixels of a rectangle close to a colour.
int cuantos(const Image& img, const Rect2& r, const Color& color) {
    return test_support::count_pixels(img, r, color, 0.08f);
}

class PreguntaPantallaTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override { open_gui_window("pregunta", SIZE); }

    Image draw() { return draw_frame(); }
};

}  // namespace

// At two interface scales: the dialog lands where its controls' rectangles say, times the scale.
TEST_F(PreguntaPantallaTest, TheQuestionShowsAWoodPanelWithAGoldBorderOverAVeiledScreen) {
    for (const float escala : {1.0f, 1.25f}) {
        SCOPED_TRACE(escala);
        Theme::reset_default();
        _gui.reset();
        _tree = std::make_unique<SceneTree>();
        _gui = std::make_unique<WindowedGui>(*_tree);
        _gui->set_window_size(SIZE);
        _gui->set_content_scale(escala);

        auto* estilo = static_cast<Estilo*>(_tree->root()->add_child(std::make_unique<Estilo>()));
        auto* pantalla = _tree->root()->add_child<ColorRect>(PANTALLA);
        pantalla->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        estilo->preguntar("¿Borrar el personaje?", "Se perderá para siempre, con todo su equipo.",
                          {{Variant("Cancelar"), {}, ""}, {Variant("Borrar"), {}, "peligro"}});
        draw();
        Image shot = draw();
        ASSERT_EQ(shot.get_width(), SIZE.x);

        // Optionally kept for a look: TOLVANE_CAPTURAS names a folder.
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            EXPECT_TRUE(
                shot.save_png("user://pregunta_" + std::to_string(int(escala * 100)) + ".png"));
        }

        Node* capa = _tree->root()->find_child("Pregunta", false);
        ASSERT_NE(capa, nullptr);
        // Canvas rectangles to window pixels.
        auto px = [escala](Node* n) {
            const Rect2 r = static_cast<Control*>(n)->get_global_rect();
            return Rect2(r.position * escala, r.size * escala);
        };
        const Rect2 ventana = px(capa->find_child("Ventana"));
        const Rect2 texto = px(capa->find_child("Texto"));
        const Rect2 titulo = px(capa->find_child("Titulo"));
        EXPECT_NEAR(ventana.size.x, (460.0f + 28.0f) * escala, 2.0f);
        EXPECT_NEAR(ventana.position.x + ventana.size.x / 2, SIZE.x / 2, 2.0f);

        // Outside the window the screen shows through the veil.
        const Color velado = sobre(Estilo::VELO, PANTALLA);
        EXPECT_TRUE(parece(shot, 10, 10, velado));
        EXPECT_TRUE(parece(shot, SIZE.x - 10, SIZE.y - 10, velado));
        EXPECT_LT(shot.get_pixel(10, 10).b, PANTALLA.b - 0.2f) << "the veil darkens the screen";
        EXPECT_TRUE(
            parece(shot, int(ventana.position.x) - 20, int(ventana.position.y) + 20, velado))
            << "nothing is drawn beside the window";

        // The panel: wood inside, gold on its edges at mid-height (clear of the rounded corners).
        const Color madera = sobre(Estilo::MADERA, velado);
        const int medio = int(ventana.position.y + ventana.size.y / 2);
        const int borde = int(2 * escala);
        EXPECT_TRUE(parece(shot, int(ventana.position.x) + borde + 4, medio, madera));
        EXPECT_TRUE(parece(shot, int(ventana.end().x) - borde - 4, medio, madera));
        EXPECT_TRUE(parece(shot, int(ventana.position.x) + 1, medio, Estilo::ORO));
        EXPECT_TRUE(parece(shot, int(ventana.end().x) - 2, medio, Estilo::ORO));
        EXPECT_TRUE(parece(shot, int(ventana.position.x + ventana.size.x / 2),
                           int(ventana.position.y) + 1, Estilo::ORO));
        EXPECT_TRUE(parece(shot, int(ventana.position.x + ventana.size.x / 2),
                           int(ventana.end().y) - 2, Estilo::ORO));

        // Text is drawn where the labels are, in their colours, and not around them.
        EXPECT_GT(distintos(shot, texto, madera), 80) << "the body text";
        EXPECT_GT(cuantos(shot, texto, Estilo::PERGAMINO), 20) << "the body text in parchment";
        EXPECT_GT(distintos(shot, titulo, madera), 80) << "the title";
        EXPECT_GT(cuantos(shot, titulo, Estilo::ORO), 20) << "the title in gold";
        const Rect2 margen({ventana.position.x + borde + 2, ventana.position.y + 14 * escala},
                           {8, ventana.size.y - 28 * escala});
        EXPECT_EQ(distintos(shot, margen, madera), 0) << "the panel's margin is plain wood";

        // The danger button is red.
        auto* fila = capa->find_child("Botones");
        const Rect2 borrar = px(fila->get_child(1));
        const Vector2 c = borrar.position + Vector2(6 * escala, borrar.size.y / 2);
        EXPECT_TRUE(parece(shot, int(c.x), int(c.y), Estilo::PELIGRO));
    }
}
