// The on-screen text bar: which fields it mirrors, what it shows, when it hides, and "OK".

#include "core/teclado.h"

#include <gtest/gtest.h>

#include "engine/gui/box_container.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "tests/core/estilo_fixture.h"

using engine::LineEdit;
using tolvane::Teclado;

// Adds the text bar to a styled tree. Fields must be made after start_teclado() if the bar is to
// follow them, because it hooks them as they enter the tree.
class TecladoTest : public EstiloFixture {
protected:
    Teclado* start_teclado(std::vector<std::string> opts) {
        start(std::move(opts));
        teclado = static_cast<Teclado*>(tree->root()->add_child(std::make_unique<Teclado>()));
        return teclado;
    }
    LineEdit* campo(const std::string& pista = "", bool ignorar = false) {
        auto c = std::make_unique<LineEdit>();
        c->set_placeholder(pista);
        c->set_size({200, 30});
        // Joins the group before entering the tree; a test below covers joining afterwards.
        if (ignorar) c->add_to_group(Teclado::GRUPO_IGNORAR);
        return static_cast<LineEdit*>(tree->root()->add_child(std::move(c)));
    }
    // The bar's text at a moment when the caret mark shows.
    std::string texto_con_caret() {
        while ((engine::Clock::ticks_msec() / 500) % 2 != 0) frame(0.1);
        frame(0.0);
        return teclado->texto()->get_text();
    }

    // Owned by the tree.
    Teclado* teclado = nullptr;
};

// Without the touch option or a mobile platform the node still enters the tree with its layer and
// process mode, but builds no panel and follows no field.
TEST_F(TecladoTest, OnADesktopItDoesNothing) {
    Teclado* t = start_teclado({});
    EXPECT_EQ(t->get_layer(), 120);
    EXPECT_EQ(t->get_process_mode(), engine::Node::PROCESS_MODE_ALWAYS);
    LineEdit* c = campo("Nombre");
    c->grab_focus();
    frame();
    EXPECT_EQ(t->campo(), nullptr);
    EXPECT_EQ(t->panel(), nullptr);
    EXPECT_FALSE(t->visible());
}

TEST_F(TecladoTest, MirrorsTheFocusedFieldWithItsHintAndCaret) {
    Teclado* t = start_teclado({"--tactil", "--idioma=en"});
    ASSERT_NE(t->panel(), nullptr);
    EXPECT_FALSE(t->visible());
    struct Caso {
        std::string pista, texto;
        int caret;
        bool secreto;
        // The hint a field should produce and the text with the caret mark. A field without a hint
        // gets a general one in the chosen language, "Type" in English. A secret field shows one
        // dot per character, so ñandú gives five although it has more bytes, and the caret column
        // counts characters as well.
        std::string pista_vista, espera;
    } casos[] = {
        {"Usuario", "ana", 3, false, "Usuario", "ana|"},
        {"", "hola", 2, false, "Type", "ho|la"},
        {"Contraseña", "ñandú", 1, true, "Contraseña", "•|••••"},
        {"Chat", "", 0, false, "Chat", "|"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.espera);
        LineEdit* f = campo(c.pista);
        f->set_secret(c.secreto);
        f->set_text(c.texto);
        f->grab_focus();
        f->set_caret_column(c.caret);
        EXPECT_EQ(t->campo(), f);
        EXPECT_TRUE(t->visible());
        EXPECT_EQ(t->pista()->get_text(), c.pista_vista);
        EXPECT_EQ(texto_con_caret(), c.espera);
        f->release_focus();
        // Losing focus hides the bar at once, with no frame in between.
        EXPECT_FALSE(t->visible());
        EXPECT_EQ(t->campo(), nullptr);
    }
}

TEST_F(TecladoTest, TheCaretBlinksEveryHalfSecond) {
    start_teclado({"--tactil"});
    LineEdit* f = campo("Nombre");
    f->set_text("ab");
    f->grab_focus();
    f->set_caret_column(2);
    EXPECT_EQ(texto_con_caret(), "ab|");
    // Half a second always lands in the other half of the cycle, wherever in its half the clock
    // stood. A space takes the mark's place while it is off.
    frame(0.5);
    EXPECT_EQ(teclado->texto()->get_text(), "ab ");
    frame(0.5);
    EXPECT_EQ(teclado->texto()->get_text(), "ab|");
}

TEST_F(TecladoTest, TheBarSpansTheTopOfTheScreen) {
    start_teclado({"--tactil"});
    LineEdit* f = campo("Nombre");
    f->grab_focus();
    frame();
    engine::PanelContainer* p = teclado->panel();
    EXPECT_EQ(p->get_global_position(), engine::Vector2(0, 0));
    EXPECT_FLOAT_EQ(p->get_size().x, gui->get_canvas_size().x);
    auto caja =
        std::dynamic_pointer_cast<const engine::StyleBoxFlat>(p->get_theme_stylebox("panel"));
    ASSERT_TRUE(caja);
    EXPECT_EQ(caja->border_width[3], 3);
    EXPECT_EQ(caja->border_width[1], 0);
    EXPECT_EQ(caja->border_color, engine::Color(1.0f, 0.82f, 0.35f));
    EXPECT_EQ(caja->bg_color, engine::Color(0.05f, 0.06f, 0.09f, 0.97f));
    const float margenes[4] = {24, 10, 24, 12};
    for (int lado = 0; lado < 4; ++lado) {
        // Side 3 is the only one with a border, and its margin also differs from that of the
        // opposite side, 12 against 10.
        EXPECT_FLOAT_EQ(caja->get_margin(lado), margenes[lado]) << lado;
        if (lado != 3) {
            EXPECT_EQ(caja->border_width[lado], 0) << lado;
        }
    }
    EXPECT_EQ(teclado->pista()->get_modulate(), engine::Color(1.0f, 0.82f, 0.35f, 0.85f));
    // A text longer than the screen is cut off: the bar and its "OK" stay on screen.
    f->set_text(std::string(300, 'w'));
    frame();
    EXPECT_FLOAT_EQ(p->get_size().x, gui->get_canvas_size().x);
    EXPECT_LE(teclado->boton_ok()->get_global_rect().end().x, gui->get_canvas_size().x);
    EXPECT_EQ(teclado->boton_ok()->get_text(), "  OK  ");
    // A button that took focus would pull it away from the field, and the bar drops its field when
    // focus leaves; "OK" would then have nothing to submit.
    EXPECT_EQ(teclado->boton_ok()->get_focus_mode(), engine::Control::FOCUS_NONE);
    EXPECT_GE(teclado->boton_ok()->get_size().x, 110.0f);
    EXPECT_GE(teclado->boton_ok()->get_size().y, 56.0f);
    EXPECT_EQ(teclado->texto()->get_theme_font_size("font_size"), 28);
    EXPECT_EQ(teclado->pista()->get_theme_font_size("font_size"), 16);
}

TEST_F(TecladoTest, FieldsItLeavesAlone) {
    start_teclado({"--tactil"});
    LineEdit* ignorado = campo("Buscar", true);
    ignorado->grab_focus();
    frame();
    EXPECT_FALSE(teclado->visible());
    // Put in the group only after it entered the tree: still left alone.
    LineEdit* tarde = campo("Filtrar");
    // The group therefore has to be checked when the field takes focus, not only when it is
    // hooked.
    tarde->add_to_group(Teclado::GRUPO_IGNORAR);
    tarde->grab_focus();
    frame();
    EXPECT_FALSE(teclado->visible());

    // Fields made before the bar started are not hooked either.
    teclado->queue_free();
    frame();
    // Made while no bar exists, so nothing hooks it when it enters the tree.
    LineEdit* viejo = campo("Viejo");
    teclado = static_cast<Teclado*>(tree->root()->add_child(std::make_unique<Teclado>()));
    viejo->grab_focus();
    frame();
    EXPECT_FALSE(teclado->visible());
}

TEST_F(TecladoTest, ASecretFieldAsksForThePasswordKeyboard) {
    start_teclado({"--tactil"});
    // Built by hand instead of with campo(), since it has to be secret before it enters the tree.
    // The keyboard type is then right without any focus.
    auto c = std::make_unique<LineEdit>();
    c->set_secret(true);
    auto* secreto = static_cast<LineEdit*>(tree->root()->add_child(std::move(c)));
    EXPECT_EQ(secreto->get_virtual_keyboard_type(), LineEdit::KEYBOARD_TYPE_PASSWORD);
    EXPECT_EQ(campo("x")->get_virtual_keyboard_type(), LineEdit::KEYBOARD_TYPE_DEFAULT);
    // Made secret after it entered the tree: the layout is asked for when it takes focus.
    LineEdit* tarde = campo("Contraseña");
    tarde->set_secret(true);
    tarde->grab_focus();
    EXPECT_EQ(tarde->get_virtual_keyboard_type(), LineEdit::KEYBOARD_TYPE_PASSWORD);
}

TEST_F(TecladoTest, AFieldHiddenOrFreedHidesTheBarOnTheNextFrame) {
    start_teclado({"--tactil"});
    auto* ventana = add<engine::VBoxContainer>();
    auto* f = ventana->add_child<LineEdit>();
    f->grab_focus();
    frame();
    ASSERT_TRUE(teclado->visible());
    // Hides the parent, not the field itself: the bar has to go by whether the field can be seen
    // in the tree. No focus signal is relied on, so it takes a frame to notice.
    ventana->hide();
    frame();
    EXPECT_FALSE(teclado->visible());

    ventana->show();
    // Showing the window again is not enough to bring the bar back; the field must take focus once
    // more.
    f->grab_focus();
    frame();
    ASSERT_TRUE(teclado->visible());
    // Two frames follow: the first carries out the deletion, the second gives the bar a turn with
    // its field gone. It must end with no field instead of a pointer to a freed one.
    ventana->queue_free();
    frame();
    frame();
    EXPECT_FALSE(teclado->visible());
    EXPECT_EQ(teclado->campo(), nullptr);
}

TEST_F(TecladoTest, OkSubmitsTheFieldAsEnterWouldAndEndsTheEditing) {
    start_teclado({"--tactil"});
    LineEdit* f = campo("Mensaje");
    std::vector<std::string> enviados;
    f->text_submitted.connect(f, [&](const std::string& s) { enviados.push_back(s); });
    f->grab_focus();
    type("hola");
    frame();
    // A real click through the interface, so it also shows that the button can be hit and that
    // pressing it leaves the field focused long enough to be submitted.
    click(centre(teclado->boton_ok()));
    EXPECT_EQ(enviados, std::vector<std::string>{"hola"});
    EXPECT_FALSE(f->has_focus());
    EXPECT_FALSE(teclado->visible());

    // A field whose submission closes its window goes with it.
    auto* ventana = add<engine::VBoxContainer>();
    LineEdit* g = ventana->add_child<LineEdit>();
    // queue_free() puts off the deletion, so the field still exists while the press finishes its
    // work after the signal.
    g->text_submitted.connect(g, [ventana](const std::string&) { ventana->queue_free(); });
    g->grab_focus();
    frame();
    teclado->boton_ok()->press();
    frame();
    EXPECT_FALSE(teclado->visible());
    EXPECT_EQ(teclado->campo(), nullptr);
}

// On a desktop build with the touch layout forced the keyboard always counts as open; on a
// phone closing the system keyboard ends the editing.
TEST_F(TecladoTest, ClosingThePhonesKeyboardEndsTheEditing) {
    // Must be set before the bar starts, as this alone, with no touch option, makes it active
    // here.
    engine::OS::set_feature("mobile", true);
    Teclado* t = start_teclado({});
    double altura = 0.0;
    // Replaces the source of the keyboard's height with a local value the test can change between
    // frames.
    t->altura_teclado = [&] { return altura; };
    LineEdit* f = campo("Nombre");
    f->grab_focus();
    frame();
    frame();
    EXPECT_TRUE(t->visible()) << "the keyboard has not risen yet";
    // Only a fall back to 0 after the keyboard has been up counts as closing it. A height of 0
    // just after focus means it is still rising, and ending the editing there would make typing
    // impossible.
    altura = 300.0;
    frame();
    EXPECT_TRUE(t->visible());
    altura = 0.0;
    frame();
    EXPECT_FALSE(f->has_focus());
    EXPECT_FALSE(t->visible());
}

TEST_F(TecladoTest, WithTheTouchLayoutForcedTheBarStaysUntilFocusLeaves) {
    start_teclado({"--tactil"});
    LineEdit* f = campo("Nombre");
    f->grab_focus();
    // Three seconds of frames with no keyboard height to go by; the rule for phones must not apply
    // here.
    for (int i = 0; i < 30; ++i) frame(0.1);
    EXPECT_TRUE(teclado->visible());
    EXPECT_TRUE(f->has_focus());
}

// The question dialog's field on a phone: the bar lies above the dialog's veil, so its "OK"
// takes the tap; submitting does not answer the question, only a dialog button does.
TEST_F(TecladoTest, MirrorsTheQuestionsFieldAboveItsVeil) {
    engine::Display::get()->set_size({1600, 900});
    start_teclado({"--tactil"});
    tolvane::Estilo* e = tolvane::Estilo::get();
    int respuestas = 0;
    // The last two arguments are the hint and the initial text of the dialog's field, which the
    // bar then shows and submits.
    e->preguntar(
        "Servidor", "",
        {{engine::Variant("Usar"),
          tolvane::Estilo::Accion(teclado, [&](const engine::Variant&) { ++respuestas; }), ""}},
        "ws://…", "ws://a");
    frame();
    frame();
    EXPECT_FALSE(teclado->visible()) << "nothing takes focus on touch until a tap";
    auto* f = dynamic_cast<LineEdit*>(tree->root()->find_child("Campo"));
    ASSERT_NE(f, nullptr);
    click(centre(f));
    frame();
    ASSERT_TRUE(teclado->visible());
    EXPECT_EQ(teclado->pista()->get_text(), "ws://…");
    std::vector<std::string> enviados;
    f->text_submitted.connect(f, [&](const std::string& s) { enviados.push_back(s); });
    // The click is aimed at a position, so whatever lies on top there receives it. If the veil
    // were above the bar, nothing would be submitted.
    click(centre(teclado->boton_ok()));
    EXPECT_EQ(enviados, std::vector<std::string>{"ws://a"});
    EXPECT_FALSE(teclado->visible());
    frame();
    // Submitting ends the editing but runs no action, and the dialog is still open in the tree.
    EXPECT_EQ(respuestas, 0);
    EXPECT_NE(tree->root()->find_child("Pregunta", false), nullptr);
}
