// The strikes of Efectos: projectiles, arrows, beams, lightning, hit flashes and the melee
// slashes, built on the primitives and the particle recipes.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::Node3D;
using engine::Vector3;
using engine::Weak;

namespace {

// Each public call checks its arguments through Entrada, then builds nodes under the caller's
// parent from the library's primitives and returns without waiting for them. Whatever happens
// later, such as a landing, a repeated bolt or a second slash, runs from a tween, an arrival
// callback or a timer, and reaches the parent again through a Weak handle that is tested first.
// The larger strikes are made of smaller ones: zarpazo can call golpe_suelo, which calls impacto,
// as do relampago and the arrival of proyectil and flecha. Random shapes draw from the library's
// shared generator, so every draw shifts the results that follow.
constexpr Vector3 ARRIBA{0.0f, 1.0f, 0.0f};
// Dust of the melee strikes and the colour of the loose dirt they throw.
constexpr Color POLVO{0.55f, 0.47f, 0.37f, 0.55f};
constexpr Color TIERRA{0.5f, 0.42f, 0.32f, 0.5f};

// Infinity is rejected as well as NaN, because one bad component would spread through every
// position computed from the vector.
bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finito(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// The checks every strike makes before it builds anything: a parent, finite points, colours
// and numbers. One warning names the effect.
struct Entrada {
    // Only the pointer is kept, so the name must outlive the check; the callers pass string
    // literals.
    const char* efecto;
    Node3D* padre;
    // Drops to false at the first bad value and stays there, since each check ands its result with
    // the previous one. The checks can therefore be chained in any order.
    bool bien = true;

    // The comma operator stores the result and then returns the object itself, which lets the
    // checks chain on a temporary that lives until vale() ends the expression.
    Entrada& punto(Vector3 p) { return bien = bien && finito(p), *this; }
    // Two points whose distance is a number too: far apart they can overflow it.
    Entrada& tramo(Vector3 a, Vector3 b) {
        // Finite ends are not enough: points 2e19 apart on one axis give a square of 4e38, above
        // the float limit of about 3.4e38, so the length becomes infinite and the pair is refused.
        return bien = bien && finito(a) && finito(b) && std::isfinite(glm::length(b - a)), *this;
    }
    Entrada& color(const Color& c) { return bien = bien && finito(c), *this; }
    // Zero and negative numbers pass here, as a yaw needs; sizes go through positivo.
    Entrada& numero(float x) { return bien = bien && std::isfinite(x), *this; }
    // Zero is refused too, so a radius or reach that passes can be used as a real extent.
    Entrada& positivo(float x) { return bien = bien && std::isfinite(x) && x > 0.0f, *this; }
    bool vale() const {
        // The parent is tested first, so a call with both a null parent and a bad value logs only
        // the missing parent.
        if (!padre) {
            engine::log_warning(std::string("[Efectos] ") + efecto +
                                " sin nodo padre; no se crea.");
            return false;
        }
        if (!bien) {
            engine::log_warning(std::string("[Efectos] ") + efecto +
                                " con un valor no finito o no válido; no se crea.");
            return false;
        }
        return true;
    }
};

// Unit vector on the ground plane for a yaw in radians. Yaw 0 looks along -z, and a yaw of pi/2
// looks along -x.
Vector3 adelante(float yaw) {
    return {-std::sin(yaw), 0.0f, -std::cos(yaw)};
}

// A recipe range as the particle builder reads it.
engine::Array rango(double lo, double hi) {
    return engine::Array{lo, hi};
}

// Runs `paso` after `segundos` on a scene-tree timer, only if `padre` still exists then.
void despues(Node3D* padre, float segundos, std::function<void(Node3D*)> paso) {
    // A parent outside any tree falls back to the global one. With neither, the step is dropped
    // without a warning.
    engine::SceneTree* arbol = padre->get_tree() ? padre->get_tree() : engine::SceneTree::get();
    if (!arbol) return;
    auto timer = arbol->create_timer(std::max(segundos, 0.0f));
    // The timer holds only a weak handle, and the step receives the live node as its argument.
    // Steps must use that argument instead of capturing the original pointer, which may be
    // dangling by then.
    timer->timeout.connect(nullptr, [p = Weak<Node3D>(padre), paso = std::move(paso)] {
        if (Node3D* vivo = p.get(); vivo && !vivo->is_queued_for_deletion()) paso(vivo);
    });
}

// Loose dirt thrown upwards in a wide cone. It starts 0.2 above the origin and spreads over 60 per
// cent of the strike's radius.
void polvo_volador(Node3D* padre, Vector3 origen, float radio) {
    Efectos::_particulas(padre, origen + Vector3(0.0f, 0.2f, 0.0f),
                         Dictionary{{"n", 24},
                                    {"vida", 0.6},
                                    {"vel", rango(3.0, 6.0)},
                                    {"dir", ARRIBA},
                                    {"abre", 80.0},
                                    {"grav", Vector3(0.0f, -4.0f, 0.0f)},
                                    {"tam", rango(0.25, 0.5)},
                                    {"radio", 0.6 * radio},
                                    {"frenado", 2.0},
                                    {"color", TIERRA},
                                    {"aditivo", false}});
}

// One bolt of lightning: a jagged line of beams with a fresh shape from the library's generator.
void un_rayo(Node3D* padre, Vector3 desde, Vector3 hasta, Color color) {
    // Clamped as a real first, so no length overflows the count; a kilometre is plenty.
    const int n = int(std::clamp(std::floor(glm::length(hasta - desde) / 1.2f), 3.0f, 1000.0f));
    // The generator is taken by reference and advances with each draw, so repeated bolts between
    // the same ends get different shapes.
    engine::Rng& azar = Efectos::_azar();
    Vector3 antes = desde;
    // Each segment starts where the last one ended, so the line has no gaps. Only inner joints are
    // jittered; the last point is exactly `hasta`. A length of 13 gives floor(10.83) = 10
    // segments, a length of 2 gives the minimum of 3, and past 1200 the segments grow longer
    // instead of more numerous.
    for (int i = 1; i <= n; ++i) {
        Vector3 p = hasta;
        if (i < n) {
            p = glm::mix(desde, hasta, float(i) / float(n));
            p.x += float(azar.randf_range(-0.5, 0.5));
            p.y += float(azar.randf_range(-0.3, 0.3));
            p.z += float(azar.randf_range(-0.5, 0.5));
        }
        Efectos::_haz(padre, antes, p, 0.45f, color, 0.12f, 20.0f);
        antes = p;
    }
}

}  // namespace

void Efectos::proyectil(Node3D* padre, Vector3 desde, Vector3 hasta, Color color, float radio) {
    if (!Entrada{"proyectil", padre}.tramo(desde, hasta).color(color).positivo(radio).vale())
        return;
    // The ends are raised by different amounts, so even equal `desde` and `hasta` leave a path 0.2
    // long.
    const Vector3 a = desde + Vector3(0.0f, 1.2f, 0.0f);
    const Vector3 b = hasta + Vector3(0.0f, 1.0f, 0.0f);
    auto orbe = _orbe(radio, color);
    if (!orbe) return;
    orbe->set_name("Proyectil");
    // Ownership moves to the parent here; the raw pointer is kept for the flight and `orbe` is
    // empty from now on.
    auto* bola = static_cast<engine::MeshInstance3D*>(padre->add_child(std::move(orbe)));
    bola->set_global_position(a);
    engine::MeshInstance3D* estela = _estela(padre, 1.6f * radio, color);
    const float largo = glm::length(b - a);
    // Thirty units a second between two limits: a path of 6 takes 0.2 s, one under 2.4 still takes
    // 0.08 s, and one over 13.5 stays at 0.45 s and so flies faster.
    const float t_vuelo = std::clamp(largo / 30.0f, 0.08f, 0.45f);
    // A path of almost no length gets a zero direction instead of a division by zero.
    const Vector3 dir = largo > 1e-6f ? (b - a) / largo : Vector3(0.0f);
    const Color tono_mota = Color(1.0f, 1.0f, 0.95f).lerp(color, 0.5f);

    auto tw = bola->create_tween();
    // Everything is captured by value because the flight outlives this call. The lambda is mutable
    // so `ultima` can carry the time of the last mote from one frame to the next.
    tw->tween_property<float>(
        bola,
        [=, p = Weak<Node3D>(padre), e = Weak<engine::MeshInstance3D>(estela),
         ultima = 0.0f](const float& u) mutable {
            const Vector3 cabeza = sobre_suelo(glm::mix(a, b, u));
            bola->set_global_position(cabeza);
            // At most one mote per 25 ms of flight, however fast the frames come.
            const float t = u * t_vuelo;
            if (Node3D* vivo = p.get(); vivo && t - ultima > 0.025f) {
                ultima = t;
                _mota(vivo, cabeza, tono_mota, 0.3f * radio);
            }
            if (engine::MeshInstance3D* cinta = e.get()) {
                // The ribbon grows with the distance flown, so it does not stretch far behind the
                // launch point: 1 unit out it is 1.05 long, and from 2.15 onwards it stays at 2.2.
                const float cola = std::min(2.2f, glm::length(cabeza - a) + 0.05f);
                _tender(cinta, cabeza, cabeza - dir * cola);
            }
        },
        0.0f, 1.0f, t_vuelo);
    // Runs once the flight has ended. The trail fades by itself, the impact goes to the planned
    // end `b`, and the orb is freed last. Trail and parent are tested separately, so losing one
    // does not cancel the other's part.
    tw->tween_callback(
        {bola, [=, p = Weak<Node3D>(padre), e = Weak<engine::MeshInstance3D>(estela)] {
             if (engine::MeshInstance3D* cinta = e.get())
                 _apagar(cinta, cinta->get_material_override(), 0.12f);
             if (Node3D* vivo = p.get()) impacto(vivo, b, color);
             bola->queue_free();
         }});
}

void Efectos::flecha(Node3D* padre, Vector3 desde, Vector3 hasta, Color color) {
    if (!Entrada{"flecha", padre}.tramo(desde, hasta).color(color).vale()) return;
    const Vector3 b = hasta + Vector3(0.0f, 1.0f, 0.0f);
    // The impact is handed over as the arrival callback, so it appears when the arrow lands and
    // not when it is shot. Both ends are raised from the given points, and the impact uses the
    // raised one.
    _proyectil_fino(padre, desde + Vector3(0.0f, 1.3f, 0.0f), b, color, 32.0f, 2.4f, 0.16f,
                    [p = Weak<Node3D>(padre), b, color] {
                        if (Node3D* vivo = p.get()) impacto(vivo, b, color);
                    });
}

void Efectos::rayo(Node3D* padre, Vector3 desde, Vector3 hasta, Color color) {
    if (!Entrada{"rayo", padre}.tramo(desde, hasta).color(color).vale()) return;
    const Vector3 b = hasta + Vector3(0.0f, 1.1f, 0.0f);
    // The beam joins both ends at once, so the burst at `b` is created in the same call and needs
    // no timer or weak handle.
    _haz(padre, desde + Vector3(0.0f, 1.1f, 0.0f), b, 0.9f, color, 0.35f, 8.0f);
    _particulas(padre, b,
                Dictionary{{"n", 14},
                           {"vida", 0.4},
                           {"vel", rango(1.5, 4.0)},
                           {"tam", rango(0.1, 0.25)},
                           {"color", color}});
}

void Efectos::relampago(Node3D* padre, Vector3 desde, Vector3 hasta, Color color, int veces) {
    if (!Entrada{"relampago", padre}.tramo(desde, hasta).color(color).vale()) return;
    // The first bolt is drawn directly and needs no timer; later ones follow 0.06 s apart, so
    // `veces` = 3 strikes at 0, 0.06 and 0.12 s. Zero or a negative count draws no bolt.
    for (int k = 0; k < veces; ++k) {
        if (k == 0)
            un_rayo(padre, desde, hasta, color);
        else
            despues(padre, float(k) * 0.06f,
                    [=](Node3D* vivo) { un_rayo(vivo, desde, hasta, color); });
    }
    // One strong impact for the whole strike, laid at once and independent of `veces`. Unlike the
    // projectiles, the ends are used as given, without any raise.
    impacto(padre, hasta, color, true);
}

void Efectos::impacto(Node3D* padre, Vector3 donde, Color color, bool fuerte) {
    if (!Entrada{"impacto", padre}.punto(donde).color(color).vale()) return;
    // The flash is optional: if no orb comes back, the particles and the smoke below are still
    // made.
    if (auto orbe = _orbe(fuerte ? 0.3f : 0.16f, color)) {
        orbe->set_name("Destello");
        // The material must be fetched before the orb is moved into the parent, because `orbe` is
        // null afterwards and _apagar needs both.
        engine::MaterialRef mat = orbe->get_material_override();
        auto* destello = static_cast<Node3D*>(padre->add_child(std::move(orbe)));
        destello->set_global_position(donde);
        _apagar(destello, mat, 0.16f, 1.8f);
    }
    _particulas(padre, donde,
                Dictionary{{"n", fuerte ? 18 : 10},
                           {"vida", 0.35},
                           {"vel", rango(3.0, 7.0)},
                           {"grav", Vector3(0.0f, -12.0f, 0.0f)},
                           {"tam", rango(0.04, 0.1)},
                           {"color", Color(1.0f, 1.0f, 0.9f).lerp(color, 0.65f)},
                           {"color_fin", color},
                           {"escala", true}});
    // Strong hits add a smoke ring one unit below the hit point. The alpha is set after the blend,
    // so the ring keeps 0.4 whatever the alpha of `color`.
    if (fuerte)
        onda_humo(padre, donde - ARRIBA, 1.6f,
                  color.lerp(Color(0.5f, 0.45f, 0.4f), 0.5f).with_alpha(0.4f), 0.45f, false);
}

void Efectos::chispa(Node3D* padre, Vector3 donde, Color color) {
    // Checked here as well as in impacto, so that a warning names the effect the caller asked for.
    if (!Entrada{"chispa", padre}.punto(donde).color(color).vale()) return;
    impacto(padre, donde, color, false);
}

void Efectos::zarpazo(Node3D* padre, Vector3 origen, float yaw, float alcance, bool jefe) {
    if (!Entrada{"zarpazo", padre}.punto(origen).numero(yaw).positivo(alcance).vale()) return;
    const Color color = color_clase("mob");
    // Three claw marks fan out by -0.12, 0 and 0.12 radians, each reaching further than the last.
    // With `alcance` 2 they reach 1.7, 1.86 and 2.02, so the last one slightly passes the nominal
    // reach.
    for (int i = 0; i < 3; ++i)
        tajo(padre, origen, yaw + float(i - 1) * 0.12f, alcance * (0.85f + 0.08f * float(i)), 70.0f,
             color, 0.8f + 0.25f * float(i), 0.25f, 0.14f);
    // A boss also slams the ground at 60 per cent of the reach along its facing, with the full
    // reach as radius.
    if (jefe) golpe_suelo(padre, origen + adelante(yaw) * (0.6f * alcance), alcance, color);
}

void Efectos::torbellino(Node3D* padre, Vector3 origen, float radio, Color color) {
    if (!Entrada{"torbellino", padre}.punto(origen).positivo(radio).color(color).vale()) return;
    tajo(padre, origen, 0.0f, radio, 359.0f, color, 0.9f, 0.0f, 0.25f);
    // The second sweep starts half a turn away at 85 per cent of the radius. It captures only
    // values and draws on `vivo`, so it is skipped if the parent is gone after 0.08 s.
    despues(padre, 0.08f, [=](Node3D* vivo) {
        tajo(vivo, origen, std::numbers::pi_v<float>, 0.85f * radio, 359.0f, color, 1.4f, 0.0f,
             0.25f);
    });
    onda_humo(padre, origen, radio, POLVO, 0.6f);
    polvo_volador(padre, origen, radio);
}

void Efectos::golpe_escudo(Node3D* padre, Vector3 origen, float yaw, float alcance, float grados,
                           Color color) {
    if (!Entrada{"golpe_escudo", padre}
             .punto(origen)
             .numero(yaw)
             .positivo(alcance)
             .positivo(grados)
             .color(color)
             .vale())
        return;
    tajo(padre, origen, yaw, alcance, grados, color, 0.7f, 0.0f, 0.16f);
    // The ring's centre lies as far ahead as its radius, so its near edge touches `origen`: with
    // `alcance` 2 both are 1.1.
    const Vector3 frente = origen + adelante(yaw) * (0.55f * alcance);
    onda_humo(padre, frente, 0.55f * alcance, POLVO, 0.5f);
    // The dust flies along the same facing as adelante(yaw), tilted upwards by the 0.6 on y.
    _particulas(padre, frente,
                Dictionary{{"n", 18},
                           {"vida", 0.5},
                           {"vel", rango(2.0, 5.0)},
                           {"dir", Vector3(-std::sin(yaw), 0.6f, -std::cos(yaw))},
                           {"abre", 35.0},
                           {"tam", rango(0.2, 0.45)},
                           {"frenado", 2.5},
                           {"color", TIERRA},
                           {"aditivo", false}});
}

void Efectos::golpe_suelo(Node3D* padre, Vector3 centro, float radio, Color color) {
    if (!Entrada{"golpe_suelo", padre}.punto(centro).positivo(radio).color(color).vale()) return;
    onda_humo(padre, centro, radio, POLVO, 0.8f);
    // Raised by half a unit so the flash and its sparks start above the ground instead of on it.
    impacto(padre, centro + Vector3(0.0f, 0.5f, 0.0f), color, true);
    // Heavy clods: thrown up from the inner 30 per cent of the radius and pulled back down by
    // strong gravity.
    _particulas(padre, centro,
                Dictionary{{"n", 22},
                           {"vida", 0.9},
                           {"vel", rango(3.0, 7.0)},
                           {"dir", ARRIBA},
                           {"abre", 40.0},
                           {"grav", Vector3(0.0f, -14.0f, 0.0f)},
                           {"tam", rango(0.12, 0.3)},
                           {"radio", 0.3 * radio},
                           {"color", Color(0.35f, 0.3f, 0.25f, 1.0f)},
                           {"aditivo", false}});
    // Slow dust over a wider area. Its gravity is slightly positive, so it drifts up and lingers
    // while the clods fall.
    _particulas(padre, centro,
                Dictionary{{"n", 18},
                           {"vida", 1.0},
                           {"vel", rango(1.0, 3.0)},
                           {"dir", ARRIBA},
                           {"abre", 90.0},
                           {"grav", Vector3(0.0f, 0.3f, 0.0f)},
                           {"tam", rango(0.6, 1.2)},
                           {"radio", 0.5 * radio},
                           {"frenado", 2.0},
                           {"color", Color(0.5f, 0.45f, 0.38f, 0.45f)},
                           {"aditivo", false}});
}

void Efectos::lluvia_flechas(Node3D* padre, Vector3 centro, float radio, Color color) {
    if (!Entrada{"lluvia_flechas", padre}.punto(centro).positivo(radio).color(color).vale()) return;
    onda(padre, centro, radio, color, 0.9f, 0.18f, 0.06f);
    // Touch devices get half the arrows, which also halves the timers and the landing bursts.
    const int flechas = movil() ? 6 : 12;
    engine::Rng& azar = _azar();
    for (int i = 0; i < flechas; ++i) {
        // Uniform over the disc: the square root spreads the distances by area.
        const float ang = float(azar.randf_range(0.0, 2.0 * std::numbers::pi));
        // A draw of 0.25 gives half the radius, so a quarter of the arrows land in the inner half,
        // which holds a quarter of the area. Without the root, half of them would crowd there.
        const float dist = std::sqrt(float(azar.randf())) * radio;
        const Vector3 suelo = centro + Vector3(std::cos(ang) * dist, 0.0f, std::sin(ang) * dist);
        // Spreads the launches over about half a second. All draws happen now and not in the
        // timers, so the order in which the timers fire cannot change the layout.
        const float espera = float(azar.randf() * 0.55);
        // Each arrow starts 4.5 above its landing point and off to one side, so it falls at a
        // slant, parallel to the others.
        despues(padre, espera, [=](Node3D* vivo) {
            _proyectil_fino(
                vivo, suelo + Vector3(0.9f, 4.5f, -0.6f), suelo + Vector3(0.0f, 0.15f, 0.0f), color,
                30.0f, 1.8f, 0.12f,
                [p = Weak<Node3D>(vivo), suelo, color] {
                    // The parent is tested again: it was alive at launch but may have gone during
                    // the fall.
                    Node3D* aqui = p.get();
                    if (!aqui) return;
                    _particulas(aqui, suelo + Vector3(0.0f, 0.1f, 0.0f),
                                Dictionary{{"n", 5},
                                           {"vida", 0.3},
                                           {"vel", rango(1.5, 3.0)},
                                           {"dir", ARRIBA},
                                           {"abre", 70.0},
                                           {"tam", rango(0.03, 0.07)},
                                           {"color", color.with_alpha(0.8f)},
                                           {"escala", true}});
                    // A second, slower burst in earth colours rises after the bright splinters of
                    // the first.
                    _particulas(aqui, suelo,
                                Dictionary{{"n", 4},
                                           {"vida", 0.6},
                                           {"vel", rango(0.3, 0.8)},
                                           {"dir", ARRIBA},
                                           {"abre", 80.0},
                                           {"grav", Vector3(0.0f, 0.3f, 0.0f)},
                                           {"tam", rango(0.2, 0.35)},
                                           {"color", Color(0.5f, 0.43f, 0.33f, 0.4f)},
                                           {"aditivo", false}});
                },
                false);
        });
    }
}

}  // namespace tolvane
