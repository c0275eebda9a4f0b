// Vecindario every frame: walking with avoidance, getting unstuck, the next action after a
// pause, arrivals, node paths, standing spots, visibility and the diagnostic line.

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "world/actors/vecindario.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace {

using P2 = Vecindario::P2;

constexpr double PI = 3.141592653589793;
// Periods are counted down frame by frame: a sum of steps that should reach 0 may miss it.
constexpr double CASI_CERO = 1e-9;
// Offsets round a node that lists no standing spots, the node itself first. Any two lie more than
// 0.9 m apart, so a person on one still leaves the others free by the rule of _sitio_libre.
constexpr P2 ALREDEDOR[] = {{0.0, 0.0}, {1.1, 0.4}, {-1.1, -0.4}, {0.4, -1.1}, {-0.4, 1.1}};
// A repeated gesture is a weight: _sorteo draws "hablar" here 2 times in 4.
constexpr const char* GESTOS_VENDEDOR[] = {"hablar", "reposo", "senalar", "hablar"};
constexpr const char* GESTOS_CHARLA[] = {"hablar", "hablar", "reposo", "senalar", "mirar"};

double largo(P2 a) {
    return std::hypot(a.x, a.z);
}
double distancia(P2 a, P2 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
// Share of a gap closed in one step: 0.128 at dt = 0.016. The cap at 1 keeps a step longer than
// 0.125 s from overshooting its target.
double fraccion(double dt) {
    return std::clamp(8.0 * dt, 0.0, 1.0);
}

}  // namespace

// Diagnostics and visibility run before the walk, so they see the previous frame's positions.
// People then move one by one, and later ones avoid the new places of earlier ones.
void Vecindario::_process(double delta) {
    if (!_montado) return;
    // A NaN step would stick in every countdown, and no comparison with it would come true again.
    if (!std::isfinite(delta) || delta < 0.0) {
        engine::log_warning("[Vecindario] Paso de tiempo no válido; se ignora.");
        return;
    }
    if (_diag) {
        _t_diag -= delta;
        if (_diag_primero || _t_diag <= CASI_CERO) {
            _diag_primero = false;
            _t_diag = DIAGNOSTICO;
            const auto [solapados, parados] = diagnostico();
            engine::log(engine::vformat("[Vecindario] solapados: %d · parados con camino: %d de %d",
                                        solapados, parados, int(_personas.size())));
        }
    }
    _t_visibles -= delta;
    if (_t_visibles <= CASI_CERO) {
        // Restarts from the full period, so one very long frame causes one refresh and not
        // several.
        _t_visibles = REFRESCO;
        _refrescar_visibles();
    }
    for (Persona& p : _personas) _mover(p, delta);
}

// Overlaps are counted as pairs: three people on one point give 3. The second figure uses the
// smoothed speed that _mover keeps.
std::pair<int, int> Vecindario::diagnostico() const {
    int solapados = 0, parados = 0;
    for (size_t i = 0; i < _personas.size(); ++i) {
        for (size_t j = i + 1; j < _personas.size(); ++j)
            if (distancia(_personas[i].pos, _personas[j].pos) < 0.5) ++solapados;
        if (!_personas[i].camino.empty() && _personas[i].vel_real < 0.2) ++parados;
    }
    return {solapados, parados};
}

// On false, fuera is left unwritten, so callers must test the result before reading it.
bool Vecindario::_jugador(P2& fuera) const {
    const engine::Node3D* yo = _yo.get();
    if (!yo) return false;
    const engine::Vector3 g = yo->get_global_position();
    if (!std::isfinite(g.x) || !std::isfinite(g.z)) return false;
    fuera = {g.x, g.z};
    return true;
}

void Vecindario::_refrescar_visibles() {
    P2 yo;
    // With no usable player position each body keeps the visibility it had.
    if (!_jugador(yo)) return;
    for (Persona& p : _personas)
        if (p.cuerpo) p.cuerpo->set_visible(distancia(p.pos, yo) < LEJOS);
}

// An empty path means waiting; otherwise the person steps aside, advances, is placed, and has its
// real speed measured. That speed drives both the animation and the stuck test.
void Vecindario::_mover(Persona& p, double dt) {
    if (p.camino.empty()) {
        p.espera -= dt;
        if (p.espera <= 0.0) _siguiente(p);
        return;
    }
    const P2 antes = p.pos;
    const P2 meta = p.camino.front();
    double paso = p.vel * dt;
    // While this countdown runs, the walker skips _esquivar and passes through the others.
    p.fantasma = std::max(0.0, p.fantasma - dt);
    // The distance check also protects the division that makes the direction a unit vector.
    if (const double d = distancia(meta, p.pos); d > 0.001 && p.fantasma == 0.0) {
        const auto [pos, factor] =
            _esquivar(p, {(meta.x - p.pos.x) / d, (meta.z - p.pos.z) / d}, paso);
        p.pos = pos;
        // The sidestep has already been applied; the factor shortens the forward step alone.
        paso *= factor;
    }
    bool llegado = false;
    const P2 hacia{meta.x - p.pos.x, meta.z - p.pos.z};
    const double resta = largo(hacia);
    // Snapping within one step prevents overshoot and swinging round the point. It also keeps
    // resta above 0.05 in the branch that divides by it.
    if (resta <= std::max(paso, 0.05)) {
        p.pos = meta;
        p.camino.erase(p.camino.begin());
        llegado = p.camino.empty();
    } else {
        p.pos.x += hacia.x / resta * paso;
        p.pos.z += hacia.z / resta * paso;
        // Yaw 0 faces -z: a heading of (0, -1) gives 0 and (1, 0) gives -PI/2.
        const double quiere = std::atan2(-hacia.x, -hacia.z);
        // Takes the shorter way round: from yaw 3.0 to -3.0 the turn is about +0.28, not -6.
        const double giro = std::remainder(quiere - p.yaw, 2.0 * PI);
        p.yaw += giro * fraccion(dt);
    }
    _colocar(p);

    const double real = distancia(p.pos, antes) / std::max(dt, 0.001);
    // The first measurement is taken whole, as there is no earlier speed to smooth from.
    if (!p.con_vel_real) {
        p.vel_real = real;
        p.con_vel_real = true;
    } else {
        p.vel_real += (real - p.vel_real) * fraccion(dt);
    }
    if (p.vel_real > 0.35)
        _cuerpos->estado(p.cuerpo, "andar", p.vel_real);
    else
        _cuerpos->estado(p.cuerpo, "reposo", 0.0);

    // Uses the unsmoothed speed, so a single frame at 35 % of the walking speed clears the count.
    p.atasco = real < 0.35 * p.vel ? p.atasco + dt : 0.0;
    if (p.atasco > ATASCO) {
        p.atasco = 0.0;
        if (p.camino.size() == 1 && p.en_sitio) {
            // A walker that cannot reach its standing spot stays where it is.
            p.camino.clear();
            llegado = true;
        } else {
            // On any other leg the walker ignores people for a while, which lets a jam dissolve.
            p.fantasma = FANTASMA;
        }
    }
    // Comes last because _llegar may load a new path, which the stuck test above must not clear.
    if (llegado) _llegar(p);
}

// Sums a push away from each person ahead and turns it into a step of length s to one side.
// Returns the new position and the factor for the forward step; d must be a unit vector.
std::pair<P2, double> Vecindario::_esquivar(const Persona& yo, P2 d, double s) const {
    const P2 p = yo.pos;
    P2 empuje;
    bool bloqueado = false;
    auto otro = [&](P2 q) {
        const P2 v{p.x - q.x, p.z - q.z};
        const double e = largo(v);
        if (e < 0.001 || e > ESPACIO) return;
        const double a = -(d.x * v.x + d.z * v.z) / e;  // cosine toward the other
        // Skips whoever is beside or behind, beyond about 78 degrees from the heading.
        if (a <= 0.2) return;
        // The push grows from 0 at ESPACIO to its strongest at contact.
        empuje.x += v.x / e * (ESPACIO - e);
        empuje.z += v.z / e * (ESPACIO - e);
        if (a > 0.7 && e < 0.55) bloqueado = true;
    };
    for (const Persona& o : _personas)
        if (&o != &yo) otro(o.pos);
    if (P2 j; _jugador(j)) otro(j);
    if (empuje.x == 0.0 && empuje.z == 0.0) return {p, 1.0};

    const P2 w{d.z, -d.x};
    const double lateral = empuje.x * w.x + empuje.z * w.z;
    // Nearly head-on the sign would flicker, so +w is taken. Walkers heading (1, 0) and (-1, 0)
    // get w = (0, -1) and (0, 1) and part to opposite sides.
    const double g = std::abs(lateral) < 0.15 ? 1.0 : (lateral < 0.0 ? -1.0 : 1.0);
    const double k = g * std::min(std::max(std::abs(lateral), 0.4) * 3.0, 1.0) * s;
    auto andable = [&](P2 q) { return !_terreno || _terreno->caminable(q.x, q.z); };
    if (const P2 c{p.x + w.x * k, p.z + w.z * k}; andable(c)) return {c, bloqueado ? 0.85 : 1.0};
    // The preferred side is not walkable, so the opposite one is tried; failing both, the walker
    // keeps its place and slows down.
    if (const P2 c{p.x - w.x * g * s, p.z - w.z * g * s}; andable(c))
        return {c, bloqueado ? 0.85 : 1.0};
    return {p, bloqueado ? 0.4 : 0.8};
}

const char* Vecindario::_sorteo(const char* const* de, size_t n) {
    return de[size_t(_azar.randi_range(0, int64_t(n) - 1))];
}

// Reached from _mover once the path is empty and the wait is over. Each branch either pauses
// through _parar or fills camino.
void Vecindario::_siguiente(Persona& p) {
    switch (p.tipo) {
        case Tipo::VENDEDOR: {
            P2 yo;
            if (_jugador(yo) && distancia(yo, p.pos) <= SALUDO)
                _parar(p, _entre(3.0, 7.0), "saludar");
            else
                _parar(p, _entre(3.0, 7.0), _sorteo(GESTOS_VENDEDOR, std::size(GESTOS_VENDEDOR)));
            return;
        }
        case Tipo::CHARLA:
            _parar(p, _entre(3.0, 7.0), _sorteo(GESTOS_CHARLA, std::size(GESTOS_CHARLA)));
            return;
        case Tipo::GUARDIA: {
            const Red::Patrulla& pat = _red.patrullas[size_t(p.patrulla)];
            const int n = int(pat.ruta.size());
            if (n < 2) {
                // A route of one node: the guard keeps watch there.
                _parar(p, _entre(3.0, 6.0), "mirar");
                return;
            }
            int sig = p.idx + p.sentido;
            if (sig < 0 || sig >= n) {
                if (pat.bucle) {
                    // C++ % keeps the sign, hence the second modulo: with n = 4, -1 becomes 3 and
                    // 4 becomes 0.
                    sig = ((sig % n) + n) % n;
                } else {
                    // Turns back at an end: with n = 4, idx 3 and sentido 1, the next index is 2.
                    // The check for n < 2 above keeps it in range.
                    p.sentido = -p.sentido;
                    sig = p.idx + p.sentido;
                }
            }
            // Set on departure, so on arrival _llegar finds here the node just reached.
            p.idx = sig;
            p.camino = {_red.nodos[size_t(pat.ruta[size_t(sig)])]};
            return;
        }
        case Tipo::PASEANTE: {
            const int destino =
                _red.paradas[size_t(_azar.randi_range(0, int64_t(_red.paradas.size()) - 1))].nodo;
            const std::vector<int> nodos =
                destino == p.nodo ? std::vector<int>{} : _camino(p.nodo, destino);
            if (nodos.empty()) {
                // Its own stop, or no walkways lead there: it stays a while before drawing again.
                _parar(p, _entre(2.0, 5.0), _sorteo(GESTOS_PARADA.data(), GESTOS_PARADA.size()));
                return;
            }
            p.camino.clear();
            for (size_t i = 0; i < nodos.size(); ++i) {
                P2 q = _red.nodos[size_t(nodos[i])];
                // Inner nodes shift sideways by carril, across the line from the previous node to
                // the next. Going +x moves z by +carril and coming back by -carril, so the two
                // directions keep apart.
                if (i > 0 && i + 1 < nodos.size()) {
                    const P2 a = _red.nodos[size_t(nodos[i - 1])];
                    const P2 b = _red.nodos[size_t(nodos[i + 1])];
                    P2 u{b.x - a.x, b.z - a.z};
                    if (const double l = largo(u); l > 1e-9) {
                        u = {u.x / l, u.z / l};
                        q.x += -u.z * p.carril;
                        q.z += u.x * p.carril;
                    }
                }
                p.camino.push_back(q);
            }
            // Names the destination from departure on; _llegar looks up the standing spot and the
            // facing with it.
            p.nodo = destino;
            p.en_sitio = false;
            return;
        }
    }
}

void Vecindario::_llegar(Persona& p) {
    if (p.tipo == Tipo::GUARDIA) {
        const Red::Patrulla& pat = _red.patrullas[size_t(p.patrulla)];
        const bool extremo = p.idx == 0 || p.idx + 1 == int(pat.ruta.size());
        if (!pat.bucle && extremo)
            _parar(p, _entre(3.0, 6.0), "mirar");
        else
            _parar(p, _entre(0.0, 0.8), "reposo");
        return;
    }
    if (p.tipo != Tipo::PASEANTE) return;
    if (!p.en_sitio) {
        // A stroller arrives twice, first at the node and then at its spot. Setting the flag first
        // makes the second call go on to the pause.
        p.en_sitio = true;
        if (P2 s; _sitio_libre(&p, p.nodo, s) && distancia(s, p.pos) > 0.2) {
            p.camino = {s};
            return;
        }
    }
    for (const Red::Parada& parada : _red.paradas)
        if (parada.nodo == p.nodo) {
            _mirar(p, parada.dir);
            break;
        }
    _parar(p, _entre(5.0, 14.0), _sorteo(GESTOS_PARADA.data(), GESTOS_PARADA.size()));
}

// Breadth-first search: the path has the fewest links, not the fewest metres, and includes both
// ends. In previo, -2 is unseen and -1 marks the start.
std::vector<int> Vecindario::_camino(int desde, int hasta) const {
    if (desde < 0 || hasta < 0) return {};
    std::vector<int> previo(_red.nodos.size(), -2);
    std::deque<int> cola{desde};
    previo[size_t(desde)] = -1;
    while (!cola.empty()) {
        const int n = cola.front();
        cola.pop_front();
        if (n == hasta) {
            std::vector<int> r;
            for (int x = n; x != -1; x = previo[size_t(x)]) r.push_back(x);
            std::reverse(r.begin(), r.end());
            return r;
        }
        for (int v : _vecinos[size_t(n)])
            if (previo[size_t(v)] == -2) {
                previo[size_t(v)] = n;
                cola.push_back(v);
            }
    }
    return {};
}

// Takes the first spot with more than 0.9 m around it, else the roomiest of at least 0.6 m.
// Clearances of 0.5, 0.8 and 0.7 give the 0.8 one; 0.5 and 0.4 give false.
bool Vecindario::_sitio_libre(const Persona* yo, int nodo, P2& fuera) {
    std::vector<P2> opciones;
    if (auto it = _red.sitios.find(nodo); it != _red.sitios.end() && !it->second.empty()) {
        opciones = it->second;
    } else {
        const P2 c = _red.nodos[size_t(nodo)];
        for (const P2& o : ALREDEDOR) {
            const P2 q{c.x + o.x, c.z + o.z};
            if (!_terreno || _terreno->caminable(q.x, q.z)) opciones.push_back(q);
        }
    }
    // Shuffled so that people do not all favour the first spots listed.
    for (size_t i = opciones.size(); i > 1; --i)
        std::swap(opciones[i - 1], opciones[size_t(_azar.randi_range(0, int64_t(i) - 1))]);
    double mejor = -1.0;
    P2 mejor_sitio;
    for (const P2& o : opciones) {
        double cerca = 99.0;
        for (const Persona& x : _personas)
            if (&x != yo) cerca = std::min(cerca, distancia(o, x.pos));
        if (cerca > 0.9) {
            fuera = o;
            return true;
        }
        if (cerca > mejor) mejor = cerca, mejor_sitio = o;
    }
    if (opciones.empty() || mejor < 0.6) return false;
    fuera = mejor_sitio;
    return true;
}

}  // namespace tolvane
