// JugadorLocal: the bar, cooldowns, walking intents, casts and potions.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/game_client.h"
#include "core/protocol.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/actors/jugador_local.h"
#include "world/actors/movimiento.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Dictionary;
using engine::Variant;

namespace {

int64_t ahora() {
    return int64_t(engine::Clock::ticks_msec());
}

double largo(JugadorLocal::Punto v) {
    return std::hypot(v.x, v.y);
}

bool finito(JugadorLocal::Punto p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

JugadorLocal::Punto en_suelo(const Blanco* b) {
    const engine::Vector3 g = b->get_global_position();
    return {g.x, g.z};
}

void enviar(const char* evento, const Dictionary& datos) {
    if (GameClient* gc = GameClient::get()) gc->send(evento, datos);
}

bool marcado(const Dictionary& h, const char* clave) {
    const Variant v = h.get(clave, false);
    return v.is_bool() && v.to_bool();
}

}  // namespace

std::string JugadorLocal::habilidad(std::string_view slot) const {
    std::string s = rec::text(barra, slot);
    return s.starts_with(ITEM) ? std::string() : s;
}

std::string JugadorLocal::item(std::string_view slot) const {
    std::string s = rec::text(barra, slot);
    return s.starts_with(ITEM) ? s.substr(ITEM.size()) : std::string();
}

std::string JugadorLocal::slot_ataque() const {
    if (!habilidad("lmb").empty()) return "lmb";
    if (!basico.empty())
        for (const auto& [slot, valor] : barra)
            if (slot.is_string() && habilidad(slot.to_string()) == basico) return slot.to_string();
    return "lmb";
}

bool JugadorLocal::esta_listo(std::string_view slot) const {
    auto it = listo.find(habilidad(slot));
    return it == listo.end() || ahora() >= it->second;
}

double JugadorLocal::falta(std::string_view slot) const {
    auto it = listo.find(habilidad(slot));
    if (it == listo.end()) return 0.0;
    return std::max(0.0, double(it->second - ahora()) / 1000.0);
}

int64_t JugadorLocal::cantidad(std::string_view base) const {
    for (const Variant& v : inventario) {
        if (!v.is_dictionary()) continue;
        const Dictionary it = v.to_dictionary();
        if (rec::text(it, "base") == base) return rec::integer(it, "n", 1);
    }
    return 0;
}

Dictionary JugadorLocal::_hab(std::string_view slot) const {
    return rec::map(habilidades, habilidad(slot));
}

double JugadorLocal::_alcance(std::string_view slot) const {
    const Dictionary h = _hab(slot);
    const std::string forma = rec::text(h, "forma");
    if (forma == "golpe" || forma == "cono") return rec::real(h, "alcance", 2.5) * 0.85;
    if (forma == "proyectil" || forma == "area_punto" || forma == "abanico" || forma == "linea" ||
        forma == "zona")
        return rec::real(h, "alcance", 10.0) * 0.9;
    return std::numeric_limits<double>::infinity();
}

// ---- Intents ----

void JugadorLocal::_limpiar_intentos() {
    _objetivo = {};
    _hablar = {};
    _recolectar = {};
    _cofre = {};
    _recoger = {};
    _pendiente = LanzamientoPendiente{};
    _hay_destino = false;
}

void JugadorLocal::parar() {
    _limpiar_intentos();
}

void JugadorLocal::ir_a(Punto punto) {
    if (!finito(punto)) {
        engine::log_warning("[JugadorLocal] Destino que no es un número; se ignora.");
        return;
    }
    _limpiar_intentos();
    _destino = punto;
    _hay_destino = true;
}

void JugadorLocal::atacar_a(Blanco* blanco) {
    if (!blanco) return;
    // A refusal of the last target (out of sight, immune) says nothing about a new one.
    if (_objetivo.id() != blanco->get_instance_id()) lanzamiento_aceptado();
    _objetivo = engine::Weak<Blanco>(blanco);
    _hay_destino = false;
    _pendiente = LanzamientoPendiente{};
    _recoger = {};
}

void JugadorLocal::atacar_aqui(Punto punto) {
    if (!finito(punto)) {
        engine::log_warning("[JugadorLocal] Punto de ataque que no es un número; se ignora.");
        return;
    }
    _hay_destino = false;
    _objetivo = {};
    _pendiente = LanzamientoPendiente{};
    lanzar(slot_ataque(), punto, nullptr);
}

void JugadorLocal::hablar(Blanco* blanco) {
    _limpiar_intentos();
    if (blanco) _hablar = engine::Weak<Blanco>(blanco);
}

void JugadorLocal::recoger(Blanco* blanco) {
    _limpiar_intentos();
    if (blanco) _recoger = engine::Weak<Blanco>(blanco);
}

void JugadorLocal::recolectar(Blanco* blanco) {
    _limpiar_intentos();
    if (blanco) _recolectar = engine::Weak<Blanco>(blanco);
}

void JugadorLocal::abrir_cofre(Blanco* blanco) {
    _limpiar_intentos();
    if (blanco) _cofre = engine::Weak<Blanco>(blanco);
}

JugadorLocal::Punto JugadorLocal::_intentos() {
    const Punto pos{sx, sz};
    if (_objetivo.id()) {
        Blanco* b = _objetivo.get();
        if (!b || !b->vivo) {
            _objetivo = {};
        } else {
            const Punto p = en_suelo(b);
            const std::string slot = slot_ataque();
            if (largo(p - pos) <= _alcance(slot)) {
                if (ahora() >= _ataque_pausado_hasta) _enviar_cast(slot, p, b);
                return {0.0, 0.0};
            }
            return _hacia(p, false);
        }
    }
    struct Accion {
        engine::Weak<Blanco>& intento;
        double distancia;
        const char* evento;
        bool encarar;
    };
    Accion acciones[] = {
        {_hablar, DIST_HABLAR, Protocol::NPC_TALK, false},
        {_recolectar, DIST_RECOLECTAR, Protocol::GATHER, true},
        {_cofre, DIST_COFRE, Protocol::CHEST_OPEN, true},
        {_recoger, DIST_RECOGER, Protocol::PICKUP, false},
    };
    for (Accion& a : acciones) {
        if (!a.intento.id()) continue;
        Blanco* b = a.intento.get();
        if (!b) {
            a.intento = {};
            continue;
        }
        const Punto p = en_suelo(b);
        if (largo(p - pos) > a.distancia) return _hacia(p, false);
        Dictionary datos{{"id", b->eid}};
        if (std::string_view(a.evento) == Protocol::CHEST_OPEN) datos.set("state", "start");
        enviar(a.evento, datos);
        if (a.encarar) yaw = Movimiento::rumbo(p.x - sx, p.y - sz, yaw);
        a.intento = {};
        return {0.0, 0.0};
    }
    if (_pendiente.activo) {
        Blanco* b = _pendiente.blanco.get();
        return _hacia(b ? en_suelo(b) : _pendiente.punto, false);
    }
    if (_hay_destino) return _hacia(_destino, true);
    return {0.0, 0.0};
}

bool JugadorLocal::_probar_pendiente() {
    if (!_pendiente.activo) return false;
    Blanco* b = _pendiente.blanco.get();
    const Punto apunta = b && b->vivo ? en_suelo(b) : _pendiente.punto;
    if (largo(apunta - Punto{sx, sz}) > _alcance(_pendiente.slot)) return false;
    const std::string slot = _pendiente.slot;
    if (!_enviar_cast(slot, apunta, b)) return false;
    _pendiente = LanzamientoPendiente{};
    return true;
}

// ---- Casts ----

void JugadorLocal::lanzar(std::string_view slot, Punto punto, Blanco* blanco) {
    if (!finito(punto)) {
        engine::log_warning(
            "[JugadorLocal] Lanzamiento a un punto que no es un número; se ignora.");
        return;
    }
    if (const std::string base = item(slot); !base.empty()) {
        usar_item(base);
        return;
    }
    const Dictionary h = _hab(slot);
    const std::string forma = rec::text(h, "forma");
    if (forma == "salto") {
        if (blanco && blanco->vivo) punto = en_suelo(blanco);
        _saltar(slot, punto);
        return;
    }
    if (marcado(h, "mueve")) {
        _pendiente =
            LanzamientoPendiente{true, std::string(slot), punto,
                                 blanco ? engine::Weak<Blanco>(blanco) : engine::Weak<Blanco>()};
        _hay_destino = false;
        _probar_pendiente();
        return;
    }
    if (!vivo || zona_segura || !esta_listo(slot)) return;
    _pendiente = LanzamientoPendiente{};
    _hablar = {};
    _recoger = {};
    const Punto pos{sx, sz};
    if (blanco && blanco->vivo) {
        punto = en_suelo(blanco);
        if (largo(punto - pos) > _alcance(slot)) blanco = nullptr;
    } else {
        blanco = nullptr;
    }
    if (forma == "area_punto" || (forma == "zona" && rec::text(h, "donde") != "propia")) {
        const double tope = rec::real(h, "alcance", 10.0) * 0.98;
        const Punto d = punto - pos;
        const double l = largo(d);
        if (l > tope) punto = pos + d * (tope / l);
    }
    _enviar_cast(slot, punto, blanco);
}

bool JugadorLocal::_enviar_cast(std::string_view slot, Punto punto, Blanco* blanco) {
    const std::string clave = habilidad(slot);
    if (!vivo || zona_segura || clave.empty() || !esta_listo(slot)) return false;
    // A bar that names a skill the zone record does not hold (an old bar after a respec) would
    // send casts the server can only refuse.
    if (!habilidades.get(clave, Variant()).is_dictionary()) {
        if (_sin_habilidad.insert(clave).second)
            engine::log_warning(engine::vformat(
                "[JugadorLocal] La barra nombra la habilidad desconocida \"%s\"; no se lanza.",
                engine::escape_controls(clave)));
        return false;
    }
    const Dictionary h = rec::map(habilidades, clave);
    const std::string forma = rec::text(h, "forma");
    const int64_t t = ahora();
    auto previo = listo.find(clave);
    _listo_previo[clave] = previo == listo.end() ? 0 : previo->second;
    listo[clave] = t + int64_t(std::max(0.0, rec::real(h, "cd", 0.5)) * 1000.0);
    const double dx = punto.x - sx, dz = punto.y - sz;
    if (std::abs(dx) + std::abs(dz) > 0.01) yaw = Movimiento::rumbo(dx, dz, yaw);
    enviar(Protocol::CAST, Dictionary{{"slot", std::string(slot)},
                                      {"target", blanco ? blanco->eid : int64_t(0)},
                                      {"point", Array{punto.x, punto.y}}});
    _hay_destino = false;
    const bool mejora = forma == "buff";
    _bloqueo_hasta = t + int64_t((mejora ? PLANTAR_MEJORA : PLANTAR) * 1000.0 + 0.5);
    if (cuerpo && !(mejora && CuerpoTablas::clip_habilidad(clave, "").empty()))
        cuerpo->atacar(clave);
    lanzado.emit(std::string(slot), clave, punto);
    return true;
}

void JugadorLocal::lanzamiento_rechazado(std::string_view slot, std::string_view motivo,
                                         double queda) {
    const std::string clave = habilidad(slot);
    if (clave.empty()) return;
    if (motivo == "cooldown") {
        const double s = std::isfinite(queda) ? std::max(0.0, queda) : 0.0;
        listo[clave] = ahora() + int64_t(s * 1000.0 + 0.5);
        return;
    }
    auto previo = _listo_previo.find(clave);
    listo[clave] = previo == _listo_previo.end() ? 0 : previo->second;
    // Undoing the cooldown makes the attack ready again at once: without a pause the target
    // intent would send a cast every tick for as long as the server refuses it.
    if (clave == habilidad(slot_ataque())) {
        _espera_ataque = _espera_ataque == 0 ? ESPERA_ATAQUE_MIN
                                             : std::min(_espera_ataque * 2, ESPERA_ATAQUE_MAX);
        _ataque_pausado_hasta = ahora() + _espera_ataque;
    }
}

void JugadorLocal::lanzamiento_aceptado() {
    _espera_ataque = 0;
    _ataque_pausado_hasta = 0;
}

void JugadorLocal::usar_item(std::string_view base) {
    if (base != POCION || !vivo) return;
    auto it = listo.find("potion");
    if (it != listo.end() && ahora() < it->second) return;
    if (cantidad(base) <= 0) return;
    enviar(Protocol::POTION, Dictionary());
    item_usado.emit(std::string(base));
}

void JugadorLocal::morir() {
    vivo = false;
    _arco = Arco{};
    _limpiar_intentos();
    if (cuerpo) cuerpo->estado("morir");
}

void JugadorLocal::revivir() {
    vivo = true;
    if (cuerpo) cuerpo->estado("revivir");
}

}  // namespace tolvane
