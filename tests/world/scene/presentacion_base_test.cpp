// What the base presentation does draw. The portal prompt crosses at once when the settings ask
// for no confirmation, otherwise a modal asks first and its box turns the question off for later.
// A chest another player opened shows itself open under a pillar of light.

#include <gtest/gtest.h>

#include <string>

#include "core/estilo.h"
#include "core/game_config.h"
#include "engine/gui/button.h"
#include "engine/gui/check_box.h"
#include "engine/gui/label.h"
#include "tests/world/scene/mundo_prueba.h"

namespace prueba {
namespace {

using test_support::de;
using P = Protocol;

// The world keeps the recording presentation that MundoPrueba installs, while the tests call a
// real Presentacion built by hand on the same world. What it draws lands in that world and under
// the root, and its notices go to the recording HUD.
class PresentacionBaseTest : public MundoPrueba {
protected:
    void SetUp() override {
        MundoPrueba::SetUp();
        tree->root()->add_child(std::make_unique<tolvane::Estilo>());
        w = entrar();
        ASSERT_NE(w, nullptr);
        base = std::make_unique<tolvane::Presentacion>(*w);
        // Drops what entering the zone put on the HUD, so that avisos() holds only what the test
        // causes.
        hud->llamadas.clear();
    }
    // Finds the open question by the start of its name, or returns null. A closed one may remain a
    // child of the root until its deletion is carried out, so nodes queued for deletion do not
    // count as open.
    engine::Node* pregunta() {
        for (engine::Node* n : tree->root()->get_children())
            if (n->get_name().rfind("Pregunta", 0) == 0 && !n->is_queued_for_deletion()) return n;
        return nullptr;
    }
    // Reads what the server received, not what the client meant to send, so frames must run
    // (settle) between a prompt and this call.
    std::vector<std::string> destinos() {
        std::vector<std::string> out;
        for (const Dictionary& d : recibidos(P::PORTAL_ENTER))
            out.push_back(d.get("to", "").to_string());
        return out;
    }
    World* w = nullptr;
    std::unique_ptr<tolvane::Presentacion> base;
};

TEST_F(PresentacionBaseTest, WithoutConfirmationItCrossesAtOnceAndARecordWithoutTargetIsRefused) {
    tolvane::GameConfig::get()->confirmar_portales = false;
    base->portal_prompt(Dictionary{{"to", "ciudad"}, {"name", "Plaza"}});
    base->portal_prompt(Dictionary{{"name", "Plaza"}});
    settle(5);
    // Two prompts but one crossing: the record without "to" sends nothing and only leaves the log
    // line checked below.
    EXPECT_EQ(destinos(), std::vector<std::string>{"ciudad"});
    EXPECT_EQ(pregunta(), nullptr);
    EXPECT_EQ(logs.count("[Presentacion] Un aviso de portal sin destino; se ignora."), 1u);
}

TEST_F(PresentacionBaseTest, TheQuestionCrossesOnTravelAndItsBoxTurnsItOff) {
    struct Caso {
        const char* boton;
        bool marcar;
        std::vector<std::string> cruza;
        bool sigue_preguntando;
    };
    // Cancelling sends nothing and keeps the question on. Travelling crosses either way, and with
    // the box ticked it also switches confirmar_portales off.
    const Caso casos[] = {
        {"Cancelar", false, {}, true},
        {"Viajar", false, {"bosque"}, true},
        {"Viajar", true, {"bosque"}, false},
    };
    tolvane::GameConfig* config = tolvane::GameConfig::get();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.boton) + (c.marcar ? " ticked" : ""));
        // The configuration is shared by all cases and the last one switches it off, so it is set
        // again each time. The messages are cleared too, because destinos() reads everything
        // received so far.
        config->confirmar_portales = true;
        peer.clear_messages();
        hud->llamadas.clear();
        // Without a name the text names the target.
        base->portal_prompt(Dictionary{{"to", "bosque"}});
        engine::Node* capa = pregunta();
        ASSERT_NE(capa, nullptr);
        EXPECT_EQ(static_cast<engine::Label*>(capa->find_child("Titulo"))->get_text(),
                  "¿Cambiar de mapa?");
        EXPECT_EQ(static_cast<engine::Label*>(capa->find_child("Texto"))->get_text(),
                  "Vas a viajar a bosque.");
        auto* casilla = static_cast<engine::CheckBox*>(capa->find_child("Casilla"));
        ASSERT_NE(casilla, nullptr);
        // The box starts unticked each time, so the question is only turned off by a deliberate
        // tick.
        EXPECT_FALSE(casilla->is_pressed());
        casilla->set_pressed(c.marcar);
        engine::Node* botones = capa->find_child("Botones");
        ASSERT_EQ(botones->get_child_count(), 2);
        for (engine::Node* b : botones->get_children())
            if (static_cast<engine::Button*>(b)->get_text() == c.boton)
                static_cast<engine::Button*>(b)->press();
        settle(5);
        EXPECT_EQ(destinos(), c.cruza);
        EXPECT_EQ(config->confirmar_portales, c.sigue_preguntando);
        // Turning the question off is announced with one notice; while it stays on, nothing is
        // said.
        EXPECT_EQ(avisos().size(), c.sigue_preguntando ? 0u : 1u);
        EXPECT_EQ(pregunta(), nullptr);
    }
}

TEST_F(PresentacionBaseTest, AnOpenedChestOpensWithAPillarAndOtherStatesWaitForTheLockpick) {
    w->_on_spawn(aparicion(2001, "chest", {{"rarity", 3}}));
    tolvane::Entidad* cofre = w->entidades.buscar(2001);
    ASSERT_NE(cofre, nullptr);
    auto pilares = [&] {
        int n = 0;
        for (engine::Node* c : w->get_children())
            if (c->get_name().rfind("Pilar", 0) == 0) ++n;
        return n;
    };
    // Counted beforehand so that the final check measures only what the chest messages add.
    const int antes = pilares();
    base->chest(Dictionary{{"id", 2001}, {"state", "start"}});
    EXPECT_FALSE(cofre->abierto);
    // A state that is not drawn leaves the chest closed and is reported once in the log.
    EXPECT_EQ(logs.count("[Presentacion] Nada dibuja \"chest\" todavía; se ignora."), 1u);
    // An id with no entity behind it must add nothing: after two "opened" messages the count may
    // rise by only one.
    base->chest(Dictionary{{"id", 9999}, {"state", "opened"}, {"by", 7}});
    base->chest(Dictionary{{"id", 2001}, {"state", "opened"}, {"by", 7}});
    EXPECT_TRUE(cofre->abierto);
    EXPECT_EQ(pilares(), antes + 1);
}

}  // namespace
}  // namespace prueba
