// The grass on a headless tree stepped by the manual clock: which chunks live around the
// followed node, replanting the same tufts, and where the map's rules let tufts stand.

#include "world/scenery/hierba.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"

using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Node3D;
using engine::Vector3;
using tolvane::Hierba;

namespace {

// Stands for a limit that no map key sets: -INF as the beach limit and INF as the rock limit let
// every finite height pass.
constexpr double INF = std::numeric_limits<double>::infinity();

// Encodes bytes as padded base64, the form in which the map carries its path mask. Three bytes
// become four characters: 1, 2, 3 give "AQID", while a lone 1 gives "AQ==".
std::string base64(const engine::Bytes& b) {
    static const char* T = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    for (size_t i = 0; i < b.size(); i += 3) {
        // Bytes past the end count as zero, and the tests on i + 1 and i + 2 below put '=' where
        // no byte stood behind a character.
        const uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                           (i + 2 < b.size() ? uint32_t(b[i + 2]) : 0);
        s += T[(v >> 18) & 63];
        s += T[(v >> 12) & 63];
        s += i + 1 < b.size() ? T[(v >> 6) & 63] : '=';
        s += i + 2 < b.size() ? T[v & 63] : '=';
    }
    return s;
}

// Plants grass around a node that tests can move or free through jugador. crear overwrites that
// pointer, so a test that plants repeatedly in one scene queues both the grass and the old node
// for deletion first.
class HierbaTest : public prueba::EfectosFixture {
protected:
    // Flat ground 300 m square around the origin, or a 80 x 32 m ramp rising 0.1 m a metre
    // along +x from (0, 0).
    static std::shared_ptr<tolvane::Terreno> llano() {
        return tolvane::Terreno::cargar("", {300.0f, 300.0f});
    }
    static std::shared_ptr<tolvane::Terreno> rampa() {
        // The counts are of vertices, so 81 x 33 gives 80 x 32 cells, and the last column stands 8
        // m high.
        prueba::Rejilla r;
        r.nx = 81;
        r.nz = 33;
        r.altura = [](int i, int) { return 0.1f * float(i); };
        return prueba::terreno(r);
    }
    // The followed node gets its position before preparar, and one step runs before returning, so
    // callers can read the planted chunks at once.
    Hierba* crear(std::shared_ptr<tolvane::Terreno> t, const Dictionary& mapa, Vector3 donde) {
        jugador = escena->add_child<Node3D>("Jugador");
        jugador->set_position(donde);
        auto* h = escena->add_child<Hierba>();
        h->preparar(std::move(t), mapa, jugador);
        paso();
        return h;
    }
    // Every tuft's root (x, y, z), chunk by chunk in table order.
    static std::vector<Vector3> raices(const Hierba& h) {
        std::vector<Vector3> r;
        // A chunk in the table may have a null node. It still counts in trozos().size() but adds
        // no roots here.
        for (const auto& [c, n] : h.trozos())
            if (n)
                for (const glm::mat4& m : n->get_multimesh()->transforms()) r.push_back(m[3]);
        return r;
    }
    Node3D* jugador = nullptr;
};

TEST_F(HierbaTest, ChunksWithinFiftyMetresOfTheFollowedPoint) {
    // Chunk (3, 0) has its centre at (56, 8).
    for (float x : {6.1f, 5.9f}) {
        SCOPED_TRACE(x);
        Hierba* h = crear(llano(), Dictionary{}, {x, 0.0f, 8.0f});
        // Chunks are 16 m wide. From x = 6.1 the centre at 56 is 49.9 m away and the chunk lives;
        // from 5.9 it is 50.1 m away and it does not.
        EXPECT_EQ(h->trozos().count({3, 0}), x > 6.0f ? 1u : 0u);
        // A circle of 50 m radius holds about 7854 / 256 = 30.7 chunk centres, and the exact count
        // shifts with where the point lies in its chunk.
        EXPECT_GE(h->trozos().size(), 28u);
        EXPECT_LE(h->trozos().size(), 33u);
        h->queue_free();
        jugador->queue_free();
        paso();
    }
}

TEST_F(HierbaTest, MovingOneChunkAndBackReplantsTheSameTufts) {
    Hierba* h = crear(llano(), Dictionary{}, {8.0f, 0.0f, 8.0f});
    // A copy, so the table's later changes do not touch it. Roots and tints are also read out now,
    // because some of these chunks are dropped further on.
    const auto antes = h->trozos();
    ASSERT_TRUE(antes.at({0, 0}));
    const std::vector<Vector3> raiz = raices(*h);
    std::vector<glm::vec4> tintes;
    for (const auto& [c, n] : antes)
        if (n)
            for (const glm::vec4& d : n->get_multimesh()->custom_data()) tintes.push_back(d);

    // One chunk to the east. Centre 72 of chunk (4, 0) comes from 64 m to 48 m away, while centre
    // -40 of chunk (-3, 0) goes from 48 m to 64 m.
    jugador->set_position({24.0f, 0.0f, 8.0f});
    pasar(0.3);
    EXPECT_EQ(h->trozos().size(), antes.size()) << "no refresh before 0.4 s";
    EXPECT_FALSE(h->trozos().count({4, 0}));
    pasar(0.2);
    EXPECT_TRUE(h->trozos().count({4, 0})) << "leading edge planted";
    EXPECT_FALSE(h->trozos().count({-3, 0})) << "trailing edge dropped";
    // Compares the chunk's node itself, not its contents, so replanting identical tufts would
    // still fail.
    EXPECT_EQ(h->trozos().at({1, 0}), antes.at({1, 0})) << "kept chunks are not planted again";

    jugador->set_position({8.0f, 0.0f, 8.0f});
    pasar(0.5);
    ASSERT_EQ(h->trozos().size(), antes.size());
    // Holds only if a chunk's tufts depend on the chunk and not on when or from where it was
    // planted; the order must match too.
    EXPECT_EQ(raices(*h), raiz);
    std::vector<glm::vec4> despues;
    for (const auto& [c, n] : h->trozos())
        if (n)
            for (const glm::vec4& d : n->get_multimesh()->custom_data()) despues.push_back(d);
    EXPECT_EQ(despues, tintes);
    // Every tuft stands 2 cm into the ground, inside its own chunk, coloured between the two
    // grass colours lightened (linear light).
    const Color a = h->color1().to_linear(), b = Color(1, 1, 1).to_linear();
    for (const glm::vec4& d : despues) {
        EXPECT_GE(d.g, std::min(a.g, h->color2().to_linear().g) - 1e-4f);
        EXPECT_LE(d.g, b.g);
    }
    for (const Vector3& r : raiz) EXPECT_FLOAT_EQ(r.y, -0.02f);
}

TEST_F(HierbaTest, MapKeysSetColoursAndLimits) {
    // The colours expected when the palette leaves a key out; each key falls back by itself.
    const Color v1(0.27f, 0.36f, 0.17f), v2(0.36f, 0.42f, 0.2f);
    struct Caso {
        const char* que;
        Dictionary mapa;
        Color c1, c2;
        double playa, roca;
    };
    // With agua at 2.0 the beach limit is 3.25, that is 1.25 m above the water. The playa key set
    // to false, or an agua that is no number, leaves the limit at -INF.
    const Caso casos[] = {
        {"nothing", Dictionary{}, v1, v2, -INF, INF},
        {"hierba only", Dictionary{{"paleta", Dictionary{{"hierba", "#ff0000"}}}}, Color(1, 0, 0),
         v2, -INF, INF},
        {"hierba2 only", Dictionary{{"paleta", Dictionary{{"hierba2", "#ff0000"}}}}, v1, v2, -INF,
         INF},
        {"both", Dictionary{{"paleta", Dictionary{{"hierba", "#0000ff"}, {"hierba2", "#00ff00"}}}},
         Color(0, 0, 1), Color(0, 1, 0), -INF, INF},
        {"agua without playa", Dictionary{{"agua", 2.0}}, v1, v2, 3.25, INF},
        {"playa false", Dictionary{{"agua", 2.0}, {"playa", false}}, v1, v2, -INF, INF},
        {"roca_desde", Dictionary{{"roca_desde", 5.5}}, v1, v2, -INF, 5.5},
        {"agua not a number", Dictionary{{"agua", "alto"}}, v1, v2, -INF, INF},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        auto* h = escena->add_child<Hierba>();
        // No node is followed and no step runs, so the colours and limits must be ready as soon as
        // preparar returns.
        h->preparar(llano(), c.mapa, nullptr);
        EXPECT_EQ(h->color1(), c.c1);
        EXPECT_EQ(h->color2(), c.c2);
        // Exact comparison suits the infinities: equal ones compare equal, while their difference
        // would be NaN.
        EXPECT_EQ(h->limite_playa(), c.playa);
        EXPECT_EQ(h->limite_roca(), c.roca);
        h->queue_free();
    }
}

TEST_F(HierbaTest, TuftsKeepOffShoresRockAndClearedDiscs) {
    // Ramp from 0 m at x = 0 to 8 m at x = 80; the player in its middle.
    struct Caso {
        const char* que;
        Dictionary mapa;
        float x_min, x_max;  // where tufts may stand (margins of a metre for the grid's edge)
    };
    // Height limits turn into x by the slope of 0.1: the beach limit of 3.25 m lies at x = 32.5
    // and rock from 5 m at x = 50.
    const Caso casos[] = {
        {"no rules", Dictionary{}, 0.0f, 80.0f},
        {"beach", Dictionary{{"agua", 2.0}}, 32.5f, 80.0f},
        {"no beach", Dictionary{{"agua", 2.0}, {"playa", false}}, 0.0f, 80.0f},
        {"rock", Dictionary{{"roca_desde", 5.0}}, 0.0f, 50.0f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // From the middle, even the corner chunk centred at (8, 8) is only 33 m away, so the whole
        // ramp is in range and the extremes found below come from the map's rules.
        Hierba* h = crear(rampa(), c.mapa, {40.0f, 0.0f, 16.0f});
        const auto r = raices(*h);
        ASSERT_GT(r.size(), 1000u);
        float lo = 1e9f, hi = -1e9f;
        for (const Vector3& p : r) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        EXPECT_GE(lo, c.x_min);
        EXPECT_LT(lo, c.x_min + 1.0f) << "grows right down to the limit";
        EXPECT_LE(hi, c.x_max);
        EXPECT_GT(hi, c.x_max - 1.0f);
        h->queue_free();
        jugador->queue_free();
        paso();
    }
    // A segment of zero length clears a disc of width / 2 around its end.
    Hierba* h = crear(rampa(), Dictionary{{"sin_hierba", Array{Array{40, 16, 40, 16, 6}}}},
                      {40.0f, 0.0f, 16.0f});
    // Counts tufts in the ring from 3 m to 3.5 m. Without it, a disc cleared too wide would pass
    // as well.
    int cerca = 0;
    for (const Vector3& p : raices(*h)) {
        const float d = std::hypot(p.x - 40.0f, p.z - 16.0f);
        EXPECT_GT(d, 3.0f);
        cerca += d < 3.5f;
    }
    EXPECT_GT(cerca, 0);
}

TEST_F(HierbaTest, PathMaskKeepsGrassOffUnlessItDoesNotDecode) {
    // One pixel per cell: the left half of the ramp (x < 40) is path.
    engine::Image img = engine::Image::create(80, 32, engine::Image::FORMAT_RGBA8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 80; ++x) img.set_pixel(x, y, x < 40 ? Color(1, 0, 0) : Color(0, 0, 0));
    const std::string ruta = "user://sendero_prueba.png";
    ASSERT_TRUE(img.save_png(ruta));
    const std::string bueno = base64(engine::FileAccess::read_bytes(ruta));
    struct Caso {
        const char* que;
        std::string sendero;
        bool mascara;
    };
    // The last two fail at different stages: one text is no base64, the other decodes to six bytes
    // that are no image. Both must leave grass growing as if there were no mask.
    const Caso casos[] = {
        {"valid", bueno, true},
        {"not base64", "%%% no es base64 %%%", false},
        {"base64 of no PNG", base64(engine::Bytes{1, 2, 3, 4, 5, 6}), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Hierba* h = crear(rampa(), Dictionary{{"sendero", c.sendero}}, {40.0f, 0.0f, 16.0f});
        EXPECT_EQ(h->tiene_sendero(), c.mascara);
        int en_sendero = 0;
        for (const Vector3& p : raices(*h)) en_sendero += p.x < 40.0f;
        if (c.mascara)
            EXPECT_EQ(en_sendero, 0);
        else
            EXPECT_GT(en_sendero, 1000) << "grass grows on the paths";
        h->queue_free();
        jugador->queue_free();
        paso();
    }
}

TEST_F(HierbaTest, TouchModeHalvesTheDensity) {
    // Indexed by movil, so [0] is the normal count and [1] the touch count. Real tufts are counted
    // because the density value alone would not show that planting uses it.
    size_t n[2];
    for (bool movil : {false, true}) {
        empezar(movil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        Hierba* h = crear(llano(), Dictionary{}, {8.0f, 0.0f, 8.0f});
        EXPECT_FLOAT_EQ(h->densidad(), movil ? 3.5f : 7.0f);
        n[movil] = raices(*h).size();
    }
    EXPECT_NEAR(double(n[1]) / double(n[0]), 0.5, 0.05);
}

TEST_F(HierbaTest, NoFollowedNodeTerrainOrPositionPlantsNothing) {
    engine::LogCapture log;
    auto* sin_nodo = escena->add_child<Hierba>();
    sin_nodo->preparar(llano(), Dictionary{}, nullptr);
    auto* sin_suelo = escena->add_child<Hierba>();
    // The scene node is a valid one to follow, so the terrain is the only thing lacking here.
    sin_suelo->preparar(nullptr, Dictionary{}, escena);
    auto* lejano = escena->add_child<Node3D>("Lejano");
    // Finite, yet 1e30 / 16 is far beyond any int, so no chunk number can be formed from it.
    lejano->set_position({1e30f, 0.0f, 0.0f});
    auto* fuera = escena->add_child<Hierba>();
    fuera->preparar(llano(), Dictionary{}, lejano);
    Hierba* nan = crear(llano(), Dictionary{}, {prueba::NAN_F, 0.0f, 0.0f});
    // Long enough for more than one refresh at 0.4 s, so a warning repeated on each would raise
    // the count.
    pasar(1.0);
    EXPECT_TRUE(sin_nodo->trozos().empty());
    EXPECT_TRUE(sin_suelo->trozos().empty());
    EXPECT_TRUE(fuera->trozos().empty());
    EXPECT_TRUE(nan->trozos().empty());
    // Four nodes got unusable input but two warnings are expected, so two of the cases stay
    // silent; the total does not tell which.
    EXPECT_EQ(log.warnings().size(), 2u) << "one warning each, not one a refresh";
    // The followed node gone: the chunks stay as they were.
    jugador->set_position({8.0f, 0.0f, 8.0f});
    // The node that began at NaN now follows a usable position and must start planting: a bad
    // position only pauses it.
    pasar(0.5);
    const size_t vivos = nan->trozos().size();
    EXPECT_GT(vivos, 0u);
    // The grass outlives the node it follows, and the second that follows spans refreshes with
    // that node gone.
    jugador->queue_free();
    pasar(1.0);
    EXPECT_EQ(nan->trozos().size(), vivos);
}

}  // namespace
