// Vecindario: reading and checking a layout, and building the crowd from it.

#include "world/actors/vecindario.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "core/game_config.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/efectos.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace {

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using P2 = Vecindario::P2;

constexpr double TAU = 6.283185307179586;
// Touch mode keeps the first patrols and groups and fewer walkers; vendors stay.
constexpr size_t PATRULLAS_MOVIL = 3;
constexpr size_t CORRILLOS_MOVIL = 4;
constexpr int PASEANTES_MOVIL = 6;

void aviso(const std::string& frase) {
    engine::log_warning("[Vecindario] " + frase);
}

// Control characters in a name from map data are escaped, so that a newline in it can't split the
// log line.
std::string nombre(const std::string& n) {
    return "'" + engine::escape_controls(n) + "'";
}

// A ground point from [x, z] (or a 2D vector); false for another shape or a non-finite value.
bool punto(const Variant& v, P2& fuera) {
    double x = 0.0, z = 0.0;
    if (v.type() == Variant::VECTOR2) {
        const engine::Vector2 q = v.to_vector2();
        x = q.x, z = q.y;
    } else if (const Array* a = v.as_array();
               a && a->size() >= 2 && (*a)[0].is_number() && (*a)[1].is_number()) {
        x = (*a)[0].to_float(), z = (*a)[1].to_float();
    } else {
        return false;
    }
    if (!std::isfinite(x) || !std::isfinite(z)) return false;
    // Written only after both values pass, so on false the caller's point keeps what it had.
    // Further list elements are ignored: [1, 2, 9] reads as x 1, z 2.
    fuera = {x, z};
    return true;
}

// A field that must be a map or a list: another shape reads as empty.
const Dictionary* mapa(const Dictionary& d, const char* clave) {
    const Variant* v = d.find(clave);
    return v ? v->as_dictionary() : nullptr;
}
const Array* lista(const Dictionary& d, const char* clave) {
    const Variant* v = d.find(clave);
    return v ? v->as_array() : nullptr;
}

}  // namespace

Vecindario::Vecindario(std::string name) : engine::Node3D(std::move(name)) {
    // Each crowd draws from its own generator; a run seeds it from the engine's.
    engine::Rng& g = engine::global_rng();
    // Two draws form the upper and lower halves of the 64-bit seed, so making a crowd also moves
    // the engine's generator on by two.
    _azar.set_seed((uint64_t(g.randi()) << 32) | g.randi());
}

Vecindario::~Vecindario() = default;

// The body is made as a Cuerpo under `padre`, and gesto and estado cast back to that type without
// a check. A subclass that makes another kind of node here has to override those two as well.
engine::Node3D* Vecindario::Cuerpos::crear(engine::Node3D* padre, const std::string& modelo) {
    auto* c = padre->add_child<Cuerpo>(modelo);
    c->preparar_vecino(modelo, false);
    return c;
}

// The bodies passed here are the ones crear made.
void Vecindario::Cuerpos::gesto(engine::Node3D* cuerpo, std::string_view n) {
    static_cast<Cuerpo*>(cuerpo)->gesto(n);
}

void Vecindario::Cuerpos::estado(engine::Node3D* cuerpo, std::string_view n, double velocidad) {
    static_cast<Cuerpo*>(cuerpo)->estado(n, velocidad);
}

// Only the key is tested. With "vecindario": true the zone passes, red_de then gives an empty map,
// and montar takes an empty map as the hub's layout.
bool Vecindario::en_zona(std::string_view zona, const Dictionary& mapa) {
    return zona == "ciudad" || mapa.has("vecindario");
}

Dictionary Vecindario::red_de(const Dictionary& mapa) {
    const Variant* v = mapa.find("vecindario");
    const Dictionary* d = v ? v->as_dictionary() : nullptr;
    return d ? *d : Dictionary{};
}

// Nodes are read first because every later section that names one looks it up in `indice`. After
// this, each stored node index is within `nodos`, and montar indexes with them unchecked.
Vecindario::Red Vecindario::leer_red(const Dictionary& d) {
    Red r;
    if (const Dictionary* nodos = mapa(d, "nodos"))
        for (const auto& [k, v] : *nodos) {
            const std::string n = k.to_string();
            P2 p;
            if (!punto(v, p)) {
                aviso("El nodo " + nombre(n) + " no tiene una posición válida; se omite.");
                continue;
            }
            // Should two keys give the same text, the first keeps the name and its position.
            if (r.indice.count(n)) continue;
            // Taken before the pushes, so the index is the place the node is about to get.
            // `nombres` and `nodos` must grow together for it to fit both.
            r.indice[n] = int(r.nodos.size());
            r.nombres.push_back(n);
            r.nodos.push_back(p);
        }
    // Resolves a node name to its index; `fuera` is untouched on failure. Only a text value can
    // match: a number 1 is refused even if a node is filed under "1".
    auto nodo = [&](const Variant& v, int& fuera) {
        const std::string* s = v.as_string();
        auto it = s ? r.indice.find(*s) : r.indice.end();
        if (it == r.indice.end()) return false;
        fuera = it->second;
        return true;
    };

    if (const Array* aristas = lista(d, "aristas"))
        for (const Variant& v : *aristas) {
            const Array* a = v.as_array();
            int x = -1, y = -1;
            if (!a || a->size() != 2 || !nodo((*a)[0], x) || !nodo((*a)[1], y)) {
                aviso("El paso " + engine::escape_controls(v.to_string()) +
                      " nombra nodos que no existen; se omite.");
                continue;
            }
            // Stored once, in the order given; montar makes it walkable both ways.
            r.aristas.push_back({x, y});
        }

    if (const Dictionary* paradas = mapa(d, "paradas"))
        for (const auto& [k, v] : *paradas) {
            int n = -1;
            P2 dir;
            if (!nodo(k, n)) {
                aviso("La parada " + nombre(k.to_string()) + " no es un nodo; se omite.");
            } else if (!punto(v, dir)) {
                aviso("La parada " + nombre(k.to_string()) +
                      " no tiene una dirección válida; se omite.");
            } else {
                // The direction has only been checked to be finite; it is not scaled to unit
                // length.
                r.paradas.push_back({n, dir});
            }
        }

    if (const Dictionary* sitios = mapa(d, "sitios"))
        for (const auto& [k, v] : *sitios) {
            int n = -1;
            if (!nodo(k, n)) {
                aviso("Los sitios de " + nombre(k.to_string()) +
                      " no están en un nodo; se omiten.");
                continue;
            }
            const Array* a = v.as_array();
            // A value that is not a list is skipped without a warning. An entry in `sitios`
            // appears only with its first valid point, so a node with no usable spot has none.
            if (!a) continue;
            for (const Variant& s : *a) {
                P2 p;
                if (punto(s, p))
                    r.sitios[n].push_back(p);
                else
                    aviso("Un sitio de " + nombre(k.to_string()) +
                          " no tiene una posición válida; se omite.");
            }
        }

    if (const Array* patrullas = lista(d, "patrullas"))
        for (size_t i = 0; i < patrullas->size(); ++i) {
            const Dictionary* p = (*patrullas)[i].as_dictionary();
            const Array* ruta = p ? lista(*p, "ruta") : nullptr;
            const std::string cual = "La patrulla " + std::to_string(i + 1);
            if (!ruta || ruta->empty()) {
                aviso(cual + " no tiene ruta; se omite.");
                continue;
            }
            Red::Patrulla pat;
            pat.bucle = engine::record::map((*patrullas)[i]).get("bucle", false).to_bool();
            for (const Variant& n : *ruta) {
                int x = -1;
                if (!nodo(n, x)) {
                    aviso(cual + " nombra el nodo " + nombre(n.to_string()) +
                          ", que no existe; se omite.");
                    // One bad name drops the whole patrol: for N1, X, N3 the list is cleared at X
                    // and the empty test below discards it. Leaving out just X would join N1 and
                    // N3 by a leg the layout never gave.
                    pat.ruta.clear();
                    break;
                }
                pat.ruta.push_back(x);
            }
            // No stored route is empty, which montar needs to place the guard at ruta[0].
            if (!pat.ruta.empty()) r.patrullas.push_back(std::move(pat));
        }

    if (const Array* vendedores = lista(d, "vendedores"))
        for (const Variant& v : *vendedores) {
            const Array* a = v.as_array();
            Red::Vendedor ven;
            if (!a || a->size() < 2 || !punto((*a)[0], ven.pos) || !punto((*a)[1], ven.dir)) {
                aviso("Un vendedor no tiene posición y dirección válidas; se omite.");
                continue;
            }
            r.vendedores.push_back(ven);
        }

    if (const Array* corrillos = lista(d, "corrillos"))
        for (const Variant& v : *corrillos) {
            const Array* a = v.as_array();
            if (!a) continue;
            std::vector<P2> g;
            for (const Variant& m : *a) {
                P2 p;
                if (punto(m, p))
                    g.push_back(p);
                else
                    aviso("Un miembro de un corrillo no tiene una posición válida; se omite.");
            }
            // Bad members are dropped one by one, but a group left with nobody is not stored,
            // because montar divides by the group's size.
            if (!g.empty()) r.corrillos.push_back(std::move(g));
        }
    return r;
}

// Order matters: the body maker, the terrain and the checked layout must be in place before the
// first _nuevo, which uses them. All random choices come from `_azar` in sequence, so with a fixed
// seed an added or moved draw changes everyone built after it.
void Vecindario::montar(std::shared_ptr<const Terreno> terreno, engine::Node3D* yo,
                        const Dictionary& red) {
    if (_montado) {
        aviso("El vecindario ya está montado; se ignora.");
        return;
    }
    _montado = true;
    _terreno = std::move(terreno);
    _yo = yo;
    if (!_cuerpos) _cuerpos = std::make_unique<Cuerpos>();
    const GameConfig* cfg = GameConfig::get();
    _diag = cfg && !cfg->arg("diag-vecinos").empty();
    // Only an empty map falls back to the hub. A map with content whose fields are all rejected
    // gives an empty layout and so no people.
    _red = leer_red(red.empty() ? red_hub() : red);

    // One list per node, even if it stays empty. Walkways (0,1) and (0,2) give node 0 the
    // neighbours 1, 2 and give nodes 1 and 2 the neighbour 0.
    _vecinos.assign(_red.nodos.size(), {});
    for (const auto& [a, b] : _red.aristas) {
        _vecinos[size_t(a)].push_back(b);
        _vecinos[size_t(b)].push_back(a);
    }

    const bool movil = Efectos::movil();
    const size_t n_patrullas =
        movil ? std::min(_red.patrullas.size(), PATRULLAS_MOVIL) : _red.patrullas.size();
    const size_t n_corrillos =
        movil ? std::min(_red.corrillos.size(), CORRILLOS_MOVIL) : _red.corrillos.size();
    // Without stops there are no walkers, since the draw of a stop below would have an empty
    // range.
    const int n_paseantes = _red.paradas.empty() ? 0 : movil ? PASEANTES_MOVIL : PASEANTES;
    // Has to count everyone created below, so that the list never reallocates while it is filled;
    // a new kind of person must be added here too. For the hub: 5 guards, 7 vendors, 12 walkers
    // and 16 in groups make 40, or 3 + 7 + 6 + 9 = 25 in touch mode.
    size_t total = n_patrullas + _red.vendedores.size() + size_t(n_paseantes);
    for (size_t i = 0; i < n_corrillos; ++i) total += _red.corrillos[i].size();
    // Persons are kept by reference while the crowd is built.
    _personas.reserve(total);

    for (size_t i = 0; i < n_patrullas; ++i) {
        const Red::Patrulla& pat = _red.patrullas[i];
        Persona& p = _nuevo(Tipo::GUARDIA, MODELO_GUARDIA, _red.nodos[size_t(pat.ruta[0])]);
        // Touch mode cuts the patrols from the end, so `i` is still the index in the full list.
        p.patrulla = int(i);
        p.vel = VEL_GUARDIA;
        _parar(p, _entre(0.5, 3.0), "mirar");
    }
    for (size_t k = 0; k < _red.vendedores.size(); ++k) {
        const Red::Vendedor& v = _red.vendedores[k];
        // GENTE has 11 models and 3 shares no factor with 11, so the model repeats only after
        // eleven vendors: 1, 4, 7, 10, 2, 5, 8 and so on.
        Persona& p = _nuevo(Tipo::VENDEDOR, GENTE[(3 * k + 1) % GENTE.size()], v.pos);
        _mirar(p, v.dir);
        _parar(p, _entre(1.0, 5.0), "hablar");
    }
    // Counts people across all groups, so models and gestures carry on from one group to the next.
    size_t n = 0;
    for (size_t g = 0; g < n_corrillos; ++g) {
        const std::vector<P2>& grupo = _red.corrillos[g];
        P2 centro;
        for (const P2& m : grupo) centro.x += m.x, centro.z += m.z;
        centro.x /= double(grupo.size()), centro.z /= double(grupo.size());
        for (const P2& m : grupo) {
            Persona& p = _nuevo(Tipo::CHARLA, GENTE[(5 * n + 2) % GENTE.size()], m);
            // Each member faces the group's mean point. For members at (-4.6, 27.4) and (-5.6,
            // 28.6) it is (-5.1, 28.0), so the first looks along (-0.5, 0.6). Someone alone is at
            // the centre and keeps the random yaw.
            _mirar(p, {centro.x - m.x, centro.z - m.z});
            _parar(p, _entre(1.0, 6.0), (n + 1) % 2 == 0 ? "hablar" : "reposo");
            ++n;
        }
    }
    for (int i = 0; i < n_paseantes; ++i) {
        // Drawn with replacement, so several walkers can start at the same stop.
        const Red::Parada& parada =
            _red.paradas[size_t(_azar.randi_range(0, int64_t(_red.paradas.size()) - 1))];
        const double vel = _entre(VEL_PASEO[0], VEL_PASEO[1]);
        const double carril = _entre(-0.6, 0.6);
        P2 pos;
        // Null because this walker is not in `_personas` yet. With no free spot it is scattered up
        // to 1.5 m from the node on each axis, without a check against the others.
        if (!_sitio_libre(nullptr, parada.nodo, pos)) {
            const P2 c = _red.nodos[size_t(parada.nodo)];
            pos = {c.x + _entre(-1.5, 1.5), c.z + _entre(-1.5, 1.5)};
        }
        Persona& p = _nuevo(Tipo::PASEANTE, GENTE[size_t(i) % GENTE.size()], pos);
        p.vel = vel;
        p.carril = carril;
        p.nodo = parada.nodo;
        p.en_sitio = true;
        _parar(p, _entre(0.5, 6.0), "reposo");
    }
}

// The reference stays valid only while `_personas` does not reallocate. Position and yaw are set
// before _colocar, which copies both to the body.
Vecindario::Persona& Vecindario::_nuevo(Tipo tipo, const std::string& modelo, P2 pos) {
    Persona& p = _personas.emplace_back();
    p.tipo = tipo;
    p.pos = pos;
    p.cuerpo = _cuerpos->crear(this, modelo);
    p.yaw = _azar.randf() * TAU;
    _colocar(p);
    return p;
}

void Vecindario::_mirar(Persona& p, P2 dir) {
    // Too short to give a heading, so the present yaw stays.
    if (std::hypot(dir.x, dir.z) <= 0.01) return;
    // Yaw 0 faces -z, hence both signs: the direction (1, 0) gives -pi/2, which turns -z to +x.
    p.yaw = std::atan2(-dir.x, -dir.z);
    _colocar(p);
}

// Clearing the path is what makes the person stand, as an empty `camino` means standing.
void Vecindario::_parar(Persona& p, double segundos, std::string_view gesto) {
    p.espera = segundos;
    p.camino.clear();
    _cuerpos->gesto(p.cuerpo, gesto);
}

// The body moves only when this runs, so call it after changing `pos` or `yaw`. The height comes
// from the terrain, or is 0 without one.
void Vecindario::_colocar(Persona& p) {
    if (!p.cuerpo) return;
    const double y = _terreno ? _terreno->altura(p.pos.x, p.pos.z) : 0.0;
    p.cuerpo->set_position(engine::Vector3(float(p.pos.x), float(y), float(p.pos.z)));
    p.cuerpo->set_rotation(glm::angleAxis(float(p.yaw), engine::Vector3(0.0f, 1.0f, 0.0f)));
}

}  // namespace tolvane
