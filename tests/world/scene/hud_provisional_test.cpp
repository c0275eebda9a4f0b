// The stand-in HUD: what the world reads back, notices shown for their time and the question
// queue's age limit.

#include "world/scene/hud_provisional.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gui/button.h"
#include "engine/gui/label.h"
#include "engine/scene/scene_tree.h"
#include "tests/core/core_fixture.h"

namespace {

using engine::Dictionary;
using tolvane::HudProvisional;

// The HUD lives in the fixture's tree, which owns it; `hud` is a plain pointer into it.
class HudProvisionalTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The language is fixed and the translations started before the HUD is made, because the
        // tests compare its Spanish texts.
        options({"--idioma=es"});
        start_i18n();
        hud = tree->root()->add_child<HudProvisional>();
        hud->montar(Dictionary());
    }
    void segundos(double s) {
        // Adding 0.5 rounds to the nearest frame: 2.4 s gives int(144.5) = 144 frames, and a
        // product that falls just under a whole number doesn't lose one.
        for (int i = 0; i < int(s * 60.0 + 0.5); ++i) {
            engine::Clock::advance(1.0 / 60.0);
            tree->frame(1.0 / 60.0);
        }
    }
    HudProvisional* hud = nullptr;
};

TEST_F(HudProvisionalTest, KeepsTheStatsTheWorldReadsBack) {
    hud->stats(Dictionary{{"hp_max", 120}, {"level", 9}, {"gold", 350}});
    EXPECT_EQ(hud->hp_max, 120);
    EXPECT_EQ(hud->nivel, 9);
    EXPECT_EQ(hud->oro, 350);
    // A broken maximum stays at least 1; missing keys keep what was there.
    hud->stats(Dictionary{{"hp_max", -5}});
    EXPECT_EQ(hud->hp_max, 1);
    EXPECT_EQ(hud->oro, 350);
}

TEST_F(HudProvisionalTest, NoticesShowForTheirTimeAtMostFive) {
    hud->aviso("Demasiado lejos", {1.0f, 0.6f, 0.5f});
    ASSERT_NE(hud->etiqueta_aviso(), nullptr);
    EXPECT_EQ(hud->etiqueta_aviso()->get_text(), "Demasiado lejos");
    // A notice lasts between 2.4 and 2.6 s: it is still there now and gone after the next 0.2 s.
    segundos(2.4);
    EXPECT_EQ(hud->avisos().size(), 1u);
    segundos(0.2);
    EXPECT_TRUE(hud->avisos().empty());
    EXPECT_EQ(hud->etiqueta_aviso()->get_text(), "");
    // Seven notices against a limit of five: numbers 0 and 1 are pushed out, so 2 is in front.
    for (int i = 0; i < 7; ++i) hud->aviso("Aviso " + std::to_string(i));
    ASSERT_EQ(hud->avisos().size(), 5u);
    EXPECT_EQ(hud->avisos().front(), "Aviso 2");  // the oldest went first
    segundos(1.0);
    hud->aviso("Aviso 7");
    // The earlier notices are now 2.6 s old and past their time, while number 7 is 1.6 s old.
    segundos(1.6);  // the first five have had their time, the last not yet
    ASSERT_EQ(hud->avisos().size(), 1u);
    EXPECT_EQ(hud->avisos().front(), "Aviso 7");
}

TEST_F(HudProvisionalTest, QuestionsOlderThanTheirLimitAreDropped) {
    int si = 0;
    hud->preguntar(
        "¿Unirte al grupo?", [&] { ++si; }, nullptr);
    segundos(20.0);
    hud->preguntar("¿Comerciar?", nullptr, nullptr);
    // The first question is now 30 s old and the second 10 s, so the limit lies between the two.
    segundos(10.0);
    hud->_siguiente_pregunta();
    ASSERT_EQ(hud->_preguntas().size(), 1u);
    EXPECT_EQ(hud->_preguntas().front().texto, "¿Comerciar?");
    // A question that runs out is dropped without its yes being called.
    EXPECT_EQ(si, 0);
}

TEST_F(HudProvisionalTest, AcceptingAnswersTheShownQuestionYesAndShowsTheNext) {
    std::vector<std::string> si;
    hud->preguntar(
        "¿Grupo?", [&] { si.push_back("grupo"); }, [] {});
    hud->preguntar(
        "¿Comerciar?", [&] { si.push_back("comercio"); }, [] {});
    // The oldest question is answered first. The result tells whether there was one to answer, so
    // the third call, on an empty queue, returns false.
    EXPECT_TRUE(hud->aceptar_pregunta());
    ASSERT_EQ(hud->_preguntas().size(), 1u);
    EXPECT_EQ(hud->_preguntas().front().texto, "¿Comerciar?");
    EXPECT_TRUE(hud->aceptar_pregunta());
    EXPECT_FALSE(hud->aceptar_pregunta());
    EXPECT_EQ(si, (std::vector<std::string>{"grupo", "comercio"}));
}

TEST(HudBotones, AButtonIsPressedByNameOnlyWhileShownAndEnabled) {
    engine::SceneTree tree;
    auto* hud = tree.root()->add_child<HudProvisional>();
    auto* ventana = hud->add_child<engine::Control>("Mapa");
    auto* boton = ventana->add_child<engine::Button>("Viajar");
    // pulsar() looks for this node name, so the same name must be used in the calls below.
    boton->set_name("Viaje_3");
    int pulsado = 0;
    boton->pressed.connect(boton, [&] { ++pulsado; });
    EXPECT_TRUE(hud->pulsar("Viaje_3"));
    EXPECT_FALSE(hud->pulsar("Viaje_9"));
    boton->set_disabled(true);
    EXPECT_FALSE(hud->pulsar("Viaje_3"));
    boton->set_disabled(false);
    // Hides the window and not the button: a button inside a hidden parent counts as not shown,
    // although its own state is unchanged.
    ventana->hide();
    EXPECT_FALSE(hud->pulsar("Viaje_3"));
    // Of the four calls only the first got through; the refused ones must not emit the signal.
    EXPECT_EQ(pulsado, 1);
}

// Keys, the services and the map's travel mode all read and change one state per window.
TEST_F(HudProvisionalTest, KeepsOneShownStatePerWindow) {
    using V = tolvane::Hud::Ventana;
    hud->ventana_alternar(V::INVENTARIO);
    // Had this toggled like the line above, the window would now be closed.
    hud->ventana_mostrar(V::INVENTARIO);  // already open: stays
    EXPECT_TRUE(hud->ventana_visible(V::INVENTARIO));
    hud->ventana_alternar(V::INVENTARIO);
    EXPECT_FALSE(hud->ventana_visible(V::INVENTARIO));
    // Opening the dialogue with its content marks the same window state that ventana_ocultar()
    // clears.
    hud->dialogo_mostrar(Dictionary(), Dictionary(), "arcanista", 3);
    EXPECT_TRUE(hud->ventana_visible(V::DIALOGO));
    hud->ventana_ocultar(V::DIALOGO);
    EXPECT_FALSE(hud->ventana_visible(V::DIALOGO));
    // Closing the map ends the waystone's travel mode; the key opens it as a plain map.
    hud->mapa_abrir_viaje(true);
    EXPECT_TRUE(hud->ventana_visible(V::MAPA) && hud->mapa_desde_piedra());
    hud->ventana_alternar(V::MAPA);
    EXPECT_FALSE(hud->ventana_visible(V::MAPA));
    // Opened again by the toggle, so the travel flag must have been cleared on closing and not
    // merely hidden with the window.
    hud->ventana_alternar(V::MAPA);
    EXPECT_TRUE(hud->ventana_visible(V::MAPA));
    EXPECT_FALSE(hud->mapa_desde_piedra());
}

}  // namespace

// The stand-in's button of that text, anywhere under it, or null.
engine::Button* boton(engine::Node* n, const std::string& texto) {
    // Looks at the node itself, then depth first through its children, and the first exact match
    // wins. It doesn't ask whether the button is shown, so a null result means that the button is
    // out of the tree, not just hidden.
    if (auto* b = dynamic_cast<engine::Button*>(n); b && b->get_text() == texto) return b;
    for (engine::Node* c : n->get_children())
        if (engine::Button* b = boton(c, texto)) return b;
    return nullptr;
}

TEST_F(HudProvisionalTest, TheMenuChangesCharacterAndToggles) {
    std::vector<std::string> pedidos;
    hud->menu_pedido.connect(hud, [&](std::string a) { pedidos.push_back(a); });
    hud->alternar_menu();
    ASSERT_TRUE(hud->menu_visible());
    hud->alternar_menu();
    // A few frames let the closed menu leave the tree before the search for its button.
    segundos(0.1);
    EXPECT_FALSE(hud->menu_visible());
    EXPECT_EQ(boton(hud, "Cambiar de personaje"), nullptr) << "gone with the menu";
    hud->alternar_menu();
    engine::Button* cambiar = boton(hud, "Cambiar de personaje");
    ASSERT_NE(cambiar, nullptr);
    // Emits the signal directly, with no mouse or focus involved.
    cambiar->pressed.emit();
    EXPECT_EQ(pedidos, std::vector<std::string>{"personajes"});
    // Checked with no frame in between: the state has to change within the press itself.
    EXPECT_FALSE(hud->menu_visible()) << "the menu closes at once";
}

TEST_F(HudProvisionalTest, TheDeathScreenOffersTheWaysBackOnce) {
    std::vector<std::string> elegidos;
    hud->muerte_elegida.connect(hud, [&](std::string m) { elegidos.push_back(m); });
    struct Caso {
        Dictionary revive;
        int64_t oro;
        const char* ciudad;
        const char* aqui;
        bool aqui_activo;
    };
    // In turn: enough gold and a named city; 10 gold against a price of 50, which disables
    // reviving here; and enough gold but a wait left. The wait is rounded up to whole seconds,
    // 125.3 to 126, shown as 2:06. Without a city the button falls back to a general text.
    const Caso casos[] = {
        {Dictionary{{"city", "Tolvane"}, {"price", 50}}, 80, "Revivir en Tolvane",
         "Revivir aquí — 50 de oro", true},
        {Dictionary{{"price", 50}}, 10, "Revivir en la ciudad", "Revivir aquí — 50 de oro", false},
        {Dictionary{{"price", 50}, {"cd", 125.3}}, 80, "Revivir en la ciudad",
         "Revivir aquí — disponible en 2:06", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aqui);
        hud->muerte_mostrar(c.revive, c.oro);
        // Each case shows the screen again over the last one. The frames let it settle first,
        // since boton() takes the first match and the last two cases share the city's text.
        segundos(0.1);
        engine::Button* ciudad = boton(hud, c.ciudad);
        engine::Button* aqui = boton(hud, c.aqui);
        ASSERT_NE(ciudad, nullptr);
        ASSERT_NE(aqui, nullptr);
        EXPECT_EQ(aqui->is_disabled(), !c.aqui_activo);
    }
    // A choice disables both until the server answers; a refusal offers them again.
    elegidos.clear();
    // Works on the screen left by the last case, which named no city. The button is looked up anew
    // at each step, so no pointer is kept across a change of the screen.
    boton(hud, "Revivir en la ciudad")->pressed.emit();
    EXPECT_EQ(elegidos, std::vector<std::string>{"city"});
    EXPECT_TRUE(boton(hud, "Revivir en la ciudad")->is_disabled());
    hud->muerte_rechazado();
    segundos(0.1);
    EXPECT_FALSE(boton(hud, "Revivir en la ciudad")->is_disabled());
    hud->muerte_ocultar();
    segundos(0.1);
    EXPECT_EQ(boton(hud, "Revivir en la ciudad"), nullptr);
    EXPECT_FALSE(hud->muerte_abierta);
}
