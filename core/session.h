#pragma once
// Session: what the client knows of the signed-in account and the play session (account, stored
// login token, characters, the zone record, waystones, group finder). Its handlers go on
// GameClient right after the connection's own and stay for the whole run; changes are signalled.

#include <cstdint>
#include <string>

#include "core/service.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace tolvane {

class Session : public engine::Node, public Service<Session> {
public:
    // The login token of the last account, owner-only; never logged.
    static constexpr const char* ARCHIVO = "user://sesion.cfg";
    static constexpr int MAX_PERSONAJES = 4;

    Session();

    // What the server's records said; only the handlers (and olvidar, poner_piedras) change it.
    bool autenticada() const { return _autenticada; }
    int64_t account_id() const { return _account_id; }
    const std::string& username() const { return _username; }
    const engine::Array& personajes() const { return _personajes; }
    const engine::Array& clases() const { return _clases; }
    const engine::Dictionary& iniciales() const { return _iniciales; }
    int64_t max_personajes() const { return _max_personajes; }
    // Shared with every reader: changes made to it in place are the stored record's.
    const engine::Dictionary& zona() const { return _zona; }
    const engine::Dictionary& piedras() const { return _piedras; }
    const engine::Dictionary& lfg() const { return _lfg; }
    // When the last lfg record came (Clock::ticks_msec).
    int64_t lfg_ms() const { return _lfg_ms; }

    engine::Signal<> personajes_cambiados;
    engine::Signal<std::string> error_personaje;
    engine::Signal<bool> piedras_cambiadas;
    engine::Signal<> lfg_cambiado;

    // The stored token when the server we connect to issued it; "" when another server did, or
    // the file is missing, unreadable or holds none. A clone pointed at by the settings must not
    // get a token another server gave us.
    std::string token() const;
    // Stored with the address of the server we connect to, which issued it. False (with a
    // warning that never shows the token) when the file could not be written.
    bool guardar_token(const std::string& t);
    void olvidar();
    void poner_piedras(const engine::Dictionary& d);
    bool conoce_piedra(const std::string& id) const;

protected:
    void _ready() override;

private:
    void _on_auth_ok(const engine::Dictionary& data);
    void _on_char_list(const engine::Dictionary& data);
    void _on_char_error(const engine::Dictionary& data);
    void _on_enter_zone(const engine::Dictionary& data);
    void _on_waystones(const engine::Dictionary& data);
    void _on_lfg(const engine::Dictionary& data);
    // After an automatic reconnection the server no longer knows who we are.
    void _on_welcome(const engine::Dictionary& data);
    void _on_auth_error(const engine::Dictionary& data);

    static engine::Dictionary _lfg_inicial();

    bool _autenticada = false;
    int64_t _account_id = 0;
    std::string _username;
    engine::Array _personajes;
    engine::Array _clases;
    engine::Dictionary _iniciales;
    int64_t _max_personajes = MAX_PERSONAJES;
    engine::Dictionary _zona;
    engine::Dictionary _piedras;
    engine::Dictionary _lfg;
    int64_t _lfg_ms = 0;
    // A login_token of our own is waiting for its answer.
    bool _token_enviado = false;
};

}  // namespace tolvane
