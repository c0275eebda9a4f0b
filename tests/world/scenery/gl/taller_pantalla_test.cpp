// The smithy in a real window (Mesa's software renderer under Xvfb): the hot-steel program
// compiles, the blade glows warm over the sword's own look, and the forge's embers burn.
// TOLVANE_CAPTURAS=<folder> keeps the pictures for a look by eye.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/io/resource_loader.h"
#include "engine/render/render_3d.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/efectos.h"
#include "world/scenery/taller.h"

using namespace engine;
using tolvane::Taller;

namespace {

// Edge in metres of the cube the smithy fills. The model's scale, the prop's size and the ember
// and anvil points all derive from it, so the sampled points stay on the model only while they
// share this one value.
constexpr float LADO = 4.0f;

Array lista(std::initializer_list<double> v) {
    Array a;
    for (double x : v) a.push_back(x);
    return a;
}

class TallerPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        if (!abrir("taller")) return;
        Paths::set_res_root(test_support::source_dir() / "assets");
        // A fixed seed makes the effects' random draws repeat from run to run, so the colour
        // thresholds below meet the same embers.
        tolvane::Efectos::_azar().set_seed(5);
        auto suelo = StandardMaterial3D::create();
        suelo->albedo_color = Color(0.3f, 0.3f, 0.3f);
        auto* m = escena->add_child<MeshInstance3D>("Suelo");
        m->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane({30.0f, 30.0f}), suelo, "suelo"));
        auto* sol = escena->add_child<DirectionalLight3D>("Sol");
        sol->energy = 0.3f;
        sol->set_rotation_degrees({-55.0f, 20.0f, 0.0f});
    }
    // The smithy model scaled to a LADO cube standing on the origin, as the zone map places it.
    void modelo() {
        SceneTemplate::register_formats();
        const auto t = ResourceLoader::load<SceneTemplate>("res://props/taller_herrero.glb");
        ASSERT_TRUE(t && !t->empty());
        const AABB caja = t->get_aabb();
        // Divides axis by axis, so the box is stretched into a cube: a 2 x 1 x 4 box gets the
        // scale (2, 4, 1).
        const Vector3 escala = Vector3(LADO) / caja.size;
        auto* raiz = escena->add_child<Node3D>("Modelo");
        raiz->set_scale(escala);
        // Brings the scaled centre of the box's underside to the origin. With the box's x from 1
        // to 3 and a scale of 2, the centre at 2 lands at 4, so the offset is -4.
        raiz->set_position(-escala * Vector3(caja.position.x + caja.size.x / 2.0f, caja.position.y,
                                             caja.position.z + caja.size.z / 2.0f));
        raiz->add_child(t->instance());
    }
    // Steps the clock and the tree by the same amount, so both show the same elapsed time. The 0.5
    // rounds to the nearest frame: 1.5 s gives int(90.5) = 90 steps.
    void pasar(double s) {
        for (int i = 0; i < int(s * 60.0 + 0.5); ++i) {
            Clock::advance(1.0 / 60.0);
            _tree->frame(1.0 / 60.0);
        }
    }
    void guardar(const Image& shot, const std::string& nombre) {
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://taller_" + nombre + ".png");
        }
    }
    // Looks at direct children only; the result is null when the name is absent or belongs to
    // something other than a Node3D.
    Node3D* hijo(const char* nombre) {
        for (Node* n : escena->get_children())
            if (n->get_name() == nombre) return dynamic_cast<Node3D*>(n);
        return nullptr;
    }
};

}  // namespace

TEST_F(TallerPantallaTest, HotSteelProgramBuilds) {
    Render3D pass;
    // Capturing starts before the material is created, so warnings from that step count too.
    LogCapture log;
    auto m = ShaderMaterial::create(tolvane::Efectos::_shader(Taller::SH_ACERO));
    EXPECT_TRUE(pass.prepare(*m));
    // The streamed text is evaluated only when the expectation fails, so [0] is not read from an
    // empty list.
    EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
}

TEST_F(TallerPantallaTest, TheBladeGlowsAndTheEmbersBurn) {
    modelo();
    Dictionary prop;
    prop.set("m", "taller_herrero");
    prop.set("p", lista({0.0, 0.0}));
    prop.set("s", lista({LADO, LADO, LADO}));
    Taller::montar(escena, prop);
    Node3D* espada = hijo("Espada");
    ASSERT_NE(espada, nullptr);

    const Vector3 brasas = LADO * Taller::BRASAS;
    const Vector3 yunque = LADO * Taller::YUNQUE;
    // Mid-blade on its centre line, a little above the anvil top.
    const Vector3 hoja = Vector3(espada->get_global_transform() * glm::vec4(0, 0, 0.6f, 1));
    mirar(yunque + Vector3(0.4f, 2.2f, 2.6f), (yunque + brasas) / 2.0f);
    pasar(1.5);
    const Image con = draw();
    guardar(con, "forja");

    const Color en_hoja = en(con, hoja);
    EXPECT_GT(en_hoja.r, en_hoja.g + 0.1f) << "hot steel is red to orange";
    EXPECT_GT(en_hoja.r, en_hoja.b + 0.2f);
    const Color fuego = en(con, brasas + Vector3(0.0f, 0.15f, 0.0f));
    EXPECT_GT(fuego.r, 0.5f) << "the embers burn";
    EXPECT_GT(fuego.r, fuego.b + 0.25f);

    // Without the glow the same blade is the sword's own duller colour.
    std::function<void(Node*)> apagar = [&](Node* n) {
        // Drops the overlay alone and leaves the mesh's own material, so the second picture shows
        // the bare sword. The lambda is a std::function because it calls itself on the children.
        if (auto* g = dynamic_cast<GeometryInstance3D*>(n)) g->set_material_overlay(nullptr);
        for (Node* h : n->get_children()) apagar(h);
    };
    apagar(espada);
    const Image sin = draw();
    guardar(sin, "sin_brillo");
    // The camera has not moved between the pictures, so the same world point falls on the same
    // pixel in both.
    EXPECT_GT(en_hoja.r, en(sin, hoja).r + 0.15f);
}
