// The vector icons as the drawing records they leave, and the icon button that shows them.

#include <gtest/gtest.h>

#include <cmath>

#include "core/boton_icono.h"
#include "core/estilo.h"
#include "engine/gui/draw_record.h"
#include "engine/gui/font.h"
#include "engine/gui/style_box.h"
#include "tests/core/estilo_fixture.h"

using engine::Color;
using engine::DrawRecord;
using engine::Vector2;
using tolvane::BotonIcono;
using tolvane::Estilo;

namespace {

// Compares each channel on its own, alpha included, so the same colour at alpha 0.6 and at 1
// counts as two. The friends icon's accent is told from the requested colour by that alone.
bool cerca(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 0.002f && std::abs(a.g - b.g) < 0.002f &&
           std::abs(a.b - b.b) < 0.002f && std::abs(a.a - b.a) < 0.002f;
}

// The records of shapes, without the button's own box.
std::vector<DrawRecord> formas(const engine::Control* c) {
    std::vector<DrawRecord> out;
    // Texts are left out as well as boxes, so a button's label or shortcut never counts as a
    // shape. The order of drawing is kept, which lets the tests index the two strokes of the
    // cross.
    for (const auto& r : c->get_draw_records())
        if (r.kind != DrawRecord::STYLE_BOX && r.kind != DrawRecord::TEXT) out.push_back(r);
    return out;
}

}  // namespace

class IconosTest : public EstiloFixture {
protected:
    // A canvas that draws one icon each time it is drawn.
    engine::Control* lienzo(const std::string& id, Vector2 centro, float tam, Color color) {
        auto* c = add<engine::Control>("Lienzo");
        c->set_size({200, 200});
        // The handler can run again after this function has returned, so it holds copies of the
        // id, centre, size and colour, not references to the parameters.
        c->draw.connect(c,
                        [c, id, centro, tam, color] { Estilo::icono(c, id, centro, tam, color); });
        // Drawing happens in the update, so the records are ready for the caller as soon as it
        // gets the canvas.
        gui->update();
        return c;
    }
};

TEST_F(IconosTest, EveryIdDrawsAndAnUnknownOneDrawsNothing) {
    start();
    // The whole list is compared in order, so adding, removing or moving an icon means changing
    // this line too.
    EXPECT_EQ(Estilo::iconos(),
              (std::vector<std::string>{"map", "inv", "skills", "guild", "chat", "achievements",
                                        "friends", "menu", "potion", "trash", "plus", "world",
                                        "close", "pvp"}));
    for (const std::string& id : Estilo::iconos()) {
        auto* c = lienzo(id, {100, 100}, 40, Estilo::PERGAMINO);
        EXPECT_FALSE(c->get_draw_records().empty()) << id;
        // Everything stays inside the 40-unit grid around the centre.
        for (const auto& r : c->get_draw_records())
            for (const Vector2& p : r.points) {
                // Half of 40 is 20, with 0.5 to spare. Only the points are measured; the thickness
                // of a stroke may reach further out.
                EXPECT_LE(std::abs(p.x - 100), 20.5f) << id;
                EXPECT_LE(std::abs(p.y - 100), 20.5f) << id;
            }
        c->queue_free();
        frame();
    }
    // A plain Control has no box of its own, so the list must be wholly empty here, without
    // passing through formas().
    EXPECT_TRUE(lienzo("sword", {100, 100}, 40, Estilo::PERGAMINO)->get_draw_records().empty());
}

// Grid points land at centre + point × size / 40; widths are multiples of max(1.5, 2.6 k).
TEST_F(IconosTest, GridUnitsAndLineWidthFollowTheSize) {
    start();
    struct Caso {
        float tam;
        float ancho;  // the cross's strokes: 1.5 g
    } casos[] = {{40, 1.5f * 2.6f}, {80, 1.5f * 5.2f}, {16, 1.5f * 1.5f}};
    // At size 16, k is 0.4 and 2.6 k is 1.04, so the floor of 1.5 applies and the stroke is 2.25
    // wide. At 40 and 80 the strokes are 3.9 and 7.8.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tam);
        auto rs = formas(lienzo("close", {50, 60}, c.tam, Estilo::ORO));
        ASSERT_EQ(rs.size(), 2u);
        const float k = c.tam / 40.0f;
        // The first stroke goes from top left to bottom right and the second starts at top right.
        // At size 80, k is 2 and the first one starts at (28, 38).
        EXPECT_EQ(rs[0].kind, DrawRecord::LINE);
        EXPECT_NEAR(rs[0].points[0].x, 50 - 11 * k, 1e-4);
        EXPECT_NEAR(rs[0].points[0].y, 60 - 11 * k, 1e-4);
        EXPECT_NEAR(rs[0].points[1].x, 50 + 11 * k, 1e-4);
        EXPECT_NEAR(rs[1].points[0].x, 50 + 11 * k, 1e-4);
        EXPECT_NEAR(rs[1].points[0].y, 60 - 11 * k, 1e-4);
        for (const auto& r : rs) {
            EXPECT_NEAR(r.width, c.ancho, 1e-4);
            EXPECT_TRUE(r.antialiased);
            EXPECT_TRUE(cerca(r.color, Estilo::ORO));
        }
    }
}

TEST_F(IconosTest, ArcsHaveTheirSegmentsAndTurnFromPlusXTowardsDown) {
    start();
    auto rs = formas(lienzo("inv", {100, 100}, 40, Estilo::PERGAMINO));
    // Points into rs, so rs has to stay alive and unchanged while it is used.
    const DrawRecord* asa = nullptr;
    for (const auto& r : rs)
        if (r.kind == DrawRecord::ARC) asa = &r;
    ASSERT_NE(asa, nullptr);
    // The bag's handle: the upper half of a circle of radius 8 around (0, -6), in 16 segments.
    EXPECT_EQ(asa->points.size(), 17u);
    EXPECT_NEAR(asa->radius, 8.0f, 1e-4);
    EXPECT_EQ(asa->center, Vector2(100, 94));
    for (const Vector2& p : asa->points) EXPECT_LE(p.y, 94.0f + 1e-3f);
    // Y grows downwards, so an angle that grows from +x towards down goes left, top, right over
    // the upper half: it starts at 100 - 8 and ends at 100 + 8.
    EXPECT_NEAR(asa->points.front().x, 92.0f, 1e-3);
    EXPECT_NEAR(asa->points.back().x, 108.0f, 1e-3);
}

// Accents keep their colours whatever colour is asked; the rest follows the request.
TEST_F(IconosTest, AccentsKeepTheirColours) {
    start();
    const Color pedido(0.2f, 0.4f, 0.9f);
    struct Caso {
        const char* id;
        // Every colour listed must appear in at least one record. For friends the accent is the
        // request itself at alpha 0.6, so that one does follow the colour asked.
        std::vector<Color> acentos;
    } casos[] = {
        {"map", {Color(0.734f, 0.426f, 0.398f)}},
        {"inv", {Estilo::ORO}},
        {"skills", {Estilo::ORO}},
        {"guild", {Estilo::PELIGRO.with_alpha(0.9f), Estilo::ORO}},
        {"achievements", {Estilo::ORO.with_alpha(0.85f)}},
        {"potion", {Color(0.85f, 0.15f, 0.2f)}},
        {"friends", {pedido.with_alpha(0.6f)}},
        {"chat", {}},
        {"menu", {}},
        {"world", {}},
        {"trash", {}},
        {"plus", {}},
        {"pvp", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        auto rs = formas(lienzo(c.id, {100, 100}, 40, pedido));
        std::vector<bool> visto(c.acentos.size(), false);
        bool pedido_visto = false;
        // Each record must match an accent or the request. After the loop every accent and the
        // request must have been seen, so an icon drawn only in accents would fail as well.
        for (const auto& r : rs) {
            bool es_acento = false;
            for (size_t i = 0; i < c.acentos.size(); ++i)
                if (cerca(r.color, c.acentos[i])) visto[i] = es_acento = true;
            if (cerca(r.color, pedido)) pedido_visto = true;
            EXPECT_TRUE(es_acento || cerca(r.color, pedido)) << "record kind " << r.kind;
        }
        for (size_t i = 0; i < visto.size(); ++i) EXPECT_TRUE(visto[i]) << "accent " << i;
        EXPECT_TRUE(pedido_visto);
    }
}

TEST_F(IconosTest, ButtonDrawsItsIconFromItsShorterSide) {
    start();
    auto* b = add<BotonIcono>("close", 48.0, "Cerrar");
    // Width and height differ on purpose: the shorter side, 48, sets the icon's size, while its
    // centre is that of the whole button, (50, 24).
    b->set_size({100, 48});
    EXPECT_EQ(b->get_custom_minimum_size(), Vector2(48, 48));
    EXPECT_EQ(b->get_tooltip_text(), "Cerrar");
    EXPECT_EQ(b->get_focus_mode(), engine::Control::FOCUS_NONE);
    gui->update();
    // It keeps the theme's button box under the icon.
    ASSERT_FALSE(b->get_draw_records().empty());
    // Records are in drawing order, so a box at the front is painted first and the icon lands on
    // top of it.
    EXPECT_EQ(b->get_draw_records().front().kind, DrawRecord::STYLE_BOX);
    auto rs = formas(b);
    ASSERT_EQ(rs.size(), 2u);
    const float k = 48 * 0.55f / 40.0f;  // an icon of 26.4 pixels
    EXPECT_NEAR(rs[0].points[0].x, 50 - 11 * k, 1e-3);
    EXPECT_NEAR(rs[0].points[0].y, 24 - 11 * k, 1e-3);
    EXPECT_NEAR(rs[0].points[1].x, 50 + 11 * k, 1e-3);
    EXPECT_TRUE(cerca(rs[0].color, Estilo::PERGAMINO));

    // With a text of its own the icon moves to the left.
    b->set_text("Salir");
    gui->update();
    rs = formas(b);
    ASSERT_EQ(rs.size(), 2u);
    // The middle of a stroke is the icon's centre whatever its size: half the height plus 6, which
    // is 30 here.
    EXPECT_NEAR((rs[0].points[0].x + rs[0].points[1].x) / 2, 48 * 0.5f + 6, 1e-3);
}

TEST_F(IconosTest, ButtonIconTurnsLightGoldUnderTheMouse) {
    start();
    // The trash icon has no accents, so one colour can be expected of all its records.
    auto* b = add<BotonIcono>("trash", 48.0);
    b->set_position({100, 100});
    b->color_icono = Color(1.0f, 0.7f, 0.6f);
    gui->update();
    for (const auto& r : formas(b)) EXPECT_TRUE(cerca(r.color, Color(1.0f, 0.7f, 0.6f)));
    move(centre(b));
    gui->update();
    for (const auto& r : formas(b)) EXPECT_TRUE(cerca(r.color, Estilo::ORO_CLARO));
    // The button starts at (100, 100), so this point is outside it and the icon must return to its
    // own colour.
    move({5, 5});
    gui->update();
    for (const auto& r : formas(b)) EXPECT_TRUE(cerca(r.color, Color(1.0f, 0.7f, 0.6f)));
}

TEST_F(IconosTest, ShortcutSitsInTheCornerOutlinedInBlack) {
    start();
    auto* b = add<BotonIcono>("map", 50.0, "Mapa (M)");
    b->set_size({50, 50});
    gui->update();
    for (const auto& r : b->get_draw_records())
        EXPECT_NE(r.kind, DrawRecord::TEXT) << "no shortcut";
    b->atajo = "M";
    // atajo is a plain member and assigning it redraws nothing, so the test asks for the redraw
    // itself.
    b->queue_redraw();
    gui->update();
    const DrawRecord* texto = nullptr;
    for (const auto& r : b->get_draw_records())
        if (r.kind == DrawRecord::TEXT) texto = &r;
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text, "M");
    EXPECT_EQ(texto->font_size, 12);  // whole part of 50 × 0.24
    EXPECT_TRUE(cerca(texto->color, Estilo::ORO));
    EXPECT_EQ(texto->outline_size, 3);
    EXPECT_TRUE(cerca(texto->outline_color, Color(0, 0, 0, 0.9f)));
    EXPECT_FLOAT_EQ(texto->position.y, 45.0f);
    // The text is aligned by its right end, 5 units from the edge of the 50-wide button, so its
    // width is measured with the record's own font at size 12.
    const float ancho = texto->font->get_string_size("M", 12).x;
    EXPECT_NEAR(texto->position.x + ancho, 45.0f, 1e-3);
}

TEST_F(IconosTest, AnUnknownOrNoIdLeavesTheBoxEmpty) {
    start();
    auto* b = add<BotonIcono>("nada", 48.0);
    // Made with nothing given: no icon, 48 square, no focus.
    auto* vacio = add<BotonIcono>();
    gui->update();
    for (BotonIcono* x : {b, vacio}) {
        EXPECT_TRUE(formas(x).empty());
        EXPECT_FALSE(x->get_draw_records().empty());
        EXPECT_EQ(x->get_custom_minimum_size(), Vector2(48, 48));
        EXPECT_EQ(x->get_focus_mode(), engine::Control::FOCUS_NONE);
    }
    EXPECT_TRUE(vacio->icono_id.empty());
    EXPECT_TRUE(vacio->atajo.empty());
    EXPECT_TRUE(cerca(vacio->color_icono, Estilo::PERGAMINO));
}
