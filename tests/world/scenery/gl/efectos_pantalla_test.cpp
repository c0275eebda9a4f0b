// The effect shaders and particles in a real window, seen from straight above on black: each
// compiles and draws where it should (loose pixel checks, Mesa's software renderer under Xvfb).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/efectos.h"

using namespace engine;
using tolvane::Efectos;

namespace {

// Draws the wave, beam, orb and particle materials and reads colours at world points of the
// picture. Flat effects go on a plane through malla(), while the orb and the particles come from
// Efectos' own builders. Tests that take several pictures change one thing between them, such as
// the published ground heights, the node's scale or the particles' escala option, and compare the
// same spots. Ground heights outlive the scene that used them, so the test that publishes them
// also puts them back.
class EfectosPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override { abrir("efectos"); }
    MeshInstance3D* malla(MeshArrays arrays, MaterialRef mat) {
        auto* m = escena->add_child<MeshInstance3D>("Malla");
        m->set_mesh(PrimitiveMeshes::mesh(std::move(arrays), nullptr, "prueba"));
        m->set_material_override(std::move(mat));
        return m;
    }
};

}  // namespace

TEST_F(EfectosPantallaTest, EffectProgramsBuild) {
    Render3D pass;
    for (const char* codigo : {Efectos::SH_ONDA, Efectos::SH_HAZ, Efectos::SH_BRILLO}) {
        LogCapture log;
        EXPECT_TRUE(pass.prepare(*Efectos::_material(codigo, Color(1, 1, 1))));
        EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
    }
    // All four combinations are prepared, since either flag may change the program that gets
    // built.
    for (bool aditivo : {false, true})
        for (bool escala : {false, true})
            EXPECT_TRUE(pass.prepare(*Efectos::_material_particula(aditivo, escala)));
}

TEST_F(EfectosPantallaTest, WaveDrawsItsRingInsideTheDisc) {
    auto m = Efectos::_material(Efectos::SH_ONDA, Color(1.0f, 0.2f, 0.1f));
    // The 8 m plane holds a disc of radius 4 m, so the front stands at 0.6 x 4 = 2.4 m, where aro
    // is sampled.
    m->set_shader_parameter("t", 0.6);
    malla(PrimitiveMeshes::plane({8.0f, 8.0f}, 12, 12), m);
    Image shot = draw();
    const Color aro = en(shot, {2.4f, 0.0f, 0.0f});
    const Color centro = en(shot, {0.0f, 0.0f, 0.0f});
    // 5.2 m from the centre, past the 4 m radius though within the mesh's corner.
    const Color fuera = en(shot, {3.7f, 0.0f, 3.7f});  // in the square, off the disc
    EXPECT_GT(aro.r, 0.5f);
    EXPECT_GT(aro.r, aro.g + 0.2f);
    EXPECT_GT(aro.r, centro.r + 0.1f) << "the front outshines the fill";
    EXPECT_GT(centro.r, 0.02f) << "the inner fill";
    EXPECT_LT(brillo(fuera), 0.02f);
}

TEST_F(EfectosPantallaTest, WaveLiesOnTheGroundOnceHeightsArePublished) {
    prueba::Rejilla r;
    // 21 samples starting at -10 m, one per metre, reach +10 m and cover the whole 8 m plane.
    r.nx = r.nz = 21;
    r.ox = r.oz = -10.0f;
    r.altura = [](int, int) { return 3.0f; };
    auto m = Efectos::_material(Efectos::SH_ONDA, Color(1.0f, 0.2f, 0.1f));
    m->set_shader_parameter("t", 0.6);
    // Raised ground brings the ring nearer the camera, so it appears farther out and its old spot
    // looks inside it. With the fill left on, that spot could stay lit and hide the move.
    m->set_shader_parameter("relleno", 0.0);
    malla(PrimitiveMeshes::plane({8.0f, 8.0f}, 12, 12), m);
    const Vector3 aro{2.4f, 0.0f, 0.0f}, alzado{2.4f, 3.07f, 0.0f};
    Image llano = draw();
    prueba::terreno(r)->publicar_alturas();
    Image posado = draw();
    // The heights are shared by the whole process. Left in place, they would lift the waves of
    // later tests.
    tolvane::Terreno::cargar("", {10.0f, 10.0f})->publicar_alturas();  // draping off again
    EXPECT_GT(en(llano, aro).r, 0.5f);
    EXPECT_GT(en(posado, alzado).r, 0.5f) << "the ring rose onto the 3 m ground";
    EXPECT_LT(en(posado, aro).r, 0.5f * en(llano, aro).r);
}

TEST_F(EfectosPantallaTest, BeamIsBrightAlongItsCentreLine) {
    malla(PrimitiveMeshes::plane({0.8f, 6.0f}),
          Efectos::_material(Efectos::SH_HAZ, Color(0.2f, 0.4f, 1.0f)));
    Image shot = draw();
    const Color nucleo = en(shot, {0.0f, 0.0f, 1.0f});
    EXPECT_GT(brillo(nucleo), 2.0f) << "a white-hot core";
    EXPECT_GT(brillo(en(shot, {0.25f, 0.0f, 1.0f})), 0.1f) << "the halo";
    EXPECT_LT(brillo(en(shot, {0.8f, 0.0f, 1.0f})), 0.02f) << "beside the beam";
}

TEST_F(EfectosPantallaTest, OrbFacesTheCameraAtItsNodeScale) {
    // The square stands upright (facing +z): seen from above only a camera-facing one shows.
    auto orbe = Efectos::_orbe(1.0f, Color(1.0f, 1.0f, 1.0f));
    // The scene takes ownership; the raw pointer is kept to rescale the same orb between pictures.
    MeshInstance3D* o = static_cast<MeshInstance3D*>(escena->add_child(std::move(orbe)));
    Image uno = draw();
    EXPECT_GT(brillo(en(uno, {0.0f, 0.0f, 0.0f})), 2.0f);
    EXPECT_LT(brillo(en(uno, {1.6f, 0.0f, 0.0f})), 0.02f) << "nothing past its square";
    o->set_scale(Vector3(2.0f));
    Image dos = draw();
    // The same 1 m point is read in both pictures, so any gain comes from the scale alone.
    EXPECT_GT(brillo(en(dos, {1.0f, 0.0f, 0.0f})), brillo(en(uno, {1.0f, 0.0f, 0.0f})) + 0.3f)
        << "twice the scale, twice the glow's reach";
    o->set_scale(Vector3(0.0f));  // shrunk away: nothing drawn, no stray triangle
    Image nada = draw();
    EXPECT_LT(brillo(en(nada, {0.0f, 0.0f, 0.0f})), 0.02f);
}

TEST_F(EfectosPantallaTest, ParticleDotsKeepTheirScaleOnlyWithEscala) {
    auto nube = [&](bool escala) {
        // All twelve dots appear at once and, with no speed or gravity, stay piled on the origin.
        // A life of 5 s outlasts the 0.1 s step, so none has died when the picture is taken.
        Dictionary o{{"n", 12},
                     {"continuo", true},
                     {"explosivo", 1.0},
                     {"vida", 5.0},
                     {"vel", Array{0, 0}},
                     {"grav", Vector3(0.0f)},
                     {"tam", Array{0.1, 0.1}},
                     {"color", Color(1.0f, 0.3f, 0.1f)},
                     {"aditivo", false},
                     {"escala", escala}};
        CPUParticles3D* e = Efectos::_particulas(escena, {}, o);
        e->step(0.1f);
        return e;
    };
    for (bool escala : {false, true}) {
        CPUParticles3D* e = nube(escala);
        // Stops here if nothing was emitted, so that a dark picture isn't blamed on the material.
        ASSERT_EQ(e->get_alive_count(), 12);
        Image shot = draw();
        const Color c = en(shot, {0.0f, 0.0f, 0.0f});
        EXPECT_GT(c.r, 0.3f) << escala;
        EXPECT_GT(c.r, c.b + 0.2f) << escala;
        // Without escala every dot is a 1 m square whatever tam says; with it, 10 cm.
        const Color lado = en(shot, {0.3f, 0.0f, 0.0f});
        // 0.3 m lies between the two half widths, 0.5 m for the full square and 0.05 m for a 10 cm
        // dot, so this one sample tells them apart.
        if (escala)
            EXPECT_LT(brillo(lado), 0.02f);
        else
            EXPECT_GT(lado.r, 0.1f);
        // The large dots of the first pass would otherwise still cover the side sample that has to
        // be dark in the second.
        escena->remove_child(e);
    }
}
