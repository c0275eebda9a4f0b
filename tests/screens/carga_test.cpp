// The loading screen headless, on the manual clock: the bar's arithmetic and its texts, the
// timing of the hide and of a show that interrupts it, and a preload driven by a test source.

#include "screens/carga.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gui/gui.h"
#include "engine/gui/label.h"
#include "engine/gui/theme.h"
#include "engine/scene/scene_tree.h"

namespace {

using tolvane::Carga;
using Estado = Carga::Fuente::Estado;

// Files and loads as a table the test changes between frames.
class FuenteDePrueba : public Carga::Fuente {
public:
    // A path with no entry counts as still loading at 0, since the map lookups below create it
    // with these defaults.
    struct Carga_ {
        Estado estado = Estado::IN_PROGRESS;
        float progreso = 0.0f;
    };
    std::vector<std::string> props;
    std::map<std::string, std::vector<std::string>> carpetas;
    std::vector<std::string> existentes;
    std::vector<std::string> en_cache_;
    std::vector<std::string> rechazadas;
    std::map<std::string, Carga_> cargas;
    std::vector<std::string> pedidas;

    std::vector<std::string> modelos_de_zona(const std::string&) override { return props; }
    std::vector<std::string> listar(const std::string& c) override { return carpetas[c]; }
    bool existe(const std::string& r) override { return tiene(existentes, r); }
    bool en_cache(const std::string& r) override { return tiene(en_cache_, r); }
    Recurso cargar(const std::string&) override { return std::make_shared<engine::Resource>(); }
    bool pedir(const std::string& r) override {
        // A refused path isn't added to pedidas, so that list holds accepted requests only.
        if (tiene(rechazadas, r)) return false;
        pedidas.push_back(r);
        return true;
    }
    Estado estado(const std::string& r, float* p) override {
        const Carga_& c = cargas[r];
        *p = c.progreso;
        return c.estado;
    }
    Recurso tomar(const std::string& r) override {
        // A resource comes out only for a finished load; the other states give null.
        return cargas[r].estado == Estado::LOADED ? std::make_shared<engine::Resource>() : nullptr;
    }

private:
    static bool tiene(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

class CargaTest : public ::testing::Test {
protected:
    CargaTest() {
        engine::Clock::use_manual();
        engine::Theme::reset_default();
        gui.set_window_size({1280, 720});
        carga = static_cast<Carga*>(tree.root()->add_child(std::make_unique<Carga>()));
        auto f = std::make_unique<FuenteDePrueba>();
        // Taken before the move: the screen owns the source, and the tests go on changing its
        // tables through this pointer.
        fuente = f.get();
        carga->fijar_fuente(std::move(f));
    }
    // Clock and tree move by the same amount. The default makes twenty frames a second, so 0.5 s
    // is ten frames.
    void paso(double dt = 0.05) {
        engine::Clock::advance(dt);
        tree.frame(dt);
    }
    float alfa() const { return carga->root()->get_modulate().a; }

    engine::SceneTree tree;
    engine::Gui gui{tree};
    Carga* carga = nullptr;
    FuenteDePrueba* fuente = nullptr;
};

TEST_F(CargaTest, BarNeverGoesBackAndShowsItsRoundedPercentage) {
    EXPECT_TRUE(carga->progreso(0.5).is_resolved());  // hidden: ignored
    EXPECT_EQ(carga->valor(), 0.0);

    (void)carga->mostrar("Bosque");
    EXPECT_EQ(carga->sub()->get_text(), "Cargando…");
    // rfind at position 0 is a starts-with test; the tip after the prefix is left open.
    EXPECT_EQ(carga->consejo()->get_text().rfind("Consejo: ", 0), 0u);
    struct Caso {
        double f;
        std::string texto, barra_pct, sub;
    };
    // The rows run in order on one bar, each starting from what the last one left: 0.455 rounds to
    // 46 %, 0.2 can't pull it back, 1.5 stops at 100 %. An empty text leaves the subtitle as it
    // was.
    const Caso casos[] = {
        {0.455, "", "46 %", "Cargando…"},
        {0.2, "Terreno", "46 %", "Terreno"},  // lower: only the subtitle changes
        {0.72, "", "72 %", "Terreno"},
        {1.5, "Listo", "100 %", "Listo"},
    };
    for (const Caso& c : casos) {
        engine::Completion<> hecho = carga->progreso(c.f, c.texto);
        EXPECT_FALSE(hecho.is_resolved());
        paso();
        EXPECT_TRUE(hecho.is_resolved()) << c.f;  // one frame later
        EXPECT_EQ(carga->pct()->get_text(), c.barra_pct) << c.f;
        EXPECT_EQ(carga->sub()->get_text(), c.sub) << c.f;
    }
    engine::LogCapture log;
    (void)carga->progreso(NAN);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(carga->valor(), 1.0);
}

TEST_F(CargaTest, MostrarCompletesTwoFramesLaterAndKeepsTheBarWhileShown) {
    engine::Completion<> hecho = carga->mostrar("Bosque", "Entrando en el mundo…");
    EXPECT_TRUE(carga->visible_ya());
    paso();
    EXPECT_FALSE(hecho.is_resolved());
    paso();
    EXPECT_TRUE(hecho.is_resolved());

    // Taken during the first show: a second one while the screen is up changes the texts but keeps
    // the bar and this starting time.
    const uint64_t desde = carga->desde();
    (void)carga->progreso(0.4);
    paso();
    (void)carga->mostrar("Cueva", "Otra vez");
    EXPECT_EQ(carga->titulo()->get_text(), "Cueva");
    EXPECT_EQ(carga->sub()->get_text(), "Otra vez");
    EXPECT_DOUBLE_EQ(carga->valor(), 0.4);
    EXPECT_EQ(carga->desde(), desde);
}

TEST_F(CargaTest, OcultarWaitsForHalfASecondShownThenFadesAndLetsGo) {
    (void)carga->mostrar("Bosque");
    for (int i = 0; i < 4; ++i) paso();  // 0.2 s shown
    (void)carga->progreso(0.3);
    engine::Completion<> hecho = carga->ocultar();
    for (int i = 1; i <= 5; ++i) {  // 0.25 s to 0.45 s shown: still waiting
        paso();
        EXPECT_EQ(alfa(), 1.0f) << i;
        EXPECT_DOUBLE_EQ(carga->valor(), 0.3) << i;
    }
    paso();  // 0.5 s: the bar is full and the fade starts
    EXPECT_EQ(carga->valor(), 1.0);
    paso();
    EXPECT_LT(alfa(), 1.0f);
    EXPECT_TRUE(carga->visible_ya());
    // The fade began at 0.5 s shown; with the frame above, nine frames or 0.45 s go by, past its
    // 0.35 s.
    for (int i = 0; i < 8; ++i) paso();  // 0.35 s of fade and a frame
    EXPECT_FALSE(carga->visible_ya());
    EXPECT_TRUE(hecho.is_resolved());
    EXPECT_EQ(alfa(), 1.0f);                      // opaque again for the next show
    EXPECT_TRUE(carga->ocultar().is_resolved());  // hidden: nothing to do
}

// A show during the hide's wait or its fade wins: the screen stays, shown anew.
TEST_F(CargaTest, MostrarDuringAHideCancelsIt) {
    // With 0.1 s shown before the hide, 2 frames make 0.2 s, inside the half-second wait; 12 make
    // 0.7 s, inside the fade that runs from 0.5 to 0.85 s.
    for (int pasos_tras_ocultar : {2, 12}) {
        (void)carga->mostrar("Bosque");
        for (int i = 0; i < 2; ++i) paso();
        engine::Completion<> hecho = carga->ocultar();
        for (int i = 0; i < pasos_tras_ocultar; ++i) paso();
        ASSERT_TRUE(carga->ocultando()) << pasos_tras_ocultar;
        (void)carga->mostrar("Cueva");
        paso();
        EXPECT_TRUE(hecho.is_resolved()) << pasos_tras_ocultar;
        EXPECT_FALSE(carga->ocultando());
        // 1.5 s, longer than a whole wait and fade, so a hide that had survived would show.
        for (int i = 0; i < 30; ++i) paso();
        EXPECT_TRUE(carga->visible_ya()) << pasos_tras_ocultar;
        EXPECT_EQ(alfa(), 1.0f) << pasos_tras_ocultar;
        // Unlike a second show on a screen that is simply up, one that cancels a hide starts the
        // bar at 0.
        EXPECT_EQ(carga->valor(), 0.0) << pasos_tras_ocultar;
        (void)carga->ocultar();
        for (int i = 0; i < 30; ++i) paso();
        EXPECT_FALSE(carga->visible_ya());
    }
}

TEST_F(CargaTest, PreloadAsksForPropsCreaturesAndAnimationsOnce) {
    fuente->props = {"pino", "roca", "pino", "falta", "../fuera"};
    fuente->existentes = {"res://props/pino.glb", "res://props/roca.glb", "res://props/fuera.glb"};
    // Names may be listed with .import or .remap behind them; the suffix is cut to get the path to
    // load, and notas.txt is dropped.
    fuente->carpetas["res://criaturas/"] = {"lobo.glb.import", "goblin.glb.remap", "notas.txt",
                                            "dron.glb"};
    fuente->carpetas["res://animaciones/"] = {"humanoide.res.remap", "lobo.res"};
    EXPECT_EQ(carga->rutas_de("bosque"),
              (std::vector<std::string>{
                  "res://props/pino.glb", "res://props/roca.glb", "res://criaturas/lobo.glb",
                  "res://criaturas/goblin.glb", "res://criaturas/dron.glb",
                  "res://animaciones/humanoide.res", "res://animaciones/lobo.res"}));
}

TEST_F(CargaTest, PreloadStatusesDriveTheBarUntilEveryLoadHasEnded) {
    (void)carga->mostrar("Bosque");
    std::vector<std::string>& modelos = fuente->carpetas["res://criaturas/"];
    for (int i = 0; i < 12; ++i) modelos.push_back("c" + std::to_string(i) + ".glb");
    fuente->en_cache_ = {"res://criaturas/c10.glb"};   // held at once, not requested
    fuente->rechazadas = {"res://criaturas/c11.glb"};  // dropped
    // c0 to c3 are loaded and c4 is half way, while c5 to c9 have no entry yet and count as 0.
    for (int i = 0; i < 4; ++i)
        fuente->cargas["res://criaturas/c" + std::to_string(i) + ".glb"] = {Estado::LOADED, 1.0f};
    fuente->cargas["res://criaturas/c4.glb"] = {Estado::IN_PROGRESS, 0.5f};

    engine::Completion<> hecho = carga->precargar("bosque");
    // Twelve files less the cached c10 and the refused c11. The bar is 4.5 loads of 10 scaled to
    // the 0.7 ceiling, 0.315; the held ones are c10 and the four loaded.
    EXPECT_EQ(fuente->pedidas.size(), 10u);
    EXPECT_NEAR(carga->valor(), 0.7 * 4.5 / 10, 1e-9);
    EXPECT_EQ(carga->sub()->get_text(), "Cargando la zona… 4 / 10");
    EXPECT_EQ(carga->retenidos(), 5u);

    // Failed and invalid loads count as ended, so the bar still reaches the ceiling: c4 fails, c5
    // and c6 load, c7 to c9 are invalid.
    fuente->cargas["res://criaturas/c4.glb"] = {Estado::FAILED, 0.0f};
    for (int i = 5; i < 10; ++i)
        fuente->cargas["res://criaturas/c" + std::to_string(i) + ".glb"] = {
            i < 7 ? Estado::LOADED : Estado::INVALID_RESOURCE, 0.0f};
    paso();
    paso();
    EXPECT_TRUE(hecho.is_resolved());
    EXPECT_NEAR(carga->valor(), 0.7, 1e-9);
    EXPECT_EQ(carga->sub()->get_text(), "Cargando la zona… 10 / 10");
    EXPECT_EQ(carga->retenidos(), 7u);  // the cached one and six loaded; failures are not held

    (void)carga->ocultar();
    // One second covers the rest of the minimum wait and the fade; once hidden, the screen holds
    // none of the resources.
    for (int i = 0; i < 20; ++i) paso();
    EXPECT_EQ(carga->retenidos(), 0u);
}

TEST_F(CargaTest, PreloadWithNothingToLoadJumpsToTheCeiling) {
    (void)carga->mostrar("Bosque");
    // The second argument is the bar's ceiling. With no loads there is no share to work out, and
    // the bar goes straight to 0.6.
    engine::Completion<> hecho = carga->precargar("vacia", 0.6);
    paso();
    EXPECT_TRUE(hecho.is_resolved());
    EXPECT_NEAR(carga->valor(), 0.6, 1e-9);
    EXPECT_EQ(carga->sub()->get_text(), "Cargando la zona… 0 / 0");
}

}  // namespace
