// The weather: the falling emitters by kind and touch mode, their names and the follow rule, the
// lightning's timer and strike points, the ice sheet and the map keys, on a headless tree
// stepped by the manual clock.

#include "world/scenery/clima.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/3d/camera_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/core/log.h"
#include "engine/gfx/shader_globals.h"
#include "engine/scene/timer.h"
#include "tests/world/scenery/efectos_prueba.h"
#include "world/scenery/velo.h"
#include "world/scenery/vista_suelo.h"

using engine::CPUParticles3D;
using engine::Dictionary;
using engine::LogCapture;
using engine::Node3D;
using engine::Vector3;
using tolvane::Clima;

namespace {

using ClimaTest = prueba::EfectosFixture;

// One row of expected values per falling kind. The maker is held as a plain function pointer, so
// one loop can drive all four kinds.
struct Tipo {
    const char* nombre;
    CPUParticles3D* (*crear)(Node3D*);
    // How many particles the emitter holds without and with touch mode, for example 700 and 260
    // for snow.
    int n, n_movil;
    // The vida value is checked against both lifetime and preprocess. Their being equal is what
    // has the box already full on the first frame. A negative altura puts the emitter below the
    // point it follows.
    float vida, altura;
    bool gira;
};
const Tipo TIPOS[] = {
    {"hojas", Clima::hojas, 220, 90, 9.0f, 12.0f, true},
    {"nieve", Clima::nieve, 700, 260, 10.0f, 12.0f, false},
    {"ceniza", Clima::ceniza, 520, 200, 10.0f, 12.0f, true},
    {"pavesas_vacio", Clima::pavesas_vacio, 300, 120, 8.0f, -2.0f, false},
};

TEST_F(ClimaTest, EachFallingKindFillsItsBoxFromTheFirstFrame) {
    // The mode is picked by the argument given to empezar, so both columns of the table are
    // checked with the same code.
    for (bool movil : {false, true}) {
        empezar(movil ? std::vector<std::string>{"--tactil"} : std::vector<std::string>{});
        for (const Tipo& t : TIPOS) {
            SCOPED_TRACE(std::string(t.nombre) + (movil ? " touch" : ""));
            Node3D* padre = escena->add_child<Node3D>("Zona");
            CPUParticles3D* e = t.crear(padre);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->get_name(), "Caida");
            EXPECT_EQ(e->amount, movil ? t.n_movil : t.n);
            EXPECT_FLOAT_EQ(e->lifetime, t.vida);
            EXPECT_FLOAT_EQ(e->preprocess, t.vida);
            EXPECT_FALSE(e->local_coords);
            EXPECT_EQ(e->get_position(), Vector3(0.0f, t.altura, 0.0f));
            // Only the kinds marked gira may have a spin. The others must leave the maximum
            // angular velocity at zero.
            EXPECT_EQ(e->angular_velocity_max > 0.0f, t.gira);
            paso();
            // Pre-simulated over a whole lifetime: every particle is out, most still over the box.
            EXPECT_EQ(e->get_alive_count(), e->amount);
            // The box reaches 30 m each way from the emitter in x and z. Height is left out of the
            // count.
            int dentro = 0;
            for (const auto& p : e->particles())
                if (p.alive && std::abs(p.position.x) < 30.0f && std::abs(p.position.z) < 30.0f)
                    ++dentro;
            // The bound is integer arithmetic: 90 * 3 / 4 gives 67, so at least 68 of the 90
            // leaves in touch mode must be inside.
            EXPECT_GT(dentro, e->amount * 3 / 4);  // wind carries some past the edge
            // The step after queue_free lets the deletion happen before the next kind is built
            // under a parent of the same name.
            padre->queue_free();
            paso();
        }
    }
    auto* e = Clima::pavesas_vacio(escena);
    auto* m = dynamic_cast<engine::StandardMaterial3D*>(e->get_material_override().get());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->emission_enabled);
    EXPECT_FLOAT_EQ(m->emission_energy, 2.0f);
}

TEST_F(ClimaTest, EveryFallingEmitterFollowsAtItsOwnHeight) {
    Clima::montar(
        escena,
        Dictionary{
            {"hojas_caen", true}, {"nieve_cae", true}, {"ceniza_cae", true}, {"relampagos", true}});
    // Two decoys for the search. This one shares the start of the name but is a plain node, and
    // the next is a real particle emitter whose name does not end in a number. Neither the type
    // nor the prefix is enough alone.
    escena->add_child<Node3D>("Caidas");  // not an emitter of the weather
    escena->add_child<CPUParticles3D>("CaidaLibre");
    auto caidas = Clima::caidas(escena);
    ASSERT_EQ(caidas.size(), 4u);
    const char* nombres[] = {"Caida", "Caida2", "Caida3", "Caida4"};  // leaves, snow, ash, embers
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(caidas[i]->get_name(), nombres[i]);
    // The amounts prove that the names match the kinds: 700 is snow without touch, and 300 is the
    // embers.
    EXPECT_EQ(caidas[1]->amount, 700);
    EXPECT_EQ(caidas[3]->amount, 300);

    const Vector3 jugador(30.0f, 2.0f, -14.0f);
    // The height of each emitter is added to the player's own: with the player at y = 2, the first
    // three go to 14 and the embers to 0.
    Clima::seguir(caidas, jugador);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(caidas[i]->get_global_position(), jugador + Vector3(0.0f, 12.0f, 0.0f));
    EXPECT_EQ(caidas[3]->get_global_position(), jugador + Vector3(0.0f, -2.0f, 0.0f));

    // The list still has its entry for the leaves after the node is gone, so seguir has to notice
    // that by itself.
    caidas[0]->queue_free();
    paso();
    LogCapture log;
    // A position that is not a number gives one warning for the whole list, not one per emitter.
    Clima::seguir(caidas, {prueba::NAN_F, 0.0f, 0.0f});
    EXPECT_EQ(log.warnings().size(), 1u);
    Clima::seguir(caidas, {0.0f, 0.0f, 0.0f});  // a freed one is skipped
    EXPECT_EQ(caidas[1]->get_global_position(), Vector3(0.0f, 12.0f, 0.0f));
}

TEST_F(ClimaTest, TheGroundViewKeepsItsWeatherAndVeilOnItsFocus) {
    // The forest map lets leaves fall.
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        escena->add_child(std::make_unique<tolvane::VistaSuelo>("bosque")));
    auto caidas = Clima::caidas(vista);
    ASSERT_EQ(caidas.size(), 1u);
    EXPECT_EQ(caidas[0]->amount, 220);
    // No step runs between this call and the checks below, so the call itself must move the leaves
    // and set both shader globals.
    vista->camara_de_juego(10.0f, -5.0f);
    const Vector3 foco = vista->foco();
    EXPECT_EQ(foco.x, 10.0f);
    // The focus is taken as the view reports it, whatever its height, and the leaves sit 12 m
    // above that.
    EXPECT_EQ(caidas[0]->get_global_position(), foco + Vector3(0.0f, 12.0f, 0.0f));
    EXPECT_EQ(engine::ShaderGlobals::get(tolvane::Velo::JUGADOR), engine::Variant(foco));
    EXPECT_EQ(engine::ShaderGlobals::get(tolvane::Velo::CAMARA),
              engine::Variant(vista->camara()->get_global_position()));
}

// The impact orbs of the bolts: one per strike, named "Destello", at the strike point.
std::vector<Vector3> impactos(Node3D* padre) {
    // The search is by prefix because siblings of the same name get a number added. Only direct
    // children of the parent are looked at.
    std::vector<Vector3> p;
    for (engine::Node* h : padre->get_children())
        if (h->get_name().rfind("Destello", 0) == 0)
            if (auto* n = h->as<Node3D>()) p.push_back(n->get_global_position());
    return p;
}

TEST_F(ClimaTest, StrikesComeAfterSixSecondsThenEveryFiveToTwelve) {
    for (bool con_camara : {true, false}) {
        SCOPED_TRACE(con_camara ? "camera" : "no camera");
        empezar({}, con_camara ? 3 : 5);
        // Without a camera the strikes are expected around the world origin, so the centre stays
        // at zero.
        Vector3 centro(0.0f);
        if (con_camara) {
            auto* cam = escena->add_child<engine::Camera3D>("Camara");
            cam->set_position({100.0f, 14.0f, -50.0f});
            cam->make_current();
            centro = cam->get_global_position();
        }
        Clima::relampagos(escena);
        auto* reloj = dynamic_cast<engine::Timer*>(escena->get_node_or_null("Relampagos"));
        auto* luz = dynamic_cast<engine::DirectionalLight3D*>(escena->get_node_or_null("Fogonazo"));
        ASSERT_NE(reloj, nullptr);
        ASSERT_NE(luz, nullptr);
        EXPECT_FALSE(luz->shadow_enabled);
        // The flash light exists from the start but is dark. A strike only raises its energy,
        // which the peak below records.
        EXPECT_EQ(luz->energy, 0.0f);

        std::vector<double> cuando, espera;
        float pico = 0.0f;
        const double inicio = ahora;
        // Sixty seconds are enough for the count below even with the longest waits: 6, 18, 30, 42
        // and 54 s make five strikes, and four are asked for.
        pasar(60.0, [&] {
            pico = std::max(pico, luz->energy);
            for (Vector3 p : impactos(escena)) {
                // An orb lives 0.16 s: count it on the frame it appears.
                if (!cuando.empty() && ahora - inicio - cuando.back() < 1.0) continue;
                // The one second skip above lies between the orb's life of 0.16 s and the shortest
                // wait of 5 s, so an orb is not counted twice and the next strike is not missed.
                cuando.push_back(ahora - inicio);
                // Read on the strike's own frame, when the timer already holds the wait that leads
                // to the next strike.
                espera.push_back(reloj->get_wait_time());
                EXPECT_FLOAT_EQ(p.y, 0.0f);
                // The distance is measured in plan, since the camera is 14 m up while the strike
                // lands at y = 0.
                const float d = std::hypot(p.x - centro.x, p.z - centro.z);
                EXPECT_GE(d, 40.0f - 1e-3f);
                EXPECT_LE(d, 70.0f + 1e-3f);
                EXPECT_GE(reloj->get_wait_time(), 5.0);
                EXPECT_LE(reloj->get_wait_time(), 12.0);
            }
        });
        ASSERT_GE(cuando.size(), 4u);
        EXPECT_NEAR(cuando[0], 6.0, 0.05);
        // Each strike draws the wait until the next one.
        for (size_t i = 1; i < cuando.size(); ++i)
            EXPECT_NEAR(cuando[i] - cuando[i - 1], espera[i - 1], 0.05);
        // The energy is sampled once per step, so the highest value seen may differ a little from
        // the true peak.
        EXPECT_NEAR(pico, 1.4f, 0.05f);
    }
}

TEST_F(ClimaTest, IceLiesOnItsOutline) {
    Clima::hielo(escena,
                 Dictionary{{"borde", engine::Array{engine::Array{0, 0}, engine::Array{4.0, 0},
                                                    engine::Array{0, 3}}},
                            {"y", 1.5}});
    auto* hielo = dynamic_cast<engine::MeshInstance3D*>(escena->get_node_or_null("Hielo"));
    ASSERT_NE(hielo, nullptr);
    const auto& s = hielo->get_mesh()->get_surface(0);
    // Three outline points make exactly one triangle.
    EXPECT_EQ(s.arrays.triangle_count(), 1u);
    for (size_t i = 0; i < s.arrays.positions.size(); ++i) {
        // The sheet lies 0.04 above the y of the map: 1.5 becomes 1.54.
        EXPECT_FLOAT_EQ(s.arrays.positions[i].y, 1.54f);
        EXPECT_EQ(s.arrays.normals[i], Vector3(0.0f, 1.0f, 0.0f));
    }
    EXPECT_FALSE(hielo->get_cast_shadows());
    // World x and z at 0.06 repeats per metre over a seamless 512 x 512 albedo.
    for (size_t i = 0; i < s.arrays.positions.size(); ++i)
        EXPECT_EQ(s.arrays.uvs[i], engine::Vector2(s.arrays.positions[i].x * 0.06f,
                                                   s.arrays.positions[i].z * 0.06f));
    auto* m = dynamic_cast<engine::StandardMaterial3D*>(s.material.get());
    ASSERT_TRUE(m && m->albedo_texture);
    const engine::Image& img = m->albedo_texture->get_image();
    ASSERT_EQ(img.get_width(), 512);
    ASSERT_EQ(img.get_height(), 512);
    EXPECT_TRUE(m->albedo_texture->repeat);
    for (int y = 0; y < 512; y += 64) {
        auto d = [](engine::Color p, engine::Color q) {
            return std::abs(p.r - q.r) + std::abs(p.b - q.b);
        };
        // With repeat on, pixel 511 touches pixel 0 of the next tile, so the two must nearly match
        // or a seam would show. Eight places are compared along each pair of edges, in red and
        // blue only.
        EXPECT_LT(d(img.get_pixel(0, y), img.get_pixel(511, y)), 0.03f) << y;
        EXPECT_LT(d(img.get_pixel(y, 0), img.get_pixel(y, 511)), 0.03f) << y;
    }
    // The count includes the sheet built above. An empty outline and a missing one must both add
    // nothing to it.
    const size_t antes = escena->get_child_count();
    Clima::hielo(escena, Dictionary{{"borde", engine::Array{}}});
    Clima::hielo(escena, Dictionary{});
    EXPECT_EQ(escena->get_child_count(), antes);
}

TEST_F(ClimaTest, BadMapKeysWarnAndTakeTheirDefaults) {
    // A good outline, so that in the last case the height is the only bad value.
    const engine::Array tri{engine::Array{0, 0}, engine::Array{4, 0}, engine::Array{0, 3}};
    struct Caso {
        Dictionary mapa;
        const char* aviso;  // names the key and what is used instead
        const char* queda;  // the node still built, or nullptr
    };
    // Values are not converted: the text "si" and the number 1 are both refused as booleans. One
    // bad point drops the whole outline, while a bad height only falls back to 0 and the sheet is
    // still built.
    const Caso casos[] = {
        {{{"nieve_cae", "si"}}, "nieve_cae no es un booleano; se usa false", nullptr},
        {{{"relampagos", 1}}, "relampagos no es un booleano; se usa false", nullptr},
        {{{"hielo", 5}}, "hielo no es un mapa", nullptr},
        {{{"hielo", Dictionary{{"borde", "norte"}}}}, "hielo.borde no es una lista", nullptr},
        {{{"hielo", Dictionary{{"borde", engine::Array{engine::Array{0, 0}, engine::Array{1, "x"},
                                                       engine::Array{0, 1}}}}}},
         "hielo.borde no es [x, z]",
         nullptr},
        {{{"hielo", Dictionary{{"borde", tri}, {"y", "alto"}}}},
         "hielo.y no es un número; se usa 0",
         "Hielo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aviso);
        // Starting again for each case lets the child count below be compared with 0 or 1
        // directly.
        empezar({});
        LogCapture log;
        Clima::montar(escena, c.mapa);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find(c.aviso), std::string::npos) << log.warnings()[0];
        EXPECT_EQ(escena->get_child_count(), c.queda ? 1u : 0u);
        if (c.queda) {
            auto* h = dynamic_cast<engine::MeshInstance3D*>(escena->get_node_or_null(c.queda));
            ASSERT_NE(h, nullptr);
            // The default height of 0 plus the sheet's own 0.04.
            EXPECT_FLOAT_EQ(h->get_mesh()->get_surface(0).arrays.positions[0].y, 0.04f);
        }
    }
    LogCapture log;
    // A null parent gives one warning and no crash, even with a key that is valid.
    Clima::montar(nullptr, Dictionary{{"nieve_cae", true}});
    EXPECT_EQ(log.warnings().size(), 1u);
}

}  // namespace
