// Generated bodies holding their pieces, drawn in a real window (Mesa's software renderer under
// Xvfb), standing in a clip of the shared library with both hands closed into fists: each piece
// shows where its hand is and points the way a held piece should. For a look by eye,
// TOLVANE_CAPTURAS=<folder> keeps the pictures (front and side).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/3d/animation_player.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/actors/cuerpo_modelos.h"
#include "world/actors/equipo.h"

using namespace engine;
using tolvane::CuerpoModelos;
using tolvane::Equipo;

namespace {

Quaternion rotacion_de(const Transform3D& t) {
    return glm::normalize(
        glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(t[0])), glm::normalize(glm::vec3(t[1])),
                                 glm::normalize(glm::vec3(t[2])))));
}

// The body's fist: the fingers turn about the hand's rest z tilted about its x, the thumb about
// its rest y, each turn inside the bone's own rest frame.
void cerrar_puno(Skeleton3D& sk, const std::string& lado, float inclinacion) {
    const int mano = sk.find_bone(lado == "R" ? "mixamorig_RightHand" : "mixamorig_LeftHand");
    ASSERT_GE(mano, 0);
    const Quaternion h = rotacion_de(sk.get_bone_global_rest(mano));
    const Vector3 dedos =
        h * (glm::angleAxis(glm::radians(inclinacion), Vector3(1, 0, 0)) * Vector3(0, 0, 1));
    const Vector3 pulgar = h * Vector3(0, 1, 0);
    const float s = lado == "R" ? 1.0f : -1.0f;
    const std::pair<std::string, std::pair<Vector3, float>> giros[] = {
        {"dedos1." + lado, {dedos, 70.0f * s}},
        {"dedos2." + lado, {dedos, 80.0f * s}},
        {"pulgar." + lado, {pulgar, -45.0f * s}}};
    for (const auto& [nombre, giro] : giros) {
        const int b = sk.find_bone(nombre);
        ASSERT_GE(b, 0) << nombre;
        const Vector3 eje =
            glm::normalize(glm::inverse(rotacion_de(sk.get_bone_global_rest(b))) * giro.first);
        sk.set_bone_pose_rotation_override(
            b, sk.get_bone_rest_pose(b).rotation * glm::angleAxis(glm::radians(giro.second), eje));
    }
}

class EquipoPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        if (!abrir("equipo")) return;
        Paths::set_res_root(test_support::source_dir() / "assets");
        CuerpoModelos::fijar_cargador(
            [](const std::string& ruta) { return SceneTemplate::load(ruta); });
        auto* sol = escena->add_child<DirectionalLight3D>("Sol");
        sol->set_rotation_degrees({-40.0f, 20.0f, 0.0f});
        sol->energy = 1.2f;
    }
    void TearDown() override {
        Paths::set_res_root({});
        EfectosVentana::TearDown();
    }

    // A body of `modelo` facing +z, its holder dressed with `arma`, standing in `clip` with
    // both fists closed.
    std::shared_ptr<Equipo> vestir(const std::string& modelo, const std::string& arma, bool escudo,
                                   bool carcaj, const std::string& clip = "reposo") {
        auto escena_modelo = CuerpoModelos::escena("res://personajes/" + modelo + ".glb");
        auto biblioteca = CuerpoModelos::escena("res://animaciones/humanoide.res");
        EXPECT_TRUE(escena_modelo && !escena_modelo->empty() && biblioteca);
        if (!escena_modelo || escena_modelo->empty() || !biblioteca) return nullptr;
        auto* cuerpo = escena->add_child(escena_modelo->instance())->as<Node3D>();
        Skeleton3D* sk = nullptr;
        for (Node* n : cuerpo->get_children())
            if (!sk) sk = n->as<Skeleton3D>();
        EXPECT_TRUE(sk);
        if (!sk) return nullptr;
        sk->set_motion_scale(sk->get_bone_global_rest(sk->find_bone("mixamorig_Hips"))[3].y);
        auto* jugador = cuerpo->add_child<AnimationPlayer>();
        jugador->set_skeleton(sk);
        jugador->set_library(biblioteca->get_animations());
        jugador->play(clip);
        jugador->seek(0.0);
        cerrar_puno(*sk, "R", Equipo::inclinacion_mixamo(arma));
        cerrar_puno(*sk, "L", 10.0f);
        auto eq = Equipo::crear(sk);
        eq->con_escudo = escudo;
        eq->con_carcaj = carcaj;
        eq->aplicar(Dictionary{{"arma", Array{arma, 3}}});
        // The body hangs the weapon loose in "reposo".
        if (clip == "reposo") eq->suelto(true);
        for (int i = 0; i < 20; ++i) _tree->frame(0.016);  // past the loose turn
        return eq;
    }

    // Front and side pictures, kept under TOLVANE_CAPTURAS.
    Image foto(const std::string& nombre, bool lado) {
        if (lado)
            mirar({2.6f, 1.25f, 0.0f}, {0.0f, 1.0f, 0.0f});
        else
            mirar({0.0f, 1.35f, 2.6f}, {0.0f, 1.1f, 0.0f});
        Image shot = draw();
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://equipo_" + nombre + (lado ? "_lado" : "") + ".png");
        }
        return shot;
    }
};

// A point in a hung piece's own space, in the world.
Vector3 donde(Node* union_, Vector3 p) {
    const Node3D* pieza = union_->get_child(0)->as<Node3D>();
    return Vector3(pieza->get_global_transform() * glm::vec4(p, 1.0f));
}

// The sword idle grips the blade forward out of the right fist, ahead of the body.
TEST_F(EquipoPantallaTest, AGuardianHoldsSwordAndShield) {
    auto eq = vestir("guerrero_h", "espada", true, false, "espada_reposo");
    ASSERT_TRUE(eq && eq->nodo("arma") && eq->nodo("escudo"));
    Image shot = foto("guardian", false);
    // Points along the pieces in their own space: the sword's blade 0.5 m out from the grip,
    // the shield's disc a little off its boss.
    const Vector3 puno = donde(eq->nodo("arma"), {0, 0, 0});
    const Vector3 hoja = donde(eq->nodo("arma"), {0, 0, 0.5f});
    const Vector3 disco = donde(eq->nodo("escudo"), {0.22f, 0, 0});
    EXPECT_LT(hoja.x, 0.0f);  // the model's right is -x
    EXPECT_GT(disco.x, 0.0f);
    EXPECT_GT(hoja.z - puno.z, 0.35f) << "the blade points ahead";
    EXPECT_GT(brillo(en(shot, hoja)), 0.3f);
    EXPECT_GT(brillo(en(shot, disco)), 0.3f);
    // Beside the pieces, above the shoulders, the black sky.
    EXPECT_LT(brillo(en(shot, {0.0f, 2.2f, 0.0f})), 0.05f);
    // From the side the blade stands out in front of the chest.
    Image lado = foto("guardian", true);
    EXPECT_GT(brillo(en(lado, hoja)), 0.3f);
}

// At rest the bow hangs loose in the left fist, upright beside the leg.
TEST_F(EquipoPantallaTest, AMarksmanHoldsItsBowUpright) {
    auto eq = vestir("tirador_h", "arco", false, true);
    ASSERT_TRUE(eq && eq->nodo("arma"));
    Image shot = foto("tirador", false);
    foto("tirador", true);
    const Vector3 agarre = donde(eq->nodo("arma"), {0, 0, 0});
    const Vector3 arriba = donde(eq->nodo("arma"), {0, 0, 0.6f});
    const Vector3 abajo = donde(eq->nodo("arma"), {0, 0, -0.6f});
    EXPECT_GT(agarre.x, 0.0f);  // the left hand
    EXPECT_GT(arriba.y - agarre.y, 0.45f) << "the bow stands up";
    // Its lower limb beside the leg: the bow is thin and bent, so somewhere near that point.
    const Vector2 s = camara->unproject_position(abajo, Vector2(SIZE));
    float limbo = 0.0f;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            limbo = std::max(limbo, brillo(shot.get_pixel(int(s.x) + dx, int(s.y) + dy)));
    EXPECT_GT(limbo, 0.3f);
}

// The arcanist's idle holds the staff up and forward, its head above the hood.
TEST_F(EquipoPantallaTest, AnArcanistHoldsItsStaffAngled) {
    auto eq = vestir("arcanista_h", "baston", false, false, "magia_reposo");
    ASSERT_TRUE(eq && eq->nodo("arma"));
    foto("arcanista", false);
    Image lado = foto("arcanista", true);
    const Vector3 mano = donde(eq->nodo("arma"), {0, 0, 0});
    const Vector3 cabeza = donde(eq->nodo("arma"), {0, 0, 1.1f});
    EXPECT_GT(cabeza.y - mano.y, 0.7f) << "the head is up";
    EXPECT_GT(cabeza.z - mano.z, 0.3f) << "and ahead";
    EXPECT_GT(brillo(en(lado, cabeza)), 0.3f);
}

}  // namespace
