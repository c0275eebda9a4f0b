// The style kit in a real window: a screen built from the kit with a question over it, the icon
// buttons, and the touch layout's text bar over a focused field. Checked for what each shows,
// not pixel by pixel; TOLVANE_CAPTURAS names a folder to keep the pictures in for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/boton_icono.h"
#include "core/estilo.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/teclado.h"
#include "engine/core/clock.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/check_box.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/gui.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/theme.h"
#include "engine/input/input_event.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"
#include "tests/support/test_env.h"

using namespace engine;
using tolvane::BotonIcono;
using tolvane::Estilo;

namespace {

// In window pixels. At a scale of 1.45 the canvas is only about 706 by 441 units, and control
// positions are given in those units.
constexpr Vector2i SIZE{1024, 640};
// Opaque, and used twice: as the backdrop behind the controls and as the base from which the
// veiled colour is worked out.
const Color FONDO(0.12f, 0.16f, 0.22f);

float distancia(const Color& a, const Color& b) {
    return test_support::color_distance(a, b);
}

// Pixels of a rectangle close to a colour.
int cuantos(const Image& img, const Rect2& r, const Color& color, float tol = 0.08f) {
    // The tolerance is a colour distance. Callers tighten it to tell near shades apart, such as
    // gold and light gold, and loosen it for text, whose edges blend into what lies behind.
    return test_support::count_pixels(img, r, color, tol);
}

// Each test calls start() to build the client's services, adds its controls, and draws at least
// twice: once to let the layout settle, then again for the picture it checks. The tree and the
// interface come from the base class; _escala is the bridge between canvas units and window
// pixels.
class EstiloPantallaTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override {
        // User files go to a temporary folder, so a run neither reads nor changes a player's own
        // settings; resources come from the source tree.
        Paths::set_user_root(user.path());
        Paths::set_res_root(test_support::source_dir() / "assets");
        // Translations and locale are shared by the whole process. Clearing them and choosing
        // Spanish, the language of the source texts, shows the labels as they are written here.
        TranslationServer::clear();
        TranslationServer::set_locale("es");
        open_gui_window("estilo", SIZE);
    }
    void TearDown() override {
        GuiWindowTest::TearDown();
        // Arguments are process-wide too: left in place, "--tactil" would put the next test in
        // touch mode.
        OS::set_args_for_test({});
    }

    // The client's first services under these options; the interface at the scale they ask for.
    Estilo* start(std::vector<std::string> opts, float escala) {
        // GameConfig reads only what follows the separator, so {"--tactil"} has to become {"--",
        // "--tactil"}.
        std::vector<std::string> all = {"--"};
        all.insert(all.end(), opts.begin(), opts.end());
        OS::set_args_for_test(all);
        _tree->root()->add_child(std::make_unique<tolvane::GameConfig>());
        _tree->root()->add_child(std::make_unique<tolvane::I18n>());
        // Comes after GameConfig is added, since its startup sets a content scale as well and this
        // test's value has to be the last. _escala keeps the same number for px() and mover().
        _gui->set_content_scale(escala);
        _escala = escala;
        // Added before any of the test's own controls, so they are drawn over it.
        auto* fondo = _tree->root()->add_child<ColorRect>(FONDO);
        fondo->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        // The tree owns the Estilo; the pointer returned is good only while the tree lives.
        return static_cast<Estilo*>(_tree->root()->add_child(std::make_unique<Estilo>()));
    }

    Image draw(const std::string& nombre) {
        Image shot = draw_frame(2);
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            EXPECT_TRUE(shot.save_png("user://" + nombre + ".png"));
            Paths::set_user_root(user.path());
        }
        return shot;
    }
    // A control's rectangle in window pixels.
    Rect2 px(const Node* n) const {
        // The node must be a Control, as the cast does not check it. A field 420 units wide at
        // scale 1.45 covers 609 pixels.
        const Rect2 r = static_cast<const Control*>(n)->get_global_rect();
        return {r.position * _escala, r.size * _escala};
    }
    void mover(Vector2 canvas) {
        InputEventMouseMotion e;
        // Input arrives in window pixels, so the canvas point is scaled up the same way px()
        // scales rectangles.
        e.position = canvas * _escala;
        _tree->deliver_input(e);
    }

    test_support::TempDir user;
    float _escala = 1.0f;
};

}  // namespace

// A window of the kit's pieces with a question over it: the field has the focus (gold border),
// the check box shows its gold frame, and the window below is veiled.
TEST_F(EstiloPantallaTest, AQuestionWithAFieldAndABoxOverAWindowOfTheKit) {
    if (!_renderer) return;
    Estilo* e = start({}, 1.0f);
    auto* ventana = _tree->root()->add_child<PanelContainer>();
    ventana->set_position({24, 24});
    auto* col = ventana->add_child<VBoxContainer>();
    auto* cabeza = col->add_child<HBoxContainer>();
    auto* titulo = static_cast<Label*>(cabeza->add_child(e->titulo("Inventario")));
    titulo->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    cabeza->add_child(e->boton_cerrar({}));
    auto* fila = col->add_child<HBoxContainer>();
    fila->add_child<Button>("Normal");
    fila->add_child(e->principal(std::make_unique<Button>("Entrar")));
    fila->add_child(e->peligro(std::make_unique<Button>("Borrar")));
    fila->add_child<Button>("Apagado")->set_disabled(true);
    col->add_child<LineEdit>()->set_placeholder("Nombre");
    col->add_child(e->casilla_marcar("Recordar"));
    // After the buttons come the field's hint, its initial text and the label of the check box.
    // The third item of each button picks its style, and an empty one leaves it plain.
    e->preguntar("Servidor", "Escribe la dirección del servidor de juego.",
                 {{Variant("Cancelar"), {}, ""}, {Variant("Usar"), {}, "principal"}},
                 "ws://servidor:puerto", "ws://localhost:8080", "No volver a mostrar este mensaje");
    draw("pregunta_prep");
    Node* capa = _tree->root()->find_child("Pregunta", false);
    ASSERT_NE(capa, nullptr);
    // Ticked before the picture is taken: the tick and the brighter label checked below appear
    // only in this state.
    static_cast<CheckBox*>(capa->find_child("Casilla"))->set_pressed(true);
    const Image shot = draw("pregunta_campo");

    const Color v = Estilo::VELO;
    // The veil blended over the backdrop, channel by channel: veil * a + backdrop * (1 - a). With
    // an alpha of 0.5, a black veil would turn the backdrop's blue of 0.22 into 0.11.
    const Color velado(v.r * v.a + FONDO.r * (1 - v.a), v.g * v.a + FONDO.g * (1 - v.a),
                       v.b * v.a + FONDO.b * (1 - v.a));
    EXPECT_LT(distancia(shot.get_pixel(10, SIZE.y - 10), velado), 0.03f) << "the screen is veiled";
    const Rect2 campo = px(capa->find_child("Campo"));
    ASSERT_TRUE(static_cast<Control*>(capa->find_child("Campo"))->has_focus());
    // Half way down the left edge, one pixel in, the sample meets the border and stays clear of
    // the corners and the text.
    const int medio = int(campo.position.y + campo.size.y / 2);
    EXPECT_LT(distancia(shot.get_pixel(int(campo.position.x) + 1, medio), Estilo::ORO), 0.08f)
        << "the focused field's border is gold";
    EXPECT_GT(cuantos(shot, campo, Estilo::PERGAMINO, 0.15f), 20) << "the initial text";
    const Rect2 casilla = px(capa->find_child("Casilla"));
    EXPECT_GT(cuantos(shot, casilla, Estilo::ORO), 40) << "the box's gold frame";
    // The tighter tolerance keeps the frame's darker gold from being counted as the tick.
    EXPECT_GT(cuantos(shot, casilla, Estilo::ORO_CLARO, 0.03f), 20) << "its tick";
    EXPECT_GT(cuantos(shot, casilla, Estilo::PERGAMINO, 0.05f), 10)
        << "a ticked box's label lights up";
    // Buttons keep the order they were given in, so child 1 is "Usar". The sample lies six pixels
    // in, past the border and before the label.
    const Rect2 usar = px(capa->find_child("Botones")->get_child(1));
    EXPECT_LT(
        distancia(shot.get_pixel(int(usar.position.x) + 6, int(usar.position.y + usar.size.y / 2)),
                  Color(0.86f, 0.62f, 0.24f)),
        0.08f)
        << "the main button is gold";
}

// A bar of icon buttons: every icon is drawn in parchment, the hovered one in light gold, the
// shortcut in gold in its corner.
TEST_F(EstiloPantallaTest, IconButtonsDrawTheirIcons) {
    if (!_renderer) return;
    start({}, 1.0f);
    auto* barra = _tree->root()->add_child<HBoxContainer>();
    barra->set_position({20, 20});
    std::vector<BotonIcono*> botones;
    // One button for each icon the kit lists, so a new icon is covered without a change here. The
    // checks below use the first two by index.
    for (const std::string& id : Estilo::iconos())
        botones.push_back(barra->add_child<BotonIcono>(id, 56.0, id));
    botones[0]->atajo = "M";
    auto* conTexto = _tree->root()->add_child<BotonIcono>("plus", 48.0);
    conTexto->set_text("      Crear");
    conTexto->set_position({20, 100});
    auto* borrar = _tree->root()->add_child<BotonIcono>("trash", 48.0);
    borrar->color_icono = Color(1.0f, 0.7f, 0.6f);
    borrar->set_position({220, 100});
    // The row gives its buttons their places during this draw; the pointer position computed next
    // depends on them.
    draw("iconos_prep");
    mover(static_cast<Control*>(botones[1])->get_global_rect().position +
          static_cast<Control*>(botones[1])->get_size() * 0.5f);
    const Image shot = draw("iconos");

    for (size_t i = 0; i < botones.size(); ++i) {
        SCOPED_TRACE(botones[i]->icono_id);
        const Color tinta = i == 1 ? Estilo::ORO_CLARO : Estilo::PERGAMINO;
        EXPECT_GT(cuantos(shot, px(botones[i]), tinta, 0.12f), 15);
    }
    // Together with the light gold found above, this shows that the hover colour replaces the
    // parchment and is not just added to it.
    EXPECT_EQ(cuantos(shot, px(botones[1]), Estilo::PERGAMINO, 0.03f), 0)
        << "hovered: no parchment";
    const Rect2 b0 = px(botones[0]);
    // A 15 by 17 box near the bottom right. Starting 20 and 22 pixels before the edges, it ends 5
    // short of both, which keeps the button's border out of the count.
    const Rect2 esquina({b0.end().x - 20, b0.end().y - 22}, {15, 17});
    EXPECT_GT(cuantos(shot, esquina, Estilo::ORO, 0.12f), 4) << "the shortcut";
    EXPECT_GT(cuantos(shot, px(borrar), Color(1.0f, 0.7f, 0.6f), 0.1f), 15);

    // Held there, the button's tooltip shows in the kit's light wood with a gold line.
    for (int i = 0; i < 6; ++i) {
        // Six steps of 0.2 s make 1.2 s with the pointer at rest, long enough for the tooltip. The
        // clock and the frame time advance together so that both agree on the wait.
        Clock::advance(0.2);
        _tree->frame(0.2);
    }
    const Image tip = draw("iconos_pista");
    Control* pista = _gui->get_tooltip();
    ASSERT_NE(pista, nullptr);
    const Rect2 r = px(pista);
    const Color madera_clara(0.25f, 0.18f, 0.12f);
    // The limits grow with the tooltip: at 90 by 30 pixels it needs over 900 of wood, and over 90
    // of gold, more than one line across its width.
    EXPECT_GT(cuantos(tip, r, madera_clara, 0.04f), int(r.size.x * r.size.y / 3)) << "light wood";
    EXPECT_GT(cuantos(tip, r, Estilo::ORO, 0.08f), int(r.size.x)) << "the gold line";
    EXPECT_GT(cuantos(tip, r, Estilo::PERGAMINO, 0.12f), 5) << "its text";
}

// The touch layout at the phone's scale: a focused field shows the bar across the top, with the
// field's hint, its text and the caret, and "OK".
TEST_F(EstiloPantallaTest, TheTextBarMirrorsTheFocusedFieldOnTouch) {
    if (!_renderer) return;
    // The option selects the touch layout, while the scale is passed separately and applied by
    // start().
    Estilo* e = start({"--tactil"}, 1.45f);
    _tree->root()->add_child(std::make_unique<tolvane::Teclado>());
    auto* ventana = _tree->root()->add_child<PanelContainer>();
    ventana->set_position({150, 250});
    auto* col = ventana->add_child<VBoxContainer>();
    col->add_child(e->titulo("Entrar", 28));
    auto* usuario = col->add_child<LineEdit>();
    usuario->set_placeholder("Usuario");
    usuario->set_custom_minimum_size({420, float(e->alto_boton())});
    usuario->set_text("aventurera");
    auto* clave = col->add_child<LineEdit>();
    clave->set_placeholder("Contraseña");
    clave->set_secret(true);
    clave->set_text("secreto");
    col->add_child(e->principal(std::make_unique<Button>("Entrar")));
    draw("teclado_prep");
    usuario->grab_focus();
    usuario->set_caret_column(4);
    const Image shot = draw("teclado");

    auto* bar = tolvane::Teclado::get();
    ASSERT_TRUE(bar->visible());
    const Rect2 panel = px(bar->panel());
    EXPECT_NEAR(panel.position.y, 0.0f, 0.5f);
    EXPECT_NEAR(panel.size.x, float(SIZE.x), 1.0f);
    const Color linea(1.0f, 0.82f, 0.35f);
    const int abajo = int(panel.end().y) - 2;
    // Left, middle and right: the line has to span the whole window, not just the part under the
    // text.
    for (int x : {10, SIZE.x / 2, SIZE.x - 10})
        EXPECT_LT(distancia(shot.get_pixel(x, abajo), linea), 0.08f) << "bottom line at " << x;
    // The border runs along the bottom only.
    const Color fondo(0.05f, 0.06f, 0.09f);
    // The top edge, both sides and a point near the corner: a border on any of those sides would
    // change one of these colours.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{SIZE.x / 2, 0}, {0, 20}, {SIZE.x - 1, 20}, {4, 4}})
        EXPECT_LT(distancia(shot.get_pixel(x, y), fondo), 0.05f)
            << "background at " << x << "," << y;
    // The bar marks the caret with a "|" inside the text: column 4 of "aventurera" falls after
    // "aven".
    EXPECT_EQ(bar->texto()->get_text(), "aven|turera");
    EXPECT_GT(cuantos(shot, px(bar->texto()), Estilo::PERGAMINO, 0.15f), 60) << "the text";
    EXPECT_GT(cuantos(shot, px(bar->pista()), linea, 0.25f), 10) << "the gold hint";
    EXPECT_GT(cuantos(shot, px(bar->boton_ok()), Estilo::BRONCE, 0.05f), 200) << "the OK button";

    // A question's field, tapped: the bar lies above the question's veil.
    e->preguntar("Servidor", "", {{Variant("Usar"), {}, "principal"}}, "ws://servidor:puerto",
                 "ws://localhost:8080", "Recordar");
    draw("teclado_pregunta_prep");
    auto* campo =
        static_cast<LineEdit*>(_tree->root()->find_child("Pregunta", false)->find_child("Campo"));
    // Focus passes from the user name to the question's field, and the bar has to follow it
    // without being opened again.
    campo->grab_focus();
    const Image encima = draw("teclado_pregunta");
    EXPECT_EQ(bar->campo(), campo);
    EXPECT_LT(distancia(encima.get_pixel(4, 4), fondo), 0.05f) << "the bar is not veiled";
    // Uses the height measured before the question appeared, so this also checks that the bar's
    // bottom line has not moved.
    EXPECT_LT(distancia(encima.get_pixel(SIZE.x / 2, abajo), linea), 0.08f);
}
