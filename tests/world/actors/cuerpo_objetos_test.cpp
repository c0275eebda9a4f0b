// Object bodies on the packaged development props: the chest's lights, breathing and lid, loot
// by rarity and the coin stack, gather nodes from a file or from primitives, the waystone and
// the rift orb.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/piedra_paso.h"

using engine::MeshInstance3D;
using engine::OmniLight3D;
using engine::StandardMaterial3D;
using engine::Vector3;
using tolvane::Cuerpo;

namespace tolvane {
// The chest's private pieces, and the preparations with a folder of the test's choosing.
struct CuerpoObjetosPrueba {
    // Hands back the raw pointer, null when the body has no lid; the tests use that to tell a
    // chest built from its file from one that fell back to a capsule.
    static engine::Node3D* tapa(Cuerpo& c) { return c._tapa.get(); }
    static OmniLight3D* luz_cofre(Cuerpo& c) { return c._luz_cofre.get(); }
    static OmniLight3D* luz_interior(Cuerpo& c) { return c._luz_interior.get(); }
    // The colour is fixed because the callers check the nodes and the light's energy, not its
    // tint. The energy still follows `rareza`.
    static void cofre(Cuerpo& c, std::string_view ruta, int rareza) {
        c._cofre(ruta, rareza, engine::Color(0.31f, 0.55f, 1.0f));
    }
    // Passing the folder in lets a test choose between building from a file and building from
    // primitives without touching the assets.
    static void recurso(Cuerpo& c, std::string_view clase, std::string_view carpeta) {
        c._recurso(clase, carpeta);
    }
};
}  // namespace tolvane

namespace {

using P = tolvane::CuerpoObjetosPrueba;

// A folder with no models in it, so a gather node prepared from here has to be built from
// primitives.
constexpr const char* SIN_ARCHIVOS = "res://no_hay/";

// The lid's turn about its own x axis, in degrees (negative: opened toward the back).
float giro_tapa(engine::Node3D* tapa) {
    // A turn by an angle a about x is the quaternion x = sin(a/2), w = cos(a/2), so twice atan2(x,
    // w) gives a back with its sign. At -105 degrees x is about -0.793 and w about 0.609: atan2
    // gives -52.5, doubled to -105. It holds only while the lid has no turn about y or z.
    const engine::Quaternion q = tapa->get_rotation();
    return glm::degrees(2.0f * std::atan2(q.x, q.w));
}

// Looks at surface 0 alone and gives null for any other kind of material. Callers read through the
// result directly, so use it on meshes known to carry a standard material.
const StandardMaterial3D* estandar(MeshInstance3D* m) {
    return dynamic_cast<const StandardMaterial3D*>(m->get_active_material(0).get());
}

// Every placement of the body's direct children, to compare layouts.
std::vector<engine::Transform3D> disposicion(Cuerpo* c) {
    // The transforms are local and kept in child order, so where the body stands has no effect on
    // a comparison, while a reordering of its children does.
    std::vector<engine::Transform3D> t;
    for (engine::Node* h : c->get_children())
        if (auto* n = h->as<engine::Node3D>()) t.push_back(n->get_transform());
    return t;
}

class CuerpoObjetosTest : public testing::Test, protected prueba::CuerpoArbol {
protected:
    // The expected colours of the interior light are worked out from this rarity colour; changing
    // it means changing those numbers too.
    Cuerpo* cofre(int rareza) {
        return cuerpo([&](Cuerpo& c) { c.preparar_cofre(rareza, engine::Color(1, 0.6f, 0.18f)); });
    }
};

TEST_F(CuerpoObjetosTest, ChestLightByRarityClampedAndBreathing) {
    struct Caso {
        int rareza;
        float energia, alcance;
    };
    engine::LogCapture log;
    // The last two cases lie outside 0 to 4 and must match the nearest end: -3 gives the values of
    // 0, and 99 those of 4.
    for (Caso k : {Caso{0, 0.25f, 2.2f}, Caso{2, 0.8f, 3.0f}, Caso{4, 1.5f, 3.8f},
                   Caso{-3, 0.25f, 2.2f}, Caso{99, 1.5f, 3.8f}}) {
        SCOPED_TRACE(k.rareza);
        Cuerpo* c = cofre(k.rareza);
        EXPECT_EQ(c->tipo, "chest");
        OmniLight3D* l = P::luz_cofre(*c);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->get_parent(), c);
        EXPECT_NEAR(l->get_position().y, 0.7f, 1e-6f);
        // Read before any time passes, while the energy is still at its full value; after a few
        // frames the breathing would have moved it.
        EXPECT_FLOAT_EQ(l->energy, k.energia);
        EXPECT_FLOAT_EQ(l->range, k.alcance);
        EXPECT_TRUE(l->is_visible());
    }
    // The two rarities out of range.
    const std::vector<std::string> avisos = log.warnings();
    // Counts just the warnings that mention the rarity, so an unrelated one does not upset the
    // total.
    EXPECT_EQ(std::count_if(avisos.begin(), avisos.end(),
                            [](const std::string& w) { return w.find("Rareza") != w.npos; }),
              2);

    Cuerpo* c = cofre(4);
    OmniLight3D* l = P::luz_cofre(*c);
    // The starting values lie outside the light's range, so the first sample replaces both.
    float menor = 10.0f, mayor = 0.0f;
    for (int i = 0; i < 300; ++i) {  // two breaths
        pasar(1.0 / 60.0);
        menor = std::min(menor, l->energy);
        mayor = std::max(mayor, l->energy);
    }
    // The low point is 55 % of the full energy: 1.5 * 0.55 = 0.825. The tolerance is wide because
    // sampling once a frame can step over the exact extremes.
    EXPECT_NEAR(menor, 0.825f, 0.01f);
    EXPECT_NEAR(mayor, 1.5f, 0.01f);
}

TEST_F(CuerpoObjetosTest, ChestModelHasItsLidInteriorAndHiddenWarmLight) {
    Cuerpo* c = cofre(3);
    ASSERT_NE(c->modelo(), nullptr);
    // `_caja` leaves out the transform of the node it is given, so the model's own scale has to be
    // multiplied in to get the height as it stands in the body.
    EXPECT_NEAR(tolvane::CuerpoModelos::_caja(c->modelo()).size.y * c->modelo()->get_scale().y,
                0.8f, 1e-3f);
    EXPECT_NE(c->get_node_or_null<MeshInstance3D>("SombraContacto"), nullptr);
    ASSERT_NE(P::tapa(*c), nullptr);
    EXPECT_EQ(P::tapa(*c)->get_name(), "tapa");
    OmniLight3D* dentro = P::luz_interior(*c);
    ASSERT_NE(dentro, nullptr);
    EXPECT_EQ(dentro->get_parent()->get_name(), "cuerpo");
    EXPECT_FALSE(dentro->is_visible());
    EXPECT_FLOAT_EQ(dentro->range, 1.6f);
    EXPECT_FLOAT_EQ(dentro->energy, 1.4f);
    // The rarity colour 40 % of the way to warm gold.
    EXPECT_NEAR(dentro->color.r, 1.0f, 1e-5f);
    // The warm gold has 0.8 green and 0.4 blue. Going 40 % of the way from 0.6 gives 0.68, and
    // from 0.18 gives 0.268; red is 1 at both ends and stays there.
    EXPECT_NEAR(dentro->color.g, 0.6f + 0.4f * 0.2f, 1e-5f);
    EXPECT_NEAR(dentro->color.b, 0.18f + 0.4f * 0.22f, 1e-5f);

    // The dark hollow sits inside the box, its top just under the rim.
    auto* caja = dentro->get_parent()->as<MeshInstance3D>();
    auto* hueco = caja->get_node_or_null<MeshInstance3D>("Interior");
    ASSERT_NE(hueco, nullptr);
    const engine::AABB b = caja->get_aabb();
    // The hollow's mesh is centred on its node, so half its height above the position is its top.
    // It is a child of the box, which puts both heights in the same local space.
    const float tope = hueco->get_position().y + hueco->get_aabb().size.y * 0.5f;
    EXPECT_NEAR(tope, b.position.y + b.size.y - 0.012f, 1e-4f);
    // Every standard surface of the file draws both faces, so the inside shows.
    for (engine::GeometryInstance3D* g : prueba::mallas(c->modelo()))
        if (auto* m = g->as<MeshInstance3D>(); m && m->get_mesh() && m != hueco)
            for (int i = 0; i < m->get_mesh()->get_surface_count(); ++i)
                if (auto* s = dynamic_cast<StandardMaterial3D*>(m->get_active_material(i).get())) {
                    EXPECT_EQ(s->cull_mode, engine::Material::CULL_DISABLED) << m->get_name();
                }
}

TEST_F(CuerpoObjetosTest, OpeningSwapsTheLightsAndTurnsTheLid) {
    Cuerpo* ya_abierto = cofre(4);
    Cuerpo* en_vista = cofre(4);
    ASSERT_NE(P::tapa(*ya_abierto), nullptr);
    ya_abierto->abrir_tapa(false);
    EXPECT_NEAR(giro_tapa(P::tapa(*ya_abierto)), -105.0f, 1e-3f);  // at once
    en_vista->abrir_tapa(true);
    // Opening angles are negative, so the smallest value seen is the widest opening.
    float mas_abierto = 0.0f;
    // Fifty frames are about 0.83 s, long enough for the swing to go past its end and come back to
    // rest.
    for (int i = 0; i < 50; ++i) {
        pasar(1.0 / 60.0);
        mas_abierto = std::min(mas_abierto, giro_tapa(P::tapa(*en_vista)));
    }
    EXPECT_LT(mas_abierto, -106.0f);  // the swing overshoots, then settles
    EXPECT_NEAR(giro_tapa(P::tapa(*en_vista)), -105.0f, 1e-3f);
    // Opening an open chest again does not swing the lid from closed.
    ya_abierto->abrir_tapa(true);
    // A swing restarted from closed would still be under way after 0.1 s, so stopping this early
    // is what makes the next check meaningful.
    pasar(0.1);
    EXPECT_NEAR(giro_tapa(P::tapa(*ya_abierto)), -105.0f, 1e-3f);
    for (Cuerpo* c : {ya_abierto, en_vista}) {
        EXPECT_FALSE(P::luz_cofre(*c)->is_visible());
        EXPECT_TRUE(P::luz_interior(*c)->is_visible());
    }
}

TEST_F(CuerpoObjetosTest, AMissingChestFileIsACapsuleWithTheOuterLightOnly) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { P::cofre(x, "res://no_hay/cofre.glb", 2); });
    ASSERT_NE(c->modelo(), nullptr);
    EXPECT_EQ(c->modelo()->get_name(), "Capsula");
    EXPECT_EQ(P::tapa(*c), nullptr);
    EXPECT_EQ(P::luz_interior(*c), nullptr);
    ASSERT_NE(P::luz_cofre(*c), nullptr);
    // For rarity 2 the light starts at 0.8, so a lower value after half a second shows that it is
    // breathing.
    pasar(0.5);
    EXPECT_LT(P::luz_cofre(*c)->energy, 0.8f);  // it breathes all the same
    // With no lid to turn and no interior light to show, opening must still put out the outer
    // light.
    c->abrir_tapa(true);
    EXPECT_FALSE(P::luz_cofre(*c)->is_visible());
}

TEST_F(CuerpoObjetosTest, LootBeamByRarity) {
    struct Caso {
        int rareza;
        float alto, alfa, brillo;
        bool luz;
    };
    // The values grow evenly with rarity r: height 1.6 + 0.9r, alpha 0.35 + 0.08r, glow 0.4 +
    // 0.3r. For r = 3 that is 4.3, 0.59 and 1.3. The light appears from 3 upward, and 9 is held to
    // the values of 4.
    for (Caso k : {Caso{0, 1.6f, 0.35f, 0.4f, false}, Caso{1, 2.5f, 0.43f, 0.7f, false},
                   Caso{2, 3.4f, 0.51f, 1.0f, false}, Caso{3, 4.3f, 0.59f, 1.3f, true},
                   Caso{4, 5.2f, 0.67f, 1.6f, true}, Caso{9, 5.2f, 0.67f, 1.6f, true}}) {
        SCOPED_TRACE(k.rareza);
        Cuerpo* c = cuerpo([&](Cuerpo& x) {
            x.preparar_botin(engine::Dictionary{{"id", "x"}, {"rareza", int64_t(k.rareza)}});
        });
        EXPECT_EQ(c->tipo, "loot");
        EXPECT_EQ(c->modelo(), nullptr);
        auto* haz = c->get_node_or_null<MeshInstance3D>("Haz");
        ASSERT_NE(haz, nullptr);
        EXPECT_NEAR(haz->get_aabb().size.y, k.alto, 1e-4f);
        EXPECT_NEAR(haz->get_position().y, k.alto * 0.5f, 1e-4f);  // standing on the ground
        EXPECT_NEAR(estandar(haz)->albedo_color.a, k.alfa, 1e-5f);
        EXPECT_EQ(estandar(haz)->blend_mode, engine::Material::BLEND_ADD);
        auto* caja = c->get_node_or_null<MeshInstance3D>("Caja");
        ASSERT_NE(caja, nullptr);
        EXPECT_NEAR(estandar(caja)->emission_energy, k.brillo, 1e-5f);
        auto* l = c->get_node_or_null<OmniLight3D>("LuzBotin");
        // Compares presence both ways, so a light on a low rarity fails just as a missing one on a
        // high rarity does.
        ASSERT_EQ(l != nullptr, k.luz);
        if (l) {
            EXPECT_FLOAT_EQ(l->range, 3.5f);
        }
    }
}

TEST_F(CuerpoObjetosTest, AnEmptyRecordIsAStackOfFiveGoldDiscs) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_botin(); });
    std::vector<MeshInstance3D*> discos;
    for (engine::GeometryInstance3D* g : prueba::mallas(c))
        if (auto* m = g->as<MeshInstance3D>()) discos.push_back(m);
    // Asserted rather than expected, because the loop below indexes five entries.
    ASSERT_EQ(discos.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The discs come in stacking order, from 0.03 for the lowest to 0.03 + 4 * 0.045 = 0.21
        // for the top one.
        EXPECT_NEAR(discos[i]->get_position().y, 0.03f + 0.045f * float(i), 1e-6f);
        EXPECT_LE(std::abs(discos[i]->get_position().x), 0.2f);
        EXPECT_NEAR(discos[i]->get_aabb().size.x, 0.26f, 1e-4f);
        EXPECT_NEAR(estandar(discos[i])->metallic, 0.9f, 1e-6f);
    }
    EXPECT_EQ(c->get_node_or_null("Haz"), nullptr);
}

TEST_F(CuerpoObjetosTest, ProceduralScrapDiffersPerBodyAndNeverChanges) {
    Cuerpo* a = cuerpo([](Cuerpo& x) { P::recurso(x, "chatarra", SIN_ARCHIVOS); });
    Cuerpo* b = cuerpo([](Cuerpo& x) { P::recurso(x, "chatarra", SIN_ARCHIVOS); });
    EXPECT_EQ(a->tipo, "node");
    EXPECT_EQ(a->modelo(), nullptr);
    EXPECT_EQ(prueba::mallas(a).size(), 10u);  // nine pieces and the gear
    // A copy taken before the body is animated, so the last check compares against the original
    // layout.
    const auto antes = disposicion(a);
    EXPECT_NE(antes, disposicion(b));
    // Changing state, attacking and letting a second pass are the things that would move an
    // animated body; the scrap must ignore them all.
    a->estado("andar");
    a->atacar();
    pasar(1.0);
    EXPECT_EQ(antes, disposicion(a));
}

TEST_F(CuerpoObjetosTest, GatherNodesFromFilesAndVeinsForOtherTypes) {
    struct Caso {
        const char* clase;
        bool modelo;
    };
    for (Caso k : {Caso{"chatarra", true}, Caso{"hierro", true}, Caso{"veta", true},
                   Caso{"madera", false}}) {
        SCOPED_TRACE(k.clase);
        Cuerpo* c = cuerpo([&](Cuerpo& x) { x.preparar_recurso(k.clase); });
        EXPECT_EQ(c->modelo() != nullptr, k.modelo);
        if (k.modelo) {
            EXPECT_NEAR(
                tolvane::CuerpoModelos::_caja(c->modelo()).size.y * c->modelo()->get_scale().y,
                1.0f, 1e-3f);
        }
    }
    // Without its file, iron is a vein: three rocks, seven glowing crystals, a warm light.
    Cuerpo* v = cuerpo([](Cuerpo& x) { P::recurso(x, "hierro", SIN_ARCHIVOS); });
    int rocas = 0, cristales = 0;
    for (engine::Node* h : v->get_children()) {
        // `rfind` with position 0 tests for a prefix, so names with a suffix count too; the true
        // or false result adds 1 or 0.
        rocas += h->get_name().rfind("Roca", 0) == 0;
        cristales += h->get_name().rfind("Cristal", 0) == 0;
    }
    EXPECT_EQ(rocas, 3);
    EXPECT_EQ(cristales, 7);
    auto* l = v->get_node_or_null<OmniLight3D>("LuzVeta");
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->range, 3.0f);
}

TEST_F(CuerpoObjetosTest, WaystoneBodyHoldsItsStoneAndIgnoresTheFlash) {
    for (bool encendida : {false, true}) {
        Cuerpo* c = cuerpo([&](Cuerpo& x) { x.preparar_piedra(encendida); });
        EXPECT_EQ(c->tipo, "piedra");
        auto* p = dynamic_cast<tolvane::PiedraPaso*>(c->piedra);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_parent(), c);
        EXPECT_EQ(p->encendida(), encendida);
        EXPECT_EQ(c->estado_actual(), "fijo");
        EXPECT_EQ(c->modelo(), nullptr);
        // Nothing is checked afterwards: the point is that a flash and the frames after it run
        // through on a body without a model.
        c->destello();
        pasar(0.1);
    }
}

TEST_F(CuerpoObjetosTest, RiftOrbAtScaleTwo) {
    Cuerpo* c = cuerpo([](Cuerpo& x) { x.preparar_monstruo("orbe_grieta", 2.0); });
    ASSERT_NE(c->modelo(), nullptr);
    EXPECT_EQ(c->reproductor(), nullptr);
    EXPECT_EQ(c->get_node_or_null("SombraContacto"), nullptr);
    auto* esfera = c->modelo()->get_node_or_null<MeshInstance3D>("Esfera");
    ASSERT_NE(esfera, nullptr);
    // The sphere is 4.8 high with its centre at 2.4, so at rest its lowest point touches the
    // model's origin.
    EXPECT_NEAR(esfera->get_aabb().size.y, 4.8f, 1e-3f);
    EXPECT_NEAR(esfera->get_position().y, 2.4f, 1e-5f);
    auto* l = c->modelo()->get_node_or_null<OmniLight3D>("LuzOrbe");
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->range, 12.0f);
    auto* halo = c->modelo()->get_node_or_null<MeshInstance3D>("HaloExterior");
    ASSERT_NE(halo, nullptr);
    EXPECT_NEAR(halo->get_aabb().size.x, 4.8f * 3.0f, 1e-3f);

    pasar(1.1);
    EXPECT_NEAR(c->modelo()->get_position().y, 0.9f, 1e-5f);  // lifted, not bobbing
    // The bobbing belongs to the sphere inside the model, while the model itself stays at its
    // lifted height. This reads one moment of the movement, so another waiting time may need other
    // bounds.
    const float y = esfera->get_position().y;
    EXPECT_GT(y, 2.4f);
    EXPECT_LE(y, 2.4f + 0.15f + 1e-4f);
    EXPECT_GT(halo->get_scale().x, 1.0f);
}

TEST_F(CuerpoObjetosTest, BadColoursAndRaritiesFallBack) {
    engine::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Cuerpo* c = cuerpo([&](Cuerpo& x) { x.preparar_cofre(1, engine::Color(nan, 0, 0)); });
    EXPECT_EQ(P::luz_cofre(*c)->color.r, 1.0f);
    // Rarity 1 is within range, so the single warning is the one for the colour. It is counted
    // before the second body is prepared, which keeps that body's messages out.
    EXPECT_EQ(log.warnings().size(), 1u);
    // A rarity that is not a number reads as 0: the shortest beam.
    Cuerpo* b = cuerpo([](Cuerpo& x) {
        x.preparar_botin(engine::Dictionary{{"id", "x"}, {"rareza", "mucha"}});
    });
    EXPECT_NEAR(b->get_node_or_null<MeshInstance3D>("Haz")->get_aabb().size.y, 1.6f, 1e-4f);
}

TEST_F(CuerpoObjetosTest, ASecondPreparationIsRefused) {
    engine::LogCapture log;
    Cuerpo* c = cuerpo([](Cuerpo& x) {
        x.preparar_botin();
        x.preparar_cofre(1, engine::Color(1, 1, 1));
    });
    // The first preparation wins: the type stays that of the loot and no chest model is added,
    // with one warning for the refused call.
    EXPECT_EQ(c->tipo, "loot");
    EXPECT_EQ(c->modelo(), nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
}

}  // namespace
