// JugadorLocal: the tick, prediction and reconciliation, routes and jumps.
#include "world/actors/jugador_local.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/game_client.h"
#include "core/game_config.h"
#include "core/protocol.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/cuerpo.h"
#include "world/actors/movimiento.h"
#include "world/actors/ruta.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Dictionary;
using engine::Variant;

// The server steps every input at the client's tick rate; a different engine rate would make
// every replay drift.
static_assert(GameConfig::INPUT_HZ == engine::SceneTree::PHYSICS_HZ);

namespace {

// The millisecond clock against which the movement lock, the cooldowns and the age of a route are
// measured.
int64_t ahora() {
    return int64_t(engine::Clock::ticks_msec());
}

double largo(JugadorLocal::Punto v) {
    return std::hypot(v.x, v.y);
}

// A record's [x, y, z] as a ground point; nothing when it is not a list of three finite numbers.
std::optional<JugadorLocal::Punto> punto_de(const Variant& v) {
    if (v.type() == Variant::VECTOR3) {
        engine::Vector3 p = v.to_vector3();
        // A Punto lies on the ground plane: its y holds the world z. The height is dropped,
        // because heights are read from the terrain.
        if (std::isfinite(p.x) && std::isfinite(p.z)) return JugadorLocal::Punto{p.x, p.z};
        return std::nullopt;
    }
    if (!v.is_array()) return std::nullopt;
    Array a = v.to_array();
    // Element 1, the height, is not checked, since nothing here uses it.
    if (a.size() < 3 || !a[0].is_number() || !a[2].is_number()) return std::nullopt;
    double x = a[0].to_float(), z = a[2].to_float();
    if (!std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
    return JugadorLocal::Punto{x, z};
}

void enviar(const char* evento, const Dictionary& datos) {
    // With no client the message is dropped, and prediction still runs locally.
    if (GameClient* gc = GameClient::get()) gc->send(evento, datos);
}

}  // namespace

double JugadorLocal::alto_salto(std::string_view estilo) {
    // The height given to a jump's arc. Teleport and portal stay flat, and any other style, the
    // empty one included, gets 1.
    if (estilo == "impacto") return 2.4;
    if (estilo == "brinco") return 1.5;
    if (estilo == "teleport" || estilo == "portal") return 0.0;
    return 1.0;
}

JugadorLocal::JugadorLocal(std::string name) : engine::Node3D(std::move(name)) {}

JugadorLocal::~JugadorLocal() = default;

bool JugadorLocal::preparar(const Dictionary& zona, std::shared_ptr<const Terreno> terreno) {
    const Variant v_eid = zona.get("eid", Variant());
    std::optional<Punto> pos = punto_de(zona.get("pos", Variant()));
    const Variant v_tuning = zona.get("tuning", Variant());
    // The default of -1 turns a missing speed into one that fails the check below; a speed of 0 is
    // accepted.
    const double vel = rec::real(rec::map(v_tuning), "speed", -1.0);
    // Names the first key that fails, in this order. pos is dereferenced further down, so this
    // check has to come first.
    const char* falta_clave = !v_eid.is_number()          ? "eid"
                              : !pos                      ? "pos"
                              : !v_tuning.is_dictionary() ? "tuning"
                              : vel < 0.0                 ? "tuning.speed"
                                                          : nullptr;
    if (falta_clave || !terreno) {
        engine::log_warning(engine::vformat(
            "[JugadorLocal] El registro de zona no trae un \"%s\" válido; no se crea el jugador.",
            falta_clave ? falta_clave : "terreno"));
        // Nothing has been stored yet, so _preparado stays false and the tick and the server
        // handlers go on returning early.
        return false;
    }
    eid = rec::integer(v_eid, 0);
    _epoca = rec::integer(zona, "epoch", 0);
    sx = pos->x;
    sz = pos->y;
    yaw = rec::real(zona, "yaw", 0.0);
    _rumbo_dibujado = yaw;
    velocidad = vel;
    suelo = std::move(terreno);
    _suelo_previo = {sx, sz};

    // Readers of the zone record see the stamp too: the map is shared.
    habilidades = rec::map(zona, "skills");
    for (auto& [clave, valor] : habilidades)
        if (valor.is_dictionary()) valor.to_dictionary().set("clave", clave);
    basico = rec::text(zona, "basic");

    const Dictionary personaje = rec::map(zona, "char");
    auto c = std::make_unique<Cuerpo>();
    // The tree takes ownership of the body; cuerpo is a borrowed pointer to it.
    cuerpo = static_cast<Cuerpo*>(add_child(std::move(c)));
    cuerpo->preparar_jugador(rec::text(personaje, "class"),
                             rec::integer(rec::map(personaje, "look"), "genero", 0));
    cuerpo->set_rotation_euler(engine::Vector3(0.0f, float(yaw), 0.0f));
    _crear_etiqueta(personaje);

    set_position(engine::Vector3(float(sx), float(suelo->altura(sx, sz)), float(sz)));
    if (GameClient* gc = GameClient::get()) {
        // Registered once the state they touch is in place. _exit_tree removes them all, so the
        // client does not call a node that has left the tree.
        gc->on(Protocol::MOVE_ACK, this, &JugadorLocal::al_move_ack);
        gc->on(Protocol::SPEED, this, &JugadorLocal::al_speed);
        gc->on(Protocol::TELEPORT, this, &JugadorLocal::al_teleport);
    }
    _preparado = true;
    return true;
}

void JugadorLocal::_exit_tree() {
    if (GameClient* gc = GameClient::get()) gc->off_all(this);
}

void JugadorLocal::_physics_process(double delta) {
    paso(delta);
}

void JugadorLocal::paso(double dt) {
    if (!_preparado) return;
    if (!std::isfinite(dt) || dt <= 0.0) {
        engine::log_warning("[JugadorLocal] Paso sin duración válida; se ignora.");
        return;
    }
    _probar_pendiente();
    const Punto bruto = _entrada();
    // The same normalised vector is sent, queued and simulated. If the queue held the raw input, a
    // replay would not match the step first taken.
    const engine::Vector2 mv = Movimiento::normalizar(bruto.x, bruto.y);
    ++_seq;
    enviar(
        Protocol::INPUT,
        Dictionary{
            {"seq", _seq}, {"ep", _epoca}, {"mv", Array{double(mv.x), double(mv.y)}}, {"dt", dt}});
    _pendientes.push_back({_seq, mv.x, mv.y, dt});
    // Bounds the queue when acknowledgements stop coming; the oldest input is the one given up.
    if (_pendientes.size() > MAX_PENDIENTES) _pendientes.pop_front();
    // The step is shown at once with the current multiplier, and al_move_ack corrects it later if
    // the server disagrees.
    _simular(mv.x, mv.y, dt, mult_vel);
}

JugadorLocal::Punto JugadorLocal::_entrada() {
    if (!vivo) return {0.0, 0.0};
    // Set by _saltar for the length of a jump. The zero input is still numbered and sent by paso,
    // so the sequence has no holes.
    if (ahora() < _bloqueo_hasta) return {0.0, 0.0};
    engine::Vector2 v(0.0f, 0.0f);
    if (!bloqueado)
        v = engine::Input::get_vector("mover_izquierda", "mover_derecha", "mover_arriba",
                                      "mover_abajo");
    // A touch command other than zero takes the place of the keys, and bloqueado does not gate it.
    if (std::isfinite(mando_tactil.x) && std::isfinite(mando_tactil.y) &&
        (mando_tactil.x != 0.0f || mando_tactil.y != 0.0f))
        v = mando_tactil;
    Punto p{v.x, v.y};
    const double l = largo(p);
    // Only lengths above 1 are cut: a diagonal gains no speed and a half-tilted stick stays at
    // half.
    if (l > 1.0) p /= l;
    if (p.x != 0.0 || p.y != 0.0) {
        // Direct movement takes precedence: _intentos is asked only when the player gives no
        // direction.
        parar();
        return _girar_por_camara(p);
    }
    return _intentos();
}

JugadorLocal::Punto JugadorLocal::_girar_por_camara(Punto v) const {
    engine::Node3D* cam = camara.get();
    if (!cam) return v;
    const engine::Vector3 f = cam->get_global_forward();
    // Only the ground part of the view counts, so the camera's pitch does not matter. Facing -z
    // gives an angle of 0 and leaves the input as it is; facing +x gives -90 degrees and turns
    // "up" (0, -1) into (1, 0).
    const double th = std::atan2(-double(f.x), -double(f.z));
    const double c = std::cos(th), s = std::sin(th);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

// Used for the live step and for replays alike, so both move by the same rule. It changes only the
// simulated point and yaw, never the node, and can therefore run many times within one correction.
void JugadorLocal::_simular(double x, double z, double dt, double m) {
    const Punto p = Movimiento::aplicar(sx, sz, x, z, dt, velocidad * m, *suelo);
    yaw = Movimiento::rumbo(p.x - sx, p.y - sz, yaw);
    sx = p.x;
    sz = p.y;
}

// The multiplier for input n is that of the last change with a lower number. With a base of 1 and
// a change to 0.5 stamped 10, input 10 runs at 1 and input 11 at 0.5. The early exit relies on
// _cambios being in order of seq.
double JugadorLocal::_mult_para(int64_t n) const {
    double m = _mult_base;
    for (const CambioRitmo& c : _cambios) {
        if (c.seq >= n) break;
        m = c.mult;
    }
    return m;
}

// Drops what the server has already consumed. Speed changes up to seq are folded into the base
// instead of being lost, so later inputs still get the same answer from _mult_para.
void JugadorLocal::_plegar_hasta(int64_t seq) {
    while (!_pendientes.empty() && _pendientes.front().seq <= seq) _pendientes.pop_front();
    while (!_cambios.empty() && _cambios.front().seq <= seq) {
        _mult_base = _cambios.front().mult;
        _cambios.erase(_cambios.begin());
    }
}

void JugadorLocal::_rejugar() {
    // Starts from whatever point the caller has just put in sx and sz. Each input keeps its own
    // duration and the multiplier of its time.
    for (const Pendiente& p : _pendientes) _simular(p.x, p.z, p.dt, _mult_para(p.seq));
}

void JugadorLocal::_sumar_desliz(Punto antes) {
    // The offset points from the corrected position back to where the player was before it, and
    // adds to any glide still under way.
    _desliz += engine::Vector3(float(antes.x - sx), 0.0f, float(antes.y - sz));
    // Corrections in quick succession would otherwise sum to a glide longer than any single
    // correction may have: past the snap limit the body would trail far behind the truth.
    const float l = glm::length(_desliz);
    // Shortens the glide and keeps its direction: a sum twice the limit is halved.
    if (l > float(LIMITE_DESLIZ)) _desliz *= float(LIMITE_DESLIZ) / l;
}

void JugadorLocal::al_move_ack(const Dictionary& d) {
    if (!_preparado) return;
    const Variant v_seq = d.get("seq", Variant());
    // A missing number reads as -1 and is refused below together with a bad position.
    const int64_t seq = rec::integer(v_seq, -1);
    std::optional<Punto> pos = punto_de(d.get("pos", Variant()));
    // Without a usable position an acknowledgement would move the player to the origin.
    if (!pos || seq < 0) {
        engine::log_warning("[JugadorLocal] move_ack sin \"seq\" o \"pos\" válidos; se ignora.");
        return;
    }
    // A stale acknowledgement (older than one applied) would replay inputs the newer one has
    // already consumed from an older position; one from the future names inputs never sent.
    if (seq > _seq || seq < _seq_ack) {
        engine::log_warning(engine::vformat(
            "[JugadorLocal] move_ack %d fuera de orden (último %d, enviado %d); se ignora.", seq,
            _seq_ack, _seq));
        return;
    }
    // These acknowledgements describe the path before the jump, while sx and sz already hold the
    // landing. Their inputs are retired but the position is left alone. With the jump at input 40,
    // number 39 only trims the queue and 41 corrects as usual.
    if (_seq_salto > 0 && seq <= _seq_salto) {
        while (!_pendientes.empty() && _pendientes.front().seq <= seq) _pendientes.pop_front();
        _seq_ack = seq;
        return;
    }
    const Punto antes{sx, sz};
    // Must come before the replay: inputs already contained in the server's position would
    // otherwise be applied twice.
    _plegar_hasta(seq);
    sx = pos->x;
    sz = pos->y;
    // Kept so that al_speed can replay from the last confirmed point without waiting for another
    // acknowledgement.
    _ultimo_ack = *pos;
    _hay_ack = true;
    _seq_ack = seq;
    _rejugar();
    const double error = largo(Punto{sx, sz} - antes);
    // Smaller differences are treated as agreement. A moderate error is glided away, while one at
    // or past the limit drops the glide and lets the player snap.
    if (error > 0.001) {
        corregido.emit(error);
        if (error < LIMITE_DESLIZ)
            _sumar_desliz(antes);
        else
            _desliz = engine::Vector3(0.0f);
    }
}

void JugadorLocal::al_speed(const Dictionary& d) {
    if (!_preparado) return;
    const double mult = std::max(0.0, rec::real(d, "mult", 1.0));
    const int64_t cargas = rec::integer(d, "stacks", 0);
    // Without a number the change counts from the next input on.
    const int64_t seq = rec::integer(d, "seq", _seq);
    const double raiz = rec::real(d, "root", 0.0);
    // The live step reads mult_vel; replays read _cambios. Both must be updated, or prediction and
    // replay would run at different speeds.
    mult_vel = mult;
    enredo = cargas;
    _cambios.push_back({seq, mult});
    cambio_ritmo.emit(mult, cargas, raiz);
    // Until an acknowledgement past the jump's input has come, the simulated point is the
    // landing, which neither it nor a pending input holds: a replay would take the player back
    // to the take-off. A server that agrees with the landing sends no teleport, so later
    // acknowledgements carry it.
    if (!_hay_ack || (_seq_salto > 0 && _seq_ack <= _seq_salto)) return;
    const Punto antes{sx, sz};
    // Inputs sent after the change but before this message arrived were simulated at the old
    // speed. If the change is stamped 20 and the last input is 24, inputs 21 to 24 are run again
    // at the new one.
    sx = _ultimo_ack.x;
    sz = _ultimo_ack.y;
    _rejugar();
    const double error = largo(Punto{sx, sz} - antes);
    if (error > 0.001 && error < LIMITE_DESLIZ) _sumar_desliz(antes);
}

void JugadorLocal::al_teleport(const Dictionary& d) {
    if (!_preparado) return;
    std::optional<Punto> pos = punto_de(d.get("pos", Variant()));
    if (!pos) {
        engine::log_warning("[JugadorLocal] teleport sin \"pos\" válida; se ignora.");
        return;
    }
    // The server's word on a jump's landing: inputs sent after it stay valid and are replayed from
    // there. Any other teleport discards them further down.
    if (d.has("jump")) {
        // The landing is now confirmed, so later acknowledgements correct the position again.
        _seq_salto = 0;
        const int64_t seq = rec::integer(d, "seq", 0);
        const Punto antes{sx, sz};
        _plegar_hasta(seq);
        sx = pos->x;
        sz = pos->y;
        _ultimo_ack = *pos;
        _hay_ack = true;
        // The maximum keeps the mark from going back when the message has no seq or an older one.
        _seq_ack = std::max(_seq_ack, seq);
        _rejugar();
        const double error = largo(Punto{sx, sz} - antes);
        if (error > 0.001) {
            corregido.emit(error);
            if (error < LIMITE_DESLIZ && !esta_volando()) _sumar_desliz(antes);
        }
        return;
    }
    sx = pos->x;
    sz = pos->y;
    // Pending inputs belong to the old place, and replaying them would walk the player away from
    // the new one.
    _pendientes.clear();
    _cambios.clear();
    // Stops al_speed from replaying from a point confirmed before the teleport.
    _hay_ack = false;
    // The list of changes is now empty, so the base must hold the speed in force.
    _mult_base = mult_vel;
    _desliz = engine::Vector3(0.0f);
    parar();
    _suelo_previo = {sx, sz};
    set_position(engine::Vector3(float(sx), float(suelo->altura(sx, sz)), float(sz)));
}

JugadorLocal::Punto JugadorLocal::_hacia(Punto p, bool llegar) {
    const int64_t t = ahora();
    const Punto pos{sx, sz};
    // Measures how far the goal has moved since the route was last computed, not since the last
    // tick.
    const double salto = _hay_camino ? largo(_camino_para - p) : INFINITY;
    const int64_t pasado = t - _camino_en;
    // Limits how often a route is computed. It is renewed when there is none, when it is over 500
    // ms old or when the goal has moved more than 4; after 150 ms an empty route or a shift above
    // 0.75 is enough. A goal that moves by 1 waits for the 150 ms, one that moves by 5 does not.
    const bool toca = !_hay_camino || pasado > 500 || salto > 4.0 ||
                      (pasado > 150 && (_camino.empty() || salto > 0.75));
    if (ruta && toca) {
        const uint64_t t0 = engine::Clock::ticks_usec();
        _camino = ruta->camino(engine::Vector2(float(sx), float(sz)),
                               engine::Vector2(float(p.x), float(p.y)));
        const double ms = double(engine::Clock::ticks_usec() - t0) / 1000.0;
        if (registrar && ms > 4.0)
            engine::log(
                engine::vformat("[perf] ruta %.1f ms · %d puntos · de (%.1f, %.1f) a (%.1f, %.1f)",
                                ms, int64_t(_camino.size()), sx, sz, p.x, p.y));
        _camino_para = p;
        _camino_en = t;
        _hay_camino = true;
        ++_rutas_pedidas;
    }
    Punto siguiente = p;
    while (ruta && !_camino.empty()) {
        siguiente = Punto{_camino.front().x, _camino.front().y};
        // Waypoints already reached are skipped, but the last one stays, so the arrival test below
        // still has a target.
        if (_camino.size() > 1 && largo(siguiente - pos) <= 0.35) {
            _camino.erase(_camino.begin());
            continue;
        }
        break;
    }
    // With a router and no route the player stands still instead of walking straight at an
    // obstacle. Without a router the goal is approached directly.
    if (ruta && _camino.empty()) return {0.0, 0.0};
    const Punto resto = siguiente - pos;
    // The distance covered in one tick. The floor of 0.05 keeps it above zero while the player is
    // rooted, so a player on the goal can still finish arriving.
    const double paso_tick = velocidad * std::max(mult_vel, 0.05) / GameConfig::INPUT_HZ;
    const double l = largo(resto);
    if (llegar && _camino.size() <= 1 && l <= paso_tick) {
        _hay_destino = false;
        _camino.clear();
        _hay_camino = false;
        // A partial input makes the last step end on the goal instead of passing it: with 0.05
        // left and a step of 0.2 it returns a length of 0.25.
        return paso_tick > 0.0 ? resto / paso_tick : Punto{0.0, 0.0};
    }
    // Too close for a steady direction; dividing by a length near zero would make the player
    // jitter.
    if (l < 0.05) return {0.0, 0.0};
    return resto / l;
}

void JugadorLocal::salto_rechazado() {
    // Undoes the arc, the wait for the landing and the movement lock. The simulated point is still
    // the landing, and the next accepted acknowledgement corrects it.
    _arco = Arco{};
    _seq_salto = 0;
    _bloqueo_hasta = 0;
}

void JugadorLocal::_saltar(std::string_view slot, Punto apunta) {
    const std::string clave = habilidad(slot);
    if (!vivo || zona_segura || clave.empty() || !esta_listo(slot) || esta_volando()) return;
    const Dictionary h = _hab(slot);
    if (mult_vel <= 0.0) {
        salto_fallido.emit("rooted");
        return;
    }
    const double alcance = rec::real(h, "alcance", 8.0);
    // No state has changed before this point, so a blocked jump costs neither cooldown nor
    // position.
    std::optional<Punto> destino =
        Movimiento::destino_salto(*suelo, sx, sz, apunta.x, apunta.y, alcance);
    if (!destino) {
        salto_fallido.emit("blocked");
        return;
    }
    parar();
    // The last input numbered before the cast: acknowledgements up to it know nothing of the
    // landing.
    _seq_salto = _seq;
    const int64_t t = ahora();
    auto previo = listo.find(clave);
    // The earlier deadline is remembered before it is overwritten, with 0 for a skill that had
    // none.
    _listo_previo[clave] = previo == listo.end() ? 0 : previo->second;
    // The cooldown starts without waiting for the server; the record gives seconds, so 6 adds 6000
    // ms.
    listo[clave] = t + int64_t(std::max(0.0, rec::real(h, "cd", 6.0)) * 1000.0);
    // Sends the landing already worked out on the terrain, not the raw aim.
    enviar(Protocol::CAST, Dictionary{{"slot", std::string(slot)},
                                      {"target", 0},
                                      {"point", Array{destino->x, destino->y}}});
    const Punto desde{sx, sz};
    // Must precede the change of sx and sz, after which the two points would coincide and give no
    // direction.
    yaw = Movimiento::rumbo(destino->x - sx, destino->y - sz, yaw);
    _rumbo_dibujado = yaw;
    const double dura = std::max(0.0, rec::real(h, "dura", 0.0));
    const std::string estilo = rec::text(h, "estilo");
    // The arc starts from the drawn position, which may still be gliding, so the body does not hop
    // at take-off.
    _arco.desde = get_position();
    _arco.inicio = engine::Clock::seconds();
    _arco.dura = dura;
    _arco.alto = alto_salto(estilo);
    _arco.activo = true;
    // The simulation moves to the landing at once; only the drawing takes the time of the arc.
    sx = destino->x;
    sz = destino->y;
    _desliz = engine::Vector3(0.0f);
    _suelo_previo = *destino;
    // Input stays at zero for the flight and a short margin: a jump of 0.5 s locks for about 620
    // ms.
    _bloqueo_hasta = t + int64_t((dura + 0.12) * 1000.0);
    if (cuerpo) cuerpo->saltar(estilo, dura);
    saltado.emit(std::string(slot), clave, desde, *destino);
}

}  // namespace tolvane
