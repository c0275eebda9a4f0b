// Bodies in a real window (Mesa's software renderer under Xvfb), seen from the front: the
// silhouette shows through a wall well in front of the body and not through one close to it,
// a flash brightens the body for its length, and a dressed guardian holds sword and shield.
// TOLVANE_CAPTURAS=<folder> keeps each picture for a look by eye.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/actors/cuerpo.h"
#include "world/actors/equipo.h"

using namespace engine;
using tolvane::Cuerpo;

namespace {

class CuerpoPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        if (!abrir("cuerpo")) GTEST_SKIP() << "no display";
        prueba::cargar_modelos_de_desarrollo();
        auto* sol = escena->add_child<DirectionalLight3D>("Sol");
        sol->set_position({0.0f, 5.0f, 5.0f});
        sol->look_at({0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        Paths::set_res_root({});
        prueba::EfectosVentana::TearDown();
    }
    Cuerpo* cuerpo(const std::function<void(Cuerpo&)>& preparar, Vector3 donde) {
        auto* c = escena->add_child<Cuerpo>();
        c->set_position(donde);
        c->set_rotation(glm::angleAxis(3.1415927f, Vector3(0, 1, 0)));  // facing the camera
        preparar(*c);
        return c;
    }
    // An unshaded box, so its colour on screen is its own.
    MeshInstance3D* pared(Vector3 centro, Vector3 tam, Color color) {
        auto mat = StandardMaterial3D::create();
        mat->albedo_color = color;
        mat->unshaded = true;
        auto* m = escena->add_child<MeshInstance3D>("Pared");
        m->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(tam), mat, "pared"));
        m->set_position(centro);
        return m;
    }
    void pasar(double s) {
        for (double t = 0.0; t < s - 1e-9; t += 1.0 / 60.0) {
            Clock::advance(1.0 / 60.0);
            _tree->frame(1.0 / 60.0);
        }
    }
    static void guardar(const Image& img, const char* nombre) {
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            img.save_png(std::string("user://") + nombre);
        }
    }
    // The centre of the largest mesh hung under a node of the equipment, in world space.
    static Vector3 centro_pieza(Node3D* n) {
        Vector3 c{0.0f};
        float mayor = -1.0f;
        std::function<void(Node*)> ver = [&](Node* x) {
            if (auto* m = x->as<MeshInstance3D>(); m && m->get_mesh()) {
                const AABB b = m->get_aabb();
                if (glm::length(b.size) > mayor) {
                    mayor = glm::length(b.size);
                    c = Vector3(m->get_global_transform() *
                                glm::vec4(b.position + b.size * 0.5f, 1.0f));
                }
            }
            for (Node* h : x->get_children()) ver(h);
        };
        ver(n);
        return c;
    }
};

}  // namespace

TEST_F(CuerpoPantallaTest, SilhouetteShowsOnlyThroughAWallWellInFront) {
    mirar({0.0f, 1.1f, 9.0f}, {0.0f, 1.1f, 0.0f});
    const Color cian(0.35f, 0.75f, 1.0f, 0.6f);
    Cuerpo* lejos = cuerpo([](Cuerpo& c) { c.preparar_jugador("guardian"); }, {-1.2f, 0, 0});
    Cuerpo* cerca = cuerpo([](Cuerpo& c) { c.preparar_jugador("guardian"); }, {1.2f, 0, 0});
    Cuerpo* libre = cuerpo([](Cuerpo& c) { c.preparar_jugador("guardian"); }, {0.0f, 0, -3.0f});
    for (Cuerpo* c : {lejos, cerca, libre}) c->silueta(cian);
    // On the lines of sight from the camera: 4 m in front of the left body's legs and 1 m in
    // front of the right one's; the body behind stands between them in plain view.
    pared({-0.67f, 0.65f, 4.0f}, {0.8f, 0.7f, 0.1f}, Color(0.6f, 0.1f, 0.1f));
    pared({1.07f, 0.7f, 1.0f}, {1.2f, 1.4f, 0.1f}, Color(0.6f, 0.1f, 0.1f));
    pasar(0.1);
    Image shot = draw();
    guardar(shot, "cuerpo_silueta.png");

    // Tinted pixels on each wall's face.
    auto azules = [&](Vector3 lo, Vector3 hi) {
        const Vector2 a = camara->unproject_position(lo, Vector2(SIZE));
        const Vector2 b = camara->unproject_position(hi, Vector2(SIZE));
        int n = 0;
        for (int y = int(std::min(a.y, b.y)) + 1; y < int(std::max(a.y, b.y)); ++y)
            for (int x = int(std::min(a.x, b.x)) + 1; x < int(std::max(a.x, b.x)); ++x) {
                const Color c = shot.get_pixel(x, y);
                n += c.b > c.r;
            }
        return n;
    };
    EXPECT_GT(azules({-1.07f, 0.3f, 4.05f}, {-0.27f, 1.0f, 4.05f}), 20)
        << "the far wall shows the body's silhouette";
    EXPECT_EQ(azules({0.47f, 0.0f, 1.05f}, {1.67f, 1.4f, 1.05f}), 0)
        << "a wall 1 m in front hides it";
    const Color pared_sola = en(shot, {-0.95f, 0.5f, 4.05f});  // off the legs' line
    EXPECT_GT(pared_sola.r, pared_sola.b + 0.2f) << "only where the body is";
    // In plain view the body shows as itself, without the tint.
    const Color pecho = en(shot, libre->get_global_position() + Vector3(0.0f, 1.55f, 0.0f));
    EXPECT_LT(pecho.b, 0.6f);
}

TEST_F(CuerpoPantallaTest, AFlashBrightensTheBodyForItsLength) {
    mirar({0.0f, 1.0f, 3.2f}, {0.0f, 1.0f, 0.0f});
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_jugador("guardian"); }, {0, 0, 0});
    pasar(0.05);
    const Vector3 torso{0.0f, 1.2f, 0.1f};  // the dark red tunic
    const float antes = brillo(en(draw(), torso));
    c->destello(Color(1.0f, 0.3f, 0.25f));
    pasar(1.0 / 60.0);
    Image durante = draw();
    guardar(durante, "cuerpo_destello.png");
    const float al_principio = brillo(en(durante, torso));
    pasar(0.1);
    const float al_final = brillo(en(draw(), torso));
    pasar(0.1);
    const float despues = brillo(en(draw(), torso));
    EXPECT_GT(al_principio, antes + 0.3f);
    EXPECT_GT(al_principio, al_final);
    EXPECT_NEAR(despues, antes, 0.03f);
}

TEST_F(CuerpoPantallaTest, ADressedGuardianHoldsSwordAndShield) {
    mirar({0.0f, 1.1f, 3.0f}, {0.0f, 1.0f, 0.0f});
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_jugador("guardian"); }, {0, 0, 0});
    pasar(0.05);
    engine::Dictionary equip;
    engine::Array par;
    par.push_back(std::string("espada"));
    par.push_back(int64_t(2));
    equip["arma"] = par;
    c->vestir(equip);
    ASSERT_NE(c->equipo->nodo("arma"), nullptr);
    ASSERT_NE(c->equipo->nodo("escudo"), nullptr);
    // Both pieces take their place in the hands before they are looked at.
    pasar(0.05);
    Image vestido = draw();
    guardar(vestido, "cuerpo_guardian.png");
    const Vector3 espada = centro_pieza(c->equipo->nodo("arma"));
    const Vector3 escudo = centro_pieza(c->equipo->nodo("escudo"));
    c->equipo->nodo("arma")->hide();
    c->equipo->nodo("escudo")->hide();
    Image desnudo = draw();
    guardar(desnudo, "cuerpo_guardian_sin.png");
    // Pixels around a piece's centre that its hiding changes (a hand may cover the centre).
    auto cambiados = [&](Vector3 p) {
        const Vector2 s = camara->unproject_position(p, Vector2(SIZE));
        int n = 0;
        for (int y = int(s.y) - 6; y <= int(s.y) + 6; ++y)
            for (int x = int(s.x) - 6; x <= int(s.x) + 6; ++x) {
                if (x < 0 || y < 0 || x >= SIZE.x || y >= SIZE.y) continue;
                const Color a = vestido.get_pixel(x, y), b = desnudo.get_pixel(x, y);
                n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f;
            }
        return n;
    };
    EXPECT_GT(cambiados(espada), 8) << "the sword shows";
    EXPECT_GT(cambiados(escudo), 20) << "the shield shows";
    // Held at the hands: the sword on the right of the body (the viewer's left), the shield
    // on its left.
    EXPECT_LT(espada.x, -0.2f);
    EXPECT_GT(escudo.x, 0.2f);
}
