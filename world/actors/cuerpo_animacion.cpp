// Cuerpo's animation: the state machine that picks clips and rates from the tables and from what
// the model holds, the timed requests (attack, jump, gesture, gathering), and the motions every
// body runs each frame (hover, bob, lunge, death fall).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/3d/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/scene_tree_timer.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/actors/equipo.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::AnimationPlayer;
using engine::Vector3;
using T = CuerpoTablas;

namespace {

constexpr double PI = std::numbers::pi;
// These are the only names estado() accepts. _estado itself can also hold "gesto", set directly by
// gesto(), or be empty, which means that no state is held and the next request starts afresh.
constexpr std::string_view ESTADOS[] = {"reposo", "andar", "atacar", "morir", "revivir"};

// Length in seconds, or 0 when the player has no such clip. Callers build rates by dividing this
// length by a wanted duration.
double largo(const AnimationPlayer* p, std::string_view clip) {
    auto a = p->get_animation(clip);
    return a ? double(a->get_length()) : 0.0;
}

// Yaw of a rotation whose roll (about its own z) comes first: roll leaves -z where it is.
double rumbo(const engine::Quaternion& q) {
    // A yaw of 90° turns -z into (-1, 0, 0), and atan2(1, 0) gives the 90° back.
    const Vector3 f = q * Vector3(0.0f, 0.0f, -1.0f);
    return std::atan2(-double(f.x), -double(f.z));
}

engine::Quaternion giro(double angulo, Vector3 eje) {
    return glm::angleAxis(float(angulo), eje);
}

}  // namespace

// --- clips ---------------------------------------------------------------------------------------

std::string Cuerpo::_clip(std::string_view base) const {
    AnimationPlayer* p = reproductor();
    if (!_juego.empty() && p) {
        std::string_view propio = T::en_juego(_juego, base);
        // The variant counts only if the player holds it. The base name returned otherwise is not
        // checked, so callers must still test has_animation or go through _tocar, which ignores
        // missing clips.
        if (propio != base && p->has_animation(propio)) return std::string(propio);
    }
    return std::string(base);
}

void Cuerpo::_tocar(std::string_view clip, double rate, double blend) {
    AnimationPlayer* p = reproductor();
    if (!p || !p->has_animation(clip)) return;
    if (equipo) equipo->suelto(T::suelto_en(clip));
    // Asking for the clip that already plays changes only its rate: it neither restarts nor
    // blends. This lets _ajustar_velocidad be called again and again while walking without
    // freezing the clip on its first frames.
    if (p->is_playing() && p->get_current_animation() == clip) {
        p->set_speed_scale(rate);
        return;
    }
    p->play(clip, blend, rate);
}

bool Cuerpo::_en_vuelo() const {
    AnimationPlayer* p = reproductor();
    // True only for a quadruped in its running clip whose gait blend is longer than 0.3 s. Callers
    // then use a longer blend to leave the gallop.
    return _cuadrupedo && _mezcla_marcha > 0.3 && p && p->get_current_animation() == "correr";
}

void Cuerpo::_ajustar_velocidad(double blend) {
    AnimationPlayer* p = reproductor();
    if (!p) return;
    const double v = _velocidad;
    if (_humanoide) {
        const double h = std::max(_paso, 1e-3);
        // Thresholds and rates scale with _paso. With _paso 1, speed 2 walks at 2 / 1.3 = 1.54 and
        // speed 4.2 runs at 1.0, while speed 2.6 already runs, its 0.62 raised to 0.7.
        if (v < 2.6 * h)
            _tocar(_clip("andar"), std::clamp(v / (1.3 * h), 0.6, 1.8), blend);
        else
            _tocar(_clip("correr"), std::clamp(v / (4.2 * h), 0.7, 1.6), blend);
        return;
    }
    if (_cuadrupedo) {
        const double e = std::max(_escala_modelo, 1e-3);
        const double w = std::max(_zancadas[0], 1e-3), r = std::max(_zancadas[1], 1e-3);
        // The walk hands over exactly where its rate reaches the upper limit of 2.2. With scale 1
        // and a walking stride of 1.5, that is at speed 3.3.
        if (v < 2.2 * e * w)
            _tocar("andar", std::clamp(v / (w * e), 0.6, 2.2), _mezcla_marcha);
        else
            _tocar("correr", std::clamp(v / (r * e), 0.7, 1.7), _mezcla_marcha);
        return;
    }
    // Other bodies use the first clip they have, in this order. Flying has a fixed rate that
    // ignores speed, and with none of the three the current clip is left as it is.
    if (p->has_animation("correr"))
        _tocar("correr", std::clamp(v / std::max(_zancada_correr, 1e-3), 0.6, 1.8), blend);
    else if (p->has_animation("andar"))
        _tocar("andar", std::clamp(v / T::ZANCADA_ANDAR, 0.8, 2.2), blend);
    else if (p->has_animation("volar"))
        _tocar("volar", 1.6, blend);
}

// --- requests ------------------------------------------------------------------------------------

void Cuerpo::estado(std::string_view nuevo, double velocidad) {
    if (std::find(std::begin(ESTADOS), std::end(ESTADOS), nuevo) == std::end(ESTADOS)) {
        engine::log_warning("[Cuerpo] Estado desconocido; se ignora.");
        return;
    }
    if (!std::isfinite(velocidad)) {
        engine::log_warning("[Cuerpo] Velocidad no finita; se toma 0.");
        velocidad = 0.0;
    }
    // Stored before any early return, so a request that is refused during an attack still tells
    // _fin_clip which speed to resume with.
    _velocidad = velocidad;
    if (tipo == "npc") return;
    if (_muerto && nuevo != "revivir") return;
    AnimationPlayer* p = reproductor();
    if (nuevo == "revivir") {
        _muerto = false;
        // The topple in _process rolls the whole body, so reviving must clear the rotation. This
        // drops the yaw as well. The resume below undoes the pause that "morir" uses for bodies
        // without a death clip.
        set_rotation(engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        if (p) p->resume();
        nuevo = "reposo";
    }
    // Movement never cuts an attack, a jump or the gathering loop short: _fin_clip ends them.
    if (_estado == "atacar" && (nuevo == "reposo" || nuevo == "andar") && p && p->is_playing())
        return;
    // A repeated state is ignored, except that walking refreshes its gait and rate for the new
    // speed. A repeated attack passes.
    if (nuevo == _estado && nuevo != "atacar") {
        if (nuevo == "andar") _ajustar_velocidad();
        return;
    }
    _estado = std::string(nuevo);

    if (!p) {
        if (nuevo == "atacar") {
            // Without a player the attack is just the lunge that _process plays from _lanza.
            // Clearing the state means nothing is left waiting for a clip end that will not come.
            _lanza = 1.0;
            _estado.clear();
        } else if (nuevo == "morir") {
            _muerto = true;
        }
        return;
    }
    if (nuevo == "reposo") {
        std::string_view base = _clip_reposo;
        // With a _juego set, the sword idle gives way to the plain one, which _clip can then swap
        // for that set's variant. The next lines fall back to the plain idle and finally to
        // "volar".
        if (base == "reposo_espada" && !_juego.empty()) base = "reposo";
        std::string r = _clip(base);
        if (!p->has_animation(r)) r = _clip("reposo");
        if (!p->has_animation(r)) r = "volar";
        _tocar(r, 1.0, _en_vuelo() ? _mezcla_marcha : 0.2);
    } else if (nuevo == "andar") {
        _ajustar_velocidad();
    } else if (nuevo == "atacar") {
        _atacar_ahora();
    } else if (nuevo == "morir") {
        _muerto = true;
        if (_humanoide) {
            std::string c = _clip_muerte.empty() ? _clip("morir") : _clip_muerte;
            // Only the generic name is replaced by a random entry of MUERTES. A body's own
            // _clip_muerte or a variant found by _clip is kept.
            if (c == "morir")
                c = std::string(T::MUERTES[size_t(
                    Efectos::_azar().randi_range(0, int64_t(T::MUERTES.size()) - 1))]);
            _tocar(c, 1.0, 0.1);
        } else if (_cuadrupedo && !_clip_muerte.empty() && p->has_animation(_clip_muerte)) {
            _tocar(_clip_muerte, 1.0, _en_vuelo() ? 0.45 : 0.1);
        } else {
            p->pause();  // the topple in _process takes over
        }
    }
}

void Cuerpo::_atacar_ahora() {
    AnimationPlayer* p = reproductor();
    // _clip_suelto and _dura_golpe serve one attack. Both are emptied as they are read, so the
    // next attack without its own values returns to _clip_ataque and the default duration.
    const std::string clip = _clip(_clip_suelto.empty() ? _clip_ataque : _clip_suelto);
    _clip_suelto.clear();
    const double golpe = _dura_golpe;
    _dura_golpe = 0.0;
    const bool jugador = tipo == "player";
    if ((_humanoide || _cuadrupedo) && p && p->has_animation(clip)) {
        if (equipo) equipo->suelto(false);
        double d = jugador ? DURA_ATAQUE_JUGADOR : DURA_ATAQUE_MONSTRUO;
        double minimo = 0.8;
        // A known hit time: stretch the clip so that 55 % of it has played when the blow lands.
        if (golpe > 0.3) {
            // For a hit at 0.55 s, d is 1 s and a 1.2 s clip plays at 1.2. When the blow lands
            // 0.66 s of the clip has passed, which is 55 %. Beyond the rate limits of 0.3 and 3.2
            // this match no longer holds.
            d = golpe / 0.55;
            minimo = 0.3;
        }
        _tocar(clip, std::clamp(largo(p, clip) / d, minimo, 3.2), _en_vuelo() ? 0.35 : 0.12);
        return;
    }
    if (p && !_clip_ataque.empty() && p->has_animation(_clip_ataque)) {
        _tocar(_clip_ataque, jugador ? ATAQUE_VEL : 1.6, 0.08);
        if (jugador) p->seek(ATAQUE_DESDE * largo(p, _clip_ataque));
        return;
    }
    // No usable clip, so the body lunges instead. The state is cleared because "atacar" would
    // refuse idle and walk requests for as long as some other clip keeps playing.
    _lanza = 1.0;
    _estado.clear();
}

void Cuerpo::atacar(std::string_view habilidad, double golpe_en) {
    if (tipo == "npc") return;
    if (!std::isfinite(golpe_en) || golpe_en < 0.0) {
        engine::log_warning("[Cuerpo] Tiempo de golpe no válido; se ataca sin él.");
        golpe_en = 0.0;
    }
    _dura_golpe = golpe_en;
    if (equipo) equipo->reaccionar(habilidad);
    // For humanoids the shared table wins over the body's own pairs, which are searched only if
    // the table gives nothing. A skill found in neither leaves _clip_suelto untouched.
    std::string_view propio = _humanoide ? T::clip_habilidad(habilidad, {}) : std::string_view{};
    if (!propio.empty()) {
        _clip_suelto = std::string(propio);
    } else if (!habilidad.empty()) {
        for (const auto& [clave, clip] : _clips_propios)
            if (clave == habilidad) {
                _clip_suelto = clip;
                break;
            }
    }
    if (_muerto) return;
    _estado.clear();
    estado("atacar", _velocidad);
}

void Cuerpo::saltar(std::string_view estilo, double dura) {
    if (tipo == "npc") return;
    const CuerpoTablas::Salto* fila = T::clip_salto(estilo);
    AnimationPlayer* p = reproductor();
    if (!fila || !_humanoide || _muerto || !p || !p->has_animation(fila->clip)) return;
    if (!std::isfinite(dura) || dura < 0.0) {
        engine::log_warning("[Cuerpo] Duración de salto no válida; no se salta.");
        return;
    }
    if (equipo) equipo->suelto(false);
    const double l = largo(p, fila->clip);
    // Only the part from desde to hasta must fill parte of the jump. With a 2 s clip, 0.2 to 0.7,
    // dura 0.8 and parte 1, the rate is 1 / 0.8 = 1.25. The 0.05 floor prevents division by zero
    // when dura is 0.
    const double base = (fila->hasta - fila->desde) * l / std::max(dura * fila->parte, 0.05);
    // A jump borrows the attack state so that movement requests cannot interrupt it.
    _estado = "atacar";
    _tocar(fila->clip, std::clamp(base, 0.5, 4.0), 0.06);
    // The seek must follow _tocar. It skips the run-up, and it also rewinds a jump requested while
    // the same clip is still playing, which _tocar alone would not do.
    p->seek(fila->desde * l);

    engine::SceneTree* arbol = get_tree();
    if (!arbol) return;
    auto timer = arbol->create_timer(dura + 0.05);
    // The landing plays faster, unless the body or its jump clip is gone by then.
    timer->timeout.connect(nullptr,
                           [yo = engine::Weak<Cuerpo>(this), clip = std::string(fila->clip), base] {
                               Cuerpo* c = yo.get();
                               AnimationPlayer* q = c ? c->reproductor() : nullptr;
                               if (q && q->is_playing() && q->get_current_animation() == clip)
                                   q->set_speed_scale(std::clamp(1.8 * base, 1.0, 4.0));
                           });
}

void Cuerpo::gesto(std::string_view clip) {
    if (tipo == "npc" || _muerto) return;
    // With the speed at 0, _fin_clip goes to idle after the gesture instead of resuming an earlier
    // walk.
    _velocidad = 0.0;
    AnimationPlayer* p = reproductor();
    if (!p) return;
    std::string c = _clip(clip);
    if (!p->has_animation(c)) c = _clip("reposo");
    // This name is not one estado() accepts, so it never equals a requested state, and any valid
    // request may cut the gesture short.
    _estado = "gesto";
    engine::Rng& azar = Efectos::_azar();
    _tocar(c, azar.randf_range(0.9, 1.1), 0.35);
    // Looping gestures start anywhere, so a crowd does not move in step.
    if (T::bucle(c) && p->has_animation(c)) p->seek(azar.randf() * largo(p, c));
}

void Cuerpo::picar(bool si, double ritmo) {
    if (tipo == "npc") return;
    if (!std::isfinite(ritmo) || ritmo <= 0.0) {
        engine::log_warning("[Cuerpo] Ritmo de picar no válido; se usa 0.75 s.");
        ritmo = 0.75;
    }
    _picando = si;
    if (equipo) equipo->pico(si);
    AnimationPlayer* p = reproductor();
    if (!p || _muerto) return;
    if (si) {
        if (!p->has_animation("golpe_abajo")) return;
        _estado = "atacar";
        // One swing lasts ritmo seconds: a 1.5 s clip at ritmo 0.75 plays at rate 2.
        _tocar("golpe_abajo", largo(p, "golpe_abajo") / ritmo, 0.15);
        return;
    }
    // While the swing still plays, "atacar" would make estado() refuse the idle, so the state is
    // cleared first.
    _estado.clear();
    estado("reposo", _velocidad);
}

// --- end of a clip -------------------------------------------------------------------------------

void Cuerpo::_fin_clip(const std::string& clip) {
    AnimationPlayer* p = reproductor();
    if (!p) return;
    // The gathering loop is made by replaying the swing at its current rate. It goes on until
    // picar(false) clears _picando.
    if (_picando && clip == "golpe_abajo") {
        _tocar(clip, p->get_speed_scale(), 0.05);
        return;
    }
    if (tipo == "npc") {
        if (!_bucle_npc.empty() && clip == _bucle_npc) {
            p->play(clip, 0.1, p->get_speed_scale());
            _chispas_trabajo();
        }
        return;
    }
    if (_muerto) return;  // the death clip holds its last pose
    // Cleared first, so that estado() neither sees a running attack nor drops the request as a
    // repeat of the current state.
    _estado.clear();
    estado(_velocidad > 0.3 ? "andar" : "reposo", _velocidad);
}

void Cuerpo::_chispas_trabajo() {
    AnimationPlayer* p = reproductor();
    engine::SceneTree* arbol = get_tree();
    if (!equipo || !p || !arbol) return;
    // Turns a fraction of the clip into real seconds. A 2 s clip at rate 2 takes 1 s, so the
    // sparks come CHISPAS_EN of a second after this call. The 0.01 floor avoids division by zero
    // when the rate is 0.
    const double espera =
        p->get_current_animation_length() / std::max(0.01, p->get_speed_scale()) * CHISPAS_EN;
    auto timer = arbol->create_timer(espera);
    timer->timeout.connect(nullptr, [yo = engine::Weak<Cuerpo>(this)] {
        Cuerpo* c = yo.get();
        // Everything is looked up again when the timer fires, because the body may be gone or
        // hidden and its tool may have changed during the wait.
        if (!c || !c->is_visible_in_tree() || !c->equipo) return;
        engine::Node3D* herramienta = c->equipo->herramienta();
        engine::SceneTree* t = c->get_tree();
        if (!herramienta || !t) return;
        // Menu screens are not 3D scenes: no sparks there.
        auto* escena = t->current_scene() ? t->current_scene()->as<engine::Node3D>() : nullptr;
        if (!escena) return;
        const glm::vec4 cabeza = herramienta->get_global_transform() * glm::vec4(0, 0, 0.5f, 1);
        Efectos::_particulas(escena, Vector3(cabeza),
                             engine::Dictionary{{"n", 22},
                                                {"vida", 0.5},
                                                {"vel", engine::Vector2(2.0f, 4.5f)},
                                                {"grav", Vector3(0.0f, -9.0f, 0.0f)},
                                                {"tam", engine::Vector2(0.04f, 0.08f)},
                                                {"radio", 0.08},
                                                {"escala", true},
                                                {"color", engine::Color(1.0f, 0.8f, 0.35f)},
                                                {"color_fin", engine::Color(1.0f, 0.3f, 0.05f)}});
    });
}

// --- every frame ---------------------------------------------------------------------------------

void Cuerpo::_process(double delta) {
    if (!std::isfinite(delta) || delta < 0.0) return;
    _t += delta;
    if (!_modelo) return;
    double y = _flota;
    // A bob of 0.08 units with a period of about 2.7 s. The instance id picks one of seven phases,
    // so neighbours seldom rise together.
    if (!_muerto && tipo == "mob" && !_humanoide && !_cuadrupedo && !_estatico)
        y += 0.08 * std::sin(2.3 * _t + double(get_instance_id() % 7));
    Vector3 pos = _modelo->get_position();
    if (_muerto && (_humanoide || _cuadrupedo)) {
        // A hovering creature drops to the ground, faster as it falls.
        if (_flota > 0.0) {
            const double actual = pos.y;
            // The speed depends on the height already lost. From a hover of 1 the fall starts at 2
            // units per second, reaches 6.5 halfway and nears 11 at the ground, where the height
            // is held at 0.
            pos.y = float(std::max(0.0, actual - delta * (2.0 + 9.0 * (_flota - actual))));
            _modelo->set_position(pos);
        }
        return;
    }
    if (_muerto) {
        const engine::Quaternion q = get_rotation();
        const double yaw = rumbo(q);
        // Taking the yaw off leaves the pure roll, read back from z and w on the next line. The
        // topple thus keeps no state of its own and the body goes on facing the same way.
        const engine::Quaternion roll = giro(-yaw, Vector3(0, 1, 0)) * q;
        const double actual = 2.0 * std::atan2(double(roll.z), double(roll.w));
        const double f = std::min(1.0, delta * 5.0);
        // Each frame closes part of the gap to PI / 2.2, about 82°. At 60 frames per second that
        // is a twelfth, so the first step from upright is 6.8°. The cap at 1 stops a long frame
        // from overshooting.
        const double nuevo = actual + (PI / 2.2 - actual) * f;
        set_rotation(giro(yaw, Vector3(0, 1, 0)) * giro(nuevo, Vector3(0, 0, 1)));
        pos.y += float((-0.3 - pos.y) * std::min(1.0, delta * 2.0));
        _modelo->set_position(pos);
        return;
    }
    _lanza = std::max(0.0, _lanza - 4.0 * delta);
    // _lanza runs from 1 to 0 in 0.25 s, so the sine carries the model out to 0.6 along -z at the
    // midpoint and back. Writing the whole position each frame also undoes the sinking of a death
    // after a revival.
    _modelo->set_position(Vector3(0.0f, float(y), float(-0.6 * std::sin(PI * _lanza))));
}

}  // namespace tolvane
