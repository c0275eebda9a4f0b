/*
 * Builds ground meshes with MallaSuelo::malla from small terrains and map dictionaries, then reads
 * the first surface's arrays directly, with no window or scene tree. Most terrains come from a
 * prueba::Rejilla whose sizes count vertices, so the cells are one fewer along each axis. The
 * early tests pin down the flat rectangle and the heightfield's vertices, the middle ones which
 * cells are left out, and the last ones the cliff flag in colour r and the skirt's outside weight
 * in colour g. No state passes from one test to another.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "terreno_prueba.h"
#include "world/scenery/malla_suelo.h"

using engine::Array;
using engine::Dictionary;
using tolvane::MallaSuelo;

namespace {

// Returns a reference into the node's mesh, so the node must outlive it. The mesh needs at least
// one surface, which a ground with all its cells cut does not have.
const engine::MeshArrays& arrays_of(const engine::MeshInstance3D& n) {
    return n.get_mesh()->get_surface(0).arrays;
}

// Null when the surface has another kind of material, so callers check it before use.
engine::ShaderMaterial* material_of(const engine::MeshInstance3D& n) {
    return dynamic_cast<engine::ShaderMaterial*>(n.get_mesh()->get_surface(0).material.get());
}

// A cell is two triangles of three indices: 12 cells make 72 indices.
size_t drawn_cells(const engine::MeshArrays& a) {
    return a.indices.size() / 6;
}

}  // namespace

TEST(MallaSuelo, FlatTerrainIsOneRectangleWhateverTheMap) {
    auto flat = tolvane::Terreno::cargar("", {40.0f, 30.0f});
    // Water, skirt and hole would all change a heightfield. Flat ground must ignore them, hence no
    // child node, four vertices and usa_playa false below.
    Dictionary mapa{{"agua", 1.0}, {"falda", true}, {"sin_suelo", Array{Array{0, 0, 10, 0, 4}}}};
    struct Case {
        bool losas, oscuro;
        engine::Color losa;
    };
    for (const Case& c :
         {Case{false, false, {0.44f, 0.42f, 0.39f}}, Case{true, true, {0.16f, 0.12f, 0.11f}}}) {
        auto nodo = MallaSuelo::malla(*flat, c.losas, c.oscuro, mapa);
        EXPECT_EQ(nodo->get_child_count(), 0);
        const auto& a = arrays_of(*nodo);
        EXPECT_EQ(a.positions.size(), size_t(4));
        auto box = nodo->get_mesh()->get_aabb();
        EXPECT_FLOAT_EQ(box.size.x, 40.0f);
        EXPECT_FLOAT_EQ(box.size.z, 30.0f);
        // The rectangle is centred on the origin: 40 m wide means x from -20 to 20.
        EXPECT_FLOAT_EQ(box.center().x, 0.0f);
        EXPECT_FLOAT_EQ(box.position.y, 0.0f);
        EXPECT_GT(a.normals[0].y, 0.99f);
        auto* m = material_of(*nodo);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->get_shader_parameter("plano").to_bool());
        EXPECT_EQ(m->get_shader_parameter("losa").to_color(), c.losa);
        EXPECT_FALSE(m->get_shader_parameter("usa_playa").to_bool());
        EXPECT_EQ(nodo->get_layers(), 3u);
    }
}

TEST(MallaSuelo, HeightfieldVerticesFollowTheTerrain) {
    // Five by four vertices 2 m apart from (-4, 1), so x runs to 4 and z to 7. The height is
    // linear in i but quadratic in k, which makes central and one-sided differences disagree along
    // z.
    prueba::Rejilla r;
    r.nx = 5;
    r.nz = 4;
    r.celda = 2.0f;
    r.ox = -4.0f;
    r.oz = 1.0f;
    r.altura = [](int i, int k) { return 0.5f * float(i) + 0.25f * float(k * k); };
    auto t = prueba::terreno(r);
    auto nodo = MallaSuelo::malla(*t);
    const auto& a = arrays_of(*nodo);
    ASSERT_EQ(a.positions.size(), size_t(20));
    EXPECT_EQ(drawn_cells(a), size_t(4 * 3));
    for (size_t v = 0; v < a.positions.size(); ++v) {
        const auto& p = a.positions[v];
        // Recovers the grid indices from the position, so the check does not depend on vertex
        // order: x = 0 gives (0 + 4) / 2 = 2. Rounding absorbs float error.
        const int i = int(std::lround((p.x - r.ox) / r.celda)),
                  k = int(std::lround((p.z - r.oz) / r.celda));
        EXPECT_FLOAT_EQ(p.y, r.altura(i, k)) << v;
        // Texture coordinates are world metres over 6, so they do not depend on cell size or on
        // the grid's origin.
        EXPECT_NEAR(a.uvs[v].x, p.x / 6.0f, 1e-6f);
        EXPECT_NEAR(a.uvs[v].y, p.z / 6.0f, 1e-6f);
    }
    // Vertex (2, 1): central differences; (0, 0): one-sided at the corner.
    auto normal_at = [&](float x, float z) {
        for (size_t v = 0; v < a.positions.size(); ++v)
            if (std::abs(a.positions[v].x - x) < 1e-4f && std::abs(a.positions[v].z - z) < 1e-4f)
                return a.normals[v];
        return engine::Vector3(0.0f);
    };
    auto expect_normal = [](engine::Vector3 got, engine::Vector3 raw) {
        auto want = glm::normalize(raw);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f);
    };
    // The vertex at (0, 3) has neighbours 4 m apart: heights 0.5 and 1.5 along x at k = 0, and
    // terms 0 and 1 along z, so both slopes are 1/4.
    expect_normal(normal_at(0.0f, 3.0f), {-1.0f / 4.0f, 1.0f, -(1.0f - 0.0f) / 4.0f});
    // At the corner only one neighbour exists per axis, 2 m away: rises of 0.5 and 0.25.
    expect_normal(normal_at(-4.0f, 1.0f), {-0.5f / 2.0f, 1.0f, -0.25f / 2.0f});
    // The front of every triangle faces up.
    for (size_t j = 0; j < a.indices.size(); j += 3) {
        auto p0 = a.positions[a.indices[j]], p1 = a.positions[a.indices[j + 1]],
             p2 = a.positions[a.indices[j + 2]];
        // The product takes p2 before p1, so front faces wind clockwise seen from above; the usual
        // order would give a negative y.
        EXPECT_GT(glm::cross(p2 - p0, p1 - p0).y, 0.0f);
    }
    EXPECT_EQ(nodo->get_layers(), engine::layer_bit(1) | engine::layer_bit(MallaSuelo::CAPA_SUELO));
}

TEST(MallaSuelo, HolesAndCullingLeaveCellsOut) {
    // 6 x 2 cells; cell i's corners at height i (the rightmost cells highest).
    prueba::Rejilla r;
    r.nx = 7;
    r.nz = 3;
    r.altura = [](int i, int) { return float(i); };
    auto t = prueba::terreno(r);
    struct Case {
        const char* name;
        Dictionary mapa;
        size_t cells;
    };
    // An entry is a segment, a width and an optional top. A top that is no number counts as
    // absent, but a width that is no number voids the entry. Cell i's highest corner is i + 1, so
    // oculto_bajo 1.5 hides the two cells of i = 0 and nivel 3 the four of i = 0 and 1. In the
    // last case abismo is present, so oculto_bajo 9, which would hide all cells, has no effect.
    const Case cases[] = {
        {"no map", Dictionary{}, 12},
        // A band along z = 1 through every cell: all 12 centres lie within 0.6.
        {"band", Dictionary{{"sin_suelo", Array{Array{0, 1, 6, 1, 1.2}}}}, 0},
        // With top 5 only the cells whose highest corner is >= 4 go: i = 3, 4, 5.
        {"top", Dictionary{{"sin_suelo", Array{Array{0, 1, 6, 1, 1.2, 5}}}}, 6},
        {"short entry", Dictionary{{"sin_suelo", Array{Array{0, 1, 6, 1}}}}, 12},
        {"top not a number", Dictionary{{"sin_suelo", Array{Array{0, 1, 6, 1, 1.2, "alto"}}}}, 0},
        {"width not a number", Dictionary{{"sin_suelo", Array{Array{0, 1, 6, 1, "ancho"}}}}, 12},
        {"oculto_bajo", Dictionary{{"oculto_bajo", 1.5}}, 10},
        {"abismo", Dictionary{{"abismo", Dictionary{{"nivel", 3.0}}}}, 8},
        {"abismo without nivel", Dictionary{{"abismo", Dictionary{}}, {"oculto_bajo", 9.0}}, 12},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        auto nodo = MallaSuelo::malla(*t, false, false, c.mapa);
        EXPECT_TRUE(log.warnings().empty()) << c.name;
        // With no cells left the mesh has no surface at all, so the loop must move on before
        // arrays_of asks for surface 0.
        if (c.cells == 0) {
            EXPECT_EQ(nodo->get_mesh()->get_surface_count(), 0) << c.name;
            continue;
        }
        const auto& a = arrays_of(*nodo);
        EXPECT_EQ(drawn_cells(a), c.cells) << c.name;
        // As many distinct indices as vertices means that vertices used by no drawn cell were
        // dropped.
        std::set<uint32_t> used(a.indices.begin(), a.indices.end());
        EXPECT_EQ(used.size(), a.positions.size()) << c.name << ": no vertex of skipped cells only";
    }
}

// Entries whose numbers have no cell (not finite, huge) or whose width is negative cut nothing
// and say so once each; the good entry beside them still cuts its band.
TEST(MallaSuelo, UnsoundHoleEntriesAreSkippedWithAWarning) {
    prueba::Rejilla r;
    r.nx = 7;
    r.nz = 3;
    auto t = prueba::terreno(r);
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        const char* name;
        Array entry;
    };
    // Each entry is the band that cuts all 12 cells, with one number spoiled or a bad top added,
    // so an entry let through could change the count. The value -3e9 is finite but below the least
    // 32-bit int.
    const Case cases[] = {
        {"start x NaN", Array{nan, 1, 6, 1, 1.2}},
        {"end z infinite", Array{0, 1, 6, -inf, 1.2}},
        {"start z huge", Array{0, 1e300, 6, 1, 1.2}},
        {"end x huge", Array{0, 1, -3e9, 1, 1.2}},
        {"negative width", Array{0, 1, 6, 1, -1.2}},
        {"width NaN", Array{0, 1, 6, 1, nan}},
        {"width infinite", Array{0, 1, 6, 1, inf}},
        {"top NaN", Array{0, 1, 6, 1, 1.2, nan}},
        {"top minus infinity", Array{0, 1, 6, 1, 1.2, -inf}},
    };
    // The good entry cuts the low row's three left cells (centres within 0.6 of z = 0.5).
    const Array bueno{0, 0.5, 2.5, 0.5, 1.2};
    for (const Case& c : cases) {
        engine::LogCapture log;
        auto nodo =
            MallaSuelo::malla(*t, false, false, Dictionary{{"sin_suelo", Array{c.entry, bueno}}});
        // 12 cells less the three at x = 0.5, 1.5 and 2.5. The next centre, 3.5, is 1 m past the
        // segment's end, beyond the reach of 0.6.
        EXPECT_EQ(drawn_cells(arrays_of(*nodo)), size_t(9)) << c.name;
        // Exactly one warning also proves that the good entry raised none. It is an ASSERT because
        // the next check reads [0].
        ASSERT_EQ(log.warnings().size(), 1u) << c.name;
        EXPECT_EQ(log.warnings()[0],
                  "[Suelo] Se omite un hueco de sin_suelo con números no válidos.");
    }
    // A cell so small that sane metres are far beyond any cell number: nothing near, nothing cut.
    r.celda = 1e-30f;
    // Five metres are 5e30 cells here, too many for an int. The entry's own numbers are sound, so
    // it must cut nothing without a warning.
    auto diminuto = prueba::terreno(r);
    engine::LogCapture log;
    auto nodo = MallaSuelo::malla(*diminuto, false, false,
                                  Dictionary{{"sin_suelo", Array{Array{5, 5, 9, 9, 1}}}});
    EXPECT_EQ(drawn_cells(arrays_of(*nodo)), size_t(12));
    EXPECT_TRUE(log.warnings().empty());
}

TEST(MallaSuelo, AbyssLevelCullsOnlyCellsWhollyBelowIt) {
    prueba::Rejilla r;
    r.nx = 3;
    r.nz = 2;
    r.altura = [](int i, int) { return i == 2 ? -12.3f : -12.5f; };
    auto t = prueba::terreno(r);
    // The left cell lies wholly at -12.5 and goes. The right one has corners at -12.3 and stays
    // although that is under -12, so the cut height lies somewhat below nivel.
    auto nodo =
        MallaSuelo::malla(*t, false, false, Dictionary{{"abismo", Dictionary{{"nivel", -12.0}}}});
    const auto& a = arrays_of(*nodo);
    ASSERT_EQ(drawn_cells(a), size_t(1));
    for (auto idx : a.indices) EXPECT_GE(a.positions[idx].x, 1.0f);
}

TEST(MallaSuelo, BlockedCliffFlagNeedsASteepBlockedCell) {
    // Left blocked cell climbs 1 m across (steep with celda 1); right blocked cell is flat.
    prueba::Rejilla r;
    r.nx = 6;
    r.nz = 2;
    r.altura = [](int i, int) { return i == 0 ? 0.0f : 1.0f; };
    // One character per cell: six vertices along x make five cells, of which the first and last
    // are blocked.
    r.dibujo = {"#...#"};
    auto t = prueba::terreno(r);
    auto nodo = MallaSuelo::malla(*t);
    const auto& a = arrays_of(*nodo);
    for (size_t v = 0; v < a.positions.size(); ++v) {
        // The flag sits on vertices, so the steep cell marks both its edges, x = 0 and x = 1, even
        // though the second is shared with a walkable cell.
        float want = a.positions[v].x <= 1.0f ? 1.0f : 0.0f;
        EXPECT_EQ(a.colors[v].r, want) << "x " << a.positions[v].x;
        EXPECT_EQ(a.colors[v].g, 0.0f);
    }
    // Tests steepness per cell, by cell indices: cell 0 climbs 1 m over 1 m, cell 4 is level.
    EXPECT_TRUE(MallaSuelo::_empinada(*t, 0, 0));
    EXPECT_FALSE(MallaSuelo::_empinada(*t, 4, 0));
}

// A steep cell whose file byte is neither 0 nor 1 is blocked for the step, so it gets the rock
// look like any other blocked cliff.
TEST(MallaSuelo, StrayWalkByteOnASteepCellIsACliff) {
    prueba::Rejilla r;
    r.nx = 4;
    r.nz = 2;
    r.altura = [](int i, int) { return i == 0 ? 0.0f : 1.0f; };
    r.bytes = {7, 1, 1};
    // The terrain is a temporary destroyed at the end of this statement, so the mesh must hold its
    // own data.
    auto nodo = MallaSuelo::malla(*prueba::terreno(r));
    const auto& a = arrays_of(*nodo);
    for (size_t v = 0; v < a.positions.size(); ++v)
        EXPECT_EQ(a.colors[v].r, a.positions[v].x <= 1.0f ? 1.0f : 0.0f)
            << "x " << a.positions[v].x;
}

TEST(MallaSuelo, SkirtLinesMeetTheGridAndReachOut) {
    // On each side 70 / 3.5 = 20 lines reach outwards, and between them 100 / 2 + 1 = 51 lines
    // match the grid's own vertices. Index 20 is therefore the grid's first line and index 70 its
    // last.
    auto ejes = MallaSuelo::_ejes(0.0, 100.0, 70.0, 3.5, 2.0);
    ASSERT_EQ(ejes.size(), size_t(20 + 51 + 20));
    EXPECT_DOUBLE_EQ(ejes.front(), -70.0);
    EXPECT_NEAR(ejes[19], -3.5, 1e-9);
    EXPECT_DOUBLE_EQ(ejes[20], 0.0);
    EXPECT_DOUBLE_EQ(ejes[70], 100.0);
    EXPECT_NEAR(ejes.back(), 170.0, 1e-9);
    EXPECT_EQ(MallaSuelo::_ejes(0.0, 60.0, 70.0, 3.5, 2.0).size(), size_t(20 + 31 + 20));
}

TEST(MallaSuelo, SkirtRisesInlandAndSinksPastTheSea) {
    prueba::Rejilla r;
    r.nx = 51;
    r.nz = 31;
    r.celda = 2.0f;
    r.altura = [](int i, int k) { return 0.1f * float(i) + 0.05f * float(k); };
    auto t = prueba::terreno(r);
    Dictionary mapa{{"falda", true}, {"mar", Dictionary{{"desde_x", 50.0}}}};
    auto nodo = MallaSuelo::malla(*t, false, false, mapa);
    // Building the mesh also hands the start of the sea to the terrain, a side effect that callers
    // can read afterwards.
    EXPECT_DOUBLE_EQ(t->mar_desde(), 50.0);
    ASSERT_EQ(nodo->get_child_count(), 1);
    // The skirt is a child owned by the ground node, so this pointer is good only while nodo
    // lives.
    auto* falda = dynamic_cast<engine::MeshInstance3D*>(nodo->get_child(0));
    ASSERT_TRUE(falda);
    // The ground itself is also on CAPA_SUELO; the skirt is not.
    EXPECT_EQ(falda->get_layers(), engine::layer_bit(1));
    EXPECT_EQ(falda->get_mesh()->get_surface(0).material,
              nodo->get_mesh()->get_surface(0).material);
    const auto& a = arrays_of(*falda);
    // The 91 x 71 lines less the grid's inner 49 x 29 vertices leave 5040. The grid's border ring
    // stays in, so that the skirt meets the ground without a gap.
    ASSERT_EQ(a.positions.size(), size_t(91 * 71 - 49 * 29));
    int sunk = 0, risen = 0;
    for (size_t v = 0; v < a.positions.size(); ++v) {
        const auto& p = a.positions[v];
        // Past the grid this is the height the terrain reports there, and the rise or sink is
        // measured from it.
        const double borde = t->altura(p.x, p.z);
        const bool on_border =
            p.x >= -0.001f && p.x <= 100.001f && p.z >= -0.001f && p.z <= 60.001f;
        if (on_border) {
            EXPECT_NEAR(p.y, borde, 1e-4) << "border vertex keeps the edge height";
            EXPECT_EQ(a.colors[v].g, 0.0f);
        } else if (p.x > 50.0f) {
            EXPECT_LE(p.y, borde - 1.5 + 1e-4);
            EXPECT_GE(p.y, borde - 6.5 - 1e-4);
            ++sunk;
        } else {
            EXPECT_GT(p.y, borde);
            ++risen;
        }
        EXPECT_GE(a.colors[v].g, 0.0f);
        EXPECT_LE(a.colors[v].g, 1.0f);
    }
    // Without these counts the loop would pass even if no vertex reached one of the two outer
    // branches.
    EXPECT_GT(sunk, 0);
    EXPECT_GT(risen, 0);
    // The outer ring is 70 m out: full outside weight.
    EXPECT_EQ(a.colors[0].g, 1.0f);
}
