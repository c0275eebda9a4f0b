// Keyboard, mouse and touch input: the Escape order, window keys, clicks, picking in window
// pixels, the ground march, touch buttons and the touch auto-aim.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui/gui.h"
#include "engine/input/input_event.h"
#include "engine/platform/display.h"
#include "tests/world/scene/mundo_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/actors/entidad.h"

namespace prueba {
namespace {

using engine::Key;
using engine::MouseButton;
using engine::Vector2;
using engine::Vector3;
using tolvane::Entidad;
using tolvane::Hud;
using Ventana = tolvane::Hud::Ventana;

// The player stands at (2, 0, 2) of the test zone.
constexpr Vector3 AQUI{2.0f, 0.0f, 2.0f};
// pixel() projects with this size, so it must match the window in which the scene picks; with
// another size the clicks would land beside their targets.
const Vector2 VENTANA{1280.0f, 720.0f};

class MandosTest : public MundoPrueba {
protected:
    // Every test here starts inside a built zone. If the entry fails, the fatal assertion makes
    // gtest skip the test body, so the bodies can use w without checking it.
    void SetUp() override {
        MundoPrueba::SetUp();
        w = entrar(zona());
        ASSERT_NE(w, nullptr);
        // The tests name these slots directly: lmb and rmb for the mouse, 3 for the number key and
        // the touch button, and q for an item instead of a skill.
        w->yo->barra = Dictionary{{"lmb", "tajo"},
                                  {"rmb", "descarga"},
                                  {"1", "brinco"},
                                  {"3", "descarga"},
                                  {"q", "item:pocion_vida"}};
        // Entry itself calls the HUD; clearing here lets each test compare whole call lists from
        // its own first action.
        hud->llamadas.clear();
    }
    void TearDown() override {
        // The display is shared by the whole process. Resetting the scale here, and not only in
        // the test that changes it, covers the case where that test stops early on a failed
        // assertion.
        engine::Display::get()->set_content_scale(1.0f);
        MundoPrueba::TearDown();
    }
    // Spawns through the scene's own handler instead of the network, so the entity exists when the
    // call returns. extra is taken by value because pos is written into it, replacing any pos the
    // caller gave. The result is null if no entity with that id was registered, which is why
    // callers assert on it.
    Entidad* aparecer(int64_t id, const std::string& kind, Vector3 pos, Dictionary extra = {}) {
        extra["pos"] = Array{pos.x, pos.y, pos.z};
        w->_on_spawn(aparicion(id, kind, extra));
        return w->entidades.buscar(id);
    }
    // Where a world point shows in the window.
    Vector2 pixel(Vector3 p) const { return w->camara->unproject_position(p, VENTANA); }
    // Aims at the middle of the body, half its height above the feet. Picking measures from this
    // same point, so a click here is at distance zero from the entity.
    Vector2 mira(const Entidad* e) const {
        return pixel(e->get_global_position() + Vector3(0.0f, float(e->alto * 0.5), 0.0f));
    }
    // Sends only the press, with no release; the actions tested here happen on the press.
    void raton(MouseButton b, Vector2 pos, bool shift = false) {
        engine::InputEventMouseButton ev;
        ev.button = b;
        ev.pressed = true;
        ev.position = pos;
        ev.mods.shift = shift;
        tree->deliver_input(ev);
    }
    // Takes the physical key and the printed label apart, so that a test can make them disagree as
    // they do on another keyboard layout.
    void tecla(Key fisica, Key rotulo, bool repite = false) {
        engine::InputEventKey ev;
        ev.physical_key = fisica;
        ev.key_label = rotulo;
        ev.pressed = true;
        ev.echo = repite;
        tree->deliver_input(ev);
    }
    // The window calls of the HUD since the last clear, as "op:arg" in order.
    std::vector<std::string> ventanas() {
        // Other HUD calls are left out, so a test does not break when an action also writes a
        // notice or a chat line.
        std::vector<std::string> out;
        for (const auto& l : hud->llamadas)
            if (l.op == "alternar" || l.op == "ocultar" || l.op == "alternar_grande" ||
                l.op == "alternar_menu" || l.op == "abrir_chat")
                out.push_back(l.op + (l.arg.is_string() ? ":" + l.arg.to_string() : ""));
        return out;
    }
    // Casts the client sent, after the frames that carry them out.
    std::vector<Dictionary> casts(size_t al_menos) {
        // Waits for the least number wanted but returns everything received, so a caller that then
        // checks the exact size also catches a cast sent twice.
        hasta([&] { return recibidos("cast").size() >= al_menos; });
        return recibidos("cast");
    }
    World* w = nullptr;
};

// ---- Escape ----

struct CasoEscape {
    const char* nombre;
    // When true, the test sets a leave countdown that ends 5 s ahead.
    bool cuenta_atras;
    std::vector<Ventana> abiertas;
    bool atras;  // the phone's back button instead of Escape
    std::vector<std::string> esperado;
    // How many messages of each kind the server must receive; 0 means that none may arrive.
    size_t cancelar_salida, cancelar_comercio;
};

class EscapeTest : public MandosTest, public ::testing::WithParamInterface<CasoEscape> {};

// Escape hides all six in this order, whichever of them is open, so the expected list is the same
// for one open window as for several.
const std::vector<std::string> SEIS = {"ocultar:inventario", "ocultar:libro",  "ocultar:dialogo",
                                       "ocultar:comercio",   "ocultar:gremio", "ocultar:tablon"};

// The order is countdown, world map, the six windows, then the menu, and one press does one of
// them. In CountdownFirst both a trade and the map are open, yet nothing is hidden and the trade
// is not cancelled. The friends window is not one of the six, so with it open Escape goes on to
// the menu.
INSTANTIATE_TEST_SUITE_P(
    Mandos, EscapeTest,
    ::testing::Values(
        CasoEscape{"CountdownFirst", true, {Ventana::COMERCIO, Ventana::MAPA}, false, {}, 1, 0},
        CasoEscape{"WorldMapThen",
                   false,
                   {Ventana::MAPA, Ventana::INVENTARIO},
                   false,
                   {"alternar:mapa_mundo"},
                   0,
                   0},
        CasoEscape{"TradeIsCancelled", false, {Ventana::COMERCIO}, false, SEIS, 0, 1},
        CasoEscape{"BoardHidesTheSix", false, {Ventana::TABLON}, false, SEIS, 0, 0},
        CasoEscape{"FriendsDoNotCount", false, {Ventana::AMIGOS}, false, {"alternar_menu"}, 0, 0},
        CasoEscape{"NothingOpensTheMenu", false, {}, false, {"alternar_menu"}, 0, 0},
        CasoEscape{"BackButton", false, {Ventana::LIBRO}, true, SEIS, 0, 0}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_P(EscapeTest, FirstMatchWins) {
    const CasoEscape& c = GetParam();
    if (c.cuenta_atras) hud->salida_hasta = int64_t(engine::Clock::ticks_msec()) + 5000;
    hud->abiertas.insert(c.abiertas.begin(), c.abiertas.end());
    if (c.atras) {
        tree->deliver_input(engine::InputEventBack());
    } else {
        tecla(Key::ESCAPE, Key::ESCAPE);
    }
    EXPECT_EQ(ventanas(), c.esperado);
    // Waiting makes sense only when a message is due. The fixed frames after it give an unwanted
    // message time to arrive, so that the zero counts mean something.
    if (c.cancelar_salida || c.cancelar_comercio)
        hasta(
            [&] { return !recibidos("char_leave").empty() || !recibidos("trade_cancel").empty(); });
    settle(5);
    const auto salidas = recibidos("char_leave");
    ASSERT_EQ(salidas.size(), c.cancelar_salida);
    // The flag is what marks the message as a cancellation and not as a request to leave.
    for (const Dictionary& d : salidas) EXPECT_TRUE(d.get("cancel", false).to_bool());
    EXPECT_EQ(recibidos("trade_cancel").size(), c.cancelar_comercio);
}

TEST_F(MandosTest, AfterTheTradeIsCancelledTheNextEscapeOpensTheMenu) {
    // Two of the six are open at once. One press shuts both, so the second finds nothing open and
    // falls through to the menu.
    hud->abiertas = {Ventana::COMERCIO, Ventana::INVENTARIO};
    tecla(Key::ESCAPE, Key::ESCAPE);
    tecla(Key::ESCAPE, Key::ESCAPE);
    std::vector<std::string> esperado = SEIS;
    esperado.push_back("alternar_menu");
    EXPECT_EQ(ventanas(), esperado);
}

// ---- Window keys ----

struct CasoTecla {
    // The key's place on the keyboard and the letter printed on it.
    Key fisica, rotulo;
    // repite marks an event from holding the key down; chat puts the focus in the chat line.
    bool repite, chat;
    std::vector<std::string> esperado;
};

TEST_F(MandosTest, WindowKeysGoByThePhysicalKey) {
    // Labels as another layout prints them; the place on the keyboard decides.
    const CasoTecla casos[] = {
        {Key::I, Key::U, false, false, {"alternar:inventario"}},
        {Key::K, Key::I, false, false, {"alternar:libro"}},
        {Key::G, Key::H, false, false, {"alternar:gremio"}},
        {Key::O, Key::R, false, false, {"alternar:amigos"}},
        {Key::L, Key::N, false, false, {"alternar:logros"}},
        {Key::M, Key::SEMICOLON, false, false, {"alternar_grande"}},
        {Key::N, Key::B, false, false, {"alternar:mapa_mundo"}},
        {Key::U, Key::I, false, false, {}},
        {Key::I, Key::I, true, false, {}},
        {Key::I, Key::I, false, true, {}},
        {Key::ENTER, Key::ENTER, false, false, {"abrir_chat"}},
        {Key::ENTER, Key::ENTER, false, true, {}},
    };
    for (const CasoTecla& c : casos) {
        SCOPED_TRACE(std::string(engine::key_name(c.fisica)) + (c.repite ? " repeat" : "") +
                     (c.chat ? " chat" : ""));
        // The HUD is shared by all rows, so the calls of the row before must go first.
        hud->llamadas.clear();
        hud->chat_foco = c.chat;
        tecla(c.fisica, c.rotulo, c.repite);
        EXPECT_EQ(ventanas(), c.esperado);
    }
}

// One shown state per window: what a key opened, the services see open, and the other way.
TEST_F(MandosTest, AWindowOpenedByItsKeyIsOpenForTheServices) {
    // Each row opens a window with its key and then runs a service that also cares about that
    // window. If keys and services kept separate notes of what is open, the service would toggle
    // the window shut or miss that it needs refreshing.
    struct Caso {
        const char* que;
        Key tecla;
        Ventana ventana;
        std::function<void()> servicio;
        std::vector<std::string> despues;  // the HUD's calls the service made
    };
    const Dictionary herreria{{"forge", Dictionary{{"npc", 12}}}};
    const Dictionary piedras{{"waystone", Dictionary{{"at", "plaza"}, {"list", Array{}}}}};
    const Dictionary logro{{"name", "Cazador"}};
    // The smith's calls contain no "alternar:inventario": the inventory is already open, and
    // toggling it would close it.
    const Caso casos[] = {
        {"the smith leaves an open inventory as it is",
         Key::I,
         Ventana::INVENTARIO,
         [&] { w->_on_npc_dialog(herreria); },
         {"ocultar:dialogo", "herrero_abrir"}},
        {"a waystone refreshes an open world map",
         Key::N,
         Ventana::MAPA,
         [&] { w->_on_npc_dialog(piedras); },
         {"mapa_refrescar_viaje"}},
        {"an achievement refreshes an open achievements window",
         Key::L,
         Ventana::LOGROS,
         [&] { serve(Protocol::ACHIEVEMENT, logro); },
         {"aviso", "linea"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        hud->abiertas.clear();
        // Counted before the key press, so the check further down covers the key and the
        // achievement together: one request between them.
        const size_t pedidos = recibidos(Protocol::ACHIEVEMENTS_GET).size();
        tecla(c.tecla, c.tecla);
        // Cleared after the key press, so the list compared holds only what the service did.
        hud->llamadas.clear();
        c.servicio();
        std::vector<std::string> hechas;
        for (const auto& l : hud->llamadas) hechas.push_back(test_support::rotulo(l));
        EXPECT_EQ(hechas, c.despues);
        // Still open after the service has run, so the service did not toggle it.
        EXPECT_TRUE(hud->ventana_visible(c.ventana));
        if (c.tecla == Key::L) {
            hasta([&] { return recibidos(Protocol::ACHIEVEMENTS_GET).size() > pedidos; });
            EXPECT_EQ(recibidos(Protocol::ACHIEVEMENTS_GET).size(), pedidos + 1);
        }
    }
    // The services open the inventory for a trade; its key then shuts that same window.
    hud->abiertas.clear();
    // A trade opens the inventory without any key. The key press that follows must close it; if
    // the two sides disagreed, it would ask for it to open again.
    serve(Protocol::TRADE_STATE, Dictionary{{"mine", Array()}, {"ready", false}});
    ASSERT_TRUE(hud->ventana_visible(Ventana::INVENTARIO));
    tecla(Key::I, Key::I);
    EXPECT_FALSE(hud->ventana_visible(Ventana::INVENTARIO));
    // A dialog the services showed is one Escape hides, instead of opening the menu.
    hud->abiertas.clear();
    w->_on_npc_dialog(Dictionary{{"id", 5}, {"text", "Hola"}});
    hud->llamadas.clear();
    tecla(Key::ESCAPE, Key::ESCAPE);
    EXPECT_EQ(ventanas(), SEIS);
    EXPECT_TRUE(hud->abiertas.empty());
}

TEST_F(MandosTest, NumberAndQKeysCastAtTheLastGroundPoint) {
    // Set directly in place of moving the mouse; the two numbers are world x and z, and they
    // return as the cast's point.
    w->_ultimo_cursor = {3.0, 2.0};
    tecla(Key::NUM_3, Key::NUM_3, true);  // a repeat is no press
    tecla(Key::NUM_3, Key::NUM_3);
    const auto c = casts(1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].get("slot", "").to_string(), "3");
    // Target 0 means that no entity is aimed at.
    EXPECT_EQ(c[0].get("target", -1).to_int(), 0);
    const Array p = c[0].get("point", Array()).to_array();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].to_float(), 3.0, 1e-9);
    EXPECT_NEAR(p[1].to_float(), 2.0, 1e-9);
    // Q holds the potion: it is drunk, when there is one to drink.
    w->yo->inventario = Array{Dictionary{{"base", "pocion_vida"}, {"n", 2}}};
    // The label is A, as on a French keyboard, and the slot is still q. Its entry starts with
    // "item:", so a potion message is expected instead of a cast.
    tecla(Key::Q, Key::A);
    hasta([&] { return !recibidos("potion").empty(); });
}

// ---- Left clicks ----

struct CasoClic {
    const char* nombre;
    const char* kind;  // "" for none: the click is on bare ground
    Dictionary extra;
    bool shift;
    // Compared with the messages the server received; each of the other four kinds the test looks
    // for must stay absent.
    const char* evento;  // what the player sends once there ("" for nothing)
    // In order: the clicked entity becomes the target, the player has a destination, and the walk
    // keeps following the cursor.
    bool ataca, anda, sigue;
};

class ClicTest : public MandosTest, public ::testing::WithParamInterface<CasoClic> {};

// A gold pile is walked to without following and sends nothing, while loot with an item inside
// sends a pickup. An opened chest, a friendly player and a dead creature have no action of their
// own, so the click falls through to the ground and behaves like the last row. Shift casts in
// place on bare ground but changes nothing on a creature.
INSTANTIATE_TEST_SUITE_P(
    Mandos, ClicTest,
    ::testing::Values(
        CasoClic{"Creature", "mob", {}, false, "cast", true, false, false},
        CasoClic{"ShiftOnCreatureStillTargets", "mob", {}, true, "cast", true, false, false},
        CasoClic{"ShiftOnGround", "", {}, true, "cast", false, false, false},
        CasoClic{"GoldPile", "loot", {}, false, "", false, true, false},
        CasoClic{"Item", "loot", Dictionary{{"item", Dictionary{{"base", "espada"}}}}, false,
                 "pickup", false, false, false},
        CasoClic{"Npc", "npc", {}, false, "npc_talk", false, false, false},
        CasoClic{"ResourceNode", "node", {}, false, "gather", false, false, false},
        CasoClic{"ClosedChest", "chest", {}, false, "chest_open", false, false, false},
        CasoClic{"OpenedChestWalks", "chest", Dictionary{{"opened", true}}, false, "", false, true,
                 true},
        CasoClic{"FriendlyPlayerWalks", "player", {}, false, "", false, true, true},
        CasoClic{"DeadCreatureWalks", "mob", Dictionary{{"dead", true}}, false, "", false, true,
                 true},
        CasoClic{"Ground", "", {}, false, "", false, true, true}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_P(ClicTest, TheFirstMatchingRowActs) {
    const CasoClic& c = GetParam();
    // One metre from the player at (2, 0, 2), so the intent is carried out without a walk first
    // and tiene_destino() can be expected false.
    const Vector3 junto{3.0f, 0.0f, 2.0f};  // within reach of every intent
    Vector2 donde = pixel(junto);
    Entidad* e = nullptr;
    if (*c.kind) {
        e = aparecer(20, c.kind, junto, c.extra);
        ASSERT_NE(e, nullptr);
        // The row's flag is turned into a real death here, so the case does not depend on how the
        // spawn handler treats it.
        if (tolvane::verdad(c.extra, "dead")) e->morir();
        donde = mira(e);
    }
    raton(MouseButton::LEFT, donde, c.shift);
    // The "&& e" is needed for the bare-ground rows: there e and the target are both null and
    // would compare equal, which would read as an attack.
    EXPECT_EQ(w->yo->objetivo() == e && e, c.ataca);
    EXPECT_EQ(w->yo->tiene_destino(), c.anda);
    EXPECT_EQ(w->_siguiendo, c.sigue);
    if (*c.evento) {
        hasta([&] { return !recibidos(c.evento).empty(); });
        // The cast is left out because the id sits under another key in it, "target".
        if (e && std::string(c.evento) != "cast") {
            EXPECT_EQ(recibidos(c.evento)[0].get("id", 0).to_int(), 20);
        }
    }
    // A few more frames let any second, unwanted message arrive before its absence is checked.
    settle(3);
    for (const char* otro : {"cast", "pickup", "npc_talk", "gather", "chest_open"}) {
        if (std::string(otro) != c.evento) {
            EXPECT_TRUE(recibidos(otro).empty()) << otro;
        }
    }
}

TEST_F(MandosTest, ClicksWaitForTheLockpick) {
    auto ganzua = std::make_unique<engine::Node>("Ganzua");
    // The scene owns the node through add_child and _ganzua only watches it. Any living node there
    // counts as an open lockpick, so a plain one is enough.
    w->_ganzua = engine::Weak<engine::Node>(w->add_child(std::move(ganzua)));
    // The same bare-ground click gives a destination in ClicTest, so its absence here comes from
    // the lockpick.
    raton(MouseButton::LEFT, pixel({3.0f, 0.0f, 2.0f}));
    EXPECT_FALSE(w->yo->tiene_destino());
}

// ---- Right clicks ----

TEST_F(MandosTest, RightClicksOnFriendFoeAndSky) {
    // The friend and the foe stand on opposite sides of the player, so that a click on one does
    // not fall near the other.
    Entidad* amigo = aparecer(30, "player", {3.0f, 0.0f, 2.0f});
    Entidad* bicho = aparecer(31, "mob", {-3.0f, 0.0f, -4.0f});
    ASSERT_TRUE(amigo && bicho);
    // A friendly player gets the player menu and nothing else.
    raton(MouseButton::RIGHT, pixel(amigo->get_global_position() + Vector3(0.0f, 1.0f, 0.0f)));
    EXPECT_NE(w->menu_jugador(), nullptr);
    settle(3);
    EXPECT_TRUE(recibidos("cast").empty());
    // A foe: the skill at the ground under the click, aimed at the foe.
    raton(MouseButton::RIGHT, mira(bicho));
    const auto c = casts(1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].get("slot", "").to_string(), "rmb");
    EXPECT_EQ(c[0].get("target", 0).to_int(), 31);
    // The sky: nothing.
    w->camara->set_rotation_degrees({10.0f, 0.0f, 0.0f});
    // With the camera tilted 10 degrees upwards, the ray through the middle of the window never
    // meets the ground, so there is no point to cast at.
    raton(MouseButton::RIGHT, VENTANA * 0.5f);
    settle(3);
    // recibidos() keeps everything since the start, so 1 is the earlier cast at the foe and no new
    // one.
    EXPECT_EQ(recibidos("cast").size(), 1u);
}

TEST_F(MandosTest, TheWheelMovesTheCameraWithinItsLimits) {
    // The distance starts at 18. Three steps in stop at the near limit, 12, and twelve steps out
    // stop at the far limit, 34; without the limits the values would run past these.
    for (int i = 0; i < 3; ++i) raton(MouseButton::WHEEL_UP, VENTANA * 0.5f);
    EXPECT_DOUBLE_EQ(w->_cam_dist, 12.0);
    for (int i = 0; i < 12; ++i) raton(MouseButton::WHEEL_DOWN, VENTANA * 0.5f);
    EXPECT_DOUBLE_EQ(w->_cam_dist, 34.0);
}

// ---- Touch ----

TEST_F(MandosTest, UnderTouchControlsTheMouseIsIgnoredAndTapsAreLeftClicks) {
    hud->tactil = true;
    Entidad* npc = aparecer(40, "npc", {3.0f, 0.0f, 2.0f});
    ASSERT_NE(npc, nullptr);
    // First the mouse: a ground click and a right click that would both act without touch
    // controls. Neither may set a destination.
    raton(MouseButton::LEFT, pixel({1.0f, 0.0f, 0.0f}));
    raton(MouseButton::RIGHT, mira(npc));
    EXPECT_FALSE(w->yo->tiene_destino());
    // Taps come in interface units: at twice the scale, half the pixel.
    engine::Display::get()->set_content_scale(2.0f);
    // Halved because the scale is 2: a point at window pixel (600, 300) is tapped at (300, 150).
    // Treating the tap as pixels would look in the wrong place and miss the character.
    hud->tactil_toque.emit(mira(npc) * 0.5f);
    hasta([&] { return !recibidos("npc_talk").empty(); });
    EXPECT_TRUE(recibidos("cast").empty());
    // The scale goes back to 1 so that the bar is the only difference in the part that follows.
    engine::Display::get()->set_content_scale(1.0f);

    // With the interface letterboxed (a square canvas, bars of 280 px at the sides) the tap's
    // interface point is off by the bar, far beyond the picking radius, unless it is counted.
    engine::Gui gui(*tree);
    gui.set_window_size({1280, 720});
    // A square canvas in a 1280 by 720 window is 720 wide, which leaves (1280 - 720) / 2 = 280 px
    // on each side.
    gui.set_canvas_aspect(1.0f);
    const Vector2 en_lienzo = gui.window_to_canvas(mira(npc));
    // Guards the test itself: if the shift were smaller than the picking radius, the tap would hit
    // even with the bar ignored.
    ASSERT_GT(mira(npc).x - en_lienzo.x, 200.0f);
    // The first tap already left a message, so the wait is for the count to grow and not for any
    // message at all.
    const size_t antes = recibidos("npc_talk").size();
    hud->tactil_toque.emit(en_lienzo);
    hasta([&] { return recibidos("npc_talk").size() > antes; });
}

TEST_F(MandosTest, PinchAndTouchButtons) {
    // Each factor multiplies the distance left by the one before: 18 x 2 = 36 is held to 34, 34 x
    // 0.5 = 17, and 17 x 0.1 = 1.7 is raised to 12. Reordering the rows changes the expected
    // values.
    const std::pair<double, double> pellizcos[] = {{2.0, 34.0}, {0.5, 17.0}, {0.1, 12.0}};
    w->_cam_dist = 18.0;
    for (auto [f, esperado] : pellizcos) {
        hud->tactil_zoom.emit(f);
        EXPECT_DOUBLE_EQ(w->_cam_dist, esperado) << f;
    }
    // A factor that is not a number must be dropped before the multiplication; NaN passes through
    // comparisons unnoticed and would stay in the camera distance.
    hud->tactil_zoom.emit(std::nan(""));
    EXPECT_DOUBLE_EQ(w->_cam_dist, 12.0);

    const std::pair<const char*, const char*> botones[] = {
        {"inv", "alternar:inventario"},      {"skills", "alternar:libro"},
        {"guild", "alternar:gremio"},        {"friends", "alternar:amigos"},
        {"achievements", "alternar:logros"}, {"map", "alternar_grande"},
        {"world", "alternar:mapa_mundo"},    {"chat", "abrir_chat"},
        {"menu", "alternar_menu"},
    };
    for (auto [id, esperado] : botones) {
        hud->llamadas.clear();
        // The release comes first, so if it did anything the list would hold two calls instead of
        // one.
        hud->tactil_boton.emit(id, false);  // releases do nothing
        hud->tactil_boton.emit(id, true);
        EXPECT_EQ(ventanas(), std::vector<std::string>{esperado}) << id;
    }
    // The desktop menu bar presses the same buttons.
    hud->llamadas.clear();
    hud->boton_menu.emit("inv");
    EXPECT_EQ(ventanas(), std::vector<std::string>{"alternar:inventario"});
}

TEST_F(MandosTest, BadTouchInputWarnsAndDoesNothing) {
    logs.clear();
    // An unknown button, a position that is not a number and a negative zoom. Each must leave one
    // warning, which makes the three counted at the end, and change nothing.
    hud->tactil_boton.emit("patada", true);
    hud->tactil_toque.emit({std::nanf(""), 10.0f});
    hud->tactil_zoom.emit(-1.0);
    EXPECT_TRUE(ventanas().empty());
    EXPECT_FALSE(w->yo->tiene_destino());
    EXPECT_DOUBLE_EQ(w->_cam_dist, 18.0);
    EXPECT_EQ(logs.warnings().size(), 3u);
}

TEST_F(MandosTest, TheTouchAttackButtonTargetsTheNearestFoeWithin12m) {
    // The player's z is 2, so this creature is 12.5 m away, just outside the range, and the next
    // one at 13.5 is 11.5 m away, just inside.
    Entidad* lejos = aparecer(50, "mob", {2.0f, 0.0f, 14.5f});
    hud->tactil_boton.emit("lmb", true);
    // The button counts as held even with nobody in range, and stays so until its release.
    EXPECT_TRUE(w->_atacando_tactil);
    EXPECT_EQ(w->yo->objetivo(), nullptr);
    Entidad* cerca = aparecer(51, "mob", {2.0f, 0.0f, 13.5f});
    // Pressed again without a release between, so the press itself must look for a target anew.
    hud->tactil_boton.emit("lmb", true);
    EXPECT_EQ(w->yo->objetivo(), cerca);
    hud->tactil_boton.emit("lmb", false);
    EXPECT_FALSE(w->_atacando_tactil);
    (void)lejos;
}

// ---- Picking ----

TEST_F(MandosTest, PickingLeavesOutWhatIsBehindTheCamera) {
    // The mirror of an aim point through the camera lands on the same pixel when projected
    // without care for the side.
    const Vector3 cam = w->camara->get_global_position();
    const Vector3 delante{3.0f, 1.0f, 2.0f};
    // 2 * cam - delante is the point as far behind the camera as delante is in front. Positions
    // are taken at the feet, so the creature goes 1 m lower to bring the middle of its body near
    // that mirror point.
    Entidad* detras = aparecer(60, "mob", 2.0f * cam - delante - Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(detras, nullptr);
    EXPECT_EQ(w->_entidad_bajo(pixel(delante)), nullptr);
    // The window's corner and a point outside it must not find the hidden creature either.
    EXPECT_EQ(w->_entidad_bajo({0.0f, 0.0f}), nullptr);
    EXPECT_EQ(w->_entidad_bajo({-1.0f, -1.0f}), nullptr);
}

TEST_F(MandosTest, PickingRadiusAndTies) {
    // Both creatures share one position, so every distance to them is equal and only the order of
    // arrival can decide.
    Entidad* a = aparecer(61, "mob", {3.0f, 0.0f, 2.0f});
    Entidad* b = aparecer(62, "mob", {3.0f, 0.0f, 2.0f});
    ASSERT_TRUE(a && b);
    const Vector2 p = mira(a);
    EXPECT_EQ(w->_entidad_bajo(p), a);  // a tie keeps the earlier one
    // The radius is 46 px and its edge is outside: 45.5 px to the side still picks, 46 px does
    // not.
    EXPECT_EQ(w->_entidad_bajo(p + Vector2(45.5f, 0.0f)), a);
    EXPECT_EQ(w->_entidad_bajo(p + Vector2(46.0f, 0.0f)), nullptr);
    // Strictly nearer wins whatever the order.
    Entidad* c = aparecer(63, "npc", {3.5f, 0.0f, 2.0f});
    // The newcomer stands half a metre to the side and was added last. A click on its centre is at
    // distance zero from it, so it wins over the two earlier ones.
    EXPECT_EQ(w->_entidad_bajo(mira(c)), c);
}

TEST_F(MandosTest, WhoCanBePicked) {
    Entidad* amigo = aparecer(70, "player", {3.0f, 0.0f, 2.0f});
    Entidad* muerto = aparecer(71, "mob", {-2.0f, 0.0f, -2.0f});
    Entidad* botin = aparecer(72, "loot", {0.0f, 0.0f, 6.0f});
    ASSERT_TRUE(amigo && muerto && botin);
    // Killed after the spawn, so the entity is still in the scene and only its state keeps it from
    // being picked.
    muerto->morir();
    EXPECT_EQ(w->_entidad_bajo(mira(amigo)), nullptr);
    EXPECT_EQ(w->_entidad_bajo(mira(muerto)), nullptr);
    EXPECT_EQ(w->_entidad_bajo(mira(botin)), botin);
    // Players are found by their own query, 1 m above the feet, friendly or not.
    EXPECT_EQ(w->_jugador_bajo(pixel(amigo->get_global_position() + Vector3(0.0f, 1.0f, 0.0f))),
              amigo);
    // The player query must not return other kinds, even with the pointer right on one.
    EXPECT_EQ(w->_jugador_bajo(mira(botin)), nullptr);
}

// ---- The ground under a pixel ----

TEST_F(MandosTest, TheGroundUnderAPixelOnFlatGroundAndSlope) {
    const Vector3 flat{5.0f, 0.0f, -3.0f};
    // A round trip: the point is projected to a pixel and the march from that pixel must come back
    // within 1 cm. In the result, y holds the world z.
    const std::optional<World::Punto> g = w->_suelo_bajo(pixel(flat));
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->x, 5.0, 0.01);
    EXPECT_NEAR(g->y, -3.0, 0.01);
    // Ground rising 0.5 m per metre towards +x.
    Rejilla r;
    // The 81 columns start at -40, so column i lies at x = i - 40 and column 46, at x = 6, is 0.5
    // x 6 = 3 m high.
    r.nx = 81;
    r.nz = 81;
    r.ox = -40.0f;
    r.oz = -40.0f;
    r.altura = [](int i, int) { return 0.5f * float(i - 40); };
    w->suelo = terreno(r);
    // The height is asked of the terrain itself, so the projected point lies exactly on the
    // surface that the march has to find.
    const Vector3 cuesta{6.0f, float(w->suelo->altura(6.0, -3.0)), -3.0f};
    const std::optional<World::Punto> s = w->_suelo_bajo(pixel(cuesta));
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->x, 6.0, 0.01);
    EXPECT_NEAR(s->y, -3.0, 0.01);
    // Raised ground, all of it below the camera: the march skips the air above it.
    r.altura = [](int, int) { return 4.0f; };
    // The terrain must be built again after altura is changed; the one in use came from the
    // earlier heights.
    w->suelo = terreno(r);
    const std::optional<World::Punto> alto = w->_suelo_bajo(pixel({5.0f, 4.0f, -3.0f}));
    ASSERT_TRUE(alto);
    EXPECT_NEAR(alto->x, 5.0, 0.01);
    EXPECT_NEAR(alto->y, -3.0, 0.01);
}

TEST_F(MandosTest, TheGroundMarchEndsAt300m) {
    // From 15.18 m up, looking down by a: the ground lies 15.18 / tan(a) m away along it.
    const std::pair<float, bool> casos[] = {
        {-60.0f, true}, {-3.2f, true}, {-2.5f, false}, {10.0f, false}};
    for (auto [pitch, hay] : casos) {
        w->camara->set_rotation_degrees({pitch, 0.0f, 0.0f});
        // The middle of the window looks straight along the camera, so the pitch is the angle of
        // the ray. At 3.2 degrees the ray meets the ground after about 272 m, within the limit; at
        // 2.5 degrees it would need about 348 m; at 10 degrees upwards it never does.
        EXPECT_EQ(w->_suelo_bajo(VENTANA * 0.5f).has_value(), hay) << pitch;
    }
    // A pixel that is not a number gives no point, instead of a march with NaN coordinates.
    EXPECT_FALSE(w->_suelo_bajo({std::nanf(""), 3.0f}));
}

// ---- Auto-aim ----

struct CasoApunte {
    const char* nombre;
    Dictionary habilidad;
    Vector2 palanca;                 // the touch stick
    // With no value, the row runs with no creature in the scene.
    std::optional<Vector3> enemigo;  // a creature there
    // False also covers a creature that is present but must be ignored; the returned target is
    // then null.
    bool apunta;                     // it is the target
    World::Punto punto;
};

// A foe counts up to 1 m beyond the reach. For a jump of 8 from z = 2, z = -6.9 is 8.9 m away and
// is taken, while -7.1 is 9.1 m away, so the jump goes 8 m ahead, to -6. The stick beats a foe for
// jumps: (0.6, 0.8) x 8 = (4.8, 6.4). Other skills without a foe aim 6 m ahead, or at their reach
// if that is shorter: reach 10 gives z = -4, radius 4 gives z = -2.
TEST_F(MandosTest, AutoAimTable) {
    const Dictionary impacto{{"forma", "salto"}, {"estilo", "impacto"}};
    const Dictionary salto8{{"forma", "salto"}, {"alcance", 8.0}, {"estilo", "impacto"}};
    const Dictionary brinco{{"forma", "salto"}, {"alcance", 5.0}, {"estilo", "brinco"}};
    const Dictionary area10{{"forma", "area_punto"}, {"alcance", 10.0}};
    const Dictionary radio4{{"forma", "nova"}, {"radio", 4.0}};
    const Dictionary nada{{"forma", "golpe"}};
    // The player at (2, 2) facing -z; yaw pi/2 would face -x.
    const CasoApunte casos[] = {
        {"JumpWithTheStick",
         salto8,
         {0.6f, 0.8f},
         Vector3{2.0f, 0.0f, 0.0f},
         false,
         {2.0 + 4.8, 2.0 + 6.4}},
        {"JumpOntoAFoe", salto8, {}, Vector3{2.0f, 0.0f, -6.9f}, true, {2.0, -6.9}},
        {"JumpFoeOutOfReach", salto8, {}, Vector3{2.0f, 0.0f, -7.1f}, false, {2.0, -6.0}},
        {"JumpReachDefaultsTo8", impacto, {}, std::nullopt, false, {2.0, -6.0}},
        {"OtherJumpStylesIgnoreFoes", brinco, {}, Vector3{2.0f, 0.0f, 0.0f}, false, {2.0, -3.0}},
        {"SkillFoeWithinReachPlusOne", area10, {}, Vector3{12.9f, 0.0f, 2.0f}, true, {12.9, 2.0}},
        {"SkillFoeBeyond", area10, {}, Vector3{13.1f, 0.0f, 2.0f}, false, {2.0, -4.0}},
        {"RadiusIsTheReach", radio4, {}, std::nullopt, false, {2.0, -2.0}},
        {"NoReachIs6", nada, {}, Vector3{2.0f, 0.0f, 8.9f}, true, {2.0, 8.9}},
        {"StickIgnoredForSkills", area10, {1.0f, 0.0f}, std::nullopt, false, {2.0, -4.0}},
    };
    // Fixes the facing, since every row without a foe or a stick depends on it.
    w->yo->yaw = 0.0;
    int64_t id = 80;
    for (const CasoApunte& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Removes the foe of the row before, which could otherwise be the nearest one.
        for (Entidad* e : w->_lista_entidades()) w->entidades.quitar(e->eid);
        // Each row's skill goes under one test name in slot 2, replacing the last, so the call
        // that follows always asks for the same slot.
        w->yo->habilidades["prueba"] = c.habilidad;
        w->yo->barra["2"] = "prueba";
        hud->mv = c.palanca;
        Entidad* e = c.enemigo ? aparecer(++id, "mob", *c.enemigo) : nullptr;
        auto [punto, blanco] = w->_apuntar_auto("2");
        EXPECT_EQ(blanco, c.apunta ? e : nullptr);
        // The tolerance is needed because the creature's position is stored in single precision:
        // 12.9f is not exactly 12.9.
        EXPECT_NEAR(punto.x, c.punto.x, 1e-5);
        EXPECT_NEAR(punto.y, c.punto.y, 1e-5);
    }
}

TEST_F(MandosTest, TheNearestFoeIsStrictlyNearer) {
    Entidad* a = aparecer(90, "mob", {5.0f, 0.0f, 2.0f});
    Entidad* b = aparecer(91, "mob", {-1.0f, 0.0f, 2.0f});
    // The character is only half a metre away, but it is no foe and must not win.
    aparecer(92, "npc", {2.5f, 0.0f, 2.0f});
    // The range limit is exclusive: a foe exactly at the given distance is not found.
    EXPECT_EQ(w->_enemigo_cercano(3.0), nullptr);  // both at exactly 3 m
    EXPECT_EQ(w->_enemigo_cercano(3.1), a);        // a tie keeps the earlier one
    // Moves the later creature to 2.9 m. Being strictly nearer, it now beats the earlier one.
    b->set_global_position({-0.9f, 0.0f, 2.0f});
    EXPECT_EQ(w->_enemigo_cercano(3.1), b);
}

TEST_F(MandosTest, TouchThreeWithNoFoeCastsTowardsTheFacingAtSixMetres) {
    w->yo->yaw = 0.0;  // facing -z
    // No creature has been spawned, so the aim falls back to the facing. Unlike the number key,
    // the touch button does not use the last cursor point.
    hud->tactil_boton.emit("3", true);
    const auto c = casts(1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].get("slot", "").to_string(), "3");
    const Array p = c[0].get("point", Array()).to_array();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].to_float(), 2.0, 1e-6);
    // Facing -z from z = 2, six metres ahead is z = -4, and x does not change.
    EXPECT_NEAR(p[1].to_float(), 2.0 - 6.0, 1e-6);
}

}  // namespace
}  // namespace prueba
