#include "core/game_client.h"

#include <iterator>

#include "core/game_config.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/net/web_socket.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

using engine::Array;
using engine::Bytes;
using engine::Dictionary;
using engine::Variant;
using engine::WebSocket;
namespace record = engine::record;

namespace {

// The payload as DEBUG_NET prints it: secrets never reach the log.
Variant enmascarado(const Variant& v) {
    if (const Dictionary* d = v.as_dictionary()) {
        Dictionary out;
        for (const auto& [clave, valor] : *d) {
            const std::string* k = clave.as_string();
            bool secreto = k && (*k == "token" || *k == "password");
            out.set(clave, secreto ? Variant("***") : enmascarado(valor));
        }
        return out;
    }
    if (const Array* a = v.as_array()) {
        Array out;
        for (const Variant& item : a->data()) out.push_back(enmascarado(item));
        return out;
    }
    return v;
}

}  // namespace

GameClient::GameClient() : _debug_net(GameConfig::DEBUG_NET) {
    set_name("GameClient");
    // The connection lives on while the game is paused, and its handlers run before any scene's
    // work of the same frame.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_process_priority(-1000);
    set_physics_process(false);
    set_process_input(false);
    set_process_unhandled_input(false);
    // Registered before anyone else can, so they run first for their events.
    on(Protocol::WELCOME, this, &GameClient::_on_welcome);
    on(Protocol::REJECTED, this, &GameClient::_on_rejected);
}

GameClient::~GameClient() = default;

// ---------------------------------------------------------------- connection

void GameClient::connect_to_server() {
    _reconnect_attempts = 0;
    _reconnect_timer = 0.0;
    _estado = Estado::ABRIENDO;
    _esperando = 0.0;
    _open();
}

void GameClient::disconnect_from_server() {
    if (_socket) _socket->close();
    _estado = Estado::CERRADA;
    _reconnect_timer = 0.0;
}

void GameClient::_open() {
    _socket = std::make_unique<WebSocket>();
    _intento = true;
    _socket->set_inbound_buffer_size(INBOUND_BUFFER);
    _socket->set_max_queued_packets(MAX_QUEUED);
    const std::string destino = url();
    const int error = _socket->connect_to_url(destino);
    if (error != WebSocket::CONNECT_OK) {
        engine::log_warning(engine::vformat(
            "[GameClient] No se pudo conectar a %s (error %d); se reintentará.", destino, error));
        _estado = Estado::ESPERANDO;
        _poner_reloj();
    }
}

void GameClient::_poner_reloj() {
    _reconnect_timer = GameConfig::RECONNECT_DELAY;
    _reloj_puesto_en = _frame_actual();
}

uint64_t GameClient::_frame_actual() const {
    engine::SceneTree* tree = get_tree();
    return tree && tree->is_in_frame() ? tree->get_frame() : 0;
}

std::string GameClient::url() {
    GameConfig* config = GameConfig::get();
    return config ? config->server_url() : std::string(GameConfig::SERVER_URL);
}

MsgPack& GameClient::_codec() {
    if (MsgPack* codec = MsgPack::get()) return *codec;
    // Only without the service (a test of the connection alone).
    if (!_codec_propio) _codec_propio = std::make_unique<MsgPack>();
    return *_codec_propio;
}

void GameClient::send(const std::string& event, const Dictionary& data) {
    if (!is_online() || !_socket) return;
    Dictionary message{{"event", event}, {"data", data}};
    _socket->send(_codec().pack(message));
}

void GameClient::_process(double delta) {
    // No socket reads as a closed one: only CERRADA has none.
    WebSocket::State socket = WebSocket::STATE_CLOSED;
    if (_socket) {
        _socket->poll();
        socket = _socket->get_ready_state();
    }
    switch (_estado) {
        case Estado::CERRADA:
            // Only an attempt left running by a refusal that came while offline (held messages
            // replayed) can open here, and the refusal stands.
            if (socket == WebSocket::STATE_OPEN) _abierta(Estado::RECHAZADA);
            break;
        case Estado::ABRIENDO:
            if (socket == WebSocket::STATE_CONNECTING) {
                // A server that takes the connection and does not answer holds this attempt
                // until the socket gives up on it: say so once, early.
                const bool antes = _esperando < AVISO_ESPERA;
                _esperando += delta;
                if (antes && _esperando >= AVISO_ESPERA) {
                    engine::log(engine::vformat(
                        "[GameClient] Sin respuesta de %s; se sigue esperando…", url()));
                }
            } else if (!_si_abrio() && socket == WebSocket::STATE_CLOSED) {
                // A server that refuses or drops the very first attempt: retry as after a loss.
                engine::log_warning(engine::vformat(
                    "[GameClient] No se pudo conectar a %s (error %d); se reintentará.", url(),
                    _socket->get_close_code()));
                _estado = Estado::ESPERANDO;
                _poner_reloj();
            }
            break;
        case Estado::ESPERANDO:
            _si_abrio();
            break;
        case Estado::ABIERTA:
        case Estado::RECHAZADA:
            if (socket == WebSocket::STATE_OPEN) {
                _vaciar_buzon();
                // Open time only, counted from the frame after the opening.
                if (is_online()) {
                    _heartbeat_timer += delta;
                    if (_heartbeat_timer >= GameConfig::HEARTBEAT_INTERVAL) {
                        _heartbeat_timer = 0.0;
                        send(Protocol::HEARTBEAT);
                    }
                }
            } else {
                // What came before the server's close is still its word: handled before the loss.
                _vaciar_buzon();
                if (socket == WebSocket::STATE_CLOSED && is_online()) _perdida();
            }
            break;
    }
    // Also in the frame that entered the cycle: the clock itself waits for the next one.
    if (_estado == Estado::ESPERANDO) _contar(delta);
}

void GameClient::_abierta(Estado estado) {
    _estado = estado;
    _intento = false;
    engine::log("[GameClient] Conectado.");
    connected.emit();
    _vaciar_buzon();
}

bool GameClient::_si_abrio() {
    const WebSocket::State socket = _socket ? _socket->get_ready_state() : WebSocket::STATE_CLOSED;
    if (socket == WebSocket::STATE_OPEN) {
        _abierta(Estado::ABIERTA);
        return true;
    }
    // Opened, spoke and closed within one poll (a refusal and its close): the opening and its
    // messages still count, then the loss. A socket lost earlier waits here too: not it.
    if (!_intento || !_socket->was_opened()) return false;
    _abierta(Estado::ABIERTA);
    if (socket == WebSocket::STATE_CLOSED && is_online()) _perdida();
    return true;
}

void GameClient::_perdida() {
    const bool volver = _estado == Estado::ABIERTA;
    _estado = volver ? Estado::ESPERANDO : Estado::CERRADA;
    if (volver) _reconnect_attempts = 0;
    engine::log(
        engine::vformat("[GameClient] Desconectado (código %d).", _socket->get_close_code()));
    disconnected.emit();
    // Unless a handler of the signal already moved the connection on.
    if (volver && _estado == Estado::ESPERANDO) _poner_reloj();
}

void GameClient::_contar(double delta) {
    if (_reconnect_timer <= 0.0) return;
    if (_reloj_puesto_en != 0 && _reloj_puesto_en == _frame_actual()) return;
    _reconnect_timer -= delta;
    if (_reconnect_timer > 0.0) return;
    if (_reconnect_attempts < GameConfig::RECONNECT_MAX_ATTEMPTS) {
        ++_reconnect_attempts;
        engine::log(engine::vformat("[GameClient] Reconectando (%d/%d)…", _reconnect_attempts,
                                    GameConfig::RECONNECT_MAX_ATTEMPTS));
        _reconnect_timer = GameConfig::RECONNECT_DELAY;
        _open();
    } else {
        engine::log("[GameClient] Sin reintentos.");
        _reconnect_timer = 0.0;
        _estado = Estado::CERRADA;
        // The last attempt had its time: nothing stays half-open behind an idle service.
        if (_socket) _socket->close();
        connection_failed.emit();
    }
}

// ---------------------------------------------------------------- dispatch

void GameClient::_vaciar_buzon() {
    // A handler may close the connection (a version mismatch): what is left was for it.
    while (_socket && is_online() && _socket->get_available_packet_count() > 0) {
        Bytes raw = _socket->get_packet();
        _repartir(raw);
    }
}

void GameClient::_repartir(const Bytes& raw) {
    if (_reteniendo) {
        _retenidos.push_back(raw);
        return;
    }
    Variant message = _codec().unpack(raw);
    const Dictionary* map = message.as_dictionary();
    if (!map) return;
    const std::string event = record::text(*map, "event");
    if (event.empty()) return;
    Variant data = map->get("data", Variant());
    const Dictionary payload = data.is_dictionary() ? data.to_dictionary() : Dictionary();

    if (_debug_net) {
        engine::log(
            engine::vformat("[GameClient] <- %s %s", engine::escape_controls(event),
                            engine::escape_controls(enmascarado(Variant(payload)).to_string())));
    }

    _observers.emit(event, payload);

    auto found = _handlers.find(event);
    if (found == _handlers.end()) return;
    const uint64_t start = _registrar ? engine::Clock::ticks_usec() : 0;
    found->second.emit(payload);
    if (_registrar) {
        const int64_t usec = int64_t(engine::Clock::ticks_usec() - start);
        _registro.push_back(usec >= REGISTRO_LARGO_USEC
                                ? engine::vformat("%s(%.0fms)", event, double(usec) / 1000.0)
                                : event);
    }
}

void GameClient::retener() {
    _reteniendo = true;
}

void GameClient::soltar() {
    _reteniendo = false;
    std::vector<Bytes> replay;
    replay.swap(_retenidos);
    for (size_t i = 0; i < replay.size(); ++i) {
        if (_reteniendo) {
            // A handler held again: the rest waits, in order, for the next soltar.
            _retenidos.insert(_retenidos.end(), std::make_move_iterator(replay.begin() + i),
                              std::make_move_iterator(replay.end()));
            return;
        }
        _repartir(replay[i]);
    }
}

// ---------------------------------------------------------------- registry

void GameClient::on(const std::string& event, Handler handler) {
    _handlers[event].connect(std::move(handler));
}

void GameClient::off(const std::string& event, const Handler& handler) {
    auto found = _handlers.find(event);
    if (found != _handlers.end()) found->second.disconnect(handler);
}

void GameClient::off_all(const engine::Object* objeto) {
    for (auto& [event, handlers] : _handlers) handlers.disconnect_all(objeto);
}

void GameClient::observe(Observer observer) {
    _observers.connect(std::move(observer));
}

size_t GameClient::handler_count(const std::string& event) const {
    auto found = _handlers.find(event);
    return found == _handlers.end() ? 0 : found->second.connection_count();
}

// ---------------------------------------------------------------- own handlers

void GameClient::_on_welcome(const Dictionary& data) {
    _client_id = record::integer(data, "id", -1);
    _server_name = record::text(data, "server_name");
    const int64_t protocol = record::integer(data, "protocol", -1);
    if (protocol != Protocol::VERSION) {
        engine::log_warning(
            engine::vformat("[GameClient] Protocolo incompatible: servidor=%d, cliente=%d",
                            protocol, Protocol::VERSION));
        if (_socket) _socket->close();
        _estado = Estado::CERRADA;
        connection_rejected.emit("version_mismatch");
        return;
    }
    engine::log(engine::vformat("[GameClient] Conectado a '%s' (protocolo v%d, id %d).",
                                engine::escape_controls(_server_name), protocol, _client_id));
}

void GameClient::_on_rejected(const Dictionary& data) {
    const std::string reason = record::text(data, "reason", "rejected");
    engine::log_warning(engine::vformat("[GameClient] El servidor rechazó la conexión: %s",
                                        engine::escape_controls(reason)));
    _estado = is_online() ? Estado::RECHAZADA : Estado::CERRADA;
    connection_rejected.emit(reason);
}

}  // namespace tolvane
