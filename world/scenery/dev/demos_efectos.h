#pragma once
// The effect demos of vista_efectos and of its window test: each plays one effect primitive on
// the ground the game camera looks at, again every round. Header only, so that the window test
// plays the same table without a library of its own.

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
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

namespace tolvane::demos {

// What one round of a demo lays its effects under and works with.
struct Ronda {
    engine::Node3D* padre = nullptr;  // freed at the end of the round with whatever is left
    engine::Vector3 centro{0.0f};     // the ground point the camera looks at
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
};

// The zone's terrain where the effects find it, as the world scene leaves it on a zone build,
// and the game camera over the zone's centre; returns that ground point.
inline engine::Vector3 preparar(VistaSuelo& vista) {
    const Terreno& t = *vista.terreno();
    Efectos::asegurar_globales();
    t.publicar_alturas();
    EfectosJefe::suelo = vista.terreno();
    const float x = t.plano() ? 0.0f : t.ox() + t.size().x * 0.5f;
    const float z = t.plano() ? 0.0f : t.oz() + t.size().y * 0.5f;
    vista.camara_de_juego(x, z);
    return {x, float(t.altura(x, z)), z};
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

}  // namespace detail

// Every demo the scenery libraries can play; vista_efectos adds the class mote, which lives in
// the effects library above this one.
inline const auto DEMOS = std::to_array<Demo>({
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
    {"estela", 5.0f,
     [](Ronda& r) {
         r.nodo = r.padre->add_child<engine::Node3D>("Jinete");
         r.nodo->set_position(vuelta(r, 0.0f));
         Efectos::_continuas(r.nodo, {0, 0, 0}, detail::estela());
     },
     [](Ronda& r, float t) { r.nodo->set_position(vuelta(r, t)); }},
    {"onda", detail::CICLO_ONDA,
     [](Ronda& r) {
         detail::superficie(r, engine::PrimitiveMeshes::plane(engine::Vector2(8.0f), 24, 24),
                            Efectos::SH_ONDA, Efectos::color_clase("guardian"), r.centro);
         r.material->set_shader_parameter("rayos", 0.6);
     },
     [](Ronda& r, float t) {
         r.material->set_shader_parameter("t", std::min(1.0f, t / (detail::CICLO_ONDA - 0.4f)));
         r.material->set_shader_parameter("fundido", detail::fundido(t, detail::CICLO_ONDA, 0.5f));
     }},
    {"haz", detail::CICLO_HAZ,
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

// Plays demos round after round on the ground point `centro`: one demo again and again, or
// every demo in turn.
class Teatro : public engine::Node3D {
public:
    Teatro(std::vector<Demo> demos, engine::Vector3 centro, bool uno_solo = false, size_t desde = 0)
        : engine::Node3D("Teatro"),
          _demos(std::move(demos)),
          _centro(centro),
          _uno_solo(uno_solo),
          _indice(_demos.empty() ? 0 : desde % _demos.size()) {}

    const Demo* actual() const { return _demos.empty() ? nullptr : &_demos[_indice]; }
    // Seconds since the current demo's first round began.
    float tiempo() const { return _tiempo; }
    // Rounds begun so far, of every demo.
    int rondas() const { return _rondas; }

protected:
    void _process(double delta) override {
        if (_demos.empty()) return;
        const float dt = std::isfinite(delta) && delta > 0.0 ? float(delta) : 0.0f;
        if (_ronda.padre) {
            _t += dt;
            _tiempo += dt;
            if (_t >= _demos[_indice].ciclo) {
                _ronda.padre->queue_free();
                _ronda = {};
                if (!_uno_solo) {
                    _indice = (_indice + 1) % _demos.size();
                    _tiempo = 0.0f;
                }
            }
        }
        const Demo& d = _demos[_indice];
        if (!_ronda.padre) {
            _t = 0.0f;
            _ronda.padre = add_child<engine::Node3D>("Ronda");
            _ronda.centro = _centro;
            _ronda.dato = d.dato;
            if (!_uno_solo || _rondas == 0)
                engine::log("[VistaEfectos] Demo " + std::string(d.nombre) + ".");
            ++_rondas;
            d.empezar(_ronda);
        }
        if (d.paso) d.paso(_ronda, _t);
    }

private:
    std::vector<Demo> _demos;
    engine::Vector3 _centro;
    bool _uno_solo = false;
    size_t _indice = 0;
    Ronda _ronda;
    float _t = 0.0f;
    float _tiempo = 0.0f;
    int _rondas = 0;
};

}  // namespace tolvane::demos
