// The style kit: the theme's boxes and colours as controls see them, the type variations, the
// builders (title, close button, class icon) and the touch sizes.

#include "core/estilo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/boton_icono.h"
#include "engine/core/log.h"
#include "engine/gui/accept_dialog.h"
#include "engine/gui/button.h"
#include "engine/gui/check_box.h"
#include "engine/gui/check_button.h"
#include "engine/gui/font.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/link_button.h"
#include "engine/gui/menu_button.h"
#include "engine/gui/option_button.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/popup_menu.h"
#include "engine/gui/rich_text_label.h"
#include "engine/gui/scroll_bar.h"
#include "engine/gui/style_box.h"
#include "engine/gui/texture_rect.h"
#include "engine/gui/window.h"
#include "engine/io/image.h"
#include "tests/core/estilo_fixture.h"

using engine::Color;
using engine::StyleBoxFlat;
using tolvane::Estilo;

namespace {

::testing::AssertionResult mismo_color(const Color& a, const Color& b) {
    // The four channel differences are added up, so the limit applies to the whole colour: 0.001
    // off in three channels gives 0.003 and passes, 0.002 off in three gives 0.006 and fails. The
    // slack covers expected values written to three decimals.
    const float d =
        std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
    if (d < 0.004f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") is not (" << b.r << ", "
           << b.g << ", " << b.b << ", " << b.a << ")";
}

// A box as the kit describes it: background, border colour, border widths (left, top, right,
// bottom), corner radius, content margins (left, top, right, bottom).
struct Caja {
    // The tables below fill this by position, so the order of the fields matters. One radius
    // stands for all four corners, while borders and margins are given side by side because
    // buttons have one thicker edge.
    Color fondo, borde;
    int bordes[4];
    int radio;
    float margen[4];
};

// Checks one theme box against its description. It must return void because ASSERT_NE leaves the
// function with a plain return; that ends only this helper, so the caller goes on with its next
// box.
void espera_caja(const std::shared_ptr<const engine::StyleBox>& sb, const Caja& c,
                 const std::string& donde) {
    SCOPED_TRACE(donde);
    // The cast gives null both for a missing box and for one of another kind, so the assertion
    // below covers the two cases before anything is read.
    auto* flat = dynamic_cast<const StyleBoxFlat*>(sb.get());
    ASSERT_NE(flat, nullptr) << "not a flat box";
    EXPECT_TRUE(mismo_color(flat->bg_color, c.fondo)) << "background";
    EXPECT_TRUE(mismo_color(flat->border_color, c.borde)) << "border";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(flat->border_width[i], c.bordes[i]) << "border side " << i;
        EXPECT_EQ(flat->corner_radius[i], c.radio) << "corner " << i;
        // Margins are compared on their own and not worked out from the border: a button's focus
        // box has a border of 2 and is still expected to report a margin of 0.
        EXPECT_FLOAT_EQ(flat->get_margin(i), c.margen[i]) << "margin side " << i;
    }
    EXPECT_TRUE(flat->anti_aliased);
}

const Color BORDE_BOTON(0.7f, 0.52f, 0.26f);
// Zero alpha, expected where a box draws no border or no background. The comparison counts all
// four channels, so the colour behind the zero alpha must be black too.
const Color TRANSPARENTE(0, 0, 0, 0);

}  // namespace

class EstiloTest : public EstiloFixture {};

// What a control of each kind finds in the theme, desktop and touch (the pad and margins differ).
TEST_F(EstiloTest, ControlsFindTheKitsBoxes) {
    for (const bool tactil : {false, true}) {
        SCOPED_TRACE(tactil ? "touch" : "desktop");
        // The framework has already run SetUp once; running it again gives each pass fresh globals
        // and default theme. The matching TearDown at the end of the pass drops the tree and the
        // interface, so the touch pass does not find desktop controls. The framework's own
        // TearDown afterwards meets empty pointers, which reset accepts.
        SetUp();
        Estilo* e =
            start(tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        ASSERT_EQ(e->movil, tactil);
        // These three are the sizes that differ between the layouts in the table below: the top
        // and bottom margin of buttons, the same for text fields, and the thickness of scroll
        // bars. Side margins stay at 18 and 10 in both.
        const float pad = tactil ? 14.0f : 8.0f;
        const float campo = tactil ? 10.0f : 6.0f;
        const float barra = tactil ? 14.0f : 8.0f;

        auto* boton = add<engine::Button>("b");
        // The builder returns the button it was given, so adding and styling fit in one expression
        // and the pointer still refers to the node in the tree.
        auto* principal = e->principal(add<engine::Button>("p"));
        auto* peligro = e->peligro(add<engine::Button>("x"));
        auto* opcion = add<engine::OptionButton>();
        auto* menu_boton = add<engine::MenuButton>();
        auto* linea = add<engine::LineEdit>();
        auto* panel = add<engine::PanelContainer>();
        auto* menu = add<engine::PopupMenu>();
        auto* vbar = add<engine::VScrollBar>();
        auto* hbar = add<engine::HScrollBar>();
        auto* ventana = add<engine::Window>();

        // The resting box shared by the plain and the option button rows. Its bottom border is 4
        // against 2 elsewhere, which makes it look raised; the pushed-in boxes further down have
        // their thicker edge, 3, at the top instead.
        const Caja plana{tactil ? Estilo::BRONCE : Estilo::BRONCE,
                         BORDE_BOTON,
                         {2, 2, 2, 4},
                         8,
                         {18, pad, 18, pad}};
        // Each row names a control, the theme item to ask it for and the box expected. The lookup
        // goes through the control itself, so a row also checks that its class or type variation
        // leads to the right entry and not merely that the entry exists.
        struct Caso {
            engine::Control* control;
            const char* item;
            Caja caja;
        } casos[] = {
            {boton, "normal", plana},
            {boton,
             "hover",
             {Estilo::BRONCE_CLARO, Estilo::ORO, {2, 2, 2, 4}, 8, {18, pad, 18, pad}}},
            // A toggled button is lit.
            {boton,
             "pressed",
             {Color(0.86f, 0.64f, 0.3f), Estilo::ORO_CLARO, {2, 2, 2, 4}, 8, {18, pad, 18, pad}}},
            {boton,
             "hover_pressed",
             {Color(0.86f, 0.64f, 0.3f), Estilo::ORO_CLARO, {2, 2, 2, 4}, 8, {18, pad, 18, pad}}},
            {boton,
             "disabled",
             {Color(0.25f, 0.21f, 0.18f, 0.9f),
              Color(0.4f, 0.35f, 0.3f),
              {2, 2, 2, 4},
              8,
              {18, pad, 18, pad}}},
            {boton, "focus", {TRANSPARENTE, Estilo::ORO_CLARO, {2, 2, 2, 2}, 8, {0, 0, 0, 0}}},
            // Option buttons look pushed in instead.
            {opcion, "normal", plana},
            {opcion,
             "pressed",
             {Estilo::BRONCE_OSCURO, BORDE_BOTON, {2, 3, 2, 2}, 8, {18, pad, 18, pad}}},
            {opcion,
             "hover_pressed",
             {Estilo::BRONCE_OSCURO, BORDE_BOTON, {2, 3, 2, 2}, 8, {18, pad, 18, pad}}},
            {menu_boton,
             "hover",
             {Estilo::BRONCE_CLARO, Estilo::ORO, {2, 2, 2, 4}, 8, {18, pad, 18, pad}}},
            {menu_boton,
             "pressed",
             {Estilo::BRONCE_OSCURO, BORDE_BOTON, {2, 3, 2, 2}, 8, {18, pad, 18, pad}}},
            {principal,
             "normal",
             {Color(0.86f, 0.62f, 0.24f),
              Color(1.0f, 0.86f, 0.52f),
              {2, 2, 2, 4},
              8,
              {18, pad, 18, pad}}},
            {principal,
             "hover",
             {Color(0.95f, 0.72f, 0.32f),
              Color(1.0f, 0.86f, 0.52f),
              {2, 2, 2, 4},
              8,
              {18, pad, 18, pad}}},
            {principal,
             "pressed",
             {Color(0.7f, 0.48f, 0.16f),
              Color(1.0f, 0.86f, 0.52f),
              {2, 2, 2, 4},
              8,
              {18, pad, 18, pad}}},
            {principal,
             "disabled",
             {Color(0.25f, 0.21f, 0.18f, 0.9f),
              Color(0.4f, 0.35f, 0.3f),
              {2, 2, 2, 4},
              8,
              {18, pad, 18, pad}}},
            {peligro,
             "normal",
             {Estilo::PELIGRO, Color(0.9f, 0.45f, 0.35f), {2, 2, 2, 4}, 8, {18, pad, 18, pad}}},
            {peligro,
             "hover",
             {Color(0.677f, 0.303f, 0.269f),
              Color(0.9f, 0.45f, 0.35f),
              {2, 2, 2, 4},
              8,
              {18, pad, 18, pad}}},
            {peligro,
             "pressed",
             {Estilo::PELIGRO, Color(0.9f, 0.45f, 0.35f), {2, 2, 2, 4}, 8, {18, pad, 18, pad}}},
            {linea,
             "normal",
             {Estilo::HUNDIDO, Estilo::ORO_OSCURO, {2, 2, 2, 2}, 6, {10, campo, 10, campo}}},
            {linea,
             "read_only",
             {Estilo::HUNDIDO, Estilo::ORO_OSCURO, {2, 2, 2, 2}, 6, {10, campo, 10, campo}}},
            {linea,
             "focus",
             {Estilo::HUNDIDO, Estilo::ORO, {2, 2, 2, 2}, 6, {10, campo, 10, campo}}},
            {panel, "panel", {Estilo::MADERA, Estilo::ORO, {2, 2, 2, 2}, 10, {14, 14, 14, 14}}},
            {menu, "panel", {Estilo::MADERA_CLARA, Estilo::ORO, {2, 2, 2, 2}, 6, {6, 6, 6, 6}}},
            {menu,
             "hover",
             {Estilo::BRONCE_CLARO, Estilo::ORO_CLARO, {1, 1, 1, 1}, 4, {4, 4, 4, 4}}},
            {vbar,
             "scroll",
             {Color(0, 0, 0, 0.3f), TRANSPARENTE, {0, 0, 0, 0}, 6, {barra, 0, 0, 0}}},
            {vbar,
             "grabber",
             {Estilo::ORO_OSCURO, TRANSPARENTE, {0, 0, 0, 0}, 6, {barra, 0, 0, 0}}},
            {vbar,
             "grabber_highlight",
             {Estilo::ORO, TRANSPARENTE, {0, 0, 0, 0}, 6, {barra, 0, 0, 0}}},
            {vbar,
             "grabber_pressed",
             {Estilo::ORO, TRANSPARENTE, {0, 0, 0, 0}, 6, {barra, 0, 0, 0}}},
            {hbar,
             "scroll",
             {Color(0, 0, 0, 0.3f), TRANSPARENTE, {0, 0, 0, 0}, 6, {0, barra, 0, 0}}},
            {hbar,
             "grabber_highlight",
             {Estilo::ORO, TRANSPARENTE, {0, 0, 0, 0}, 6, {0, barra, 0, 0}}},
            {ventana,
             "embedded_border",
             {Estilo::MADERA, Estilo::ORO, {2, 2, 2, 2}, 10, {14, 8, 14, 14}}},
            {ventana,
             "embedded_unfocused_border",
             {Estilo::MADERA, Estilo::ORO, {2, 2, 2, 2}, 10, {14, 8, 14, 14}}},
        };
        // A wrong box does not stop the loop, so one run reports all the rows that differ, each
        // under the control's name and the item.
        for (const Caso& c : casos)
            espera_caja(c.control->get_theme_stylebox(c.item), c.caja,
                        c.control->get_name() + " " + c.item);

        // The bar's thickness is the bar width.
        EXPECT_FLOAT_EQ(vbar->get_combined_minimum_size().x, barra);
        // The rows above put the bar width in one margin only, left for the vertical bar and top
        // for the horizontal one. On touch that makes 14 + 0 = 14 across the bar; setting the
        // opposite margin as well would thicken it.
        EXPECT_FLOAT_EQ(hbar->get_combined_minimum_size().y, barra);
        EXPECT_EQ(menu->get_theme_constant("v_separation"), tactil ? 18 : 8);
        EXPECT_DOUBLE_EQ(e->alto_boton(), tactil ? 58.0 : 42.0);
        // The main button's variation carries its own text size, larger than the 17 that is the
        // theme's default.
        EXPECT_EQ(principal->get_theme_font_size("font_size"), tactil ? 24 : 20);
        TearDown();
    }
}

TEST_F(EstiloTest, WindowPanelCastsAShadowAndEmbeddedWindowsMakeRoomForTheTitle) {
    Estilo* e = start();
    auto v = e->ventana();
    EXPECT_TRUE(mismo_color(v->shadow_color, Color(0, 0, 0, 0.45f)));
    EXPECT_EQ(v->shadow_size, 10);
    EXPECT_EQ(v->shadow_offset, engine::Vector2(0, 4));

    auto* ventana = add<engine::Window>();
    // The cast shares ownership of the box and gives null if it is not flat, which the assertion
    // catches before the fields are read.
    auto borde = std::dynamic_pointer_cast<const StyleBoxFlat>(
        ventana->get_theme_stylebox("embedded_border"));
    ASSERT_TRUE(borde);
    // Index 1 is the top side. The box is drawn 34 beyond the window's top edge to hold the title,
    // while its content margin there stays at 8, as the table in the previous test expects.
    EXPECT_FLOAT_EQ(borde->expand_margin[1], 34.0f);
    EXPECT_EQ(borde->shadow_size, 10);
    EXPECT_TRUE(mismo_color(ventana->get_theme_color("title_color"), Estilo::ORO));
    // Compares the font objects, not their names: the window must use the very font the service
    // holds.
    EXPECT_EQ(ventana->get_theme_font("title_font"), e->fuente_titulo);

    // Accept dialogs keep only a margin.
    auto* dialogo = add<engine::AcceptDialog>();
    // Nothing is painted here, neither background nor border, so that the dialog does not draw a
    // second frame inside the window's own; the margin of 8 still keeps the content off the edge.
    espera_caja(dialogo->get_theme_stylebox("panel"),
                {TRANSPARENTE, TRANSPARENTE, {0, 0, 0, 0}, 0, {8, 8, 8, 8}}, "accept dialog");
}

TEST_F(EstiloTest, CajaMakesTheDescribedBox) {
    Estilo* e = start();
    // With only a background given, the rest comes from the defaults: dark gold border of 2,
    // radius 8, margin 10. The second call passes border colour, width 3, radius 5 and margin 2.5
    // in that order. The width and the margin each go to all four sides.
    espera_caja(e->caja(Estilo::HUNDIDO),
                {Estilo::HUNDIDO, Estilo::ORO_OSCURO, {2, 2, 2, 2}, 8, {10, 10, 10, 10}},
                "defaults");
    espera_caja(e->caja(Estilo::MADERA, Estilo::ORO, 3, 5, 2.5),
                {Estilo::MADERA, Estilo::ORO, {3, 3, 3, 3}, 5, {2.5f, 2.5f, 2.5f, 2.5f}}, "given");
}

TEST_F(EstiloTest, TextColoursPerControlKindAndState) {
    Estilo* e = start();
    auto* boton = add<engine::Button>("b");
    auto* principal = e->principal(add<engine::Button>("p"));
    auto* opcion = add<engine::OptionButton>();
    auto* menu_boton = add<engine::MenuButton>();
    auto* enlace = add<engine::LinkButton>();
    auto* interruptor = add<engine::CheckButton>();
    auto* etiqueta = add<engine::Label>("l");
    auto* rico = add<engine::RichTextLabel>();
    auto* casilla = add<engine::CheckBox>("c");
    auto* linea = add<engine::LineEdit>();
    auto* menu = add<engine::PopupMenu>();
    // The main button keeps this one dark colour at rest, under the pointer, pressed and focused,
    // since its background is light gold in all of them. The plain button's text turns white under
    // the pointer, so a state left out of the variation could pick up a light colour.
    const Color DORADO_OSCURO(0.18f, 0.1f, 0.03f);
    struct Caso {
        engine::Control* control;
        const char* item;
        Color color;
    } casos[] = {
        {boton, "font_color", Estilo::PERGAMINO},
        {boton, "font_hover_color", Color(1, 1, 1)},
        {boton, "font_pressed_color", Color(0.16f, 0.1f, 0.04f)},
        {boton, "font_disabled_color", Color(0.6f, 0.55f, 0.5f)},
        {opcion, "font_color", Estilo::PERGAMINO},
        {opcion, "font_pressed_color", Estilo::ORO_CLARO},
        {menu_boton, "font_pressed_color", Estilo::ORO_CLARO},
        {menu_boton, "font_disabled_color", Color(0.6f, 0.55f, 0.5f)},
        {enlace, "font_color", Estilo::PERGAMINO},
        {interruptor, "font_color", Estilo::PERGAMINO},
        {principal, "font_color", DORADO_OSCURO},
        {principal, "font_hover_color", DORADO_OSCURO},
        {principal, "font_pressed_color", DORADO_OSCURO},
        {principal, "font_focus_color", DORADO_OSCURO},
        {etiqueta, "font_color", Estilo::PERGAMINO},
        {etiqueta, "font_outline_color", Color(0.05f, 0.03f, 0.02f, 0.85f)},
        {rico, "default_color", Estilo::PERGAMINO},
        {casilla, "font_color", Estilo::PERGAMINO},
        {linea, "font_color", Estilo::PERGAMINO},
        {linea, "font_placeholder_color", Estilo::PERGAMINO.with_alpha(0.45f)},
        {linea, "caret_color", Estilo::ORO_CLARO},
        {linea, "selection_color", Estilo::ORO.with_alpha(0.35f)},
        {menu, "font_color", Estilo::PERGAMINO},
        {menu, "font_hover_color", Color(1, 1, 1)},
    };
    // Colours are asked for through the control, as it would do when drawing, so variations and
    // class entries take part in the lookup.
    for (const Caso& c : casos)
        EXPECT_TRUE(mismo_color(c.control->get_theme_color(c.item), c.color))
            << c.control->get_name() << " " << c.item;
    // Every control's text is 17 unless it says otherwise; labels draw no outline by default.
    EXPECT_EQ(etiqueta->get_theme_font_size("font_size"), 17);
    // The size is read from the default theme itself as well as from a label, which shows that the
    // label gets 17 from there and not from an entry of its own.
    EXPECT_EQ(engine::Theme::get_default()->default_font_size, 17);
    EXPECT_EQ(etiqueta->get_theme_constant("outline_size"), 0);
    EXPECT_EQ(principal->get_theme_font("font"), e->fuente_titulo);
}

TEST_F(EstiloTest, AToggledButtonReadsLitWithDarkTextAndAnOptionButtonPushedIn) {
    start();
    auto* boton = add<engine::Button>("b");
    // The button is held down through its toggle state and not by the mouse, so it is still
    // pressed when the next frame draws it.
    boton->set_toggle_mode(true);
    boton->set_pressed(true);
    auto* opcion = add<engine::OptionButton>();
    // Drawing records are made by the interface update at the end of a frame; without this call
    // there would be nothing of the pressed state to look at below.
    frame();
    ASSERT_EQ(boton->get_draw_mode(), engine::BaseButton::DRAW_PRESSED);
    EXPECT_TRUE(mismo_color(boton->get_state_font_color(), Color(0.16f, 0.1f, 0.04f)));
    // A button may draw more than one box, a focus frame for example, so the records are searched
    // for one with the lit background and boxes that are not flat are passed over. This checks
    // what is drawn, while the table test checks only what the theme offers.
    bool lit = false;
    for (const auto& r : boton->get_draw_records())
        if (r.kind == engine::DrawRecord::STYLE_BOX)
            if (auto* f = dynamic_cast<const StyleBoxFlat*>(r.style_box.get()))
                lit = lit || mismo_color(f->bg_color, Color(0.86f, 0.64f, 0.3f));
    EXPECT_TRUE(lit) << "the lit box is drawn";
    // The option button is never pressed here: only the box it would use is looked up. The margin
    // of 8 is the desktop one, as the services were started without the touch option.
    espera_caja(opcion->get_theme_stylebox("pressed"),
                {Estilo::BRONCE_OSCURO, BORDE_BOTON, {2, 3, 2, 2}, 8, {18, 8, 18, 8}}, "option");
}

TEST_F(EstiloTest, PrincipalAndPeligroReturnTheButtonTheyWereGiven) {
    Estilo* e = start();
    // This button lives on the stack and never joins the tree. That is enough, because the
    // builders are checked by the variation name they set and no theme lookup is needed. The
    // second call replaces the first name, so a button has one variation at a time.
    engine::Button suelto("s");
    EXPECT_EQ(e->principal(&suelto), &suelto);
    EXPECT_EQ(suelto.get_theme_type_variation(), "BotonPrincipal");
    EXPECT_EQ(e->peligro(&suelto), &suelto);
    EXPECT_EQ(suelto.get_theme_type_variation(), "BotonPeligro");
    auto propio = std::make_unique<engine::Button>("u");
    // The address is noted before the move, since the owning pointer is empty afterwards. This
    // overload takes ownership and hands it back, and the same object must come out of it.
    engine::Button* antes = propio.get();
    auto devuelto = e->principal(std::move(propio));
    EXPECT_EQ(devuelto.get(), antes);
    EXPECT_EQ(devuelto->get_theme_type_variation(), "BotonPrincipal");
    // The cast gives the null the type of the raw pointer overload. Null comes back as null, with
    // no attempt to set a variation on it.
    EXPECT_EQ(e->peligro(static_cast<engine::Button*>(nullptr)), nullptr);
}

// Tooltips live in their own pop-up and inherit no theme: the fallback theme styles them.
TEST_F(EstiloTest, ATooltipIsStyledLikeTheRest) {
    start();
    auto* boton = add<engine::Button>("con pista");
    boton->set_tooltip_text("Pista");
    boton->set_position({100, 100});
    // The button needs one frame of layout before its centre can be asked for; the pointer is then
    // aimed at its real rectangle.
    frame();
    move(centre(boton));
    // The pointer rests through one long frame of 0.7 seconds and one normal frame before the
    // tooltip is required. The clock is manual, so the test jumps over this time and does not wait
    // for it.
    frame(0.7);
    frame();
    engine::Control* tip = gui->get_tooltip();
    ASSERT_NE(tip, nullptr);
    espera_caja(tip->get_theme_stylebox("panel"),
                {Estilo::MADERA_CLARA, Estilo::ORO, {1, 1, 1, 1}, 6, {8, 8, 8, 8}}, "tooltip");
    // The tooltip's text is expected as the first child of its panel. Its colour is looked up from
    // inside the pop-up, so it shows that the theme reaches the label there too.
    auto* texto = dynamic_cast<engine::Label*>(tip->get_child(0));
    ASSERT_NE(texto, nullptr);
    EXPECT_TRUE(mismo_color(texto->get_theme_color("font_color"), Estilo::PERGAMINO));
}

// No title font is packaged; a broken one is no better. Either way the default face stands in
// for titles and main buttons, with one warning.
TEST_F(EstiloTest, TitleFontFallsBackToTheDefaultFaceWithOneWarning) {
    for (const bool roto : {false, true}) {
        SCOPED_TRACE(roto ? "unreadable file" : "no file");
        SetUp();
        // This folder lasts for one pass only, so the resource root is pointed back at the real
        // assets before the pass ends.
        test_support::TempDir res;
        if (roto) {
            // The root is switched before the services start, because the title font is looked up
            // as the style kit starts. The folder is made first so that the write has somewhere to
            // go.
            engine::Paths::set_res_root(res.path());
            std::filesystem::create_directories(res.path() / "fuentes");
            ASSERT_TRUE(
                engine::FileAccess::write_text(Estilo::RUTA_FUENTE_TITULO, "no es una fuente"));
        }
        // The capture is opened before the services start; the warning comes during the start and
        // would be missed by a later one.
        engine::LogCapture log;
        Estilo* e = start();
        EXPECT_EQ(e->fuente_titulo, engine::Font::get_default());
        // Counts only warnings that name the font file, so that an unrelated message from another
        // service does not change the result. Each comparison adds 0 or 1.
        auto avisos = [&] {
            size_t n = 0;
            for (const std::string& w : log.warnings())
                n += w.find("Cinzel.ttf") != std::string::npos;
            return n;
        };
        EXPECT_EQ(avisos(), 1u);
        auto* p = e->principal(add<engine::Button>("p"));
        EXPECT_EQ(p->get_theme_font("font"), engine::Font::get_default());
        // Built once: the service leaving and entering again warns no more.
        auto fuera = tree->root()->remove_child(e);
        // Removing the service hands over its ownership, so it stays alive outside the tree and
        // the same object enters again. The count must still be 1: entering a second time must not
        // load the font again.
        tree->root()->add_child(std::move(fuera));
        EXPECT_EQ(avisos(), 1u);
        engine::Paths::set_res_root(test_support::source_dir() / "assets");
        TearDown();
    }
}

TEST_F(EstiloTest, TituloIsTitleFontWithAnOutline) {
    Estilo* e = start();
    struct Caso {
        int tam;
        Color color;
    } casos[] = {{22, Estilo::ORO}, {30, Estilo::PERGAMINO}};
    // The row with 22 calls the builder with the text alone, so it checks that the default size is
    // 22 and the default colour gold. The row with 30 passes both, and checks that they are not
    // ignored.
    for (const Caso& c : casos) {
        auto* l = static_cast<engine::Label*>(tree->root()->add_child(
            c.tam == 22 ? e->titulo("Inventario") : e->titulo("Inventario", c.tam, c.color)));
        EXPECT_EQ(l->get_text(), "Inventario");
        EXPECT_EQ(l->get_theme_font("font"), e->fuente_titulo);
        EXPECT_EQ(l->get_theme_font_size("font_size"), c.tam);
        EXPECT_TRUE(mismo_color(l->get_theme_color("font_color"), c.color));
        EXPECT_TRUE(mismo_color(l->get_theme_color("font_outline_color"),
                                Color(0.08f, 0.05f, 0.02f, 0.9f)));
        // Ordinary labels have an outline of 0, as the text colour test expects, so this width has
        // to come from the title builder.
        EXPECT_EQ(l->get_theme_constant("outline_size"), 4);
    }
}

TEST_F(EstiloTest, CloseButtonIsNamedForTheTutorialAndCallsBack) {
    for (const bool tactil : {false, true}) {
        SetUp();
        Estilo* e = start(tactil ? std::vector<std::string>{"--tactil", "--idioma=en"}
                                 : std::vector<std::string>{"--idioma=en"});
        // The callback changes this counter by reference. The counter outlives the button, because
        // TearDown destroys the tree before the end of the pass.
        int cerrado = 0;
        auto* ventana = add<engine::PanelContainer>();
        auto* b = static_cast<tolvane::BotonIcono*>(ventana->add_child(
            e->boton_cerrar(engine::Callback<void()>(ventana, [&] { ++cerrado; }))));
        // The node name stays Spanish although the language is English and the tooltip below is
        // translated. Code that searches for the button by name depends on it, so the name must
        // not go through translation.
        EXPECT_EQ(b->get_name(), "Cerrar");
        EXPECT_EQ(ventana->find_child("Cerrar"), b);
        EXPECT_EQ(b->icono_id, "close");
        const float lado = tactil ? 60.0f : 38.0f;
        EXPECT_EQ(b->get_custom_minimum_size(), engine::Vector2(lado, lado));
        EXPECT_EQ(b->get_tooltip_text(), "Close");
        EXPECT_EQ(b->get_theme_type_variation(), "BotonPeligro");
        EXPECT_EQ(b->get_v_size_flags(), engine::Control::SIZE_SHRINK_BEGIN);
        EXPECT_EQ(b->get_focus_mode(), engine::Control::FOCUS_NONE);
        // Presses the button directly, without pointer or layout, so no frame is needed. A count
        // of exactly 1 also shows that the callback is connected once.
        b->press();
        EXPECT_EQ(cerrado, 1);
        TearDown();
    }
}

TEST_F(EstiloTest, ClassIconFramesByClassAndSize) {
    Estilo* e = start({"--idioma=en"});
    // The sizes 24 and 23 sit on the two sides of the step in border width: 24 and above give 2,
    // below that 1. The last row is a class the kit does not know; it gets the fallback border,
    // and its raw key serves as tooltip.
    struct Caso {
        const char* clase;
        double lado;
        Color borde;
        int grosor;
        const char* pista;
    } casos[] = {
        {"guardian", 24, Color(0.86f, 0.36f, 0.26f), 2, "Warrior"},
        {"tirador", 23, Color(0.42f, 0.78f, 0.36f), 1, "Marksman"},
        {"arcanista", 64, Color(0.5f, 0.52f, 1.0f), 2, "Arcanist"},
        {"clerigo", 16, Color(1.0f, 0.86f, 0.45f), 1, "Cleric"},
        {"pirata", 32, Estilo::ORO_OSCURO, 2, "pirata"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clase);
        auto* p = static_cast<engine::PanelContainer*>(
            tree->root()->add_child(e->icono_clase(c.clase, c.lado)));
        // The margin equals the border width, so the picture starts where the border ends: a side
        // of 24 with a border of 2 leaves 20 for the emblem.
        const float g = float(c.grosor);
        espera_caja(p->get_theme_stylebox("panel"),
                    {Color(0, 0, 0, 0.6f),
                     c.borde,
                     {c.grosor, c.grosor, c.grosor, c.grosor},
                     4,
                     {g, g, g, g}},
                    c.clase);
        EXPECT_EQ(p->get_custom_minimum_size(), engine::Vector2(float(c.lado), float(c.lado)));
        EXPECT_EQ(p->get_v_size_flags(), engine::Control::SIZE_SHRINK_CENTER);
        EXPECT_EQ(p->get_tooltip_text(), c.pista);
        EXPECT_EQ(p->get_mouse_filter(), engine::Control::MOUSE_FILTER_PASS);
        // The count is asserted before the child is read, and it holds for the unknown class as
        // well: its picture node exists but has no texture.
        ASSERT_EQ(p->get_child_count(), 1);
        auto* img = dynamic_cast<engine::TextureRect*>(p->get_child(0));
        ASSERT_NE(img, nullptr);
        // The picture ignores the mouse, so the pointer reaches the frame, which carries the
        // tooltip; the frame in turn passes events on to whatever holds the icon.
        EXPECT_EQ(img->get_mouse_filter(), engine::Control::MOUSE_FILTER_IGNORE);
        // The four classes' emblems are packaged (tools/gen_textures/gen_iconos.py); an unknown
        // class keeps an empty frame.
        if (std::string(c.clase) == "pirata") {
            EXPECT_EQ(img->get_texture(), nullptr);
        } else {
            ASSERT_NE(img->get_texture(), nullptr);
            const engine::Image& emblema = img->get_texture()->get_image();
            EXPECT_EQ(emblema.get_width(), 128);
            EXPECT_EQ(emblema.get_height(), 128);
            // A drawing in the middle, a transparent ground in the corners.
            EXPECT_GT(emblema.get_pixel(64, 64).a, 0.9f);
            EXPECT_EQ(emblema.get_pixel(1, 1).a, 0.0f);
        }
    }
}

TEST_F(EstiloTest, ClassTexturesAreLookedUpOncePerKey) {
    Estilo* e = start();
    test_support::TempDir res;
    engine::Paths::set_res_root(res.path());
    // This lookup comes before the file exists, on purpose: it leaves the key remembered as
    // missing. Files for both classes are written next, so the null expected for the same key
    // afterwards can only come from that memory and not from the disk.
    EXPECT_EQ(e->textura_clase("guardian"), nullptr);
    std::filesystem::create_directories(res.path() / "iconos" / "clases");
    // A real picture of 4 by 4 is saved in the user folder and copied under each class name. The
    // small size tells it apart from the packaged emblems, which are 128 wide.
    engine::Image png = engine::Image::create(4, 4, engine::Image::FORMAT_RGBA8);
    png.fill(Color(1, 0, 0));
    ASSERT_TRUE(png.save_png("user://clase.png"));
    for (const char* clase : {"guardian", "tirador"})
        std::filesystem::copy_file(user.path() / "clase.png", res.path() / "iconos" / "clases" /
                                                                  (std::string(clase) + ".png"));
    // A key once found missing stays missing; a new key finds its file, and the same texture again.
    EXPECT_EQ(e->textura_clase("guardian"), nullptr);
    engine::TextureRef t = e->textura_clase("tirador");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_width(), 4);
    // Equality here means the same texture object, so the second call did not load the file again.
    EXPECT_EQ(e->textura_clase("tirador"), t);
    auto* p = static_cast<engine::PanelContainer*>(
        tree->root()->add_child(e->icono_clase("tirador", 48)));
    // The icon builder must share that lookup: its picture holds the same object. The check after
    // this one uses a key with a parent folder that would lead to the existing tirador picture, so
    // a null there shows that the key was refused and not that the file was absent.
    EXPECT_EQ(static_cast<engine::TextureRect*>(p->get_child(0))->get_texture(), t);
    // A key is a name, never a path out of the folder.
    EXPECT_EQ(e->textura_clase("../clases/tirador"), nullptr);
    // A broken picture is no icon, with one warning however often it is asked for.
    ASSERT_TRUE(
        engine::FileAccess::write_text("res://iconos/clases/arcanista.png", "no es un png"));
    engine::LogCapture log;
    EXPECT_EQ(e->textura_clase("arcanista"), nullptr);
    EXPECT_EQ(e->textura_clase("arcanista"), nullptr);
    // Counts all warnings since the capture began, just before the first of the two lookups, so
    // the failed load has to be remembered like a missing file.
    EXPECT_EQ(log.warnings().size(), 1u);
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
}

TEST_F(EstiloTest, ClassColoursAndRoles) {
    // These checks run before any service is started: colours and roles are static and need no
    // tree. An unknown class gets dark gold unless the caller passes another fallback, and its
    // role is empty.
    EXPECT_TRUE(mismo_color(Estilo::color_clase("clerigo"), Color(1.0f, 0.86f, 0.45f)));
    EXPECT_TRUE(mismo_color(Estilo::color_clase("nadie"), Estilo::ORO_OSCURO));
    EXPECT_TRUE(mismo_color(Estilo::color_clase("nadie", Estilo::ORO), Estilo::ORO));
    EXPECT_EQ(Estilo::rol_clase("guardian"), "Cuerpo a cuerpo · aguante");
    EXPECT_EQ(Estilo::rol_clase("nadie"), "");
    start({"--idioma=en"});
    // Goes through the whole table, so a class added later without an English role fails here. The
    // test takes text that comes back unchanged as untranslated, so a role spelled alike in both
    // languages would fail as well.
    for (const auto& [clase, rol] : Estilo::ROL_CLASE)
        EXPECT_NE(tolvane::t(rol), rol) << "an English role for " << clase;
}
