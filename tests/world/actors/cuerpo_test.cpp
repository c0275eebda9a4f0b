// Body assembly and looks on the packaged development models: the capsule stand-in, fitting,
// the humanoid and own-library players, loop modes, fists, the hit flash and the mouth point.

#include "world/actors/cuerpo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/3d/animation_player.h"
#include "engine/3d/bone_attachment_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/log.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/equipo.h"

using engine::Quaternion;
using engine::Skeleton3D;
using engine::Vector3;
using tolvane::Cuerpo;

namespace {

// Returns the first skeleton found depth first, testing a node before its children, or null when
// the model has none, as with the capsule. The search is held in a std::function because a plain
// lambda cannot call itself by name.
Skeleton3D* esqueleto(const Cuerpo* c) {
    std::function<Skeleton3D*(engine::Node*)> buscar = [&](engine::Node* n) -> Skeleton3D* {
        if (auto* s = n->as<Skeleton3D>()) return s;
        for (engine::Node* h : n->get_children())
            if (auto* s = buscar(h)) return s;
        return nullptr;
    };
    return c->modelo() ? buscar(c->modelo()) : nullptr;
}

// The body's height as drawn: its model's box in the body's space.
float alto(const Cuerpo* c) {
    // The box does not include the model's own scale, so it is multiplied in here. A capsule box
    // of 1.8 scaled by 3.2 / 1.8 gives the 3.2 m that the tests expect.
    const engine::AABB b = tolvane::CuerpoModelos::_caja(c->modelo());
    return b.size.y * c->modelo()->get_scale().y;
}

// Turns the upper 3x3 of a transform into a quaternion. The columns are normalized first because
// the conversion holds only for a pure rotation; a scaled model would otherwise give a wrong turn.
// No column may have zero length.
Quaternion rotacion(const engine::Transform3D& t) {
    return glm::normalize(
        glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(t[0])), glm::normalize(glm::vec3(t[1])),
                                 glm::normalize(glm::vec3(t[2])))));
}

// The absolute value is needed because q and -q are the same rotation. The clamp keeps a dot
// product rounded just above 1 from making acos return NaN.
float angulo_entre(const Quaternion& a, const Quaternion& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

void esperar_cerca(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << "eje " << i;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own empty tree and
// parent node. Bodies belong to that tree, and the pointers returned by cuerpo() must not outlive
// the test.
class CuerpoTest : public testing::Test, protected prueba::CuerpoArbol {};

TEST_F(CuerpoTest, AMissingModelIsACapsuleFittedToTheHeightWithOneWarningPerPath) {
    // The capture opens before the first body, since the warning comes with the first attempt to
    // load the path. The second body asks for the same path and must add no warning, which is why
    // the count below is 1 and not 2.
    engine::LogCapture log;
    Cuerpo* a = cuerpo([](Cuerpo& c) { c.preparar_monstruo("tejedora"); });
    Cuerpo* b = cuerpo([](Cuerpo& c) { c.preparar_monstruo("tejedora", 0.5); });
    int avisos = 0;
    for (const auto& w : log.warnings())
        avisos +=
            w == "[Cuerpo] No se pudo cargar res://criaturas/tejedora.glb; se usa una cápsula.";
    EXPECT_EQ(avisos, 1);
    for (auto [c, metros] : {std::pair{a, 3.2f}, std::pair{b, 1.6f}}) {
        ASSERT_NE(c->modelo(), nullptr);
        EXPECT_NEAR(alto(c), metros, 1e-4f);
        // The width is checked as well as the height: at scale 0.5 the factor is 1.6 / 1.8, about
        // 0.889, on x too. Fitting the height alone would leave x at 1.
        EXPECT_NEAR(c->modelo()->get_scale().x, metros / 1.8f, 1e-5f);  // uniform
        EXPECT_EQ(c->reproductor(), nullptr);
        EXPECT_EQ(esqueleto(c), nullptr);
        // The shadow hangs on the body, sized by the height, not scaled with the model.
        auto* sombra = c->get_node_or_null<engine::MeshInstance3D>("SombraContacto");
        ASSERT_NE(sombra, nullptr);
        // The shadow's radius is 0.32 of the body's height, so the 3.2 m body has a shadow 2.048 m
        // wide.
        EXPECT_NEAR(sombra->get_aabb().size.x, 2.0f * 0.32f * metros, 1e-3f);
        EXPECT_NEAR(sombra->get_position().y, 0.04f, 1e-6f);
        EXPECT_EQ(c->equipo, nullptr);
    }
}

TEST_F(CuerpoTest, ModelsAreFittedToTheirHeight) {
    struct Caso {
        const char* que;
        std::function<void(Cuerpo&)> preparar;
        float metros;
    };
    // The expected heights of the monsters are the row's height times the spawn scale: 1.85 x 2 =
    // 3.7 for the skeleton, 1.2 x 2 = 2.4 for the drone. Players are 1.8 m whatever the gender.
    const Caso casos[] = {
        {"jugador", [](Cuerpo& c) { c.preparar_jugador("guardian"); }, 1.8f},
        {"jugadora", [](Cuerpo& c) { c.preparar_jugador("tirador", 1); }, 1.8f},
        {"esqueleto x2", [](Cuerpo& c) { c.preparar_monstruo("esqueleto", 2.0); }, 3.7f},
        {"dron x2", [](Cuerpo& c) { c.preparar_monstruo("dron", 2.0); }, 2.4f},
        // No model for this one: its capsule is fitted the same way.
        {"eco_red x2", [](Cuerpo& c) { c.preparar_monstruo("eco_red", 2.0); }, 4.2f},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        Cuerpo* c = cuerpo(k.preparar);
        EXPECT_NEAR(alto(c), k.metros, 1e-3f);
    }
}

TEST_F(CuerpoTest, HoverHeightIsNotScaledWithTheBody) {
    // Rows: eco_red hovers 0.5 m (a capsule here), the drone 0.9 m; both spawned at scale 2.
    for (auto [clave, flota] : {std::pair{"eco_red", 0.5f}, std::pair{"dron", 0.9f}}) {
        SCOPED_TRACE(clave);
        // The key is copied into the capture under a new name because a structured binding cannot
        // be captured directly before C++20.
        Cuerpo* c = cuerpo([k = clave](Cuerpo& x) { x.preparar_monstruo(k, 2.0); });
        pasar(1.0 / 60.0);
        // A hover scaled with the body would put the drone at 1.8 m and eco_red at 1.0 m, both far
        // outside this tolerance.
        EXPECT_NEAR(c->modelo()->get_position().y, flota, 0.081f);  // within the bob
    }
}

TEST_F(CuerpoTest, BadScaleWarnsAndFitsAtScaleOne) {
    // NaN and infinity need their own cases: NaN fails every ordered comparison, so a test such as
    // e <= 0 lets it through, and infinity is greater than zero. All four values must end at the
    // goblin's plain 1.15 m.
    for (double e : {std::nan(""), std::numeric_limits<double>::infinity(), -2.0, 0.0}) {
        engine::LogCapture log;
        Cuerpo* c = cuerpo([e](Cuerpo& x) { x.preparar_monstruo("goblin", e); });
        EXPECT_FALSE(log.warnings().empty());
        EXPECT_NEAR(alto(c), 1.15f, 1e-3f);
    }
}

TEST_F(CuerpoTest, ASecondPreparationWarnsAndChangesNothing) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_jugador("tirador"); });
    engine::Node3D* modelo = c->modelo();
    const int hijos = c->get_child_count();
    // Opened only after the first preparation, so that the two warnings counted below can come
    // only from the two refused calls.
    engine::LogCapture log;
    c->preparar_monstruo("lobo");
    c->preparar_npc("kp_druida", "hablar");
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(c->modelo(), modelo);
    EXPECT_EQ(c->get_child_count(), hijos);
    EXPECT_EQ(c->tipo, "player");
}

TEST_F(CuerpoTest, HumanoidsRunTheSharedLibraryScaledByTheirHips) {
    struct Caso {
        std::function<void(Cuerpo&)> preparar;
        double paso;
    };
    const Caso casos[] = {
        {[](Cuerpo& c) { c.preparar_jugador("arcanista"); }, 1.0},
        {[](Cuerpo& c) { c.preparar_vecino("kp_druida"); }, 1.0},
        {[](Cuerpo& c) { c.preparar_monstruo("esqueleto", 2.0); }, 3.7 / 1.8},
    };
    for (const Caso& k : casos) {
        Cuerpo* c = cuerpo(k.preparar);
        SCOPED_TRACE(c->modelo()->get_name());
        Skeleton3D* sk = esqueleto(c);
        ASSERT_NE(sk, nullptr);
        ASSERT_NE(c->reproductor(), nullptr);
        EXPECT_TRUE(c->humanoide());
        EXPECT_FALSE(c->cuadrupedo());
        EXPECT_EQ(c->reproductor()->get_skeleton(), sk);
        EXPECT_EQ(c->reproductor()->get_parent(), sk->get_parent());
        EXPECT_EQ(c->reproductor()->get_library(), Cuerpo::biblioteca_humanoide());
        // Column 3 of the rest transform is its translation, so its y is the height of the hips
        // above their parent bone at rest.
        const int cadera = sk->find_bone("mixamorig_Hips");
        EXPECT_FLOAT_EQ(sk->get_motion_scale(), sk->get_bone_rest(cadera)[3].y);
        // Without this line a skeleton left at a scale of 1 could satisfy the equality above, if
        // the hips happened to rest at a height of 1.
        EXPECT_NE(sk->get_motion_scale(), 1.0f);
        // The step is the fitted height over the 1.8 m of a player: 3.7 / 1.8, about 2.06, for the
        // doubled skeleton.
        EXPECT_NEAR(c->paso(), k.paso, 1e-9);
    }
    EXPECT_GT(Cuerpo::biblioteca_humanoide()->size(), 40u);
}

TEST_F(CuerpoTest, ARigUnderAnotherNameWarnsAndKeepsItsRestPose) {
    engine::LogCapture log;
    // This key's path is the one the test loader answers with the renamed goblin. The body still
    // counts as humanoid, but the clip tracks look for "Skeleton3D" and find nothing to move.
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_monstruo("goblin_renombrado"); });
    Skeleton3D* sk = esqueleto(c);
    ASSERT_NE(sk, nullptr);
    ASSERT_EQ(sk->get_name(), "Esqueleto1");
    int avisos = 0;
    for (const auto& w : log.warnings())
        avisos +=
            w == "[Cuerpo] El esqueleto se llama 'Esqueleto1': las pistas esperan 'Skeleton3D'";
    EXPECT_EQ(avisos, 1);
    EXPECT_TRUE(c->humanoide());
    // Walking for half a second would bend the legs if the tracks reached the skeleton. Comparing
    // every bone with its rest shows that none did.
    c->estado("andar", 1.5);
    pasar(0.5);
    for (int b = 0; b < sk->get_bone_count(); ++b)
        EXPECT_LT(angulo_entre(sk->get_bone_pose(b).rotation, sk->get_bone_rest_pose(b).rotation),
                  1e-3f)
            << sk->get_bone_name(b);
}

TEST_F(CuerpoTest, TheArmlessCopyDropsArmTracksAndKeepsEveryClip) {
    auto lib = Cuerpo::biblioteca_humanoide();
    auto sin = Cuerpo::biblioteca_sin_brazos();
    EXPECT_EQ(sin, Cuerpo::biblioteca_sin_brazos());  // made once
    // Equal clip lists mean that a name valid in one library is valid in the other, so a body can
    // change between them without checking the clip again.
    ASSERT_EQ(sin->get_animation_list(), lib->get_animation_list());
    auto brazos = [](const engine::Animation& a) {
        int n = 0;
        for (int t = 0; t < a.get_track_count(); ++t) {
            const std::string& p = a.get_track_path(t);
            // Each track adds 0 or 1, however many of the words its path contains. "Arm" also
            // matches a forearm, so the whole limb is counted.
            n += p.find("Shoulder") != std::string::npos || p.find("Arm") != std::string::npos ||
                 p.find("Hand") != std::string::npos;
        }
        return n;
    };
    auto tajo = lib->get_animation("tajo");
    EXPECT_GT(brazos(*tajo), 0);
    EXPECT_EQ(brazos(*sin->get_animation("tajo")), 0);
    EXPECT_LT(sin->get_animation("tajo")->get_track_count(), tajo->get_track_count());
    EXPECT_GT(sin->get_animation("tajo")->get_track_count(), 0);  // the legs still move
}

TEST_F(CuerpoTest, LoopModesFollowTheLoopTableOnSharedAndOwnLibraries) {
    Cuerpo* lobo = cuerpo([](Cuerpo& c) { c.preparar_monstruo("lobo"); });
    ASSERT_NE(lobo->reproductor(), nullptr);
    EXPECT_TRUE(lobo->cuadrupedo());
    EXPECT_FALSE(lobo->humanoide());
    EXPECT_EQ(lobo->reproductor()->get_skeleton(), esqueleto(lobo));
    auto propia = tolvane::CuerpoModelos::escena("res://animaciones/lobo.res")->get_animations();
    EXPECT_EQ(lobo->reproductor()->get_library(), propia);

    struct Caso {
        engine::AnimationLibraryRef lib;
        const char* clip;
        bool bucle;
    };
    const Caso casos[] = {
        {Cuerpo::biblioteca_humanoide(), "reposo", true},
        {Cuerpo::biblioteca_humanoide(), "espada_correr", true},
        {Cuerpo::biblioteca_humanoide(), "tajo", false},
        {Cuerpo::biblioteca_humanoide(), "morir", false},
        {Cuerpo::biblioteca_sin_brazos(), "andar", true},
        {Cuerpo::biblioteca_sin_brazos(), "golpe_abajo", false},
        {propia, "correr", true},
        {propia, "mordisco", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.clip);
        // A misspelt or missing clip must stop the test here, because the next line dereferences
        // the result.
        ASSERT_NE(k.lib->get_animation(k.clip), nullptr);
        EXPECT_EQ(k.lib->get_animation(k.clip)->get_loop_mode() == engine::Animation::LOOP_LINEAR,
                  k.bucle);
    }
}

TEST_F(CuerpoTest, AMissingOwnLibraryGivesAPlayerWithoutClips) {
    engine::LogCapture log;
    // The loader serves the wolf's model for the griffin, so a skeleton is present and only the
    // animation file is missing. The player is still made, with an empty library, so callers get a
    // valid pointer but must not expect a clip in it.
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_monstruo("grifo"); });
    ASSERT_NE(c->reproductor(), nullptr);
    EXPECT_TRUE(c->cuadrupedo());
    EXPECT_EQ(c->reproductor()->get_library()->size(), 0u);
    EXPECT_EQ(c->reproductor()->get_skeleton(), esqueleto(c));
    int avisos = 0;
    for (const auto& w : log.warnings())
        avisos += w.rfind("[Cuerpo]", 0) == 0 && w.find("res://animaciones/grifo.res") != w.npos;
    EXPECT_EQ(avisos, 1);
}

TEST_F(CuerpoTest, TheEndOfAClipReachesTheBody) {
    // An NPC's work clip plays once; the body starts it again each time it ends.
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_npc("kp_caballero", "golpe_abajo"); });
    engine::AnimationPlayer* p = c->reproductor();
    // If the clip looped by itself, the checks below would pass even with a body that never
    // restarts it.
    ASSERT_EQ(p->get_animation("golpe_abajo")->get_loop_mode(), engine::Animation::LOOP_NONE);
    // Runs just past the end of the clip. Without the restart, the player would have stopped by
    // then.
    pasar(p->get_current_animation_length() + 0.1);
    EXPECT_EQ(p->get_current_animation(), "golpe_abajo");
    EXPECT_TRUE(p->is_playing());
}

TEST_F(CuerpoTest, BodiesFaceMinusZ) {
    // The files face +z: humanoids and rows that say so are turned, the rest are not.
    struct Caso {
        std::function<void(Cuerpo&)> preparar;
        bool gira;
    };
    const Caso casos[] = {
        {[](Cuerpo& c) { c.preparar_jugador("clerigo"); }, true},
        {[](Cuerpo& c) { c.preparar_monstruo("lobo"); }, true},
        {[](Cuerpo& c) { c.preparar_monstruo("dron"); }, true},
        {[](Cuerpo& c) { c.preparar_monstruo("pilar_forja"); }, false},
    };
    for (const Caso& k : casos) {
        Cuerpo* c = cuerpo(k.preparar);
        SCOPED_TRACE(c->modelo()->get_name());
        // Turns the file's forward axis by the model's rotation: a half turn about y takes (0, 0,
        // 1) to (0, 0, -1), and an unturned model keeps z at 1.
        const Vector3 frente = c->modelo()->get_rotation() * Vector3(0, 0, 1);
        EXPECT_NEAR(frente.z, k.gira ? -1.0f : 1.0f, 1e-5f);
    }
}

TEST_F(CuerpoTest, FistsTurnEachFingerAboutTheHandsAxes) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_npc("kp_caballero", "hablar"); });
    Skeleton3D* sk = esqueleto(c);
    ASSERT_NE(sk, nullptr);
    // The hand's axes at rest, in the skeleton's space: fingers bend about its z tilted about its
    // x, the thumb about its y.
    auto mano = [&](const char* lado) {
        return rotacion(sk->get_bone_global_rest(sk->find_bone(
            std::string("mixamorig_") + (lado[0] == 'R' ? "Right" : "Left") + "Hand")));
    };
    // Tilts the hand's z axis about its x axis and brings it into the skeleton's space. At 35
    // degrees the local axis is about (0, -0.574, 0.819); at 0 it is z itself.
    auto dedos = [&](const char* lado, float inclinacion) {
        const float r = glm::radians(inclinacion);
        return mano(lado) * Vector3(0.0f, -std::sin(r), std::cos(r));
    };
    struct Caso {
        const char* lado;
        const char* hueso;
        double cuanto, inclinacion;
        float grados;
        Vector3 eje;
    };
    // The cases run in order on one body. The left hand mirrors the signs of the right, and the
    // amount scales the angle: half of the thumb's 45 degrees is 22.5. The open case comes last on
    // purpose, because only after a closed right hand does it show that the turn is taken back.
    // Its axis has no effect at 0 degrees but must not be zero, since it is normalized.
    const Caso casos[] = {
        {"R", "dedos1.R", 1.0, 10.0, 70.0f, dedos("R", 10.0f)},
        {"R", "dedos2.R", 1.0, 35.0, 80.0f, dedos("R", 35.0f)},
        {"R", "pulgar.R", 1.0, 10.0, -45.0f, mano("R") * Vector3(0, 1, 0)},
        {"L", "dedos1.L", 1.0, 0.0, -70.0f, dedos("L", 0.0f)},
        {"L", "pulgar.L", 0.5, 0.0, 22.5f, mano("L") * Vector3(0, 1, 0)},
        {"R", "dedos2.R", 0.0, 10.0, 0.0f, {0, 0, 1}},  // open: back to rest
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.hueso) + " " + std::to_string(k.cuanto));
        c->cerrar_puno(k.lado, k.cuanto, k.inclinacion);
        sk->reset_bone_poses();  // what the animation wrote does not count; overrides stay
        const int b = sk->find_bone(k.hueso);
        ASSERT_GE(b, 0);
        const Quaternion reposo = rotacion(sk->get_bone_global_rest(b));
        const Quaternion pose = rotacion(sk->get_bone_global_pose(b));
        // A second joint also follows the first one's turn.
        const int p = sk->get_bone_parent(b);
        // What the parent has turned away from its own rest. For a first joint the parent is
        // unturned and this is the identity; for dedos2 it holds the 70 degrees of dedos1.
        const Quaternion padre = rotacion(sk->get_bone_global_pose(p)) *
                                 glm::inverse(rotacion(sk->get_bone_global_rest(p)));
        // Read from right to left: the rest, then the joint's own turn about an axis in the
        // skeleton's space, then the parent's turn. Another order would turn the joint about an
        // axis already carried along by the parent.
        const Quaternion esperada =
            padre * glm::angleAxis(glm::radians(k.grados), glm::normalize(k.eje)) * reposo;
        EXPECT_LT(angulo_entre(pose, esperada), 0.1f);  // degrees; acos is coarse near 1
    }
}

TEST_F(CuerpoTest, FistsNeedAHandWithFingers) {
    Cuerpo* capsula = cuerpo([](Cuerpo& c) { c.preparar_monstruo("zombi"); });
    Cuerpo* lobo = cuerpo([](Cuerpo& c) { c.preparar_monstruo("lobo"); });
    // Opened after both bodies exist, so that a warning about a missing model is not counted.
    // Closing a fist on a body without fingers is normal and must stay silent.
    engine::LogCapture log;
    capsula->cerrar_puno("R");
    lobo->cerrar_puno("L");
    Skeleton3D* sk = esqueleto(lobo);
    for (int b = 0; b < sk->get_bone_count(); ++b)
        EXPECT_FALSE(sk->has_bone_pose_rotation_override(b));
    EXPECT_TRUE(log.warnings().empty());
    // Bad input from a caller: a warning and no change.
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_vecino("guerrero_h"); });
    const int dedo = esqueleto(c)->find_bone("dedos1.R");
    // Each pair has one bad value only: an unknown side with a good amount, then a good side with
    // NaN. That way each check is tried alone.
    for (auto [lado, cuanto] : {std::pair{"X", 1.0}, std::pair{"R", std::nan("")}}) {
        c->cerrar_puno(lado, cuanto);
        EXPECT_FALSE(esqueleto(c)->has_bone_pose_rotation_override(dedo));
    }
    // The same capture was empty before the neighbour was prepared, so the preparation itself must
    // not warn either.
    EXPECT_EQ(log.warnings().size(), 2u);
}

// A record {"arma": [visual, rarity]}, or an empty one for no visual.
engine::Dictionary registro(const char* visual, int64_t rareza) {
    engine::Dictionary d;
    // An empty visual leaves out the "arma" key altogether, instead of storing a pair with an
    // empty name.
    if (!*visual) return d;
    engine::Array par;
    par.push_back(std::string(visual));
    par.push_back(rareza);
    d["arma"] = par;
    return d;
}

// How far the first finger joint of a side is turned from its rest, and about which axis (in
// the skeleton's space: the development rig's rests are the identity).
std::pair<float, Vector3> doblez(Skeleton3D* sk, const char* hueso) {
    // Clears what the clips wrote, so that only the fist's overrides are measured. Callers should
    // expect the skeleton's poses to be at rest afterwards.
    sk->reset_bone_poses();
    const int b = sk->find_bone(hueso);
    const Quaternion d =
        rotacion(sk->get_bone_global_pose(b)) * glm::inverse(rotacion(sk->get_bone_global_rest(b)));
    // The short way round: a turn of -70 degrees is not one of 290.
    const Quaternion corto = d.w < 0.0f ? -d : d;
    // The angle is never negative: a turn of -70 degrees comes back as 70 about the opposite axis.
    // With no turn the axis means nothing, so callers should read it only for a closed hand.
    return {glm::degrees(glm::angle(corto)), glm::axis(corto)};
}

TEST_F(CuerpoTest, DressingClosesTheHandsAndPicksTheClipSet) {
    struct Caso {
        const char* clase;
        const char* visual;
        int64_t rareza;
        bool derecha, izquierda;
        float inclinacion;  // of the right hand's fingers when closed
        const char* juego;
    };
    // The two hands are decided separately. A guardian without a weapon still closes the left one,
    // the bow is held in the left, the staff in the right with the fingers tilted by 35 degrees.
    // The clerigo without a weapon shows that the clip set can come from the class while both
    // hands stay open.
    const Caso casos[] = {
        {"guardian", "", 0, false, true, 0.0f, ""},
        {"tirador", "arco", 2, false, true, 0.0f, "arco"},
        {"arcanista", "baston", 1, true, false, 35.0f, "magia"},
        {"guardian", "espada", 3, true, true, 10.0f, "espada"},
        {"clerigo", "", 0, false, false, 0.0f, "magia"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.clase) + " " + k.visual);
        Cuerpo* c = cuerpo([&](Cuerpo& x) { x.preparar_jugador(k.clase); });
        ASSERT_NE(c->equipo, nullptr);
        c->vestir(registro(k.visual, k.rareza));
        Skeleton3D* sk = esqueleto(c);
        const auto [derecha, eje] = doblez(sk, "dedos1.R");
        EXPECT_NEAR(derecha, k.derecha ? 70.0f : 0.0f, 0.05f);
        if (k.derecha) {
            const float r = glm::radians(k.inclinacion);
            const Quaternion mano =
                rotacion(sk->get_bone_global_rest(sk->find_bone("mixamorig_RightHand")));
            esperar_cerca(eje, mano * Vector3(0.0f, -std::sin(r), std::cos(r)), 1e-3f);
        }
        // The left fingers turn by -70 degrees about their axis, but doblez gives the size of the
        // turn, hence a positive 70.
        EXPECT_NEAR(doblez(sk, "dedos1.L").first, k.izquierda ? 70.0f : 0.0f, 0.05f);
        EXPECT_EQ(c->juego(), k.juego);
        EXPECT_EQ(c->estado_actual(), "reposo");
    }
}

TEST_F(CuerpoTest, AnNpcHoldsItsToolAndWorksOutOfStep) {
    auto herrero = [](Cuerpo& c) {
        c.preparar_npc("kp_caballero", "golpe_abajo", "martillo_herrero.glb");
    };
    Cuerpo* a = cuerpo(herrero);
    Cuerpo* b = cuerpo(herrero);
    for (Cuerpo* c : {a, b}) {
        EXPECT_EQ(c->tipo, "npc");
        EXPECT_EQ(c->estado_actual(), "fijo");
        ASSERT_NE(c->equipo, nullptr);
        EXPECT_NE(c->equipo->herramienta(), nullptr);
        EXPECT_NEAR(doblez(esqueleto(c), "dedos1.R").first, 70.0f, 0.05f);
        EXPECT_EQ(c->reproductor()->get_current_animation(), "golpe_abajo");
    }
    // No frame has run since the two were prepared, so the difference can only come from where
    // each one starts its clip. Two smiths starting at 0 would hammer in unison.
    EXPECT_NE(a->reproductor()->get_current_time(), b->reproductor()->get_current_time());
    // Without a tool there is no holder; a clip the model lacks gives its idle.
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_npc("kp_druida", "no_existe"); });
    EXPECT_EQ(c->equipo, nullptr);
    EXPECT_EQ(c->reproductor()->get_current_animation(), "reposo");
}

TEST_F(CuerpoTest, DressingABodyWithoutSkeletonOnlyRenewsTheSilhouette) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_monstruo("gargola"); });
    c->silueta(engine::Color(0.35f, 0.75f, 1.0f, 0.6f));
    auto* malla = prueba::mallas(c->modelo()).at(0);
    const engine::MaterialRef silueta = malla->get_material_overlay();
    ASSERT_NE(silueta, nullptr);
    // Taking the overlay off by hand is what makes the renewal visible; left in place, it would
    // pass the check below even if vestir did nothing.
    malla->set_material_overlay(nullptr);
    engine::LogCapture log;
    c->vestir(registro("espada", 2));
    EXPECT_EQ(c->equipo, nullptr);
    EXPECT_EQ(c->juego(), "");
    EXPECT_EQ(malla->get_material_overlay(), silueta);
    // Still the capsule alone: no weapon mesh was hung on a body that has no hand to hold it.
    EXPECT_EQ(prueba::mallas(c->modelo()).size(), 1u);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(CuerpoTest, TheSilhouetteLeavesEquipmentAlone) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_jugador("guardian"); });
    {
        engine::LogCapture log;
        c->silueta(engine::Color(0.3f, std::nanf(""), 1.0f, 0.6f));
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_EQ(prueba::mallas(c->modelo()).at(0)->get_material_overlay(), nullptr);
    }
    c->silueta(engine::Color(0.35f, 0.75f, 1.0f, 0.6f));
    // Dressing comes after the silhouette because vestir applies the silhouette again, at a moment
    // when the new weapon already hangs below the model.
    c->vestir(registro("espada", 0));
    int cuerpo_mallas = 0, equipo = 0;
    std::function<void(engine::Node*, bool)> ver = [&](engine::Node* n, bool en_equipo) {
        for (engine::Node* h : n->get_children()) {
            // The flag is handed down, so a mesh at any depth below a bone attachment counts as
            // equipment, not only its direct children.
            const bool e = en_equipo || h->is<engine::BoneAttachment3D>();
            if (auto* g = h->as<engine::GeometryInstance3D>()) {
                if (e) {
                    ++equipo;
                    EXPECT_EQ(g->get_material_overlay(), nullptr) << h->get_name();
                } else {
                    ++cuerpo_mallas;
                    EXPECT_NE(g->get_material_overlay(), nullptr) << h->get_name();
                }
            }
            ver(h, e);
        }
    };
    ver(c->modelo(), false);
    // Both counts guard against a walk that finds nothing, in which case no overlay would have
    // been compared at all.
    EXPECT_GT(cuerpo_mallas, 0);
    EXPECT_GT(equipo, 1);  // sword and shield
}

TEST_F(CuerpoTest, OverlappingFlashesGiveTheSilhouetteBack) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_jugador("guardian"); });
    c->silueta(engine::Color(0.35f, 0.75f, 1.0f, 0.6f));
    // The list is taken once and the pointers are kept, so every later check looks at the same
    // meshes.
    const auto cuerpo_mallas = prueba::mallas(c->modelo());
    ASSERT_FALSE(cuerpo_mallas.empty());
    const engine::MaterialRef silueta = cuerpo_mallas[0]->get_material_overlay();
    ASSERT_NE(silueta, nullptr);
    for (auto* m : cuerpo_mallas) EXPECT_EQ(m->get_material_overlay(), silueta);

    auto llevan = [&](const engine::MaterialRef& mat) {
        for (auto* m : cuerpo_mallas)
            if (m->get_material_overlay() != mat) return false;
        return true;
    };
    c->destello(engine::Color(1.0f, 0.3f, 0.25f));
    const engine::MaterialRef primero = cuerpo_mallas[0]->get_material_overlay();
    EXPECT_NE(primero, silueta);
    EXPECT_TRUE(llevan(primero));
    pasar(0.1);
    // The second flash starts while the first still covers the meshes. If it remembered the
    // overlay it found, it would put the first flash back at its end, and the silhouette would be
    // lost.
    c->destello();
    const engine::MaterialRef segundo = cuerpo_mallas[0]->get_material_overlay();
    EXPECT_NE(segundo, primero);
    EXPECT_TRUE(llevan(segundo));
    pasar(0.1);  // the first flash is over; the second still runs
    // At 0.2 s the first flash has ended. Its end must not restore the silhouette under the
    // second, which started at 0.1 s and is over by 0.3 s.
    EXPECT_TRUE(llevan(segundo));
    pasar(0.1);
    EXPECT_TRUE(llevan(silueta));
    // The shadow is a mesh too, but it hangs on the body and not below the model, so neither
    // silhouette nor flash may reach it.
    EXPECT_EQ(c->get_node_or_null<engine::MeshInstance3D>("SombraContacto")->get_material_overlay(),
              nullptr);
}

TEST_F(CuerpoTest, FlashFadesAndLeavesNoOverlayBehind) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_monstruo("goblin"); });
    auto* malla = prueba::mallas(c->modelo()).at(0);
    c->destello();
    auto flash = std::dynamic_pointer_cast<engine::ShaderMaterial>(malla->get_material_overlay());
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->blend_mode == engine::Material::BLEND_ADD && !flash->depth_write);
    // Starting from 1 also caps the first strength read at 1. After eight frames, about 0.13 s, it
    // must have dropped below 0.9 without having reached 0.
    double antes = 1.0;
    for (int i = 0; i < 8; ++i) {
        pasar(1.0 / 60.0);
        const double f = flash->get_shader_parameter("fuerza").to_float();
        EXPECT_LE(f, antes);
        antes = f;
    }
    EXPECT_LT(antes, 0.9);
    EXPECT_GT(antes, 0.0);
    pasar(0.2);
    EXPECT_EQ(malla->get_material_overlay(), nullptr);

    engine::LogCapture log;
    // One bad component is enough for the whole colour to be refused, with a warning and without
    // an overlay.
    c->destello(engine::Color(std::nanf(""), 0, 0));
    EXPECT_EQ(malla->get_material_overlay(), nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
    // The dead do not flash.
    c->estado("morir");
    c->destello();
    EXPECT_EQ(malla->get_material_overlay(), nullptr);
}

TEST_F(CuerpoTest, MouthFallsBackAheadOfTheBodyAndFollowsAKnownBone) {
    for (float rumbo : {0.0f, 1.5707964f, 2.5f}) {
        Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_monstruo("goblin"); });
        c->set_position({2.0f, 0.5f, -3.0f});
        c->set_rotation(glm::angleAxis(rumbo, Vector3(0, 1, 0)));
        // Forward is -z turned by the heading. At heading 0 the point is (2, 1.7, -3.4): 1.2 m
        // above the body's origin and 0.4 m ahead. At a quarter turn it is (1.6, 1.7, -3).
        const Vector3 frente(-std::sin(rumbo), 0.0f, -std::cos(rumbo));
        esperar_cerca(c->boca(), Vector3(2.0f, 1.7f, -3.0f) + 0.4f * frente);
    }

    // The engineer's row names its right hand; its model here is the goblin's.
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_monstruo("goblin_ingeniero"); });
    c->set_position({1.0f, 0.0f, 1.0f});
    Skeleton3D* sk = esqueleto(c);
    ASSERT_NE(sk, nullptr);
    const int mano = sk->find_bone("mixamorig_RightHand");
    sk->reset_bone_poses();
    // Worked out anew at each call, because the arm moves between the two uses. The offset is in
    // the hand's own space, and its last component of 1 makes the translations count.
    auto en_mano = [&] {
        return Vector3(sk->get_global_transform() * sk->get_bone_global_pose(mano) *
                       glm::vec4(0.011f, 0.295f, -0.044f, 1.0f));
    };
    esperar_cerca(c->boca(), en_mano());
    const Vector3 quieta = c->boca();
    // Raising the arm carries the point with it.
    sk->set_bone_pose_rotation(sk->find_bone("mixamorig_RightArm"),
                               glm::angleAxis(1.0f, Vector3(0, 0, 1)));
    esperar_cerca(c->boca(), en_mano());
    // Needed besides the comparison above, which would also hold if neither the hand nor the point
    // had moved.
    EXPECT_GT(glm::length(c->boca() - quieta), 0.05f);
}

}  // namespace
