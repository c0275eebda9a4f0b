/*
 * Checks how a ground file becomes heights, a walk mask and shader globals, and what stands in for
 * it when the bytes are unsound. Most tests build a small grid in memory and hand its bytes to the
 * parser; the folder test writes a file under a temporary resource root first and loads it by key.
 * Marking calls change the mask in place, and later queries on the same object read the change
 * back. The fixture captures the log from the start of each test, so a test that counts lines
 * after a loud step has to clear the capture first.
 */
#include "world/scenery/terreno.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gfx/shader_globals.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/efectos.h"

using engine::Array;
using engine::Dictionary;
using engine::ShaderGlobals;
using prueba::Rejilla;
using tolvane::Efectos;
using tolvane::Terreno;

namespace {

const char* LINEA_FALLO =
    "[Terreno] No se pudo leer %s: el movimiento irá a saltos contra el servidor.";

std::string linea_fallo(const std::string& ruta) {
    std::string s = LINEA_FALLO;
    return s.replace(s.find("%s"), 2, ruta);
}

class TerrenoTest : public testing::Test {
protected:
    // Shader globals, resource root and mounts are shared by the whole process, so what an earlier
    // test left there is cleared before each test.
    void SetUp() override {
        engine::Clock::use_manual();
        ShaderGlobals::clear();
        engine::Paths::set_res_root(_tmp.path());
        engine::Paths::unmount_all();
    }
    // The root must not keep naming the temporary folder, which belongs to this fixture, once the
    // test is over.
    void TearDown() override { engine::Paths::set_res_root({}); }

    void escribir(const std::string& clave, const engine::Bytes& datos) {
        std::filesystem::create_directories(_tmp.path() / "terrenos");
        // Binary mode keeps bytes that look like line ends as they are. The stream is a temporary
        // that closes at the end of the statement, so the file is complete before a test loads it.
        std::ofstream(_tmp.path() / "terrenos" / (clave + ".qzt"), std::ios::binary)
            .write(reinterpret_cast<const char*>(datos.data()), std::streamsize(datos.size()));
    }

    test_support::TempDir _tmp;
    engine::LogCapture _log;
};

// 3 x 3 vertices whose heights tell their place: h(i, k) = i + 10 k.
Rejilla rejilla_3x3() {
    Rejilla r;
    // Every vertex gets a height of its own and the axes weigh differently, so swapped indices
    // show: h(1, 2) is 21 and h(2, 1) is 12.
    r.altura = [](int i, int k) { return float(i + 10 * k); };
    return r;
}

TEST_F(TerrenoTest, EmptyKeyGivesFlatGroundOfTheZoneSizeSilently) {
    auto t = Terreno::cargar("", {160.0f, 120.0f});
    EXPECT_TRUE(_log.lines().empty());
    EXPECT_TRUE(t->plano());
    EXPECT_EQ(t->nombre(), "");
    EXPECT_EQ(t->size(), engine::Vector2(160.0f, 120.0f));
    EXPECT_EQ(t->celda(), 1.0f);
    EXPECT_TRUE(t->caminable(79.9, 0.0));
    // Flat ground is centred on the origin and its border is outside: 160 by 120 reaches to 80 in
    // x and 60 in z, both excluded.
    EXPECT_FALSE(t->caminable(80.0, 0.0));
    EXPECT_FALSE(t->caminable(0.0, -60.0));
    EXPECT_EQ(t->altura(12.0, -7.0), 0.0);
    // No value at all, unlike the empty region a grid returns when nothing can be reached; the
    // caller can tell "no grid" from "no way".
    EXPECT_FALSE(t->region(0, 0, -10, -10, 10, 10).has_value());

    t->marcar_segmento(glm::dvec2(-50, 0), glm::dvec2(50, 0), 4.0, 0);
    t->marcar_sector(Dictionary{{"x", 0.0}, {"z", 0.0}, {"r1", 30.0}, {"a1", 6.3}}, 0);
    EXPECT_TRUE(t->caminable(0.0, 0.0));
    EXPECT_TRUE(t->mascara().empty());

    t->publicar_alturas();
    EXPECT_EQ(ShaderGlobals::get(Efectos::ALT_INFO), (Array{0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(ShaderGlobals::get(Efectos::ALT_N), engine::Variant(engine::Vector2(2.0f, 2.0f)));
}

TEST_F(TerrenoTest, ExactSizeLoadsAndTrailingBytesAreIgnored) {
    engine::Bytes datos = prueba::qzt(rejilla_3x3());
    // 24 bytes of header, 9 heights of 4 bytes and 4 walk bytes, one for each cell.
    ASSERT_EQ(datos.size(), 64u);
    for (size_t extra : {0u, 6u}) {
        engine::Bytes b = datos;
        b.resize(b.size() + extra, 0xEE);
        auto t = Terreno::desde_bytes(b, "tres", {50.0f, 50.0f}, "tres.qzt");
        EXPECT_FALSE(t->plano());
        EXPECT_EQ(t->nombre(), "tres");
        // The size comes from the file, (3 - 1) cells of 1 m, and not from the 50 by 50 passed in;
        // that one serves when the file is refused.
        EXPECT_EQ(t->size(), engine::Vector2(2.0f, 2.0f));
        EXPECT_EQ(t->mascara(), (std::vector<uint8_t>{1, 1, 1, 1}));
    }
    EXPECT_TRUE(_log.lines().empty());
}

// The file may hold any byte; only 1 is walkable, and the mask keeps 0 for every other one so
// that readers testing for 0 (route grid, mesh, minimap) agree with the step.
TEST_F(TerrenoTest, StrayWalkBytesAreReadAsBlocked) {
    prueba::Rejilla r = rejilla_3x3();
    r.bytes = {1, 2, 255, 0};
    auto t = prueba::terreno(r);
    ASSERT_FALSE(t->plano());
    EXPECT_EQ(t->mascara(), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(t->caminable(0.5, 0.5));
    EXPECT_FALSE(t->caminable(1.5, 0.5));
    EXPECT_FALSE(t->caminable(0.5, 1.5));
    EXPECT_TRUE(_log.lines().empty());
}

// Each file is refused with the one line and gives flat ground of the zone size.
TEST_F(TerrenoTest, UnsoundFilesGiveFlatGroundAndOneLine) {
    const engine::Bytes bueno = prueba::qzt(rejilla_3x3());
    // Overwrites bytes in a copy of the sound file without changing its length, so only the edited
    // field can be the cause. The fields start at 0 magic, 4 nx, 8 nz, 12 cell, 16 and 20 origin,
    // 24 heights.
    auto cambiado = [&](size_t at, std::vector<uint8_t> bytes) {
        engine::Bytes b = bueno;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    auto f32 = [](float f) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &f, 4);
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Caso {
        const char* nombre;
        engine::Bytes datos;
    };
    // 23 bytes is one short of the header. The side 0x4001 is 16385, low byte first. In the
    // overflow row both sides are 2147483647, so their product does not fit 32 bits and a size
    // check done there could pass by wrapping. The NaN height is vertex 4, the middle one, so
    // looking at the first or last height would not find it.
    const Caso casos[] = {
        {"23 bytes", engine::Bytes(bueno.begin(), bueno.begin() + 23)},
        {"magic 0", cambiado(0, {'X'})},
        {"magic 1", cambiado(1, {'z'})},
        {"magic 2", cambiado(2, {'T' + 1})},
        {"magic 3", cambiado(3, {'2'})},
        {"truncated mask (63 bytes)", engine::Bytes(bueno.begin(), bueno.end() - 1)},
        {"truncated heights", engine::Bytes(bueno.begin(), bueno.begin() + 40)},
        {"nx 1", cambiado(4, {1, 0, 0, 0})},
        {"nz negative", cambiado(8, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"sizes whose product overflows",
         cambiado(4, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"side beyond a texture", cambiado(4, {0x01, 0x40, 0, 0})},
        {"cell 0", cambiado(12, f32(0.0f))},
        {"cell negative", cambiado(12, f32(-1.0f))},
        {"cell NaN", cambiado(12, f32(nan))},
        {"cell infinite", cambiado(12, f32(inf))},
        {"origin x NaN", cambiado(16, f32(nan))},
        {"origin z infinite", cambiado(20, f32(-inf))},
        {"height NaN", cambiado(24 + 4 * 4, f32(nan))},
        {"height infinite", cambiado(24, f32(inf))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        _log.clear();
        auto t = Terreno::desde_bytes(c.datos, "malo", {40.0f, 20.0f}, "res://terrenos/malo.qzt");
        EXPECT_TRUE(t->plano());
        EXPECT_EQ(t->nombre(), "");
        EXPECT_EQ(t->size(), engine::Vector2(40.0f, 20.0f));
        EXPECT_EQ(t->altura(1.0, 1.0), 0.0);
        EXPECT_TRUE(t->caminable(19.0, 9.0));
        ASSERT_EQ(_log.lines().size(), 1u);
        EXPECT_EQ(_log.lines()[0].level, engine::LogLevel::ERROR);
        EXPECT_EQ(_log.lines()[0].text, linea_fallo("res://terrenos/malo.qzt"));
    }
}

TEST_F(TerrenoTest, LoadsFromThePackagedFolderAndRefusesOtherFolders) {
    escribir("valle", prueba::qzt(rejilla_3x3()));
    auto t = Terreno::cargar("valle", {9.0f, 9.0f});
    EXPECT_FALSE(t->plano());
    EXPECT_EQ(t->nombre(), "valle");
    EXPECT_TRUE(Terreno::existe("valle"));
    EXPECT_TRUE(_log.lines().empty());

    // The second key leads to the file just written, so it must be refused for its shape, not for
    // being absent.
    for (const char* clave : {"no_existe", "../terrenos/valle", "sub/valle"}) {
        _log.clear();
        auto f = Terreno::cargar(clave, {9.0f, 9.0f});
        EXPECT_TRUE(f->plano()) << clave;
        EXPECT_FALSE(Terreno::existe(clave)) << clave;
        EXPECT_EQ(_log.texts(), std::vector<std::string>{
                                    linea_fallo(std::string("res://terrenos/") + clave + ".qzt")});
    }
}

TEST_F(TerrenoTest, HeightIsBilinearAndClampsToTheEdge) {
    Rejilla r = rejilla_3x3();
    r.celda = 2.0f;
    r.ox = -2.0f;
    r.oz = 4.0f;
    auto t = prueba::terreno(r);
    struct Caso {
        double x, z, h;
    };
    // Point (-1, 5) is ((-1 + 2) / 2, (5 - 4) / 2) = (0.5, 0.5) in cells. Far points stop at 1.999
    // cells, short of the last vertex, so there is still a next vertex to blend with: 1.999 + 10 *
    // 1.999 = 21.989 at the far corner.
    const Caso casos[] = {
        {-2, 4, 0},       // vertex (0, 0)
        {0, 6, 11},       // vertex (1, 1)
        {-1, 5, 5.5},     // centre of cell (0, 0): mean of 0, 1, 10, 11
        {1, 4, 1.5},      // middle of an edge
        {-50, -50, 0},    // below both low edges: the corner
        {-50, 6, 10},     // beyond low x: the edge point
        {500, 4, 1.999},  // far beyond high x: 0.999 along the last cell
        {2, 8, 21.989},   // the far corner: 0.1 % of a cell short on both axes
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_NEAR(t->altura(c.x, c.z), c.h, 1e-4);
    }
    // The value is left open; it only has to be finite, since turning NaN or 1e300 into a cell
    // index without a clamp could read outside the grid.
    const double nan = std::nan("");
    EXPECT_TRUE(std::isfinite(t->altura(nan, nan)));
    EXPECT_TRUE(std::isfinite(t->altura(1e300, -1e300)));
}

TEST_F(TerrenoTest, WalkabilityFollowsTheCellUnderThePoint) {
    Rejilla r;
    r.nx = 4;
    r.nz = 3;
    r.ox = 10.0f;
    r.dibujo = {".#.", "..#"};
    auto t = prueba::terreno(r);
    struct Caso {
        double x, z;
        bool caminable;
    };
    const double nan = std::nan("");
    const Caso casos[] = {
        {10.0, 0.0, true},    // low corner of cell (0, 0)
        {11.0, 0.5, false},   // low-x edge of cell (1, 0) belongs to it
        {10.999, 0.5, true},  // still cell (0, 0)
        {12.5, 1.5, false},   // cell (2, 1)
        {13.0, 0.5, false},   // the far edge x = ox + (nx - 1) * celda
        {9.999, 0.5, false},  // just below the low edge
        {10.5, -0.001, false}, {nan, 0.5, false}, {1e300, 0.5, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(t->caminable(c.x, c.z), c.caminable) << c.x << ", " << c.z;
    // Cells are numbered by row with nx - 1 = 3 to a row, not the 4 vertices: cell (2, 1) is 5.
    EXPECT_EQ(t->indice(12.5, 1.5), 1 * 3 + 2);
}

TEST_F(TerrenoTest, RegionFloodsEdgeNeighboursInsideTheBoxOnly) {
    // Two areas that touch only at a corner (cells (1, 1) and (2, 2)).
    auto t = prueba::dibujado({
        "..#..",
        "..#..",
        "##...",
        "#....",
    });
    auto cuenta = [&](double x, double z, double x0, double z0, double x1, double z1) {
        auto r = t->region(x, z, x0, z0, x1, z1);
        return r ? int(r->size()) : -1;
    };
    auto r = t->region(0.5, 0.5, -10, -10, 10, 10);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (Terreno::Region{0, 1, 5, 6}));  // the corner does not connect
    // The right-hand area has 2 + 2 + 3 + 4 = 11 open cells by row. In the next line the box
    // leaves columns 3 and 4 of the first two rows.
    EXPECT_EQ(cuenta(4.5, 0.5, -10, -10, 10, 10), 11);
    EXPECT_EQ(cuenta(4.5, 0.5, 3.0, 0.0, 4.9, 1.9), 4);  // the box cuts the fill
    EXPECT_EQ(cuenta(0.5, 0.5, 1.0, 0.0, 4.0, 4.0), 0);  // start outside the box
    EXPECT_EQ(cuenta(2.5, 0.5, -10, -10, 10, 10), 0);    // start on a blocked cell
    EXPECT_EQ(cuenta(std::nan(""), 0.5, -10, -10, 10, 10), 0);
}

TEST_F(TerrenoTest, SegmentMarksCellsWhoseCentreIsWithinHalfTheWidth) {
    Rejilla r;
    r.nx = r.nz = 11;  // 10 x 10 cells of 1 m
    auto t = prueba::terreno(r);
    auto bloqueadas = [&] {
        std::vector<int> out;
        for (size_t n = 0; n < t->mascara().size(); ++n)
            if (t->mascara()[n] == 0) out.push_back(int(n));
        return out;
    };
    // A point segment of width 2 at (5, 5): the four centres 0.707 m away, not the 1.58 m ones.
    t->marcar_segmento(glm::dvec2(5, 5), glm::dvec2(5, 5), 2.0, 0);
    EXPECT_EQ(bloqueadas(), (std::vector<int>{44, 45, 54, 55}));
    EXPECT_FALSE(t->caminable(4.5, 5.5));
    t->marcar_segmento(engine::Array{5.0, 5.0}, engine::Array{5, 5}, 2.0, 1);  // the record form
    EXPECT_TRUE(bloqueadas().empty());

    // Running past the grid: only the cells inside are touched, on row k = 0.
    t->marcar_segmento(glm::dvec2(-20, 0.5), glm::dvec2(3.2, 0.5), 0.5, 0);
    // Half the width is 0.25 and the segment ends at x = 3.2. The centre at 2.5 lies on it, the
    // one at 3.5 is 0.3 past its end and stays open.
    EXPECT_EQ(bloqueadas(), (std::vector<int>{0, 1, 2}));

    _log.clear();
    t->marcar_segmento(engine::Array{1.0}, engine::Variant("x"), 2.0, 1);
    EXPECT_EQ(bloqueadas(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(_log.lines().size(), 1u);
    t->marcar_segmento(glm::dvec2(std::nan(""), 0), glm::dvec2(1, 1), 2.0, 1);
    EXPECT_EQ(bloqueadas(), (std::vector<int>{0, 1, 2}));
}

TEST_F(TerrenoTest, SectorAnglesRunFromPlusXTowardPlusZ) {
    Rejilla r;
    r.nx = r.nz = 21;
    // 20 by 20 cells around the origin. Their centres lie at halves and never on an axis, so each
    // belongs to exactly one quadrant.
    r.ox = r.oz = -10.0f;
    const double PI = 3.141592653589793;
    auto marcadas = [&](Dictionary s) {
        auto t = prueba::terreno(r);
        t->marcar_sector(s, 0);
        // Count the blocked cells by quadrant of their centre: (+x+z, -x+z, -x-z, +x-z).
        std::array<int, 4> q{};
        for (int k = 0; k < 20; ++k)
            for (int i = 0; i < 20; ++i)
                if (t->mascara()[size_t(k * 20 + i)] == 0) {
                    double cx = -10 + i + 0.5, cz = -10 + k + 0.5;
                    q[cx > 0 ? (cz > 0 ? 0 : 3) : (cz > 0 ? 1 : 2)]++;
                }
        return q;
    };
    auto sector = [](double a0, double a1) {
        return Dictionary{{"x", 0.0}, {"z", 0.0}, {"r0", 2.0}, {"r1", 6.0}, {"a0", a0}, {"a1", a1}};
    };
    auto cuarto = marcadas(sector(0.0, PI / 2));
    EXPECT_GT(cuarto[0], 0);
    EXPECT_EQ(cuarto[1] + cuarto[2] + cuarto[3], 0);
    auto tercero = marcadas(sector(PI, 1.5 * PI));  // only -x -z
    EXPECT_GT(tercero[2], 0);
    EXPECT_EQ(tercero[0] + tercero[1] + tercero[3], 0);
    // The sweep starts at a negative angle. A cell angle taken from 0 to 2 pi has to be compared
    // relative to the start, or this quadrant would be missed.
    auto envuelto = marcadas(sector(-PI / 2, 0.0));  // +x -z, across the angle's wrap
    EXPECT_GT(envuelto[3], 0);
    EXPECT_EQ(envuelto[0] + envuelto[1] + envuelto[2], 0);
    // The end lies before the start; it marks nothing rather than going round the long way.
    EXPECT_EQ(marcadas(sector(PI / 2, 0.0)), (std::array<int, 4>{}));  // negative sweep
    auto anillo = marcadas(sector(0.0, 2 * PI));
    // A sweep of 2 pi must stay a full turn and not reduce to 0; by symmetry the four quadrants
    // then hold as many cells as the quarter did.
    EXPECT_EQ(anillo[0], cuarto[0]);
    EXPECT_EQ(anillo[0], anillo[1]);
    EXPECT_EQ(anillo[1], anillo[2]);
    EXPECT_EQ(anillo[2], anillo[3]);
    // The inner radius leaves the centre open.
    auto t = prueba::terreno(r);
    t->marcar_sector(sector(0.0, 2 * PI), 0);
    // (0.5, 0.5) is 0.71 from the centre, inside the inner radius of 2; (4.5, 0.5) is 4.53 away,
    // between 2 and 6.
    EXPECT_TRUE(t->caminable(0.5, 0.5));
    EXPECT_FALSE(t->caminable(4.5, 0.5));
}

TEST_F(TerrenoTest, PublishesHeightsAndFlatGroundTurnsDrapingOff) {
    Efectos::asegurar_globales();
    const uint64_t tex_v = ShaderGlobals::version(Efectos::ALT_TEX);
    Efectos::asegurar_globales();  // registered once: nothing moves
    EXPECT_EQ(ShaderGlobals::version(Efectos::ALT_TEX), tex_v);
    EXPECT_EQ(ShaderGlobals::get(Efectos::ALT_INFO), (Array{0.0, 0.0, 0.0, 0.0}));

    Rejilla r = rejilla_3x3();
    r.nx = 4;
    r.celda = 0.5f;
    r.ox = -3.0f;
    r.oz = 7.0f;
    auto t = prueba::terreno(r);
    t->publicar_alturas();
    const auto* tex = ShaderGlobals::find(Efectos::ALT_TEX);
    ASSERT_NE(tex, nullptr);
    EXPECT_GT(tex->version, tex_v);
    EXPECT_TRUE(tex->texture->filter_linear);
    EXPECT_FALSE(tex->texture->repeat);
    EXPECT_FALSE(tex->texture->mipmaps);
    const engine::Image& img = tex->texture->image;
    ASSERT_EQ(img.get_width(), 4);
    ASSERT_EQ(img.get_height(), 3);
    EXPECT_EQ(img.get_format(), engine::Image::FORMAT_RF);
    EXPECT_FLOAT_EQ(img.get_pixel(3, 2).r, 23.0f);  // texel (i, k) is vertex (i, k)
    EXPECT_FLOAT_EQ(img.get_pixel(1, 2).r, 21.0f);
    // Origin x, origin z, cell size, and a last entry that is 1 for real heights and 0 for flat
    // ground.
    EXPECT_EQ(ShaderGlobals::get(Efectos::ALT_INFO), (Array{-3.0, 7.0, 0.5, 1.0}));
    EXPECT_EQ(ShaderGlobals::get(Efectos::ALT_N), engine::Variant(engine::Vector2(4.0f, 3.0f)));

    // A flat zone afterwards zeroes alt_info only; the texture and counts stay.
    const uint64_t after = ShaderGlobals::version(Efectos::ALT_TEX);
    Terreno::cargar("", {10.0f, 10.0f})->publicar_alturas();
    EXPECT_EQ(ShaderGlobals::get(Efectos::ALT_INFO), (Array{0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(ShaderGlobals::version(Efectos::ALT_TEX), after);
    EXPECT_EQ(ShaderGlobals::get(Efectos::ALT_N), engine::Variant(engine::Vector2(4.0f, 3.0f)));
}

TEST_F(TerrenoTest, SkirtRisesAwayFromTheGridAndSinksTowardTheSea) {
    Rejilla r;
    r.nx = r.nz = 11;
    auto t = prueba::terreno(r);
    EXPECT_EQ(t->falda(5.0, 5.0), 0.0);
    EXPECT_EQ(t->falda(10.0, 0.0), 0.0);  // on the edge
    // 30 m beyond low z: 0.35 * 30 + 7 + waviness (sin 0.65 + cos -3.3) * 1.5.
    EXPECT_NEAR(t->falda(5.0, -30.0), 10.5 + 7.0 + (std::sin(0.65) + std::cos(-3.3)) * 1.5, 1e-9);
    t->fijar_mar_desde(8.0);
    EXPECT_NEAR(t->falda(20.0, 5.0), -(1.5 + 1.5), 1e-9);  // 10 m out, toward the sea
    // At 10 m out the depth was 3; 190 m out it is only 6.5, so the slope does not go on at that
    // rate but levels off.
    EXPECT_NEAR(t->falda(200.0, 5.0), -6.5, 1e-9);
}

}  // namespace
