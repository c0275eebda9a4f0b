// Abismo on a headless tree: what each look builds and where, the magma bubbles that follow the
// camera's aim, and the fallbacks for bad arguments and record keys.

#include "world/scenery/abismo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/scene/timer.h"
#include "tests/world/scenery/efectos_prueba.h"

using engine::CPUParticles3D;
using engine::Dictionary;
using engine::LogCapture;
using engine::OmniLight3D;
using engine::Vector3;
using prueba::todos;
using tolvane::Abismo;

namespace {

// The helpers split building from looking: montar hangs one abyss from the fixture's escena and
// returns its root, and emisores and material read only below the root they are given, so other
// abysses in the scene never mix into a count.
class AbismoTest : public prueba::EfectosFixture {
protected:
    // A null tipo leaves the record empty, which asks for the default look; montar hands the
    // record, centre and side straight on, so the defaults here give a 100-unit abyss around the
    // origin.
    engine::Node3D* montar(const char* tipo, float tam = 100.0f, Vector3 centro = Vector3(0.0f)) {
        Dictionary cfg;
        if (tipo) cfg.set("tipo", tipo);
        return Abismo::montar(escena, cfg, centro, tam);
    }
    // The emitters of one family ("Brasas", "Brasas2", ...), in the order they were built.
    static std::vector<CPUParticles3D*> emisores(engine::Node* n, const std::string& nombre) {
        std::vector<CPUParticles3D*> r;
        for (CPUParticles3D* e : todos<CPUParticles3D>(n)) {
            const std::string& s = e->get_name();
            // The name must start with the family and end in nothing but digits. "Brasas" passes
            // because the search starts at its end and finds nothing, "Brasas2" because 2 is a
            // digit; a longer word with the same beginning stays out, so no family is counted
            // inside another.
            if (s.compare(0, nombre.size(), nombre) == 0 &&
                s.find_first_not_of("0123456789", nombre.size()) == std::string::npos)
                r.push_back(e);
        }
        return r;
    }
    // The pointer is borrowed from the override that the plane holds, so it is good only while the
    // root lives; read parameters before freeing the abyss.
    static engine::ShaderMaterial* material(engine::Node* raiz) {
        auto* plano = raiz->get_node("Plano")->as<engine::MeshInstance3D>();
        return dynamic_cast<engine::ShaderMaterial*>(plano->get_material_override().get());
    }
};

// Each axis is checked on its own to a thousandth, enough to absorb the rounding of the sines and
// cosines in the expected positions while still showing which axis is off.
void cerca(Vector3 a, Vector3 b, const std::string& que) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << que;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << que;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << que;
}

}  // namespace

TEST_F(AbismoTest, EachLookBuildsItsEmittersAndLightsHalvedByTouch) {
    struct Caso {
        const char* tipo;
        bool tactil;
        std::map<std::string, int> emisores;  // name -> emitters
        int luces;
        bool niebla, propia;  // scene fog; self-lit (unshaded)
    };
    // Touch halves the emitters with the fraction dropped: 9 become 4, 7 become 3 and 6 become 3.
    // Lights are not cut, so magma and sima keep 4 in both rows. An empty map means the look has
    // no emitters.
    const Caso casos[] = {
        {"magma", false, {{"Brasas", 9}, {"Humo", 7}, {"Burbuja", 6}}, 4, true, false},
        {"magma", true, {{"Brasas", 4}, {"Humo", 3}, {"Burbuja", 3}}, 4, true, false},
        {"nubes", false, {}, 0, true, true},
        {"vacio", false, {}, 0, true, true},
        {"sima", false, {{"Bancos", 9}, {"Cristales", 9}}, 4, true, true},
        {"sima", true, {{"Bancos", 4}, {"Cristales", 4}}, 4, true, true},
        {"arena", false, {{"Polvo", 7}}, 0, true, false},
        {"nucleo", false, {{"Chispas", 9}}, 5, true, true},
        {"veta", false, {{"Motas", 9}}, 5, false, true},
        {"cosmos", true, {{"Motas", 4}}, 5, false, true},
        {"glaciar", false, {{"Bruma", 7}}, 3, false, false},
    };
    for (const Caso& c : casos) {
        const std::string que = std::string(c.tipo) + (c.tactil ? " (tactil)" : "");
        // The flag has to be in place before montar, because the counts are read straight after
        // building and no later step would apply it.
        empezar(c.tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        engine::Node3D* raiz = montar(c.tipo);
        ASSERT_NE(raiz, nullptr) << que;
        int total = 0;
        for (const auto& [nombre, n] : c.emisores) {
            EXPECT_EQ(int(emisores(raiz, nombre).size()), n) << que << " " << nombre;
            total += n;
        }
        // The sum over the listed families must be every emitter under the root, so a family
        // missing from the table fails here. For nubes and vacio, whose maps are empty, this is
        // the check that nothing is emitted: the total stays 0.
        EXPECT_EQ(int(todos<CPUParticles3D>(raiz).size()), total) << que;
        EXPECT_EQ(int(todos<OmniLight3D>(raiz).size()), c.luces) << que;
        for (OmniLight3D* l : todos<OmniLight3D>(raiz)) EXPECT_FALSE(l->shadow_enabled) << que;
        engine::ShaderMaterial* m = material(raiz);
        // The shader receives the look as a number, and codigo is the same mapping from name to
        // number. Comparing the two keeps them in step; the literal codes are pinned further down,
        // 0 for magma and 8 for glaciar.
        EXPECT_EQ(m->get_shader_parameter("tipo").to_int(), Abismo::codigo(c.tipo)) << que;
        EXPECT_EQ(m->get_shader_parameter("ligero").to_bool(), c.tactil) << que;
        EXPECT_EQ(m->fog, c.niebla) << que;
        EXPECT_EQ(m->unshaded, c.propia) << que;
        // With culling off both faces of the plane are drawn, so it does not vanish for a camera
        // that ends up below the level.
        EXPECT_EQ(m->cull_mode, engine::Material::CULL_DISABLED) << que;
        EXPECT_FALSE(m->cast_shadow) << que;
    }
    // The recipe's own touch cut comes on top: 16 embers handed over, 8 held.
    empezar({"--tactil"});
    EXPECT_EQ(emisores(montar("magma"), "Brasas").at(0)->amount, 8);
    empezar({});
    // The first emitter holds 30 without touch, so 8 is not simply half of the full amount: touch
    // hands over a smaller number, 16, and the recipe then halves that.
    EXPECT_EQ(emisores(montar("magma"), "Brasas").at(0)->amount, 30);
}

TEST_F(AbismoTest, Magma200PlacesPlaneLightsAndEmittersByTheTables) {
    // The height of 99 is there to be ignored: only x and z of the centre count, and the plane
    // still lies at the default level of -12. At a side of 200 the plane measures 600, three times
    // as much.
    engine::Node3D* raiz = montar("magma", 200.0f, {5.0f, 99.0f, -5.0f});
    auto* plano = raiz->get_node("Plano")->as<engine::MeshInstance3D>();
    const engine::AABB caja = plano->get_aabb();
    EXPECT_NEAR(caja.size.x, 600.0f, 1e-2f);
    EXPECT_NEAR(caja.size.z, 600.0f, 1e-2f);
    cerca(plano->get_global_position(), {5.0f, -12.0f, -5.0f}, "the plane: level, centre x z");
    std::vector<OmniLight3D*> luces = todos<OmniLight3D>(raiz);
    ASSERT_EQ(luces.size(), 4u);
    int i = 0;
    // The loops follow the order in which the lights are built, x outside and z inside. With the
    // centre at (5, -5) that gives (-40, -50), (-40, 40), (50, -50) and (50, 40), so swapping the
    // builder's loops fails at lights 1 and 2.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            cerca(luces[size_t(i)]->get_global_position(),
                  {5.0f + 45.0f * sx, -9.0f, -5.0f + 45.0f * sz}, "light " + std::to_string(i));
            EXPECT_FLOAT_EQ(luces[size_t(i)]->range, 90.0f);
            EXPECT_FLOAT_EQ(luces[size_t(i)]->energy, 2.5f);
            ++i;
        }
    // Embers: x and z distances from two fractions; smoke: one, at 2.1 k + 0.7.
    const std::vector<CPUParticles3D*> brasas = emisores(raiz, "Brasas");
    // Ember 1 at angle 2.4: dx is 60 x 0.559 = 33.54 and dz is 60 x 0.727 = 43.62. The cosine is
    // about -0.737 and the sine 0.675, which puts it near x -19.7, z 24.5 and half a unit above
    // the plane.
    const float k = 1.0f, dx = 60.0f * (0.3f + 0.7f * 0.37f), dz = 60.0f * (0.3f + 0.7f * 0.61f);
    cerca(brasas[1]->get_global_position(),
          {5.0f + std::cos(2.4f * k) * dx, -11.5f, -5.0f + std::sin(2.4f * k) * dz}, "ember 1");
    // Smoke uses one distance for both axes, 200 x 0.279 = 55.8, at angle 2.1 + 0.7 = 2.8. That
    // lands near x -47.6, z 13.7, a full unit above the plane.
    const float dh = 200.0f * (0.12f + 0.3f * 0.53f);
    cerca(emisores(raiz, "Humo")[1]->get_global_position(),
          {5.0f + std::cos(2.8f) * dh, -11.0f, -5.0f + std::sin(2.8f) * dh}, "smoke 1");
    // Large soft smoke gets its wide culling box; embers keep the recipe's.
    EXPECT_FLOAT_EQ(emisores(raiz, "Humo")[0]->visibility_aabb.size.y, 45.0f);
    EXPECT_FLOAT_EQ(brasas[0]->visibility_aabb.size.y, 16.0f);
}

TEST_F(AbismoTest, TheRecordsCentreMovesTheCoreAndOnlyVeinAndCosmosGather) {
    struct Caso {
        const char* tipo;
        const char* familia;
        float alto_luz;
        bool alrededor_del_registro;
    };
    // All three looks pass the record's centre to the shader, but the last column tells where the
    // nodes go: nucleo keeps its lights and emitters around the centre given to montar, while veta
    // and cosmos build around (40, -20).
    const Caso casos[] = {
        {"nucleo", "Chispas", 8.0f, false},
        {"veta", "Motas", 6.0f, true},
        {"cosmos", "Motas", 14.0f, true},
    };
    for (const Caso& c : casos) {
        Dictionary cfg;
        cfg.set("tipo", c.tipo);
        engine::Array centro;
        centro.push_back(40.0);
        centro.push_back(-20.0);
        cfg.set("centro", centro);
        engine::Node3D* raiz = Abismo::montar(escena, cfg, Vector3(0.0f), 100.0f);
        const engine::Vector2 nucleo =
            material(raiz)->get_shader_parameter("centro_nucleo").to_vector2();
        EXPECT_FLOAT_EQ(nucleo.x, 40.0f) << c.tipo;
        EXPECT_FLOAT_EQ(nucleo.y, -20.0f) << c.tipo;
        // For cosmos the first light is then expected at (40, 2, -20), since -12 + 14 = 2; for
        // nucleo at (0, -4, 0), since -12 + 8 = -4.
        const Vector3 donde =
            c.alrededor_del_registro ? Vector3(40.0f, 0.0f, -20.0f) : Vector3(0.0f);
        // The first light is the centre one; emitter 0 stands at angle 0.4.
        cerca(todos<OmniLight3D>(raiz)[0]->get_global_position(),
              donde + Vector3(0.0f, -12.0f + c.alto_luz, 0.0f), std::string(c.tipo) + " light");
        const Vector3 e0 = emisores(raiz, c.familia)[0]->get_global_position();
        const float d = std::hypot(e0.x - donde.x, e0.z - donde.z);
        // The angle comes out as 0.4 only if x and z share a single distance; magma's embers, with
        // one distance per axis, would bend it. Measuring from the wrong centre would spoil it
        // too, so this also proves which centre was used.
        EXPECT_NEAR(std::atan2(e0.z - donde.z, e0.x - donde.x), 0.4f, 1e-3f) << c.tipo;
        EXPECT_GT(d, 2.0f) << c.tipo;
        // queue_free is deferred, so paso follows to let the removal happen before the next case
        // builds.
        raiz->queue_free();
        paso();
    }
}

TEST_F(AbismoTest, BubblesBurstWhereACameraThreeDegreesDownLooksNotTwo) {
    struct Caso {
        float grados;
        bool burbujas;
    };
    // The two angles bracket the cut-off. The camera stands 32 above the level, so its axis meets
    // the plane 32 / tan(3°), about 611 ahead, or 32 / tan(2°), about 916 ahead; the first still
    // gets bubbles and the second does not.
    for (const Caso c : {Caso{3.0f, true}, Caso{2.0f, false}}) {
        empezar({});
        auto* cam = escena->add_child<engine::Camera3D>("Camara");
        cam->set_position({10.0f, 20.0f, 0.0f});
        const float g = glm::radians(c.grados);
        // The target is one unit away along (0, -sin g, -cos g), so the view tilts down by exactly
        // g while facing -z.
        cam->look_at({10.0f, 20.0f - std::sin(g), -std::cos(g)});
        cam->make_current();
        engine::Node3D* raiz = montar("magma");
        // Where the view axis meets the level (about 611 m ahead at 3 degrees).
        const Vector3 mira{10.0f, -12.0f, -32.0f / std::tan(g)};
        // One tick of 0.22 s fits into 0.25 s and the second, at 0.44 s, does not. That is why
        // exactly one bubble may be active below.
        pasar(0.25);
        int activas = 0;
        for (CPUParticles3D* b : emisores(raiz, "Burbuja")) {
            if (!b->emitting) {
                // A bubble that has not burst yet waits at the centre of the plane, at the level
                // itself; a burst moves it to the aim and lifts it by 0.2.
                cerca(b->get_global_position(), {0.0f, -12.0f, 0.0f}, "an idle bubble");
                continue;
            }
            ++activas;
            const Vector3 p = b->get_global_position();
            EXPECT_LE(std::abs(p.x - mira.x), 45.0f + 1e-2f);
            EXPECT_NEAR(p.y, -11.8f, 1e-2f);
            // The slack is wider along z because the far point is sensitive to the angle: at 3
            // degrees a change of only 0.00001 radians moves it by about 0.12.
            EXPECT_LE(std::abs(p.z - mira.z), 35.0f + 0.5f);
            EXPECT_TRUE(b->one_shot);
            EXPECT_FLOAT_EQ(b->explosiveness, 0.92f);
        }
        EXPECT_EQ(activas, c.burbujas ? 1 : 0) << c.grados;
        // Six ticks of 0.22 s go round the pool once; the recipe frees none of them.
        pasar(3.0);
        // Three more seconds hold over a dozen ticks, two rounds of the six emitters. One that
        // removed itself after its single shot would leave fewer than six.
        EXPECT_EQ(emisores(raiz, "Burbuja").size(), 6u);
    }
}

TEST_F(AbismoTest, TouchBubblesTickEveryHalfSecondAndNothingWithoutACamera) {
    empezar({"--tactil"});
    engine::Node3D* raiz = montar("magma");
    auto* reloj = raiz->get_node("Burbujeo");
    ASSERT_NE(reloj, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<engine::Timer*>(reloj)->get_wait_time(), 0.45);
    EXPECT_FALSE(static_cast<engine::Timer*>(reloj)->is_stopped());
    // Two ticks fall within this second, at 0.45 and 0.9 s. The timer runs all the same, but
    // without a current camera there is no aim, so no bubble may start.
    pasar(1.0);
    for (CPUParticles3D* b : emisores(raiz, "Burbuja")) EXPECT_FALSE(b->emitting);
}

TEST_F(AbismoTest, TheTimeParameterRunsWithTheClockAndStartsAgainAt600) {
    engine::Node3D* raiz = montar("nubes");
    pasar(2.0);
    EXPECT_NEAR(material(raiz)->get_shader_parameter("t").to_float(), 2.0, 0.05);
    // The total is now 602 s, and 602 - 600 leaves 2 again. The tolerance doubles because the
    // steps of ten minutes add up their rounding.
    pasar(600.0);
    EXPECT_NEAR(material(raiz)->get_shader_parameter("t").to_float(), 2.0, 0.1);
}

TEST_F(AbismoTest, BadArgumentsBuildNothing) {
    struct Caso {
        engine::Node3D* padre;
        Vector3 centro;
        float tam;
    };
    // 1e30 is a finite number, so a test for finite values alone would let it through: the side
    // needs an upper bound as well. A bad centre and a null parent are refused in the same way,
    // with a null result.
    const Caso casos[] = {
        {escena, Vector3(0.0f), 0.0f},
        {escena, Vector3(0.0f), -5.0f},
        {escena, Vector3(0.0f), prueba::NAN_F},
        {escena, Vector3(0.0f), prueba::INF_F},
        {escena, Vector3(0.0f), 1e30f},
        {escena, Vector3(prueba::NAN_F, 0.0f, 0.0f), 100.0f},
        {nullptr, Vector3(0.0f), 100.0f},
    };
    const int antes = escena->get_child_count();
    for (const Caso& c : casos) {
        // A new capture for each case counts that case's warnings only. Exactly one is wanted, so
        // a refusal must stop at the first problem.
        LogCapture log;
        EXPECT_EQ(Abismo::montar(c.padre, Dictionary(), c.centro, c.tam), nullptr) << c.tam;
        EXPECT_EQ(log.warnings().size(), 1u) << c.tam;
    }
    EXPECT_EQ(escena->get_child_count(), antes);
}

TEST_F(AbismoTest, BadKeysWarnNamingTheKeyAndTakeTheDefault) {
    struct Caso {
        const char* clave;
        engine::Variant valor;
        const char* aviso;  // besides the key's name
    };
    engine::Array corto;
    corto.push_back(1.0);
    // A number under tipo is refused even though looks have numeric codes; the record must name
    // them. The list in corto has one element where a centre needs two. The last column is the
    // default that the warning has to mention.
    const Caso casos[] = {
        {"tipo", "lava", "magma"},   {"tipo", int64_t(5), "magma"},
        {"nivel", "hondo", "-12"},   {"nivel", double(prueba::NAN_F), "-12"},
        {"centro", corto, "(0, 0)"},
    };
    for (const Caso& c : casos) {
        Dictionary cfg;
        cfg.set(c.clave, c.valor);
        LogCapture log;
        engine::Node3D* raiz = Abismo::montar(escena, cfg, Vector3(0.0f), 100.0f);
        ASSERT_NE(raiz, nullptr) << c.clave;
        // This has to stop the test when it fails, since the next two checks read the first
        // warning and an empty list has none.
        ASSERT_EQ(log.warnings().size(), 1u) << c.clave;
        EXPECT_NE(log.warnings()[0].find(c.clave), std::string::npos) << log.warnings()[0];
        EXPECT_NE(log.warnings()[0].find(c.aviso), std::string::npos) << log.warnings()[0];
        // Magma at -12 around (0, 0), whatever was wrong.
        EXPECT_EQ(material(raiz)->get_shader_parameter("tipo").to_int(), 0) << c.clave;
        EXPECT_FLOAT_EQ(raiz->get_node("Plano")->as<engine::Node3D>()->get_global_position().y,
                        -12.0f);
        EXPECT_EQ(emisores(raiz, "Brasas").size(), 9u) << c.clave;
        raiz->queue_free();
        paso();
    }
}

TEST_F(AbismoTest, AZoneMapBuildsItsAbyssAtTheOriginAndTheViewCanForceALook) {
    Dictionary mapa;
    // A map without an abyss is a normal case and gives null. poner_tipo then writes the look into
    // that same map, and the next call finds it there.
    EXPECT_EQ(Abismo::de_mapa(escena, mapa, 100.0f), nullptr);
    Abismo::poner_tipo(mapa, "glaciar");
    // This abyss stays in the scene while the last check builds a second one from the same map.
    // With both alive, two equal shader addresses could only mean a shared program.
    engine::Node3D* raiz = Abismo::de_mapa(escena, mapa, 100.0f);
    ASSERT_NE(raiz, nullptr);
    EXPECT_EQ(material(raiz)->get_shader_parameter("tipo").to_int(), 8);
    EXPECT_EQ(todos<OmniLight3D>(raiz).size(), 3u);
    // Each abyss compiles a program of its own; nothing is cached across zones.
    EXPECT_NE(material(Abismo::de_mapa(escena, mapa, 100.0f))->get_shader(),
              material(raiz)->get_shader());
}
