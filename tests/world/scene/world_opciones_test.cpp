// The world's development options: the readings of their values, the screenshot bursts, the walk
// order's timing and the timers that wait for the end of the build.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/gui/control.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"
#include "engine/platform/display.h"
#include "engine/scene/timer.h"
#include "screens/captura.h"
#include "tests/world/scene/mundo_prueba.h"

namespace prueba {
namespace {

// A burst of one keeps the path as given. A longer burst puts _0, _1 and so on before the
// extension, counting from zero. The third case has a dot in its folder name: the number must go
// before the last dot, in foto.png, and leave a.b alone.
TEST(OpcionesLectura, BurstNamesFollowThePathWithoutItsExtension) {
    struct Caso {
        std::string ruta;
        int64_t n;
        std::vector<std::string> nombres;
    };
    const Caso casos[] = {
        {"user://capturas/mundo.png", 1, {"user://capturas/mundo.png"}},
        {"user://capturas/mundo.png",
         3,
         {"user://capturas/mundo_0.png", "user://capturas/mundo_1.png",
          "user://capturas/mundo_2.png"}},
        {"user://capturas/a.b/foto.png",
         2,
         {"user://capturas/a.b/foto_0.png", "user://capturas/a.b/foto_1.png"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ruta + " x" + std::to_string(c.n));
        EXPECT_EQ(World::nombres_rafaga(c.ruta, c.n), c.nombres);
    }
}

// An empty value counts as the option not being given: one picture and no warning. The limit works
// at both ends, so 1e9 comes back as RAFAGA_MAX, also with a warning. Text that does not read as a
// number, and nan, end at 1 like 0 and -2 do.
TEST(OpcionesLectura, ABurstBelowOneOrNotANumberIsOnePictureWithAWarning) {
    struct Caso {
        const char* valor;
        int64_t n;
        bool aviso;
    };
    const Caso casos[] = {
        {"", 1, false},
        {"3", 3, false},
        {"0", 1, true},
        {"x", 1, true},
        {"-2", 1, true},
        {"nan", 1, true},
        {"1e9", World::RAFAGA_MAX, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        engine::LogCapture log;
        EXPECT_EQ(World::rafaga_de(c.valor), c.n);
        EXPECT_EQ(log.warnings().size(), c.aviso ? 1u : 0u);
    }
}

// The second argument is the option's name and serves the warning only, so that the line tells
// which option was refused. An empty value is refused like one with no comma, and a refused value
// is nullopt, not the point (0, 0), which is a valid destination.
TEST(OpcionesLectura, APointWithoutItsCommaIsRefusedWithOneLine) {
    engine::LogCapture log;
    EXPECT_EQ(World::punto_opcion("3.5,-4", "ir"), World::Punto(3.5, -4.0));
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(World::punto_opcion("34", "ir"), std::nullopt);
    EXPECT_EQ(World::punto_opcion("", "mundo"), std::nullopt);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"[World] --ir: valor no válido.",
                                                        "[World] --mundo: valor no válido."}));
    // A part that is not a number reads as 0, with a warning.
    log.clear();
    // The comma is there, so the point stands: only the bad half falls to 0 and the 4 is kept.
    EXPECT_EQ(World::punto_opcion("a,4", "ir"), World::Punto(0.0, 4.0));
    EXPECT_EQ(log.warnings().size(), 1u);
}

// The world built with a test's options; the frame copies are small pictures made at once, or
// none (a failed copy) when `sin_imagen`.

class OpcionesMundo : public MundoPrueba {
protected:
    // Every test of this fixture calls this first, before entrar(), since the options differ from
    // test to test. They are stored in `mas` before the base set-up runs; stored afterwards, they
    // would come too late for anything the set-up does with them.
    void preparar(std::vector<std::string> opciones) {
        mas = std::move(opciones);
        MundoPrueba::SetUp();
        // The hook is static and holds this fixture, so it outlives the test unless TearDown
        // clears it.
        World::copiar_cuadro = [this] {
            // The time is noted before the picture is made, so a failed copy counts in copias_ms
            // as well.
            copias_ms.push_back(int64_t(engine::Clock::ticks_msec()));
            engine::Completion<engine::Image> c;
            engine::Image foto;
            if (!sin_imagen) {
                foto = engine::Image::create(4, 4, engine::Image::FORMAT_RGBA8);
                foto.fill(engine::Color(0.2f, 0.4f, 0.6f, 1.0f));
            }
            // Resolved before it is returned: the caller gets a finished completion and no frame
            // is spent waiting, which lets the tests measure the gap between pictures exactly.
            // With `sin_imagen` the image is still the default one, and that is how a failed copy
            // looks.
            c.resolve(foto);
            return c;
        };
    }
    // Left empty on purpose of order: the framework calls it before the test's body, when the
    // options are not known yet. The base set-up runs from preparar() instead.
    void SetUp() override {}
    void TearDown() override {
        // Cleared before the base is taken down, so that nothing can call the hook with a fixture
        // that is going away.
        World::copiar_cuadro = nullptr;
        MundoPrueba::TearDown();
    }
    // Runs whole frames, 60 to the second: 2.9 gives 174. Rounding, not truncating, keeps a
    // product that falls just under a whole number from losing a frame, which matters to tests
    // that look 0.1 s (6 frames) before and after a moment.
    void segundos(double s) {
        for (int i = 0; i < int(std::lround(s * 60.0)); ++i) cuadro();
    }
    std::vector<int64_t> copias_ms;
    bool sin_imagen = false;
};

// An empty `rafaga` leaves the option out altogether, and `archivos` then holds the plain name.
// `avisos` is the exact number of warnings expected in the whole run.
struct CasoRafaga {
    const char* rafaga;
    std::vector<const char*> archivos;
    size_t avisos;
};

class RafagaTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoRafaga> {};

TEST_P(RafagaTest, SavesEveryPictureInThePicturesFolderThenSaysSoOnceAndQuits) {
    const CasoRafaga& c = GetParam();
    std::vector<std::string> opciones = {"--shot=mundo.png"};
    if (*c.rafaga) opciones.push_back(std::string("--rafaga=") + c.rafaga);
    preparar(opciones);
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    // Taken after entrar() returns, so the time spent loading does not count towards the 3 s.
    const int64_t armada = int64_t(engine::Clock::ticks_msec());
    segundos(2.9);
    EXPECT_TRUE(copias_ms.empty());
    EXPECT_FALSE(tree->quit_requested());
    segundos(0.5);
    ASSERT_EQ(copias_ms.size(), c.archivos.size());
    EXPECT_GE(copias_ms[0] - armada, 3000);
    // 0.09 s after each picture, within a frame.
    for (size_t i = 1; i < copias_ms.size(); ++i) {
        // The gap can only end on a frame, and a frame at 60 per second lasts 16.7 ms: a picture
        // due at 90 ms may come as late as 107 ms, never early.
        EXPECT_GE(copias_ms[i] - copias_ms[i - 1], 90);
        EXPECT_LE(copias_ms[i] - copias_ms[i - 1], 90 + 17);
    }
    for (const char* a : c.archivos)
        EXPECT_TRUE(engine::FileAccess::exists(std::string("user://capturas/") + a)) << a;
    // The line gives the name asked for, not the numbered ones, and comes once for the burst
    // whatever its length.
    EXPECT_EQ(logs.count("[World] Captura guardada en mundo.png"), 1u);
    EXPECT_EQ(logs.warnings().size(), c.avisos);
    EXPECT_TRUE(tree->quit_requested());
    EXPECT_EQ(tree->exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Opciones, RafagaTest,
    ::testing::Values(CasoRafaga{"", {"mundo.png"}, 0},
                      CasoRafaga{"3", {"mundo_0.png", "mundo_1.png", "mundo_2.png"}, 0},
                      CasoRafaga{"0", {"mundo.png"}, 1}, CasoRafaga{"x", {"mundo.png"}, 1}));

// A failure does not cut the burst short: both copies are asked for, and each one's file is named
// in the log. The run still quits by itself, but with a code other than 0 and without the line
// that reports success, so a script that started it can tell.
TEST_F(OpcionesMundo, AFailedPictureNamesItsFileAndEndsTheRunWithAnError) {
    preparar({"--shot=fallo.png", "--rafaga=2", "--shot-delay=0.5"});
    sin_imagen = true;
    ASSERT_NE(entrar(), nullptr);
    segundos(1.0);
    EXPECT_EQ(copias_ms.size(), 2u);
    EXPECT_TRUE(logs.contains("fallo_0.png"));
    EXPECT_TRUE(logs.contains("fallo_1.png"));
    EXPECT_FALSE(logs.contains("[World] Captura guardada en"));
    EXPECT_TRUE(tree->quit_requested());
    EXPECT_NE(tree->exit_code(), 0);
}

// An absolute path, a path that climbs out with .. and a name without an extension are all refused
// by captura::ruta. The second half checks the consequence in a running world: the option is
// dropped, so there is no picture and no quitting either.
TEST_F(OpcionesMundo, AShotOutsideThePicturesFolderStaysOff) {
    for (const char* dada : {"/tmp/fuera.png", "../fuera.png", "sin_extension"}) {
        SCOPED_TRACE(dada);
        EXPECT_EQ(tolvane::captura::ruta(dada), std::nullopt);
    }
    preparar({"--shot=../fuera.png"});
    ASSERT_NE(entrar(), nullptr);
    // Well past the 3 s at which an accepted --shot would have taken its picture.
    segundos(4.0);
    EXPECT_TRUE(copias_ms.empty());
    EXPECT_FALSE(tree->quit_requested());
}

// `al_armar` and `despues` describe two separate orders: the one given as soon as the world is
// built, and the one given after the delay, which comes in every case.
struct CasoIr {
    const char* nombre;
    std::vector<std::string> opciones;
    bool ciudad;
    bool al_armar;   // walking right after the build
    double despues;  // the later order, in seconds
};

class IrTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoIr> {};

// The immediate order is left out in two cases: in a zone whose kind is "ciudad", and when
// --ir-tras sets the delay. The delayed order comes at 1.5 s by default, or at the seconds
// --ir-tras gives, 5 in the last case.
TEST_P(IrTest, OrdersTheWalkAtOnceOutsideTownsAndAgainAfterTheDelay) {
    const CasoIr& c = GetParam();
    preparar(c.opciones);
    World* w = entrar(c.ciudad ? zona("plaza", Dictionary{{"kind", "ciudad"}}) : zona());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->yo->tiene_destino(), c.al_armar);
    // Stops the first walk, if there was one. Without this the Campo case would still have its
    // destination and the check before the delay could not tell the two orders apart.
    w->yo->parar();
    // The window is 0.1 s on each side: for 1.5 s, nothing at 1.4 s and a destination by 1.6 s.
    segundos(c.despues - 0.1);
    EXPECT_FALSE(w->yo->tiene_destino());
    segundos(0.2);
    EXPECT_TRUE(w->yo->tiene_destino());
}

INSTANTIATE_TEST_SUITE_P(
    Opciones, IrTest,
    ::testing::Values(CasoIr{"Campo", {"--ir=10,10"}, false, true, 1.5},
                      CasoIr{"Ciudad", {"--ir=10,10"}, true, false, 1.5},
                      CasoIr{"Tras", {"--ir=10,10", "--ir-tras=5"}, false, false, 5.0}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(OpcionesMundo, AWalkWithoutACommaSaysSoAndDoesNothingElse) {
    preparar({"--ir=3030"});
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    // Longer than the 1.5 s of the delayed order, so this covers both orders: a refused value
    // gives neither, and warns once, not once per order.
    segundos(2.0);
    EXPECT_FALSE(w->yo->tiene_destino());
    EXPECT_EQ(logs.warnings(), std::vector<std::string>{"[World] --ir: valor no válido."});
}

// This test changes the scene by itself instead of calling entrar(), because it has to look at the
// world while it is still being built, and entrar() hands it over later.
TEST_F(OpcionesMundo, RepeatingTimersWaitForTheEndOfTheBuild) {
    preparar({"--andar", "--aceptar"});
    serve(Protocol::ENTER_ZONE, zona());
    client->retener();
    carga->mostrar("Claro de prueba");
    settle(4);
    ASSERT_TRUE(tree->change_scene(World::ESCENA));
    // Counts the timers seen during the build. Without the check that it is above zero, a build
    // that ended before the first look would pass without having tested anything.
    size_t vistos = 0;
    hasta([&] {
        World* w = mundo();
        // The predicate does the checking as well: on each turn of the wait it goes through the
        // timers that hang directly from the half-built world.
        if (w && !w->construida()) {
            for (engine::Node* n : w->get_children()) {
                auto* t = dynamic_cast<engine::Timer*>(n);
                if (!t) continue;
                ++vistos;
                EXPECT_FALSE(t->can_process());
                // The time left still equals the full wait, so the timer has not used up any of it
                // during the build. If it had, its first shot would come early once the world is
                // ready.
                EXPECT_DOUBLE_EQ(t->time_left(), t->get_wait_time());
            }
        }
        return w && w->construida();
    });
    EXPECT_GT(vistos, 0u);
    World* w = mundo();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->yo->tiene_destino());
    // Built: --andar's first order comes 1.5 s later, and then every 1.5 s.
    segundos(1.4);
    EXPECT_FALSE(w->yo->tiene_destino());
    segundos(0.2);
    EXPECT_TRUE(w->yo->tiene_destino());
}

struct CasoArrastre {
    const char* nombre;
    float escala;
    engine::Vector2i ventana;
    float aspecto;  // the interface's fixed aspect; 0 fills the window
};

// The sink holds this fixture and its tree, and Input keeps it beyond the test. Clearing it in
// TearDown also covers a test that a failed ASSERT ends early.
class ArrastreTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoArrastre> {
protected:
    void TearDown() override {
        engine::Input::set_event_sink(nullptr);
        OpcionesMundo::TearDown();
    }
};

// The drag is given in interface points and the controls are placed in the same points, so the
// numbers stay equal in every case while the window's pixels change. A conversion that forgot the
// scale or the bars would press or release beside the controls.
TEST_P(ArrastreTest, ASyntheticMouseDragLandsOnTheDropTargetAtEveryInterfaceScale) {
    const CasoArrastre& c = GetParam();
    preparar({});
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    // The scale is set twice, on the display and on the interface under test, and both must agree:
    // one side would otherwise turn points into pixels by a different factor from the other.
    engine::Display::get()->set_content_scale(c.escala);
    engine::Gui gui(*tree);
    gui.set_window_size(c.ventana);
    gui.set_content_scale(c.escala);
    gui.set_canvas_aspect(c.aspecto);
    // Injected events take the devices' way: through the tree's input step.
    engine::Input::set_event_sink([this](engine::InputEventRef e) { tree->push_input(e); });
    auto* fuente = w->_hud->add_child<engine::Control>("Fuente");
    fuente->set_position({100, 100});
    fuente->set_size({60, 60});
    // The three callbacks are, in order, what is dragged, whether a drop is accepted, and the drop
    // itself. The source gives only the first and the target only the other two, so text can reach
    // `soltado` only by a full drag from one to the other.
    fuente->set_drag_forwarding([](engine::Vector2) { return engine::Variant("tajo"); }, nullptr,
                                nullptr);
    auto* casilla = w->_hud->add_child<engine::Control>("Casilla");
    casilla->set_position({600, 380});
    casilla->set_size({60, 60});
    std::string soltado;
    casilla->set_drag_forwarding(
        nullptr, [](engine::Vector2, const engine::Variant&) { return true; },
        [&](engine::Vector2, const engine::Variant& d) { soltado = d.to_string(); });
    // Both ends are centres: the source covers 100 to 160 on each axis, the target 600 to 660 by
    // 380 to 440. The drag spreads over several frames, so the test runs frames until its
    // completion resolves.
    engine::Completion<> hecho = w->_arrastre_raton({130, 130}, {630, 410});
    hasta([&] { return hecho.is_resolved(); });
    EXPECT_EQ(soltado, "tajo");
    EXPECT_FALSE(gui.is_dragging());
    // The display is shared by the tests of the program, so its scale goes back to 1 for the next
    // one.
    engine::Display::get()->set_content_scale(1.0f);
}

// With the aspect fixed at 16:9, a 1600x720 window holds a 1280x720 canvas and leaves 320 pixels
// of width to the bars; a 1280x1000 window holds the same canvas and leaves 280 pixels of height.
// An aspect of 0 has no bars.
INSTANTIATE_TEST_SUITE_P(
    Opciones, ArrastreTest,
    ::testing::Values(CasoArrastre{"Escala1", 1.0f, {1280, 720}, 0.0f},
                      CasoArrastre{"Escala145", 1.45f, {1280, 720}, 0.0f},
                      // Bars left and right, then above and below.
                      CasoArrastre{"AnchaEscala1", 1.0f, {1600, 720}, 16.0f / 9.0f},
                      CasoArrastre{"AnchaEscala145", 1.45f, {1600, 720}, 16.0f / 9.0f},
                      CasoArrastre{"AltaEscala145", 1.45f, {1280, 1000}, 16.0f / 9.0f}),
    [](const auto& i) { return std::string(i.param.nombre); });

// The item drag test against an inventory of toolkit cells: each cell a drag source and a drop
// target that moves the item as the real window does and keeps the equipment record in step.
TEST_P(ArrastreTest, TheItemDragTestUnequipsReequipsAndDropsIntoTheWorld) {
    using Casilla = tolvane::Hud::CasillaObjeto;
    const CasoArrastre& c = GetParam();
    const Dictionary espada{{"id", 7}, {"base", "espada"}};
    const Dictionary botas{{"id", 8}, {"base", "botas"}};
    preparar({"--arrastrar-objeto"});
    // The catalogue goes in with the zone because the items carry only a base: the name Espada and
    // the slot arma that the log lines show are found there.
    World* w = entrar(zona(
        "prueba",
        {{"catalog",
          Dictionary{
              {"bases",
               Dictionary{{"espada", Dictionary{{"nombre", "Espada"}, {"ranura", "arma"}}},
                          {"botas", Dictionary{{"nombre", "Botas"}, {"ranura", "pies"}}}}}}}}));
    ASSERT_NE(w, nullptr);
    engine::Display::get()->set_content_scale(c.escala);
    engine::Gui gui(*tree);
    gui.set_window_size(c.ventana);
    gui.set_content_scale(c.escala);
    gui.set_canvas_aspect(c.aspecto);
    engine::Input::set_event_sink([this](engine::InputEventRef e) { tree->push_input(e); });
    // The order matters, since a cell's index is also its drag data and appears in `movidas`. To
    // take the sword off, the backpack must offer a free cell: index 2 holds the boots and 3 is
    // locked, so 4 is the only right choice.
    hud->casillas = {
        {espada, "equipo", "arma", true, {300, 100}},
        {{}, "equipo", "pies", true, {360, 100}},
        {botas, "mochila", "", true, {100, 250}},
        {{}, "mochila", "", false, {160, 250}},  // locked
        {{}, "mochila", "", true, {220, 250}},
    };
    w->_ficha = Dictionary{{"equip", Dictionary{{"arma", espada}}}};
    std::vector<std::pair<int, int>> movidas;
    std::vector<bool> tomadas;
    // Notes for each drag whether some control took the drop, which tells a release over a cell
    // from one over the world.
    gui.drag_ended.connect(w,
                           [&](const engine::Variant&, bool tomada) { tomadas.push_back(tomada); });
    for (size_t i = 0; i < hud->casillas.size(); ++i) {
        auto* celda = w->_hud->add_child<engine::Control>("Celda" + std::to_string(i));
        // `centro` is the middle of the cell, and the control is placed by its corner: half of its
        // 40 points is taken off on each axis. Neighbours are 60 apart, so the cells do not
        // overlap.
        celda->set_position(hud->casillas[i].centro - engine::Vector2(20, 20));
        celda->set_size({40, 40});
        celda->set_drag_forwarding(
            [this, i](engine::Vector2) {
                // An empty value means there is nothing to drag, so a press on an empty cell
                // starts no drag.
                return hud->casillas[i].obj.empty() ? engine::Variant()
                                                    : engine::Variant(int64_t(i));
            },
            [](engine::Vector2, const engine::Variant&) { return true; },
            [&, i](engine::Vector2, const engine::Variant& d) {
                const size_t de = size_t(d.to_int());
                movidas.emplace_back(int(de), int(i));
                // A swap serves both directions: the sword goes to the empty cell and, later, back
                // to its slot.
                std::swap(hud->casillas[de].obj, hud->casillas[i].obj);
                // The record is built anew from the cells after each move. An emptied slot is then
                // missing from it, not present with an empty item, which is what the lines with
                // equipo[arma] = false and = true depend on.
                Dictionary equipo;
                for (const Casilla& k : hud->casillas)
                    if (k.desde == "equipo" && !k.obj.empty()) equipo[k.ranura] = k.obj;
                w->_ficha = Dictionary{{"equip", equipo}};
            });
    }
    engine::LogCapture log;
    // 6.5 s in all, counted from the built world, which is enough for the three drags and the
    // lines they write.
    segundos(2.0 + 0.6 + 3 * 0.5 + 0.8 + 0.8 + 0.5 + 0.3);
    // The backpack opened once.
    EXPECT_EQ(test_support::de(hud->llamadas, "alternar").size(), 1u);
    EXPECT_TRUE(hud->ventana_visible(tolvane::Hud::Ventana::INVENTARIO));
    // Two moves for three drags: from the slot to cell 4 and back. The third ends over the world,
    // where no cell receives it, so it adds no move.
    EXPECT_EQ(movidas, (std::vector<std::pair<int, int>>{{0, 4}, {4, 0}}));
    EXPECT_EQ(tomadas, (std::vector<bool>{true, true, false}));  // the last one on no window
    std::vector<std::string> lineas;
    for (const std::string& l : log.texts())
        if (l.rfind("[arrastre-obj]", 0) == 0) lineas.push_back(l);
    EXPECT_EQ(lineas, (std::vector<std::string>{
                          "[arrastre-obj] quitar Espada (arma) arrastrándola a la mochila",
                          "[arrastre-obj] tras soltar: equipo[arma] = false",
                          "[arrastre-obj] tras volver a ponerla: equipo[arma] = true",
                          "[arrastre-obj] soltado en el mundo (debe verse el aviso de destruir)",
                      }));
    engine::Display::get()->set_content_scale(1.0f);
}

// `ops` is compared whole and in order, so a call that comes twice or in the wrong order fails the
// case.
struct CasoVentana {
    const char* nombre;
    std::vector<std::string> opciones;
    std::vector<std::string> ops;  // the HUD's calls, in order
    double espera;                 // none before it, all just after
};

class VentanaTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoVentana> {};

TEST_P(VentanaTest, OpensItsWindowThroughTheHudAtItsMoment) {
    const CasoVentana& c = GetParam();
    preparar(c.opciones);
    ASSERT_NE(entrar(), nullptr);
    // The only button this HUD has. --viajar=7 finds it and presses it after opening the map;
    // --viajar=9 finds none, so its case ends with the map open and no press.
    hud->botones = {"Viaje_7"};
    // Keeps just the calls named by the case, in the order the HUD got them. Other calls the HUD
    // receives in the same time are passed over and do not break the comparison.
    auto hechas = [&] {
        std::vector<std::string> out;
        for (const auto& l : hud->llamadas)
            for (const std::string& op : c.ops)
                if (test_support::rotulo(l) == op) out.push_back(op);
        return out;
    };
    // The Menu case opens at once, with a wait of 0, so there is no earlier moment to look at.
    if (c.espera > 0.1) {
        segundos(c.espera - 0.1);
        EXPECT_TRUE(hechas().empty());
    }
    segundos(0.2);
    EXPECT_EQ(hechas(), c.ops);
}

INSTANTIATE_TEST_SUITE_P(
    Opciones, VentanaTest,
    ::testing::Values(CasoVentana{"Libro", {"--abrir=libro"}, {"alternar:libro"}, 2.0},
                      CasoVentana{
                          "Inventario", {"--abrir=inventario"}, {"inventario_prueba_ficha"}, 2.0},
                      CasoVentana{"Mochila", {"--abrir=mochila"}, {"alternar:inventario"}, 2.0},
                      CasoVentana{"Gremio", {"--abrir=gremio"}, {"alternar:gremio"}, 2.5},
                      CasoVentana{"Logros", {"--abrir=logros"}, {"alternar:logros"}, 2.0},
                      CasoVentana{"Viaje", {"--abrir=viaje"}, {"mapa_abrir_viaje"}, 3.0},
                      CasoVentana{"Viajar", {"--viajar=7"}, {"alternar:mapa_mundo", "pulsar"}, 3.0},
                      CasoVentana{"ViajarSinBoton", {"--viajar=9"}, {"alternar:mapa_mundo"}, 3.0},
                      CasoVentana{"Mapa", {"--mapa"}, {"alternar_grande"}, 2.5},
                      CasoVentana{"LibroTras", {"--libro=0.7"}, {"alternar:libro"}, 0.7},
                      CasoVentana{"Menu", {"--menu"}, {"alternar_menu", "abrir_ajustes"}, 0.0}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The invitation goes out at 3 s and the trade request follows within 2 s of it, each once.
// --aceptar works beside them with its own timer.
TEST_F(OpcionesMundo, InvitesThenAsksToTradeAndAcceptsEveryShownQuestion) {
    preparar({"--invitar=Bruma", "--aceptar"});
    ASSERT_NE(entrar(), nullptr);
    hud->preguntas = 2;
    segundos(2.9);
    EXPECT_TRUE(recibidos(Protocol::PARTY_INVITE).empty());
    // Every 0.5 s one question is accepted while one shows.
    EXPECT_EQ(de(hud->llamadas, "aceptar_pregunta").size(), 2u);
    segundos(0.2);
    peer.pump_until([&] { return !recibidos(Protocol::PARTY_INVITE).empty(); });
    ASSERT_EQ(recibidos(Protocol::PARTY_INVITE).size(), 1u);
    EXPECT_EQ(recibidos(Protocol::PARTY_INVITE)[0].get("name", "").to_string(), "Bruma");
    EXPECT_TRUE(recibidos(Protocol::TRADE_REQUEST).empty());
    segundos(2.0);
    peer.pump_until([&] { return !recibidos(Protocol::TRADE_REQUEST).empty(); });
    EXPECT_EQ(recibidos(Protocol::TRADE_REQUEST).size(), 1u);
}

// `valor` is either a portal's number, counted from 1, or the zone it leads to.
struct CasoPortal {
    const char* nombre;
    const char* valor;
    bool con_portales;
    bool anda;
};

class PortalTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoPortal> {};

// The value mina matches the "to" of the second portal. A zone that no portal leads to, or a
// number in a zone with no portals, leaves the player standing; the order is given at the build,
// so no frames are needed before the check.
TEST_P(PortalTest, WalksToTheChosenPortalOrNowhere) {
    const CasoPortal& c = GetParam();
    const engine::Array dos{Dictionary{{"pos", Array{5.0, -3.0}}, {"to", "bosque"}},
                            Dictionary{{"pos", Array{-6.0, 8.0}}, {"to", "mina"}}};
    preparar({std::string("--portal=") + c.valor});
    World* w =
        entrar(zona("prueba", Dictionary{{"portals", c.con_portales ? dos : engine::Array{}}}));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->yo->tiene_destino(), c.anda);
}

INSTANTIATE_TEST_SUITE_P(Opciones, PortalTest,
                         ::testing::Values(CasoPortal{"Primero", "1", true, true},
                                           CasoPortal{"Zona", "mina", true, true},
                                           CasoPortal{"OtraZona", "lago", true, false},
                                           CasoPortal{"SinPortales", "1", false, false}),
                         [](const auto& info) { return std::string(info.param.nombre); });

// `sale` tells whether the demo ends the program by itself. Where the demo does not run, there are
// no pictures, no log lines and no quitting.
struct CasoDemo {
    const char* nombre;
    std::vector<std::string> opciones;
    bool ciudad;
    std::vector<std::string> archivos;  // under the pictures folder
    size_t lineas_salto;
    bool sale;
};

// 19 pictures, from salto_00 to salto_18, with two digits so that they sort by name in the order
// they were taken.
std::vector<std::string> archivos_salto() {
    std::vector<std::string> out;
    for (int k = 0; k < 19; ++k) out.push_back(engine::vformat("salto/salto_%02d.png", k));
    return out;
}

// Seven slots with four pictures each, 28 in all, numbered from 0 within their slot.
std::vector<std::string> archivos_fx() {
    std::vector<std::string> out;
    for (const char* slot : {"lmb", "rmb", "1", "2", "3", "4", "5"})
        for (int k = 0; k < 4; ++k) out.push_back(engine::vformat("fx/fx_%s_%d.png", slot, k));
    return out;
}

class DemoTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoDemo> {};

// The jump demo does nothing in a town. --demo-fx with no folder saves nothing and leaves the
// program running; only with a folder does it take pictures and quit.
TEST_P(DemoTest, SavesItsPicturesAndQuitsOnlyWhereItRuns) {
    const CasoDemo& c = GetParam();
    preparar(c.opciones);
    ASSERT_NE(entrar(c.ciudad ? zona("plaza", Dictionary{{"kind", "ciudad"}}) : zona()), nullptr);
    // One length for all the cases, long enough for the slower demo to finish and for the idle
    // ones to show that they stay idle.
    segundos(16.0);
    EXPECT_EQ(copias_ms.size(), c.archivos.size());
    for (const std::string& a : c.archivos)
        EXPECT_TRUE(engine::FileAccess::exists("user://capturas/" + a)) << a;
    size_t lineas = 0;
    for (const std::string& t : logs.texts()) lineas += t.starts_with("[demo-salto]") ? 1 : 0;
    EXPECT_EQ(lineas, c.lineas_salto);
    EXPECT_EQ(tree->quit_requested(), c.sale);
    EXPECT_EQ(tree->exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Opciones, DemoTest,
    ::testing::Values(
        CasoDemo{"SaltoCampo", {"--demo-salto=salto"}, false, archivos_salto(), 2, true},
        CasoDemo{"SaltoCiudad", {"--demo-salto=salto"}, true, {}, 0, false},
        CasoDemo{"FxCarpeta", {"--demo-fx=fx"}, false, archivos_fx(), 0, true},
        CasoDemo{"FxSolo", {"--demo-fx"}, false, {}, 0, false}),
    [](const auto& info) { return std::string(info.param.nombre); });

// `objetivo` is the id of the entity under attack, and `anda` whether the player has a walking
// destination. An attack sets the first without the second; wandering sets the second alone.
struct CasoCaza {
    const char* nombre;
    std::vector<Dictionary> apariciones;
    bool muerto;
    int64_t objetivo;  // 0: none
    bool anda;
};

class CazaTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoCaza> {};

// Of the creatures at (30, 30) and (8, 2), the nearer one, 21, is chosen although it appeared
// later. With loot at (6, 2) the same creature is left alone: going for loot sets neither a target
// nor a destination. A dead player does nothing, not even wander.
TEST_P(CazaTest, PicksUpNearLootFirstThenAttacksTheNearestCreatureElseWanders) {
    const CasoCaza& c = GetParam();
    preparar({"--cazar"});
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    for (const Dictionary& d : c.apariciones) w->_on_spawn(d);
    w->yo->vivo = !c.muerto;
    segundos(0.6);
    const auto* blanco = dynamic_cast<const tolvane::Entidad*>(w->yo->objetivo());
    EXPECT_EQ(blanco ? blanco->eid : 0, c.objetivo);
    EXPECT_EQ(w->yo->tiene_destino(), c.anda);
}

INSTANTIATE_TEST_SUITE_P(
    Opciones, CazaTest,
    ::testing::Values(CasoCaza{"Nada", {}, false, 0, true},
                      CasoCaza{"Criaturas",
                               {aparicion(20, "mob", Dictionary{{"pos", Array{30.0, 0.0, 30.0}}}),
                                aparicion(21, "mob", Dictionary{{"pos", Array{8.0, 0.0, 2.0}}})},
                               false,
                               21,
                               false},
                      CasoCaza{"Botin",
                               {aparicion(21, "mob", Dictionary{{"pos", Array{8.0, 0.0, 2.0}}}),
                                aparicion(30, "loot",
                                          Dictionary{{"pos", Array{6.0, 0.0, 2.0}},
                                                     {"item", Dictionary{{"base", "x"}}}})},
                               false,
                               0,
                               false},
                      CasoCaza{"Muerto", {aparicion(21, "mob")}, true, 0, false}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Loot at the player's feet stays in view until the server answers its pickup: the hunt asks once.
TEST_F(OpcionesMundo, HuntAsksForLootInReachOnce) {
    preparar({"--cazar"});
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    // Placed half a metre from where the player stands, read from the player itself, so the loot
    // is in reach with no walk whatever the start position.
    w->_on_spawn(aparicion(30, "loot",
                           Dictionary{{"pos", Array{w->yo->sx + 0.5, 0.0, w->yo->sz}},
                                      {"item", Dictionary{{"base", "x"}}}}));
    segundos(1.6);
    flush();
    EXPECT_EQ(recibidos(Protocol::PICKUP).size(), 1u);
}

// `datos` is the whole message expected, so an extra or missing field fails the case; an empty one
// means a message without fields.
struct CasoEnvio {
    const char* nombre;
    std::vector<std::string> opciones;
    const char* evento;
    double espera;
    Dictionary datos;
};

class EnvioTest : public OpcionesMundo, public ::testing::WithParamInterface<CasoEnvio> {};

// For a moment of 4.5 s there must be nothing at 4.4 s and exactly one message from the frames up
// to 4.6 s. The pump afterwards only waits for it to reach the other side.
TEST_P(EnvioTest, SendsItsRequestAtItsMoment) {
    const CasoEnvio& c = GetParam();
    preparar(c.opciones);
    ASSERT_NE(entrar(), nullptr);
    segundos(c.espera - 0.1);
    flush();
    EXPECT_TRUE(recibidos(c.evento).empty());
    segundos(0.2);
    peer.pump_until([&] { return !recibidos(c.evento).empty(); });
    const auto enviados = recibidos(c.evento);
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_EQ(enviados[0], c.datos);
}

// The dungeon named by --lfg travels as a list of one, with the random choice off and the normal
// mode.
INSTANTIATE_TEST_SUITE_P(
    Opciones, EnvioTest,
    ::testing::Values(CasoEnvio{"Cambiar", {"--cambiar"}, Protocol::CHAR_LEAVE, 2.0, {}},
                      CasoEnvio{"Lfg",
                                {"--lfg=cripta"},
                                Protocol::LFG_JOIN,
                                4.5,
                                Dictionary{{"dungeons", Array{"cripta"}},
                                           {"random", false},
                                           {"mode", "normal"}}}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Both fields must fit: found with `me` true gets no answer, nor does queued with `me` false. The
// count of one after the third message shows that the first two were not answered late.
TEST_F(OpcionesMundo, TheGroupFinderIsAcceptedOnlyWhenFoundForSomeoneElse) {
    preparar({"--aceptar-grupo"});
    ASSERT_NE(entrar(), nullptr);
    serve(Protocol::LFG, Dictionary{{"state", "found"}, {"me", true}});
    serve(Protocol::LFG, Dictionary{{"state", "queued"}, {"me", false}});
    EXPECT_TRUE(recibidos(Protocol::LFG_ACCEPT).empty());
    serve(Protocol::LFG, Dictionary{{"state", "found"}, {"me", false}});
    peer.pump_until([&] { return !recibidos(Protocol::LFG_ACCEPT).empty(); });
    ASSERT_EQ(recibidos(Protocol::LFG_ACCEPT).size(), 1u);
    EXPECT_EQ(recibidos(Protocol::LFG_ACCEPT)[0], (Dictionary{{"accept", true}}));
}

// The banker appears first and must be passed over, so both messages carry the id 40 of the smith.
// The looks fall at 0.9, 1.2 and 2.7 s, around the two moments.
TEST_F(OpcionesMundo, TalksToTheFirstNpcOfTheRoleAtOneSecondAndAgainAtTwoAndAHalf) {
    preparar({"--hablar=herrero"});
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    w->_on_spawn(
        aparicion(41, "npc", Dictionary{{"role", "banquero"}, {"pos", Array{3.0, 0.0, 2.0}}}));
    w->_on_spawn(
        aparicion(40, "npc", Dictionary{{"role", "herrero"}, {"pos", Array{2.0, 0.0, 3.0}}}));
    auto charlas = [&] {
        // The condition never holds, so the pump runs to its limit. Running frames here would move
        // the option's timers on and spoil the times counted by segundos().
        peer.pump_until([] { return false; }, {}, 30);  // read what came, without frames
        return recibidos(Protocol::NPC_TALK);
    };
    segundos(0.9);
    EXPECT_TRUE(charlas().empty());
    segundos(0.3);
    ASSERT_EQ(charlas().size(), 1u);
    segundos(1.5);
    const auto todas = charlas();
    ASSERT_EQ(todas.size(), 2u);
    for (const Dictionary& d : todas) EXPECT_EQ(d.get("id", 0).to_int(), 40);
}

// The order comes at 2 s: no line at 1.9 s, one by 2.1 s. The far node appears first and the
// creature stands closest of all, so the choice must go by distance and only among nodes.
TEST_F(OpcionesMundo, GathersTheNearestNodeAndSaysWhichAndHowFar) {
    preparar({"--picar"});
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    w->_on_spawn(
        aparicion(50, "node", Dictionary{{"name", "Veta lejana"}, {"pos", Array{14.0, 0.0, 2.0}}}));
    w->_on_spawn(
        aparicion(51, "node", Dictionary{{"name", "Veta"}, {"pos", Array{5.0, 0.0, 6.0}}}));
    w->_on_spawn(aparicion(52, "mob", Dictionary{{"pos", Array{2.5, 0.0, 2.0}}}));
    segundos(1.9);
    EXPECT_FALSE(logs.contains("[picar]"));
    segundos(0.2);
    EXPECT_EQ(logs.count("[picar] Veta a 5.0 m"), 1u);
}

// The events are caught by the sink and kept instead of reaching the tree, so this checks what is
// injected, in which order and where, with the interface at scale 2.
TEST_F(OpcionesMundo, TheTouchTestHoldsTheJoystickAndTheAttackThroughInjectedTouches) {
    preparar({"--toques"});
    ASSERT_NE(entrar(), nullptr);
    engine::Display::get()->set_content_scale(2.0f);
    hud->zonas_tactiles = std::make_pair(engine::Vector2(1000, 600), engine::Vector2(900, 500));
    struct Toque {
        int dedo;
        bool arrastre, pulsado;
        engine::Vector2 donde;
    };
    std::vector<Toque> toques;
    engine::Input::set_event_sink([&](engine::InputEventRef e) {
        if (auto* t = dynamic_cast<engine::InputEventScreenTouch*>(e.get()))
            toques.push_back({t->index, false, t->pressed, t->position});
        if (auto* d = dynamic_cast<engine::InputEventScreenDrag*>(e.get()))
            toques.push_back({d->index, true, true, d->position});
    });
    segundos(4.3);
    // 23 events so far: the joystick's press, 20 drags, the attack's press and the joystick's
    // release. The attack is still held; its release is the 24th, seen after the next 4 s.
    ASSERT_EQ(toques.size(), 23u);
    // Window points: the interface points times the scale.
    EXPECT_EQ(toques[0].donde, engine::Vector2(300, 900));
    EXPECT_TRUE(toques[0].pulsado);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(toques[1 + i].arrastre);
        // Each drag moves 8 right and 6 up in window points, starting from the press itself with i
        // = 0. The last one is at (452, 786), and the release comes one step further, at (460,
        // 780).
        EXPECT_EQ(toques[1 + i].donde, engine::Vector2(300 + 8 * i, 900 - 6 * i));
    }
    EXPECT_EQ(toques[21].dedo, 1);
    // The second point of `zonas_tactiles`, (900, 500), times the scale of 2. It belongs to finger
    // 1, so the two touches can be held at the same time.
    EXPECT_EQ(toques[21].donde, engine::Vector2(1800, 1000));
    EXPECT_FALSE(toques[22].pulsado);
    EXPECT_EQ(toques[22].donde, engine::Vector2(460, 780));
    size_t lineas = 0;
    for (const std::string& t : logs.texts())
        lineas += t.starts_with("[Toques] joystick mv=") ? 1 : 0;
    EXPECT_EQ(lineas, 1u);
    segundos(4.0);
    ASSERT_EQ(toques.size(), 24u);
    EXPECT_EQ(toques[23].dedo, 1);
    EXPECT_FALSE(toques[23].pulsado);
    // The sink writes into a local vector, so it must be gone before the test returns.
    engine::Input::set_event_sink(nullptr);
    engine::Display::get()->set_content_scale(1.0f);
}

// The points are separated by semicolons. The bad one is dropped with a warning when the world is
// built, and the points on either side of it still get their clicks.
TEST_F(OpcionesMundo, TheWorldMapOptionClicksEachPointOnTheMapsPictureInTurn) {
    preparar({"--mundo=10,20;bad;30,40"});
    ASSERT_NE(entrar(), nullptr);
    EXPECT_EQ(logs.warnings(), std::vector<std::string>{"[World] --mundo: valor no válido."});
    // The picture's corner and its scale, set before the first click is due, since they turn map
    // points into interface points.
    hud->imagen_mapa = std::make_pair(engine::Vector2(100, 50), 2.0);
    std::vector<std::pair<bool, engine::Vector2>> clics;
    engine::Input::set_event_sink([&](engine::InputEventRef e) {
        if (auto* b = dynamic_cast<engine::InputEventMouseButton*>(e.get()))
            clics.emplace_back(b->pressed, b->position);
    });
    cuadro();
    EXPECT_EQ(de(hud->llamadas, "alternar:mapa_mundo").size(), 1u);
    EXPECT_TRUE(hud->ventana_visible(tolvane::Hud::Ventana::MAPA));
    segundos(1.4);
    EXPECT_TRUE(clics.empty());
    segundos(1.6);
    using Clic = std::pair<bool, engine::Vector2>;
    // A point is the corner plus the scale times the map point: (10, 20) gives 100 + 2 x 10 = 120
    // and 50 + 2 x 20 = 90, and (30, 40) gives (160, 130). Each click is a press and a release on
    // the same spot, finished before the next begins.
    EXPECT_EQ(clics,
              (std::vector<Clic>{
                  {true, {120, 90}}, {false, {120, 90}}, {true, {160, 130}}, {false, {160, 130}}}));
    engine::Input::set_event_sink(nullptr);
}

}  // namespace
}  // namespace prueba
