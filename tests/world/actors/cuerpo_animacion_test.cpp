// The body's animation on small synthetic rigs: a model node holding an animation player whose
// library has clips of chosen lengths, set up by hand as the preparations would leave it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/3d/animation.h"
#include "engine/3d/animation_library.h"
#include "engine/3d/animation_player.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/core/core_fixture.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/actors/equipo.h"
#include "world/scenery/efectos.h"

using engine::AnimationPlayer;
using engine::Node3D;
using engine::Vector3;
using tolvane::Cuerpo;
using tolvane::CuerpoTablas;

namespace tolvane {

// Picks what montar() builds. HUMANOIDE and PROPIA set the body's _humanoide and _cuadrupedo
// flags, SIMPLE sets neither, and SIN_REPRODUCTOR stops at the model, with no animation player at
// all.
enum class Clase { HUMANOIDE, PROPIA, SIMPLE, SIN_REPRODUCTOR };

struct Clip {
    std::string nombre;
    double largo;
};

// Sets a body up as a preparation would: a model, an animation player on a library of the given
// clips (looping as the tables say) with the end-of-clip handler connected, and the table values.
struct CuerpoAnimacionPrueba {
    // The clips get a name and a length but no tracks, which is enough for tests that read the
    // current clip, its rate and its time. The name decides through CuerpoTablas::bucle() whether
    // a clip loops, so renaming one can change whether it ever ends. For SIN_REPRODUCTOR the clips
    // are ignored.
    static void montar(Cuerpo& c, Clase clase, const std::vector<Clip>& clips,
                       std::string tipo = "mob") {
        c.tipo = std::move(tipo);
        c._modelo = c.add_child<Node3D>("Modelo");
        c._humanoide = clase == Clase::HUMANOIDE;
        c._cuadrupedo = clase == Clase::PROPIA;
        if (clase == Clase::SIN_REPRODUCTOR) return;
        auto lib = engine::AnimationLibrary::create();
        for (const Clip& k : clips) {
            auto a = engine::Animation::create(k.nombre);
            a->set_length(float(k.largo));
            a->set_loop_mode(CuerpoTablas::bucle(k.nombre) ? engine::Animation::LOOP_LINEAR
                                                           : engine::Animation::LOOP_NONE);
            lib->add_animation(k.nombre, a);
        }
        auto* p = c._modelo->add_child<AnimationPlayer>();
        p->set_library(lib);
        c._reproductor = p;
        Cuerpo* yo = &c;
        // Tests that wait for an attack to give way to idle or to the gait depend on this: it is
        // how the body learns that a clip has ended.
        p->animation_finished.connect(&c, [yo](const std::string& s) { yo->_fin_clip(s); });
    }
    static void ataque(Cuerpo& c, std::string clip) { c._clip_ataque = std::move(clip); }
    static void reposo(Cuerpo& c, std::string clip) { c._clip_reposo = std::move(clip); }
    static void muerte(Cuerpo& c, std::string clip) { c._clip_muerte = std::move(clip); }
    static void juego(Cuerpo& c, std::string set) { c._juego = std::move(set); }
    // Scales a humanoid's reference speeds: with 2.0 the walk clip plays at rate 1 at a speed of
    // 2.6 instead of 1.3.
    static void paso(Cuerpo& c, double h) { c._paso = h; }
    static void escala(Cuerpo& c, double e) { c._escala_modelo = e; }
    // Walk and run speeds at which an own-library clip plays at rate 1, per unit of model scale:
    // 1.5 at scale 2.0 gives 3.0.
    static void zancadas(Cuerpo& c, double w, double r) { c._zancadas[0] = w, c._zancadas[1] = r; }
    static void flota(Cuerpo& c, double f) { c._flota = f; }
    static void estatico(Cuerpo& c, bool si) { c._estatico = si; }
    static void propios(Cuerpo& c, std::vector<std::pair<std::string, std::string>> p) {
        c._clips_propios = std::move(p);
    }
    // The state an NPC's preparation leaves it in, where requests are ignored.
    static void fijo(Cuerpo& c) { c._estado = "fijo"; }
    // An NPC at work: a hand bone holding the tool and the clip replayed with sparks.
    static void trabajo(Cuerpo& c, std::string clip) {
        auto* esq = c._modelo->add_child<engine::Skeleton3D>("Skeleton3D");
        // The bone puts the tool at a known place away from the origin, so sparks left at the
        // origin would fail the position check.
        esq->add_bone("mano.R", -1, glm::translate(glm::mat4(1.0f), Vector3(0.3f, 1.0f, 0.0f)));
        c.equipo = Equipo::crear(esq);
        c.equipo->pico(true);
        c._bucle_npc = std::move(clip);
        c._estado = "fijo";
    }
    // How much of the lunge is still to run: 1.0 right after the attack, 0 when the model is back
    // in place.
    static double lanza(const Cuerpo& c) { return c._lanza; }
    static double escala_de(const Cuerpo& c) { return c._escala_modelo; }
};

}  // namespace tolvane

using tolvane::Clase;
using tolvane::Clip;
using P = tolvane::CuerpoAnimacionPrueba;

namespace {

constexpr double PI = std::numbers::pi;

// Tests rely on both the lengths and the gaps. The 1.5 s of tajo at rate 2.5 last 0.6 s, and
// espada_correr is absent so that a sword bearer's run falls back to correr. Adding a clip here
// can change which fallback a test sees.
const std::vector<Clip> HUMANOIDE = {
    {"reposo", 2.0},           {"andar", 1.0},         {"correr", 0.8},      {"tajo", 1.5},
    {"golpe_horizontal", 1.2}, {"salto_ataque", 2.0},  {"golpe_abajo", 1.5}, {"morir", 1.0},
    {"morir_2", 1.0},          {"morir_3", 1.0},       {"mirar", 4.0},       {"saludar", 1.0},
    {"espada_andar", 1.0},     {"espada_reposo", 2.0},
};

// Gives each test a scene node of its own under the tree's root. Bodies are children of escena, so
// the pointers that cuerpo() returns are borrowed and must not be deleted.
class CuerpoAnimacionTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        options({});
        start_config();
        escena = tree->root()->add_child<Node3D>("Escena");
        // A fixed seed makes the draws from this generator the same in every run.
        tolvane::Efectos::_azar().set_seed(7);
    }
    Cuerpo* cuerpo(Clase clase, const std::vector<Clip>& clips, std::string tipo = "mob") {
        Cuerpo* c = escena->add_child<Cuerpo>();
        P::montar(*c, clase, clips, std::move(tipo));
        return c;
    }
    // Clock and tree move by the same dt, so whatever is timed by either sees the same time.
    void paso(double dt = 1.0 / 60.0) {
        engine::Clock::advance(dt);
        tree->frame(dt);
    }
    // Rounds to whole frames of 1/60 s: 0.1 s runs 6 of them. Truncating would lose a frame
    // wherever s * 60 falls just below a whole number.
    void pasar(double s) {
        for (int i = 0, n = int(std::lround(s * 60.0)); i < n; ++i) paso();
    }
    static std::string clip(const Cuerpo* c) { return c->reproductor()->get_current_animation(); }
    static double rate(const Cuerpo* c) { return c->reproductor()->get_speed_scale(); }

    Node3D* escena = nullptr;
};

// ---- gait -------------------------------------------------------------------------------------

TEST_F(CuerpoAnimacionTest, GaitMatchesClipAndRateToSpeedForEachBodyClass) {
    struct Caso {
        const char* nombre;
        Clase clase;
        std::vector<Clip> clips;
        double paso_o_escala;  // _paso of a humanoid, fitted scale of an own-library body
        double v;
        const char* clip;
        double rate;
    };
    const std::vector<Clip> propia = {{"andar", 1.0}, {"correr", 1.0}};
    // Humanoid rates are v / (1.3 * paso) walking and v / (4.2 * paso) running: 3.0 at paso 2.0
    // gives 3.0 / 2.6. Own-library bodies use 1.5 and 3.5 times the scale: 10.0 / (3.5 * 2.0) = 10
    // / 7. Two rows reach a limit: 0.2 / 1.3 = 0.15 is raised to 0.6, and 40 / 3.5 = 11.4 is held
    // at 1.7. Simple bodies expect set rates, and volar has 1.6 at both speeds.
    const std::vector<Caso> casos = {
        {"1.8 m humano corre", Clase::HUMANOIDE, HUMANOIDE, 1.0, 5.0, "correr", 5.0 / 4.2},
        {"1.8 m humano anda", Clase::HUMANOIDE, HUMANOIDE, 1.0, 2.0, "andar", 2.0 / 1.3},
        {"1.8 m humano lento", Clase::HUMANOIDE, HUMANOIDE, 1.0, 0.2, "andar", 0.6},
        {"3.6 m humano anda", Clase::HUMANOIDE, HUMANOIDE, 2.0, 3.0, "andar", 3.0 / 2.6},
        {"propia anda", Clase::PROPIA, propia, 2.0, 2.0, "andar", 2.0 / 3.0},
        {"propia corre", Clase::PROPIA, propia, 2.0, 10.0, "correr", 10.0 / 7.0},
        {"propia tope", Clase::PROPIA, propia, 1.0, 40.0, "correr", 1.7},
        {"simple corre", Clase::SIMPLE, {{"correr", 1.0}, {"andar", 1.0}}, 1, 3.9, "correr", 1.0},
        {"simple anda", Clase::SIMPLE, {{"andar", 1.0}}, 1.0, 0.5, "andar", 0.8},
        {"solo volar, lento", Clase::SIMPLE, {{"volar", 1.0}}, 1.0, 0.4, "volar", 1.6},
        {"solo volar, rapido", Clase::SIMPLE, {{"volar", 1.0}}, 1.0, 9.0, "volar", 1.6},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Cuerpo* c = cuerpo(k.clase, k.clips);
        // The row's single number goes to the field its class uses; the other field stays at a
        // neutral 1.0.
        P::paso(*c, k.clase == Clase::HUMANOIDE ? k.paso_o_escala : 1.0);
        P::escala(*c, k.clase == Clase::PROPIA ? k.paso_o_escala : 1.0);
        // Given to every body, though only the expected rates of the PROPIA rows are built on
        // these two values.
        P::zancadas(*c, 1.5, 3.5);
        c->estado("andar", k.v);
        EXPECT_EQ(c->estado_actual(), "andar");
        EXPECT_EQ(clip(c), k.clip);
        EXPECT_NEAR(rate(c), k.rate, 1e-3);
    }
}

TEST_F(CuerpoAnimacionTest, GaitFollowsTheSpeedEveryFrameAndTakesTheSetsClip) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "player");
    P::juego(*c, "espada");
    c->estado("andar", 1.3);
    EXPECT_EQ(clip(c), "espada_andar");
    EXPECT_NEAR(rate(c), 1.0, 1e-6);
    // Repeating the state with a new speed must still change the rate, here to 1.54, without
    // leaving the clip.
    c->estado("andar", 2.0);
    EXPECT_EQ(clip(c), "espada_andar");
    EXPECT_NEAR(rate(c), 2.0 / 1.3, 1e-6);
    // The set has no run clip in this library: the base clip plays.
    c->estado("andar", 6.0);
    EXPECT_EQ(clip(c), "correr");
}

TEST_F(CuerpoAnimacionTest, IdleFallsBackThroughTheSetAndTheBaseClipToVolar) {
    struct Caso {
        const char* reposo;
        const char* juego;
        std::vector<Clip> clips;
        const char* clip;
    };
    // The expected order is the set's clip, the body's own idle, plain reposo, then volar. The
    // second row holds both of the first two, which shows that the set wins; the last two rows
    // lack everything that comes before the clip they expect.
    const std::vector<Caso> casos = {
        {"reposo_espada", "", {{"reposo_espada", 1}, {"reposo", 1}}, "reposo_espada"},
        {"reposo_espada", "espada", {{"reposo_espada", 1}, {"espada_reposo", 1}}, "espada_reposo"},
        {"magia_reposo", "", {{"reposo", 1}}, "reposo"},
        {"reposo", "", {{"volar", 1}}, "volar"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.reposo) + " / " + k.juego);
        Cuerpo* c = cuerpo(Clase::HUMANOIDE, k.clips);
        P::reposo(*c, k.reposo);
        P::juego(*c, k.juego);
        c->estado("reposo");
        EXPECT_EQ(clip(c), k.clip);
        EXPECT_DOUBLE_EQ(rate(c), 1.0);
    }
}

// ---- attacks ----------------------------------------------------------------------------------

TEST_F(CuerpoAnimacionTest, AttackRateFitsTheClipToTheBodysDurationOrTheHitTime) {
    struct Caso {
        const char* nombre;
        const char* tipo;
        double largo;
        double golpe_en;
        double rate;
    };
    // A player's clip is fitted to 0.6 s, within 0.8 to 3.2: 1.5 / 0.6 = 2.5, while 3.0 / 0.6 = 5
    // and 0.3 / 0.6 = 0.5 meet the limits. A mob's normal duration is 1 s. A hit time counts as
    // 0.55 of the attack: 1.1 / 0.55 = 2.0 s, so 2.4 / 2.0 = 1.2. A hit at 0.3 s would make the
    // attack shorter than normal, so 1 s stands, and one at 5 s ends at the floor of 0.3.
    const std::vector<Caso> casos = {
        {"jugador 1.5 s", "player", 1.5, 0.0, 2.5},
        {"jugador 3 s, tope", "player", 3.0, 0.0, 3.2},
        {"jugador corto, minimo", "player", 0.3, 0.0, 0.8},
        {"jefe con golpe a 1.1 s", "mob", 2.4, 1.1, 1.2},
        {"golpe a 0.3 s: duracion normal", "mob", 2.4, 0.3, 2.4},
        {"golpe lejano, minimo 0.3", "mob", 0.5, 5.0, 0.3},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Cuerpo* c = cuerpo(Clase::HUMANOIDE, {{"reposo", 1.0}, {"golpe", k.largo}}, k.tipo);
        P::ataque(*c, "golpe");
        // An empty skill name leaves the choice to the body's own attack clip.
        c->atacar("", k.golpe_en);
        EXPECT_EQ(c->estado_actual(), "atacar");
        EXPECT_EQ(clip(c), "golpe");
        EXPECT_NEAR(rate(c), k.rate, 1e-6);
        EXPECT_DOUBLE_EQ(c->reproductor()->get_current_time(), 0.0);
    }
}

TEST_F(CuerpoAnimacionTest, AttackClipComesFromTheSkillTheOwnClipsOrTheBodyOnce) {
    Cuerpo* h = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "player");
    P::ataque(*h, "tajo");
    // This skill maps to golpe_horizontal, whose 1.2 s fitted to 0.6 s are over well before the
    // wait below ends.
    h->atacar("torbellino");
    EXPECT_EQ(clip(h), "golpe_horizontal");
    pasar(1.0);  // the skill clip ends; the override was used once
    EXPECT_EQ(clip(h), "reposo");
    // A skill with no clip of its own uses the body's attack clip, which also shows that
    // golpe_horizontal was not kept from the attack before.
    h->atacar("sin_fila");
    EXPECT_EQ(clip(h), "tajo");

    // An own-library body reads its own column, never the humanoid table.
    Cuerpo* b = cuerpo(Clase::PROPIA, {{"mordisco", 1}, {"rugido", 1}, {"magia_area", 1}});
    P::ataque(*b, "mordisco");
    P::propios(*b, {{"fase", "rugido"}});
    // The library holds magia_area, but this skill is not among the body's own pairs, so the
    // ordinary bite plays.
    b->atacar("nova_escarcha");
    EXPECT_EQ(clip(b), "mordisco");
    pasar(1.5);
    b->atacar("fase", 1.4);
    EXPECT_EQ(clip(b), "rugido");
    // With the blow at 0.55 of the attack, 1.4 s makes it last 2.55 s. The 1 s clip then plays at
    // 0.39, still above the floor of 0.3.
    EXPECT_NEAR(rate(b), 1.0 / (1.4 / 0.55), 1e-3);
}

// Covers three outcomes for a body with neither class flag: a player's clip starts 0.24 s in at
// ATAQUE_VEL, a mob's starts at 0 with rate 1.6, and a body that lacks its attack clip lunges
// instead.
TEST_F(CuerpoAnimacionTest, PlainBodyAttacksUnderTheClipsOwnNameOrLunges) {
    Cuerpo* j = cuerpo(Clase::SIMPLE, {{"lanzar", 2.0}}, "player");
    P::ataque(*j, "lanzar");
    j->atacar();
    EXPECT_EQ(clip(j), "lanzar");
    EXPECT_DOUBLE_EQ(rate(j), Cuerpo::ATAQUE_VEL);
    EXPECT_NEAR(j->reproductor()->get_current_time(), 0.24, 1e-6);

    Cuerpo* m = cuerpo(Clase::SIMPLE, {{"golpe", 2.0}});
    P::ataque(*m, "golpe");
    m->atacar();
    EXPECT_DOUBLE_EQ(rate(m), 1.6);
    EXPECT_DOUBLE_EQ(m->reproductor()->get_current_time(), 0.0);

    // Nothing to play: the procedural lunge, 0.6 m forward and back over 0.25 s.
    Cuerpo* s = cuerpo(Clase::SIMPLE, {{"andar", 1.0}});
    P::ataque(*s, "golpe");
    s->atacar();
    EXPECT_EQ(s->estado_actual(), "");
    EXPECT_DOUBLE_EQ(P::lanza(*s), 1.0);
    std::vector<double> z;
    // 16 frames are 0.267 s, just over the lunge's 0.25 s, so the last sample must be back at
    // exactly 0.
    for (int i = 0; i < 16; ++i) {
        paso();
        z.push_back(s->modelo()->get_position().z);
    }
    // z[7] is the position after 8 frames. At 4 per second, 8 / 60 s use up 0.533 of the lunge;
    // 0.467 is left, and -0.6 * sin(0.467 * PI) is about -0.597.
    const double medio = -0.6 * std::sin(PI * (1.0 - 8.0 / 60.0 * 4.0));
    EXPECT_NEAR(z[7], medio, 1e-4);
    EXPECT_NEAR(*std::min_element(z.begin(), z.end()), -0.6, 0.01);
    EXPECT_DOUBLE_EQ(z.back(), 0.0);
}

// A walk asked for during an attack is remembered, not obeyed: the attack clip stays until its
// end, and the gait then starts without a new request.
TEST_F(CuerpoAnimacionTest, MovementDuringAnAttackWaitsForTheClipThenWalksAtTheLastSpeed) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "player");
    P::ataque(*c, "tajo");
    c->estado("reposo");
    c->atacar();
    // 1.5 s of clip at the player's rate of 2.5 make the attack last 0.6 s.
    const double fin = 1.5 / 2.5;
    double t = 0.0;
    // Stops 0.05 s early so that the check inside never meets the frame in which the clip ends;
    // the 0.1 s that follow cross it.
    while (t < fin - 0.05) {
        c->estado("andar", 4.0);
        paso();
        t += 1.0 / 60.0;
        ASSERT_EQ(clip(c), "tajo");
    }
    pasar(0.1);
    EXPECT_EQ(c->estado_actual(), "andar");
    EXPECT_EQ(clip(c), "correr");
    EXPECT_NEAR(rate(c), 4.0 / 4.2, 1e-6);
}

// ---- jumps ------------------------------------------------------------------------------------

TEST_F(CuerpoAnimacionTest, JumpStretchesItsSegmentOverTheFlightThenLandsFaster) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "player");
    c->saltar("impacto", 0.8);
    // The flight covers the clip from 0.08 to 0.45 of its 2.0 s, that is from 0.16 to 0.90 s: 0.74
    // s of clip in 0.8 s, a rate of 0.925.
    const double base = (0.45 - 0.08) * 2.0 / 0.8;
    EXPECT_EQ(c->estado_actual(), "atacar");
    EXPECT_EQ(clip(c), "salto_ataque");
    EXPECT_NEAR(c->reproductor()->get_current_time(), 0.08 * 2.0, 1e-6);
    EXPECT_NEAR(rate(c), base, 1e-6);
    pasar(0.8);
    // The tolerance takes in one frame of clip time, 0.925 / 60 = 0.015 s.
    EXPECT_NEAR(c->reproductor()->get_current_time(), 0.45 * 2.0, 0.02);
    pasar(0.1);
    // Past the flight the rest of the clip plays 1.8 times as fast, here at 1.665.
    EXPECT_NEAR(rate(c), 1.8 * base, 1e-6);

    // Other styles, and bodies that are not humanoid, play no jump clip.
    Cuerpo* p = cuerpo(Clase::PROPIA, {{"salto_ataque", 2.0}, {"reposo", 1.0}});
    p->estado("reposo");
    p->saltar("impacto", 0.8);
    // The landing is still playing here. Two seconds let it run out, so that idle is the clip the
    // other style must leave in place.
    c->estado("reposo");
    pasar(2.0);
    c->saltar("voltereta", 0.8);
    EXPECT_EQ(clip(p), "reposo");
    EXPECT_EQ(clip(c), "reposo");
}

// The flight would end at 0.2 s, when the body is already gone, and running on to 0.5 s passes
// that moment. A late callback that still reached the body would touch freed memory; the child
// count confirms that it was really removed.
TEST_F(CuerpoAnimacionTest, TimersOfAFreedBodyDoNothing) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "player");
    c->saltar("impacto", 0.2);
    c->queue_free();
    pasar(0.5);
    EXPECT_EQ(escena->get_child_count(), 0);
}

// ---- gestures and gathering -------------------------------------------------------------------

TEST_F(CuerpoAnimacionTest, GesturesLoopFromARandomPointOrReturnToIdle) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "vecino");
    // Walks first, so that ending in reposo further down proves that a gesture clears the speed.
    c->estado("andar", 1.0);
    c->gesto("mirar");
    EXPECT_EQ(c->estado_actual(), "gesto");
    EXPECT_GE(rate(c), 0.9);
    EXPECT_LE(rate(c), 1.1);
    EXPECT_GT(c->reproductor()->get_current_time(), 0.0);
    // mirar lasts 4 s, or 4.4 s at the slowest rate allowed above, so after 6 s it can only still
    // be current because it loops.
    pasar(6.0);
    EXPECT_EQ(clip(c), "mirar");

    c->gesto("saludar");
    // A gesture that does not loop starts at its beginning, unlike mirar, and hands over to idle
    // when it ends.
    EXPECT_DOUBLE_EQ(c->reproductor()->get_current_time(), 0.0);
    pasar(1.5);
    EXPECT_EQ(c->estado_actual(), "reposo");  // the speed was reset by the gesture
    EXPECT_EQ(clip(c), "reposo");

    c->gesto("bailar");  // not held: the idle clip
    EXPECT_EQ(c->estado_actual(), "gesto");
    EXPECT_EQ(clip(c), "reposo");
}

// Requests during gathering are dropped, unlike those during an attack: stopping gives reposo even
// though a walk was asked for in every frame.
TEST_F(CuerpoAnimacionTest, GatheringSwingsOncePerBeatUntilStopped) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "player");
    c->estado("reposo");
    int golpes = 0;
    // A second listener beside the body's own, counting swings by their ends. golpes is captured
    // by reference, so no frame may run after it goes out of scope.
    c->reproductor()->animation_finished.connect(c, [&](const std::string& s) {
        if (s == "golpe_abajo") ++golpes;
    });
    c->picar(true, 0.75);
    EXPECT_EQ(clip(c), "golpe_abajo");
    // 1.5 s of clip in a beat of 0.75 s. The swings then end at 0.75, 1.5 and 2.25 s, and the
    // fourth is still under way when the loop stops.
    EXPECT_NEAR(rate(c), 2.0, 1e-6);
    // Three swings of 0.75 s in 2.5 s, whatever the walking owner asks meanwhile.
    for (int i = 0; i < 150; ++i) {
        c->estado("andar", 3.0);
        paso();
    }
    EXPECT_EQ(golpes, 3);
    EXPECT_EQ(clip(c), "golpe_abajo");
    c->picar(false);
    EXPECT_EQ(c->estado_actual(), "reposo");
    EXPECT_EQ(clip(c), "reposo");
}

// ---- death ------------------------------------------------------------------------------------

TEST_F(CuerpoAnimacionTest, DeadHumanoidHoldsItsDrawnDeathUntilRevived) {
    std::vector<std::string> vistas;
    // The death clip is drawn at random, so many bodies are needed to see all three: with an even
    // draw, the chance that 30 bodies miss one is about 2 in 100,000.
    for (int i = 0; i < 30; ++i) {
        Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE);
        c->estado("morir");
        vistas.push_back(clip(c));
    }
    for (const char* m : {"morir", "morir_2", "morir_3"})
        EXPECT_NE(std::find(vistas.begin(), vistas.end(), m), vistas.end()) << m;

    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE);
    P::muerte(*c, "morir_jefe");  // not held: no clip starts, the body is dead all the same
    c->estado("reposo");
    c->estado("morir");
    EXPECT_TRUE(c->muerto());
    EXPECT_EQ(clip(c), "reposo");

    Cuerpo* d = cuerpo(Clase::HUMANOIDE, HUMANOIDE);
    d->estado("morir");
    const std::string muerte = clip(d);
    pasar(1.5);
    // The unary plus turns each captureless lambda into a plain function pointer, which gives the
    // list one element type. Every request must leave both the clip and the dead state alone.
    for (auto pedir :
         {+[](Cuerpo* x) { x->estado("andar", 3.0); }, +[](Cuerpo* x) { x->atacar(); },
          +[](Cuerpo* x) { x->gesto("mirar"); }, +[](Cuerpo* x) { x->saltar("impacto", 0.8); }}) {
        pedir(d);
        pasar(0.2);
        EXPECT_EQ(clip(d), muerte);
        EXPECT_TRUE(d->muerto());
    }
    d->estado("revivir");
    EXPECT_FALSE(d->muerto());
    // Reviving d must not touch c, which died earlier in the same scene.
    EXPECT_EQ(c->estado_actual(), "morir");
    EXPECT_EQ(d->estado_actual(), "reposo");
    EXPECT_EQ(clip(d), "reposo");
}

// A body with no death clip has its player paused and is toppled through its transforms: the node
// rolls to PI / 2.2, about 82 degrees, while the model sinks to -0.3.
TEST_F(CuerpoAnimacionTest, DeadPlainBodyTopplesAndStandsUpAtOnceOnRevival) {
    Cuerpo* c = cuerpo(Clase::SIMPLE, {{"reposo", 1.0}});
    const double rumbo = 0.7;
    c->set_rotation(glm::angleAxis(float(rumbo), Vector3(0, 1, 0)));
    c->estado("reposo");
    c->estado("morir");
    EXPECT_TRUE(c->reproductor()->is_paused());
    paso(0.1);
    // Half the way toward the angle in one step of 0.1 s; the heading stays.
    const auto giro = [&](double roll) {
        return glm::angleAxis(float(rumbo), Vector3(0, 1, 0)) *
               glm::angleAxis(float(roll), Vector3(0, 0, 1));
    };
    // q and -q are the same rotation, hence the absolute value; a dot product of 1 means that the
    // two agree.
    EXPECT_NEAR(std::abs(glm::dot(c->get_rotation(), giro(0.5 * PI / 2.2))), 1.0, 1e-5);
    // The sink is slower than the roll: a fifth of the way in the same step, which is -0.06.
    EXPECT_NEAR(c->modelo()->get_position().y, -0.3 * 0.2, 1e-5);
    pasar(3.0);
    EXPECT_NEAR(std::abs(glm::dot(c->get_rotation(), giro(PI / 2.2))), 1.0, 1e-5);
    EXPECT_NEAR(c->modelo()->get_position().y, -0.3, 1e-3);

    c->estado("revivir");
    // Revival sets the identity rotation at once, so the heading of 0.7 is cleared along with the
    // roll.
    EXPECT_NEAR(std::abs(glm::dot(c->get_rotation(), engine::Quaternion(1, 0, 0, 0))), 1.0, 1e-6);
    paso();
    EXPECT_NEAR(c->modelo()->get_position().y, 0.0, 0.09);  // back up, bobbing
    EXPECT_FALSE(c->reproductor()->is_paused());
}

// The model falls from its hover height and must stop at exactly 0, not near it. After revival it
// is back at 1.3 within one frame, with no climb.
TEST_F(CuerpoAnimacionTest, HoveringCreatureFallsWhenDeadAndHoversAgainWhenRevived) {
    Cuerpo* c = cuerpo(Clase::PROPIA, {{"reposo", 1.0}, {"morir", 1.0}});
    P::flota(*c, 1.3);
    P::muerte(*c, "morir");
    c->estado("reposo");
    paso();
    EXPECT_FLOAT_EQ(c->modelo()->get_position().y, 1.3f);
    c->estado("morir");
    EXPECT_EQ(clip(c), "morir");
    paso(0.05);
    // 2 m/s at the top of the fall.
    EXPECT_NEAR(c->modelo()->get_position().y, 1.3 - 0.1, 1e-5);
    pasar(1.0);
    EXPECT_FLOAT_EQ(c->modelo()->get_position().y, 0.0f);
    c->estado("revivir");
    paso();
    EXPECT_FLOAT_EQ(c->modelo()->get_position().y, 1.3f);
}

// ---- every frame ------------------------------------------------------------------------------

TEST_F(CuerpoAnimacionTest, OnlyLivingPlainMobsThatAreNotStaticBob) {
    struct Caso {
        const char* nombre;
        Clase clase;
        const char* tipo;
        bool estatico;
        bool bobs;
    };
    // Each row that must not bob differs from the first in one condition: static, class or type.
    // The capsule row shows that bobbing needs no animation player.
    const std::vector<Caso> casos = {
        {"criatura simple", Clase::SIMPLE, "mob", false, true},
        {"capsula", Clase::SIN_REPRODUCTOR, "mob", false, true},
        {"estatica", Clase::SIMPLE, "mob", true, false},
        {"humanoide", Clase::HUMANOIDE, "mob", false, false},
        {"biblioteca propia", Clase::PROPIA, "mob", false, false},
        {"jugador simple", Clase::SIMPLE, "player", false, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Cuerpo* c = cuerpo(k.clase, {{"reposo", 1.0}}, k.tipo);
        P::flota(*c, 0.5);
        P::estatico(*c, k.estatico);
        // Start values outside any height the model reaches, so the first sample replaces both.
        // The 3 s sampled below must be long enough to meet both ends of the bob, 0.5 - 0.08 and
        // 0.5 + 0.08.
        double lo = 9, hi = -9;
        for (int i = 0; i < 180; ++i) {
            paso();
            lo = std::min(lo, double(c->modelo()->get_position().y));
            hi = std::max(hi, double(c->modelo()->get_position().y));
        }
        if (k.bobs) {
            EXPECT_NEAR(lo, 0.42, 0.005);
            EXPECT_NEAR(hi, 0.58, 0.005);
        } else {
            EXPECT_FLOAT_EQ(float(lo), 0.5f);
            EXPECT_FLOAT_EQ(float(hi), 0.5f);
        }
    }
}

// Without an animation player, gesture and gathering leave the state alone, while attack and death
// still work because they move nodes: the lunge and the topple. A full topple gives the rotation a
// z of sin(PI / 4.4) = 0.65, hence the bound of 0.5.
TEST_F(CuerpoAnimacionTest, BodyWithoutPlayerLungesDiesAndIgnoresTheRest) {
    Cuerpo* c = cuerpo(Clase::SIN_REPRODUCTOR, {});
    c->estado("reposo");
    c->gesto("mirar");
    c->picar(true);
    EXPECT_EQ(c->estado_actual(), "reposo");
    c->atacar();
    EXPECT_EQ(c->estado_actual(), "");
    EXPECT_DOUBLE_EQ(P::lanza(*c), 1.0);
    c->estado("morir");
    EXPECT_TRUE(c->muerto());
    pasar(2.0);
    EXPECT_GT(std::abs(c->get_rotation().z), 0.5f);
}

TEST_F(CuerpoAnimacionTest, NpcBodiesIgnoreEveryRequest) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "npc");
    // Played directly on the player, so that the clip to be kept does not itself come from a
    // request. Even morir is refused afterwards, which is why muerto() stays false.
    c->reproductor()->play("mirar");
    P::fijo(*c);
    c->estado("andar", 3.0);
    c->atacar("torbellino");
    c->saltar("impacto", 0.8);
    c->gesto("saludar");
    c->picar(true);
    c->estado("morir");
    EXPECT_EQ(c->estado_actual(), "fijo");
    EXPECT_EQ(clip(c), "mirar");
    EXPECT_FALSE(c->muerto());
}

// Sparks need both a visible body and a 3D scene root, while the clip replays in all three cases.
// They are counted among the current scene's direct children, so the body is placed there rather
// than under escena.
TEST_F(CuerpoAnimacionTest, WorkClipReplaysWithSparksAtTheToolHeadInThe3DSceneOnly) {
    struct Caso {
        const char* nombre;
        bool escena_3d;
        bool visible;
        size_t chispas;
    };
    const std::vector<Caso> casos = {
        {"mundo 3D", true, true, 1},
        {"cuerpo oculto", true, false, 0},
        {"pantalla de menu", false, true, 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        if (k.escena_3d)
            tree->change_scene_to(std::make_unique<Node3D>("Mundo"));
        else
            tree->change_scene_to(std::make_unique<engine::Node>("Menu"));
        paso();
        engine::Node* mundo = tree->current_scene();
        ASSERT_NE(mundo, nullptr);
        Cuerpo* c = mundo->add_child<Cuerpo>();
        P::montar(*c, Clase::HUMANOIDE, {{"martillar", 1.0}, {"reposo", 1.0}}, "npc");
        P::trabajo(*c, "martillar");
        c->set_visible(k.visible);
        c->reproductor()->play("martillar");
        const auto chispas = [&] {
            size_t n = 0;
            for (engine::Node* h : mundo->get_children()) n += h->is<engine::CPUParticles3D>();
            return n;
        };
        // The 1.0 s clip strikes again at 1.4 s, so there is nothing at 1.3 s and one burst by 1.5
        // s.
        pasar(1.3);  // the clip ended and started again; the blow is 0.4 of it later
        EXPECT_EQ(clip(c), "martillar");
        EXPECT_EQ(chispas(), 0u);
        pasar(0.2);
        ASSERT_EQ(chispas(), k.chispas);
        if (k.chispas) {
            engine::Node3D* h = c->equipo->herramienta();
            ASSERT_NE(h, nullptr);
            // The head is 0.5 along the tool's own z axis; w = 1 makes the tool's translation
            // count as well.
            const Vector3 cabeza = Vector3(h->get_global_transform() * glm::vec4(0, 0, 0.5f, 1));
            for (engine::Node* n : mundo->get_children())
                if (auto* e = n->as<engine::CPUParticles3D>()) {
                    const Vector3 d = e->get_global_position() - cabeza;
                    EXPECT_LT(glm::length(d), 1e-4f);
                }
        }
    }
}

// Outcomes differ by request: an unknown state is dropped, a NaN speed walks at the lowest rate,
// an infinite flight starts no jump, and a beat of 0 is taken as 0.75 s. A NaN frame time must
// leave the model's height finite. The five bad calls give four warnings in all, so adding or
// removing a warning on any of them breaks the count.
TEST_F(CuerpoAnimacionTest, BadRequestsWarnAndChangeNothing) {
    Cuerpo* c = cuerpo(Clase::HUMANOIDE, HUMANOIDE, "player");
    c->estado("reposo");
    engine::LogCapture log;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    c->estado("bailar", 2.0);
    EXPECT_EQ(c->estado_actual(), "reposo");
    c->estado("andar", nan);
    EXPECT_NEAR(rate(c), 0.6, 1e-9);
    c->saltar("impacto", std::numeric_limits<double>::infinity());
    EXPECT_EQ(c->estado_actual(), "andar");
    c->picar(true, 0.0);
    EXPECT_NEAR(rate(c), 1.5 / 0.75, 1e-9);
    c->_process(nan);
    EXPECT_TRUE(std::isfinite(c->modelo()->get_position().y));
    EXPECT_EQ(log.warnings().size(), 4u);
}

// ---- generated bodies, through their preparations ----------------------------------------------

class CuerpoGeneradoTest : public testing::Test, protected prueba::CuerpoArbol {
protected:
    // The length is read from the generated library, so expected rates follow the clip as it is
    // instead of a number fixed here.
    static double largo(const Cuerpo* c, const std::string& clip) {
        return c->reproductor()->get_animation(clip)->get_length();
    }
};

TEST_F(CuerpoGeneradoTest, PreparedBodiesPickClipsAndRatesFromWhatTheirLibrariesHold) {
    using Pedir = std::function<void(Cuerpo&)>;
    // preparar builds the body and pedir makes the request. rate is a function because clip
    // lengths and the fitted scale are known only once the body has been prepared.
    struct Caso {
        const char* nombre;
        Pedir preparar;
        Pedir pedir;
        const char* clip;
        std::function<double(const Cuerpo*)> rate;
    };
    const auto guardian = [](Cuerpo& c) { c.preparar_jugador("guardian"); };
    const auto lobo = [](Cuerpo& c) { c.preparar_monstruo("lobo"); };
    const auto uno = [](const Cuerpo*) { return 1.0; };
    // Player attacks expect the clip fitted to 0.6 s. The wolf's bite with its blow at 1.1 s is
    // fitted to 1.1 / 0.55 = 2.0 s, with a lower floor of 0.3. The 1.0 s jump expects 0.28 of its
    // clip in 0.5 s. Walks divide the speed by 1.3 times paso() for the skeleton, and by 1.15
    // times the fitted scale for the wolf.
    const std::vector<Caso> casos = {
        {"guardian en reposo", guardian, [](Cuerpo&) {}, "reposo_espada", uno},
        {"guardian corre", guardian, [](Cuerpo& c) { c.estado("andar", 5.0); }, "correr",
         [](const Cuerpo*) { return 5.0 / 4.2; }},
        {"guardian con espada anda",
         [](Cuerpo& c) {
             c.preparar_jugador("guardian");
             // The weapon given here is what selects the sword's walk instead of the plain one.
             c.vestir(engine::Dictionary{{"arma", engine::Array{"espada", 2}}});
         },
         [](Cuerpo& c) { c.estado("andar", 2.0); }, "espada_andar",
         [](const Cuerpo*) { return 2.0 / 1.3; }},
        {"arcanista ataca con su juego",
         [](Cuerpo& c) {
             c.preparar_jugador("arcanista");
             c.vestir(engine::Dictionary{});
         },
         [](Cuerpo& c) { c.atacar(); }, "magia_ataque",
         [](const Cuerpo* c) { return std::clamp(largo(c, "magia_ataque") / 0.6, 0.8, 3.2); }},
        {"guardian ataca", guardian, [](Cuerpo& c) { c.atacar(); }, "tajo",
         [](const Cuerpo* c) { return std::clamp(largo(c, "tajo") / 0.6, 0.8, 3.2); }},
        {"guardian salta", guardian, [](Cuerpo& c) { c.saltar("brinco", 1.0); }, "brinco",
         [](const Cuerpo* c) { return std::clamp(0.28 * largo(c, "brinco") / 0.5, 0.5, 4.0); }},
        {"esqueleto x2 anda", [](Cuerpo& c) { c.preparar_monstruo("esqueleto", 2.0); },
         [](Cuerpo& c) { c.estado("andar", 3.0); }, "andar",
         [](const Cuerpo* c) { return std::clamp(3.0 / (1.3 * c->paso()), 0.6, 1.8); }},
        {"lobo anda", lobo, [](Cuerpo& c) { c.estado("andar", 1.0); }, "andar",
         [](const Cuerpo* c) { return std::clamp(1.0 / (1.15 * P::escala_de(*c)), 0.6, 2.2); }},
        {"lobo muerde con el golpe de un jefe", lobo, [](Cuerpo& c) { c.atacar("", 1.1); },
         "mordisco",
         [](const Cuerpo* c) { return std::clamp(largo(c, "mordisco") / 2.0, 0.3, 3.2); }},
        {"lobo muere", lobo, [](Cuerpo& c) { c.estado("morir"); }, "morir", uno},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Cuerpo* c = cuerpo(k.preparar);
        ASSERT_NE(c->reproductor(), nullptr);
        k.pedir(*c);
        EXPECT_EQ(c->reproductor()->get_current_animation(), k.clip);
        // The expected rate is worked out after the request, from the same body that is being
        // checked.
        EXPECT_NEAR(c->reproductor()->get_speed_scale(), k.rate(c), 1e-6);
    }
}

// The hand-built bodies get their end-of-clip handler from montar(); this one has the handler its
// preparation connected, so the test fails if the preparation stops connecting it.
TEST_F(CuerpoGeneradoTest, AttackEndsThroughTheConnectedHandlerBackToTheGait) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_jugador("tirador"); });
    c->atacar("lluvia_hielo");  // a skill clip: "rugido"
    EXPECT_EQ(c->reproductor()->get_current_animation(), "rugido");
    c->estado("andar", 1.3);
    // The clip's full length plus 0.1 s; at a rate of 1 or more, the attack is over by then.
    pasar(largo(c, "rugido") + 0.1);
    EXPECT_EQ(c->estado_actual(), "andar");
    EXPECT_EQ(c->reproductor()->get_current_animation(), "andar");
}

TEST_F(CuerpoGeneradoTest, GatheringShowsThePickWhileItSwingsAndHidesItAfter) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_jugador("guardian"); });
    ASSERT_NE(c->equipo, nullptr);
    c->picar(true, 0.75);
    ASSERT_NE(c->equipo->herramienta(), nullptr);
    EXPECT_TRUE(c->equipo->herramienta()->is_visible());
    EXPECT_NEAR(c->reproductor()->get_speed_scale(), largo(c, "golpe_abajo") / 0.75, 1e-6);
    pasar(2.0);
    EXPECT_EQ(c->reproductor()->get_current_animation(), "golpe_abajo");
    EXPECT_TRUE(c->reproductor()->is_playing());
    c->picar(false);
    EXPECT_FALSE(c->equipo->herramienta()->is_visible());
    EXPECT_EQ(c->reproductor()->get_current_animation(), "reposo_espada");
}

// The rule checked above on a hand-built NPC, here with the state and clip that preparar_npc()
// sets. Half a second of frames lets a delayed change show.
TEST_F(CuerpoGeneradoTest, PreparedNpcKeepsItsClipWhateverItIsAsked) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_npc("kp_caballero", "consola"); });
    ASSERT_NE(c->reproductor(), nullptr);
    c->estado("andar", 3.0);
    c->atacar();
    c->gesto("saludar");
    pasar(0.5);
    EXPECT_EQ(c->estado_actual(), "fijo");
    EXPECT_EQ(c->reproductor()->get_current_animation(), "consola");
}

// The drone hovers at 0.9 and bobs 0.08 either way. Dead, it ends at -0.3 like other toppled
// bodies, so its hover height no longer counts. The pillar is checked in every frame, since a bob
// could pass through 0 at a single sample.
TEST_F(CuerpoGeneradoTest, HoveringDroneBobsAndTopplesWhenDeadWhileTheStaticPillarStaysStill) {
    Cuerpo* dron = cuerpo([](Cuerpo& x) { x.preparar_monstruo("dron"); });
    Cuerpo* pilar = cuerpo([](Cuerpo& x) { x.preparar_monstruo("pilar_forja"); });
    double lo = 9, hi = -9;
    for (int i = 0; i < 180; ++i) {
        pasar(1.0 / 60.0);
        lo = std::min(lo, double(dron->modelo()->get_position().y));
        hi = std::max(hi, double(dron->modelo()->get_position().y));
        ASSERT_FLOAT_EQ(pilar->modelo()->get_position().y, 0.0f);
    }
    EXPECT_NEAR(lo, 0.9 - 0.08, 0.005);
    EXPECT_NEAR(hi, 0.9 + 0.08, 0.005);
    dron->estado("morir");
    pasar(3.0);
    EXPECT_NEAR(dron->modelo()->get_position().y, -0.3, 1e-2);
    // For a turn about z alone the angle is 2 * atan2(z, w), about 1.43 radians here.
    EXPECT_NEAR(2.0 * std::atan2(dron->get_rotation().z, dron->get_rotation().w), PI / 2.2, 1e-4);
}

}  // namespace
