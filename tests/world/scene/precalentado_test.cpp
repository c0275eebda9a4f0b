// The warm-up on a headless tree stepped by the manual clock: which bodies it makes and where,
// and how its cover goes.

#include "world/scene/precalentado.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "engine/core/log.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/control.h"
#include "screens/carga.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Dictionary;
using engine::LogCapture;
using engine::Vector3;
using tolvane::Cuerpo;
using tolvane::Precalentado;

namespace {

using PrecalentadoTest = prueba::EfectosFixture;

// The keys are the class names the tests pass in their Array, and each entry gives that class a
// weapon. The test that passes no classes hands over an empty Dictionary instead.
const Dictionary INICIALES{{"guardian", Dictionary{{"arma", Array{"espada", 0}}}},
                           {"tirador", Dictionary{{"arma", Array{"arco", 0}}}}};

// Counts the children that are a Cuerpo by their tipo and skips other nodes. A tipo without bodies
// gets no entry, so a lookup with at() throws where operator[] would quietly read 0.
std::map<std::string, int> por_tipo(engine::Node* sosten) {
    std::map<std::string, int> n;
    for (engine::Node* c : sosten->get_children())
        if (auto* cuerpo = dynamic_cast<Cuerpo*>(c)) ++n[cuerpo->tipo];
    return n;
}

// Only the beginning of a line counts, so a text found further along does not. Each starts_with
// adds 0 or 1.
int empiezan(const LogCapture& log, std::string_view inicio) {
    int n = 0;
    for (const std::string& l : log.texts()) n += l.starts_with(inicio);
    return n;
}

}  // namespace

TEST(PrecalentadoModelos, CreatureFilesByBaseName) {
    // A model may be listed under its plain name, with .import or .remap, or with both, and still
    // counts once: dron and lobo appear twice here. Left out are other extensions, a bare ".glb"
    // that has no base name, and the upper-case ".GLB".
    const std::vector<std::string> nombres = {
        "dron.glb", "dron.glb.import", "goblin.glb.remap",   "lobo.glb.import.remap",
        "lobo.glb", "notas.txt",       "textura.png.import", "anim.res",
        ".glb",     "esqueleto.GLB"};
    EXPECT_EQ(Precalentado::modelos_criaturas(nombres),
              (std::vector<std::string>{"dron", "goblin", "lobo"}));
}

TEST(PrecalentadoEspiral, BodiesWindOutwardFromTheCentre) {
    const Vector3 c{10.0f, 2.0f, -4.0f};
    struct Caso {
        int n;
        Vector3 esperado;
    };
    // The three cases fit an angle of 0.7 n radians and a radius of 2 + 0.25 n. For n = 8 that is
    // 5.6 radians at 4.0 units. The height stays that of the centre.
    for (const Caso& k : {Caso{0, c + Vector3(2.0f, 0.0f, 0.0f)},
                          Caso{1, c + Vector3(std::cos(0.7f), 0.0f, std::sin(0.7f)) * 2.25f},
                          Caso{8, c + Vector3(std::cos(5.6f), 0.0f, std::sin(5.6f)) * 4.0f}}) {
        const Vector3 p = Precalentado::espiral(c, k.n);
        EXPECT_NEAR(p.x, k.esperado.x, 1e-5f) << k.n;
        EXPECT_NEAR(p.y, k.esperado.y, 1e-5f) << k.n;
        EXPECT_NEAR(p.z, k.esperado.z, 1e-5f) << k.n;
    }
}

TEST_F(PrecalentadoTest, TwoClassesMakeFourPlayerBodiesAmongTheRest) {
    auto suelo = tolvane::Terreno::cargar("", {60.0f, 60.0f});
    bool extra_llamado = false;
    Precalentado* p =
        Precalentado::iniciar(*escena, {1.0f, 0.0f, 2.0f}, Array{"guardian", "tirador"}, INICIALES,
                              suelo, [&](engine::Node3D& sosten, Vector3 centro) {
                                  extra_llamado = true;
                                  EXPECT_EQ(sosten.get_name(), "Sosten");
                                  EXPECT_EQ(centro, Vector3(1.0f, 0.0f, 2.0f));
                              });
    // No frame has run since iniciar, so the callback must have been called inside it. It captures
    // locals by reference, which holds because they outlive the call.
    EXPECT_TRUE(extra_llamado);
    ASSERT_NE(p->sosten(), nullptr);
    const auto n = por_tipo(p->sosten());
    // The expected number comes from the same folder listing, so adding or removing a creature
    // model does not break the test.
    const int criaturas = int(Precalentado::modelos_criaturas(
                                  engine::FileAccess::list_dir(Precalentado::CARPETA_CRIATURAS))
                                  .size());
    // With an empty folder there would be no "mob" key and at() below would throw; this check
    // reports the cause first.
    EXPECT_GT(criaturas, 0);
    EXPECT_EQ(n.at("player"), 4);
    EXPECT_EQ(n.at("mob"), criaturas);
    EXPECT_EQ(n.at("loot"), 6) << "five rarities and a gold pile";
    int i = 0;
    // The order of the children is the order on the spiral: child i stands at espiral(centre, i).
    // A child that is not a Cuerpo ends the test here.
    for (engine::Node* c : p->sosten()->get_children()) {
        auto* cuerpo = dynamic_cast<Cuerpo*>(c);
        ASSERT_NE(cuerpo, nullptr);
        const Vector3 esperado = Precalentado::espiral({1.0f, 0.0f, 2.0f}, i++);
        EXPECT_NEAR(glm::distance(cuerpo->get_global_position(), esperado), 0.0f, 1e-4f);
        // The mobs are already in their walking state although the tree has not been stepped.
        if (cuerpo->tipo == "mob") {
            EXPECT_EQ(cuerpo->estado_actual(), "andar");
        }
    }
    ASSERT_NE(p->sosten()->get_node_or_null<Cuerpo>("Piedra"), nullptr);
    EXPECT_NE(p->sosten()->get_node_or_null<Cuerpo>("Piedra")->piedra, nullptr);
}

TEST_F(PrecalentadoTest, CoverFadesAfterTheFourthFrameAndGoesByItself) {
    LogCapture log;
    // The object frees itself during this test, so it is held weakly; a raw pointer would dangle
    // by the last check.
    engine::Weak<Precalentado> p =
        Precalentado::iniciar(*escena, {}, Array{"guardian"}, INICIALES, nullptr);
    ASSERT_TRUE(p);
    engine::CanvasLayer* capa = p->cubierta();
    ASSERT_NE(capa, nullptr);
    EXPECT_EQ(capa->get_layer(), Precalentado::CAPA);
    auto* negro = capa->get_node_or_null<engine::ColorRect>("Negro");
    ASSERT_NE(negro, nullptr);
    // The cover lies over the screen but must not swallow the clicks meant for what is below it.
    EXPECT_EQ(negro->get_mouse_filter(), engine::Control::MOUSE_FILTER_IGNORE);
    EXPECT_EQ(negro->get_color(), engine::Color(0.0f, 0.0f, 0.0f));
    // Without `extra` it says which effects it could not make.
    EXPECT_EQ(empiezan(log, "[Precalentado] "), 1);

    const engine::Weak<engine::Node3D> sosten = p->sosten();
    // Runs one frame fewer than FOTOGRAMAS, that is three, so that the next single step is the one
    // that frees the bodies.
    for (int f = 1; f < Precalentado::FOTOGRAMAS; ++f) paso();
    EXPECT_TRUE(sosten) << "the bodies last four frames";
    paso();  // the fourth frame frees them at its end
    EXPECT_FALSE(sosten);
    EXPECT_EQ(empiezan(log, "[World] Precalentado en "), 1);
    // The bodies are gone but the cover must still be there, since its fade comes after them.
    ASSERT_TRUE(p && p->cubierta());

    const double antes = ahora;
    float alfa = negro->get_modulate().a;
    pasar(Precalentado::FUNDIDO * 0.5);
    EXPECT_LT(negro->get_modulate().a, alfa);
    EXPECT_GT(negro->get_modulate().a, 0.0f);
    // Subtracts the time that really passed since the fourth frame, so the first half need not be
    // exact. The two extra frames leave room for the freeing at the end of a frame.
    pasar(Precalentado::FUNDIDO - (ahora - antes) + 2.0 / 60.0);
    EXPECT_FALSE(p) << "the cover goes by itself, whatever the loading screen does";
}

TEST_F(PrecalentadoTest, CoverRemovalIgnoresTheLoadingScreen) {
    enum Carga { NINGUNA, VISIBLE, OCULTA_A_MITAD };
    LogCapture log;
    std::vector<int> fotogramas;
    for (Carga modo : {NINGUNA, VISIBLE, OCULTA_A_MITAD}) {
        SCOPED_TRACE(int(modo));
        empezar({});
        tolvane::Carga* carga = nullptr;
        if (modo != NINGUNA) {
            carga = static_cast<tolvane::Carga*>(
                tree->root()->add_child(std::make_unique<tolvane::Carga>()));
            // The loading screen is up, and has had a frame, before the warm-up starts.
            carga->mostrar("Tolvane");
            paso();
        }
        engine::Weak<Precalentado> p =
            Precalentado::iniciar(*escena, {}, Array{}, Dictionary{}, nullptr);
        int n = 0;
        // The limit of 200 frames ends the loop if the cover never goes; n is then far from the 25
        // expected and the test fails instead of hanging.
        while (p && n < 200) {
            paso();
            // Frame two falls while the bodies still exist, so the loading screen is hidden in the
            // middle of the warm-up.
            if (++n == 2 && modo == OCULTA_A_MITAD) carga->ocultar();
        }
        // The loading screen shows for at least half a second: the cover went under it.
        if (carga) {
            EXPECT_TRUE(carga->visible_ya());
        }
        fotogramas.push_back(n);
    }
    // Four frames, then the fade of 0.35 s at 60 frames a second, freed at the end of its frame.
    const int esperado = Precalentado::FOTOGRAMAS + int(std::ceil(Precalentado::FUNDIDO * 60.0));
    // 4 + ceil(0.35 * 60) = 4 + 21 = 25 frames, give or take one for rounding. The other two modes
    // get no such margin: they must match this run exactly.
    EXPECT_NEAR(fotogramas[0], esperado, 1);
    EXPECT_EQ(fotogramas[1], fotogramas[0]);
    EXPECT_EQ(fotogramas[2], fotogramas[0]);
}

TEST_F(PrecalentadoTest, ACentreThatIsNotANumberFallsBackToTheOrigin) {
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Precalentado* p = Precalentado::iniciar(*escena, {nan, 0.0f, 1.0f}, Array{}, {}, nullptr);
    ASSERT_EQ(log.warnings().size(), 1u);
    for (engine::Node* c : p->sosten()->get_children()) {
        const Vector3 q = dynamic_cast<Cuerpo*>(c)->get_global_position();
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    }
    // Body 0 sits 2 units from the centre, so a length of 2 proves that the whole centre was
    // replaced. Had only x been reset and z = 1 kept, the body would be at (2, 0, 1), about 2.24
    // away.
    EXPECT_NEAR(glm::length(p->sosten()->get_child(0)->as<engine::Node3D>()->get_global_position()),
                2.0f, 1e-5f);
}
