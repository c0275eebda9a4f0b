// The zone map's props on a headless tree: chunks, touch thinning, the normalised box and the
// footprint, the finishes and the snow on shared veil materials, the smithy seam, fires, lights
// and the records and models that are left out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/3d/light_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "world/scenery/mapa.h"
#include "world/scenery/velo.h"

using engine::Array;
using engine::Dictionary;
using engine::MultiMeshInstance3D;
using engine::Node3D;
using engine::Vector3;
using tolvane::Mapa;

namespace {

Dictionary mapa_de(const char* json) {
    return Mapa::decodificar(json);
}

// The tests hand a map to montar, collect the multimesh nodes it made and read the result back
// from node names, instance transforms, custom data and materials.
class MapaMontarTest : public prueba::EfectosFixture {
protected:
    // Mapa::taller is a static hook that outlives the fixture, and two tests point it at lambdas
    // that write to their own statics. Clearing it keeps smithies mounted by a later test from
    // calling a stale hook.
    void TearDown() override {
        Mapa::taller = nullptr;
        EfectosFixture::TearDown();
    }
    // Each call adds another zone node under escena, so one test can hold two zones side by side.
    // Loops that mount one zone per row release it with queue_free before the next row.
    engine::Node3D* montar(const Dictionary& mapa) {
        engine::Node3D* zona = escena->add_child<engine::Node3D>("Zona");
        Mapa::montar(zona, mapa);
        return zona;
    }
    static std::vector<MultiMeshInstance3D*> instancias(engine::Node3D* zona) {
        return prueba::todos<MultiMeshInstance3D>(zona);
    }
    // The world box of every instance `i` of the model's parts.
    static engine::AABB caja(const std::vector<MultiMeshInstance3D*>& mms, int i) {
        // Index i must mean the same prop in every part passed in, because the corners of all
        // parts go into one box. The instance transform is applied but not the node's own, so this
        // is a world box as long as the nodes stand at the origin. An empty list returns the
        // default box.
        engine::AABB b;
        bool primero = true;
        for (auto* mi : mms) {
            const auto& mm = mi->get_multimesh();
            const engine::AABB a = mm->get_mesh()->get_aabb();
            // The three low bits of c choose a corner: c = 5, binary 101, takes the far x, the
            // near y and the far z. All eight are visited because a turned box can have its
            // extreme at any of them.
            for (int c = 0; c < 8; ++c) {
                Vector3 p =
                    a.position + Vector3((c & 1) ? a.size.x : 0.0f, (c & 2) ? a.size.y : 0.0f,
                                         (c & 4) ? a.size.z : 0.0f);
                Vector3 q = Vector3(mm->get_instance_transform(i) * glm::vec4(p, 1.0f));
                // The first corner replaces the default box. Expanding the default box instead
                // would count its own position as a point of the model.
                if (primero)
                    b = {q, Vector3(0.0f)};
                else
                    b.expand_to(q);
                primero = false;
            }
        }
        return b;
    }
    // As a member it listens for the whole test, mounting included, so an empty list of lines
    // means the map was built in silence.
    engine::LogCapture log;
};

// The positions sit on both sides of zero. Flooring puts x = -0.1 in chunk -1 and x = 0.1 in chunk
// 0, where truncation would merge them; z = -0.5 gives -1 in the same way. x = 31.9 still belongs
// to chunk 0, so a chunk is wider than that. roca_b shares chunk 0|0 with a roca_a and still gets
// nodes of its own.
TEST_F(MapaMontarTest, PropsGroupByModelAndChunkWithFloorTowardMinusInfinity) {
    Node3D* zona = montar(mapa_de(R"({"props": [
        {"m": "roca_a", "p": [-0.1, 5], "s": [1, 1, 1]},
        {"m": "roca_a", "p": [0.1, 5], "s": [1, 1, 1]},
        {"m": "roca_a", "p": [31.9, -0.5], "s": [1, 1, 1]},
        {"m": "roca_b", "p": [0.2, 6], "s": [1, 1, 1]}]})"));
    std::vector<std::string> nombres;
    for (auto* mi : instancias(zona)) {
        EXPECT_TRUE(mi->get_cast_shadows());
        nombres.push_back(mi->get_name());
    }
    // One node per part; the chunk key is the part of the name before the part index.
    std::vector<std::string> trozos;
    for (const std::string& n : nombres) {
        // A name such as roca_a|-1|0|0 loses its last field and becomes roca_a|-1|0. Only the
        // previous entry is compared, so the parts of one chunk must be neighbours in the tree; a
        // chunk split into two runs would be listed twice and fail.
        std::string t = n.substr(0, n.rfind('|'));
        if (trozos.empty() || trozos.back() != t) trozos.push_back(t);
    }
    // Order counts as well: the groups are expected in the order in which their first records
    // appear in the map.
    EXPECT_EQ(trozos,
              (std::vector<std::string>{"roca_a|-1|0", "roca_a|0|0", "roca_a|0|-1", "roca_b|0|0"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MapaMontarTest, APropFillsExactlyItsSizeOnItsBaseAndItsFootprintTurnsWithIt) {
    struct Caso {
        const char* m;
        float r;
        float hx, hz;
    };
    // Every row has size 2 x 3 x 4, so the unturned half extents are 1 and 2. A quarter turn swaps
    // them and a half turn leaves them alone. At 45 degrees both become (1 + 2) * 0.7071 = 2.1213,
    // the axis-aligned box around the turned rectangle.
    const Caso casos[] = {
        {"roca_a", 0.0f, 1.0f, 2.0f},        {"taller_herrero", 90.0f, 2.0f, 1.0f},
        {"muralla_tramo", 0.0f, 1.0f, 2.0f}, {"casa_a", 180.0f, 1.0f, 2.0f},
        {"arbol_pino", -90.0f, 2.0f, 1.0f},  {"cristal_b", 45.0f, 2.1213f, 2.1213f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.m);
        Dictionary prop{{"m", c.m},
                        {"p", Array{10.0, -6.0}},
                        {"s", Array{2.0, 3.0, 4.0}},
                        {"y", 1.5},
                        {"r", double(c.r)}};
        Node3D* zona = montar(Dictionary{{"props", Array{prop}}});
        auto mms = instancias(zona);
        ASSERT_FALSE(mms.empty());
        // For unturned props the box must equal the record. With p = (10, -6), x starts at 10 - 1
        // = 9 and z at -6 - 2 = -8, because p is the centre of the base; y starts at 1.5 itself,
        // because the prop stands on that height.
        if (c.r == 0.0f) {
            const engine::AABB b = caja(mms, 0);
            EXPECT_NEAR(b.position.x, 9.0f, 1e-4f);
            EXPECT_NEAR(b.position.y, 1.5f, 1e-4f);
            EXPECT_NEAR(b.position.z, -8.0f, 1e-4f);
            EXPECT_NEAR(b.size.x, 2.0f, 1e-4f);
            EXPECT_NEAR(b.size.y, 3.0f, 1e-4f);
            EXPECT_NEAR(b.size.z, 4.0f, 1e-4f);
        }
        for (auto* mi : mms) {
            // The custom data holds the prop's x and z, then the half extents of its footprint
            // along the world axes. Every part carries the same four values, so each one is
            // checked.
            const glm::vec4 h = mi->get_multimesh()->get_instance_custom_data(0);
            EXPECT_FLOAT_EQ(h.x, 10.0f);
            EXPECT_FLOAT_EQ(h.y, -6.0f);
            EXPECT_NEAR(h.z, c.hx, 1e-4f);
            EXPECT_NEAR(h.w, c.hz, 1e-4f);
        }
        // queue_free only marks the node, so a step follows before the next row mounts its own
        // zone.
        zona->queue_free();
        paso();
    }
    EXPECT_TRUE(log.lines().empty());
}

// Places are counted from one over all records, whether optional, kept or unusable. Only a record
// that has "o" and stands at an even place loses its instances. The smithy hook is outside this
// rule and runs for dropped smithies too.
TEST_F(MapaMontarTest, TouchModeDropsEveryEvenOptionalRecordAndTheSmithyStillDresses) {
    empezar({"--tactil"});
    // Static storage lets the lambda below reach the vector without a capture. It also keeps its
    // contents between runs and rows, which is why it is cleared here and again for each row.
    static std::vector<float> vestidos;
    vestidos.clear();
    // Stores the x of the record it is given, so the check can tell which smithies were dressed
    // and in what order.
    Mapa::taller = [](engine::Node3D*, const Dictionary& prop) {
        vestidos.push_back(float(prop.get("p", Array()).to_array()[0].to_float()));
    };
    struct Caso {
        const char* nombre;
        const char* props;
        std::vector<float> roca;  // x of the instanced rocks, in order
    };
    // In the second row, record 2 is kept for lack of "o" but still uses up place 2, so record 3
    // is odd and stays while record 4 goes. Counting optional records alone would give 1, 2, 4. In
    // the third row, record 1 has no size and builds nothing, yet it takes place 1; record 2 is
    // therefore even and no rock remains.
    const Caso casos[] = {
        {"all optional",
         R"([{"m":"roca_a","p":[1,0],"s":[1,1,1],"o":1},{"m":"roca_a","p":[2,0],"s":[1,1,1],"o":1},
             {"m":"roca_a","p":[3,0],"s":[1,1,1],"o":1},{"m":"roca_a","p":[4,0],"s":[1,1,1],"o":1}])",
         {1, 3}},
        {"a kept record at an even place still counts",
         R"([{"m":"roca_a","p":[1,0],"s":[1,1,1],"o":1},{"m":"roca_a","p":[2,0],"s":[1,1,1]},
             {"m":"roca_a","p":[3,0],"s":[1,1,1],"o":1},{"m":"roca_a","p":[4,0],"s":[1,1,1],"o":1}])",
         {1, 2, 3}},
        {"a skipped record counts too",
         R"([{"m":"roca_a","p":[1,0]},{"m":"roca_a","p":[2,0],"s":[1,1,1],"o":1},
             {"m":"taller_herrero","p":[7,0],"s":[4,4,4],"o":1},
             {"m":"taller_herrero","p":[8,0],"s":[4,4,4],"o":1}])",
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        vestidos.clear();
        Node3D* zona = montar(mapa_de((std::string(R"({"props": )") + c.props + "}").c_str()));
        std::vector<float> roca;
        int talleres = 0;
        for (auto* mi : instancias(zona)) {
            const std::string n = mi->get_name();
            const auto& mm = mi->get_multimesh();
            // Matching at position 0 is a prefix test. The count is assigned, not added, because
            // several parts of one model would each report the same smithies.
            if (n.rfind("taller_herrero|", 0) == 0) {
                talleres = mm->get_instance_count();
                continue;
            }
            // Only part 0 of the chunk at the origin is read, since further parts would list the
            // same rocks again.
            if (n != "roca_a|0|0|0") continue;
            for (int i = 0; i < mm->get_instance_count(); ++i)
                roca.push_back(mm->get_instance_custom_data(i).x);
        }
        EXPECT_EQ(roca, c.roca);
        if (std::string(c.nombre) == "a skipped record counts too") {
            EXPECT_EQ(talleres, 1);  // record 4 is dropped, record 3 kept
            // Both smithies reach the hook, at x = 7 and x = 8, although the second has no
            // instance.
            EXPECT_EQ(vestidos, (std::vector<float>{7.0f, 8.0f}));
        }
        zona->queue_free();
        paso();
    }
}

// An unusable entry must leave no node, no hook call and no message. A usable prop with a bad
// optional key is a different matter: it is still built, and the bad key is reported.
TEST_F(MapaMontarTest, UnusableRecordsAndEntriesAreLeftOutOfEverything) {
    static int vestidos = 0;
    vestidos = 0;
    Mapa::taller = [](engine::Node3D*, const Dictionary&) { ++vestidos; };
    // The maps here are built as dictionaries instead of JSON text because JSON cannot express NaN
    // or infinity.
    const double nan = std::nan("");
    const double inf = INFINITY;
    // Each row breaks one thing: a missing m, p or s, a list that is too short, a number that is
    // not finite, text in place of a number, a model that is not text, and a record that is not a
    // dictionary. Seven rows name the smithy, so the counter would show any that slipped through
    // to the hook.
    const Array malos{
        Dictionary{{"p", Array{1.0, 1.0}}, {"s", Array{1.0, 1.0, 1.0}}},
        Dictionary{{"m", "taller_herrero"}, {"s", Array{1.0, 1.0, 1.0}}},
        Dictionary{{"m", "taller_herrero"}, {"p", Array{1.0, 1.0}}},
        Dictionary{{"m", "taller_herrero"}, {"p", Array{1.0}}, {"s", Array{1.0, 1.0, 1.0}}},
        Dictionary{{"m", "taller_herrero"}, {"p", Array{1.0, 1.0}}, {"s", Array{1.0, 1.0}}},
        Dictionary{{"m", "taller_herrero"}, {"p", Array{nan, 1.0}}, {"s", Array{1.0, 1.0, 1.0}}},
        Dictionary{{"m", "taller_herrero"}, {"p", Array{1.0, 1.0}}, {"s", Array{1.0, inf, 1.0}}},
        Dictionary{{"m", "taller_herrero"}, {"p", Array{"1", 1.0}}, {"s", Array{1.0, 1.0, 1.0}}},
        Dictionary{{"m", 3}, {"p", Array{1.0, 1.0}}, {"s", Array{1.0, 1.0, 1.0}}},
        "roca_a",
    };
    // The other lists get the same treatment, with entries that are too short, hold text or NaN
    // where a number belongs, or are not lists at all.
    Node3D* zona = montar(
        Dictionary{{"props", malos},
                   {"quemaduras", Array{Array{1.0, 0.0, 1.0}, Array{"a", 0.0, 1.0, 2.0}}},
                   {"humos", Array{Array{1.0, 0.0}, Array{nan, 0.0, 1.0}}},
                   {"fuegos", Array{Array{1.0}, 7}},
                   {"luces", Array{Array{1.0, 2.0}, Array{1.0, "z", "#ffffff"}, "#ffffff"}}});
    // Not even an empty container node may remain under the zone.
    EXPECT_EQ(zona->get_child_count(), 0);
    EXPECT_EQ(vestidos, 0);
    EXPECT_TRUE(log.lines().empty());

    // Keys of the wrong kind are told and read as their defaults.
    Node3D* otra = montar(Dictionary{{"props", Array{Dictionary{{"m", "roca_a"},
                                                                {"p", Array{1.0, 1.0}},
                                                                {"s", Array{1.0, 1.0, 1.0}},
                                                                {"r", nan},
                                                                {"y", "alto"}}}},
                                     {"humos", 3},
                                     {"nieve", "mucha"}});
    auto mms = instancias(otra);
    ASSERT_FALSE(mms.empty());
    // Size 1 gives half extents of 0.5, and they are unchanged here, which shows that the NaN turn
    // was read as no turn. A NaN let through would spread into the footprint.
    EXPECT_EQ(mms[0]->get_multimesh()->get_instance_custom_data(0), glm::vec4(1, 1, 0.5f, 0.5f));
    for (const char* clave : {"humos", "nieve", "[Mapa] Valor no válido en r", "en y"})
        EXPECT_TRUE(log.contains(clave)) << clave;
}

// A given colour c is used as it is for the flame, as 0.4 * c for the ember and as 0.4 + 0.6 * c
// for the spark. For (1, 0.5, 0) that makes (0.4, 0.2, 0) and (1, 0.7, 0.4). Without fuego_color a
// fixed trio applies that does not follow these formulas: its ember has red 0.9, not 0.4.
TEST_F(MapaMontarTest, FireColoursComeFromTheMapColour) {
    struct Caso {
        const char* mapa;
        engine::Color llama, brasa, chispa;
    };
    const Caso casos[] = {
        {R"({"fuegos": [[0, 1, 0]]})",
         {1.0f, 0.75f, 0.3f},
         {0.9f, 0.18f, 0.02f},
         {1.0f, 0.85f, 0.4f}},
        {R"({"fuegos": [[0, 1, 0]], "fuego_color": [1, 0.5, 0]})",
         {1.0f, 0.5f, 0.0f},
         {0.4f, 0.2f, 0.0f},
         {1.0f, 0.7f, 0.4f}},
        {R"({"fuegos": [[0, 1, 0]], "fuego_color": "#ff8000"})",
         {1.0f, 128 / 255.0f, 0.0f},
         {0.4f, 0.4f * 128 / 255.0f, 0.0f},
         {1.0f, 0.4f + 0.6f * 128 / 255.0f, 0.4f}},
    };
    // Compares with a tolerance because both sides go through float arithmetic and the linear
    // conversion. Alpha is left out.
    auto cerca = [](engine::Color a, engine::Color b) {
        EXPECT_NEAR(a.r, b.r, 1e-4f);
        EXPECT_NEAR(a.g, b.g, 1e-4f);
        EXPECT_NEAR(a.b, b.b, 1e-4f);
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mapa);
        Node3D* zona = montar(mapa_de(c.mapa));
        auto e = prueba::todos<engine::CPUParticles3D>(zona);
        // One fire makes two emitters, and the checks rely on their order: the flame first, at the
        // given point, then the sparks 0.3 higher.
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0]->amount, 20);
        EXPECT_EQ(e[0]->get_global_position(), Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(e[1]->get_global_position(), Vector3(0.0f, 1.3f, 0.0f));
        ASSERT_EQ(e[0]->color_ramp.size(), 2u);
        ASSERT_EQ(e[1]->color_ramp.size(), 2u);
        // The table holds colours as a map writes them, while the ramps hold linear values, so the
        // expected side is converted first. Both ramps end in the ember colour.
        cerca(e[0]->color_ramp[0].second, c.llama.to_linear());
        cerca(e[0]->color_ramp[1].second, c.brasa.to_linear());
        cerca(e[1]->color_ramp[0].second, c.chispa.to_linear());
        cerca(e[1]->color_ramp[1].second, c.brasa.to_linear());
        zona->queue_free();
        paso();
    }
}

// An entry reads x, z, colour and an optional height. The first light therefore stands at y = 5
// and the second at its own 2.5. A colour that cannot be read costs a warning but not the light.
TEST_F(MapaMontarTest, LightsStandFiveMetresUpUnlessGivenAndABadColourIsWhite) {
    Node3D* zona = montar(mapa_de(R"({"luces": [[3, -4, "#ff0000"], [1, 2, "#00ff00", 2.5],
                                               [0, 0, "naranja"]]})"));
    auto luces = prueba::todos<engine::OmniLight3D>(zona);
    ASSERT_EQ(luces.size(), 3u);
    EXPECT_EQ(luces[0]->get_position(), Vector3(3.0f, 5.0f, -4.0f));
    EXPECT_EQ(luces[0]->color, engine::Color(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(luces[1]->get_position(), Vector3(1.0f, 2.5f, 2.0f));
    EXPECT_EQ(luces[1]->color, engine::Color(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(luces[2]->color, engine::Color(1.0f, 1.0f, 1.0f));
    for (auto* l : luces) {
        EXPECT_FLOAT_EQ(l->energy, 3.0f);
        EXPECT_FLOAT_EQ(l->range, 24.0f);
        EXPECT_FALSE(l->shadow_enabled);
    }
    EXPECT_TRUE(log.contains("naranja"));
}

// The veil materials of a model as the props drew them.
std::vector<engine::ShaderMaterial*> velos(engine::Node3D* zona, const std::string& m) {
    std::vector<engine::ShaderMaterial*> fuera;
    for (auto* mi : prueba::todos<MultiMeshInstance3D>(zona)) {
        // The bar after the name keeps a model from matching a longer name that merely starts the
        // same way.
        if (mi->get_name().rfind(m + "|", 0) != 0) continue;
        const auto& malla = mi->get_multimesh()->get_mesh();
        // es_velo is asked before the cast, which is what makes the static_cast valid; surfaces
        // with other materials are skipped. The pointers are borrowed from the meshes and must not
        // be used after those are gone.
        for (int s = 0; s < malla->get_surface_count(); ++s)
            if (tolvane::Velo::es_velo(malla->get_surface(s).material.get()))
                fuera.push_back(
                    static_cast<engine::ShaderMaterial*>(malla->get_surface(s).material.get()));
    }
    return fuera;
}

// Mounts a snowy map and then a dry one that use the same wall and brazier. Because the materials
// are shared, each mount has to write absolute values. Scaling what it finds would make the finish
// grow from zone to zone, and leaving snow untouched would carry it into the dry map.
TEST_F(MapaMontarTest, FinishesAndSnowLandOnTheSharedVeilMaterialsWithoutCompounding) {
    const char* nevada = R"({"nieve": 0.7, "nieve_color": [0.5, 0.4, 0.3], "props": [
        {"m": "muralla_tramo", "p": [0, 0], "s": [6, 4, 1]},
        {"m": "muralla_tramo", "p": [40, 0], "s": [6, 4, 1]},
        {"m": "brasero", "p": [2, 2], "s": [1, 1, 1]},
        {"m": "cristal_b", "p": [5, 5], "s": [1, 2, 1]}]})";
    const char* seca = R"({"props": [
        {"m": "muralla_tramo", "p": [0, 0], "s": [6, 4, 1]},
        {"m": "brasero", "p": [2, 2], "s": [1, 1, 1]}]})";
    Node3D* a = montar(mapa_de(nevada));
    auto muro = velos(a, "muralla_tramo");
    ASSERT_FALSE(muro.empty());
    // Taken before the second mount as the reference for the later comparison.
    const double primera = muro[0]->get_shader_parameter("normal_fuerza").to_float();
    auto brasero = velos(a, "brasero");
    ASSERT_FALSE(brasero.empty());
    // The brazier stays free of snow even though the map asks for 0.7 and the wall receives it.
    EXPECT_EQ(brasero[0]->get_shader_parameter("nieve").to_float(), 0.0);
    EXPECT_NEAR(muro[0]->get_shader_parameter("nieve").to_float(), 0.7, 1e-6);
    EXPECT_EQ(muro[0]->get_shader_parameter("nieve_color"),
              engine::Variant(Vector3(0.5f, 0.4f, 0.3f)));
    EXPECT_EQ(muro[0]->get_shader_parameter("usa_detalle"), engine::Variant(true));
    EXPECT_NE(muro[0]->get_shader_texture("detalle_alb"), nullptr);
    EXPECT_NEAR(muro[0]->get_shader_parameter("detalle_media").to_float(), 0.431, 1e-6);
    auto cristal = velos(a, "cristal_b");
    ASSERT_FALSE(cristal.empty());
    EXPECT_NEAR(cristal[0]->get_shader_parameter("cristal_fuerza").to_float(), 1.4, 1e-6);

    // From here on the first zone shows the second map's values as well, since both point at one
    // material. The checks on the snowy state therefore have to come before this mount.
    Node3D* b = montar(mapa_de(seca));
    auto muro2 = velos(b, "muralla_tramo");
    ASSERT_FALSE(muro2.empty());
    EXPECT_EQ(muro2[0], muro[0]);  // the veil's cache shares the material across zones
    EXPECT_DOUBLE_EQ(muro2[0]->get_shader_parameter("normal_fuerza").to_float(), primera);
    // The dry map names no snow, so the amount returns to 0 and the colour to its default instead
    // of keeping 0.7 and the map's own colour.
    EXPECT_EQ(muro2[0]->get_shader_parameter("nieve").to_float(), 0.0);
    EXPECT_EQ(muro2[0]->get_shader_parameter("nieve_color"),
              engine::Variant(Vector3(0.78f, 0.82f, 0.88f)));
    // Rules out the case where the two strengths agree merely because both are zero.
    EXPECT_GT(primera, 0.0);
    EXPECT_TRUE(log.lines().empty());
}

// The missing model is used by two records 50 metres apart, yet the warning must come once per
// model, not once per record.
TEST_F(MapaMontarTest, AMissingModelIsWarnedOnceAndTheRestIsBuilt) {
    Node3D* zona = montar(mapa_de(R"({"props": [
        {"m": "no_existe", "p": [0, 0], "s": [1, 1, 1]},
        {"m": "no_existe", "p": [50, 0], "s": [1, 1, 1]},
        {"m": "roca_a", "p": [0, 0], "s": [1, 1, 1]}]})"));
    EXPECT_EQ(log.count("[Mapa] Falta el modelo no_existe"), 1u);
    for (auto* mi : instancias(zona)) EXPECT_EQ(mi->get_name().rfind("roca_a|", 0), 0u);
    // Without this the loop above would also pass on a zone where nothing was built.
    EXPECT_FALSE(instancias(zona).empty());
}

}  // namespace

namespace {

// Appends the value lowest byte first, as binary glTF requires on any host: 2 becomes 02 00 00 00.
void put_u32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char(uint8_t(v >> (8 * i))));
}

// A binary glTF of one flat triangle (no height) under a node moved by (1, 0, 0).
std::string plano_glb() {
    std::string bin(36, '\0');
    // Three corners at (0, 0, 0), (2, 0, 0) and (0, 0, 3), nine floats of four bytes, which is
    // where the 36 comes from. Every y is 0, so the model has no height to scale to a requested
    // size.
    const float pos[9] = {0, 0, 0, 2, 0, 0, 0, 0, 3};
    std::memcpy(bin.data(), pos, 36);
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
      "nodes":[{"name":"plano","mesh":0,"translation":[1,0,0]}],
      "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
      "buffers":[{"byteLength":36}],
      "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36}],
      "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",
                    "min":[0,0,0],"max":[2,0,3]}]})";
    while (json.size() % 4) json += ' ';
    // The JSON must already be padded to a multiple of four at this point, because its size goes
    // into the two length fields below. The 36 bytes of vertex data need no padding.
    std::string out;
    put_u32(out, 0x46546C67);  // "glTF"
    put_u32(out, 2);
    // The total covers the 12-byte header, an 8-byte header for each of the two chunks and both
    // bodies.
    put_u32(out, uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    put_u32(out, uint32_t(json.size()));
    put_u32(out, 0x4E4F534A);  // "JSON"
    out += json;
    put_u32(out, uint32_t(bin.size()));
    put_u32(out, 0x004E4942);  // "BIN"
    out += bin;
    return out;
}

// Fitting a model to a size divides by its own extent, which is impossible for a height of 0. Here
// s multiplies the model's own measures and p moves its origin, not the centre of its base.
TEST_F(MapaMontarTest, ADegenerateModelIsPlacedAtItsOwnSizeTimesTheScale) {
    test_support::TempDir res;
    std::filesystem::create_directories(res.path() / "props");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before montar looks for it.
    std::ofstream(res.path() / "props" / "plano_degenerado.glb", std::ios::binary) << plano_glb();
    engine::Paths::set_res_root(res.path());
    Node3D* zona = montar(mapa_de(R"({"props": [
        {"m": "plano_degenerado", "p": [10, 0], "s": [2, 5, 1], "y": 0.5}]})"));
    auto mms = instancias(zona);
    ASSERT_EQ(mms.size(), 1u);
    const engine::AABB b = caja(mms, 0);
    EXPECT_NEAR(b.position.x, 12.0f, 1e-4f);  // (1 + 0) * 2 + 10
    EXPECT_NEAR(b.position.y, 0.5f, 1e-4f);
    EXPECT_NEAR(b.position.z, 0.0f, 1e-4f);
    // The triangle spans x from 1 to 3 after its node's shift; doubled and moved by 10 it runs
    // from 12 to 16.
    EXPECT_NEAR(b.size.x, 4.0f, 1e-4f);
    EXPECT_NEAR(b.size.y, 0.0f, 1e-4f);
    EXPECT_NEAR(b.size.z, 3.0f, 1e-4f);
    // The resource root is global, so it goes back to the real assets before the temporary folder
    // disappears.
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
}

}  // namespace
