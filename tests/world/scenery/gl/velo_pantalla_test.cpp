// The veil in a real window: a prop between the camera and the player is dithered away above the
// player's feet + 1.2 m, by half where its footprint is 3.25 m from the sight line, and not at all
// behind the player. Runs under Xvfb with Mesa in CTest; skips without a display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/gfx/shader_globals.h"
#include "engine/io/paths.h"
#include "engine/render/gl_context.h"
#include "tests/support/gl_window_test.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/velo.h"

using namespace engine;
using tolvane::Velo;

namespace {

class VeloPantallaTest : public prueba::EfectosVentana {
protected:
    // A prop of two stacked blocks with one footprint: red above the cut height, green below.
    void prop(Vector3 centro) {
        struct Bloque {
            float y0, y1;
            Color color;
        };
        for (const Bloque& b :
             {Bloque{1.25f, 4.0f, Color(1, 0, 0)}, Bloque{0.0f, 1.15f, Color(0, 1, 0)}}) {
            auto fuente = StandardMaterial3D::create();
            fuente->albedo_color = b.color;
            auto mm = std::make_shared<MultiMesh>();
            mm->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box({2.0f, b.y1 - b.y0, 2.0f}),
                                               Velo::material_de(fuente)));
            mm->set_instance_count(1);
            mm->set_instance_transform(
                0, glm::translate(glm::mat4(1.0f), centro + Vector3(0, (b.y0 + b.y1) / 2, 0)));
            mm->set_instance_custom_data(0, {centro.x, centro.z, 1.0f, 1.0f});
            escena->add_child<MultiMeshInstance3D>("Prop")->set_multimesh(mm);
        }
    }
    static int contar(const Image& img, bool rojo) {
        int n = 0;
        for (int y = 0; y < img.get_height(); ++y)
            for (int x = 0; x < img.get_width(); ++x) {
                const Color c = img.get_pixel(x, y);
                n += rojo ? c.r > c.g + 0.2f : c.g > c.r + 0.2f;
            }
        return n;
    }
};

TEST_F(VeloPantallaTest, CutsPropsOnTheCameraSideAboveTheFeet) {
    if (!abrir("velo")) GTEST_SKIP() << "no display";
    auto* sol = escena->add_child<DirectionalLight3D>("Sol");
    sol->set_rotation_degrees({-50.0f, 20.0f, 0.0f});
    const Vector3 ojo(0.0f, 6.0f, 14.0f), jugador(0.0f, 0.0f, 0.0f);
    mirar(ojo, {0.0f, 1.5f, 0.0f});
    struct Caso {
        const char* nombre;
        Vector3 centro;
        float queda_min, queda_max;  // share of the upper block still drawn
    };
    const Caso casos[] = {
        {"on the sight line", {0.0f, 0.0f, 7.0f}, 0.0f, 0.02f},
        {"3.25 m off it", {4.25f, 0.0f, 7.0f}, 0.4f, 0.6f},
        {"behind the player", {0.0f, 0.0f, -5.0f}, 0.99f, 1.0f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        prop(c.centro);
        Velo::actualizar(camara, ojo);  // both points the same: nothing is cut
        const Image entero = draw();
        Velo::actualizar(camara, jugador);
        const Image velado = draw();
        const int rojo = contar(entero, true), verde = contar(entero, false);
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            entero.save_png(std::string("user://velo_entero_") + std::to_string(&c - casos) +
                            ".png");
        }
        ASSERT_GT(rojo, 200);
        ASSERT_GT(verde, 50);
        const float queda = float(contar(velado, true)) / float(rojo);
        EXPECT_GE(queda, c.queda_min);
        EXPECT_LE(queda, c.queda_max);
        EXPECT_GE(contar(velado, false), verde * 99 / 100) << "the lowest 1.2 m stay";
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            velado.save_png(std::string("user://velo_") + std::to_string(&c - casos) + ".png");
        }
        for (Node* n : escena->get_children())
            if (n->get_name().rfind("Prop", 0) == 0) n->queue_free();
        _tree->frame(0.016);
    }
    ShaderGlobals::set(Velo::JUGADOR, Vector3(0.0f));
    ShaderGlobals::set(Velo::CAMARA, Vector3(0.0f));
}

// The finishes the zone map sets: a pure blue part glows at full crystal weight, upward faces
// take the snow colour, a stone detail shades a grey part, and the inside of a part reads as
// shadow.
TEST_F(VeloPantallaTest, FinishesShowOnTheirFaces) {
    auto liso = [](Color c) {
        Image img = Image::create(4, 4, Image::FORMAT_RGBA8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) img.set_pixel(x, y, c);
        auto t = Texture::create(std::move(img));
        t->repeat = true;
        return t;
    };
    if (!abrir("acabados")) GTEST_SKIP() << "no display";
    mirar({0.0f, 8.0f, 0.01f});  // straight down on the box's top face
    struct Caso {
        const char* nombre;
        Color color;
        const char* parametro;
        Variant valor;
        std::function<bool(const Color& sin, const Color& con)> bien;
    };
    const Caso casos[] = {
        {"crystal", Color(0, 0, 1), "cristal_fuerza", 1.4,
         [](const Color& a, const Color& b) { return b.b > a.b + 0.2f && b.r < 0.1f; }},
        {"snow", Color(0.2f, 0.15f, 0.1f), "nieve", 1.0,
         [](const Color& a, const Color& b) { return b.b > a.b + 0.05f && b.b >= b.r - 0.02f; }},
        // A dark stone detail (a third of its expected mean) darkens a grey part.
        {"stone", Color(0.5f, 0.5f, 0.5f), "usa_detalle", true,
         [](const Color& a, const Color& b) { return brillo(b) < brillo(a) * 0.9f; }},
        {"inside", Color(0.8f, 0.8f, 0.8f), "cimientos", 1.2,
         [](const Color& a, const Color& b) { return brillo(b) < brillo(a) * 0.3f; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto fuente = StandardMaterial3D::create();
        fuente->albedo_color = c.color;
        auto v = Velo::material_de(fuente);
        v->set_shader_texture("detalle_alb", liso(Color(0.2f, 0.2f, 0.2f)));
        v->set_shader_texture("detalle_nor", liso(Color(0.5f, 0.5f, 1.0f)));
        auto* caja = escena->add_child<MeshInstance3D>("Caja");
        caja->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box({3.0f, 1.0f, 3.0f}), v));
        const bool dentro = std::string(c.nombre) == "inside";
        Velo::actualizar(camara, {0.0f, 0.0f, 0.0f});
        const Image sin = draw();
        const Color a = en(sin, {0.0f, 0.5f, 0.0f});
        // The inside: from a camera within the box, its faces are seen from behind.
        if (dentro) mirar({0.0f, 0.0f, 0.01f}, {0.0f, -1.0f, 0.0f});
        v->set_shader_parameter(c.parametro, c.valor);
        const Image con = draw();
        const Color b = dentro ? con.get_pixel(120, 120) : en(con, {0.0f, 0.5f, 0.0f});
        EXPECT_TRUE(c.bien(a, b)) << "without " << a.r << " " << a.g << " " << a.b << ", with "
                                  << b.r << " " << b.g << " " << b.b;
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            con.save_png(std::string("user://velo_") + c.nombre + ".png");
        }
        if (dentro) mirar({0.0f, 8.0f, 0.01f});
        caja->queue_free();
        _tree->frame(0.016);
    }
}

// The veil's program on the API of phones: it compiles there and cuts the same way.
class VeloGlesTest : public test_support::GlWindowTest {};

TEST_F(VeloGlesTest, CompilesAndCutsOnGles3) {
    Clock::use_manual();
    if (!open_window("velo gles", {120, 120}, true)) return;
    if (!GlContext::is_gles()) GTEST_SKIP() << "the driver gave desktop GL";
    Render3D::install();
    SceneTree tree;
    auto* raiz = tree.root()->add_child<Node3D>("Escena");
    auto env = Environment::create();
    env->background_mode = Environment::BG_COLOR;
    env->background_color = Color(0, 0, 0);
    env->ambient_light_source = Environment::AMBIENT_COLOR;
    env->ambient_light_color = Color(0.5f, 0.5f, 0.5f);
    raiz->add_child<WorldEnvironment>("Entorno")->set_environment(env);
    auto* cam = raiz->add_child<Camera3D>("Camara");
    cam->set_position({0.0f, 3.0f, 8.0f});
    cam->look_at({0.0f, 2.0f, 0.0f});
    cam->make_current();
    auto fuente = StandardMaterial3D::create();
    fuente->albedo_color = Color(1, 0, 0);
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(
        PrimitiveMeshes::mesh(PrimitiveMeshes::box({2.0f, 2.0f, 2.0f}), Velo::material_de(fuente)));
    mm->set_instance_count(1);
    mm->set_instance_transform(0, glm::translate(glm::mat4(1.0f), Vector3(0.0f, 3.0f, 4.0f)));
    mm->set_instance_custom_data(0, {0.0f, 4.0f, 1.0f, 1.0f});
    raiz->add_child<MultiMeshInstance3D>("Prop")->set_multimesh(mm);
    auto rojo = [&] {
        LogCapture log;
        _renderer->render_frame(tree);
        const Image shot = _renderer->capture_frame();
        for (const auto& w : log.warnings()) ADD_FAILURE() << w;
        const Color c =
            shot.get_pixel(60, cam->unproject_position({0.0f, 3.0f, 5.0f}, {120, 120}).y);
        return c.r > c.g + 0.2f && c.r > c.b + 0.2f;
    };
    Velo::actualizar(cam, cam->get_global_position());
    EXPECT_TRUE(rojo()) << "drawn in its own colour, not the fallback";
    Velo::actualizar(cam, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(rojo()) << "cut on the sight line";
    ShaderGlobals::set(Velo::JUGADOR, Vector3(0.0f));
    ShaderGlobals::set(Velo::CAMARA, Vector3(0.0f));
}

}  // namespace
