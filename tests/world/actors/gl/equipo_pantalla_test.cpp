// A generated guardian holding its packaged sword and built shield, drawn in a real window
// (Mesa's software renderer under Xvfb): each piece shows where its hand is. For a look by eye,
// TOLVANE_CAPTURAS=<folder> keeps the picture.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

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
};

TEST_F(EquipoPantallaTest, AGuardianHoldsSwordAndShield) {
    auto modelo = CuerpoModelos::escena("res://personajes/guerrero_h.glb");
    ASSERT_TRUE(modelo && !modelo->empty());
    auto* cuerpo = escena->add_child(modelo->instance())->as<Node3D>();
    Skeleton3D* sk = nullptr;
    for (Node* n : cuerpo->get_children())
        if (!sk) sk = n->as<Skeleton3D>();
    ASSERT_TRUE(sk);
    auto eq = Equipo::crear(sk);
    eq->con_escudo = true;
    eq->aplicar(Dictionary{{"arma", Array{"espada", 3}}});
    ASSERT_TRUE(eq->nodo("arma") && eq->nodo("escudo"));
    _tree->frame(0.016);  // the attachments take their bones' pose

    // Seen from the front, a little above: the body faces +z.
    mirar({0.0f, 1.35f, 2.6f}, {0.0f, 1.1f, 0.0f});
    Image shot = draw();
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        shot.save_png("user://equipo_guardian.png");
    }
    // Points along the pieces in their own space: the sword's blade 0.5 m out from the grip,
    // the shield's disc a little off its boss.
    auto donde = [](Node* union_, Vector3 p) {
        const Node3D* pieza = union_->get_child(0)->as<Node3D>();
        return Vector3(pieza->get_global_transform() * glm::vec4(p, 1.0f));
    };
    const Vector3 hoja = donde(eq->nodo("arma"), {0, 0, 0.5f});
    const Vector3 disco = donde(eq->nodo("escudo"), {0.22f, 0, 0});
    EXPECT_LT(hoja.x, 0.0f);  // the model's right is -x
    EXPECT_GT(disco.x, 0.0f);
    EXPECT_GT(brillo(en(shot, hoja)), 0.3f);
    EXPECT_GT(brillo(en(shot, disco)), 0.3f);
    // Beside the pieces, above the shoulders, the black sky.
    EXPECT_LT(brillo(en(shot, {0.0f, 2.2f, 0.0f})), 0.05f);
}

}  // namespace
