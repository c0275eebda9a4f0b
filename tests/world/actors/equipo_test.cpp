// The equipment holder on a generated player's skeleton (public rig) and on a small house
// skeleton, with the packaged development weapons under assets/armas.

#include "world/actors/equipo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

#include "engine/3d/bone_attachment_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/test_env.h"
#include "world/actors/cuerpo_modelos.h"
#include "world/actors/flotante.h"

using engine::Array;
using engine::BoneAttachment3D;
using engine::Dictionary;
using engine::MeshInstance3D;
using engine::Node;
using engine::Node3D;
using engine::Skeleton3D;
using engine::Transform3D;
using engine::Vector3;
using tolvane::CuerpoModelos;
using tolvane::Equipo;

namespace {

template <typename T>
std::vector<T*> todos(Node* n) {
    std::vector<T*> fuera;
    std::function<void(Node*)> ver = [&](Node* x) {
        if (auto* t = dynamic_cast<T*>(x)) fuera.push_back(t);
        for (Node* h : x->get_children()) ver(h);
    };
    ver(n);
    return fuera;
}

Dictionary registro(const char* visual, engine::Variant rareza) {
    return Dictionary{{"arma", Array{visual, std::move(rareza)}}};
}

void esperar_cerca(Vector3 a, Vector3 b, float tol = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << "eje " << i;
}

class EquipoTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(test_support::source_dir() / "assets");
        engine::Paths::unmount_all();
        CuerpoModelos::fijar_cargador(
            [](const std::string& ruta) { return engine::SceneTemplate::load(ruta); });
        cuerpo = tree.root()->add_child<Node3D>("Cuerpo");
    }
    void TearDown() override { engine::Paths::set_res_root({}); }

    void paso(double dt = 1.0 / 60.0) {
        engine::Clock::advance(dt);
        tree.frame(dt);
    }
    // The generated guardian's skeleton: the public rig.
    Skeleton3D* jugador() {
        auto escena = CuerpoModelos::escena("res://personajes/guerrero_h.glb");
        EXPECT_TRUE(escena && !escena->empty());
        auto* modelo = cuerpo->add_child(escena->instance());
        auto esqueletos = todos<Skeleton3D>(modelo);
        EXPECT_EQ(esqueletos.size(), 1u);
        return esqueletos.empty() ? nullptr : esqueletos[0];
    }
    // A house skeleton; a bone left out by name.
    Skeleton3D* casa(const std::string& sin = "") {
        auto* sk = cuerpo->add_child<Skeleton3D>("Casa");
        const int raiz = sk->add_bone("raiz", -1, glm::translate(Transform3D(1.0f), {0, 1, 0}));
        const int pecho =
            sk->add_bone("pecho", raiz, glm::translate(Transform3D(1.0f), {0, 0.3f, 0}));
        for (auto [nombre, pos] :
             {std::pair{"cabeza", Vector3(0, 0.3f, 0)}, std::pair{"mano.R", Vector3(-0.6f, 0, 0)},
              std::pair{"mano.L", Vector3(0.6f, 0, 0)}})
            if (nombre != sin) sk->add_bone(nombre, pecho, glm::translate(Transform3D(1.0f), pos));
        return sk;
    }
    // A bare public rig whose hips rest at `cadera` (no hips at all when negative).
    Skeleton3D* rig(float cadera) {
        auto* sk = cuerpo->add_child<Skeleton3D>("Rig");
        int padre = -1;
        if (cadera >= 0)
            padre = sk->add_bone("mixamorig_Hips", -1,
                                 glm::translate(Transform3D(1.0f), {0, cadera, 0}));
        sk->add_bone("mixamorig_RightHand", padre,
                     glm::translate(Transform3D(1.0f), {-0.7f, 0.5f, 0}));
        sk->add_bone("mixamorig_LeftHand", padre,
                     glm::translate(Transform3D(1.0f), {0.7f, 0.5f, 0}));
        return sk;
    }
    static std::vector<BoneAttachment3D*> uniones(Skeleton3D* sk) {
        std::vector<BoneAttachment3D*> u;
        for (Node* h : sk->get_children())
            if (auto* b = h->as<BoneAttachment3D>(); b && !b->is_queued_for_deletion())
                u.push_back(b);
        return u;
    }
    // The piece hung under a bone attachment.
    static Node3D* pieza(Node3D* union_) {
        return union_ && union_->get_child_count() ? union_->get_child(0)->as<Node3D>() : nullptr;
    }

    engine::LogCapture log;
    engine::SceneTree tree;
    Node3D* cuerpo = nullptr;
};

TEST_F(EquipoTest, OnlyTheWeaponIsDrawnWithItsRarityGlow) {
    for (int r = 0; r <= 4; ++r) {
        SCOPED_TRACE(r);
        Skeleton3D* sk = casa();
        auto eq = Equipo::crear(sk);
        eq->aplicar(Dictionary{{"arma", Array{"espada", r}}, {"cabeza", Array{"gorra", 1}}});
        ASSERT_EQ(uniones(sk).size(), 1u);
        EXPECT_EQ(uniones(sk)[0]->get_bone_name(), "mano.R");
        EXPECT_EQ(eq->clave("arma"), "espada/" + std::to_string(r));
        EXPECT_EQ(eq->clave("cabeza"), "");
        // On the house skeleton: in the palm, tilted about the hand's x.
        const Node3D* p = pieza(uniones(sk)[0]);
        esperar_cerca(p->get_position(), {0, 0.07f, 0.02f});
        EXPECT_NEAR(glm::degrees(glm::angle(p->get_rotation())), 50.0f, 1e-3f);
        const auto mallas = todos<MeshInstance3D>(uniones(sk)[0]);
        ASSERT_FALSE(mallas.empty());
        for (MeshInstance3D* m : mallas) {
            auto brillo =
                std::dynamic_pointer_cast<engine::StandardMaterial3D>(m->get_material_overlay());
            if (r < 2) {
                EXPECT_EQ(m->get_material_overlay(), nullptr);
                continue;
            }
            ASSERT_TRUE(brillo);
            const engine::Color c = Equipo::BRILLO[size_t(r)];
            EXPECT_EQ(brillo->emission, c);
            EXPECT_EQ(brillo->albedo_color, c.with_alpha(Equipo::ALFA_BRILLO));
            EXPECT_GT(Equipo::ALFA_BRILLO, 0.0f);  // additive at alpha 0 shows nothing
            EXPECT_NEAR(brillo->emission_energy, 0.6f + 0.4f * float(r), 1e-6f);
            EXPECT_TRUE(brillo->grow);
            EXPECT_FLOAT_EQ(brillo->grow_amount, 0.008f);
            EXPECT_EQ(brillo->blend_mode, engine::Material::BLEND_ADD);
            EXPECT_TRUE(brillo->transparent);
        }
        sk->queue_free();
        paso();
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(EquipoTest, ApplyingTwiceChangesNothingAndARarityChangeReplacesWeaponAndShield) {
    Skeleton3D* sk = jugador();
    auto eq = Equipo::crear(sk);
    eq->con_escudo = true;
    eq->aplicar(registro("espada", 1));
    Node3D* arma = eq->nodo("arma");
    Node3D* escudo = eq->nodo("escudo");
    ASSERT_TRUE(arma && escudo);
    EXPECT_EQ(eq->clave("escudo"), "escudo/1");
    const int hijos = sk->get_child_count();

    eq->aplicar(registro("espada", 1));
    EXPECT_EQ(eq->nodo("arma"), arma);
    EXPECT_EQ(eq->nodo("escudo"), escudo);
    EXPECT_EQ(sk->get_child_count(), hijos);

    eq->aplicar(registro("espada", 2));
    EXPECT_TRUE(arma->is_queued_for_deletion());
    EXPECT_TRUE(escudo->is_queued_for_deletion());
    EXPECT_EQ(eq->clave("arma"), "espada/2");
    EXPECT_EQ(eq->clave("escudo"), "escudo/2");
    paso();
    EXPECT_EQ(sk->get_child_count(), hijos);
    // The shield hangs in the left hand; nothing is packaged, so its built boss glows now.
    auto* u = eq->nodo("escudo")->as<BoneAttachment3D>();
    ASSERT_TRUE(u);
    EXPECT_EQ(u->get_bone_name(), "mixamorig_LeftHand");
    int emisivas = 0;
    for (MeshInstance3D* m : todos<MeshInstance3D>(u))
        if (auto s =
                std::dynamic_pointer_cast<engine::StandardMaterial3D>(m->get_active_material(0)))
            emisivas += s->emission_enabled;
    EXPECT_EQ(emisivas, 1);

    // Dropping the weapon takes it away; the shield stays at rarity 0.
    eq->aplicar(Dictionary{});
    EXPECT_EQ(eq->clave("arma"), "");
    EXPECT_EQ(eq->clave("escudo"), "escudo/0");
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(EquipoTest, AMarksmanSwitchingFromBowToRifleLosesTheQuiver) {
    Skeleton3D* sk = jugador();
    auto eq = Equipo::crear(sk);
    eq->con_carcaj = true;
    eq->aplicar(registro("arco", 0));
    Node3D* carcaj = eq->nodo("carcaj");
    ASSERT_TRUE(carcaj);
    EXPECT_EQ(carcaj->as<BoneAttachment3D>()->get_bone_name(), "mixamorig_Spine2");
    // Placed in the skeleton's space: at rest it sits on the back at chest height, scaled by k.
    const Transform3D en_esqueleto = sk->get_bone_global_rest(sk->find_bone("mixamorig_Spine2")) *
                                     pieza(carcaj)->get_transform();
    esperar_cerca(Vector3(en_esqueleto[3]), Vector3(0, 1.05f, -0.2f) * eq->k());

    eq->aplicar(registro("rifle", 0));
    EXPECT_TRUE(carcaj->is_queued_for_deletion());
    EXPECT_EQ(eq->clave("carcaj"), "");
    EXPECT_EQ(eq->clave("arma"), "rifle/0");
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(EquipoTest, GradeFollowsRarityAmongThePackagedModels) {
    // Packaged: espada_rara and espada_basica, no legendary grade.
    const char* esperado[] = {"espada_basica", "espada_basica", "espada_rara", "espada_rara",
                              "espada_basica"};
    Equipo eq(casa());
    for (int r = 0; r <= 4; ++r) {
        auto p = eq._arma_real("espada", r);
        ASSERT_TRUE(p) << r;
        ASSERT_EQ(p->get_child_count(), 1);
        EXPECT_EQ(p->get_child(0)->get_name(), esperado[r]) << r;
    }
    // Nothing packaged (no axe file): built in code. A packaged file stays known for the run
    // (the model cache keeps it), so the code-built sword is asked for directly.
    EXPECT_EQ(eq._arma_real("hacha", 2), nullptr);
    EXPECT_EQ(todos<MeshInstance3D>(eq._arma("hacha", 2).get()).size(), 3u);
    EXPECT_EQ(todos<MeshInstance3D>(eq._arma_codigo("espada", 2).get()).size(), 3u);
}

TEST_F(EquipoTest, PackagedModelsAreFittedToSizeAndGrip) {
    struct Caso {
        const char* visual;
        float largo;  // along +z, the fitted size
        float desde;  // low end on z: the grip is at the origin
    };
    const Caso casos[] = {
        {"espada", 1.0f, -0.15f}, {"arco", 1.4f, -0.7f}, {"carcaj", 0.75f, -0.1125f}};
    Equipo eq(casa());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.visual);
        auto p = eq._arma_real(c.visual, 0);
        ASSERT_TRUE(p);
        const engine::AABB b = CuerpoModelos::_caja(p.get());
        EXPECT_NEAR(b.size.z, c.largo, 1e-4f);
        EXPECT_GT(b.size.z, 2.0f * std::max(b.size.x, b.size.y));
        EXPECT_NEAR(b.position.z, c.desde, 1e-4f);
        // The grip point is on the model's long axis, inside its cross-section.
        EXPECT_LT(b.position.x, 0.0f);
        EXPECT_GT(b.end().x, 0.0f);
        EXPECT_LT(b.position.y, 0.0f);
        EXPECT_GT(b.end().y, 0.0f);
    }
    // The book: thinnest side across x, 0.32 m at its longest, centred.
    auto libro = eq._arma_real("libro", 0);
    ASSERT_TRUE(libro);
    const engine::AABB b = CuerpoModelos::_caja(libro.get());
    EXPECT_LT(b.size.x, std::min(b.size.y, b.size.z));
    EXPECT_NEAR(std::max(b.size.y, b.size.z), 0.32f, 1e-4f);
    esperar_cerca(b.center(), {0, 0, 0});
    // The orb: its width or height is its size.
    auto orbe = eq._arma_real("orbe", 0);
    const engine::AABB o = CuerpoModelos::_caja(orbe.get());
    EXPECT_NEAR(std::max(o.size.x, o.size.y), 0.25f, 1e-4f);
    esperar_cerca(o.center(), {0, 0, 0});
}

TEST_F(EquipoTest, ARifleIsFittedByItsLengthAlongX) {
    // Any model packaged as a rifle: its x side becomes 1.1 m along -z, gripped 30 % in from
    // its high-x end (here the sword's guard, 0.24 m wide, stands in for a stock).
    test_support::TempDir res;
    std::filesystem::create_directories(res.path() / "armas");
    std::filesystem::copy_file(test_support::source_dir() / "assets/armas/espada_basica.glb",
                               res.path() / "armas/rifle_basica.glb");
    engine::Paths::set_res_root(res.path());
    Equipo eq(casa());
    auto p = eq._arma_real("rifle", 0);
    ASSERT_TRUE(p);
    const engine::AABB b = CuerpoModelos::_caja(p.get());
    EXPECT_NEAR(b.size.z, 1.1f, 1e-4f);
    EXPECT_NEAR(b.position.z, -0.33f, 1e-4f);
    EXPECT_NEAR(b.center().x, 0.0f, 1e-4f);
    EXPECT_NEAR(b.center().y, 0.0f, 1e-4f);
}

TEST_F(EquipoTest, ThePublicRigScalesEveryOffsetByItsHipHeight) {
    struct Caso {
        float cadera;
        float k;
    };
    for (const Caso& c : {Caso{1.047f, 1.0f}, Caso{0.9f, 0.9f / 1.047f}}) {
        SCOPED_TRACE(c.cadera);
        Skeleton3D* sk = rig(c.cadera);
        auto eq = Equipo::crear(sk);
        ASSERT_TRUE(eq->mixamo());
        EXPECT_NEAR(eq->k(), c.k, 1e-5f);
        eq->con_escudo = true;
        eq->aplicar(registro("espada", 0));
        const Node3D* arma = pieza(eq->nodo("arma"));
        esperar_cerca(arma->get_position(), Vector3(-0.025f, 0.08f, 0) * c.k);
        esperar_cerca(arma->get_scale(), Vector3(c.k));
        // The shield goes through the hand correction: a quarter turn about x before it.
        const Node3D* escudo = pieza(eq->nodo("escudo"));
        esperar_cerca(escudo->get_position(), Vector3(0, 0, -0.06f) * c.k);
        esperar_cerca(escudo->get_scale(), Vector3(c.k));
    }
    EXPECT_TRUE(log.warnings().empty());
    // No hips: no usable size, so the offsets stay as measured.
    auto sin = Equipo::crear(rig(-1.0f));
    EXPECT_EQ(sin->k(), 1.0f);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0],
              "[Equipo] El esqueleto no tiene el hueso 'mixamorig_Hips'; se usa la escala 1.");
    EXPECT_NEAR(Equipo::crear(jugador())->k(), 0.95f / 1.047f, 1e-3f);
}

TEST_F(EquipoTest, ABowHangsInTheLeftHandAndTurnsLooseOverItsSwitchTime) {
    Skeleton3D* sk = jugador();
    auto eq = Equipo::crear(sk);
    eq->aplicar(registro("arco", 0));
    auto* u = eq->nodo("arma")->as<BoneAttachment3D>();
    ASSERT_TRUE(u);
    EXPECT_EQ(u->get_bone_name(), "mixamorig_LeftHand");
    Node3D* arco = eq->pieza_suelta();
    ASSERT_EQ(arco, pieza(u));
    // A packaged bow: no base turn, so the grip is GIRO_MANO alone.
    const engine::Quaternion agarre = Equipo::rotacion(Equipo::giro_mano("arco"));
    const engine::Quaternion suelta = Equipo::rotacion(*Equipo::giro_suelto("arco"));
    auto angulo = [](engine::Quaternion a, engine::Quaternion b) {
        return glm::degrees(glm::angle(glm::inverse(a) * b));
    };
    EXPECT_LT(angulo(arco->get_rotation(), agarre), 0.01f);

    eq->suelto(true);
    EXPECT_TRUE(eq->esta_suelto());
    double t = 0.0;
    paso(0.03);
    t += 0.03;
    while (t < Equipo::DURACION_SUELTO / 2) {
        paso(0.03);
        t += 0.03;
    }
    const float medio = angulo(arco->get_rotation(), suelta);
    EXPECT_GT(medio, 5.0f);
    EXPECT_GT(angulo(arco->get_rotation(), agarre), 5.0f);
    while (t < Equipo::DURACION_SUELTO + 0.05) {
        paso(0.03);
        t += 0.03;
    }
    EXPECT_LT(angulo(arco->get_rotation(), suelta), 0.05f);
    eq->suelto(true);  // already loose: nothing
    EXPECT_LT(angulo(arco->get_rotation(), suelta), 0.05f);

    // A sword has no loose pose.
    eq->aplicar(registro("espada", 0));
    EXPECT_EQ(eq->pieza_suelta(), nullptr);
    Node3D* espada = pieza(eq->nodo("arma"));
    const engine::Quaternion antes = espada->get_rotation();
    eq->suelto(true);
    paso(0.2);
    EXPECT_EQ(espada->get_rotation(), antes);
}

TEST_F(EquipoTest, ThePickHidesTheWeaponAndGivesItBack) {
    for (bool publico : {false, true}) {
        SCOPED_TRACE(publico);
        Skeleton3D* sk = publico ? jugador() : casa();
        auto eq = Equipo::crear(sk);
        eq->aplicar(registro("espada", 0));
        Node3D* arma = eq->nodo("arma");
        eq->pico(true);
        EXPECT_FALSE(arma->is_visible());
        ASSERT_TRUE(eq->herramienta());
        EXPECT_TRUE(eq->herramienta()->is_visible_in_tree());
        // No pick is packaged: handle, head and two tips, in the right hand.
        EXPECT_EQ(todos<MeshInstance3D>(eq->herramienta()).size(), 4u);
        EXPECT_EQ(eq->herramienta()->get_parent()->as<BoneAttachment3D>()->get_bone_name(),
                  publico ? "mixamorig_RightHand" : "mano.R");
        Node3D* pico = eq->herramienta();
        eq->pico(false);
        EXPECT_TRUE(arma->is_visible());
        EXPECT_FALSE(pico->is_visible());
        eq->pico(true);
        EXPECT_EQ(eq->herramienta(), pico);  // the same file: kept
        (publico ? sk->get_parent() : sk)->queue_free();
        paso();
    }
}

TEST_F(EquipoTest, AMissingHandBoneWarnsAndHangsNothing) {
    Skeleton3D* sk = casa("mano.L");
    auto eq = Equipo::crear(sk);
    eq->con_escudo = true;
    eq->aplicar(registro("espada", 0));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0], "[Equipo] El esqueleto no tiene el hueso 'mano.L'.");
    EXPECT_EQ(eq->clave("escudo"), "");
    EXPECT_EQ(uniones(sk).size(), 1u);  // the sword alone
    // A skeleton-space piece is left out silently.
    Skeleton3D* sin_pecho = rig(1.0f);
    auto tirador = Equipo::crear(sin_pecho);
    tirador->con_carcaj = true;
    tirador->aplicar(registro("arco", 0));
    EXPECT_EQ(tirador->clave("carcaj"), "");
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(EquipoTest, MalformedRecordsAreSkippedOrClampedWithAWarning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        engine::Variant arma;
        const char* clave;  // "" when nothing is placed
    };
    const Caso casos[] = {
        {"espada", ""},
        {Array{"espada"}, ""},
        {Array{3, 1}, ""},
        {Array{"espada", nan}, ""},
        {Array{"espada", 2.5}, ""},
        {Array{"espada", "3"}, ""},
        {Array{"espada", 9}, "espada/4"},
        {Array{"espada", -3}, "espada/0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arma.to_string());
        engine::LogCapture aviso;
        auto eq = Equipo::crear(casa());
        eq->aplicar(Dictionary{{"arma", c.arma}});
        EXPECT_EQ(eq->clave("arma"), c.clave);
        EXPECT_EQ(aviso.warnings().size(), 1u);
    }
    // A whole real is an integer; without a skeleton nothing happens at all.
    auto eq = Equipo::crear(casa());
    eq->aplicar(registro("espada", 3.0));
    EXPECT_EQ(eq->clave("arma"), "espada/3");
    Equipo::crear(nullptr)->aplicar(registro("espada", 1));
}

TEST_F(EquipoTest, OrbAndBookFloatBesideThePublicRig) {
    Skeleton3D* sk = jugador();
    auto eq = Equipo::crear(sk);
    eq->con_libro = true;
    eq->aplicar(registro("orbe", 2));
    const auto flotan = eq->flotantes();
    ASSERT_EQ(flotan.size(), 2u);
    const float k = eq->k();
    struct Caso {
        Vector3 lugar;
        engine::Color color;
        float giro, inclinacion;
    };
    const Caso casos[] = {{{-0.5f, 1.3f, 0.2f}, {0.55f, 0.75f, 1.0f}, 0.6f, 0.0f},
                          {{0.5f, 1.25f, 0.15f}, {1.0f, 0.85f, 0.45f}, 0.25f, 70.0f}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        tolvane::Flotante* f = flotan[i];
        const Caso& c = casos[i];
        EXPECT_EQ(f->get_parent(), sk);
        esperar_cerca(f->base, Vector3(c.lugar.x, 0, c.lugar.z) * k);
        EXPECT_NEAR(f->altura, c.lugar.y * k, 1e-5f);
        esperar_cerca(f->get_scale(), Vector3(k));
        EXPECT_FLOAT_EQ(f->giro, c.giro);
        EXPECT_FLOAT_EQ(f->inclinacion, c.inclinacion);
        const engine::Color hacia = c.color.lerp(Equipo::BRILLO[2], 0.6f);
        EXPECT_NEAR(f->color.r, hacia.r, 1e-5f);
        EXPECT_NEAR(f->color.b, hacia.b, 1e-5f);
        ASSERT_TRUE(f->pieza());
    }
    // Each attack's skill reaches every floating piece.
    eq->reaccionar("meteoro");
    for (tolvane::Flotante* f : flotan) EXPECT_EQ(f->accion(), "elevar");
    // The orb is the weapon: replacing it forgets the floating piece.
    eq->aplicar(registro("baston", 2));
    paso();
    EXPECT_EQ(eq->flotantes().size(), 1u);
    // On the house skeleton the orb is held like any other weapon.
    auto casero = Equipo::crear(casa());
    casero->aplicar(registro("orbe", 0));
    EXPECT_TRUE(casero->flotantes().empty());
    EXPECT_TRUE(casero->nodo("arma")->is<BoneAttachment3D>());
}

}  // namespace
