// Bursts, life events, blessings, lasting auras and the exit portal, on a headless tree stepped
// by the manual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/3d/label_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/render_list.h"
#include "engine/core/log.h"
#include "engine/io/translation.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"

using engine::Color;
using engine::CPUParticles3D;
using engine::LogCapture;
using engine::MeshInstance3D;
using engine::Node;
using engine::Node3D;
using engine::Vector3;
using engine::Weak;
using tolvane::Efectos;

namespace {

using prueba::NAN_F;
using prueba::todos;
constexpr double PASO = 1.0 / 60.0;
constexpr Color AZUL{0.3f, 0.5f, 1.0f};

// Times in these tests are points on one timeline that starts at marcar(), not waits added
// together: hasta(0.05) followed by hasta(0.2) steps only 0.15 s more. A time already past makes
// no step. The 1e-9 keeps rounding in the summed clock from causing one step too many.
class EfectosAurasTest : public prueba::EfectosFixture {
protected:
    // Steps until `s` seconds have gone by since the last marcar().
    void hasta(double s) {
        while (ahora - marca + 1e-9 < s) paso();
    }
    void marcar() { marca = ahora; }

    // Zero until the first marcar(), so a test that does not call it measures from the zero of
    // ahora.
    double marca = 0.0;
};

// Collects the emitters that fire once. One that emits continuously, such as the meteor's trail,
// is left out, which is how the tests tell an explosion from the trail before it.
std::vector<CPUParticles3D*> rafagas(Node* n) {
    std::vector<CPUParticles3D*> r;
    for (auto* e : todos<CPUParticles3D>(n))
        if (e->one_shot) r.push_back(e);
    return r;
}

// The aura's draped ground ring, or null.
MeshInstance3D* aro_de(Node* aura) {
    for (auto* m : todos<MeshInstance3D>(aura))
        if (m->get_name().starts_with("Anillo")) return m;
    return nullptr;
}
// Null when the aura has no ring or the ring's override is not a shader material. The callers use
// that null to recognise the empty aura of an unknown kind.
std::shared_ptr<engine::ShaderMaterial> anillo(Node* aura) {
    MeshInstance3D* m = aro_de(aura);
    return m ? std::dynamic_pointer_cast<engine::ShaderMaterial>(m->get_material_override())
             : nullptr;
}

// Every effect, with how long its nodes live after the call.
struct Efecto {
    const char* nombre;
    std::function<void(Node3D*)> lanzar;
    // Seconds from the call until the last node is gone. The meteor's is a sum: 0.32 s of fall,
    // then 2.05 s for what its end sets off.
    double vida;
};
const Vector3 C{2.0f, 0.0f, -1.0f};
std::vector<Efecto> efectos() {
    return {
        {"explosion", [](Node3D* p) { Efectos::explosion(p, C, 3.0f); }, 2.0},
        {"meteoro", [](Node3D* p) { Efectos::meteoro(p, C, 3.0f); }, 0.32 + 2.05},
        {"nova_hielo", [](Node3D* p) { Efectos::nova_hielo(p, C, 4.0f); }, 1.4},
        {"muerte", [](Node3D* p) { Efectos::muerte(p, C, 2.0f); }, 1.5},
        {"curar", [](Node3D* p) { Efectos::curar(p, C); }, 1.4},
        {"subir_nivel", [](Node3D* p) { Efectos::subir_nivel(p, C); }, 1.7},
        {"aura_combate", [](Node3D* p) { Efectos::aura_combate(p, C, AZUL); }, 1.3},
        {"aura", [](Node3D* p) { Efectos::aura(p, C, AZUL); }, 1.4},
        {"pilar_luz", [](Node3D* p) { Efectos::pilar_luz(p, C, 2.0f, AZUL); }, 1.4},
        {"sello_sagrado", [](Node3D* p) { Efectos::sello_sagrado(p, C, 2.0f, AZUL); }, 0.77},
        {"burbuja", [](Node3D* p) { Efectos::burbuja(p, C, AZUL); }, 1.5},
        {"aura_activa", [](Node3D* p) { Efectos::aura_activa(p, "escudo", "burbuja", AZUL, 0.5f); },
         1.7},
    };
}

}  // namespace

TEST_F(EfectosAurasTest, EveryEffectFreesItselfByTheEndOfItsLife) {
    for (const Efecto& e : efectos()) {
        // A parent of its own for each effect, so its child count speaks of that effect alone.
        Node3D* padre = escena->add_child<Node3D>("Padre");
        LogCapture log;
        // The mark is set before the launch, so the life is measured from the call itself.
        marcar();
        e.lanzar(padre);
        EXPECT_GT(padre->get_child_count(), 0) << e.nombre;
        hasta(e.vida + 0.05);
        EXPECT_EQ(padre->get_child_count(), 0) << e.nombre;
        // The message is only built when the check fails, so warnings()[0] is not read while the
        // list is empty.
        EXPECT_TRUE(log.warnings().empty()) << e.nombre << ": " << log.warnings()[0];
        padre->queue_free();
        paso();
    }
}

TEST_F(EfectosAurasTest, AParentFreedMidEffectLeavesNoStepActing) {
    for (const Efecto& e : efectos())
        for (double cuando : {0.05, 0.2, 0.5}) {
            // The shortest life in the table is 0.77 s, so at 0.05, 0.2 and 0.5 s each effect is
            // still running. For the meteor the first two fall within its 0.32 s of flight and the
            // third comes after the explosion.
            Node3D* padre = escena->add_child<Node3D>("Padre");
            LogCapture log;
            marcar();
            e.lanzar(padre);
            hasta(cuando);
            padre->queue_free();
            // The time counts from the launch, not from the freeing. It runs 0.5 s past the full
            // life, so a step still pending would have come due and shown itself as a node or a
            // warning.
            hasta(e.vida + 0.5);
            EXPECT_EQ(escena->get_child_count(), 0) << e.nombre << " " << cuando;
            EXPECT_TRUE(log.warnings().empty()) << e.nombre << ": " << log.warnings()[0];
        }
}

TEST_F(EfectosAurasTest, NonFiniteInputWarnsAndMakesNothing) {
    // Each row pairs a word the warning must contain with the call that should cause it. The words
    // are those of the message, accents included, and not always the name of the method. Between
    // them the rows spoil a position, a radius, a colour and a duration.
    const std::pair<const char*, std::function<void()>> casos[] = {
        {"explosión",
         [&] {
             Efectos::explosion(escena, {NAN_F, 0, 0}, 3.0f);
         }},
        {"meteoro", [&] { Efectos::meteoro(escena, C, INFINITY); }},
        {"nova", [&] { Efectos::nova_hielo(escena, C, NAN_F); }},
        {"muerte", [&] { Efectos::muerte(escena, C, INFINITY); }},
        {"curación",
         [&] {
             Efectos::curar(escena, {0, NAN_F, 0});
         }},
        {"pilar", [&] { Efectos::pilar_luz(escena, C, 2.0f, Color(NAN_F, 1, 1)); }},
        {"burbuja",
         [&] {
             Efectos::burbuja(escena, {0, 0, INFINITY}, AZUL);
         }},
        {"aura activa", [&] { Efectos::aura_activa(escena, "k", "ojo", AZUL, NAN_F); }},
        {"portal",
         [&] {
             Efectos::portal(escena, {NAN_F, 0, 0}, "Salida");
         }},
    };
    for (const auto& [que, hacer] : casos) {
        LogCapture log;
        hacer();
        // Checked straight after the call with no step between, so not even a node that frees
        // itself later may have been added.
        EXPECT_EQ(escena->get_child_count(), 0) << que;
        // A fatal check, because the next line reads the first warning.
        ASSERT_EQ(log.warnings().size(), size_t(1)) << que;
        EXPECT_NE(log.warnings()[0].find(que), std::string::npos) << log.warnings()[0];
    }
}

TEST_F(EfectosAurasTest, AnActiveAuraFadesAfterItsTimeAndGoes) {
    // The rows fit one timeline. The fade starts 0.6 s before the duration ends but not before 0.1
    // s, and the node goes 1.6 s after that. A duration of 10 gives 9.4 and 11.0; a duration of
    // 0.5 would give a negative start, so it is 0.1 and then 1.7.
    struct Caso {
        const char* tipo;
        float dura;
        double fundir, fin;
    } casos[] = {
        {"sagrado", 0.5f, 0.1, 1.7},
        {"llamas", 10.0f, 9.4, 11.0},
        {"hechizo_raro", 0.5f, 0.1, 1.7},  // an unknown kind: the empty node, same timeline
    };
    for (const Caso& c : casos) {
        Node3D* cuerpo = escena->add_child<Node3D>("Cuerpo");
        marcar();
        // Held weakly because the aura frees itself during the test, and the last check asks
        // whether it is gone.
        Weak<Node3D> aura = Efectos::aura_activa(cuerpo, "bendicion", c.tipo, AZUL, c.dura);
        ASSERT_TRUE(aura.is_valid()) << c.tipo;
        EXPECT_EQ(aura->get_parent(), cuerpo);
        EXPECT_EQ(aura->get_name(), "Aura_bendicion");
        const bool vacia = std::string(c.tipo) == "hechizo_raro";
        EXPECT_EQ(aura->get_child_count() == 0, vacia) << c.tipo;
        auto mat = anillo(aura.get());
        auto emisores = todos<CPUParticles3D>(aura.get());
        // The ring is missing exactly when the kind is unknown. Such an aura still has its name,
        // its parent and its end.
        EXPECT_EQ(!mat, vacia);
        if (mat) {
            EXPECT_FLOAT_EQ(aro_de(aura.get())->get_extra_cull_margin(), 4.0f);
        }
        // Just before the fade: full strength and still emitting.
        hasta(c.fundir - 0.05);
        if (mat) {
            EXPECT_FLOAT_EQ(mat->get_shader_parameter("fundido").to_float(), 1.0) << c.tipo;
            EXPECT_TRUE(emisores.at(0)->emitting);
        }
        // At 0.3 s into the fade the ring should be at about half strength, with some room because
        // the value moves on at each step.
        hasta(c.fundir + 0.3);
        ASSERT_TRUE(aura.is_valid());
        if (mat) {
            EXPECT_NEAR(mat->get_shader_parameter("fundido").to_float(), 0.5, 0.1) << c.tipo;
            EXPECT_FALSE(emisores.at(0)->emitting) << "emitters stop as the fade begins";
        }
        // This pair of checks brackets the end from 0.05 s before to 0.05 s after. The node
        // outlives the start of its fade by 1.6 s, with the emitters already stopped.
        hasta(c.fin - 0.05);
        EXPECT_TRUE(aura.is_valid()) << c.tipo;
        hasta(c.fin + 0.05);
        EXPECT_FALSE(aura.is_valid()) << c.tipo;
        cuerpo->queue_free();
        paso();
    }
}

TEST_F(EfectosAurasTest, OneAuraPerKeyTheNewOneReplacingTheOldAtOnce) {
    Node3D* cuerpo = escena->add_child<Node3D>("Cuerpo");
    Weak<Node3D> vieja = Efectos::aura_activa(cuerpo, "escudo", "burbuja", AZUL, 0.5f);
    // The first aura started its fade at 0.1 s, so it is replaced while it is fading.
    hasta(0.3);
    Node3D* nueva = Efectos::aura_activa(cuerpo, "escudo", "burbuja", AZUL, 10.0f);
    // The weak handle is empty before any step has run, so the old node was not merely queued for
    // deletion.
    EXPECT_FALSE(vieja.is_valid()) << "freed within the call";
    ASSERT_EQ(cuerpo->get_child_count(), 1);
    EXPECT_EQ(cuerpo->get_child(0), nueva);
    // The exact name is only free because the old node has already gone. A sibling still holding
    // it would have made the new one take a number, and a later lookup by key would miss it.
    EXPECT_EQ(nueva->get_name(), "Aura_escudo");
    Node3D* otra = Efectos::aura_activa(cuerpo, "furia", "llamas", AZUL, 10.0f);
    EXPECT_EQ(cuerpo->get_child_count(), 2) << "other keys stay";
    EXPECT_EQ(otra->get_name(), "Aura_furia");
    // The old aura's steps (its fade at 0.1 s, its end at 1.7 s) never reach the new one.
    auto mat = anillo(nueva);
    // Three seconds is past the old aura's end at 1.7 s and well before the new one fades, 9.4 s
    // after its own start at 0.3 s.
    hasta(3.0);
    ASSERT_EQ(cuerpo->get_child_count(), 2);
    EXPECT_EQ(cuerpo->get_node_or_null("Aura_escudo"), nueva);
    EXPECT_FLOAT_EQ(mat->get_shader_parameter("fundido").to_float(), 1.0);

    // No actor, or one on its way out: nothing.
    Node3D* saliendo = escena->add_child<Node3D>("Saliendo");
    // Queued but not yet deleted, since no step follows. The pointer can therefore still be read
    // below.
    saliendo->queue_free();
    LogCapture log;
    EXPECT_EQ(Efectos::aura_activa(saliendo, "escudo", "ojo", AZUL, 1.0f), nullptr);
    EXPECT_EQ(saliendo->get_child_count(), 0);
    EXPECT_EQ(Efectos::aura_activa(nullptr, "escudo", "ojo", AZUL, 1.0f), nullptr);
    // A missing or departing actor is passed over in silence, unlike numbers that are not finite,
    // which warn.
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(EfectosAurasTest, PortalOpenAndClosed) {
    start_i18n();
    // Both the portal's name and the word for closed are looked up. "Cueva Honda" has no entry
    // here and must appear unchanged.
    engine::TranslationServer::add_translation("en", "Salida", "Exit");
    engine::TranslationServer::add_translation("en", "cerrado", "closed");
    engine::TranslationServer::set_locale("en");
    struct Caso {
        const char* nombre;
        bool cerrado;
        const char* texto;
        Color albedo, emision;
        float energia, luz;
        Color disco;
    } casos[] = {
        {"Salida",
         false,
         "→ Exit",
         {0.4f, 0.7f, 1.0f},
         {0.35f, 0.65f, 1.0f},
         2.5f,
         2.0f,
         {0.35f, 0.6f, 1.0f, 0.35f}},
        {"Salida",
         true,
         "Exit (closed)",
         {0.35f, 0.33f, 0.32f},
         {0.25f, 0.2f, 0.18f},
         0.4f,
         0.0f,
         {0.1f, 0.09f, 0.09f, 0.6f}},
        {"Cueva Honda",
         false,
         "→ Cueva Honda",
         {0.4f, 0.7f, 1.0f},
         {0.35f, 0.65f, 1.0f},
         2.5f,
         2.0f,
         {0.35f, 0.6f, 1.0f, 0.35f}},
    };
    Node3D* zona = tree->root()->add_child<Node3D>("Zona");
    for (const Caso& c : casos) {
        // The turn is timed from here, so the mark has to come before the portal is made.
        marcar();
        Node3D* p = Efectos::portal(zona, {5.0f, 1.0f, 2.0f}, c.nombre, c.cerrado);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_parent(), zona);
        EXPECT_EQ(p->get_global_position(), Vector3(5.0f, 1.0f, 2.0f));
        auto labels = todos<engine::Label3D>(p);
        ASSERT_EQ(labels.size(), size_t(1));
        EXPECT_EQ(labels[0]->text, c.texto);
        EXPECT_TRUE(labels[0]->billboard);
        EXPECT_TRUE(labels[0]->fixed_size);
        EXPECT_FLOAT_EQ(labels[0]->pixel_size, 0.0012f);
        // The label floats 4.3 m above the portal's base: with the base at y = 1 that is 5.3.
        EXPECT_NEAR(labels[0]->get_global_position().y, 1.0f + 4.3f, 1e-4f);
        auto luces = todos<engine::OmniLight3D>(p);
        ASSERT_EQ(luces.size(), size_t(1));
        // A closed portal keeps its light node with no energy, so one light is found in each case.
        EXPECT_FLOAT_EQ(luces[0]->energy, c.luz) << c.texto;
        EXPECT_FLOAT_EQ(luces[0]->range, 7.0f);
        // The two meshes are told apart by their material and not by name or order: the shaded one
        // is the ring and the unshaded one is the disc.
        int aros = 0, discos = 0;
        for (auto* m : todos<MeshInstance3D>(p)) {
            auto st =
                std::dynamic_pointer_cast<engine::StandardMaterial3D>(m->get_material_override());
            ASSERT_TRUE(st);
            if (!st->unshaded) {  // the lit ring
                ++aros;
                EXPECT_EQ(st->albedo_color, c.albedo) << c.texto;
                EXPECT_EQ(st->emission, c.emision) << c.texto;
                EXPECT_FLOAT_EQ(st->emission_energy, c.energia);
                EXPECT_TRUE(m->get_cast_shadows());
            } else {
                ++discos;
                EXPECT_EQ(st->albedo_color, c.disco) << c.texto;
                // Open it glows; closed, its dark colour is laid over the scene to show.
                EXPECT_EQ(st->blend_mode,
                          c.cerrado ? engine::Material::BLEND_MIX : engine::Material::BLEND_ADD)
                    << c.texto;
                EXPECT_FALSE(m->get_cast_shadows());
            }
            // Stood upright at 1.9 m: the shapes' vertical axis lies flat.
            EXPECT_NEAR(m->get_global_transform()[1].y, 0.0f, 1e-4f);
            // Ring and disc share one centre, 1.9 m above the base, at y = 2.9 here.
            EXPECT_NEAR(m->get_global_position().y, 1.0f + 1.9f, 1e-4f);
        }
        EXPECT_EQ(aros, 1);
        EXPECT_EQ(discos, 1);
        // A full turn every 6 s, open or closed, for as long as its owner keeps it.
        hasta(1.5);
        // A quarter of the 6 s turn: the forward axis has swung out of the z direction.
        EXPECT_NEAR(p->get_global_forward().z, 0.0f, 0.05f) << c.texto;
        // Half a turn. Forward now points along +z, the opposite of an unturned node's -z.
        hasta(3.0);
        EXPECT_NEAR(p->get_global_forward().z, 1.0f, 0.05f) << c.texto;
        // More than three turns later the portal is still there, as it has no end of its own and
        // its owner must free it.
        hasta(20.0);
        EXPECT_EQ(p->get_parent(), zona);
        p->queue_free();
        paso();
    }
}

TEST_F(EfectosAurasTest, MeteorExplodesAfterItsFallAndItsTrailLingers) {
    const Vector3 centro{2.0f, 1.0f, -3.0f};
    marcar();
    Efectos::meteoro(escena, centro, 3.0f);
    std::vector<CPUParticles3D*> estelas;
    // At this moment the trail is the only emitter that does not fire once, which is what
    // identifies it.
    for (auto* e : todos<CPUParticles3D>(escena))
        if (!e->one_shot) estelas.push_back(e);
    ASSERT_EQ(estelas.size(), size_t(1));
    Weak<CPUParticles3D> estela = estelas[0];
    EXPECT_EQ(estela->get_global_position(), centro + Vector3(3.0f, 11.0f, 4.0f));
    // Half of the 0.32 s fall. The trail drops 10.6 m to end 0.4 m above the centre, so halfway it
    // should be near 1 + 0.4 + 5.3 = 6.7.
    hasta(0.16);
    EXPECT_NEAR(estela->get_global_position().y, centro.y + 0.4f + 10.6f * 0.5f, 0.4f)
        << "halfway down";
    hasta(0.3);
    EXPECT_TRUE(rafagas(escena).empty()) << "no explosion before the fall ends";
    EXPECT_TRUE(estela->emitting);
    // Just after the landing at 0.32 s. The bursts must not exist at 0.3 s and must all be there
    // now.
    hasta(0.36);
    const auto r = rafagas(escena);
    ASSERT_EQ(r.size(), size_t(3)) << "the explosion's fireball, sparks and smoke";
    // Only x and z are compared, so the three bursts may start at different heights over the
    // centre.
    for (auto* e : r) {
        EXPECT_NEAR(e->get_global_position().x, centro.x, 1e-4f);
        EXPECT_NEAR(e->get_global_position().z, centro.z, 1e-4f);
    }
    ASSERT_TRUE(estela.is_valid());
    EXPECT_FALSE(estela->emitting);
    // The stopped trail rests at the end of its path, y = 1.4, while the particles it has already
    // let out live on.
    EXPECT_NEAR(estela->get_global_position().y, centro.y + 0.4f, 1e-3f);
    // The two checks sit 0.05 s to each side of 0.92 s, which is the fall plus 0.6 s.
    hasta(0.32 + 0.55);
    EXPECT_TRUE(estela.is_valid());
    hasta(0.32 + 0.65);
    EXPECT_FALSE(estela.is_valid()) << "freed 0.6 s after the fall";
}

TEST_F(EfectosAurasTest, DeathSmokeAndEmbersRiseFromTheBodysHeight) {
    const Vector3 donde{1.0f, 2.0f, 3.0f};
    Efectos::muerte(escena, donde, 3.0f);
    auto r = rafagas(escena);
    ASSERT_EQ(r.size(), size_t(2));
    // Smoke blends, embers add.
    CPUParticles3D* humo = r[0]->lifetime > 1.0f ? r[0] : r[1];
    // The smoke is recognised by a lifetime above one second, so the test does not depend on the
    // order in which the two bursts were added.
    CPUParticles3D* brasas = humo == r[0] ? r[1] : r[0];
    struct Caso {
        CPUParticles3D* e;
        // Start height above the body's position. These values, and the 0.9 radius below, belong
        // to the size of 3 passed to muerte.
        float alto;
    } casos[] = {{humo, 1.2f}, {brasas, 1.5f}};
    // One step has to run before there are particles to look at.
    paso();
    for (const Caso& c : casos) {
        const Vector3 origen = donde + Vector3(0.0f, c.alto, 0.0f);
        EXPECT_NEAR(glm::distance(c.e->get_global_position(), origen), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(c.e->emission_sphere_radius, 0.9f);
        // Without this a burst with no live particle would pass, as the loop below would have
        // nothing to check.
        ASSERT_GT(c.e->get_alive_count(), 0);
        for (const auto& p : c.e->particles()) {
            if (!p.alive) continue;
            // The sphere's radius of 0.9, plus 0.1 for what a particle moves in its first step.
            EXPECT_LT(glm::distance(p.position, origen), 0.9f + 0.1f);
        }
    }
}

TEST_F(EfectosAurasTest, PillarBottomLandsOnTheCentreOnASlope) {
    // A tilted plane of 11 by 11 points, rising 0.4 per step in x and 0.2 per step in z. At x = 4
    // and z = 5 the ground is at 1 + 1.6 + 1 = 3.6.
    prueba::Rejilla r;
    r.nx = r.nz = 11;
    r.altura = [](int i, int j) { return 1.0f + 0.4f * float(i) + 0.2f * float(j); };
    // The ground is shared static state, so it has to be set before the effect is launched.
    tolvane::EfectosJefe::suelo = prueba::terreno(r);
    const Vector3 centro{4.0f, 1.0f + 0.4f * 4.0f + 0.2f * 5.0f, 5.0f};  // on the ground
    marcar();
    Efectos::pilar_luz(escena, centro, 2.0f, AZUL);
    // The pillar is found by its shader, because the effect adds other meshes too.
    MeshInstance3D* pilar = nullptr;
    for (auto* m : todos<MeshInstance3D>(escena))
        if (auto sm = std::dynamic_pointer_cast<engine::ShaderMaterial>(m->get_material_override());
            sm && sm->get_shader() == Efectos::_shader(Efectos::SH_PILAR))
            pilar = m;
    ASSERT_NE(pilar, nullptr);
    // The world height of the mesh's lowest point. It is taken from the local box through the
    // node's transform, since the node's own origin is not at the foot.
    auto fondo = [&] {
        const engine::AABB caja = pilar->get_aabb();
        return (pilar->get_global_transform() * glm::vec4(0.0f, caja.position.y, 0.0f, 1.0f)).y;
    };
    // Read right after the call: 3.6 + 6 = 9.6.
    EXPECT_NEAR(fondo(), centro.y + 6.0f, 1e-3f) << "it starts 6 m up";
    hasta(0.25);
    EXPECT_NEAR(fondo(), centro.y, 1e-3f);
    // With the foot on the ground at 3.6, the origin is 4.5 m higher, at 8.1.
    EXPECT_NEAR(pilar->get_global_position().y, centro.y + 4.5f, 1e-3f);
}

TEST_F(EfectosAurasTest, LevelUpWavesFollowEachOther) {
    Node3D* padre = escena->add_child<Node3D>("Padre");
    marcar();
    Efectos::subir_nivel(padre, C);
    // Counts the waves present now, by their shader. As the count goes 1, 2, 3, the first wave
    // must still be alive when the third one starts.
    auto ondas = [&] {
        int n = 0;
        for (auto* m : todos<MeshInstance3D>(padre))
            if (auto sm =
                    std::dynamic_pointer_cast<engine::ShaderMaterial>(m->get_material_override());
                sm && sm->get_shader() == Efectos::_shader(Efectos::SH_ONDA))
                ++n;
        return n;
    };
    // The first wave comes with the call itself, before any step.
    EXPECT_EQ(ondas(), 1);
    hasta(0.2);
    EXPECT_EQ(ondas(), 2);
    hasta(0.35);
    EXPECT_EQ(ondas(), 3);
}

TEST_F(EfectosAurasTest, AnAurasRingsFadeAloneYetDrawAsOneBatch) {
    Efectos::aura(escena, C, AZUL);
    std::vector<MeshInstance3D*> aros;
    for (auto* m : todos<MeshInstance3D>(escena))
        if (m->get_name().starts_with("Aro")) aros.push_back(m);
    ASSERT_EQ(aros.size(), size_t(3));
    for (size_t i = 1; i < aros.size(); ++i) {
        // A material each lets a ring fade without touching the others. The shared mesh and the
        // matching look are what still let the renderer draw them together, so both halves have to
        // hold.
        EXPECT_NE(aros[i]->get_material_override(), aros[0]->get_material_override());
        EXPECT_EQ(aros[i]->get_mesh(), aros[0]->get_mesh());
        EXPECT_TRUE(engine::RenderList::same_look(aros[0]->get_material_override().get(),
                                                  aros[i]->get_material_override().get()));
    }
    // Ring i waits i x 0.12 s: the first has risen a little while the last still waits.
    hasta(0.2);
    // The last ring waits 2 x 0.12 = 0.24 s, so at 0.2 s it is still at its starting height of 0.1
    // m.
    EXPECT_GT(aros[0]->get_global_position().y, C.y + 0.3f);
    EXPECT_NEAR(aros[2]->get_global_position().y, C.y + 0.1f, 1e-4f);
}
