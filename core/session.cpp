#include "core/session.h"

#include "core/game_client.h"
#include "core/protocol.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/config_file.h"

namespace tolvane {

using engine::Array;
using engine::Dictionary;
using engine::Variant;

namespace {

constexpr const char* SECCION = "cuenta";
constexpr const char* CLAVE = "token";
// The address of the server that issued the token.
constexpr const char* CLAVE_SERVIDOR = "servidor";

// A payload value of the wanted kind; a missing key gives the default silently, a wrong kind
// gives it with a warning.
Variant leer(const Dictionary& data, const char* evento, const char* clave, Variant::Type tipo,
             const Variant& def) {
    const Variant* v = data.find(clave);
    if (!v || v->is_nil()) return def;
    if (v->type() != tipo) {
        engine::log_warning(engine::vformat(
            "[Session] %s: \"%s\" no tiene el tipo esperado; se ignora.", evento, clave));
        return def;
    }
    return *v;
}

}  // namespace

Session::Session() : _lfg(_lfg_inicial()) {
    set_name("Session");
}

Dictionary Session::_lfg_inicial() {
    return Dictionary{{"state", "idle"}};
}

void Session::_ready() {
    GameClient* client = GameClient::get();
    if (!client) {
        engine::log_warning("[Session] No hay GameClient: la sesión no recibirá eventos.");
        return;
    }
    client->on(Protocol::AUTH_OK, this, &Session::_on_auth_ok);
    client->on(Protocol::CHAR_LIST, this, &Session::_on_char_list);
    client->on(Protocol::CHAR_ERROR, this, &Session::_on_char_error);
    client->on(Protocol::ENTER_ZONE, this, &Session::_on_enter_zone);
    client->on(Protocol::WAYSTONES, this, &Session::_on_waystones);
    client->on(Protocol::LFG, this, &Session::_on_lfg);
    client->on(Protocol::WELCOME, this, &Session::_on_welcome);
    client->on(Protocol::AUTH_ERROR, this, &Session::_on_auth_error);
}

// ---------------------------------------------------------------- token file

std::string Session::token() const {
    engine::ConfigFile file;
    if (!file.load(ARCHIVO)) return "";
    // A file from before tokens carried their server has no address: such a token belongs to no
    // server and is never sent. It stays in the file (owner-only, as before) until the next
    // login or sign-out writes the file anew; reading never rewrites it.
    Variant servidor = file.get_value(SECCION, CLAVE_SERVIDOR, "");
    if (!servidor.is_string() || servidor.as_string()->empty() ||
        *servidor.as_string() != GameClient::url())
        return "";
    Variant t = file.get_value(SECCION, CLAVE, "");
    return t.is_string() ? *t.as_string() : "";
}

bool Session::guardar_token(const std::string& t) {
    engine::ConfigFile file;
    file.set_value(SECCION, CLAVE, t);
    file.set_value(SECCION, CLAVE_SERVIDOR, GameClient::url());
    // Created owner-only before the token is written, and swapped in whole.
    return file.save(ARCHIVO, engine::WriteOptions{.owner_only = true});
}

void Session::olvidar() {
    guardar_token("");
    _autenticada = false;
    _personajes = Array();
    _zona = Dictionary();
    _token_enviado = false;
}

// ---------------------------------------------------------------- waystones

void Session::poner_piedras(const Dictionary& d) {
    _piedras = d;
    Variant abrir = d.get("open", false);
    piedras_cambiadas.emit(abrir.is_bool() && abrir.to_bool());
}

bool Session::conoce_piedra(const std::string& id) const {
    Variant lista = _piedras.get("list", Variant());
    const Array* entradas = lista.as_array();
    if (!entradas) return false;
    for (const Variant& entrada : entradas->data()) {
        const Dictionary* e = entrada.as_dictionary();
        if (!e) continue;
        const Variant* suya = e->find("id");
        if (!suya || suya->to_string() != id) continue;
        Variant conocida = e->get("known", false);
        return conocida.is_bool() && conocida.to_bool();
    }
    return false;
}

// ---------------------------------------------------------------- handlers

void Session::_on_auth_ok(const Dictionary& data) {
    _autenticada = true;
    _token_enviado = false;
    _account_id = leer(data, "auth_ok", "account_id", Variant::INT, int64_t(0)).to_int();
    _username = leer(data, "auth_ok", "username", Variant::STRING, "").to_string();
    if (const Variant* t = data.find(CLAVE)) {
        guardar_token(t->is_string() ? *t->as_string() : t->is_nil() ? "" : t->to_string());
    }
}

void Session::_on_char_list(const Dictionary& data) {
    _lfg = _lfg_inicial();
    _personajes = leer(data, "char_list", "chars", Variant::ARRAY, Array()).to_array();
    _clases = leer(data, "char_list", "classes", Variant::ARRAY, Array()).to_array();
    _iniciales =
        leer(data, "char_list", "starter", Variant::DICTIONARY, Dictionary()).to_dictionary();
    _max_personajes =
        leer(data, "char_list", "max", Variant::INT, int64_t(MAX_PERSONAJES)).to_int();
    personajes_cambiados.emit();
}

void Session::_on_char_error(const Dictionary& data) {
    error_personaje.emit(leer(data, "char_error", "reason", Variant::STRING, "").to_string());
}

void Session::_on_enter_zone(const Dictionary& data) {
    _zona = data;
}

void Session::_on_waystones(const Dictionary& data) {
    poner_piedras(data);
}

void Session::_on_lfg(const Dictionary& data) {
    _lfg = data;
    _lfg_ms = int64_t(engine::Clock::ticks_msec());
    lfg_cambiado.emit();
}

void Session::_on_welcome(const Dictionary&) {
    GameClient* client = GameClient::get();
    if (!_autenticada || !client || !client->reconectada() || !client->is_online()) return;
    const std::string t = token();
    if (t.empty()) {
        olvidar();
        return;
    }
    _token_enviado = true;
    client->send(Protocol::LOGIN_TOKEN, Dictionary{{"token", t}});
}

void Session::_on_auth_error(const Dictionary&) {
    // Only our own token after a reconnection: the login screen answers for its own requests.
    if (_token_enviado) olvidar();
}

}  // namespace tolvane
