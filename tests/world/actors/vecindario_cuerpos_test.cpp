// The town crowd with the game's own bodies on the development models: every person is a
// townsperson body under the crowd, and walking people play "andar" (a model that does not load
// gives its capsule and the person walks all the same).

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/actors/vecindario.h"
#include "world/scenery/terreno.h"

TEST(VecindarioCuerpos, TheHubCrowdIsMadeOfTownsfolkBodiesThatWalk) {
    prueba::CuerpoArbol arbol;
    auto* yo = arbol.escena->add_child<engine::Node3D>("Yo");
    auto* v = arbol.escena->add_child<tolvane::Vecindario>();
    v->azar().set_seed(11);
    v->montar(tolvane::Terreno::cargar("", {400.0f, 400.0f}), yo);
    ASSERT_EQ(v->personas().size(), 40u);
    int andando = 0;
    arbol.pasar(8.0);
    for (const auto& p : v->personas()) {
        auto* c = dynamic_cast<tolvane::Cuerpo*>(p.cuerpo);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->get_parent(), v);
        EXPECT_EQ(c->tipo, "vecino");
        andando += !p.camino.empty() && c->estado_actual() == "andar";
    }
    EXPECT_GE(andando, 3);
}
