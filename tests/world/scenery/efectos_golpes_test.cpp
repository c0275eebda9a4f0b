// The strikes of Efectos on a headless tree stepped by the manual clock: flight times, skimming,
// motes, bolts, slashes, the arrow rain, lifetimes and parents freed mid-effect.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"

using engine::Color;
using engine::LogCapture;
using engine::MeshInstance3D;
using engine::Node;
using engine::Node3D;
using engine::Vector3;
using tolvane::Efectos;

namespace {

using prueba::NAN_F;
// A fine step, because the flights measured here are short: the 0.05 s of the shortest arrow
// flight is 12 steps.
constexpr double PASO = 1.0 / 240.0;
const Color AZUL{0.3f, 0.5f, 1.0f};

class EfectosGolpesTest : public prueba::EfectosFixture {
protected:
    EfectosGolpesTest() : EfectosFixture(PASO) {}
    void SetUp() override {
        // This goes straight to the core set-up, so whatever EfectosFixture::SetUp does is not
        // done here, and empezar is called directly instead.
        CoreFixture::SetUp();
        empezar({}, 15);
    }
};

// Visits all descendants depth first, each parent before its children. The starting node itself is
// not visited.
void recorrer(Node* n, const std::function<void(Node*)>& f) {
    for (Node* h : n->get_children()) {
        f(h);
        recorrer(h, f);
    }
}

// Counts nodes already queued for deletion too, unlike the two searches below. A result of zero
// therefore means that the nodes are really gone.
int cuantos(Node* n) {
    int c = 0;
    recorrer(n, [&](Node*) { ++c; });
    return c;
}

// The live meshes under `n` drawn with the shader of this text.
std::vector<MeshInstance3D*> con_shader(Node* n, const char* codigo) {
    // Meshes are matched by comparing shader references, which relies on _shader returning the
    // same one each time for the same text.
    const engine::ShaderRef sh = Efectos::_shader(codigo);
    std::vector<MeshInstance3D*> r;
    recorrer(n, [&](Node* h) {
        auto* mi = h->as<MeshInstance3D>();
        if (!mi || h->is_queued_for_deletion()) return;
        auto m = std::dynamic_pointer_cast<engine::ShaderMaterial>(mi->get_material_override());
        if (m && m->get_shader() == sh) r.push_back(mi);
    });
    return r;
}

// The live nodes under `n` named `nombre`, or `nombre` and a number as siblings are told apart.
std::vector<Node3D*> llamados(Node* n, const std::string& nombre) {
    std::vector<Node3D*> r;
    recorrer(n, [&](Node* h) {
        const std::string& s = h->get_name();
        // The name must be followed by nothing or only digits: "Orbe" and "Orbe12" match, while a
        // longer word that starts the same does not.
        const bool igual = s.compare(0, nombre.size(), nombre) == 0 &&
                           s.find_first_not_of("0123456789", nombre.size()) == std::string::npos;
        if (igual && !h->is_queued_for_deletion()) r.push_back(h->as<Node3D>());
    });
    return r;
}

// Compares axis by axis, so a failure shows which one is off. A NaN fails too, which the callers
// use for an impact that was not seen.
void expect_cerca(Vector3 got, Vector3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

struct Efecto {
    const char* nombre;
    std::function<void(Node3D*)> lanzar;
    double vida;  // when the last of its nodes is gone, s after the call
};

// Every strike with the lifetime its parts add up to: single bursts go vida + 0.4 s after they
// start, the impact's sparks at 0.75 s.
std::vector<Efecto> efectos() {
    // The two ends are 10 m apart along x, which gives the 100 under the roots below.
    const Vector3 o{1.0f, 0.5f, 2.0f}, lejos{11.0f, 0.5f, 2.0f};
    // Flight times are path length over speed. For the projectile that is a little over 10 m at 30
    // m/s, about 0.333 s, and with the sparks' 0.75 s its life comes to about 1.08 s. The arrow
    // flies at 32 m/s, about 0.313 s.
    const double vuelo_proyectil = std::sqrt(100.0 + 0.04) / 30.0;
    const double vuelo_flecha = std::sqrt(100.0 + 0.09) / 32.0;
    // The path of a rain arrow from its offsets: about 4.48 m at 30 m/s, close to 0.15 s. The
    // rain's whole life is then about 1.70 s, the longest in the table.
    const double vuelo_lluvia = std::sqrt(0.81 + 4.35 * 4.35 + 0.36) / 30.0;
    return {
        {"proyectil", [=](Node3D* p) { Efectos::proyectil(p, o, lejos, AZUL); },
         vuelo_proyectil + 0.75},
        {"flecha", [=](Node3D* p) { Efectos::flecha(p, o, lejos, AZUL); }, vuelo_flecha + 0.75},
        {"rayo", [=](Node3D* p) { Efectos::rayo(p, o, lejos, AZUL); }, 0.8},
        {"relampago", [=](Node3D* p) { Efectos::relampago(p, o, lejos, AZUL); }, 0.75},
        {"impacto", [=](Node3D* p) { Efectos::impacto(p, o, AZUL); }, 0.75},
        {"impacto fuerte", [=](Node3D* p) { Efectos::impacto(p, o, AZUL, true); }, 0.75},
        {"chispa", [=](Node3D* p) { Efectos::chispa(p, o, AZUL); }, 0.75},
        {"zarpazo", [=](Node3D* p) { Efectos::zarpazo(p, o, 0.4f, 2.0f); }, 0.14},
        {"zarpazo de jefe", [=](Node3D* p) { Efectos::zarpazo(p, o, 0.4f, 2.0f, true); }, 1.4},
        {"torbellino", [=](Node3D* p) { Efectos::torbellino(p, o, 2.5f, AZUL); }, 1.0},
        {"golpe_escudo", [=](Node3D* p) { Efectos::golpe_escudo(p, o, 0.4f, 2.0f, 90.0f, AZUL); },
         0.9},
        {"golpe_suelo", [=](Node3D* p) { Efectos::golpe_suelo(p, o, 3.0f, AZUL); }, 1.4},
        {"lluvia_flechas", [=](Node3D* p) { Efectos::lluvia_flechas(p, o, 4.0f, AZUL); },
         0.55 + vuelo_lluvia + 1.0},
    };
}

}  // namespace

TEST_F(EfectosGolpesTest, ProjectilesFlyForTheirDistance) {
    struct Caso {
        const char* que;
        bool flecha;
        float distancia;
        // Distance over speed, kept within limits. For the projectile 3 m at 30 m/s is 0.1 s, but
        // 30 m is held to 0.45 s and no distance at all still takes 0.08 s. The arrow's 40 m is
        // held to 0.4 s and its 1 m raised to 0.05 s.
        double vuelo;
    } casos[] = {
        {"proyectil 3 m", false, 3.0f, 0.1},       {"proyectil 30 m", false, 30.0f, 0.45},
        {"proyectil in place", false, 0.0f, 0.08}, {"flecha 40 m", true, 40.0f, 0.4},
        {"flecha 1 m", true, 1.0f, 0.05},
    };
    for (const Caso& c : casos) {
        Node3D* p = escena->add_child<Node3D>("Tiro");
        const Vector3 desde{2.0f, 0.0f, -1.0f};
        const Vector3 hasta = desde + Vector3(c.distancia, 0.0f, 0.0f);
        if (c.flecha)
            Efectos::flecha(p, desde, hasta, AZUL);
        else
            Efectos::proyectil(p, desde, hasta, AZUL);
        const double inicio = ahora;
        double llegada = -1.0;
        // Starts as NaN so that a shot whose impact is not seen fails the position check as well.
        Vector3 golpe{NAN_F};
        // Longer than the longest flight of 0.45 s, so each impact falls inside the window.
        pasar(0.6, [&] {
            auto d = llamados(p, "Destello");
            // Only the first frame with a flash counts. Later frames would overwrite the arrival
            // time.
            if (llegada >= 0.0 || d.empty()) return;
            llegada = ahora - inicio;
            golpe = d[0]->get_global_position();
        });
        // The allowance is two and a half steps, about 10 ms, as the arrival can only be noticed
        // on a step.
        EXPECT_NEAR(llegada, c.vuelo, 2.5 * PASO) << c.que;
        // The impact is at the end point raised 1 m, however the flight went.
        expect_cerca(golpe, hasta + Vector3(0.0f, 1.0f, 0.0f));
        p->queue_free();
        paso();
    }
}

TEST_F(EfectosGolpesTest, AProjectileSkimsAHillAndHitsTheUnliftedEnd) {
    prueba::Rejilla r;
    r.nx = 31;
    r.nz = 5;
    // A hill 4 m high at x = 15 that has all but vanished at both ends of the flight. A straight
    // path 1 m up would go through it.
    r.altura = [](int i, int) { return 4.0f * std::exp(-float((i - 15) * (i - 15)) / 8.0f); };
    tolvane::EfectosJefe::suelo = prueba::terreno(r);
    const Vector3 desde{2.0f, 0.0f, 2.0f}, hasta{28.0f, 0.0f, 2.0f};
    Efectos::proyectil(escena, desde, hasta, AZUL);
    float mas_alto = 0.0f;
    int vistos = 0;
    Vector3 golpe{NAN_F};
    // The 26 m flight is held to 0.45 s, about 108 steps, so the ball is sampled roughly every
    // 0.24 m.
    pasar(0.6, [&] {
        for (Node3D* bola : llamados(escena, "Proyectil")) {
            const Vector3 q = bola->get_global_position();
            const double suelo = tolvane::EfectosJefe::suelo->altura(q.x, q.z);
            // The ball must keep 0.8 m above the ground directly beneath it. The 1e-3 is for
            // rounding.
            EXPECT_GE(q.y, suelo + 0.8 - 1e-3) << "at x = " << q.x;
            mas_alto = std::max(mas_alto, q.y);
            ++vistos;
        }
        if (auto d = llamados(escena, "Destello"); !d.empty() && std::isnan(golpe.x))
            golpe = d[0]->get_global_position();
    });
    EXPECT_GT(vistos, 20);
    // Over the top the ball is at 4 + 0.8 = 4.8 or higher. The bound of 4.7 allows for no sample
    // falling exactly on the peak.
    EXPECT_GT(mas_alto, 4.7f) << "the hill lifted it";
    expect_cerca(golpe, hasta + Vector3(0.0f, 1.0f, 0.0f));
}

TEST_F(EfectosGolpesTest, MotesFallNoMoreThanOncePer25Ms) {
    const Color rojo{1.0f, 0.0f, 0.0f};
    // A step far below the 25 ms gap and one close to it, to show that the number of motes follows
    // time and not frames.
    for (double paso_reloj : {0.001, 1.0 / 60.0}) {
        Node3D* p = escena->add_child<Node3D>("Tiro");
        Efectos::proyectil(p, {}, {30.0f, 0.0f, 0.0f}, rojo, 0.2f);
        // Birth times by instance id. As emplace leaves an existing entry alone, each mote keeps
        // the time when it was first seen.
        std::map<engine::ObjectID, double> nacidas;
        double t = 0.0;
        while (t < 0.45) {
            // The clock and the tree are moved by hand because the step differs from the
            // fixture's. The clock goes first, so the frame already sees the new time.
            engine::Clock::advance(paso_reloj);
            tree->frame(paso_reloj);
            t += paso_reloj;
            for (Node3D* m : llamados(p, "Orbe")) nacidas.emplace(m->get_instance_id(), t);
        }
        std::vector<double> veces;
        for (const auto& [id, cuando] : nacidas) veces.push_back(cuando);
        // The map is ordered by id, so the times have to be sorted before neighbours can be
        // compared.
        std::sort(veces.begin(), veces.end());
        // The 0.45 s flight divided by 0.025 s gives 18 at most.
        EXPECT_LE(veces.size(), size_t(18)) << paso_reloj;
        // At 1/60 s one frame is shorter than the gap, so a mote can come on every second frame at
        // best, about 13 in the flight. Hence the lower bound of 10.
        EXPECT_GE(veces.size(), size_t(paso_reloj < 0.01 ? 15 : 10)) << paso_reloj;
        for (size_t i = 1; i < veces.size(); ++i)
            EXPECT_GT(veces[i] - veces[i - 1], 0.025 - 1e-6) << paso_reloj;
        // Near white, half way to the projectile's colour, 0.3 of its radius.
        auto motas = llamados(p, "Orbe");
        ASSERT_FALSE(motas.empty());
        auto* mota = motas.back()->as<MeshInstance3D>();
        auto m = std::dynamic_pointer_cast<engine::ShaderMaterial>(mota->get_material_override());
        const Color tono = m->get_shader_parameter("color").to_color();
        // The projectile has no green or blue, so these are half of the near white it is mixed
        // with: 1.0 and 0.95.
        EXPECT_NEAR(tono.g, 0.5f, 1e-5f);
        EXPECT_NEAR(tono.b, 0.475f, 1e-5f);
        // The mote's radius is 0.3 x 0.2 = 0.06, and the mesh is 2.6 radii wide.
        EXPECT_NEAR(mota->get_aabb().size.x, 2.6f * 0.06f, 1e-4f);
        p->queue_free();
        paso();
    }
}

TEST_F(EfectosGolpesTest, LightningBoltsHaveSegmentsByLengthAndOneStrongImpact) {
    struct Caso {
        float distancia;
        int veces;
        // The rows fit one segment per 1.2 m with no fewer than three: 12 m gives 10, 6 m gives 5
        // and 2 m gives 3.
        int segmentos;  // per bolt
    } casos[] = {{2.0f, 3, 3}, {12.0f, 3, 10}, {12.0f, 1, 10}, {6.0f, 0, 5}, {6.0f, -2, 5}};
    for (const Caso& c : casos) {
        Node3D* p = escena->add_child<Node3D>("Tormenta");
        const Vector3 desde{0.0f, 8.0f, 0.0f}, hasta{c.distancia, 8.0f, 0.0f};
        Efectos::relampago(p, desde, hasta, AZUL, c.veces);
        // Ids are gathered over time, so a segment that is freed before the next bolt appears
        // still counts once.
        std::set<engine::ObjectID> haces;
        auto contar = [&] {
            for (MeshInstance3D* h : con_shader(p, Efectos::SH_HAZ))
                haces.insert(h->get_instance_id());
        };
        contar();
        // The first bolt is drawn within the call, before any step. The remaining ones must follow
        // within 0.3 s.
        const size_t primero = haces.size();
        pasar(0.3, contar);
        EXPECT_EQ(primero, size_t(c.veces >= 1 ? c.segmentos : 0)) << c.distancia;
        // Three bolts of 10 segments make 30. A negative count draws none, the same as zero.
        EXPECT_EQ(haces.size(), size_t(std::max(c.veces, 0) * c.segmentos)) << c.distancia;
        p->queue_free();
        paso();
    }
    // The strong impact comes with the call itself, bolts or none.
    for (int veces : {1, 0}) {
        Node3D* p = escena->add_child<Node3D>("Tormenta");
        Efectos::relampago(p, {}, {4.0f, 0.0f, 0.0f}, AZUL, veces);
        auto destellos = llamados(p, "Destello");
        ASSERT_EQ(destellos.size(), size_t(1)) << veces;
        // The strike is at the given end point itself, not raised by 1 m as a projectile's is.
        expect_cerca(destellos[0]->get_global_position(), {4.0f, 0.0f, 0.0f});
        EXPECT_NEAR(destellos[0]->as<MeshInstance3D>()->get_aabb().size.x, 2.6f * 0.3f, 1e-4f);
        p->queue_free();
        paso();
    }
}

TEST_F(EfectosGolpesTest, ClawsFanOutInYawRadiusAndHeight) {
    const Vector3 o{3.0f, 1.0f, -2.0f};
    for (float yaw : {0.0f, 1.1f}) {
        Node3D* p = escena->add_child<Node3D>("Garras");
        Efectos::zarpazo(p, o, yaw, 2.0f);
        auto tajos = con_shader(p, Efectos::SH_TAJO);
        ASSERT_EQ(tajos.size(), size_t(3));
        for (int i = 0; i < 3; ++i) {
            MeshInstance3D* t = tajos[size_t(i)];
            const glm::mat4 g = t->get_global_transform();
            // Forward is the node's -z axis. It is normalised because the column also carries any
            // scale.
            const Vector3 frente = -glm::normalize(Vector3(g[2]));
            // The claws are 0.12 rad apart around the given yaw: one to each side and the middle
            // one straight ahead. The signs make yaw 0 face -z.
            EXPECT_NEAR(std::atan2(-frente.x, -frente.z), yaw + 0.12f * float(i - 1), 1e-4f);
            // Each claw reaches a little further than the one before: for a reach of 2 they come
            // to 1.70, 1.86 and 2.02.
            EXPECT_NEAR(-t->get_aabb().position.z, 2.0f * (0.85f + 0.08f * float(i)), 1e-3f);
            EXPECT_NEAR(t->get_global_position().y - o.y, 0.8f + 0.25f * float(i), 1e-4f);
            auto m = std::dynamic_pointer_cast<engine::ShaderMaterial>(t->get_material_override());
            // The caller passes no colour to zarpazo. It comes from the class colour for "mob".
            EXPECT_EQ(m->get_shader_parameter("color").to_color(), Efectos::color_clase("mob"));
        }
        EXPECT_TRUE(llamados(p, "Destello").empty()) << "no slam without jefe";
        p->queue_free();
        paso();
    }
    // A boss slams the ground ahead: the slam's strong impact 0.6 reach forward, 0.5 m up.
    Efectos::zarpazo(escena, o, 0.0f, 2.0f, true);
    auto destellos = llamados(escena, "Destello");
    ASSERT_EQ(destellos.size(), size_t(1));
    // At yaw 0 forward is -z, so 0.6 of the reach of 2 is 1.2 m towards -z.
    expect_cerca(destellos[0]->get_global_position(), o + Vector3(0.0f, 0.5f, -1.2f));
}

TEST_F(EfectosGolpesTest, RainArrowsLandInsideTheDisc) {
    const Vector3 centro{5.0f, 2.0f, -3.0f};
    const float radio = 4.0f;
    for (bool tactil : {false, true}) {
        empezar(tactil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{}, 15);
        Efectos::lluvia_flechas(escena, centro, radio, AZUL);
        // Each trail's head end at its last place (it fades there after the arrival): where the
        // arrow arrived.
        std::map<engine::ObjectID, Vector3> puntas;
        // The entry is overwritten on each step, so what remains is the last place where each
        // trail was seen.
        pasar(1.0, [&] {
            for (MeshInstance3D* e : con_shader(escena, Efectos::SH_ESTELA)) {
                const glm::mat4 g = e->get_global_transform();
                // The middle of the trail plus half its z axis. That column is as long as the
                // trail, so this lands on its end.
                puntas[e->get_instance_id()] = Vector3(g[3]) + 0.5f * Vector3(g[2]);
            }
        });
        // Touch mode halves the rain from 12 arrows to 6. The count also keeps the loop below from
        // passing with nothing to check.
        EXPECT_EQ(puntas.size(), size_t(tactil ? 6 : 12));
        for (const auto& [id, q] : puntas) {
            EXPECT_NEAR(q.y, centro.y + 0.15f, 1e-4f);
            // The distance is taken in plan, and the disc's edge itself is allowed.
            EXPECT_LE(std::hypot(q.x - centro.x, q.z - centro.z), radio + 1e-4f);
        }
    }
}

TEST_F(EfectosGolpesTest, EachStrikeIsGoneAtTheEndOfItsLife) {
    for (const Efecto& e : efectos()) {
        Node3D* p = escena->add_child<Node3D>("Efecto");
        LogCapture log;
        e.lanzar(p);
        EXPECT_GT(p->get_child_count(), 0) << e.nombre;
        // The 0.03 s of slack is about seven steps, so a life that is longer than the table says
        // soon fails.
        pasar(e.vida + 0.03);
        EXPECT_EQ(cuantos(p), 0) << e.nombre;
        EXPECT_TRUE(log.warnings().empty()) << e.nombre;
        p->queue_free();
        paso();
    }
}

TEST_F(EfectosGolpesTest, AParentFreedMidEffectLeavesNoStepActing) {
    // Counted from the root and not from the scene, so a node that an effect leaves elsewhere in
    // the tree would show too.
    const int antes = cuantos(tree->root());
    for (const Efecto& e : efectos()) {
        for (double cuando : {0.0, 0.03, 0.1}) {
            Node3D* p = escena->add_child<Node3D>("Efecto");
            LogCapture log;
            e.lanzar(p);
            pasar(cuando);
            p->queue_free();
            // Two seconds is more than the longest life in the table, so a step still waiting on
            // the freed parent would have had its turn.
            pasar(2.0);
            EXPECT_EQ(cuantos(tree->root()), antes) << e.nombre << " freed at " << cuando;
            EXPECT_TRUE(log.warnings().empty()) << e.nombre;
        }
    }
}

TEST_F(EfectosGolpesTest, BadInputWarnsNamingTheEffectAndDrawsNothing) {
    // One vector with a NaN, one with an infinity and one good one, so that each case can spoil a
    // single argument.
    const Vector3 malo{NAN_F, 0.0f, 0.0f}, lejos{0.0f, INFINITY, 0.0f}, bien{1.0f, 0.0f, 1.0f};
    const Color gris{0.5f, 0.5f, 0.5f};
    // Some rows use numbers that are finite but too large: from -3e38 to 3e38 the difference is
    // beyond a float, and from -3e38 to a nearby point its squared length is. These must be
    // refused like a NaN. A negative radius and a null parent are refused as well.
    struct Caso {
        const char* efecto;
        std::function<void(Node3D*)> lanzar;
    } casos[] = {
        {"proyectil", [&](Node3D* p) { Efectos::proyectil(p, malo, bien, gris); }},
        {"proyectil", [&](Node3D* p) { Efectos::proyectil(p, bien, bien, gris, NAN_F); }},
        {"proyectil", [&](Node3D* p) { Efectos::proyectil(p, bien, bien, gris, -1.0f); }},
        {"flecha", [&](Node3D* p) { Efectos::flecha(p, bien, lejos, gris); }},
        {"rayo", [&](Node3D* p) { Efectos::rayo(p, malo, bien, gris); }},
        {"relampago", [&](Node3D* p) { Efectos::relampago(p, bien, lejos, gris); }},
        {"relampago",
         [&](Node3D* p) { Efectos::relampago(p, Vector3(-3e38f), Vector3(3e38f), gris); }},
        {"proyectil", [&](Node3D* p) { Efectos::proyectil(p, Vector3(-3e38f), bien, gris); }},
        {"impacto", [&](Node3D* p) { Efectos::impacto(p, malo, gris, true); }},
        {"impacto", [&](Node3D* p) { Efectos::impacto(p, bien, Color(NAN_F, 0, 0)); }},
        {"chispa", [&](Node3D* p) { Efectos::chispa(p, lejos, gris); }},
        {"zarpazo", [&](Node3D* p) { Efectos::zarpazo(p, bien, NAN_F, 2.0f); }},
        {"zarpazo", [&](Node3D* p) { Efectos::zarpazo(p, bien, 0.0f, INFINITY, true); }},
        {"torbellino", [&](Node3D* p) { Efectos::torbellino(p, malo, 2.0f, gris); }},
        {"golpe_escudo",
         [&](Node3D* p) { Efectos::golpe_escudo(p, bien, 0.0f, 2.0f, NAN_F, gris); }},
        {"golpe_suelo", [&](Node3D* p) { Efectos::golpe_suelo(p, bien, NAN_F, gris); }},
        {"lluvia_flechas", [&](Node3D* p) { Efectos::lluvia_flechas(p, lejos, 3.0f, gris); }},
        {"lluvia_flechas", [&](Node3D*) { Efectos::lluvia_flechas(nullptr, bien, 3.0f, gris); }},
    };
    const int antes = cuantos(tree->root());
    for (const Caso& c : casos) {
        LogCapture log;
        c.lanzar(escena);
        // Some parts of an effect start later than the call, so time has to pass before the tree
        // can be said to be unchanged.
        pasar(0.7);
        EXPECT_EQ(cuantos(tree->root()), antes) << c.efecto;
        // Exactly one warning, also for effects that set off others, as a boss's claw does with
        // its slam.
        ASSERT_EQ(log.warnings().size(), size_t(1)) << c.efecto;
        // The warning must begin with this text. The space after the name makes the whole name
        // match and not just the start of a longer one.
        EXPECT_EQ(log.warnings()[0].rfind(std::string("[Efectos] ") + c.efecto + " ", 0), size_t(0))
            << log.warnings()[0];
    }
}
