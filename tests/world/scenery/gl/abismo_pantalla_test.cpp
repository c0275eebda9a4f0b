// The abyss looks in a real window (Mesa's software renderer under Xvfb): each compiles and
// paints the plane in its own colours (loose checks on the mean colour and its spread; the frame
// is tone-mapped sRGB, so the darkest looks read a few tenths).
// TOLVANE_CAPTURAS=<folder> keeps a picture of each for a look by eye.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/io/paths.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/abismo.h"

using namespace engine;
using tolvane::Abismo;

namespace {

struct Tono {
    Color media;
    float dispersion = 0.0f;
};

Tono tono(const Image& img) {
    double s[3] = {0, 0, 0};
    const int n = img.get_width() * img.get_height();
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            const Color c = img.get_pixel(x, y);
            s[0] += c.r, s[1] += c.g, s[2] += c.b;
        }
    Tono t;
    t.media = Color(float(s[0] / n), float(s[1] / n), float(s[2] / n));
    double d = 0.0;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            const Color c = img.get_pixel(x, y);
            d += std::abs(c.r - t.media.r) + std::abs(c.g - t.media.g) + std::abs(c.b - t.media.b);
        }
    t.dispersion = float(d / n);
    return t;
}

class AbismoPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override {
        if (!abrir("abismo")) return;
        auto* sol = escena->add_child<DirectionalLight3D>("Sol");
        sol->set_rotation_degrees({-50.0f, 30.0f, 0.0f});
    }
};

struct Aspecto {
    const char* tipo;
    std::function<bool(const Color&)> tinte;
    float brillo_min, brillo_max;
    bool ligero = false;  // the touch build's program
};

}  // namespace

TEST_F(AbismoPantallaTest, EachLookPaintsThePlaneInItsOwnColours) {
    if (!escena) return;
    const Aspecto aspectos[] = {
        {"magma", [](const Color& c) { return c.r > c.b; }, 0.01f, 1.5f},
        {"nubes", [](const Color& c) { return c.b >= c.r - 0.05f; }, 1.2f, 3.0f},
        {"vacio", [](const Color& c) { return c.b >= c.r; }, 0.0f, 0.8f},
        {"sima", [](const Color& c) { return c.b > c.r; }, 0.005f, 1.0f},
        {"arena", [](const Color& c) { return c.r > c.g && c.g > c.b; }, 0.3f, 2.5f},
        {"nucleo", [](const Color& c) { return c.b > c.g; }, 0.1f, 2.5f},
        {"veta", [](const Color& c) { return c.g > c.r && c.b > c.r; }, 0.1f, 2.5f},
        {"cosmos", [](const Color& c) { return c.b > c.g; }, 0.05f, 2.5f},
        {"glaciar", [](const Color& c) { return c.b > c.r; }, 0.3f, 2.8f},
        {"magma", [](const Color& c) { return c.r > c.b; }, 0.01f, 1.5f, true},
    };
    static_assert(std::size(aspectos) == Abismo::TIPOS.size() + 1);
    // From 60 m above the level, looking down at the core's side of the centre.
    mirar({0.0f, 48.0f, 50.0f}, {0.0f, -12.0f, 0.0f});
    for (const Aspecto& a : aspectos) {
        Dictionary cfg;
        cfg.set("tipo", a.tipo);
        Node3D* abismo = Abismo::montar(escena, cfg, Vector3(0.0f), 200.0f);
        ASSERT_NE(abismo, nullptr) << a.tipo;
        if (a.ligero) {
            auto* plano = abismo->get_node("Plano")->as<MeshInstance3D>();
            static_cast<ShaderMaterial*>(plano->get_material_override().get())
                ->set_shader_parameter("ligero", true);
        }
        for (int i = 0; i < 30; ++i) _tree->frame(1.0 / 30.0);  // t moves on; particles appear
        const Image shot = draw();
        const Tono t = tono(shot);
        const float b = brillo(t.media);
        EXPECT_TRUE(a.tinte(t.media))
            << a.tipo << ": mean " << t.media.r << " " << t.media.g << " " << t.media.b;
        EXPECT_GE(b, a.brillo_min) << a.tipo;
        EXPECT_LE(b, a.brillo_max) << a.tipo;
        if (std::string(a.tipo) != "vacio") {
            EXPECT_GT(t.dispersion, 0.01f) << a.tipo << ": flat";
        }
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png(std::string("user://abismo_") + a.tipo + (a.ligero ? "_ligero" : "") +
                          ".png");
        }
        abismo->queue_free();
        _tree->frame(0.0);
    }
}

TEST_F(AbismoPantallaTest, TheWholeProgramCompilesAndPicksTheLookByItsUniform) {
    if (!escena) return;
    // The program with every look, as a plain material: the code alone picks the look.
    mirar({0.0f, 20.0f, 0.01f}, {0.0f, 0.0f, 0.0f});
    auto* plano = escena->add_child<MeshInstance3D>("Plano");
    plano->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(80.0f)), nullptr, "p"));
    auto sh = Shader::create("abismo_entero", Abismo::SH);
    auto mat = ShaderMaterial::create(sh);
    mat->unshaded = true;
    plano->set_material_override(mat);
    mat->set_shader_parameter("tipo", int64_t(1));  // clouds: bright
    const float nubes = brillo(tono(draw()).media);
    mat->set_shader_parameter("tipo", int64_t(2));  // void: near black
    const float vacio = brillo(tono(draw()).media);
    mat->set_shader_parameter("tipo", int64_t(42));  // no look of its own: the void
    const float otro = brillo(tono(draw()).media);
    EXPECT_GT(nubes, vacio + 1.0f);
    EXPECT_LT(vacio, 0.8f);
    EXPECT_NEAR(otro, vacio, 0.02f);
}
