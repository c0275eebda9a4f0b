/*
 * Lays water over a small sloping heightfield and reads back the mesh, the position and the shader
 * parameters. Agua::montar builds a level surface from the map's keys and leaves its material in
 * Agua::ultimo, which Agua::alerta then raises and lowers as a tide; Agua::lamina lays separate
 * sheets that the tide does not touch. The last sea is shared between calls, so the tide tests run
 * on a manual clock and forget it before and after each test. The remaining tests cover which
 * grounds get water, how bad values fall back to defaults, and the published height texture.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/3d/standard_material_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gfx/shader_globals.h"
#include "engine/scene/scene_tree.h"
#include "terreno_prueba.h"
#include "world/scenery/agua.h"
#include "world/scenery/efectos.h"
#include "world/scenery/malla_suelo.h"

using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Node3D;
using engine::ShaderMaterial;
using engine::Variant;
using tolvane::Agua;
using tolvane::MallaSuelo;

namespace {

// A 41 x 21-vertex grid of 2 m cells from (-40, -10): 80 m by 40 m, a slope from -4 to +4 m.
std::shared_ptr<tolvane::Terreno> rampa() {
    prueba::Rejilla r;
    r.nx = 41;
    r.nz = 21;
    r.celda = 2.0f;
    r.ox = -40.0f;
    r.oz = -10.0f;
    // Height depends on x alone: column 0 is at -4, column 20 at 0 and column 40 at +4. Water at
    // level 2 therefore meets the ground at column 30, where x is 20.
    r.altura = [](int i, int) { return -4.0f + 0.2f * float(i); };
    return prueba::terreno(r);
}

// Gives null when the override is some other kind of material. The node keeps ownership, so the
// pointer must not outlive it.
ShaderMaterial* material_de(const engine::MeshInstance3D& n) {
    return dynamic_cast<ShaderMaterial*>(n.get_material_override().get());
}

double param(const engine::MeshInstance3D& n, const char* nombre) {
    return material_de(n)->get_shader_parameter(nombre).to_float();
}

// Facing up: the front of a triangle wound as the ground's (clockwise seen from above).
bool mira_arriba(const engine::MeshArrays& a) {
    for (size_t j = 0; j + 2 < a.indices.size(); j += 3) {
        auto p0 = a.positions[a.indices[j]], p1 = a.positions[a.indices[j + 1]],
             p2 = a.positions[a.indices[j + 2]];
        // The operands are swapped against the usual order to match the clockwise winding. For (0,
        // 0), (4, 0), (4, 4) in x and z the y of the product is 4 x 4 - 4 x 0 = 16, which is up.
        // Zero is refused too, so a triangle without area fails.
        if (glm::cross(p2 - p0, p1 - p0).y <= 0.0f) return false;
    }
    // A mesh without triangles would pass the loop untouched, so it has to be turned down here.
    return !a.indices.empty();
}

}  // namespace

TEST(Agua, SurfaceCoversTheGridWithItsRimAndTheSeaBeyond) {
    auto t = rampa();
    struct Caso {
        const char* nombre;
        Dictionary mapa;
        bool movil;
        // Expected edges in world units, then the cell size. The lake reaches 70 past the grid on
        // all four sides: -40 - 70 = -110 and 30 + 70 = 100. With a mar key the surface goes on to
        // 390 past the grid at high x and 230 at both ends of z, while the low x edge stays put.
        float x0, x1, z0, z1, paso;
    };
    // Grid: x -40..40, z -10..30.
    const Caso casos[] = {
        {"lake", Dictionary{{"agua", 2.0}}, false, -110, 110, -80, 100, 3},
        {"sea", Dictionary{{"agua", 2.0}, {"mar", Dictionary{}}}, false, -110, 430, -240, 260, 3},
        {"touch", Dictionary{{"agua", 2.0}}, true, -110, 110, -80, 100, 6},
    };
    for (const Caso& c : casos) {
        Node3D padre("Suelo");
        // The node belongs to padre, which is made anew for each case, so the returned pointer is
        // good until the end of the loop body.
        auto* agua = Agua::montar(padre, *t, c.mapa, c.movil);
        ASSERT_TRUE(agua) << c.nombre;
        EXPECT_EQ(agua->get_name(), "Agua");
        EXPECT_EQ(agua->get_parent(), &padre);
        EXPECT_FALSE(agua->get_cast_shadows());
        auto box = agua->get_mesh()->get_aabb();
        const auto pos = agua->get_position();
        EXPECT_FLOAT_EQ(pos.y, 2.0f) << c.nombre;
        // The box is local to the mesh, so the node's position is added before comparing. The
        // check holds wherever the builder puts the node's origin.
        EXPECT_NEAR(pos.x + box.position.x, c.x0, 1e-3) << c.nombre;
        EXPECT_NEAR(pos.x + box.position.x + box.size.x, c.x1, 1e-3) << c.nombre;
        EXPECT_NEAR(pos.z + box.position.z, c.z0, 1e-3) << c.nombre;
        EXPECT_NEAR(pos.z + box.position.z + box.size.z, c.z1, 1e-3) << c.nombre;
        // int(side / step) cuts across each axis: one more column of vertices than cuts + 1.
        const int cx = int((c.x1 - c.x0) / c.paso), cz = int((c.z1 - c.z0) / c.paso);
        // For the lake, 220 / 3 gives 73 cuts and 180 / 3 gives 60, so 75 x 62 = 4650 vertices. In
        // touch mode the step of 6 gives 36 and 30 cuts, so 38 x 32 = 1216.
        EXPECT_EQ(agua->get_mesh()->get_surface(0).arrays.positions.size(),
                  size_t(cx + 2) * size_t(cz + 2))
            << c.nombre;
        EXPECT_EQ(param(*agua, "nivel"), 2.0);
        // Every call to montar replaces the last sea, so ultimo must follow the surface just laid
        // and not the one of the previous case.
        EXPECT_EQ(Agua::ultimo().get(), material_de(*agua)) << c.nombre;
        auto* m = material_de(*agua);
        EXPECT_TRUE(m->transparent);
        // Depth is tested but not written, so transparent things drawn after the water are not
        // hidden by it.
        EXPECT_FALSE(m->depth_write);
        EXPECT_EQ(m->get_shader().get(), Agua::shader().get()) << "one shared program";
    }
}

TEST(Agua, PresetThenTheMapsOverrides) {
    auto t = rampa();
    struct Caso {
        Dictionary mapa;
        double hondo, espuma_prof, brillo, opaco_min, lava;
        Color orilla;
    };
    const Color orilla_def(0.03f, 0.36f, 0.45f), cienaga(0.07f, 0.17f, 0.15f);
    // Values are layered: defaults first, then the preset, then the map's own keys. In the third
    // row cienaga would set hondo to 1.2, but the map's 5 wins while the preset's shore colour
    // stays. A tone that is not known, mar_rojo, leaves all the defaults, and lava changes only
    // its own flag among these values.
    const Caso casos[] = {
        {Dictionary{}, 3.0, 0.55, 0.0, 0.5, 0.0, orilla_def},
        {Dictionary{{"agua_tono", "cienaga"}}, 1.2, 0.55, 0.0, 0.5, 0.0, cienaga},
        {Dictionary{{"agua_tono", "cienaga"}, {"hondo", 5}, {"espuma_prof", 0.3}}, 5.0, 0.3, 0.0,
         0.5, 0.0, cienaga},
        {Dictionary{{"agua_tono", "templo"}}, 3.0, 0.55, 0.22, 0.86, 0.0, {0.0f, 0.4f, 0.52f}},
        {Dictionary{{"agua_tono", "lava"}}, 3.0, 0.55, 0.0, 0.5, 1.0, orilla_def},
        {Dictionary{{"agua_tono", "mar_rojo"}}, 3.0, 0.55, 0.0, 0.5, 0.0, orilla_def},
    };
    for (const Caso& c : casos) {
        Node3D padre("Suelo");
        auto* agua = Agua::montar(padre, *t, c.mapa, false);
        // The dash stands for a map without a tone, so a failure in the first row still prints a
        // label.
        const std::string tono = c.mapa.get("agua_tono", "-").to_string();
        EXPECT_DOUBLE_EQ(param(*agua, "hondo"), c.hondo) << tono;
        EXPECT_DOUBLE_EQ(param(*agua, "espuma_prof"), c.espuma_prof) << tono;
        EXPECT_NEAR(param(*agua, "brillo"), c.brillo, 1e-6) << tono;
        EXPECT_NEAR(param(*agua, "opaco_min"), c.opaco_min, 1e-6) << tono;
        EXPECT_EQ(param(*agua, "lava"), c.lava) << tono;
        EXPECT_EQ(material_de(*agua)->get_shader_parameter("orilla_col").to_color(), c.orilla)
            << tono;
        EXPECT_EQ(param(*agua, "nivel"), 0.0) << "no agua key: level 0";
    }
}

TEST(Agua, OnlyTheFirstEightPoolsAreUsed) {
    auto t = rampa();
    Array diez;
    // Pool i is (i, -i, 1 + i), different for every index, so the slots show which pools were kept
    // and in which order.
    for (int i = 0; i < 10; ++i) diez.push_back(Array{i, -i, 1 + i});
    Node3D padre("Suelo");
    auto* agua = Agua::montar(padre, *t, Dictionary{{"agua_violeta", diez}}, false);
    auto* m = material_de(*agua);
    EXPECT_EQ(m->get_shader_parameter("n_violeta").to_int(), 8);
    Array slots = m->get_shader_parameter("violeta").to_array();
    ASSERT_EQ(slots.size(), size_t(8));
    // Index 7 is the eighth and last pool kept: (7, -7, 8) with a fourth component of 0. The map's
    // integers arrive as floating-point numbers, and the comparison expects them that way.
    EXPECT_EQ(slots[7], Variant(Array{7.0, -7.0, 8.0, 0.0}));

    Array tres{Array{1, 2, 3}, Array{4, 5, 6}, Array{7, 8, 9}};
    auto* pocas = Agua::montar(padre, *t, Dictionary{{"agua_violeta", tres}}, false);
    slots = material_de(*pocas)->get_shader_parameter("violeta").to_array();
    EXPECT_EQ(material_de(*pocas)->get_shader_parameter("n_violeta").to_int(), 3);
    EXPECT_EQ(slots[2], Variant(Array{7.0, 8.0, 9.0, 0.0}));
    // The array keeps its eight slots however few pools there are; n_violeta tells how many of
    // them count, and the others must be zero rather than remains of the ten-pool sea before.
    EXPECT_EQ(slots[3], Variant(Array{0.0, 0.0, 0.0, 0.0})) << "the rest are zeros";

    auto* ninguna = Agua::montar(padre, *t, Dictionary{{"agua_violeta", Array{}}}, false);
    EXPECT_EQ(material_de(*ninguna)->get_shader_parameter("n_violeta").to_int(), 0);
}

// Drives the tide by hand. Clock and tree move together in fixed steps, and _t counts the seconds
// since the first frame, so that a test can name a moment instead of waiting for it.
class Marea : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        // The last sea outlives a test, so one left by an earlier test would give alerta something
        // to move in a test that expects none.
        Agua::_olvidar();
    }
    void TearDown() override {
        Agua::_olvidar();
        engine::Clock::use_real();
    }
    // Frames of 50 ms up to `hasta` seconds after the first one.
    void hasta(double s) {
        // Adding 0.05 again and again does not land exactly on s. Without the small margin a sum
        // just short of the target would run one frame too many.
        while (_t < s - 1e-9) {
            // The clock moves first, so that the frame already sees the new time, and by the same
            // 0.05 that the frame receives.
            engine::Clock::advance(0.05);
            _tree.frame(0.05);
            _t += 0.05;
        }
    }
    static double alerta(const ShaderMaterial& m) {
        return m.get_shader_parameter("alerta").to_float();
    }
    engine::SceneTree _tree;
    double _t = 0.0;
};

TEST_F(Marea, RisesHoldsAndFalls) {
    auto t = rampa();
    auto* zona = _tree.root()->add_child<Node3D>("Zona");
    Agua::montar(*zona, *t, Dictionary{{"agua", 1.0}}, false);
    // Holding the shared pointer keeps the material readable through both tides.
    auto m = Agua::ultimo();
    _tree.frame(0.0);  // the tween runs from the frame after the call
    struct Punto {
        // With dura 3 the rise ends at 2.4, the hold at 3.6 and the fall at 5.1, so 1.2 and 4.35
        // are the halfway points. With dura 0 the fall runs from 0.6 to 2.1 and is halfway at
        // 1.35. The last point of the second row is repeated only to fill the five columns.
        double dura, t, alerta;
    };
    // dura 3: rise 2.4 s, hold 1.2 s, fall 1.5 s; dura 0: no rise, hold 0.6 s, fall 1.5 s.
    const Punto puntos[][5] = {
        {{3, 1.2, 0.5}, {3, 2.45, 1.0}, {3, 3.55, 1.0}, {3, 4.35, 0.5}, {3, 5.2, 0.0}},
        {{0, 0.05, 1.0}, {0, 0.55, 1.0}, {0, 1.35, 0.5}, {0, 2.2, 0.0}, {0, 2.2, 0.0}},
    };
    for (const auto& fila : puntos) {
        Agua::alerta(fila[0].dura);
        // The second tide starts on the same material after the first has ended, at 5.2 against
        // 5.1, so each row begins from calm water.
        const double inicio = _t;
        for (const Punto& p : fila) {
            hasta(inicio + p.t);
            // Samples fall on 50 ms frames, and over the 1.5 s fall one frame moves the value by
            // about 0.033 on average, so the tolerance is roughly one frame wide.
            EXPECT_NEAR(alerta(*m), p.alerta, 0.04) << "dura " << p.dura << " at " << p.t;
        }
    }
}

TEST_F(Marea, DoesNothingBeforeAnySeaAndEndsOnTheOldSeaAfterTheZoneGoes) {
    engine::LogCapture log;
    Agua::alerta(3.0);  // no sea laid yet
    hasta(1.0);
    EXPECT_TRUE(log.warnings().empty());

    auto t = rampa();
    auto* vieja = _tree.root()->add_child<Node3D>("Vieja");
    Agua::montar(*vieja, *t, Dictionary{{"agua", 1.0}}, false);
    // A weak pointer does not keep the material alive, so expired() tells when the last owner has
    // let go. A shared one here would make the final check fail every time.
    std::weak_ptr<ShaderMaterial> material = Agua::ultimo();
    Agua::alerta(3.0);
    const double inicio = _t;
    hasta(inicio + 2.0);
    EXPECT_GT(alerta(*material.lock()), 0.7);
    // The zone goes mid-tide and the next one has its own sea.
    vieja->queue_free();
    auto* nueva = _tree.root()->add_child<Node3D>("Nueva");
    // From here ultimo points to the new sea. The old node goes during the next frames, which
    // leaves the running tide as the one holding the old material.
    Agua::montar(*nueva, *t, Dictionary{{"agua", 1.0}}, false);
    // 4.35 s after the start is halfway down the fall, 3.6 + 0.75, which is where the 0.5 below
    // comes from.
    hasta(inicio + 4.35);
    ASSERT_FALSE(material.expired()) << "the running tide keeps its material";
    EXPECT_NEAR(alerta(*material.lock()), 0.5, 0.05) << "still falling on the old material";
    EXPECT_EQ(alerta(*Agua::ultimo()), 0.0) << "the new sea is calm";
    hasta(inicio + 5.5);
    EXPECT_TRUE(material.expired()) << "released once the tide is over";
}

TEST(MallaSueloAgua, WaterOnlyUnderAHeightfieldGround) {
    auto t = rampa();
    auto plano = tolvane::Terreno::cargar("", {40.0f, 30.0f});
    // The same map serves the paved and the flat case, so those two show that the agua key is not
    // enough by itself: the ground must be a heightfield without paving.
    const Dictionary con_agua{{"agua", 1.5}, {"falda", true}};
    struct Caso {
        const char* nombre;
        tolvane::Terreno& terreno;
        bool losas;
        Dictionary mapa;
        bool agua;
    };
    const Caso casos[] = {
        {"heightfield", *t, false, con_agua, true},
        {"heightfield, no agua", *t, false, Dictionary{{"falda", true}}, false},
        {"paved", *t, true, con_agua, false},
        {"flat", *plano, false, con_agua, false},
    };
    for (const Caso& c : casos) {
        auto nodo = MallaSuelo::malla(c.terreno, c.losas, false, c.mapa);
        auto* agua = dynamic_cast<engine::MeshInstance3D*>(nodo->get_node_or_null("Agua"));
        EXPECT_EQ(agua != nullptr, c.agua) << c.nombre;
        // The remaining checks are about the water itself, so cases that rightly have none stop
        // here.
        if (!agua) continue;
        EXPECT_FLOAT_EQ(agua->get_position().y, 1.5f);
        // Layer 1 only: ground decals never paint the water.
        EXPECT_EQ(agua->get_layers(), engine::layer_bit(1));
        EXPECT_TRUE(nodo->get_node_or_null("Falda")) << "water and skirt side by side";
    }
}

TEST(Agua, SheetsOfWaterAndLava) {
    Node3D padre("Zona");
    // The border is a list of (x, z) corners in order, here a square of side 4; the height comes
    // from the record's own y and not from the corners.
    const Array cuadro{Array{0, 0}, Array{4, 0}, Array{4, 4}, Array{0, 4}};
    const Dictionary hoja{{"borde", cuadro}, {"y", -3.5}};
    auto* lava = Agua::lamina(padre, hoja, Dictionary{{"agua_tono", "lava"}});
    ASSERT_TRUE(lava);
    EXPECT_FLOAT_EQ(lava->get_position().y, -3.5f);
    EXPECT_EQ(param(*lava, "lava"), 1.0);
    EXPECT_EQ(param(*lava, "nivel"), -3.5);
    EXPECT_TRUE(mira_arriba(lava->get_mesh()->get_surface(0).arrays));
    EXPECT_FALSE(lava->get_cast_shadows());
    EXPECT_NE(Agua::ultimo().get(), material_de(*lava)) << "the tide never moves a sheet";

    // A tone preset that would recolour a sea does not recolour a sheet: cienaga leaves the
    // default shore colour, and only lava among the tones tried here has an effect.
    auto* agua = Agua::lamina(padre, hoja, Dictionary{{"agua_tono", "cienaga"}});
    ASSERT_TRUE(agua);
    EXPECT_EQ(param(*agua, "lava"), 0.0);
    EXPECT_EQ(material_de(*agua)->get_shader_parameter("orilla_col").to_color(),
              Color(0.03f, 0.36f, 0.45f))
        << "sheets take no preset colours";

    const int hijos = padre.get_child_count();
    // Two points enclose no area, so the result is null and the child count must not change: no
    // empty node is left behind.
    EXPECT_FALSE(Agua::lamina(padre, Dictionary{{"borde", Array{Array{0, 0}, Array{4, 0}}}}, {}));
    EXPECT_EQ(padre.get_child_count(), hijos) << "two points lay nothing";
}

TEST(Agua, BadInputWarnsNamingTheKeyAndTakesTheDefault) {
    auto t = rampa();
    struct Caso {
        const char* nombre;
        Dictionary mapa;
        const char* aviso;
        const char* parametro;
        double valor;
    };
    // Each warning names the key and each value is the default that replaces it. The short pool is
    // different: it warns but keeps its place, so n_violeta is still 2 and not 1.
    const Caso casos[] = {
        {"agua text", Dictionary{{"agua", "dos"}}, "agua no es un número finito; se usa 0", "nivel",
         0.0},
        {"agua NaN", Dictionary{{"agua", NAN}}, "agua no es un número finito; se usa 0", "nivel",
         0.0},
        {"hondo inf", Dictionary{{"hondo", INFINITY}}, "hondo no es un número finito; se usa 3",
         "hondo", 3.0},
        {"short pool", Dictionary{{"agua_violeta", Array{Array{1, 2}, Array{3, 4, 5}}}},
         "agua_violeta", "n_violeta", 2.0},
    };
    for (const Caso& c : casos) {
        Node3D padre("Suelo");
        engine::LogCapture log;
        auto* agua = Agua::montar(padre, *t, c.mapa, false);
        ASSERT_TRUE(agua) << c.nombre;
        EXPECT_TRUE(log.contains(c.aviso)) << c.nombre;
        EXPECT_EQ(param(*agua, c.parametro), c.valor) << c.nombre;
        // The level also sets the node's height, so a NaN that slipped past the check would show
        // in the position even with the parameter right.
        EXPECT_TRUE(std::isfinite(agua->get_position().y)) << c.nombre;
    }

    struct Hoja {
        const char* nombre;
        Variant rec;
        const char* aviso;
        bool puesta;
    };
    const Array cuadro{Array{0, 0}, Array{4, 0}, Array{4, 4}, Array{0, 4}};
    // What is wrong decides the outcome. A bad y falls back to 0 and the sheet is still laid,
    // while one bad point refuses the whole border instead of joining up the points that are left.
    const Hoja hojas[] = {
        {"y text", Dictionary{{"borde", cuadro}, {"y", "alto"}}, "y de lava_lamina", true},
        {"borde not a list", Dictionary{{"borde", "cuadro"}}, "no es una lista", false},
        {"point NaN", Dictionary{{"borde", Array{Array{0, 0}, Array{NAN, 0}, Array{0, 4}}}},
         "Un punto del borde de lava_lamina", false},
        {"short point", Dictionary{{"borde", Array{Array{0, 0}, Array{4}, Array{0, 4}}}},
         "Un punto del borde de lava_lamina", false},
        {"not a map", Variant(3), "lava_lamina no es un mapa", false},
    };
    for (const Hoja& h : hojas) {
        Node3D padre("Zona");
        engine::LogCapture log;
        auto* lamina = Agua::lamina(padre, h.rec, {});
        EXPECT_EQ(lamina != nullptr, h.puesta) << h.nombre;
        EXPECT_TRUE(log.contains(h.aviso)) << h.nombre;
        if (lamina) {
            EXPECT_EQ(lamina->get_position().y, 0.0f) << h.nombre;
        }
    }
    Agua::_olvidar();
    // The last sea was forgotten just before, so even a duration that is not a number has nothing
    // to act on.
    Agua::alerta(NAN);  // nothing laid: silently nothing
}

TEST(MallaSueloAgua, AnAbyssLevelThatIsNoNumberCullsNothingAndWarns) {
    auto t = rampa();  // heights -4 to +4: an abyss at 0 would leave half the cells out
    // The count without an abyss is the reference. Since a level of 0 would drop about half the
    // ramp, equal counts below prove that the bad level was set aside and not read as 0.
    const size_t todas = MallaSuelo::_malla_alturas(*t, {}).indices.size();
    for (const Variant& nivel : {Variant(NAN), Variant("hondo"), Variant(INFINITY)}) {
        engine::LogCapture log;
        auto a =
            MallaSuelo::_malla_alturas(*t, Dictionary{{"abismo", Dictionary{{"nivel", nivel}}}});
        EXPECT_EQ(a.indices.size(), todas) << nivel.to_string();
        EXPECT_TRUE(log.contains("abismo.nivel no es un número finito")) << nivel.to_string();
    }
}

TEST(Agua, HeightsArePublishedFullWhereFiltered) {
    // The grid is a temporary, let go at the end of this line; what follows reads only the texture
    // left in the shader globals.
    rampa()->publicar_alturas();
    const auto* p = engine::ShaderGlobals::find(tolvane::Efectos::ALT_TEX);
    ASSERT_TRUE(p && p->texture);
    EXPECT_TRUE(p->texture->full_float_where_filterable);
    EXPECT_TRUE(p->texture->filter_linear);
}
