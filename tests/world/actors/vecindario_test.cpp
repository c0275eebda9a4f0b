// Vecindario on a headless tree with bodies that record what they are asked, seeded, on flat
// ground: the hub's layout and its touch cut, the layout checks, guards' rounds, walkers'
// paths, spots and unsticking, side-steps, the vendors' greeting, hiding and the diagnostic line.

#include "world/actors/vecindario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tests/world/actors/vecindario_prueba.h"

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using prueba::par;
using tolvane::Vecindario;
using tolvane::VecindarioPrueba;
using P2 = Vecindario::P2;
using Persona = Vecindario::Persona;
using Tipo = Vecindario::Tipo;

namespace {

// These cases build a crowd from a layout, mostly a tiny one with just the nodes, stops or vendors
// the case needs, and check the people it produces. Some let frames run through `pasar` under the
// manual clock and watch positions, waits and recorded gestures. Others write a person's position
// and path through `VecindarioPrueba` and call a single movement step, so that no pause or route
// choice gets in the way. `empezar` replaces the tree and clears the records, so people and bodies
// obtained before it must not be used afterwards. Comparisons are often exact because the seed and
// the frame step are fixed.
class VecindarioTest : public prueba::VecindarioFixture {
protected:
    // The hub's layout with `clave` taken out, or replaced by `valor` when it is not nil.
    static Dictionary hub_con(const std::string& clave, const Variant& valor = {}) {
        // Only a nil `valor` drops the key. An empty Array or a value of the wrong type is not
        // nil, so it is stored and reaches the layout reader as a present but unusable field.
        Dictionary d;
        for (const auto& [k, v] : Vecindario::red_hub())
            if (k.to_string() != clave)
                d[k] = v;
            else if (!valor.is_nil())
                d[k] = valor;
        return d;
    }
    // Keeps only the first walker of `v`, freeing the others' bodies.
    static Persona& solo_un_paseante(Vecindario& v) {
        auto& ps = VecindarioPrueba::personas(v);
        // This must be the first walker: nothing before it is erased, so `remove_if` leaves it in
        // place and the address comparison in the predicate stays valid while later elements
        // shift.
        auto primero = std::find_if(ps.begin(), ps.end(),
                                    [](const Persona& p) { return p.tipo == Tipo::PASEANTE; });
        // Bodies are released before the erase, because `remove_if` leaves the tail in a
        // moved-from state where the body pointers of the dropped walkers could no longer be
        // relied on.
        for (auto it = ps.begin(); it != ps.end(); ++it)
            if (it != primero && it->tipo == Tipo::PASEANTE) it->cuerpo->queue_free();
        ps.erase(std::remove_if(
                     ps.begin(), ps.end(),
                     [&](const Persona& p) { return p.tipo == Tipo::PASEANTE && &p != &*primero; }),
                 ps.end());
        // The erase invalidated `primero`, so the survivor is looked up again. The reference
        // points into the crowd's own vector and holds only until that vector changes size. The
        // fallback needs a crowd with at least one person.
        for (Persona& p : ps)
            if (p.tipo == Tipo::PASEANTE) return p;
        return ps.front();
    }
    // Each axis is compared on its own and strictly, so a NaN coordinate counts as not equal. With
    // the default tolerance a person must land on the point itself, not merely near it.
    static bool en(P2 a, P2 b, double tol = 1e-6) {
        return std::abs(a.x - b.x) < tol && std::abs(a.z - b.z) < tol;
    }
    static bool es_gesto_de_parada(const std::string& g) {
        return std::find(Vecindario::GESTOS_PARADA.begin(), Vecindario::GESTOS_PARADA.end(), g) !=
               Vecindario::GESTOS_PARADA.end();
    }
};

// Both modes must read the same layout sizes; only the number of people made from it differs: 5 +
// 7 + 16 + 12 = 40 on the desktop and 3 + 7 + 9 + 6 = 25 with touch.
TEST_F(VecindarioTest, EmptyLayoutGivesTheHubCrowdAndTouchModeCutsIt) {
    struct Caso {
        bool tactil;
        int guardias, vendedores, charla, paseantes;
    };
    const std::vector<std::string> vendedores = {"guerrero_m",   "arcanista_h", "clerigo_m",
                                                 "kp_hechicera", "tirador_h",   "arcanista_m",
                                                 "kp_druida"};
    // The models repeat after eleven names: entry 11 is "tirador_h" again, like entry 0. Order
    // matters here, since the touch case is compared with the start of this same list.
    const std::vector<std::string> charla = {
        "tirador_h",    "clerigo_m",   "guerrero_m",    "clerigo_h", "guerrero_h", "arcanista_m",
        "kp_hechicera", "arcanista_h", "kp_explorador", "tirador_m", "kp_druida",  "tirador_h",
        "clerigo_m",    "guerrero_m",  "clerigo_h",     "guerrero_h"};
    for (const Caso& c : {Caso{false, 5, 7, 16, 12}, Caso{true, 3, 7, 9, 6}}) {
        SCOPED_TRACE(c.tactil ? "tactil" : "escritorio");
        empezar(c.tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        // Cleared after the services start, so that the check below sees only warnings raised
        // while the crowd is built.
        logs.clear();
        Vecindario* v = montar({});
        EXPECT_TRUE(logs.warnings().empty());
        EXPECT_EQ(v->red().nodos.size(), 37u);
        EXPECT_EQ(v->red().aristas.size(), 41u);
        EXPECT_EQ(v->red().paradas.size(), 21u);
        EXPECT_EQ(v->red().patrullas.size(), 5u);
        EXPECT_EQ(cuantos(*v, Tipo::GUARDIA), c.guardias);
        EXPECT_EQ(cuantos(*v, Tipo::VENDEDOR), c.vendedores);
        EXPECT_EQ(cuantos(*v, Tipo::CHARLA), c.charla);
        EXPECT_EQ(cuantos(*v, Tipo::PASEANTE), c.paseantes);
        EXPECT_EQ(v->personas().size(), size_t(c.guardias + c.vendedores + c.charla + c.paseantes));
        std::vector<std::string> ven, cha;
        int paseante = 0;
        for (const Persona& p : v->personas()) {
            const std::string& m = de(p).modelo;
            if (p.tipo == Tipo::GUARDIA) {
                EXPECT_EQ(m, "kp_caballero");
            }
            if (p.tipo == Tipo::VENDEDOR) ven.push_back(m);
            if (p.tipo == Tipo::CHARLA) cha.push_back(m);
            if (p.tipo == Tipo::PASEANTE) {
                // Walkers take models in order and wrap after eleven: on the desktop the twelfth,
                // index 11, gets entry 0 again, while the six of touch mode do not reach the wrap.
                EXPECT_EQ(m, Vecindario::GENTE[size_t(paseante++) % 11]);
            }
            // Every body is a child of the crowd, placed where its person stands.
            EXPECT_EQ(p.cuerpo->get_parent(), v);
            EXPECT_NEAR(p.cuerpo->get_position().x, p.pos.x, 1e-4);
            EXPECT_NEAR(p.cuerpo->get_position().z, p.pos.z, 1e-4);
        }
        EXPECT_EQ(ven, vendedores);
        // Touch mode must keep the first nine talkers with their usual models, so the cut may only
        // shorten the sequence, not reorder it.
        EXPECT_EQ(cha, std::vector<std::string>(charla.begin(), charla.begin() + c.charla));
    }
}

// Outside "ciudad" it is the presence of the "vecindario" key that gives a zone its crowd,
// whatever its value. An empty Dictionary or a plain string falls back to the hub's 40 people, and
// a usable layout replaces the hub's entirely, here with a single vendor.
TEST_F(VecindarioTest, TheHubAndAnyZoneWhoseMapNamesALayoutHaveACrowd) {
    const Dictionary propia{{"vendedores", Array{Array{par(1, 2), par(1, 0)}}}};
    struct Caso {
        const char* zona;
        Dictionary mapa;
        bool hay;
        size_t personas;  // of the crowd montar builds from red_de
    };
    const Caso casos[] = {
        {"ciudad", Dictionary{}, true, 40},
        {"bosque", Dictionary{}, false, 0},
        {"bosque", Dictionary{{"vecindario", Dictionary{}}}, true, 40},
        {"bosque", Dictionary{{"vecindario", "mal"}}, true, 40},
        {"bosque", Dictionary{{"vecindario", propia}}, true, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.zona) + " " + Variant(c.mapa).to_string());
        EXPECT_EQ(Vecindario::en_zona(c.zona, c.mapa), c.hay);
        if (c.hay) {
            EXPECT_EQ(montar(Vecindario::red_de(c.mapa))->personas().size(), c.personas);
        }
    }
}

// Each row empties one kind of person and leaves the other three at their hub counts, which shows
// that a bad field does not spoil its neighbours. Without stops there are no walkers, yet the
// guards remain because their routes name nodes, not stops.
TEST_F(VecindarioTest, MissingOrMisshapenFieldsCountAsEmpty) {
    struct Caso {
        const char* clave;
        Variant valor;  // nil: the key is taken out
        int guardias, vendedores, charla, paseantes;
    };
    const Caso casos[] = {
        {"patrullas", {}, 0, 7, 16, 12},
        {"paradas", {}, 5, 7, 16, 0},
        {"vendedores", {}, 5, 0, 16, 12},
        {"corrillos", {}, 5, 7, 0, 12},
        {"patrullas", Variant("x"), 0, 7, 16, 12},
        {"paradas", Variant(Array{}), 5, 7, 16, 0},
        {"corrillos", Variant(Dictionary{}), 5, 7, 0, 12},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.clave) + " " + c.valor.to_string());
        Vecindario* v = montar(hub_con(c.clave, c.valor));
        EXPECT_EQ(cuantos(*v, Tipo::GUARDIA), c.guardias);
        EXPECT_EQ(cuantos(*v, Tipo::VENDEDOR), c.vendedores);
        EXPECT_EQ(cuantos(*v, Tipo::CHARLA), c.charla);
        EXPECT_EQ(cuantos(*v, Tipo::PASEANTE), c.paseantes);
    }
}

// A guard's arrivals on a route of nodes 5 m apart: route indices, the gesture and the pause.
struct Llegada {
    int idx;
    std::string gesto;
    // Read at the end of the arrival frame, when part of that frame may already have been taken
    // off the pause; the lower bounds in the test therefore give way by one `PASO`.
    double espera;
};

TEST_F(VecindarioTest, GuardsGoBackAndForthOrAroundWithLongPausesOnlyAtTheEnds) {
    struct Caso {
        bool bucle;
        int nodos;
        std::vector<int> orden;
    };
    // The start at index 0 is not an arrival, so both sequences begin with 1. With four nodes the
    // guard turns at 3 and again at 0; with six in a loop it goes from 5 straight to 0.
    const Caso casos[] = {{false, 4, {1, 2, 3, 2, 1, 0, 1}}, {true, 6, {1, 2, 3, 4, 5, 0, 1, 2}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bucle ? "bucle" : "ida y vuelta");
        Dictionary nodos;
        Array ruta;
        for (int i = 0; i < c.nodos; ++i) {
            const double a = 6.283185307179586 * i / c.nodos;
            const std::string n = "R" + std::to_string(i);
            // Six points on a circle of radius 5 have neighbours exactly 5 m apart, the same leg
            // length as the straight route.
            nodos[n] = c.bucle ? par(5.0 * std::cos(a), 5.0 * std::sin(a)) : par(5.0 * i, 0.0);
            ruta.push_back(n);
        }
        Vecindario* v = montar(
            Dictionary{{"nodos", nodos},
                       {"patrullas", Array{Dictionary{{"ruta", ruta}, {"bucle", c.bucle}}}}});
        ASSERT_EQ(v->personas().size(), 1u);
        const Persona& g = v->personas()[0];
        EXPECT_TRUE(en(g.pos, v->red().nodos[0]));
        EXPECT_EQ(de(g).gestos, std::vector<std::string>{"mirar"});
        std::vector<Llegada> llegadas;
        bool andaba = false;
        // The time limit keeps a guard that stops moving from hanging the test; the size assertion
        // after the loop then reports the missing arrivals.
        const double fin = ahora + 120.0;
        while (ahora < fin && llegadas.size() < c.orden.size()) {
            paso();
            // An arrival is the frame in which a path that had points becomes empty. Comparing
            // with the previous frame keeps the initial wait, and the later frames of each pause,
            // from being counted.
            if (andaba && g.camino.empty()) {
                llegadas.push_back({g.idx, de(g).gestos.back(), g.espera});
                EXPECT_TRUE(en(g.pos, v->red().nodos[size_t(g.idx)]));
            }
            andaba = !g.camino.empty();
        }
        ASSERT_EQ(llegadas.size(), c.orden.size());
        // Walking, the body plays "andar" at the guard's pace.
        const auto& estados = de(g).estados;
        EXPECT_TRUE(std::any_of(estados.begin(), estados.end(), [](const auto& e) {
            return e.first == "andar" && std::abs(e.second - Vecindario::VEL_GUARDIA) < 0.01;
        }));
        for (size_t i = 0; i < llegadas.size(); ++i) {
            const Llegada& l = llegadas[i];
            EXPECT_EQ(l.idx, c.orden[i]) << i;
            // A loop has no ends, so index 0 and the last index count as ordinary nodes there:
            // gesture "reposo" and at most 0.8 s, against "mirar" and 3 to 6 s at the ends of a
            // back-and-forth route.
            const bool extremo = !c.bucle && (l.idx == 0 || l.idx == c.nodos - 1);
            EXPECT_EQ(l.gesto, extremo ? "mirar" : "reposo") << i;
            EXPECT_GE(l.espera, extremo ? 3.0 - PASO : 0.0 - PASO) << i;
            EXPECT_LE(l.espera, extremo ? 6.0 : 0.8) << i;
        }
    }
}

// Patrols are numbered from 1 in the warnings, so the first array entry is "La patrulla 1". A
// route that names one missing node is dropped whole, even though its other node exists.
TEST_F(VecindarioTest, BrokenPatrolsAreSkippedByNameAndAOneNodeRouteKeepsWatch) {
    struct Caso {
        const char* que;
        Variant ruta;
        int guardias;
        const char* aviso;  // a warning containing this, or none
    };
    const Caso casos[] = {
        {"vacía", Variant(Array{}), 0, "La patrulla 1 no tiene ruta"},
        {"sin ruta", Variant("A"), 0, "La patrulla 1 no tiene ruta"},
        {"nodo que falta", Variant(Array{"A", "X"}), 0, "nombra el nodo 'X'"},
        {"un nodo", Variant(Array{"B"}), 1, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        logs.clear();
        Vecindario* v = montar(
            Dictionary{{"nodos", Dictionary{{"A", par(0, 0)}, {"B", par(4, 0)}}},
                       {"patrullas", Array{Dictionary{{"ruta", c.ruta}, {"bucle", false}}}}});
        EXPECT_EQ(cuantos(*v, Tipo::GUARDIA), c.guardias);
        if (c.aviso) {
            ASSERT_EQ(logs.warnings().size(), 1u);
            EXPECT_NE(logs.warnings()[0].find(c.aviso), std::string::npos) << logs.warnings()[0];
        } else {
            EXPECT_TRUE(logs.warnings().empty());
        }
        if (!c.guardias) continue;
        const Persona& g = v->personas()[0];
        // Checked on every frame, because a short walk that returned to the node would not show in
        // the final position.
        pasar(20.0, [&] { EXPECT_TRUE(g.camino.empty()); });
        EXPECT_TRUE(en(g.pos, {4, 0}));
        const std::vector<std::string>& gestos = de(g).gestos;
        // With pauses of at most 6 s, looks at 0, 6, 12 and 18 s already make four in the 20 s.
        EXPECT_GE(gestos.size(), 4u);
        EXPECT_TRUE(std::all_of(gestos.begin(), gestos.end(),
                                [](const std::string& s) { return s == "mirar"; }));
        EXPECT_TRUE(logs.warnings().empty());
    }
}

TEST_F(VecindarioTest, LayoutEntriesNamingMissingNodesOrBadPointsAreDroppedWithAWarning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Vecindario::Red r = Vecindario::leer_red(Dictionary{
        {"nodos", Dictionary{{"A", par(0, 0)}, {"B", par(3, 0)}, {"N", par(nan, 1)}}},
        {"aristas", Array{Array{"A", "B"}, Array{"A", "Z"}, Array{"A"}}},
        {"paradas", Dictionary{{"A", par(1, 0)}, {"Z", par(1, 0)}, {"B", par(inf, 0)}}},
        {"sitios", Dictionary{{"A", Array{par(1, 1), par(nan, 0)}}, {"Z", Array{par(0, 0)}}}},
        {"vendedores", Array{Array{par(2, 2), par(0, 1)}, Array{par(inf, 0), par(1, 0)}}},
        {"corrillos", Array{Array{par(5, 5), par(nan, 5)}}},
    });
    EXPECT_EQ(r.nombres, (std::vector<std::string>{"A", "B"}));
    // Edges hold indices into the surviving names, so {0, 1} is A to B. The edge to Z and the one
    // with a single end are gone.
    EXPECT_EQ(r.aristas, (std::vector<std::pair<int, int>>{{0, 1}}));
    ASSERT_EQ(r.paradas.size(), 1u);
    EXPECT_EQ(r.paradas[0].nodo, 0);
    ASSERT_EQ(r.sitios.size(), 1u);
    EXPECT_EQ(r.sitios.at(0).size(), 1u);
    // A vendor with a non-finite point is dropped whole, while a group or a node's list of spots
    // loses just the bad point and keeps the rest.
    EXPECT_EQ(r.vendedores.size(), 1u);
    ASSERT_EQ(r.corrillos.size(), 1u);
    EXPECT_EQ(r.corrillos[0].size(), 1u);
    const std::vector<std::string> w = logs.warnings();
    // One warning per rejected entry: N among the nodes, two edges, the stops of Z and B, a spot
    // of A, the spots of Z, one vendor and one group point, 1 + 2 + 2 + 2 + 1 + 1 = 9.
    EXPECT_EQ(w.size(), 9u);
    for (const char* nombrado : {"'N'", "'Z'", "'B'"})
        EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const std::string& s) {
            return s.find(nombrado) != std::string::npos;
        })) << nombrado;
}

TEST_F(VecindarioTest, TwoSpotsTakeTheFirstTwoWalkersAndTheThirdStaysOnTheStop) {
    const P2 s{10, 0}, sitios[] = {{11.5, -0.7}, {11.5, 0.7}};
    Vecindario* v = montar(Dictionary{
        {"nodos", Dictionary{{"A", par(0, 0)}, {"S", par(s.x, s.z)}}},
        {"aristas", Array{Array{"A", "S"}}},
        {"paradas", Dictionary{{"A", par(-1, 0)}, {"S", par(1, 0)}}},
        {"sitios",
         Dictionary{{"S", Array{par(sitios[0].x, sitios[0].z), par(sitios[1].x, sitios[1].z)}}}}});
    auto& ps = VecindarioPrueba::personas(*v);
    ASSERT_EQ(ps.size(), size_t(Vecindario::PASEANTES));
    // The spare walkers' bodies must be released before the resize, which discards the only
    // pointers the crowd's list holds to them.
    for (size_t k = 3; k < ps.size(); ++k) ps[k].cuerpo->queue_free();
    ps.resize(3);
    // In single file, 3 m apart, toward S.
    for (int k = 0; k < 3; ++k) {
        Persona& p = ps[size_t(k)];
        p.pos = {-3.0 * k, 0};
        // The path, target node, spot flag, pace and wait are set together so that they agree:
        // node 1 is S, no spot is taken yet, and a zero wait keeps a leftover pause out of the
        // walk. Equal paces preserve the single file.
        p.camino = {{0, 0}, s};
        p.nodo = 1;
        p.en_sitio = false;
        p.vel = 1.2;
        p.espera = 0.0;
    }
    bool andaba = true;
    pasar(20.0, [&] {
        // Only the third walker's first arrival is examined, while the others still rest. At 1.2
        // m/s it covers 16 m in about 13.3 s; the first two reach their spots near 9.7 s and 12.2
        // s, and a pause of at least 5 s holds the first until about 14.7 s.
        if (andaba && ps[2].camino.empty()) {
            andaba = false;
            EXPECT_TRUE((en(ps[0].pos, sitios[0]) && en(ps[1].pos, sitios[1])) ||
                        (en(ps[0].pos, sitios[1]) && en(ps[1].pos, sitios[0])));
            EXPECT_TRUE(en(ps[2].pos, s));
            EXPECT_NEAR(ps[2].yaw, -1.5707963, 1e-6);  // facing the stop's (1, 0)
            EXPECT_GE(ps[2].espera, 5.0 - PASO);
            EXPECT_LE(ps[2].espera, 14.0);
            EXPECT_TRUE(es_gesto_de_parada(de(ps[2]).gestos.back()));
        }
    });
    // Fails if the third walker did not arrive at all, in which case none of the checks in the
    // callback would have run.
    EXPECT_FALSE(andaba);
}

// Giving up takes two conditions: the walker is heading for a spot, and only the last point of its
// path remains. The third case has the flag set but still two points ahead, so it walks through
// like the one heading for its stop.
TEST_F(VecindarioTest, AStuckWalkerGivesUpItsSpotAndAnyoneElseStuckWalksThrough) {
    struct Caso {
        const char* que;
        std::vector<P2> camino;
        bool en_sitio;
        bool rinde;  // gives up and pauses where it is
    };
    const Caso casos[] = {
        {"hacia su sitio", {{5, 0}}, true, true},
        {"hacia su parada", {{5, 0}}, false, false},
        {"de camino", {{5, 0}, {9, 0}}, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Vecindario* v = montar(Dictionary{{"nodos", Dictionary{{"A", par(0, 0)}}},
                                          {"paradas", Dictionary{{"A", par(0, 1)}}}});
        Persona& p = solo_un_paseante(*v);
        p.pos = {0, 0};
        p.camino = c.camino;
        p.en_sitio = c.en_sitio;
        // Frames far shorter than the millisecond the crowd measures speed over: each one
        // moves the walker at a fifth of its pace, slow progress however long it lasts.
        const size_t antes = de(p).gestos.size();
        double t = 0.0;
        // The loop ends as soon as either outcome appears, and otherwise 0.01 s, or 50 steps, past
        // the limit. The time check after it thus proves that neither outcome came early.
        while (t < Vecindario::ATASCO + 0.01 && p.fantasma == 0.0 && !p.camino.empty()) {
            VecindarioPrueba::mover(*v, p, 0.0002);
            t += 0.0002;
        }
        EXPECT_GT(t, Vecindario::ATASCO);
        if (c.rinde) {
            EXPECT_TRUE(p.camino.empty());
            // The position still advances by pace times time. Only the measured speed is low:
            // 0.0002 s of movement divided by 0.001 s gives a fifth of the pace.
            EXPECT_NEAR(p.pos.x, p.vel * t, 1e-6);  // short of the spot at 5 m
            EXPECT_GE(p.espera, 5.0);
            ASSERT_EQ(de(p).gestos.size(), antes + 1);
            EXPECT_TRUE(es_gesto_de_parada(de(p).gestos.back()));
        } else {
            EXPECT_EQ(p.camino.size(), c.camino.size());
            // Exact equality works because the loop stops on the very step that sets the value,
            // before another step could count it down.
            EXPECT_DOUBLE_EQ(p.fantasma, Vecindario::FANTASMA);
            EXPECT_EQ(de(p).gestos.size(), antes);
        }
    }
}

TEST_F(VecindarioTest, HeadOnTheWalkerSideStepsToItsRightUnlessItWalksThrough) {
    // All are unit vectors, including (0.6, 0.8), so the distances below are true metres in each
    // direction.
    const P2 direcciones[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.6, 0.8}};
    for (const P2 d : direcciones) {
        for (const bool fantasma : {false, true}) {
            SCOPED_TRACE(std::to_string(d.x) + ", " + std::to_string(d.z) +
                         (fantasma ? " fantasma" : ""));
            // Someone standing 0.8 m straight ahead.
            Vecindario* v = montar(Dictionary{{"nodos", Dictionary{{"A", par(0, 0)}}},
                                              {"paradas", Dictionary{{"A", par(0, 1)}}},
                                              {"vendedores", Array{Array{par(0, 0), par(1, 0)}}}});
            Persona& p = solo_un_paseante(*v);
            p.pos = {-0.8 * d.x, -0.8 * d.z};
            p.camino = {{5 * d.x, 5 * d.z}};
            p.fantasma = fantasma ? Vecindario::FANTASMA : 0.0;
            const P2 antes = p.pos;
            VecindarioPrueba::mover(*v, p, PASO);
            // Projects the displacement onto the walker's right, (d.z, -d.x). Walking along (1,
            // 0), the right is (0, -1), so a move of -0.01 in z gives +0.01 here.
            const double lado = (p.pos.x - antes.x) * d.z - (p.pos.z - antes.z) * d.x;
            if (fantasma)
                EXPECT_NEAR(lado, 0.0, 1e-9);
            else
                EXPECT_GT(lado, 0.5 * p.vel * PASO);
        }
    }
}

TEST_F(VecindarioTest, ThePlayerIsSteppedAroundUntilItsNodeIsGone) {
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "vivo" : "liberado");
        empezar({});
        Vecindario* v = montar(Dictionary{{"nodos", Dictionary{{"A", par(0, 0)}}},
                                          {"paradas", Dictionary{{"A", par(0, 1)}}}});
        Persona& p = solo_un_paseante(*v);
        p.pos = {-0.8, 0};
        p.camino = {{5, 0}};
        poner_jugador(0.0, 0.0);
        if (!vivo) {
            yo->queue_free();
            // The frame lets the queued release happen, but it also runs the crowd and may move
            // the walker or change its path. Both are therefore set again before the measured
            // step.
            paso();
            p.pos = {-0.8, 0};
            p.camino = {{5, 0}};
        }
        VecindarioPrueba::mover(*v, p, PASO);
        // Walking along +x, its right is -z.
        if (vivo)
            EXPECT_LT(p.pos.z, -0.5 * p.vel * PASO);
        else
            EXPECT_DOUBLE_EQ(p.pos.z, 0.0);
    }
}

// The distances 5.5 and 6.5 m lie on either side of the limit. The first gesture comes with the
// vendor's creation and is "hablar" in all cases; the player's distance counts only from the end
// of the first pause on.
TEST_F(VecindarioTest, AVendorGreetsAPlayerWithinSixMetresWhenItsPauseEnds) {
    struct Caso {
        const char* que;
        double x;  // the player's distance; negative: the player is gone
        bool saluda;
    };
    for (const Caso& c :
         {Caso{"cerca", 5.5, true}, Caso{"lejos", 6.5, false}, Caso{"sin jugador", -1.0, false}}) {
        SCOPED_TRACE(c.que);
        empezar({});
        Vecindario* v = montar(Dictionary{{"vendedores", Array{Array{par(0, 0), par(1, 0)}}}});
        if (c.x < 0.0)
            yo->queue_free();
        else
            poner_jugador(c.x, 0.0);
        pasar(40.0);
        const std::vector<std::string>& g = de(v->personas()[0]).gestos;
        ASSERT_GE(g.size(), 5u);
        EXPECT_EQ(g[0], "hablar");
        // The comparison works both ways: near the player each later gesture must be the greeting,
        // and otherwise none may be.
        for (size_t i = 1; i < g.size(); ++i) EXPECT_EQ(g[i] == "saludar", c.saluda) << i;
    }
}

TEST_F(VecindarioTest, PeopleBeyondSeventyMetresHideWithinHalfASecondAndKeepMoving) {
    Vecindario* v = montar(Dictionary{
        {"nodos", Dictionary{{"G0", par(150, 0)}, {"G1", par(150, 20)}}},
        {"patrullas", Array{Dictionary{{"ruta", Array{"G0", "G1"}}, {"bucle", false}}}},
        {"vendedores", Array{Array{par(0, 0), par(1, 0)}, Array{par(100, 0), par(1, 0)}}}});
    const auto& ps = v->personas();  // guard, vendor at 0, vendor at 100
    auto visibles = [&] {
        return std::vector<bool>{ps[0].cuerpo->is_visible(), ps[1].cuerpo->is_visible(),
                                 ps[2].cuerpo->is_visible()};
    };
    // Half a second is the longest that visibility may lag behind the distances, so each change of
    // the player's position is followed by that much time before looking.
    pasar(0.5);
    EXPECT_EQ(visibles(), (std::vector<bool>{false, true, false}));
    poner_jugador(100.0, 0.0);
    pasar(0.5);
    // From x = 100 the guard is 50 to 54 m away anywhere on its route, and the vendor at the
    // origin is now the one beyond 70 m.
    EXPECT_EQ(visibles(), (std::vector<bool>{true, false, true}));
    poner_jugador(0.0, 0.0);
    const P2 guardia = ps[0].pos;
    pasar(10.0);
    EXPECT_FALSE(ps[0].cuerpo->is_visible());
    // The guard was hidden for nearly all of these ten seconds, so a net move of more than 1 m
    // shows that hiding affects the body and not the walk.
    EXPECT_GT(std::hypot(ps[0].pos.x - guardia.x, ps[0].pos.z - guardia.z), 1.0);
    // Once the player is gone the last shown state stays and nothing reads it.
    yo->queue_free();
    pasar(1.0);
    EXPECT_EQ(visibles()[1], true);
}

// Both nodes are stops but no edge joins them, so neither can be reached from the other. The
// walker must keep its node and an empty path on each frame, and pause again instead of retrying
// at once.
TEST_F(VecindarioTest, AWalkerWithNoWayToItsDestinationPausesAtItsStop) {
    Vecindario* v =
        montar(Dictionary{{"nodos", Dictionary{{"A", par(0, 0)}, {"B", par(20, 0)}}},
                          {"paradas", Dictionary{{"A", par(1, 0)}, {"B", par(-1, 0)}}}});
    std::vector<int> paradas;
    for (const Persona& p : v->personas()) paradas.push_back(p.nodo);
    pasar(30.0, [&] {
        for (size_t i = 0; i < v->personas().size(); ++i) {
            EXPECT_TRUE(v->personas()[i].camino.empty());
            EXPECT_EQ(v->personas()[i].nodo, paradas[i]);
        }
    });
    for (const Persona& p : v->personas()) {
        const std::vector<std::string>& g = de(p).gestos;
        // The first pause of 0.5..6 s, then pauses of 2 to 5 s.
        EXPECT_GE(g.size(), 1u + 4u);
        // With the shortest pauses, gestures at 0.5, 2.5 and so on up to 28.5 s make 15 after the
        // first. With the longest, 6, 11, 16, 21 and 26 s make five, so the lower bound has one to
        // spare.
        EXPECT_LE(g.size(), 1u + 15u);
        EXPECT_TRUE(std::all_of(g.begin() + 1, g.end(), es_gesto_de_parada));
    }
}

TEST_F(VecindarioTest, WalkersFollowTheNodePathInTheirOwnLane) {
    Vecindario* v = montar(
        Dictionary{{"nodos", Dictionary{{"A", par(0, 0)}, {"B", par(10, 0)}, {"C", par(20, 0)}}},
                   {"aristas", Array{Array{"A", "B"}, Array{"B", "C"}}},
                   {"paradas", Dictionary{{"A", par(1, 0)}, {"C", par(-1, 0)}}}});
    std::set<const Persona*> vistos;
    pasar(15.0, [&] {
        for (const Persona& p : v->personas()) {
            // A path has its three points only until the first is reached, so each person is
            // checked once, on the first frame it is seen with the full path.
            if (p.camino.size() != 3 || vistos.count(&p) || p.en_sitio) continue;
            vistos.insert(&p);
            const bool hacia_c = p.nodo == 2;
            EXPECT_TRUE(en(p.camino[0], hacia_c ? P2{0, 0} : P2{20, 0}));
            // The lane shifts only the middle node, and its sign follows the heading. A lane of
            // 0.4 gives z = 0.4 toward C and z = -0.4 toward A, which is the walker's left both
            // ways, so opposite walkers with equal lanes keep apart.
            EXPECT_TRUE(en(p.camino[1], {10, (hacia_c ? 1.0 : -1.0) * p.carril}));
            EXPECT_TRUE(en(p.camino[2], hacia_c ? P2{20, 0} : P2{0, 0}));
        }
    });
    // Without this, a run in which nobody set out would pass with no path checked.
    EXPECT_GE(vistos.size(), 4u);
}

// The scene, the player's place and the frame steps are identical in each run, so the seed is the
// only thing that varies and positions can be compared without tolerance.
TEST_F(VecindarioTest, TheSameSeedGivesTheSameCrowd) {
    auto posiciones = [&](uint64_t semilla) {
        empezar({});
        poner_jugador(0.0, 40.0);
        Vecindario* v = montar({}, semilla);
        pasar(10.0);
        std::vector<double> r;
        for (const Persona& p : v->personas()) r.insert(r.end(), {p.pos.x, p.pos.z});
        return r;
    };
    const std::vector<double> a = posiciones(3);
    EXPECT_EQ(a, posiciones(3));
    EXPECT_NE(a, posiciones(4));
}

TEST_F(VecindarioTest, TheDiagnosticLineCountsOverlapsEveryTwoSeconds) {
    const std::string linea = "[Vecindario] solapados: 1 · parados con camino: 0 de 3";
    for (const bool diag : {false, true}) {
        empezar(diag ? std::vector<std::string>{"--diag-vecinos"} : std::vector<std::string>{});
        logs.clear();
        // The vendors at 0 and 0.3 m form the one overlapping pair, and the third, 5 m away, adds
        // only to the total. Vendors have no path, hence the zero in the expected line.
        montar(Dictionary{
            {"vendedores", Array{Array{par(0, 0), par(1, 0)}, Array{par(0.3, 0), par(1, 0)},
                                 Array{par(5, 0), par(1, 0)}}}});
        paso();
        // The first line comes with the very first frame and the next two seconds later, so the
        // following 2 s bring the count to exactly two.
        EXPECT_EQ(logs.count(linea), diag ? 1u : 0u);
        pasar(2.0);
        EXPECT_EQ(logs.count(linea), diag ? 2u : 0u);
    }
}

TEST_F(VecindarioTest, ANonFiniteFrameIsIgnoredWithAWarning) {
    Vecindario* v = montar({});
    pasar(1.0);
    std::vector<double> antes;
    for (const Persona& p : v->personas()) antes.insert(antes.end(), {p.pos.x, p.pos.z, p.espera});
    logs.clear();
    // Called directly, so that exactly one bad frame reaches the crowd and nothing else in the
    // tree sees it.
    v->_process(std::numeric_limits<double>::quiet_NaN());
    std::vector<double> despues;
    for (const Persona& p : v->personas())
        despues.insert(despues.end(), {p.pos.x, p.pos.z, p.espera});
    // NaN differs from itself, so this also fails if a position or a wait has been turned into
    // NaN. Waits are included because a spoiled timer would not show in the positions.
    EXPECT_EQ(antes, despues);
    EXPECT_EQ(logs.warnings().size(), 1u);
}

}  // namespace
