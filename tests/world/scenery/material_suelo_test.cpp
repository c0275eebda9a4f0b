/*
 * Builds ground materials from a flat terrain and from small in-memory grids, then reads back
 * their shader parameters and textures. A terrain's key selects a row with its tints and
 * photographs, and _material turns that row into a material; _aplicar_mapa and parametros_mapa
 * then write a zone map's values over it. The photographs come from the global resource root, so
 * tests that care about them point it at a temporary folder and clear it again.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"
#include "engine/io/paths.h"
#include "terreno_prueba.h"
#include "tests/support/test_env.h"
#include "world/scenery/material_suelo.h"

using engine::Color;
using engine::Dictionary;
using tolvane::MaterialSuelo;

namespace {

// A 1 x 1 PNG, base64.
constexpr const char* PNG_1X1 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGP4DwABAQEAWk1v8QAAAABJRU5ErkJggg==";

// The key is what matters to the callers, because it picks the material row. The grid has 4 by 3
// points with its origin at (10, -5), and the path test below expects those numbers back.
std::shared_ptr<tolvane::Terreno> con_clave(const std::string& clave) {
    prueba::Rejilla r;
    r.nx = 4;
    r.nz = 3;
    r.ox = 10.0f;
    r.oz = -5.0f;
    return tolvane::Terreno::desde_bytes(prueba::qzt(r), clave, {0.0f, 0.0f}, clave + ".qzt");
}

}  // namespace

// With no terrain file there is neither a row nor photographs, so the ground is drawn from the two
// base colours alone.
TEST(MaterialSuelo, FlatTerrainIsProceduralFlagstones) {
    auto flat = tolvane::Terreno::cargar("", {10.0f, 10.0f});
    auto m = MaterialSuelo::_material(*flat, true);
    EXPECT_TRUE(m->get_shader_parameter("plano").to_bool());
    EXPECT_FALSE(m->get_shader_parameter("texturas").to_bool());
    EXPECT_EQ(m->get_shader_parameter("losa").to_color(), Color(0.44f, 0.42f, 0.39f));
    EXPECT_EQ(m->get_shader_parameter("hierba").to_color(), Color(0.27f, 0.36f, 0.17f));
    // Unset parameters read the shader's defaults.
    EXPECT_DOUBLE_EQ(m->get_shader_parameter("nivel_calor").to_float(), -100000.0);
    // The two thresholds default to values far outside a normal height range, so heat and rock
    // stay off until a map sets them.
    EXPECT_DOUBLE_EQ(m->get_shader_parameter("roca_desde").to_float(), 100000.0);
    EXPECT_EQ(m->get_shader_parameter("veta_col").to_color(), Color(1.0f, 0.33f, 0.04f));
}

TEST(MaterialSuelo, RowsSetFlagsAndTints) {
    struct Case {
        const char* clave;
        bool recolorear, giradas;
        Color tinte_suelo;
    };
    const Case cases[] = {
        {"bosque", false, false, {1, 1, 1}},
        {"desierto", true, true, {0.66f, 0.14f, 0.1f}},
        {"canon", false, false, {1.12f, 0.92f, 0.78f}},
    };
    test_support::TempDir vacio;  // no photographs, wherever the test runs from
    // The root is global state, hence the reset after the loop.
    engine::Paths::set_res_root(vacio.path());
    for (const auto& c : cases) {
        engine::LogCapture log;
        auto m = MaterialSuelo::_material(*con_clave(c.clave), false);
        EXPECT_EQ(m->get_shader_parameter("recolorear").to_bool(), c.recolorear) << c.clave;
        EXPECT_EQ(m->get_shader_parameter("manchas_giradas").to_bool(), c.giradas) << c.clave;
        EXPECT_EQ(m->get_shader_parameter("tinte_suelo").to_color(), c.tinte_suelo) << c.clave;
        // The photographs are not packaged here: the ground stays procedural, visibly.
        EXPECT_FALSE(m->get_shader_parameter("texturas").to_bool()) << c.clave;
        EXPECT_EQ(m->get_shader_texture("suelo_alb"), nullptr) << c.clave;
    }
    engine::Paths::set_res_root({});
    // Slot 4 is filled for this row, while the "bosque" row leaves it empty, as the texture test
    // further down shows.
    EXPECT_EQ(MaterialSuelo::fila("ciudad")->capas[4], std::string("monastery_stone_floor"));
    // An unknown or empty key yields a null pointer, so a caller has to test the result before
    // using it.
    EXPECT_EQ(MaterialSuelo::fila("nada"), nullptr);
    EXPECT_EQ(MaterialSuelo::fila(""), nullptr);
}

TEST(MaterialSuelo, MapPaletteShoreAndPath) {
    auto t = con_clave("prueba");
    struct Case {
        const char* name;
        Dictionary mapa;
        bool playa;
        double nivel;
        bool sendero;
    };
    // A water level alone is enough to turn the shore on. An explicit playa = false wins over it,
    // and then the level stays at 0 as well. Path text that cannot be decoded leaves the path off
    // instead of failing the whole map.
    const Case cases[] = {
        {"agua without playa", Dictionary{{"agua", 2.0}}, true, 2.0, false},
        {"playa false", Dictionary{{"agua", 2.0}, {"playa", false}}, false, 0.0, false},
        {"path", Dictionary{{"sendero", PNG_1X1}}, false, 0.0, true},
        {"bad path", Dictionary{{"sendero", "no es base64!"}}, false, 0.0, false},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        // A new material for each row, because _aplicar_mapa writes into the one it gets and
        // values from an earlier row would otherwise remain.
        auto m = MaterialSuelo::_material(*t, false);
        MaterialSuelo::_aplicar_mapa(*t, *m, c.mapa);
        EXPECT_EQ(m->get_shader_parameter("usa_playa").to_bool(), c.playa) << c.name;
        EXPECT_DOUBLE_EQ(m->get_shader_parameter("nivel_agua").to_float(), c.nivel) << c.name;
        EXPECT_EQ(m->get_shader_parameter("usa_sendero").to_bool(), c.sendero) << c.name;
        // The flag and the texture must agree; a flag without its texture would have the shader
        // sample nothing useful.
        EXPECT_EQ(m->get_shader_texture("sendero_tex") != nullptr, c.sendero) << c.name;
        if (c.sendero) {
            // The path image is stretched over the terrain: origin (10, -5), then the extent. Four
            // points span three cells and three points span two, which gives 3 and 2, not 4 and 3.
            engine::Array rect = m->get_shader_parameter("sendero_rect").to_array();
            EXPECT_EQ(rect, (engine::Array{10.0, -5.0, 3.0, 2.0})) << c.name;
        }
    }
    auto m = MaterialSuelo::_material(*t, false);
    // Palette names are translated before they reach the shader: sendero sets sendero_col and
    // fuera sets fuera_col, while hierba keeps its name.
    MaterialSuelo::_aplicar_mapa(*t, *m,
                                 Dictionary{{"paleta", Dictionary{{"sendero", "#ff0000"},
                                                                  {"fuera", "#00ff00"},
                                                                  {"hierba", "#0000ff"},
                                                                  {"cielo", "#ffffff"}}}});
    EXPECT_EQ(m->get_shader_parameter("sendero_col").to_color(), Color(1, 0, 0));
    EXPECT_EQ(m->get_shader_parameter("fuera_col").to_color(), Color(0, 1, 0));
    EXPECT_EQ(m->get_shader_parameter("hierba").to_color(), Color(0, 0, 1));
    // A name that is translated must not also be written under its raw form, and a palette entry
    // the ground has no use for, such as cielo, is dropped.
    EXPECT_FALSE(m->has_own_parameter("sendero"));
    EXPECT_FALSE(m->has_own_parameter("cielo"));
}

// Covers the keys that parametros_mapa reads straight from the map; it takes no terrain.
TEST(MaterialSuelo, MapParametersMagmaRockAndVeins) {
    auto t = con_clave("prueba");
    struct Case {
        const char* name;
        Dictionary mapa;
        double calor;
        bool vetas;
        Color veta;
        double roca_desde;
    };
    // The same orange that the flat terrain test reads as the shader's default, so rows that
    // expect it show that no vein colour was written over it.
    const Color naranja{1.0f, 0.33f, 0.04f};
    // An abyss counts only with tipo "magma": its nivel then becomes the heat level, -8 here, and
    // the veins come on in the default orange. Without tipo the level is ignored and heat keeps
    // its default of -100000. A vetas colour turns the veins on by itself, without any heat.
    const Case cases[] = {
        {"magma", Dictionary{{"abismo", Dictionary{{"tipo", "magma"}, {"nivel", -8.0}}}}, -8.0,
         true, naranja, 100000.0},
        {"abyss without tipo", Dictionary{{"abismo", Dictionary{{"nivel", -8.0}}}}, -100000.0,
         false, naranja, 100000.0},
        {"veins and rock", Dictionary{{"vetas", "#3366ff"}, {"roca_desde", 16.0}}, -100000.0, true,
         Color::html("#3366ff"), 16.0},
    };
    for (const auto& c : cases) {
        auto m = MaterialSuelo::_material(*t, false);
        MaterialSuelo::parametros_mapa(*m, c.mapa);
        EXPECT_DOUBLE_EQ(m->get_shader_parameter("nivel_calor").to_float(), c.calor) << c.name;
        EXPECT_EQ(m->get_shader_parameter("usa_vetas").to_bool(), c.vetas) << c.name;
        EXPECT_EQ(m->get_shader_parameter("veta_col").to_color(), c.veta) << c.name;
        EXPECT_DOUBLE_EQ(m->get_shader_parameter("roca_desde").to_float(), c.roca_desde) << c.name;
    }
}

// Expects the four layers of the row to arrive both as single textures and as entries of the
// texture arrays.
TEST(MaterialSuelo, TexturedRowLoadsItsLayersIntoArrays) {
    // The photographs of the "bosque" row, as small PNGs under the names the row reads.
    test_support::TempDir res;
    std::filesystem::create_directories(res.path() / "texturas");
    engine::Paths::set_res_root(res.path());
    for (const char* capa : {"rocky_terrain_02", "sparse_grass", "rocky_trail", "rock_face_03"})
        for (const char* sufijo : {"_diff.jpg", "_nor.jpg", "_rough.jpg"}) {
            engine::Image img = engine::Image::create(4, 4, engine::Image::FORMAT_RGBA8);
            img.fill(Color(0.2f, 0.3f, 0.9f));
            // PNG data is saved under names ending in .jpg, so loading works only if the decoder
            // goes by the content and not by the extension.
            ASSERT_TRUE(img.save_png(std::string("res://texturas/") + capa + sufijo));
        }
    auto m = MaterialSuelo::_material(*con_clave("bosque"), false);
    // The root can be cleared at once because everything below reads from the finished material,
    // not from disk.
    engine::Paths::set_res_root({});
    EXPECT_TRUE(m->get_shader_parameter("texturas").to_bool());
    // One sample from each layer, spread over the three kinds of picture: _diff files feed the
    // _alb textures, _nor files the _nrm ones and _rough files the _rgh ones.
    for (const char* p : {"suelo_alb", "var_nrm", "tierra_rgh", "roca_alb"})
        EXPECT_NE(m->get_shader_texture(p), nullptr) << p;
    EXPECT_EQ(m->get_shader_texture("losa_alb"), nullptr) << "the row has no paving";
    ASSERT_EQ(m->texture_arrays().size(), size_t(3));
    for (const auto& [nombre, capas] : m->texture_arrays()) {
        // Each array keeps one place per layer, and a layer the row lacks stays as a null entry.
        // Leaving it out would shift the later layers to wrong indices.
        ASSERT_EQ(capas.size(), MaterialSuelo::CAPAS.size()) << nombre;
        EXPECT_NE(capas[0], nullptr) << nombre;
        EXPECT_EQ(capas[4], nullptr) << nombre;
    }
    // Both routes must lead to the same texture object, not to two loaded copies.
    EXPECT_EQ(m->texture_arrays()[0].second[0], m->get_shader_texture("suelo_alb"));
}

// One picture of the row is damaged at a time. Losing a normal or roughness picture costs only
// that texture, but losing the ground cover's colour picture, suelo_alb, switches the whole ground
// back to procedural.
TEST(MaterialSuelo, UnreadablePhotographsWarnByNameAndLeaveAVisibleGround) {
    struct Caso {
        const char* archivo;  // of the "bosque" row: left out, or written as garbage
        bool basura;
        bool texturas;  // the ground cover's own picture missing: procedural ground instead
        const char* sin_textura;
    };
    const Caso casos[] = {
        {"rock_face_03_nor.jpg", false, true, "roca_nrm"},
        {"rocky_trail_rough.jpg", true, true, "tierra_rgh"},
        {"rocky_terrain_02_diff.jpg", true, false, "suelo_alb"},
    };
    for (const Caso& c : casos) {
        test_support::TempDir res;
        std::filesystem::create_directories(res.path() / "texturas");
        engine::Paths::set_res_root(res.path());
        for (const char* capa : {"rocky_terrain_02", "sparse_grass", "rocky_trail", "rock_face_03"})
            for (const char* sufijo : {"_diff.jpg", "_nor.jpg", "_rough.jpg"}) {
                const std::string nombre = std::string(capa) + sufijo;
                const std::string ruta = "res://texturas/" + nombre;
                // The chosen file is handled in one of two ways: with basura it is written as text
                // that no image decoder accepts, otherwise it is not created at all. All the
                // others are valid pictures.
                if (nombre != c.archivo) {
                    engine::Image img = engine::Image::create(4, 4, engine::Image::FORMAT_RGBA8);
                    img.fill(Color(0.2f, 0.3f, 0.9f));
                    ASSERT_TRUE(img.save_png(ruta));
                } else if (c.basura) {
                    ASSERT_TRUE(engine::FileAccess::write_text(ruta, "no es una foto"));
                }
            }
        // Capturing starts after the files are written, so what it holds comes from building the
        // material.
        engine::LogCapture log;
        auto m = MaterialSuelo::_material(*con_clave("bosque"), false);
        engine::Paths::set_res_root({});
        EXPECT_TRUE(log.contains(c.archivo)) << c.archivo << ": the warning names the file";
        EXPECT_EQ(m->get_shader_texture(c.sin_textura), nullptr) << c.archivo;
        EXPECT_EQ(m->get_shader_parameter("texturas").to_bool(), c.texturas) << c.archivo;
        // This holds even in the last row, where texturas is false: the other layers are still
        // loaded although the ground is drawn procedurally.
        EXPECT_NE(m->get_shader_texture("roca_alb"), nullptr) << c.archivo << ": the rest loads";
    }
}
