#pragma once
// GameClient: the one connection to the game server and the only way server events come in.
// Sends event messages, polls and dispatches incoming ones to handlers by event name every frame
// (also while paused), keeps the heartbeat, reconnects after a loss and can hold messages while a
// zone loads.
//
// Handlers of one event and the observers are engine::Signal lists, so they follow its rule: they
// run in the order they were registered, and the handlers of a message are those registered when
// its dispatch began: one registered meanwhile waits for the next message, and one removed
// meanwhile (its owner still alive) still gets this one.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/service.h"
#include "engine/core/callback.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace engine {
class WebSocket;
}

namespace tolvane {

class MsgPack;

class GameClient : public engine::Node, public Service<GameClient> {
public:
    // Every handler of one message gets the same payload map, not a copy.
    using Handler = engine::Callback<void(const engine::Dictionary&)>;
    using Observer = engine::Callback<void(const std::string&, const engine::Dictionary&)>;

    static constexpr size_t INBOUND_BUFFER = 2 * 1024 * 1024;
    static constexpr size_t MAX_QUEUED = 8192;
    // Dispatches at least this long get their time written into registro.
    static constexpr int64_t REGISTRO_LARGO_USEC = 2000;
    // Seconds connect_to_server's attempt may go unanswered before the log says it is waiting.
    static constexpr double AVISO_ESPERA = 5.0;

    GameClient();
    ~GameClient() override;

    void connect_to_server();
    // Closes on purpose: no disconnected signal and no reconnection follow.
    void disconnect_from_server();
    // Where the client connects: the settings' address, or the built-in one without settings.
    static std::string url();
    bool is_online() const { return _estado == Estado::ABIERTA || _estado == Estado::RECHAZADA; }
    // Dropped without a word unless the connection is online.
    void send(const std::string& event, const engine::Dictionary& data = engine::Dictionary());

    void on(const std::string& event, Handler handler);
    template <typename T>
    void on(const std::string& event, T* obj, void (T::*m)(const engine::Dictionary&)) {
        on(event, Handler(obj, m));
    }
    template <typename F>
    requires std::invocable<F, const engine::Dictionary&>
    void on(const std::string& event, const engine::Object* owner, F&& fn) {
        on(event, Handler(owner, std::forward<F>(fn)));
    }
    // Removes the first equal entry.
    void off(const std::string& event, const Handler& handler);
    template <typename T>
    void off(const std::string& event, T* obj, void (T::*m)(const engine::Dictionary&)) {
        off(event, Handler(obj, m));
    }
    // Every handler bound to objeto, under every event.
    void off_all(const engine::Object* objeto);
    void observe(Observer observer);
    // How many live handlers the event has.
    size_t handler_count(const std::string& event) const;

    void retener();
    void soltar();
    bool reteniendo() const { return _reteniendo; }

    // Whether the open connection was made by an automatic reconnection rather than by
    // connect_to_server: whoever was signed in on the lost one must sign in again.
    bool reconectada() const { return is_online() && _reconnect_attempts > 0; }

    engine::Signal<> connected;
    engine::Signal<> disconnected;
    engine::Signal<> connection_failed;
    engine::Signal<std::string> connection_rejected;

    // What the server's welcome said (-1 and "" until one came).
    int64_t client_id() const { return _client_id; }
    const std::string& server_name() const { return _server_name; }

    // While on, every dispatched event's name goes into registro(), with its time when long.
    void set_registrar(bool on) { _registrar = on; }
    const std::vector<std::string>& registro() const { return _registro; }
    void limpiar_registro() { _registro.clear(); }
    // Logs every inbound message ("token" and "password" values masked); GameConfig::DEBUG_NET.
    void set_debug_net(bool on) { _debug_net = on; }
    bool debug_net() const { return _debug_net; }

protected:
    void _process(double delta) override;

private:
    // Where the connection stands; _process moves it on in one switch. Holding messages is a
    // separate setting: it goes on in any of these.
    enum class Estado {
        CERRADA,    // offline, nothing pending: not started, closed on purpose, or given up
        ABRIENDO,   // connect_to_server's own attempt: a close before it opens starts the cycle
        ESPERANDO,  // the reconnection cycle: a delay runs, and an attempt may be under way
        ABIERTA,    // online: a loss starts the cycle
        RECHAZADA,  // online, but the server refused us: a loss is reported and not retried
    };

    void _open();
    void _abierta(Estado estado);
    void _perdida();
    // Whether the attempt under way has opened, handled even when its close came in the same
    // poll (its messages, then the loss).
    bool _si_abrio();
    void _contar(double delta);
    void _poner_reloj();
    uint64_t _frame_actual() const;
    void _vaciar_buzon();
    void _repartir(const engine::Bytes& raw);
    void _on_welcome(const engine::Dictionary& data);
    void _on_rejected(const engine::Dictionary& data);
    MsgPack& _codec();

    std::unique_ptr<engine::WebSocket> _socket;
    Estado _estado = Estado::CERRADA;
    // A socket of a new attempt that has not been seen open yet (the lost one stays until then).
    bool _intento = false;
    double _reconnect_timer = 0.0;
    // Attempts of the cycle since connect_to_server or the last loss; kept while the connection
    // they made is open.
    int _reconnect_attempts = 0;
    double _heartbeat_timer = 0.0;
    // Time connect_to_server's attempt has been connecting.
    double _esperando = 0.0;
    // The frame in which the reconnect clock was set: it starts counting in the next one, like
    // the engine's timers, so an attempt comes a whole delay after what armed it.
    uint64_t _reloj_puesto_en = 0;
    // Signals are not movable; the map's nodes never move, so a handler may register other
    // events while its own list is being called.
    std::unordered_map<std::string, engine::Signal<const engine::Dictionary&>> _handlers;
    engine::Signal<const std::string&, const engine::Dictionary&> _observers;
    int64_t _client_id = -1;
    std::string _server_name;
    bool _registrar = false;
    std::vector<std::string> _registro;
    bool _debug_net;
    bool _reteniendo = false;
    std::vector<engine::Bytes> _retenidos;
    std::unique_ptr<MsgPack> _codec_propio;
};

}  // namespace tolvane
