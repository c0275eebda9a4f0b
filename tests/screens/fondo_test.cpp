// The menu backdrop on a headless tree with the manual clock: one scene however often it is
// shown, the camera's drift and move-in, the figure's key and turn, what small maps build, and
// what a removal keeps for the next showing.

#include "screens/fondo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/core/log.h"
#include "engine/gfx/shader_globals.h"
#include "tests/core/core_fixture.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/hierba.h"
#include "world/scenery/mapa.h"
#include "world/scenery/terreno.h"

namespace {

using engine::Array;
using engine::Dictionary;
using engine::Vector3;
using tolvane::Fondo;

constexpr double PASO = 1.0 / 60.0;
constexpr double PI = 3.14159265358979323846;

// Two trees near the focus and out of the camera's way, and the forest's grass colours.
const char* const MAPA_PEQUENO = R"({
    "props": [{"m": "arbol_pino", "p": [-45, 10], "s": [2, 8, 2]},
              {"m": "arbol_roble", "p": [-5, 5], "s": [3, 6, 3]}],
    "paleta": {"hierba": "#3f5a26", "hierba2": "#586b2c", "tierra": "#5c4630"}
})";

int contar(engine::Node* n, const std::string& nombre) {
    int c = 0;
    for (engine::Node* h : n->get_children()) c += h->get_name() == nombre;
    return c;
}

template <typename T>
int cuantos(engine::Node* n) {
    int c = 0;
    for (engine::Node* h : n->get_children()) c += (dynamic_cast<T*>(h) != nullptr) + cuantos<T>(h);
    return c;
}

void cerca_de(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class FondoTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        empezar({});
    }
    void empezar(std::vector<std::string> opts, const char* mapa = MAPA_PEQUENO) {
        tree.reset();
        options(std::move(opts));
        start_config();
        fondo = static_cast<Fondo*>(tree->root()->add_child(std::make_unique<Fondo>()));
        fondo->fijar_mapa(tolvane::Mapa::decodificar(mapa));
    }
    void paso(double dt = PASO) {
        engine::Clock::advance(dt);
        tree->frame(dt);
    }
    void pasar(double s) {
        for (int i = 0, n = int(std::lround(s / PASO)); i < n; ++i) paso();
    }
    // Shown and built.
    void mostrado() {
        fondo->mostrar();
        paso();
        ASSERT_NE(fondo->camara(), nullptr);
    }
    float yaw_figura() const {
        const Vector3 f = fondo->cuerpo()->get_global_forward();
        return std::atan2(-f.x, -f.z);
    }
    static float yaw_esperado(double giro) {
        return float(std::remainder(PI + 0.25 + giro, 2.0 * PI));
    }

    Fondo* fondo = nullptr;
};

TEST_F(FondoTest, ShownTwiceOrTakenAwayBeforeItEntersLeavesOneSceneOrNone) {
    struct Caso {
        const char* pasos;  // m = mostrar, q = quitar, all in one frame
        int escenas;
    } casos[] = {{"m", 1}, {"mm", 1}, {"mq", 0}, {"mqm", 1}, {"mqmm", 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pasos);
        empezar({});
        for (const char* p = c.pasos; *p; ++p) *p == 'm' ? fondo->mostrar() : fondo->quitar();
        // Nothing is built before the root has entered the tree.
        EXPECT_EQ(fondo->camara(), nullptr);
        EXPECT_EQ(contar(tree->root(), Fondo::ESCENA), 0);
        paso();
        paso();
        EXPECT_EQ(contar(tree->root(), Fondo::ESCENA), c.escenas);
        EXPECT_EQ(tree->root()->get_child_count(), 2 + c.escenas);  // GameConfig, Fondo
        EXPECT_EQ(fondo->camara() != nullptr, c.escenas == 1);
        if (c.escenas) {
            EXPECT_TRUE(fondo->camara()->is_current());
        }
    }
}

TEST_F(FondoTest, LeavesAndSunShadowFollowTheTouchMode) {
    struct Caso {
        std::vector<std::string> opciones;
        int hojas;
        float sombra;
    } casos[] = {{{}, 90, 70.0f}, {{"--tactil"}, 40, 45.0f}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.hojas);
        empezar(c.opciones);
        mostrado();
        EXPECT_EQ(fondo->hojas()->amount, c.hojas);
        // Pre-run: the leaves are already falling in the first frame.
        EXPECT_GT(fondo->hojas()->get_alive_count(), c.hojas / 2);
        EXPECT_FLOAT_EQ(fondo->sol()->shadow_max_distance, c.sombra);
        EXPECT_TRUE(fondo->sol()->shadow_enabled);
    }
}

TEST_F(FondoTest, TheCameraIsPlacedBeforeTheFirstFrameAndTheVeilFollowsIt) {
    mostrado();
    // Built at the end of the frame, after the frame steps: only the zero-time step so far.
    EXPECT_EQ(fondo->t(), 0.0);
    paso();
    const double t = fondo->t();
    EXPECT_NEAR(t, PASO, 1e-9);
    const double h = fondo->suelo()->altura(Fondo::FOCO.x, Fondo::FOCO.z);
    const Fondo::Encuadre e = Fondo::encuadre(t, 0.0, fondo->suelo().get());
    cerca_de(fondo->camara()->get_global_position(), e.camara);
    cerca_de(fondo->foco()->get_global_position(), e.foco);
    // At the drift's start: 21 m behind and 17 degrees above a target 1.5 m over the focus.
    const Fondo::Encuadre e0 = Fondo::encuadre(0.0, 0.0, fondo->suelo().get());
    const float s = std::sin(17.0f * float(PI) / 180.0f), co = std::cos(17.0f * float(PI) / 180.0f);
    cerca_de(e0.objetivo, Fondo::FOCO + Vector3(0.0f, float(h) + 1.5f, 0.0f));
    cerca_de(e0.camara, e0.objetivo + Vector3(0.0f, s, co) * 21.0f);
    cerca_de(e0.foco, e0.objetivo - Vector3(0.0f, 0.0f, 6.0f));
    // Looking at the target.
    const Vector3 mira = glm::normalize(e.objetivo - e.camara);
    cerca_de(fondo->camara()->get_global_forward(), mira);
    cerca_de(engine::ShaderGlobals::get("velo_camara").to_vector3(), e.camara);
    cerca_de(engine::ShaderGlobals::get("velo_jugador").to_vector3(), e.foco);
}

TEST_F(FondoTest, TheSameFigureIsKeptAndAnotherOneRebuilt) {
    const Dictionary equipo{{"weapon", Array{"espada", 2}}, {"chest", Array{"cota", 1}}};
    const Dictionary al_reves{{"chest", Array{"cota", 1}}, {"weapon", Array{"espada", 2}}};
    const Dictionary otro{{"weapon", Array{"espada", 3}}, {"chest", Array{"cota", 1}}};
    struct Caso {
        const char* nombre;
        std::string clase;
        Dictionary equipo;
        int genero;
        bool rehecha;
    } casos[] = {
        {"the same", "guardian", equipo, 0, false},
        {"the same equipment in another order", "guardian", al_reves, 0, false},
        {"only the gender", "guardian", equipo, 1, true},
        {"another grade", "guardian", otro, 0, true},
        {"another class", "arcanista", equipo, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        empezar({});
        fondo->mostrar();
        // Asked for before the scene is built: made with it.
        fondo->personaje("guardian", equipo, 0);
        EXPECT_EQ(fondo->cuerpo(), nullptr);
        paso();
        tolvane::Cuerpo* antes = fondo->cuerpo();
        ASSERT_NE(antes, nullptr);
        EXPECT_EQ(antes->tipo, "player");
        fondo->personaje(c.clase, c.equipo, c.genero);
        ASSERT_NE(fondo->cuerpo(), nullptr);
        EXPECT_EQ(fondo->cuerpo() != antes, c.rehecha);
        paso();
        EXPECT_EQ(cuantos<tolvane::Cuerpo>(fondo->escena()), 1);
    }
}

TEST_F(FondoTest, TheCameraMovesInToAFigureAndBackOutWithoutOne) {
    mostrado();
    fondo->personaje("guardian");
    // 0.8 per second, eased: half way in after 0.625 s, all the way after 1.25 s.
    pasar(0.625);
    EXPECT_NEAR(fondo->cerca(), 0.5, 0.02);
    pasar(0.625);
    EXPECT_DOUBLE_EQ(fondo->cerca(), 1.0);
    const Fondo::Encuadre dentro = Fondo::encuadre(fondo->t(), 1.0, fondo->suelo().get());
    cerca_de(fondo->camara()->get_global_position(), dentro.camara);
    EXPECT_NEAR(glm::length(dentro.camara - dentro.objetivo), 7.0f, 1e-3f);
    cerca_de(fondo->foco()->get_global_position(), dentro.objetivo);  // at the figure
    // The figure stands on the ground at the focus.
    const float h = float(fondo->suelo()->altura(Fondo::FOCO.x, Fondo::FOCO.z));
    cerca_de(fondo->cuerpo()->get_global_position(), Vector3(Fondo::FOCO.x, h, Fondo::FOCO.z));

    fondo->personaje("");
    EXPECT_EQ(fondo->cuerpo(), nullptr);
    pasar(1.25);
    EXPECT_NEAR(fondo->cerca(), 0.0, 1e-12);
    EXPECT_EQ(cuantos<tolvane::Cuerpo>(fondo->escena()), 0);
    const Fondo::Encuadre fuera = Fondo::encuadre(fondo->t(), 0.0, fondo->suelo().get());
    EXPECT_NEAR(glm::length(fuera.camara - fuera.objetivo), 21.0f, 1e-3f);
    cerca_de(fondo->camara()->get_global_position(), fuera.camara);
}

TEST_F(FondoTest, DraggingTurnsTheFigureAndTheTurnStaysForTheNext) {
    mostrado();
    fondo->personaje("guardian");
    EXPECT_NEAR(yaw_figura(), yaw_esperado(0.0), 1e-4);
    fondo->girar(100.0);
    EXPECT_NEAR(fondo->giro_cuerpo(), 1.2, 1e-12);
    EXPECT_NEAR(yaw_figura(), yaw_esperado(1.2), 1e-4);
    fondo->personaje("clerigo", {}, 1);
    paso();
    EXPECT_NEAR(yaw_figura(), yaw_esperado(1.2), 1e-4);

    engine::LogCapture log;
    fondo->girar(std::nan(""));
    fondo->girar(INFINITY);
    EXPECT_NEAR(fondo->giro_cuerpo(), 1.2, 1e-12);
    EXPECT_TRUE(log.contains("[Fondo]"));
}

TEST_F(FondoTest, WhatASmallMapBuilds) {
    struct Caso {
        const char* nombre;
        const char* mapa;
        bool hierba;
        bool props;
    } casos[] = {
        {"trees and grass", MAPA_PEQUENO, true, true},
        {"no palette", R"({"props": [{"m": "arbol_pino", "p": [-45, 10], "s": [2, 8, 2]}]})", false,
         true},
        {"nothing", "{}", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        empezar({}, c.mapa);
        mostrado();
        pasar(0.5);
        EXPECT_EQ(fondo->hierba() != nullptr, c.hierba);
        EXPECT_EQ(cuantos<tolvane::Hierba>(fondo->escena()), c.hierba ? 1 : 0);
        // The ground is always there; props are instanced meshes, and so are grass chunks.
        EXPECT_GE(cuantos<engine::MeshInstance3D>(fondo->escena()), 1);
        const int instanciadas = cuantos<engine::MultiMeshInstance3D>(fondo->escena());
        EXPECT_EQ(instanciadas > 0, c.props || c.hierba);
        if (!c.props && !c.hierba) {
            EXPECT_EQ(instanciadas, 0);
        }
    }
}

TEST_F(FondoTest, OnlyPropsNearTheFocusAndOutOfTheCamerasWayAreKept) {
    struct Caso {
        double x, z;
        bool queda;
    } casos[] = {
        {-45.0, 10.0, true},    // near, to the side
        {-25.0, 22.0, false},   // on the focus: in the corridor
        {-25.0, 50.0, false},   // between the focus and the camera
        {-13.0, 30.0, false},   // inside the corridor's width (|dx| < 13)
        {-12.0, 30.0, true},    // just outside it
        {-25.0, 17.5, true},    // before the corridor starts (z > 18)
        {-25.0, 51.5, true},    // past its end (z < 51), still near
        {-25.0, -53.5, false},  // beyond 75 m
        {49.0, 22.0, true},     // at 74 m
    };
    Array props;
    for (const Caso& c : casos) props.push_back(Dictionary{{"m", "roca"}, {"p", Array{c.x, c.z}}});
    props.push_back(Dictionary{{"m", "roca"}});                 // no place
    props.push_back(Dictionary{{"m", "roca"}, {"p", "aqui"}});  // not a pair
    const Dictionary mapa{{"props", props}, {"fuegos", Array{1}}, {"paleta", Dictionary()}};
    const Dictionary copia = Fondo::mapa_cercano(mapa);
    std::vector<std::pair<double, double>> quedan;
    for (const engine::Variant& p : copia.get("props", Array()).to_array()) {
        const Array pos = p.to_dictionary().get("p", Array()).to_array();
        quedan.emplace_back(pos[0].to_float(), pos[1].to_float());
    }
    std::vector<std::pair<double, double>> esperados;
    for (const Caso& c : casos)
        if (c.queda) esperados.emplace_back(c.x, c.z);
    EXPECT_EQ(quedan, esperados);
    // The other keys go through whole, and the map itself is left as it was.
    EXPECT_TRUE(copia.has("fuegos"));
    EXPECT_TRUE(copia.has("paleta"));
    EXPECT_EQ(mapa.get("props", Array()).to_array().size(), std::size(casos) + 2);
}

TEST_F(FondoTest, ARemovalKeepsTheDriftTheMoveInAndTheTurn) {
    mostrado();
    fondo->personaje("guardian");
    pasar(0.5);
    fondo->girar(50.0);
    const double t = fondo->t(), cerca = fondo->cerca(), giro = fondo->giro_cuerpo();
    ASSERT_GT(cerca, 0.0);

    fondo->quitar();
    EXPECT_EQ(fondo->escena(), nullptr);
    EXPECT_EQ(fondo->camara(), nullptr);
    EXPECT_EQ(fondo->cuerpo(), nullptr);
    EXPECT_EQ(fondo->clave_cuerpo(), "");
    paso();
    EXPECT_EQ(contar(tree->root(), Fondo::ESCENA), 0);
    EXPECT_EQ(tree->root()->get_child_count(), 2);
    EXPECT_DOUBLE_EQ(fondo->t(), t);  // no drift while not shown

    fondo->mostrar();
    paso();
    ASSERT_NE(fondo->camara(), nullptr);
    EXPECT_DOUBLE_EQ(fondo->t(), t);
    EXPECT_DOUBLE_EQ(fondo->cerca(), cerca);
    paso();
    EXPECT_NEAR(fondo->t(), t + PASO, 1e-9);
    EXPECT_NEAR(fondo->cerca(), cerca - 0.8 * PASO, 1e-9);  // moving out: no figure yet
    EXPECT_DOUBLE_EQ(fondo->giro_cuerpo(), giro);
    // The key went with the removal: the same figure is built again.
    fondo->personaje("guardian");
    ASSERT_NE(fondo->cuerpo(), nullptr);
    EXPECT_NEAR(yaw_figura(), yaw_esperado(giro), 1e-4);
}

TEST_F(FondoTest, AFigureAskedForWhileNotShownIsBuiltByTheNextShowing) {
    engine::LogCapture log;
    fondo->personaje("guardian");
    fondo->personaje("guardian", {}, 7);  // an unknown gender is a man
    EXPECT_TRUE(log.contains("[Fondo]"));
    EXPECT_EQ(fondo->clave_cuerpo(), "");
    mostrado();
    fondo->personaje("guardian");
    EXPECT_NE(fondo->cuerpo(), nullptr);
}

TEST_F(FondoTest, TheForestShowsItsNearTreesAndGrass) {
    fondo->fijar_mapa(std::nullopt);
    mostrado();
    pasar(0.5);
    EXPECT_FALSE(fondo->suelo()->plano());
    ASSERT_NE(fondo->hierba(), nullptr);
    EXPECT_FALSE(fondo->hierba()->trozos().empty());
    EXPECT_GT(cuantos<engine::MultiMeshInstance3D>(fondo->escena()), 0);
}

}  // namespace
