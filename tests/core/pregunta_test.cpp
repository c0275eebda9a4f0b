// The modal question: its layer and veil, its pieces, its buttons and what each answer passes;
// and the styled check box.

#include <gtest/gtest.h>

#include <optional>

#include "core/estilo.h"
#include "core/sonido.h"
#include "engine/core/log.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/check_box.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/io/image.h"
#include "tests/core/estilo_fixture.h"

using engine::Color;
using engine::Variant;
using tolvane::Estilo;

namespace {

// Gathers the open questions among the root's direct children. rfind with position 0 is a prefix
// test, so a layer whose name merely starts with "Pregunta" counts too. The order is that of the
// children, which is why the tests read index 0 as the oldest question. A layer queued for
// deletion is still listed until the frame that removes it.
std::vector<engine::CanvasLayer*> dialogos(engine::SceneTree& tree) {
    std::vector<engine::CanvasLayer*> out;
    for (engine::Node* n : tree.root()->get_children())
        if (auto* c = dynamic_cast<engine::CanvasLayer*>(n);
            c && c->get_name().rfind("Pregunta", 0) == 0)
            out.push_back(c);
    return out;
}

// Needs a dialog that has a "Botones" node whose children are all buttons, since neither the
// lookup nor the cast is checked. The buttons come back in child order, so an index here matches
// the position of the option given to preguntar.
std::vector<engine::Button*> botones(engine::Node* dialogo) {
    std::vector<engine::Button*> out;
    for (engine::Node* n : dialogo->find_child("Botones")->get_children())
        out.push_back(static_cast<engine::Button*>(n));
    return out;
}

}  // namespace

class PreguntaTest : public EstiloFixture {
protected:
    // An action bound to the test's owner node that keeps what it receives.
    Estilo::Accion guarda(std::optional<Variant>& recibido) {
        // The action writes through a reference, so the optional must outlive the last press. An
        // optional left empty means the action never ran, which differs from one holding a null
        // Variant.
        return Estilo::Accion(duenho(), [&recibido](const Variant& v) { recibido = v; });
    }
    // Added to the tree on first request and then shared by the actions of the test, so they all
    // stay alive together.
    engine::Node* duenho() {
        if (!_duenho) _duenho = add<engine::Node>("Duenho");
        return _duenho;
    }
    // A test that calls SetUp again and needs an owner must clear this first, or duenho() would
    // hand out the node of the previous round.
    engine::Node* _duenho = nullptr;
};

TEST_F(PreguntaTest, BuildsAVeiledCentredWindowOnItsOwnLayer) {
    for (const bool tactil : {false, true}) {
        SCOPED_TRACE(tactil ? "touch" : "desktop");
        // Each mode gets its own SetUp and TearDown, since the layout is chosen by the arguments
        // given to start. A failed ASSERT returns from the whole body, so the second mode is then
        // not run.
        SetUp();
        // A phone's screen: wide enough for the touch layout's column at its scale.
        if (tactil) engine::Display::get()->set_size({1600, 900});
        Estilo* e =
            start(tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        auto* pantalla = add<engine::Control>("Pantalla");
        // An option is a label, an action and a style word. The action can stay empty here because
        // nothing is pressed.
        e->preguntar("¿Borrar?", "Se perderá para siempre.", {{Variant("Sí"), {}, "peligro"}});
        frame();
        auto capas = dialogos(*tree);
        ASSERT_EQ(capas.size(), 1u);
        engine::CanvasLayer* capa = capas[0];
        EXPECT_EQ(capa->get_layer(), 110);
        EXPECT_EQ(capa->get_parent(), tree->root()) << "under the root, not under the caller";
        EXPECT_FALSE(pantalla->is_ancestor_of(capa));

        auto* velo = dynamic_cast<engine::ColorRect*>(capa->find_child("Velo"));
        ASSERT_NE(velo, nullptr);
        EXPECT_EQ(velo->get_color(), Estilo::VELO);
        // The filter makes the veil take the clicks itself; TheVeilStopsClicksBelow checks the
        // effect.
        EXPECT_EQ(velo->get_mouse_filter(), engine::Control::MOUSE_FILTER_STOP);
        // Sizes are compared with the canvas rather than the display, because the touch layout has
        // a scale of its own.
        const engine::Vector2 lienzo = gui->get_canvas_size();
        EXPECT_EQ(velo->get_size(), lienzo);

        auto* ventana = dynamic_cast<engine::PanelContainer*>(capa->find_child("Ventana"));
        ASSERT_NE(ventana, nullptr);
        auto caja = std::dynamic_pointer_cast<const engine::StyleBoxFlat>(
            ventana->get_theme_stylebox("panel"));
        // The cast gives null for any box that is not flat, and the colours below could not be
        // read from it.
        ASSERT_TRUE(caja);
        EXPECT_EQ(caja->bg_color, Estilo::MADERA);
        EXPECT_EQ(caja->border_color, Estilo::ORO);
        EXPECT_EQ(caja->shadow_size, 10);
        // Centred on the canvas, at least the column's width plus the panel's margins.
        const engine::Rect2 r = ventana->get_global_rect();
        EXPECT_NEAR(r.position.x + r.size.x / 2, lienzo.x / 2, 1.0f);
        EXPECT_NEAR(r.position.y + r.size.y / 2, lienzo.y / 2, 1.0f);
        // The least width is 460 + 28 = 488 on a desktop and 620 + 28 = 648 on touch. It is a
        // lower bound, as wide contents may stretch the window.
        EXPECT_GE(r.size.x, (tactil ? 620.0f : 460.0f) + 28.0f);

        auto* titulo = dynamic_cast<engine::Label*>(capa->find_child("Titulo"));
        ASSERT_NE(titulo, nullptr);
        EXPECT_EQ(titulo->get_text(), "¿Borrar?");
        EXPECT_EQ(titulo->get_theme_font_size("font_size"), tactil ? 28 : 24);
        EXPECT_EQ(titulo->get_horizontal_alignment(), engine::HORIZONTAL_ALIGNMENT_CENTER);
        auto* texto = dynamic_cast<engine::Label*>(capa->find_child("Texto"));
        ASSERT_NE(texto, nullptr);
        EXPECT_EQ(texto->get_autowrap_mode(), engine::AUTOWRAP_WORD);
        EXPECT_EQ(texto->get_horizontal_alignment(), engine::HORIZONTAL_ALIGNMENT_CENTER);
        EXPECT_EQ(texto->get_theme_font_size("font_size"), tactil ? 22 : 17);
        // No hint and no box label were passed, so these two pieces must not exist at all, not
        // just be hidden.
        EXPECT_EQ(capa->find_child("Campo"), nullptr);
        EXPECT_EQ(capa->find_child("Casilla"), nullptr);
        TearDown();
    }
}

// An empty text leaves the label out of the tree. No frame runs before the lookup, so this also
// needs preguntar to have built the dialog by the time it returns.
TEST_F(PreguntaTest, NoBodyWithoutText) {
    Estilo* e = start();
    e->preguntar("Salir", "", {{Variant("Vale"), {}, ""}});
    EXPECT_EQ(dialogos(*tree)[0]->find_child("Texto"), nullptr);
}

// A long text wraps at words inside the column instead of widening the window.
TEST_F(PreguntaTest, ALongTextWrapsInsideTheColumn) {
    Estilo* e = start();
    std::string largo;
    // Forty words of eight characters with their spaces make 320 characters, far too many for one
    // line of the column, with a place to break after every word.
    for (int i = 0; i < 40; ++i) largo += "palabra ";
    e->preguntar("Aviso", largo, {{Variant("Vale"), {}, ""}});
    // The height of a wrapped label depends on the width the column gives it, so two frames are
    // allowed for the layout to settle.
    frame();
    frame();
    engine::CanvasLayer* capa = dialogos(*tree)[0];
    auto* ventana = static_cast<engine::Control*>(capa->find_child("Ventana"));
    auto* texto = static_cast<engine::Label*>(capa->find_child("Texto"));
    // Here the width must be the 488 of the column and margins itself, not just at least that:
    // this is what fails if the text pushes the window wider.
    EXPECT_NEAR(ventana->get_size().x, 460.0f + 28.0f, 0.5f);
    EXPECT_GT(texto->get_size().y, 3.0f * 17.0f) << "several lines";
    EXPECT_LE(texto->get_global_rect().end().x, ventana->get_global_rect().end().x);
}

// Checks text, style, size, order and spacing of the row in both modes. The three labels are a
// string, an integer and a fraction, and must read "1", "2" and "2.5".
TEST_F(PreguntaTest, ButtonsInOrderWithTheirStyles) {
    for (const bool tactil : {false, true}) {
        SetUp();
        if (tactil) engine::Display::get()->set_size({1600, 900});
        Estilo* e =
            start(tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        // Labels of any kind are shown as text; an unknown style word gives the plain button.
        e->preguntar("Ranura", "",
                     {{Variant("1"), {}, "principal"},
                      {Variant(int64_t(2)), {}, "peligro"},
                      {Variant(2.5), {}, "raro"}});
        frame();
        auto bs = botones(dialogos(*tree)[0]);
        ASSERT_EQ(bs.size(), 3u);
        const char* textos[] = {"1", "2", "2.5"};
        const char* variantes[] = {"BotonPrincipal", "BotonPeligro", ""};
        for (size_t i = 0; i < bs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bs[i]->get_text(), textos[i]);
            EXPECT_EQ(bs[i]->get_theme_type_variation(), variantes[i]);
            // The touch minimum is larger both ways, 210 by 58 against 150 by 42.
            EXPECT_EQ(bs[i]->get_custom_minimum_size(),
                      engine::Vector2(tactil ? 210.0f : 150.0f, tactil ? 58.0f : 42.0f));
            EXPECT_EQ(bs[i]->get_focus_mode(), engine::Control::FOCUS_NONE);
            // The first button has no neighbour to its left, so the comparison starts with the
            // second.
            if (i > 0) {
                EXPECT_GT(bs[i]->get_global_position().x, bs[i - 1]->get_global_position().x);
            }
        }
        // The row is centred in the window.
        auto* fila = static_cast<engine::Control*>(dialogos(*tree)[0]->find_child("Botones"));
        // Centred means that the free space before the first button equals that after the last. On
        // a desktop three buttons of 150 and two gaps of 18 need at least 486 pixels, more than
        // the column's 460, so the gaps are compared with each other and not with a fixed number.
        const float izquierda = bs.front()->get_global_position().x - fila->get_global_position().x;
        const float derecha =
            fila->get_global_rect().end().x - bs.back()->get_global_rect().end().x;
        EXPECT_NEAR(izquierda, derecha, 1.0f);
        EXPECT_NEAR(bs[1]->get_global_position().x - bs[0]->get_global_rect().end().x, 18.0f, 0.5f);
        TearDown();
    }
}

// What the pressed button's action receives, for each kind of dialog.
TEST_F(PreguntaTest, EachAnswerPassesWhatTheDialogHolds) {
    // One row is one dialog, what the player does in it and the answer expected. The rows fix an
    // order of precedence: with a field the answer is its text, even if empty; without one, a box
    // answers true or false; with neither, the answer is a null Variant.
    struct Caso {
        const char* nombre;
        // These go to preguntar as they are. A non-empty pista asks for the field and a non-empty
        // casilla for the box; inicial is the field's starting text.
        std::string pista, inicial, casilla;
        std::string escrito;  // typed into the field
        bool marcar;          // tick the box
        Variant espera;
    } casos[] = {
        {"plain", "", "", "", "", false, Variant()},
        {"typed", "Dirección", "", "", "ws://otro", false, Variant("ws://otro")},
        {"empty field", "Dirección", "", "", "", false, Variant("")},
        {"initial untouched", "Dirección", "ws://inicial", "", "", false, Variant("ws://inicial")},
        {"box left empty", "", "", "No volver a mostrar este mensaje", "", false, Variant(false)},
        {"box ticked", "", "", "No volver a mostrar este mensaje", "", true, Variant(true)},
        {"field and box: the text only", "Nombre", "Ana", "Recordar", "", true, Variant("Ana")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        // The owner cached in the round before must not be reused, so guarda adds a new one to
        // this round's tree.
        _duenho = nullptr;
        Estilo* e = start();
        std::optional<Variant> recibido;
        e->preguntar("Pregunta", "", {{Variant("OK"), guarda(recibido), "principal"}}, c.pista,
                     c.inicial, c.casilla);
        frame();
        engine::CanvasLayer* capa = dialogos(*tree)[0];
        auto* campo = dynamic_cast<engine::LineEdit*>(capa->find_child("Campo"));
        EXPECT_EQ(campo != nullptr, !c.pista.empty());
        if (campo) {
            EXPECT_EQ(campo->get_placeholder(), c.pista);
            EXPECT_EQ(campo->get_text(), c.inicial);
            EXPECT_GE(campo->get_size().y, 42.0f);
            if (!c.escrito.empty()) {
                click(centre(campo));
                type(c.escrito);
            }
        }
        auto* casilla = dynamic_cast<engine::CheckBox*>(capa->find_child("Casilla"));
        EXPECT_EQ(casilla != nullptr, !c.casilla.empty());
        if (casilla) {
            EXPECT_EQ(casilla->get_text(), c.casilla);
            EXPECT_FALSE(casilla->is_pressed());
            EXPECT_EQ(casilla->get_h_size_flags(), engine::Control::SIZE_SHRINK_CENTER);
            if (c.marcar) click(centre(casilla));
        }
        // No frame passes between the click and the check, so the action must run during the press
        // itself. In the last row the box is ticked, yet the answer is "Ana" and the tick is not
        // passed on.
        click(centre(botones(capa)[0]));
        // Stops before the optional is read if the action never ran.
        ASSERT_TRUE(recibido.has_value());
        EXPECT_EQ(*recibido, c.espera);
        TearDown();
    }
}

// The first action asks the second question while its own press is still being handled. Both
// lambdas capture by reference, and the inner one reaches the test's own counter, so it stays
// valid after the first dialog and its action are gone.
TEST_F(PreguntaTest, APressRemovesTheDialogAtTheEndOfTheFrameAndTheActionMayAskAgain) {
    Estilo* e = start();
    int segundas = 0;
    e->preguntar(
        "Primera", "",
        {{Variant("Seguir"),
          Estilo::Accion(duenho(),
                         [&](const Variant&) {
                             e->preguntar(
                                 "Segunda", "",
                                 {{Variant("Vale"),
                                   Estilo::Accion(duenho(), [&](const Variant&) { ++segundas; }),
                                   ""}});
                         }),
          ""}});
    frame();
    engine::CanvasLayer* primera = dialogos(*tree)[0];
    click(centre(botones(primera)[0]));
    // The new question is already there while the old one waits for the end of the frame.
    ASSERT_EQ(dialogos(*tree).size(), 2u);
    EXPECT_TRUE(primera->is_queued_for_deletion());
    // This frame deletes the first layer, so the pointer to it must not be used from here on.
    frame();
    auto quedan = dialogos(*tree);
    ASSERT_EQ(quedan.size(), 1u);
    EXPECT_EQ(static_cast<engine::Label*>(quedan[0]->find_child("Titulo"))->get_text(), "Segunda");
    click(centre(botones(quedan[0])[0]));
    frame();
    EXPECT_EQ(segundas, 1);
    EXPECT_TRUE(dialogos(*tree).empty());
}

// An action counts as live only while the node it is bound to exists. Both ways of lacking one are
// tried, an owner that was freed and an empty action, and in both the press must still close the
// dialog.
TEST_F(PreguntaTest, AButtonWithoutALiveActionOnlyCloses) {
    Estilo* e = start();
    int llamadas = 0;
    auto* ventana = add<engine::Node>("VentanaQuePregunta");
    e->preguntar("¿Seguro?", "",
                 {{Variant("Sí"), Estilo::Accion(ventana, [&](const Variant&) { ++llamadas; }), ""},
                  {Variant("No"), {}, ""}});
    frame();
    // The deletion takes effect in the frame that follows. The dialog outlives the window because
    // it hangs from the root.
    ventana->queue_free();  // the window that asked closed meanwhile
    frame();
    engine::CanvasLayer* capa = dialogos(*tree)[0];
    click(centre(botones(capa)[0]));
    frame();
    EXPECT_EQ(llamadas, 0);
    EXPECT_TRUE(dialogos(*tree).empty());

    e->preguntar("Otra", "", {{Variant("No"), {}, ""}});
    frame();
    click(centre(botones(dialogos(*tree)[0])[0]));
    frame();
    EXPECT_TRUE(dialogos(*tree).empty());
}

// Neither Enter nor Escape may answer or close the question, even with the focus in its field.
TEST_F(PreguntaTest, OnlyAButtonAnswers) {
    Estilo* e = start();
    std::optional<Variant> recibido;
    e->preguntar("Servidor", "", {{Variant("Usar"), guarda(recibido), ""}}, "ws://…");
    frame();
    auto* campo = static_cast<engine::LineEdit*>(dialogos(*tree)[0]->find_child("Campo"));
    // On a desktop the field has the focus once the dialog is built.
    EXPECT_TRUE(campo->has_focus());
    // Goes to the field without a click, thanks to the focus checked above.
    type("x");
    key(engine::Key::ENTER);
    key(engine::Key::ESCAPE);
    frame();
    EXPECT_FALSE(recibido.has_value());
    ASSERT_EQ(dialogos(*tree).size(), 1u);
    // A second press in the same frame answers nothing more.
    int veces = 0;
    e->preguntar("Doble", "",
                 {{Variant("Sí"), Estilo::Accion(duenho(), [&](const Variant&) { ++veces; }), ""}});
    frame();
    // The first question is still open on purpose, so the new one is at index 1.
    engine::Button* si = botones(dialogos(*tree)[1])[0];
    // press() is called directly so that both presses fall in one frame, while the dialog already
    // answered is still in the tree.
    si->press();
    si->press();
    EXPECT_EQ(veces, 1);
}

// The dialog has both a field and a box, and two frames pass so that a focus taken late would show
// too. The box must be as tall as a touch button, 58 pixels.
TEST_F(PreguntaTest, OnTouchNothingTakesTheFocus) {
    Estilo* e = start({"--tactil"});
    e->preguntar("Nombre", "", {{Variant("OK"), {}, ""}}, "Nombre", "", "Recordar");
    frame();
    frame();
    engine::CanvasLayer* capa = dialogos(*tree)[0];
    EXPECT_FALSE(static_cast<engine::LineEdit*>(capa->find_child("Campo"))->has_focus());
    EXPECT_EQ(gui->get_focus_owner(), nullptr);
    EXPECT_EQ(
        static_cast<engine::Control*>(capa->find_child("Casilla"))->get_custom_minimum_size().y,
        58.0f);
}

// The button below covers x from 10 to 110 and y from 10 to 50, so the click at 40, 30 would hit
// it if the veil let it through. The question must also remain, as a click on the veil does not
// dismiss it.
TEST_F(PreguntaTest, TheVeilStopsClicksBelow) {
    Estilo* e = start();
    auto* debajo = add<engine::Button>("Debajo");
    debajo->set_position({10, 10});
    debajo->set_size({100, 40});
    int pulsado = 0;
    debajo->pressed.connect(debajo, [&] { ++pulsado; });
    e->preguntar("Modal", "", {{Variant("OK"), {}, ""}});
    frame();
    click({40, 30});
    EXPECT_EQ(pulsado, 0);
    EXPECT_EQ(dialogos(*tree).size(), 1u);
}

// Each question keeps its own action: answering B must leave A open and unanswered. Both have the
// same shape, so their buttons lie over each other and the click also proves which one is on top.
TEST_F(PreguntaTest, TwoQuestionsStackAndAreAnsweredApart) {
    Estilo* e = start();
    std::optional<Variant> a, b;
    e->preguntar("A", "", {{Variant("a"), guarda(a), ""}});
    e->preguntar("B", "", {{Variant("b"), guarda(b), ""}});
    frame();
    auto capas = dialogos(*tree);
    ASSERT_EQ(capas.size(), 2u);
    // The later one is drawn above: a click at the centre reaches its button.
    click(centre(botones(capas[1])[0]));
    frame();
    EXPECT_TRUE(b.has_value());
    EXPECT_FALSE(a.has_value());
    ASSERT_EQ(dialogos(*tree).size(), 1u);
    // With B removed, A is the only question left and has moved to index 0.
    click(centre(botones(dialogos(*tree)[0])[0]));
    EXPECT_TRUE(a.has_value());
}

// Its buttons click like every other button of the interface.
TEST_F(PreguntaTest, EveryButtonClicks) {
    Estilo* e = start({"--diag-sonido"});
    tree->root()->add_child(std::make_unique<tolvane::Sonido>());
    engine::LogCapture log;
    e->preguntar("¿Salir?", "", {{Variant("Sí"), {}, "peligro"}, {Variant("No"), {}, ""}});
    frame();
    click(centre(botones(dialogos(*tree)[0])[1]));
    EXPECT_EQ(log.count("[Sonido] clic -4.0 dB"), 1u);
}

TEST_F(PreguntaTest, CheckBoxLooksAndPictures) {
    for (const bool tactil : {false, true}) {
        SCOPED_TRACE(tactil ? "touch" : "desktop");
        SetUp();
        Estilo* e =
            start(tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        // The root takes the box over, and the pointer that add_child returns is used for the
        // checks.
        auto* c =
            static_cast<engine::CheckBox*>(tree->root()->add_child(e->casilla_marcar("Recordar")));
        EXPECT_EQ(c->get_text(), "Recordar");
        EXPECT_EQ(c->get_focus_mode(), engine::Control::FOCUS_NONE);
        EXPECT_EQ(c->get_theme_font_size("font_size"), tactil ? 20 : 15);
        EXPECT_EQ(c->get_theme_color("font_color"), Estilo::TENUE);
        EXPECT_EQ(c->get_theme_color("font_hover_color"), Estilo::PERGAMINO);
        EXPECT_EQ(c->get_theme_color("font_pressed_color"), Estilo::PERGAMINO);
        EXPECT_EQ(c->get_theme_color("font_disabled_color"), Estilo::TENUE.with_alpha(0.45f));

        const int lado = tactil ? 30 : 22;
        // One row per icon name of the theme. The disabled pictures are the same drawing with
        // every alpha multiplied by 0.4, so their inside has 0.9 * 0.4 = 0.36.
        struct Imagen {
            const char* nombre;
            bool marcada;
            float opacidad;
        } imagenes[] = {{"unchecked", false, 1.0f},
                        {"checked", true, 1.0f},
                        {"unchecked_disabled", false, 0.4f},
                        {"checked_disabled", true, 0.4f}};
        const Color fondo(0.08f, 0.06f, 0.05f, 0.9f);
        for (const Imagen& im : imagenes) {
            SCOPED_TRACE(im.nombre);
            engine::TextureRef t = c->get_theme_icon(im.nombre);
            ASSERT_NE(t, nullptr);
            const engine::Image& img = t->get_image();
            // The exact size is asserted first because the pixels below are picked by coordinates
            // that depend on it.
            ASSERT_EQ(img.get_width(), lado);
            ASSERT_EQ(img.get_height(), lado);
            // Alpha is compared as well, which is what tells a disabled picture from an enabled
            // one. The tolerance of 0.01 is wider than one step of an 8-bit channel, about 0.004.
            auto cerca = [](const Color& a, const Color& b) {
                return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f &&
                       std::abs(a.b - b.b) < 0.01f && std::abs(a.a - b.a) < 0.01f;
            };
            // A frame two pixels thick, then the dark inside.
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                     {0, 0}, {1, lado / 2}, {lado - 2, 5}, {7, lado - 1}})
                EXPECT_TRUE(cerca(img.get_pixel(x, y), Estilo::ORO.with_alpha(im.opacidad)))
                    << x << "," << y;
            // In the 22 pixel picture the frame takes columns and rows 0, 1, 20 and 21, so the
            // inside runs from 2 to 19 and these two samples are its opposite corners.
            EXPECT_TRUE(cerca(img.get_pixel(2, 2), fondo.with_alpha(0.9f * im.opacidad)));
            EXPECT_TRUE(
                cerca(img.get_pixel(lado - 3, lado - 3), fondo.with_alpha(0.9f * im.opacidad)));
            // The tick passes through its corner point and its ends; it never touches the top left.
            const int px = int(0.42f * lado), py = int(0.72f * lado);
            const Color tinta = Estilo::ORO_CLARO.with_alpha(im.opacidad);
            // Comparing with marcada checks both directions: the tick's colour must be there in
            // the checked pictures and absent from the others.
            EXPECT_EQ(cerca(img.get_pixel(px, py), tinta), im.marcada);
            EXPECT_EQ(cerca(img.get_pixel(int(0.8f * lado), int(0.28f * lado)), tinta), im.marcada);
            // One pixel left of the tick's end point: for side 22 that point is 4, 11 and the
            // sample 3, 11. A line one pixel thick would miss it.
            EXPECT_EQ(cerca(img.get_pixel(int(0.22f * lado) - 1, int(0.52f * lado)), tinta),
                      im.marcada)
                << "a stamp is three pixels wide";
            EXPECT_FALSE(cerca(img.get_pixel(5, 5), tinta));
        }
        TearDown();
    }
}
