#pragma once
// The effect demos of vista_efectos and of its window test: each plays one effect on a spot of
// the zone's ground the game camera looks at, again every round. Header only, so that the window
// test and the benchmarks play the same table without a library of their own.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

namespace tolvane::demos {

// Where a demo stands on the zone: its centre, the steepest ground near it (draping), or the top
// of a hill that a path across the view climbs over (skimming projectiles).
enum class Sitio { llano, ladera, colina };

// The ground points of each spot; all the zone's centre on flat ground.
struct Sitios {
    engine::Vector3 llano{0.0f};
    engine::Vector3 ladera{0.0f};
    engine::Vector3 colina{0.0f};
    const engine::Vector3& de(Sitio s) const {
        return s == Sitio::ladera ? ladera : s == Sitio::colina ? colina : llano;
    }
};

// Half the length of the path a round's strikes fly along, west to east through its spot.
constexpr float MEDIO_CAMINO = 7.0f;

// What one round of a demo lays its effects under and works with.
struct Ronda {
    engine::Node3D* padre = nullptr;  // freed at the end of the round with whatever is left
    engine::Vector3 centro{0.0f};     // the ground point the camera looks at
    engine::Vector3 desde{0.0f};      // the west end of the path through it, on the ground
    engine::Vector3 hasta{0.0f};      // the east end
    std::string_view dato;            // the demo's own argument (a kind)
    engine::Node3D* nodo = nullptr;   // a node the demo moves
    std::shared_ptr<engine::ShaderMaterial> material;  // a material the demo animates
    float siguiente = 0.0f;                            // seconds into the round of its next step
};

struct Demo {
    std::string_view nombre;
    float ciclo;  // seconds per round; long enough for the effect to free itself
    void (*empezar)(Ronda&);
    void (*paso)(Ronda&, float t) = nullptr;  // every frame, `t` seconds into the round
    std::string_view dato = {};
    Sitio sitio = Sitio::llano;
};

namespace detail {

// The spots of `t` within 40 m of (cx, cz), on a 2 m grid: the steepest ground over 6 m, and
// the point that stands highest over the straight line between the ends of its west-east path.
inline Sitios buscar_sitios(const Terreno& t, float cx, float cz) {
    auto h = [&](float x, float z) { return float(t.altura(x, z)); };
    auto punto = [&](float x, float z) { return engine::Vector3(x, h(x, z), z); };
    Sitios s;
    s.llano = s.ladera = s.colina = punto(cx, cz);
    if (t.plano()) return s;
    float pendiente = 0.0f, joroba = 0.0f;
    for (float dx = -40.0f; dx <= 40.0f; dx += 2.0f) {
        for (float dz = -40.0f; dz <= 40.0f; dz += 2.0f) {
            const float x = cx + dx, z = cz + dz;
            const float gx = h(x + 3.0f, z) - h(x - 3.0f, z);
            const float gz = h(x, z + 3.0f) - h(x, z - 3.0f);
            if (const float g = std::hypot(gx, gz); g > pendiente) {
                pendiente = g;
                s.ladera = punto(x, z);
            }
            const float sobre = h(x, z) - 0.5f * (h(x - MEDIO_CAMINO, z) + h(x + MEDIO_CAMINO, z));
            if (sobre > joroba) {
                joroba = sobre;
                s.colina = punto(x, z);
            }
        }
    }
    return s;
}

}  // namespace detail

// The zone's terrain where the effects find it, as the world scene leaves it on a zone build,
// and the game camera over the zone's centre; returns the spots the demos stand on.
inline Sitios preparar(VistaSuelo& vista) {
    const Terreno& t = *vista.terreno();
    Efectos::asegurar_globales();
    t.publicar_alturas();
    EfectosJefe::suelo = vista.terreno();
    const float x = t.plano() ? 0.0f : t.ox() + t.size().x * 0.5f;
    const float z = t.plano() ? 0.0f : t.oz() + t.size().y * 0.5f;
    vista.camara_de_juego(x, z);
    return detail::buscar_sitios(t, x, z);
}

// A point on an ellipse around the centre, 1.2 m up, one lap every 2.5 s: something to follow.
inline engine::Vector3 vuelta(const Ronda& r, float t) {
    const float a = t * 2.0f * std::numbers::pi_v<float> / 2.5f;
    return EfectosJefe::_al_suelo(r.centro +
                                  engine::Vector3(std::cos(a) * 3.5f, 0.0f, std::sin(a) * 2.0f)) +
           engine::Vector3(0.0f, 1.2f, 0.0f);
}

namespace detail {

using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Vector3;

inline Dictionary chispas(bool escala) {
    return {{"n", 16},
            {"vida", 0.6},
            {"vel", Array{3.0, 6.0}},
            {"tam", Array{0.15, 0.35}},
            {"color", Color(1.0f, 0.85f, 0.4f)},
            {"color_fin", Efectos::FUEGO},
            {"escala", escala}};
}

inline Dictionary humo(bool escala) {
    return {{"n", 16},
            {"vida", 1.4},
            {"explosivo", 0.8},
            {"abre", 60.0},
            {"vel", Array{0.6, 1.6}},
            {"grav", Vector3(0.0f, 1.2f, 0.0f)},
            {"frenado", 0.8},
            {"tam", Array{0.6, 1.2}},
            {"radio", 0.5},
            {"color", Color(0.32f, 0.3f, 0.28f, 0.8f)},
            {"color_fin", Color(0.6f, 0.6f, 0.6f)},
            {"aditivo", false},
            {"escala", escala}};
}

inline Dictionary estela() {
    return {{"n", 48},
            {"vida", 0.8},
            {"vel", Array{0.2, 0.6}},
            {"grav", Vector3(0.0f, 0.6f, 0.0f)},
            {"tam", Array{0.2, 0.4}},
            {"color", Efectos::color_clase("arcanista")},
            {"color_fin", Color(0.2f, 0.1f, 0.6f)}};
}

// A mesh with a new material of an effect shader, under the round's parent; the round keeps the
// material to animate it.
inline engine::MeshInstance3D* superficie(Ronda& r, engine::MeshArrays forma, const char* codigo,
                                          Color color, Vector3 pos) {
    r.material = Efectos::_material(codigo, color);
    auto* m = r.padre->add_child<engine::MeshInstance3D>("Superficie");
    m->set_mesh(engine::PrimitiveMeshes::mesh(std::move(forma)));
    m->set_material_override(r.material);
    m->set_cast_shadows(false);
    m->set_position(pos);
    return m;
}

// 1 over the round, falling to 0 over its last `cola` seconds.
inline float fundido(float t, float ciclo, float cola) {
    return std::clamp((ciclo - t) / cola, 0.0f, 1.0f);
}

// Eight points on a ring and its centre, for the spikes.
inline std::vector<Vector3> corro(Vector3 c, float radio) {
    std::vector<Vector3> p{c};
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * std::numbers::pi_v<float> / 4.0f;
        p.push_back(c + Vector3(std::cos(a) * radio, 0.0f, std::sin(a) * radio));
    }
    return p;
}

constexpr float CICLO_ONDA = 1.6f;
constexpr float CICLO_HAZ = 1.6f;
constexpr float CICLO_MARCA = 3.4f;
constexpr float DURA_MARCA = 3.0f;

// The dust of strikes and the smoke rings they raise.
constexpr Color POLVO{0.55f, 0.47f, 0.37f, 0.55f};

// A walk on the ground around the centre, 3 m out, one lap every 6 s.
inline Vector3 paseo(const Ronda& r, float t) {
    const float a = t * 2.0f * std::numbers::pi_v<float> / 6.0f;
    return EfectosJefe::_al_suelo(r.centro + Vector3(std::cos(a) * 3.0f, 0.0f, std::sin(a) * 3.0f));
}

// A stand-in actor for the auras: a node on the ground (the auras' origin is the feet) with a
// grey capsule 1.8 m tall standing on it, set walking by the round's step.
inline void actor(Ronda& r) {
    r.nodo = r.padre->add_child<engine::Node3D>("Actor");
    auto cuerpo = std::make_shared<engine::StandardMaterial3D>();
    cuerpo->albedo_color = Color(0.55f, 0.55f, 0.58f);
    auto* m = r.nodo->add_child<engine::MeshInstance3D>("Cuerpo");
    m->set_mesh(engine::PrimitiveMeshes::mesh(engine::PrimitiveMeshes::capsule(0.35f, 1.8f),
                                              std::move(cuerpo)));
    m->set_position({0.0f, 0.9f, 0.0f});
    r.nodo->set_position(paseo(r, 0.0f));
}

inline void pasear(Ronda& r, float t) {
    r.nodo->set_position(paseo(r, t));
}

// The round's path lifted `arriba` metres at both ends.
inline Vector3 alto(Vector3 p, float arriba) {
    return p + Vector3(0.0f, arriba, 0.0f);
}

}  // namespace detail

// The foundations: particle recipes, the bare effect shaders, the orb and mote, the boss marks.
inline const auto BASE = std::to_array<Demo>({
    {"chispas", 1.2f,
     [](Ronda& r) {
         Efectos::_particulas(r.padre, r.centro + engine::Vector3(0, 1, 0), detail::chispas(false));
     }},
    {"chispas_escala", 1.2f,
     [](Ronda& r) {
         Efectos::_particulas(r.padre, r.centro + engine::Vector3(0, 1, 0), detail::chispas(true));
     }},
    {"humo", 2.0f,
     [](Ronda& r) {
         Efectos::_particulas(r.padre, r.centro + engine::Vector3(0, 0.4f, 0), detail::humo(false));
     }},
    {"humo_escala", 2.0f,
     [](Ronda& r) {
         Efectos::_particulas(r.padre, r.centro + engine::Vector3(0, 0.4f, 0), detail::humo(true));
     }},
    {"continuas", 5.0f,
     [](Ronda& r) {
         r.nodo = r.padre->add_child<engine::Node3D>("Jinete");
         r.nodo->set_position(vuelta(r, 0.0f));
         Efectos::_continuas(r.nodo, {0, 0, 0}, detail::estela());
     },
     [](Ronda& r, float t) { r.nodo->set_position(vuelta(r, t)); }},
    {"sh_onda", detail::CICLO_ONDA,
     [](Ronda& r) {
         detail::superficie(r, engine::PrimitiveMeshes::plane(engine::Vector2(8.0f), 24, 24),
                            Efectos::SH_ONDA, Efectos::color_clase("guardian"), r.centro);
         r.material->set_shader_parameter("rayos", 0.6);
     },
     [](Ronda& r, float t) {
         r.material->set_shader_parameter("t", std::min(1.0f, t / (detail::CICLO_ONDA - 0.4f)));
         r.material->set_shader_parameter("fundido", detail::fundido(t, detail::CICLO_ONDA, 0.5f));
     }},
    {"sh_haz", detail::CICLO_HAZ,
     [](Ronda& r) {
         // Lying 1 m over the ground and turned across the view, as a boss's sweep would be.
         auto* m =
             detail::superficie(r, engine::PrimitiveMeshes::plane({1.2f, 10.0f}), Efectos::SH_HAZ,
                                Efectos::RAYO_C, r.centro + engine::Vector3(0, 1, 0));
         m->set_rotation_degrees({0.0f, 60.0f, 0.0f});
     },
     [](Ronda& r, float t) {
         r.material->set_shader_parameter("fundido", detail::fundido(t, detail::CICLO_HAZ, 0.4f));
     }},
    {"orbe", 1.5f,
     [](Ronda& r) {
         r.nodo = static_cast<engine::Node3D*>(
             r.padre->add_child(Efectos::_orbe(0.6f, Efectos::color_clase("clerigo"))));
         r.nodo->set_position(r.centro + engine::Vector3(0, 1.2f, 0));
     },
     [](Ronda& r, float t) {
         r.nodo->set_position(r.centro + engine::Vector3(0, 1.2f + 0.3f * std::sin(t * 4.0f), 0));
     }},
    {"mota", 2.5f, [](Ronda&) {},
     [](Ronda& r, float t) {
         // A projectile's trail: a mote every 30 ms along a lap around the centre.
         for (; r.siguiente <= t; r.siguiente += 0.03f)
             Efectos::_mota(r.padre, vuelta(r, r.siguiente), Efectos::color_clase("tirador"),
                            0.25f);
     }},
    {"grietas", detail::CICLO_MARCA,
     [](Ronda& r) {
         EfectosJefe::grietas(r.padre, r.centro, 3.0f, {0, 0, 0, 0}, detail::DURA_MARCA);
     }},
    {"grietas_brillo", detail::CICLO_MARCA,
     [](Ronda& r) {
         EfectosJefe::grietas(r.padre, r.centro, 3.0f, EfectosJefe::MAGMA, detail::DURA_MARCA);
     }},
    {"fisura", detail::CICLO_MARCA,
     [](Ronda& r) {
         const engine::Vector3 d(4.0f, 0.0f, 1.5f);
         EfectosJefe::fisura(r.padre, r.centro - d, r.centro + d, 1.2f, {0, 0, 0, 0},
                             detail::DURA_MARCA);
     }},
    {"fisura_brillo", detail::CICLO_MARCA,
     [](Ronda& r) {
         const engine::Vector3 d(4.0f, 0.0f, 1.5f);
         EfectosJefe::fisura(r.padre, r.centro - d, r.centro + d, 1.2f, EfectosJefe::VACIO,
                             detail::DURA_MARCA);
     }},
    {"mancha_quemado", detail::CICLO_MARCA,
     [](Ronda& r) {
         EfectosJefe::mancha(r.padre, r.centro, 2.5f, std::string(r.dato), {1, 1, 1, 1},
                             detail::DURA_MARCA);
     },
     nullptr, "quemado"},
    {"mancha_escarcha", detail::CICLO_MARCA,
     [](Ronda& r) {
         EfectosJefe::mancha(r.padre, r.centro, 2.5f, std::string(r.dato), {1, 1, 1, 1},
                             detail::DURA_MARCA);
     },
     nullptr, "escarcha"},
    {"mancha_vortice", detail::CICLO_MARCA,
     [](Ronda& r) {
         EfectosJefe::mancha(r.padre, r.centro, 2.5f, std::string(r.dato), EfectosJefe::SOMBRA,
                             detail::DURA_MARCA);
     },
     nullptr, "vortice"},
    {"escombros", 4.6f, [](Ronda& r) { EfectosJefe::escombros(r.padre, r.centro, 14, 6.0f); }},
    {"pinchos_roca", 2.2f,
     [](Ronda& r) {
         EfectosJefe::pinchos(r.padre, detail::corro(r.centro, 2.0f), 1.6f, std::string(r.dato));
     },
     nullptr, "roca"},
    {"pinchos_raiz", 2.2f,
     [](Ronda& r) {
         EfectosJefe::pinchos(r.padre, detail::corro(r.centro, 2.0f), 1.6f, std::string(r.dato));
     },
     nullptr, "raiz"},
    {"pinchos_hueso", 2.2f,
     [](Ronda& r) {
         EfectosJefe::pinchos(r.padre, detail::corro(r.centro, 2.0f), 1.6f, std::string(r.dato));
     },
     nullptr, "hueso"},
    {"pinchos_magma", 2.2f,
     [](Ronda& r) {
         EfectosJefe::pinchos(r.padre, detail::corro(r.centro, 2.0f), 1.6f, std::string(r.dato));
     },
     nullptr, "magma"},
    {"pinchos_hielo", 2.2f,
     [](Ronda& r) {
         EfectosJefe::pinchos(r.padre, detail::corro(r.centro, 2.0f), 1.6f, std::string(r.dato));
     },
     nullptr, "hielo"},
    {"pinchos_sombra", 2.2f,
     [](Ronda& r) {
         EfectosJefe::pinchos(r.padre, detail::corro(r.centro, 2.0f), 1.6f, std::string(r.dato));
     },
     nullptr, "sombra"},
    {"pinchos_vacio", 2.2f,
     [](Ronda& r) {
         EfectosJefe::pinchos(r.padre, detail::corro(r.centro, 2.0f), 1.6f, std::string(r.dato));
     },
     nullptr, "vacio"},
    {"luz", 1.8f,
     [](Ronda& r) {
         EfectosJefe::luz(r.padre, r.centro + engine::Vector3(0, 1.5f, 0), Efectos::FUEGO, 6.0f,
                          8.0f, 1.5f);
     }},
});

// The strike primitives.
inline const auto PRIMITIVAS = std::to_array<Demo>({
    {"tajo", 0.6f,
     [](Ronda& r) {
         Efectos::tajo(r.padre, r.centro, 0.0f, 2.5f, 140.0f, Efectos::color_clase("guardian"),
                       1.0f, 0.0f, 0.35f);
     }},
    {"tajo_inclinado", 0.6f,
     [](Ronda& r) {
         Efectos::tajo(r.padre, r.centro, 0.5f, 2.5f, 110.0f, Efectos::color_clase("mob"), 1.2f,
                       0.35f, 0.35f);
     }},
    {"tajo_vuelta", 0.8f,
     [](Ronda& r) {
         Efectos::tajo(r.padre, r.centro, 0.0f, 2.2f, 359.0f, Efectos::color_clase("guardian"),
                       0.9f, 0.0f, 0.5f);
     }},
    {"arco", 0.6f,
     [](Ronda& r) {
         Efectos::arco(r.padre, r.centro, 0.6f, 2.2f, 100.0f, Efectos::color_clase("tirador"));
     }},
    {"onda", 0.8f,
     [](Ronda& r) { Efectos::onda(r.padre, r.centro, 3.5f, Efectos::color_clase("guardian")); }},
    {"onda_rayos", 1.2f,
     [](Ronda& r) {
         Efectos::onda(r.padre, r.centro, 4.0f, Efectos::color_clase("arcanista"), 0.9f, 0.2f, 0.1f,
                       0.8f);
     }},
    {"onda_ladera",
     1.2f,
     [](Ronda& r) {
         Efectos::onda(r.padre, r.centro, 5.0f, Efectos::color_clase("clerigo"), 0.9f);
     },
     nullptr,
     {},
     Sitio::ladera},
    {"circulo", 0.8f,
     [](Ronda& r) { Efectos::circulo(r.padre, r.centro, 2.5f, Efectos::color_clase("tirador")); }},
    {"onda_humo", 1.2f,
     [](Ronda& r) { Efectos::onda_humo(r.padre, r.centro, 4.0f, detail::POLVO); }},
    {"onda_humo_aditivo", 1.2f,
     [](Ronda& r) {
         Efectos::onda_humo(r.padre, r.centro, 3.0f, engine::Color(1.0f, 0.45f, 0.12f, 0.35f), 0.8f,
                            true);
     }},
    {"onda_humo_ladera",
     1.2f,
     [](Ronda& r) { Efectos::onda_humo(r.padre, r.centro, 5.0f, detail::POLVO); },
     nullptr,
     {},
     Sitio::ladera},
    {"estela", 2.5f,
     [](Ronda& r) {
         r.nodo = Efectos::_estela(r.padre, 0.35f, Efectos::color_clase("arcanista"));
         Efectos::_tender(r.nodo, vuelta(r, 0.0f), vuelta(r, 0.0f));
     },
     [](Ronda& r, float t) {
         // Stretched from where the lap was 0.3 s ago to where it is.
         Efectos::_tender(r.nodo, vuelta(r, t), vuelta(r, std::max(0.0f, t - 0.3f)));
     }},
    {"haz", 0.6f,
     [](Ronda& r) {
         Efectos::_haz(r.padre, detail::alto(r.desde, 1.1f), detail::alto(r.hasta, 1.1f), 0.9f,
                       Efectos::RAYO_C, 0.5f);
     }},
    {"proyectil_fino", 0.8f,
     [](Ronda& r) {
         const engine::Vector3 b = detail::alto(r.hasta, 1.0f);
         Efectos::_proyectil_fino(
             r.padre, detail::alto(r.desde, 1.3f), b, Efectos::color_clase("tirador"), 32.0f, 2.4f,
             0.16f,
             [p = r.padre, b] { Efectos::_mota(p, b, Efectos::color_clase("tirador"), 0.3f); });
     }},
    {"proyectil_fino_colina",
     0.8f,
     [](Ronda& r) {
         const engine::Vector3 b = detail::alto(r.hasta, 1.0f);
         Efectos::_proyectil_fino(
             r.padre, detail::alto(r.desde, 1.3f), b, Efectos::color_clase("tirador"), 32.0f, 2.4f,
             0.16f,
             [p = r.padre, b] { Efectos::_mota(p, b, Efectos::color_clase("tirador"), 0.3f); });
     },
     nullptr,
     {},
     Sitio::colina},
});

namespace detail {

// One lasting aura of the round's kind on the stand-in actor, for 3 s (gone at 4 s).
inline void aura_de(Ronda& r) {
    actor(r);
    const engine::Color c = r.dato == "llamas"    ? Efectos::FUEGO
                            : r.dato == "ojo"     ? Efectos::color_clase("arcanista")
                            : r.dato == "burbuja" ? Efectos::HIELO
                                                  : Efectos::color_clase("clerigo");
    Efectos::aura_activa(r.nodo, "demo", std::string(r.dato), c, 3.0f);
}

constexpr float CICLO_AURA = 4.4f;

}  // namespace detail

// The strikes, between the ends of the round's path when they fly.
inline const auto GOLPES = std::to_array<Demo>({
    {"proyectil", 1.2f,
     [](Ronda& r) {
         Efectos::proyectil(r.padre, r.desde, r.hasta, Efectos::color_clase("arcanista"));
     }},
    {"proyectil_colina",
     1.2f,
     [](Ronda& r) {
         Efectos::proyectil(r.padre, r.desde, r.hasta, Efectos::color_clase("arcanista"));
     },
     nullptr,
     {},
     Sitio::colina},
    {"flecha", 1.2f,
     [](Ronda& r) { Efectos::flecha(r.padre, r.desde, r.hasta, Efectos::color_clase("tirador")); }},
    {"flecha_colina",
     1.2f,
     [](Ronda& r) { Efectos::flecha(r.padre, r.desde, r.hasta, Efectos::color_clase("tirador")); },
     nullptr,
     {},
     Sitio::colina},
    {"rayo", 1.0f, [](Ronda& r) { Efectos::rayo(r.padre, r.desde, r.hasta, Efectos::RAYO_C); }},
    {"relampago", 1.0f,
     [](Ronda& r) {
         // 12 m across the view, a body's height up.
         const engine::Vector3 d(6.0f, 0.0f, 0.0f);
         Efectos::relampago(r.padre, detail::alto(EfectosJefe::_al_suelo(r.centro - d), 1.2f),
                            detail::alto(EfectosJefe::_al_suelo(r.centro + d), 1.0f),
                            Efectos::RAYO_C);
     }},
    {"relampago_uno", 1.0f,
     [](Ronda& r) {
         const engine::Vector3 d(3.0f, 0.0f, 0.0f);
         Efectos::relampago(r.padre, detail::alto(EfectosJefe::_al_suelo(r.centro - d), 1.2f),
                            detail::alto(EfectosJefe::_al_suelo(r.centro + d), 1.0f),
                            Efectos::color_clase("arcanista"), 1);
     }},
    {"relampago_cielo", 1.0f,
     [](Ronda& r) {
         // The weather's strike: from the sky onto the ground.
         Efectos::relampago(r.padre, r.centro + engine::Vector3(1.5f, 12.0f, -2.0f), r.centro,
                            engine::Color(0.8f, 0.85f, 1.0f));
     }},
    {"impacto", 0.9f,
     [](Ronda& r) {
         Efectos::impacto(r.padre, detail::alto(r.centro, 1.0f), Efectos::color_clase("mob"));
     }},
    {"impacto_fuerte", 0.9f,
     [](Ronda& r) {
         Efectos::impacto(r.padre, detail::alto(r.centro, 1.0f), Efectos::color_clase("guardian"),
                          true);
     }},
    {"chispa", 0.9f,
     [](Ronda& r) {
         Efectos::chispa(r.padre, detail::alto(r.centro, 1.0f), Efectos::color_clase("tirador"));
     }},
    {"zarpazo", 0.5f, [](Ronda& r) { Efectos::zarpazo(r.padre, r.centro, 0.0f, 2.5f); }},
    {"zarpazo_jefe", 1.6f, [](Ronda& r) { Efectos::zarpazo(r.padre, r.centro, 0.0f, 3.0f, true); }},
    {"torbellino", 1.2f,
     [](Ronda& r) {
         Efectos::torbellino(r.padre, r.centro, 2.5f, Efectos::color_clase("guardian"));
     }},
    {"golpe_escudo", 1.1f,
     [](Ronda& r) {
         Efectos::golpe_escudo(r.padre, r.centro, 0.0f, 3.0f, 90.0f,
                               Efectos::color_clase("guardian"));
     }},
    {"golpe_suelo", 1.6f,
     [](Ronda& r) {
         Efectos::golpe_suelo(r.padre, r.centro, 3.0f, Efectos::color_clase("guardian"));
     }},
    {"golpe_suelo_ladera",
     1.6f,
     [](Ronda& r) {
         Efectos::golpe_suelo(r.padre, r.centro, 3.0f, Efectos::color_clase("guardian"));
     },
     nullptr,
     {},
     Sitio::ladera},
    {"lluvia_flechas", 1.8f,
     [](Ronda& r) {
         Efectos::lluvia_flechas(r.padre, r.centro, 4.0f, Efectos::color_clase("tirador"));
     }},
});

// The bursts, life events, blessings, lasting auras and the portal.
inline const auto AURAS = std::to_array<Demo>({
    {"explosion", 2.2f, [](Ronda& r) { Efectos::explosion(r.padre, r.centro, 3.0f); }},
    {"explosion_ladera",
     2.2f,
     [](Ronda& r) { Efectos::explosion(r.padre, r.centro, 3.0f); },
     nullptr,
     {},
     Sitio::ladera},
    {"meteoro", 2.6f, [](Ronda& r) { Efectos::meteoro(r.padre, r.centro, 3.0f); }},
    {"nova_hielo", 1.6f, [](Ronda& r) { Efectos::nova_hielo(r.padre, r.centro, 4.0f); }},
    {"muerte", 1.8f, [](Ronda& r) { Efectos::muerte(r.padre, r.centro, 1.8f); }},
    {"muerte_grande", 1.8f, [](Ronda& r) { Efectos::muerte(r.padre, r.centro, 3.0f); }},
    {"curar", 1.6f, [](Ronda& r) { Efectos::curar(r.padre, r.centro); }},
    {"subir_nivel", 2.0f, [](Ronda& r) { Efectos::subir_nivel(r.padre, r.centro); }},
    {"aura_combate", 1.5f,
     [](Ronda& r) { Efectos::aura_combate(r.padre, r.centro, Efectos::color_clase("mob")); }},
    {"aura", 1.6f,
     [](Ronda& r) { Efectos::aura(r.padre, r.centro, Efectos::color_clase("clerigo")); }},
    {"pilar_luz", 1.6f,
     [](Ronda& r) {
         Efectos::pilar_luz(r.padre, r.centro, 2.0f, Efectos::color_clase("clerigo"));
     }},
    {"pilar_luz_ladera",
     1.6f,
     [](Ronda& r) { Efectos::pilar_luz(r.padre, r.centro, 2.0f, Efectos::color_clase("clerigo")); },
     nullptr,
     {},
     Sitio::ladera},
    {"sello_sagrado", 1.0f,
     [](Ronda& r) {
         Efectos::sello_sagrado(r.padre, r.centro, 3.0f, Efectos::color_clase("clerigo"));
     }},
    {"burbuja", 1.8f,
     [](Ronda& r) { Efectos::burbuja(r.padre, r.centro, Efectos::color_clase("guardian")); }},
    {"aura_activa_burbuja", detail::CICLO_AURA, detail::aura_de, detail::pasear, "burbuja"},
    {"aura_activa_llamas", detail::CICLO_AURA, detail::aura_de, detail::pasear, "llamas"},
    {"aura_activa_ojo", detail::CICLO_AURA, detail::aura_de, detail::pasear, "ojo"},
    {"aura_activa_sagrado", detail::CICLO_AURA, detail::aura_de, detail::pasear, "sagrado"},
    {"portal", 4.0f,
     [](Ronda& r) {
         // Open and closed side by side; the round's end frees them as their owner would.
         const engine::Vector3 d(2.8f, 0.0f, 0.0f);
         Efectos::portal(r.padre, EfectosJefe::_al_suelo(r.centro - d), "Bosque");
         Efectos::portal(r.padre, EfectosJefe::_al_suelo(r.centro + d), "Ciudad", true);
     }},
});

// Every demo, in the order the view plays them.
inline std::vector<Demo> todas() {
    std::vector<Demo> v;
    v.insert(v.end(), BASE.begin(), BASE.end());
    v.insert(v.end(), PRIMITIVAS.begin(), PRIMITIVAS.end());
    v.insert(v.end(), GOLPES.begin(), GOLPES.end());
    v.insert(v.end(), AURAS.begin(), AURAS.end());
    return v;
}

// Plays demos in turn, one round each, each on its spot; after the last, from the first again
// (`en_bucle`) or no more. A list of one demo in a loop plays it again and again. With a view,
// its game camera moves to each round's spot.
class Teatro : public engine::Node3D {
public:
    Teatro(std::vector<Demo> demos, Sitios sitios, VistaSuelo* vista = nullptr,
           bool en_bucle = true)
        : engine::Node3D("Teatro"),
          _demos(std::move(demos)),
          _sitios(sitios),
          _vista(vista),
          _en_bucle(en_bucle) {}

    const Demo* actual() const { return _demos.empty() ? nullptr : &_demos[_indice]; }
    // Seconds since the current demo's first round began.
    float tiempo() const { return _tiempo; }
    // Rounds begun so far, of every demo.
    int rondas() const { return _rondas; }
    // Out of the loop: the last demo's round has ended.
    bool terminado() const { return _terminado; }

protected:
    void _process(double delta) override {
        if (_demos.empty() || _terminado) return;
        const float dt = std::isfinite(delta) && delta > 0.0 ? float(delta) : 0.0f;
        if (_ronda.padre) {
            _t += dt;
            _tiempo += dt;
            if (_t >= _demos[_indice].ciclo) {
                _ronda.padre->queue_free();
                _ronda = {};
                if (!_en_bucle && _indice + 1 == _demos.size()) {
                    _terminado = true;
                    return;
                }
                const size_t siguiente = (_indice + 1) % _demos.size();
                if (siguiente != _indice) {
                    _indice = siguiente;
                    _tiempo = 0.0f;
                    _nueva = true;
                }
            }
        }
        const Demo& d = _demos[_indice];
        if (!_ronda.padre) {
            _t = 0.0f;
            _ronda.padre = add_child<engine::Node3D>("Ronda");
            _ronda.centro = _sitios.de(d.sitio);
            const engine::Vector3 medio(MEDIO_CAMINO, 0.0f, 0.0f);
            _ronda.desde = EfectosJefe::_al_suelo(_ronda.centro - medio);
            _ronda.hasta = EfectosJefe::_al_suelo(_ronda.centro + medio);
            _ronda.dato = d.dato;
            if (_nueva) {
                engine::log("[VistaEfectos] Demo " + std::string(d.nombre) + ".");
                if (_vista) _vista->camara_de_juego(_ronda.centro.x, _ronda.centro.z);
                _nueva = false;
            }
            ++_rondas;
            d.empezar(_ronda);
        }
        if (d.paso) d.paso(_ronda, _t);
    }

private:
    std::vector<Demo> _demos;
    Sitios _sitios;
    VistaSuelo* _vista = nullptr;
    bool _en_bucle = true;
    bool _terminado = false;
    bool _nueva = true;
    size_t _indice = 0;
    Ronda _ronda;
    float _t = 0.0f;
    float _tiempo = 0.0f;
    int _rondas = 0;
};

}  // namespace tolvane::demos
