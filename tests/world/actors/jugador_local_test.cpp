// JugadorLocal's movement: preparation, the fixed tick, acknowledgements and their replay,
// speed changes, teleports, jumps and the drawn frame.
#include "world/actors/jugador_local.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/record.h"
#include "tests/world/actors/jugador_local_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/actors/ruta.h"

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using prueba::JugadorPrueba;
using tolvane::JugadorLocal;
namespace rec = engine::record;

namespace {

constexpr double PI = 3.141592653589793;
const double NAN_ = std::numeric_limits<double>::quiet_NaN();

// Payload of a move_ack, also used as a teleport in the first test. The position travels as x, y,
// z, so the ground coordinate z sits at index 2 and the height is sent as 0.
Dictionary ack(int64_t seq, double x, double z) {
    return Dictionary{{"seq", seq}, {"pos", Array{x, 0.0, z}}};
}

class JugadorLocalTest : public JugadorPrueba {};

// Handlers are counted on the client at both ends of the player's life: one per event once
// prepared, none after it has left. One left behind could outlive the player it moves.
TEST_F(JugadorLocalTest, PreparesFromTheZoneRecordAndLeavesItsHandlersOnExit) {
    Dictionary z = prueba::zona(12.0, 14.0);
    JugadorLocal* j = jugador(z);
    EXPECT_EQ(j->eid, 7);
    EXPECT_EQ(j->sx, 12.0);
    EXPECT_EQ(j->sz, 14.0);
    EXPECT_EQ(j->velocidad, 6.0);
    // The stamp is made in the zone record itself, which other readers share.
    EXPECT_EQ(rec::text(rec::map(rec::map(z, "skills"), "descarga"), "clave"), "descarga");
    ASSERT_NE(j->cuerpo, nullptr);
    engine::Label3D* l = j->etiqueta();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->get_name(), "Etiqueta");
    EXPECT_EQ(l->text, "Rocío  [12]");
    EXPECT_TRUE(l->fixed_size && l->no_depth_test && l->billboard);
    EXPECT_FLOAT_EQ(l->get_position().y, 2.2f);
    for (const char* e : {"move_ack", "speed", "teleport"}) EXPECT_EQ(client->handler_count(e), 1u);

    // Through the connection: the registered handler moves the player.
    peer->send(peer->connection_count(), tolvane::MsgPack::get()->pack(Dictionary{
                                             {"event", "teleport"}, {"data", ack(0, 3.0, 4.0)}}));
    // Frames of zero length keep the connection served without giving the movement any time, so x
    // reaches 3.0 through the handler and not through a tick.
    ASSERT_TRUE(peer->pump_until([&] { return j->sx == 3.0; }, [&] { tree->frame(0.0); }));

    j->queue_free();
    // The removal asked for above is carried out by this frame. After it j must not be used, so
    // the counts are read from the client.
    cuadro(0.0);
    for (const char* e : {"move_ack", "speed", "teleport"}) EXPECT_EQ(client->handler_count(e), 0u);
}

// A refused record has to leave nothing half built: preparar returns false, with no child and no
// handler, and a later tick's worth of time numbers no input.
TEST_F(JugadorLocalTest, AZoneRecordWithoutIdPositionOrTuningBuildsNoPlayer) {
    struct Caso {
        const char* nombre;
        const char* clave;
        Variant valor;  // nil: the key is removed
    };
    const Caso casos[] = {
        {"no eid", "eid", Variant()},
        {"no pos", "pos", Variant()},
        {"short pos", "pos", Array{1.0, 2.0}},
        {"pos not a number", "pos", Array{NAN_, 0.0, 1.0}},
        {"no tuning", "tuning", Variant()},
        {"tuning without speed", "tuning", Dictionary{{"otro", 1}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh record per case, so a key removed for one is back for the next.
        Dictionary z = prueba::zona();
        if (c.valor.is_nil())
            z.erase(c.clave);
        else
            z.set(c.clave, c.valor);
        auto* j = tree->root()->add_child<JugadorLocal>();
        EXPECT_FALSE(j->preparar(z, prueba::abierto()));
        EXPECT_EQ(j->get_child_count(), 0);
        EXPECT_EQ(client->handler_count("move_ack"), 0u);
        EXPECT_TRUE(logs.contains("[JugadorLocal] El registro de zona no trae"));
        cuadro(TICK);
        EXPECT_EQ(j->secuencia(), 0);
        j->queue_free();
        cuadro(0.0);
    }
}

TEST_F(JugadorLocalTest, TicksFollowTheFixedRateWhateverTheFrameLength) {
    JugadorLocal* j = jugador();
    struct Caso {
        double dt;
        int64_t ticks;
    };
    // Consecutive frames: a slow frame holds two ticks, a fast one none and the next one.
    const Caso casos[] = {{1.0 / 30, 2}, {1.0 / 120, 0}, {1.0 / 120, 1}, {0.5, 8}};
    // The player is shared by the cases, so time left over from one frame counts towards the next:
    // at 60 ticks a second the first 1/120 s is half a tick and yields none, the second completes
    // it. The 0.5 s frame would hold 30 ticks but 8 are expected: a long stall is not caught up in
    // full.
    for (const Caso& c : casos) {
        const int64_t antes = j->secuencia();
        cuadro(c.dt);
        EXPECT_EQ(j->secuencia() - antes, c.ticks) << c.dt;
    }
}

TEST_F(JugadorLocalTest, EveryTickSendsItsInputAndKeepsAtMost240Pending) {
    JugadorLocal* j = jugador();
    ticks(245);
    j->mando_tactil = {0.6f, 0.8f};
    ticks(5);
    EXPECT_EQ(j->secuencia(), 250);
    EXPECT_EQ(j->pendientes(), JugadorLocal::MAX_PENDIENTES);
    const auto inputs = enviados("input");
    ASSERT_EQ(inputs.size(), 250u);
    // Numbering starts at 1 and has no gaps, the zero inputs of a resting player included. The
    // limit on pending inputs shortens what can be replayed, not what is sent.
    for (size_t i = 0; i < inputs.size(); ++i) ASSERT_EQ(rec::integer(inputs[i], "seq"), i + 1);
    const Dictionary& ultimo = inputs.back();
    EXPECT_EQ(rec::integer(ultimo, "ep"), 3);
    EXPECT_NEAR(rec::real(ultimo, "dt"), TICK, 1e-9);
    EXPECT_NEAR(rec::list(ultimo, "mv")[0].to_float(), 0.6, 1e-6);
    EXPECT_NEAR(rec::list(ultimo, "mv")[1].to_float(), 0.8, 1e-6);
    EXPECT_EQ(rec::list(inputs.front(), "mv")[0].to_float(), 0.0);
    // Five ticks at full speed: 0.5 m along (0.6, 0.8).
    EXPECT_NEAR(j->sx, 20.3, 1e-5);
    EXPECT_NEAR(j->sz, 20.4, 1e-5);
}

// The player rests at (20, 20) and its last input is acknowledged, so nothing is replayed and the
// whole error shows. 0.0005 m counts as agreement; 2 m moves the logical position at once and
// hides it behind a drawn offset; 3 m is too far to glide and is drawn directly.
TEST_F(JugadorLocalTest, AcknowledgementsConfirmGlideOrSnap) {
    struct Caso {
        const char* nombre;
        double error;
        int corregidos;
        double desliz;  // length of the drawn offset right after
    };
    const Caso casos[] = {
        {"confirms", 0.0005, 0, 0.0},
        {"glides", 2.0, 1, 2.0},
        {"snaps", 3.0, 1, 0.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        JugadorLocal* j = jugador();
        int corregidos = 0;
        // The lambda refers to this iteration's counter, so the player is removed before the
        // iteration ends.
        j->corregido.connect(nullptr, [&](double) { ++corregidos; });
        ticks(10);
        j->al_move_ack(ack(10, 20.0 + c.error, 20.0));
        EXPECT_EQ(corregidos, c.corregidos);
        EXPECT_NEAR(glm::length(j->desplazamiento()), c.desliz, 1e-6);
        // One frame later the body is drawn 80 % of the offset back: where it was, or at once
        // at the new point.
        cuadro(TICK);
        // For the glide, the logical x is 22 and 1.6 of the 2 m offset is left after one frame, so
        // the body stands at 20.4.
        const double dibujado = j->get_position().x;
        EXPECT_NEAR(dibujado, 20.0 + c.error - 0.8 * c.desliz, 1e-4);
        ticks(40);
        EXPECT_NEAR(j->get_position().x, 20.0 + c.error, 1e-3);
        j->queue_free();
        cuadro(0.0);
    }
}

TEST_F(JugadorLocalTest, CorrectionsInARowNeverGlideFurtherThanTheSnapLimit) {
    JugadorLocal* j = jugador();
    ticks(2);
    j->al_move_ack(ack(1, 22.5, 20.0));
    // No frame runs between the two corrections, so the first 2.5 m offset has not faded. Added up
    // they would make 5 m; the sum is cut to LIMITE_DESLIZ.
    j->al_move_ack(ack(2, 25.0, 20.0));
    EXPECT_NEAR(glm::length(j->desplazamiento()), JugadorLocal::LIMITE_DESLIZ, 1e-5);
}

TEST_F(JugadorLocalTest, StaleDuplicateAndMalformedAcknowledgementsChangeNothing) {
    JugadorLocal* j = jugador();
    j->mando_tactil = {1.0f, 0.0f};
    ticks(10);
    j->mando_tactil = {0.0f, 0.0f};
    // Six of the ten steps of 0.1 m are confirmed at 20.6. Inputs 7 to 10 stay pending and are
    // replayed on top, which puts the player back at 21.0.
    j->al_move_ack(ack(6, 20.6, 20.0));
    const double x = j->sx;
    int corregidos = 0;
    j->corregido.connect(nullptr, [&](double) { ++corregidos; });
    struct Caso {
        const char* nombre;
        Dictionary d;
        bool avisa;
    };
    const Caso casos[] = {
        {"duplicate", ack(6, 20.6, 20.0), false},
        {"older than the last", ack(4, 10.0, 20.0), true},
        {"never sent", ack(99, 10.0, 20.0), true},
        {"no pos", Dictionary{{"seq", 8}}, true},
        {"pos of text", Dictionary{{"seq", 8}, {"pos", Array{"a", 0.0, "b"}}}, true},
        {"seq not a number", Dictionary{{"seq", "8"}, {"pos", Array{1.0, 0.0, 1.0}}}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cleared per case, or a line logged by one case would decide the check of the next.
        logs.clear();
        j->al_move_ack(c.d);
        EXPECT_DOUBLE_EQ(j->sx, x);
        EXPECT_EQ(logs.contains("[JugadorLocal] move_ack"), c.avisa);
    }
    EXPECT_EQ(corregidos, 0);
    // Still inputs 7 to 10. Had a record with seq 8 been accepted, 9 and 10 alone would be left.
    EXPECT_EQ(j->pendientes(), 4u);
}

TEST_F(JugadorLocalTest, ASpeedChangeAppliesAfterTheInputItIsStampedWith) {
    // Before any acknowledgement only the multiplier changes.
    JugadorLocal* j = jugador(prueba::zona(5.0, 20.0));
    j->mando_tactil = {1.0f, 0.0f};
    ticks(5);
    // Stamp 3 lies before input 5, but without an acknowledged position there is nothing to replay
    // from, so the 0.5 m already walked stays.
    j->al_speed(Dictionary{{"mult", 0.5}, {"seq", 3}});
    EXPECT_NEAR(j->sx, 5.5, 1e-5);
    EXPECT_EQ(j->mult_vel, 0.5);
    ticks(105);
    j->mando_tactil = {0.0f, 0.0f};
    ASSERT_EQ(j->secuencia(), 110);

    // With inputs 98 to 110 pending, a change stamped 100 slows 101 to 110 only.
    int corregidos = 0;
    std::vector<double> ritmos;
    j->corregido.connect(nullptr, [&](double) { ++corregidos; });
    j->cambio_ritmo.connect(nullptr, [&](double m, int64_t, double) { ritmos.push_back(m); });
    // The local x after input 97 was 5.5 + 92 * 0.05 = 10.1, so 10.0 is a real disagreement and
    // emits the one correction counted at the end. Replaying the 13 inputs left gives 10.65.
    j->al_move_ack(ack(97, 10.0, 20.0));
    EXPECT_NEAR(j->sx, 10.0 + 13 * 0.05, 1e-5);
    // The replay starts again from the acknowledged 10.0: inputs 98 to 100 keep their 0.05 m, the
    // ten after the stamp take 0.1 m, which gives 11.15. Applying the new multiplier to all 13
    // would give 11.3.
    j->al_speed(Dictionary{{"mult", 1.0}, {"seq", 100}, {"stacks", 2}});
    EXPECT_NEAR(j->sx, 10.0 + 3 * 0.05 + 10 * 0.1, 1e-5);
    EXPECT_EQ(ritmos, std::vector<double>{1.0});
    EXPECT_EQ(j->enredo, 2);
    EXPECT_EQ(corregidos, 1);  // the acknowledgement's; the speed event emits none
}

TEST_F(JugadorLocalTest, APlainTeleportDropsInputsAndIntentsAndDrawsAtOnce) {
    JugadorLocal* j = jugador();
    j->ir_a({30.0, 20.0});
    ticks(5);
    ASSERT_GT(j->pendientes(), 0u);
    j->al_teleport(Dictionary{{"pos", Array{5.0, 0.0, 6.0}}});
    EXPECT_EQ(j->pendientes(), 0u);
    EXPECT_FALSE(j->tiene_destino());
    EXPECT_EQ(glm::length(j->desplazamiento()), 0.0f);
    // This frame holds a tick: an exact match shows that neither a leftover glide nor the old
    // destination moved the body.
    cuadro(TICK);
    EXPECT_EQ(j->get_position(), engine::Vector3(5.0f, 0.0f, 6.0f));
    logs.clear();
    j->al_teleport(Dictionary{{"pos", "aquí"}});
    EXPECT_TRUE(logs.contains("[JugadorLocal] teleport sin"));
    EXPECT_EQ(j->sx, 5.0);
}

TEST_F(JugadorLocalTest, AJumpLandsAtOnceAndItsAcknowledgementsOnlyTrim) {
    JugadorLocal* j = jugador();
    std::vector<std::string> saltos;
    j->saltado.connect(nullptr, [&](std::string slot, std::string h, JugadorLocal::Punto,
                                    JugadorLocal::Punto hasta) {
        saltos.push_back(slot + ":" + h + "@" + std::to_string(int(hasta.x)));
    });
    ticks(4);
    // Inputs 3 and 4 stay pending across the jump, so a replay from the acknowledged x of 20 would
    // undo the landing.
    j->al_move_ack(ack(2, 20.0, 20.0));
    j->lanzar("5", {26.0, 20.0});
    EXPECT_EQ(saltos, std::vector<std::string>{"5:brinco@26"});
    // The jump takes the number of the last input sent, 4. Acknowledgements up to it describe a
    // player that has not jumped yet.
    EXPECT_EQ(j->secuencia_salto(), 4);
    EXPECT_EQ(j->sx, 26.0);
    EXPECT_TRUE(j->esta_volando());
    EXPECT_DOUBLE_EQ(j->rumbo_dibujado(), -PI / 2);
    const auto casts = enviados("cast");
    ASSERT_EQ(casts.size(), 1u);
    // The default of -1 tells a missing target from one sent as 0.
    EXPECT_EQ(rec::integer(casts[0], "target", -1), 0);
    EXPECT_EQ(rec::list(casts[0], "point")[0].to_float(), 26.0);
    EXPECT_NEAR(j->falta("5"), 6.0, 1e-3);
    // No pending input holds the landing: a speed change does not replay the player back.
    j->al_speed(Dictionary{{"mult", 0.8}});
    EXPECT_EQ(j->sx, 26.0);

    // The arc peaks halfway through its 0.5 s, then stands on the landing.
    cuadro(0.25);
    EXPECT_NEAR(j->get_position().x, 23.0, 0.05);
    EXPECT_NEAR(j->get_position().y, 2.4, 0.05);
    cuadro(0.3);
    EXPECT_FALSE(j->esta_volando());
    EXPECT_EQ(j->get_position(), engine::Vector3(26.0f, 0.0f, 20.0f));

    // Acknowledgements up to the jump's number trim the list and leave the landing.
    const size_t antes = j->pendientes();
    // Input 3 precedes the jump's number, so its x of 20 is the take-off side and must not pull
    // the player back; its entry still leaves the list.
    j->al_move_ack(ack(3, 20.0, 20.0));
    EXPECT_EQ(j->sx, 26.0);
    EXPECT_EQ(j->pendientes(), antes - 1);
    // The landing's confirmation ends the jump; later acknowledgements correct again.
    j->al_teleport(Dictionary{{"pos", Array{26.0, 0.0, 20.0}}, {"jump", true}, {"seq", 4}});
    EXPECT_EQ(j->secuencia_salto(), 0);
    // The jump is closed, so this position is taken as it stands. The inputs after 6 had no stick
    // and add nothing in the replay.
    j->al_move_ack(ack(6, 25.0, 20.0));
    EXPECT_NEAR(j->sx, 25.0, 1e-9);
}

// A server that agrees with the landing sends no teleport: the acknowledgements past the jump
// carry it, and a speed change replays from them as from any other.
TEST_F(JugadorLocalTest, AfterAnAcknowledgementPastAJumpASpeedChangeReplaysAgain) {
    JugadorLocal* j = jugador();
    int corregidos = 0;
    j->corregido.connect(nullptr, [&](double) { ++corregidos; });
    ticks(4);
    j->al_move_ack(ack(4, 20.0, 20.0));
    j->lanzar("5", {26.0, 20.0});
    ASSERT_EQ(j->secuencia_salto(), 4);
    ticks(45);  // past the movement lock
    j->mando_tactil = {1.0f, 0.0f};
    ticks(10);
    ASSERT_EQ(j->secuencia(), 59);
    // Input 49 is past the jump's number, so its position becomes the base for replays: 50 to 59
    // add 0.1 m each, from 26 to 27.
    j->al_move_ack(ack(49, 26.0, 20.0));
    EXPECT_NEAR(j->sx, 27.0, 1e-5);
    // Inputs 50 to 59 at half pace.
    j->al_speed(Dictionary{{"mult", 0.5}, {"seq", 49}});
    EXPECT_NEAR(j->sx, 26.5, 1e-5);
    j->al_move_ack(ack(59, j->sx, 20.0));
    EXPECT_EQ(corregidos, 0);
}

TEST_F(JugadorLocalTest, JumpsRefusedLocallySayWhyAndSendNothing) {
    // One free cell walled in on every side: no landing 1 m away or more.
    std::vector<std::string> celda(11, std::string(11, '#'));
    celda[5][5] = '.';
    struct Caso {
        const char* nombre;
        std::shared_ptr<tolvane::Terreno> suelo;
        double mult;
        const char* motivo;
    };
    // Open ground with a multiplier of 0, then full speed with no landing: each refusal has a
    // single possible cause.
    const Caso casos[] = {
        {"rooted", prueba::abierto(), 0.0, "rooted"},
        {"walled in", prueba::dibujado(celda), 1.0, "blocked"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        JugadorLocal* j = jugador(prueba::zona(5.5, 5.5), c.suelo);
        std::vector<std::string> motivos;
        j->salto_fallido.connect(nullptr, [&](std::string m) { motivos.push_back(m); });
        j->al_speed(Dictionary{{"mult", c.mult}});
        j->lanzar("5", {10.5, 5.5});
        EXPECT_EQ(motivos, std::vector<std::string>{c.motivo});
        EXPECT_FALSE(j->esta_volando());
        EXPECT_TRUE(j->esta_listo("5"));
        EXPECT_TRUE(enviados("cast").empty());
        j->queue_free();
        cuadro(0.0);
    }
}

TEST_F(JugadorLocalTest, KeysWaitWhileBlockedButTheStickMoves) {
    JugadorLocal* j = jugador();
    engine::Input::action_press("mover_derecha");
    j->bloqueado = true;
    // The key stays pressed through the whole test. Six ticks of it would show as 0.6 m on x,
    // which appears once the flag is cleared.
    ticks(6);
    EXPECT_EQ(j->sx, 20.0);
    j->mando_tactil = {0.0f, 1.0f};
    ticks(6);
    EXPECT_EQ(j->sx, 20.0);
    EXPECT_NEAR(j->sz, 20.6, 1e-5);
    j->mando_tactil = {0.0f, 0.0f};
    j->bloqueado = false;
    ticks(6);
    EXPECT_NEAR(j->sx, 20.6, 1e-5);
}

TEST_F(JugadorLocalTest, KeysAreTurnedByTheCameraAndDropTheIntents) {
    JugadorLocal* j = jugador();
    auto* cam = tree->root()->add_child<engine::Node3D>("Camara");
    cam->set_rotation_euler({0.0f, float(PI / 2), 0.0f});  // looking along -x
    j->camara = cam;
    // The target lies along +z and the key moves the player along -x, so the unchanged z below
    // shows that the intent was dropped before it took a step.
    j->ir_a({20.0, 30.0});
    engine::Input::action_press("mover_arriba");
    ticks(6);
    EXPECT_FALSE(j->tiene_destino());
    EXPECT_NEAR(j->sx, 19.4, 1e-5);
    EXPECT_NEAR(j->sz, 20.0, 1e-5);
}

TEST_F(JugadorLocalTest, ArrivingEndsExactlyOnThePoint) {
    struct Caso {
        const char* nombre;
        bool con_ruta;
    };
    for (const Caso& c : {Caso{"straight", false}, Caso{"routed", true}}) {
        SCOPED_TRACE(c.nombre);
        auto suelo = prueba::abierto();
        JugadorLocal* j = jugador(prueba::zona(), suelo);
        if (c.con_ruta) j->ruta = tolvane::Ruta::para(suelo);
        j->ir_a({21.234, 23.0});
        // The point is about 3.24 m away, some 33 ticks of 0.1 m, so the last step has to be
        // shortened to end on it. The bound of 120 makes a player that does not arrive a failure
        // instead of an endless loop.
        for (int i = 0; i < 120 && j->tiene_destino(); ++i) ticks(1);
        EXPECT_FALSE(j->tiene_destino());
        EXPECT_NEAR(j->sx, 21.234, 1e-5);
        EXPECT_NEAR(j->sz, 23.0, 1e-5);
        const double x = j->sx;
        ticks(3);
        EXPECT_EQ(j->sx, x);
        j->queue_free();
        cuadro(0.0);
    }
}

TEST_F(JugadorLocalTest, RoutesAreAskedAgainOnlyWhenDueOrTheTargetJumps) {
    struct Caso {
        const char* nombre;
        int64_t ms;       // since the last route
        double desplaza;  // how far the target moved, m
        bool nueva;
    };
    const Caso casos[] = {
        {"soon, small move", 16, 0.5, false},      {"soon, a metre", 16, 1.0, false},
        {"after 150 ms, a metre", 160, 1.0, true}, {"after 150 ms, small move", 160, 0.5, false},
        {"soon, a jump of 5 m", 16, 5.0, true},    {"after 500 ms, still", 510, 0.0, true},
    };
    auto suelo = prueba::abierto();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        JugadorLocal* j = jugador(prueba::zona(), suelo);
        j->ruta = tolvane::Ruta::para(suelo);
        j->ir_a({30.0, 30.0});
        j->paso(TICK);
        ASSERT_EQ(j->rutas_pedidas(), 1);
        // Time between the two requests is set by hand, 10 ms past each limit in the late cases.
        // The count stays at 1 when the old route is kept and reaches 2 when a new one is asked
        // for.
        engine::Clock::advance_usec(uint64_t(c.ms) * 1000);
        j->ir_a({30.0 + c.desplaza, 30.0});
        j->paso(TICK);
        EXPECT_EQ(j->rutas_pedidas(), c.nueva ? 2 : 1);
        j->queue_free();
        cuadro(0.0);
    }
}

TEST_F(JugadorLocalTest, TheBodyWalksEasesItsHeadingAndRests) {
    JugadorLocal* j = jugador();
    j->mando_tactil = {1.0f, 0.0f};  // heading -pi/2
    cuadro(TICK);
    EXPECT_EQ(j->cuerpo->estado_actual(), "andar");
    // Each frame turns the body 30 % of the way to its heading: from 0 towards -pi/2 the first one
    // gives about -0.47. After 30 more, far less than 0.001 rad is left.
    EXPECT_NEAR(j->rumbo_dibujado(), -PI / 2 * 0.3, 1e-6);
    ticks(30);
    EXPECT_NEAR(j->rumbo_dibujado(), -PI / 2, 1e-3);
    j->mando_tactil = {0.0f, 0.0f};
    ticks(2);
    EXPECT_EQ(j->cuerpo->estado_actual(), "reposo");
}

}  // namespace
