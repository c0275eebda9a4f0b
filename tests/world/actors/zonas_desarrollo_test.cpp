// The packaged development zones as the client reads them: each terrain loads, its zone map
// describes the same grid, and the ground is walkable where players are sent.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "engine/io/image.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"
#include "world/actors/ruta.h"
#include "world/scenery/mapa.h"
#include "world/scenery/terreno.h"

using engine::Vector2;
using tolvane::Mapa;
using tolvane::Ruta;
using tolvane::Terreno;

namespace {

class ZonasDesarrolloTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(test_support::source_dir() / "assets");
        engine::Paths::unmount_all();
    }
    void TearDown() override { engine::Paths::set_res_root({}); }
    engine::LogCapture _log;
};

TEST_F(ZonasDesarrolloTest, EachZoneHasTerrainAndAMapOfTheSameGrid) {
    struct Caso {
        const char* zona;
        Vector2 tam;
    };
    const Caso casos[] = {{"ciudad", {160, 160}}, {"bosque", {200, 200}}, {"campos", {240, 240}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.zona);
        auto t = Terreno::cargar(c.zona, {1.0f, 1.0f});
        ASSERT_FALSE(t->plano());
        EXPECT_EQ(t->size(), c.tam);
        // Centred on the origin, so the zone record's size describes the same rectangle.
        EXPECT_EQ(t->ox(), -c.tam.x / 2);
        EXPECT_EQ(t->oz(), -c.tam.y / 2);
        const auto& m = t->mascara();
        const auto libres = std::count(m.begin(), m.end(), uint8_t(1));
        EXPECT_GT(libres, int64_t(m.size()) / 2);
        EXPECT_LT(libres, int64_t(m.size()));

        engine::Dictionary mapa = Mapa::cargar(c.zona);
        ASSERT_FALSE(mapa.empty());
        engine::Image sendero;
        ASSERT_TRUE(sendero.load_from_memory(
            engine::Crypto::base64_decode(mapa.get("sendero", "").to_string())));
        EXPECT_EQ(sendero.get_width(), t->nx() - 1);  // one pixel per cell
        EXPECT_EQ(sendero.get_height(), t->nz() - 1);
    }
    EXPECT_TRUE(_log.lines().empty());
}

TEST_F(ZonasDesarrolloTest, TheFieldHasHillsWaterAndGroundBeneathIt) {
    auto t = Terreno::cargar("campos", {1.0f, 1.0f});
    const double agua = Mapa::cargar("campos").get("agua", 99.0).to_float();
    const auto [bajo, alto] = std::minmax_element(t->alturas().begin(), t->alturas().end());
    EXPECT_LT(*bajo, agua - 1.0);  // lakes
    EXPECT_GT(*alto, agua + 6.0);  // hills
}

// The hub's streets join where players appear to both portals; the others' centres are open.
TEST_F(ZonasDesarrolloTest, RoutesJoinTheHubsSpawnToItsPortals) {
    auto ciudad = Terreno::cargar("ciudad", {1.0f, 1.0f});
    auto ruta = Ruta::para(ciudad);
    const Vector2 aparece{0, 8};
    ASSERT_TRUE(ciudad->caminable(aparece.x, aparece.y));
    for (Vector2 portal : {Vector2(0, -60), Vector2(60, 0)}) {
        auto c = ruta->camino(aparece, portal);
        ASSERT_FALSE(c.empty()) << portal.x << ", " << portal.y;
        EXPECT_EQ(c.back(), portal);
    }
    for (const char* zona : {"bosque", "campos"})
        EXPECT_TRUE(Terreno::cargar(zona, {1.0f, 1.0f})->caminable(0.0, 0.0)) << zona;
}

}  // namespace
