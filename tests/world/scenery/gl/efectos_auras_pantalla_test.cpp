// The light column, the bubble and the aura ring in a real window on black: each compiles and
// lights where it should (loose pixel checks, Mesa's software renderer under Xvfb).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "world/scenery/efectos.h"

using namespace engine;
using tolvane::Efectos;

namespace {

// Checks that three effect shaders build and that each lights the right parts of a simple mesh. A
// drawing test hangs its mesh in the fixture's scene through malla(), takes one picture and reads
// the brightness where chosen world points land in it. The pillar test first moves the camera to
// the side, while the others keep the fixture's own view. Several limits compare two points of one
// picture, so they don't depend on an absolute level.
class EfectosAurasPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override { abrir("efectos_auras"); }
    // The mesh gets no material of its own; the override puts the shader under test on it. The
    // scene keeps the node and the caller only borrows it.
    MeshInstance3D* malla(MeshArrays arrays, const char* codigo, Color color) {
        auto* m = escena->add_child<MeshInstance3D>("Malla");
        m->set_mesh(PrimitiveMeshes::mesh(std::move(arrays), nullptr, "prueba"));
        m->set_material_override(Efectos::_material(codigo, color));
        return m;
    }
};

}  // namespace

TEST_F(EfectosAurasPantallaTest, ProgramsBuild) {
    Render3D pass;
    for (const char* codigo : {Efectos::SH_PILAR, Efectos::SH_BURBUJA, Efectos::SH_ANILLO}) {
        // A new capture for each shader ties a warning to the program that raised it.
        // warnings()[0] is read only when the check fails, so an empty list is never indexed.
        LogCapture log;
        EXPECT_TRUE(pass.prepare(*Efectos::_material(codigo, Color(1, 1, 1))));
        EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
    }
}

TEST_F(EfectosAurasPantallaTest, PillarGlowsWhereItFacesTheViewerAndLowDown) {
    // Seen from the side: a column 9 m tall standing on the ground, radius 0.6 to 0.8 m.
    mirar({0.0f, 3.0f, 12.0f}, {0.0f, 3.0f, 0.0f});
    auto* m = malla(PrimitiveMeshes::cylinder(0.8f, 0.6f, 9.0f, 32, false), Efectos::SH_PILAR,
                    Color(1.0f, 0.8f, 0.3f, 0.9f));
    // Half the 9 m height, so the foot rests at y = 0 and 2.7 m is 30 % of the way up.
    m->set_position({0.0f, 4.5f, 0.0f});
    Image shot = draw();
    const float frente = brillo(en(shot, {0.0f, 2.7f, 0.65f}));
    EXPECT_GT(frente, 0.15f) << "the face toward the viewer, low on the column";
    EXPECT_LT(brillo(en(shot, {0.62f, 2.7f, 0.1f})), 0.5f * frente) << "no hard outline";
    EXPECT_LT(brillo(en(shot, {0.0f, 8.8f, 0.8f})), 0.5f * frente) << "it fades toward the top";
    EXPECT_LT(brillo(en(shot, {2.0f, 2.7f, 0.0f})), 0.02f) << "beside it";
}

TEST_F(EfectosAurasPantallaTest, BubbleGlowsAtItsRim) {
    malla(PrimitiveMeshes::sphere(1.3f), Efectos::SH_BURBUJA, Color(0.3f, 0.6f, 1.0f, 0.85f));
    Image shot = draw();
    const float medio = brillo(en(shot, {0.0f, 1.3f, 0.0f}));
    // On the sphere near its outline from above: sqrt(1.22² + 0.45²) is about 1.3, the radius.
    const float borde = brillo(en(shot, {1.22f, 0.45f, 0.0f}));
    EXPECT_GT(borde, medio + 0.2f);
    EXPECT_GT(medio, 0.0f) << "a faint glow even face on";
    EXPECT_LT(brillo(en(shot, {2.0f, 0.0f, 0.0f})), 0.02f);
}

TEST_F(EfectosAurasPantallaTest, AuraRingDrawsRimRunesAndAFaintFill) {
    // Radius 2: the square is 4 m on a side, r = 1 at 2 m.
    malla(PrimitiveMeshes::plane({4.0f, 4.0f}, 12, 12), Efectos::SH_ANILLO,
          Color(1.0f, 0.8f, 0.3f, 0.8f));
    Image shot = draw();
    const float aro = brillo(en(shot, {1.83f, 0.0f, 0.0f}));
    const float centro = brillo(en(shot, {0.0f, 0.0f, 0.0f}));
    EXPECT_GT(aro, centro + 0.3f);
    EXPECT_GT(centro, 0.02f) << "the fill";
    // 2.69 m from the centre, r = 1.34: outside the circle yet still on the mesh.
    EXPECT_LT(brillo(en(shot, {1.9f, 0.0f, 1.9f})), 0.02f) << "the square's corner";
    // The rune band: dashes and gaps around r = 0.71.
    float menor = 10.0f, mayor = 0.0f;
    // Steps of 7.5°, about 19 cm apart, meet both dashes and gaps wherever the pattern starts, so
    // only the extremes are compared.
    for (int i = 0; i < 48; ++i) {
        const float a = float(i) / 48.0f * 6.2831853f;
        const float b = brillo(en(shot, {1.42f * std::cos(a), 0.0f, 1.42f * std::sin(a)}));
        menor = std::min(menor, b);
        mayor = std::max(mayor, b);
    }
    EXPECT_GT(mayor, menor + 0.3f);
    EXPECT_LT(menor, 0.5f * mayor) << "between the dashes only the faint fill";
}
