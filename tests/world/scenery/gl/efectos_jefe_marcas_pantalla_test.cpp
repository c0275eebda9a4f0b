// Ground marks in a real window: they paint the ground mesh and nothing standing on it. Runs under
// Xvfb with Mesa's software renderer in CTest, and skips where no display can be opened.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/test_env.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;
using tolvane::EfectosJefe;

namespace {

// Compares pictures of the ground taken before and after marks are laid on it. SetUp() builds a
// flat ground view seen from above, draw() turns the tree into a picture, and change() reduces two
// pictures to one mean colour difference around a pixel. One test lays a red mark under and around
// a box and expects only the ground to take the colour. The other runs a table of cracks, fissures
// and stains against a single empty picture, so each case has to be gone before the next is drawn.
constexpr Vector2i SIZE{240, 160};

// Sums the channel differences without averaging them and leaves alpha out: a shift of 0.1 in red
// alone gives 0.1, black against white gives 3.
float distance(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Mean colour change between two shots over a square of `half` pixels around (cx, cy).
float change(const Image& a, const Image& b, int cx, int cy, int half) {
    double d = 0.0;
    int n = 0;
    // Both ends are included, so half = 6 averages 13 x 13 = 169 pixels. The whole square has to
    // lie inside both pictures; nothing here clamps it.
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x, ++n)
            d += distance(a.get_pixel(x, y), b.get_pixel(x, y));
    return float(d / n);
}

class MarcasPantallaTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        Paths::set_res_root(test_support::source_dir() / "assets");
        if (!open_window("marcas", SIZE)) return;
        Render3D::install();
        // No zone: the flat ground, its centre at the origin.
        _vista = static_cast<tolvane::VistaSuelo*>(
            _tree->root()->add_child(std::make_unique<tolvane::VistaSuelo>("")));
        _vista->encuadrar(0.01f, 16.0f);  // straight down at the origin
    }
    void TearDown() override {
        // The tree goes first, so that its nodes are destroyed before the base fixture takes down
        // the window they were drawn in.
        _tree.reset();
        GlWindowTest::TearDown();
        Paths::set_res_root({});
    }

    Image draw() {
        // Renders without stepping the tree, so two pictures differ only by what the test changed
        // between them. The capture comes before present(), since a buffer swap may leave the back
        // buffer's contents undefined.
        _renderer->render_frame(*_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        return shot;
    }
    void keep(const Image& shot, const std::string& name) {
        // For a look by eye: TOLVANE_CAPTURAS=<folder> keeps the pictures.
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://marcas_" + name + ".png");
        }
    }

    std::unique_ptr<SceneTree> _tree = std::make_unique<SceneTree>();
    tolvane::VistaSuelo* _vista = nullptr;
};

}  // namespace

TEST_F(MarcasPantallaTest, AMarkPaintsTheGroundAndNotABoxStandingOnIt) {
    auto* caja = _vista->add_child<MeshInstance3D>("caja");
    auto mat = StandardMaterial3D::create();
    mat->albedo_color = Color(0.5f, 0.5f, 0.5f);
    caja->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box({4, 4, 4}), mat));
    // Half the box's height, so it stands on the ground with its top at 4 m, inside the mark's 18
    // m square.
    caja->set_position({0, 2, 0});
    caja->set_layers(layer_bit(1));  // an actor or prop: not the ground layer
    // Without this layer the ground would take no mark, and the red checks below would fail for a
    // less obvious reason.
    ASSERT_TRUE(_vista->suelo()->get_layers() & EfectosJefe::CAPA);
    Image before = draw();

    Image rojo = Image::create(4, 4, Image::FORMAT_RGBA8);
    rojo.fill({1, 0, 0, 1});
    LogCapture log;
    Decal* d = EfectosJefe::_marca(_vista, {0, 0, 0}, {18, 18}, 0.0f, Texture::create(rojo),
                                   nullptr, {1, 1, 1, 1}, 0.0f, 6.0f);
    ASSERT_TRUE(d);
    Image painted = draw();
    keep(painted, "caja");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (const auto& w : log.warnings()) EXPECT_EQ(w.find("GL:"), std::string::npos) << w;
    const int cx = SIZE.x / 2, cy = SIZE.y / 2;
    Color suelo_antes = before.get_pixel(cx + 50, cy), suelo = painted.get_pixel(cx + 50, cy);
    EXPECT_GT(suelo.r - suelo.g, 0.2f) << "the ground beside the box turns red";
    // Red minus green is 0 for any grey. Measuring against the earlier picture allows for ground
    // that is already reddish: from 0.1 it has to pass 0.25.
    EXPECT_GT(suelo.r - suelo.g, suelo_antes.r - suelo_antes.g + 0.15f);
    EXPECT_LT(change(before, painted, cx, cy, 6), 0.03f) << "the box top keeps its colour";
}

TEST_F(MarcasPantallaTest, CracksFissuresAndStainsShowOnTheGround) {
    Image before = draw();
    const int cx = SIZE.x / 2, cy = SIZE.y / 2;
    struct Caso {
        const char* name;
        std::function<void(Node3D*)> lay;
        bool visible;
        // Left at zero, it skips the direction check, which only the fissures need.
        Vector2i along{0, 0};  // a point along a fissure, in pixels from the centre
    };
    const Caso casos[] = {
        {"grietas", [](Node3D* p) { EfectosJefe::grietas(p, {}, 7.0f); }, true},
        {"grietas_brillo", [](Node3D* p) { EfectosJefe::grietas(p, {}, 7.0f, EfectosJefe::MAGMA); },
         true},
        {"fisura",
         [](Node3D* p) {
             EfectosJefe::fisura(p, {-9, 0, 0}, {9, 0, 0}, 5.0f);
         },
         true,
         {35, 0}},
        {"fisura_brillo",
         [](Node3D* p) {
             // This one runs along z, so its sample lies down the screen instead of to the right.
             EfectosJefe::fisura(p, {0, 0, -9}, {0, 0, 9}, 5.0f, EfectosJefe::VACIO);
         },
         true,
         {0, 35}},
        {"quemado", [](Node3D* p) { EfectosJefe::mancha(p, {}, 7.0f, "quemado"); }, true},
        {"escarcha", [](Node3D* p) { EfectosJefe::mancha(p, {}, 7.0f, "escarcha"); }, true},
        {"vortice", [](Node3D* p) { EfectosJefe::mancha(p, {}, 7.0f, "vortice"); }, true},
        {"desconocida", [](Node3D* p) { EfectosJefe::mancha(p, {}, 7.0f, "cieno"); }, false},
    };
    for (const Caso& c : casos) {
        auto* capa = _vista->add_child<Node3D>(c.name);
        LogCapture log;
        c.lay(capa);
        // Holds for the unknown stain too: it must add a child and log no warning, yet leave the
        // picture unchanged.
        ASSERT_GT(capa->get_child_count(), 0) << c.name;
        Image shot = draw();
        keep(shot, c.name);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
        EXPECT_TRUE(log.warnings().empty()) << c.name << ": " << log.warnings()[0];
        float cambio = change(before, shot, cx, cy, 30);
        if (c.visible)
            EXPECT_GT(cambio, 0.04f) << c.name;
        else
            EXPECT_LT(cambio, 0.01f) << c.name;
        if (c.along != Vector2i(0, 0)) {
            // Screen x is world x, screen y world z: the crack runs along the segment only.
            float en = change(before, shot, cx + c.along.x, cy + c.along.y, 10);
            // Swapping the offsets gives a point equally far out but across the fissure: {35, 0}
            // is compared with {0, 35}.
            float fuera = change(before, shot, cx + c.along.y, cy + c.along.x, 10);
            // The added 0.01 keeps the check meaningful when nothing changed off the fissure and
            // twice that is 0.
            EXPECT_GT(en, 2.0f * fuera + 0.01f) << c.name;
        }
        EXPECT_LT(change(before, shot, 4, 4, 3), 0.02f) << c.name << ": the corner is untouched";
        // The free is deferred, so a frame has to run before the marks leave the tree. Otherwise
        // the next case would be compared with these still on the ground.
        capa->queue_free();
        _tree->frame(0.016);
    }
}
