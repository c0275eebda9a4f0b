// The zone environment on a headless tree: the lighting rules (dungeon darkness, touch
// reductions), the ground kinds, the portals' labels and the placeholder town. The zone maps are
// written into a folder of the test's own, which stands in for the packaged files.

#include "world/scene/entorno.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/3d/label_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/gfx/view_3d_settings.h"
#include "engine/io/paths.h"
#include "engine/platform/os.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/ambiente.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Environment;
using engine::LogCapture;
using engine::Vector3;
using tolvane::Entorno;
using tolvane::Terreno;

namespace {

// Tests build through montar(), which hands over `suelo` as it stands at the call, so a test
// changes the ground by assigning `suelo` first.
class EntornoTest : public prueba::EfectosFixture {
protected:
    void SetUp() override {
        EfectosFixture::SetUp();
        // The folder has to exist before mapa() writes: an ofstream creates no folders, and mapa()
        // doesn't check the stream, so the maps would silently be missing.
        std::filesystem::create_directories(res.path() / "mapas");
        mapa("abismal", R"({"abismo": {"tipo": "sima"}, "ambiente": "mina"})");
        mapa("minera", R"({"ambiente": "mina"})");
        mapa("otonal", R"({"hojas_caen": true, "nieve_cae": true})");
        // Zones named in the tests but not written above, such as "sin_mapa" or "aldea", have no
        // map here and take the placeholder path.
        engine::Paths::set_res_root(res.path());
        // These settings are static and outlive a test, so they are cleared on both sides:
        // montar() can change them, as the touch cases show.
        engine::View3DSettings::set({});
    }
    void TearDown() override {
        engine::View3DSettings::set({});
        EfectosFixture::TearDown();
    }
    void mapa(const std::string& zona, const std::string& texto) {
        // The stream is a temporary: it is flushed and closed at the end of the statement, so the
        // map can be read straight away.
        std::ofstream(res.path() / "mapas" / (zona + ".json")) << texto;
    }
    Entorno::Resultado montar(const Dictionary& zona, Entorno::Opciones op = {}) {
        return Entorno::montar(*escena, zona, suelo, op);
    }

    test_support::TempDir res;
    // No terrain name gives flat ground of 80 by 80, so x and z run from -40 to 40; the town test
    // counts on that.
    std::shared_ptr<Terreno> suelo = Terreno::cargar("", {80.0f, 80.0f});
};

// A small hilly terrain: the height mesh, not the plane.
std::shared_ptr<Terreno> colinas() {
    prueba::Rejilla r;
    r.nx = r.nz = 9;
    // Nine samples 2 apart from -8 reach -8 + 8 * 2 = 8, so the hills are centred on the origin
    // and the portals below stand on them.
    r.celda = 2.0f;
    r.ox = r.oz = -8.0f;
    // The slopes along x and z differ, so a height read with the two axes swapped would not match.
    r.altura = [](int i, int k) { return 0.3f * float(i) + 0.2f * float(k); };
    return prueba::terreno(r);
}

// Null when the surface has some other kind of material. The pointer doesn't own the material: use
// it only while the node keeps it.
engine::ShaderMaterial* material_suelo(const engine::MeshInstance3D* n) {
    return dynamic_cast<engine::ShaderMaterial*>(n->get_active_material(0).get());
}

}  // namespace

TEST_F(EntornoTest, DungeonDarknessOnlyWithoutAnAbyss) {
    // What the preset alone gives, to tell it from the darkness laid over it.
    Environment preset;
    engine::DirectionalLight3D sol_preset;
    // The base goes first and the preset over it. Calling the real functions keeps the expected
    // values right when the preset is retuned.
    Entorno::entorno_base(preset, sol_preset, {});
    tolvane::Ambiente::mina(preset, sol_preset);

    struct Caso {
        const char* zona;
        const char* kind;
        bool oscuro;
    };
    // Each false case differs from the dark one in a single condition: "abismal" is a dungeon with
    // the same mood but has an abyss, and the last has the same map but is no dungeon.
    for (const Caso& c : {Caso{"abismal", "mazmorra", false}, Caso{"minera", "mazmorra", true},
                          Caso{"minera", "campo", false}}) {
        SCOPED_TRACE(std::string(c.zona) + " " + c.kind);
        empezar({});
        // Set again after each empezar(), so that montar() finds the maps of the test's own
        // folder.
        engine::Paths::set_res_root(res.path());
        auto r = montar(Dictionary{{"zone", c.zona}, {"kind", c.kind}});
        // Both are dereferenced below, so the case stops here if either is missing.
        ASSERT_TRUE(r.entorno && r.sol);
        const Environment& e = *r.entorno->get_environment();
        EXPECT_EQ(r.abismo != nullptr, std::string(c.zona) == "abismal");
        if (c.oscuro) {
            // Background and ambient light both come from plain colours and reflections are off,
            // so no sky lights the dungeon. The numbers are written out because they belong to the
            // darkness and not to the preset.
            EXPECT_EQ(e.background_mode, Environment::BG_COLOR);
            EXPECT_EQ(e.background_color, Color(0.02f, 0.02f, 0.025f));
            EXPECT_EQ(e.ambient_light_source, Environment::AMBIENT_COLOR);
            EXPECT_EQ(e.ambient_light_color, Color(0.6f, 0.65f, 0.75f));
            EXPECT_FLOAT_EQ(e.ambient_light_energy, 0.18f);
            EXPECT_EQ(e.reflected_light_source, Environment::REFLECTION_DISABLED);
            EXPECT_EQ(e.fog_light_color, Color(0.03f, 0.02f, 0.02f));
            EXPECT_FLOAT_EQ(e.fog_density, 0.02f);
            EXPECT_FLOAT_EQ(r.sol->energy, 0.25f);
        } else {
            EXPECT_EQ(e.background_color, preset.background_color);
            EXPECT_EQ(e.ambient_light_color, preset.ambient_light_color);
            EXPECT_FLOAT_EQ(e.ambient_light_energy, preset.ambient_light_energy);
            EXPECT_FLOAT_EQ(e.fog_density, preset.fog_density);
            EXPECT_FLOAT_EQ(r.sol->energy, sol_preset.energy);
        }
        // Shows that the map was really read; without it, the cases would not be testing the mood
        // and the abyss.
        EXPECT_FALSE(r.mapa.empty());
        EXPECT_EQ(r.ciudad, nullptr) << "a zone with a map has no placeholder town";
    }
}

TEST_F(EntornoTest, TouchAndPhoneBuildsDrawLess) {
    struct Caso {
        Entorno::Opciones op;
        bool extras;  // glow and ambient occlusion
        float sombra;
        int muestras;
        float escala;
    };
    // Touch alone drops the extras and the multisampling and shortens the shadows from 80 to 35.
    // The phone build adds just the lower render scale, 0.8.
    for (const Caso& c :
         {Caso{{false, false}, true, 80.0f, 4, 1.0f}, Caso{{true, false}, false, 35.0f, 0, 1.0f},
          Caso{{true, true}, false, 35.0f, 0, 0.8f}}) {
        // Gives 0, 1 and 3 for the three cases.
        SCOPED_TRACE(c.op.tactil + 2 * c.op.movil);
        // Put back before each case, or the reductions of the one before would carry over. The
        // first case also shows that a desktop build leaves the player's choice of 4 samples
        // alone.
        engine::View3DSettings::set({4, 1.0f});  // what the options screen chose
        auto r = montar(Dictionary{{"zone", "sin_mapa"}}, c.op);
        const Environment& e = *r.entorno->get_environment();
        EXPECT_EQ(e.glow_enabled, c.extras);
        EXPECT_EQ(e.ssao_enabled, c.extras);
        EXPECT_TRUE(e.fog_enabled);
        EXPECT_FLOAT_EQ(r.sol->shadow_max_distance, c.sombra);
        EXPECT_EQ(engine::View3DSettings::get().msaa_samples, c.muestras);
        EXPECT_FLOAT_EQ(engine::View3DSettings::get().render_scale, c.escala);
        // queue_free() puts the deletion off, so a step follows it before the next case builds its
        // own environment and sun under the same scene.
        r.entorno->queue_free();
        r.sol->queue_free();
        paso();
    }
}

TEST_F(EntornoTest, OptionsFollowTheCommandLineAndTheBuild) {
    struct Caso {
        std::vector<std::string> opts;
        bool movil_build;
        bool tactil, movil;
    };
    // The argument turns on touch alone, while a mobile build turns on both without any argument.
    for (const Caso& c : {Caso{{}, false, false, false}, Caso{{"--tactil"}, false, true, false},
                          Caso{{}, true, true, true}}) {
        SCOPED_TRACE(int(c.opts.size()) + 2 * c.movil_build);
        empezar(c.opts);
        engine::OS::set_feature("mobile", c.movil_build);
        const Entorno::Opciones op = Entorno::Opciones::del_juego();
        EXPECT_EQ(op.tactil, c.tactil);
        EXPECT_EQ(op.movil, c.movil);
        // Features are static too. The checks above are EXPECTs, which don't leave the loop, so
        // this line is reached even when one fails.
        engine::OS::reset_features();
    }
}

TEST_F(EntornoTest, GroundKindPicksPlaneOrHeightMesh) {
    struct Caso {
        const char* ground;
        bool colinas;
        bool plano;
        bool oscuro;
    };
    // "losa" and "forja" stay a plane even over hills, "hierba" follows the heights, and flat
    // terrain without a kind gets the plane.
    for (const Caso& c : {Caso{"losa", true, true, false}, Caso{"forja", true, true, true},
                          Caso{"hierba", true, false, false}, Caso{"", false, true, false}}) {
        SCOPED_TRACE(std::string(c.ground) + (c.colinas ? " on hills" : " on flat ground"));
        empezar({});
        engine::Paths::set_res_root(res.path());
        // Must come before montar(), which passes on whatever terrain is held at that moment.
        suelo = c.colinas ? colinas() : Terreno::cargar("", {80.0f, 80.0f});
        auto r = montar(Dictionary{{"zone", "minera"}, {"ground", c.ground}});
        ASSERT_NE(r.suelo, nullptr);
        EXPECT_EQ(r.suelo->get_parent(), escena);
        auto* m = material_suelo(r.suelo);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->get_shader_parameter("plano").to_bool(), c.plano);
        if (c.plano) {
            // The slab colour must equal this dark one for "forja" and differ from it for the
            // other planes. It isn't compared for the height mesh.
            EXPECT_EQ(m->get_shader_parameter("losa").to_color() == Color(0.16f, 0.12f, 0.11f),
                      c.oscuro);
        }
    }
}

TEST_F(EntornoTest, PortalsStandOnTheGroundWithTheirLabels) {
    suelo = colinas();
    // The name is preferred for the label, then the destination; a closed portal loses the arrow
    // and a portal with neither keeps a bare arrow. The last two have a text for a coordinate and
    // no position at all.
    Array portales{
        Dictionary{{"pos", Array{1.0, 2.0}}, {"to", "bosque"}, {"name", "Bosque Hondo"}},
        Dictionary{{"pos", Array{-3, 4}}, {"to", "helada"}},
        Dictionary{{"pos", Array{0, 0}}, {"closed", true}, {"to", "grieta"}},
        Dictionary{{"pos", Array{5.0, -5.0}}},
        Dictionary{{"pos", Array{"x", 1}}, {"to", "mala"}},
        Dictionary{{"to", "sin_pos"}},
    };
    LogCapture log;
    auto r = montar(Dictionary{{"zone", "minera"}, {"portals", portales}});
    ASSERT_EQ(r.portales.size(), 4u) << "the two without a usable position are left out";
    // One warning for each portal left out; the missing destination gives none.
    EXPECT_EQ(log.warnings().size(), 2u);
    const char* rotulos[] = {"→ Bosque Hondo", "→ helada", "grieta (cerrado)", "→ "};
    // Only x and z are compared with these; the expected height is asked of the terrain at that
    // point.
    const Vector3 donde[] = {{1, 0, 2}, {-3, 0, 4}, {0, 0, 0}, {5, 0, -5}};
    for (size_t i = 0; i < r.portales.size(); ++i) {
        auto* rotulo = r.portales[i]->get_node_or_null<engine::Label3D>("Rotulo");
        ASSERT_NE(rotulo, nullptr);
        EXPECT_EQ(rotulo->text, rotulos[i]);
        const Vector3 p = r.portales[i]->get_global_position();
        EXPECT_FLOAT_EQ(p.x, donde[i].x);
        EXPECT_FLOAT_EQ(p.z, donde[i].z);
        EXPECT_FLOAT_EQ(p.y, float(suelo->altura(p.x, p.z)));
    }
}

TEST_F(EntornoTest, PlaceholderTownIsFixedPerZoneAndKeepsItsClearings) {
    // Builds the zone from a fresh start and returns each piece's position and scale, so two runs
    // can agree only if the layout is repeatable.
    auto disposicion = [&](const std::string& zona) {
        empezar({});
        engine::Paths::set_res_root(res.path());
        auto r = montar(Dictionary{{"zone", zona}});
        EXPECT_NE(r.ciudad, nullptr);
        std::vector<std::pair<Vector3, Vector3>> piezas;
        // ASSERT can't be used in a lambda that returns a value. The empty list returned here
        // makes the ASSERT on `a` fail instead.
        if (!r.ciudad) return piezas;
        for (engine::Node* n : r.ciudad->get_children()) {
            auto* m = n->as<engine::MeshInstance3D>();
            piezas.emplace_back(m->get_position(), m->get_scale());
        }
        return piezas;
    };
    const auto a = disposicion("aldea"), b = disposicion("aldea"), otra = disposicion("villa");
    ASSERT_FALSE(a.empty());
    EXPECT_LT(a.size(), size_t(Entorno::INTENTOS_CIUDAD)) << "some attempts fall in a clearing";
    EXPECT_EQ(a, b);
    EXPECT_NE(a, otra);
    for (const auto& [p, s] : a) {
        EXPECT_GE(std::hypot(p.x, p.z), Entorno::CLARO_ORIGEN);
        // Distance to the second clearing's centre at (0, -30): a piece at (3, -26) is hypot(3, 4)
        // = 5 away from it.
        EXPECT_GE(std::hypot(p.x, p.z + 30.0f), Entorno::CLARO_SALIDA);
        EXPECT_LE(std::abs(p.x), 40.0f);
        EXPECT_LE(std::abs(p.z), 40.0f);
        // The shapes are scaled about their centre, so one 3 high has its centre at 1.5 and its
        // foot at 0.
        EXPECT_FLOAT_EQ(p.y, s.y * 0.5f) << "stands on the ground";
        EXPECT_GE(s.y, 1.0f);
        EXPECT_LE(s.y, 6.0f);
    }
}

TEST_F(EntornoTest, TheMapsWeatherIsHandedBack) {
    auto r = montar(Dictionary{{"zone", "otonal"}});
    ASSERT_NE(r.caida, nullptr);
    EXPECT_EQ(r.caida->get_name(), "Caida");
    EXPECT_EQ(r.caida->get_parent(), escena);
    // The map asks for both leaves and snow, hence two emitters; `caida` is the first of them.
    ASSERT_EQ(r.caidas.size(), 2u) << "the frame's follow moves every falling emitter";
    EXPECT_EQ(r.caidas[0].get(), r.caida);
}

TEST_F(EntornoTest, NoTownOnHillsAndNoGroundWithoutTerrain) {
    suelo = colinas();
    auto r = montar(Dictionary{{"zone", "sin_mapa"}});
    EXPECT_EQ(r.ciudad, nullptr);
    EXPECT_TRUE(r.mapa.empty());
    EXPECT_EQ(r.caida, nullptr);

    // Without terrain the sun is still built, but neither ground nor town. The capture starts
    // after the first montar(), so only this one's warning is counted.
    suelo.reset();
    LogCapture log;
    auto s = montar(Dictionary{{"zone", "minera"}});
    EXPECT_EQ(s.suelo, nullptr);
    EXPECT_EQ(s.ciudad, nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(s.sol, nullptr);
}
