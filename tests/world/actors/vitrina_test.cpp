/*
 * Drives a Vitrina, a control showing a turning body on a pedestal, through its own calls and
 * through input events sent into a scene tree. One test compares the text keys built from class,
 * equipment and gender; the others share a fixture that puts the control in front of a button.
 * There mostrar chooses the body, pasar lets time run, and raton and mover send mouse events whose
 * effect is read back from giro, arrastrando and the click count. Angles add up within a test, so
 * a later expectation depends on the steps before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/3d/animation_player.h"
#include "engine/3d/sub_viewport.h"
#include "engine/core/log.h"
#include "engine/gui/button.h"
#include "engine/gui/gui.h"
#include "engine/input/input_event.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/vitrina.h"

using namespace engine;
using tolvane::Cuerpo;
using tolvane::Vitrina;

namespace {

// {slot: [visual, rarity]} from pairs of slot and visual, all of one rarity unless given.
Dictionary equipo(std::initializer_list<std::tuple<const char*, const char*, int64_t>> filas) {
    Dictionary d;
    for (const auto& [ranura, visual, rareza] : filas) {
        Array par;
        par.push_back(std::string(visual));
        par.push_back(rareza);
        // A slot listed twice keeps its last row, because the assignment replaces the earlier
        // pair.
        d[std::string(ranura)] = par;
    }
    return d;
}

// A vitrina of 300x300 at (100, 100) over a button covering the canvas, in a headless tree with
// its interface.
class VitrinaTest : public ::testing::Test, public prueba::CuerpoArbol {
protected:
    VitrinaTest() {
        gui.set_window_size({800, 600});
        // At scale 1 the event positions used by the tests and the rectangles set below are in the
        // same units.
        gui.set_content_scale(1.0f);
        detras = tree.root()->add_child<Button>();
        detras->set_size({800, 600});
        detras->pressed.connect(detras, [this] { ++clics; });
        // Added after the button, so it lies in front where the two overlap; the click test
        // depends on this order.
        vitrina = tree.root()->add_child<Vitrina>();
        vitrina->set_position({100, 100});
        vitrina->set_size({300, 300});
    }
    void raton(Vector2 p, bool abajo) {
        // Press and release are separate calls, so a test can let time pass or move the mouse
        // while the button is held.
        InputEventMouseButton e;
        e.position = p;
        e.button = MouseButton::LEFT;
        e.pressed = abajo;
        tree.deliver_input(e);
    }
    void mover(Vector2 p, Vector2 rel) {
        InputEventMouseMotion e;
        e.position = p;
        e.relative = rel;
        e.button_mask = 1;
        tree.deliver_input(e);
    }

    // Takes the tree from the CuerpoArbol base, which is built before the members and outlives
    // them.
    Gui gui{tree};
    Button* detras = nullptr;
    Vitrina* vitrina = nullptr;
    int clics = 0;
};

}  // namespace

TEST(VitrinaClave, SlotOrderDoesNotChangeTheKeyARarityAnItemOrTheGenderDoes) {
    const Dictionary base = equipo({{"arma", "espada", 2}, {"pecho", "cota", 1}});
    const std::string k = Vitrina::clave("guardian", base, 0);
    // Class, gender and equipment are joined by bars, with the slots in alphabetical order and the
    // rarity written as a number.
    EXPECT_EQ(k, R"(guardian|0|{"arma":["espada",2],"pecho":["cota",1]})");
    struct Caso {
        const char* que;
        std::string clave;
        bool igual;
    };
    const Caso casos[] = {
        {"other order",
         Vitrina::clave("guardian", equipo({{"pecho", "cota", 1}, {"arma", "espada", 2}}), 0),
         true},
        {"rarity",
         Vitrina::clave("guardian", equipo({{"arma", "espada", 3}, {"pecho", "cota", 1}}), 0),
         false},
        {"one more item",
         Vitrina::clave("guardian",
                        equipo({{"arma", "espada", 2}, {"pecho", "cota", 1}, {"pies", "botas", 0}}),
                        0),
         false},
        {"gender", Vitrina::clave("guardian", base, 1), false},
        {"class", Vitrina::clave("tirador", base, 0), false},
    };
    for (const Caso& c : casos) EXPECT_EQ(c.clave == k, c.igual) << c.que;
}

TEST_F(VitrinaTest, TheSameKeyKeepsTheBodyAndItsClipAndAnEmptyClassEmptiesThePedestal) {
    ASSERT_NE(vitrina->vista(), nullptr);
    EXPECT_TRUE(vitrina->vista()->has_transparent_background());
    EXPECT_EQ(vitrina->vista()->get_msaa(), 4);
    EXPECT_EQ(vitrina->cuerpo(), nullptr);  // empty until the first mostrar

    vitrina->mostrar("guardian", equipo({{"arma", "espada", 2}, {"pecho", "cota", 1}}));
    Cuerpo* primero = vitrina->cuerpo();
    ASSERT_NE(primero, nullptr);
    EXPECT_EQ(primero->get_parent(), vitrina->soporte());
    EXPECT_EQ(primero->estado_actual(), "reposo");
    pasar(0.5);
    ASSERT_NE(primero->reproductor(), nullptr);
    const std::string clip = primero->reproductor()->get_current_animation();
    // Being above zero, this time would expose a clip that had been restarted from its beginning.
    const double t = primero->reproductor()->get_current_time();
    EXPECT_GT(t, 0.0);

    // Same items in the other order, hence the same key. No frame runs before the checks, so even
    // the clip's time has to match exactly.
    vitrina->mostrar("guardian", equipo({{"pecho", "cota", 1}, {"arma", "espada", 2}}));
    EXPECT_EQ(vitrina->cuerpo(), primero);
    EXPECT_EQ(primero->reproductor()->get_current_animation(), clip);
    EXPECT_DOUBLE_EQ(primero->reproductor()->get_current_time(), t);

    vitrina->mostrar("", {});
    EXPECT_EQ(vitrina->cuerpo(), nullptr);
    EXPECT_EQ(vitrina->soporte()->get_child_count(), 0);
    // This is the key shown before the pedestal was emptied. Emptying must also forget that key,
    // or this call would count as no change and leave no body.
    vitrina->mostrar("guardian", equipo({{"arma", "espada", 2}, {"pecho", "cota", 1}}));
    ASSERT_NE(vitrina->cuerpo(), nullptr);
    EXPECT_EQ(vitrina->soporte()->get_child_count(), 1);
}

TEST_F(VitrinaTest, AnUnknownClassShowsTheBodysFallback) {
    vitrina->mostrar("nadie", {});
    ASSERT_NE(vitrina->cuerpo(), nullptr);
    EXPECT_NE(vitrina->cuerpo()->modelo(), nullptr);
    pasar(0.1);
}

TEST_F(VitrinaTest, ADragTurnsItAndReleasingResumesTheSpin) {
    vitrina->mostrar("tirador", {}, 1);
    pasar(1.0);
    const double libre = vitrina->giro();
    EXPECT_NEAR(libre, Vitrina::GIRO_POR_SEGUNDO * 1.0, 1e-6);

    raton({250, 250}, true);
    EXPECT_TRUE(vitrina->arrastrando());
    mover({310, 250}, {60, 0});
    // Only the horizontal part turns it, at 0.012 radians per unit: 60 + 40 gives 1.2, and the 5
    // downwards adds nothing.
    mover({350, 255}, {40, 5});
    EXPECT_NEAR(vitrina->giro(), libre + 1.2, 1e-6);
    pasar(0.5);  // held: no free spin
    EXPECT_NEAR(vitrina->giro(), libre + 1.2, 1e-6);
    mover({330, 255}, {-20, 0});
    EXPECT_NEAR(vitrina->giro(), libre + 1.2 - 0.24, 1e-6);

    raton({330, 255}, false);
    EXPECT_FALSE(vitrina->arrastrando());
    pasar(1.0);
    // The spin goes on from where the drag left it: 1.2 - 0.24 = 0.96 past the free angle, plus
    // one second of turning.
    EXPECT_NEAR(vitrina->giro(), libre + 0.96 + Vitrina::GIRO_POR_SEGUNDO, 1e-6);

    // A finger turns it the same way while the free spin goes on.
    InputEventScreenTouch abajo;
    abajo.position = {200, 200};
    abajo.pressed = true;
    tree.deliver_input(abajo);
    const double antes = vitrina->giro();
    InputEventScreenDrag arrastre;
    // Only the relative movement is filled in, and 50 * 0.012 gives the 0.6 expected below.
    arrastre.relative = {50, 0};
    tree.deliver_input(arrastre);
    EXPECT_NEAR(vitrina->giro(), antes + 0.6, 1e-6);
    pasar(1.0);
    EXPECT_NEAR(vitrina->giro(), antes + 0.6 + Vitrina::GIRO_POR_SEGUNDO, 1e-6);
    // The turntable carries the angle.
    const Vector3 adelante = vitrina->soporte()->get_transform()[2];
    // atan2 answers within half a turn of zero, while giro is a running total, so the total is
    // reduced to the same range before comparing.
    EXPECT_NEAR(std::atan2(adelante.x, adelante.z), std::remainder(vitrina->giro(), 2.0 * M_PI),
                1e-4);
}

TEST_F(VitrinaTest, AButtonBehindItGetsNoClick) {
    // The control spans 100 to 400 on both axes, so this point lies over both it and the button.
    raton({250, 250}, true);
    raton({250, 250}, false);
    EXPECT_EQ(clics, 0);
    raton({600, 500}, true);  // beside it the button works
    raton({600, 500}, false);
    EXPECT_EQ(clics, 1);
    // Other buttons over it start no drag, and reach nothing behind it either.
    InputEventMouseButton derecho;
    derecho.position = {250, 250};
    derecho.button = MouseButton::RIGHT;
    derecho.pressed = true;
    tree.deliver_input(derecho);
    EXPECT_FALSE(vitrina->arrastrando());
    derecho.pressed = false;
    tree.deliver_input(derecho);
    EXPECT_EQ(clics, 1);
}
