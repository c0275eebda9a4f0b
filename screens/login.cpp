#include "screens/login.h"

#include <memory>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/center_container.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

using engine::Dictionary;

namespace {

std::string sin_espacios(const std::string& s) {
    const char* blancos = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blancos);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blancos) - a + 1);
}

}  // namespace

Login::Login() : engine::Control("Login") {}

void Login::registrar() {
    engine::SceneRegistry::register_scene(ESCENA, [] { return std::make_unique<Login>(); });
}

void Login::_enter_tree() {
    if (!_estado) _construir();
    GameClient* client = GameClient::get();
    if (!client) return;
    client->on(Protocol::WELCOME, this, &Login::_on_welcome);
    client->on(Protocol::AUTH_OK, this, &Login::_on_auth_ok);
    client->on(Protocol::AUTH_ERROR, this, &Login::_on_auth_error);
    client->connection_rejected.connect(
        this, [this](const std::string& razon) { _poner_estado(t(TXT_RECHAZADA) + razon); });
    client->connection_failed.connect(this, [this] { _poner_estado(t(TXT_SIN_CONEXION)); });

    GameConfig* config = GameConfig::get();
    _poner_estado(engine::vformat(t(TXT_CONECTANDO), config ? config->server_url() : ""));
    // Back from another screen, or reloaded: the connection is already there.
    if (client->is_online())
        _bienvenida();
    else
        client->connect_to_server();
}

void Login::_exit_tree() {
    if (GameClient* client = GameClient::get()) {
        client->off_all(this);
        client->connection_rejected.disconnect_all(this);
        client->connection_failed.disconnect_all(this);
    }
}

void Login::_construir() {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    Estilo* estilo = Estilo::get();

    auto* centro = add_child<engine::CenterContainer>();
    centro->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    centro->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* panel = centro->add_child<engine::PanelContainer>();
    if (estilo) panel->add_theme_stylebox_override("panel", estilo->ventana());
    auto* columna = panel->add_child<engine::VBoxContainer>();
    columna->set_custom_minimum_size({ANCHO_PANEL, 0.0f});
    columna->add_theme_constant_override("separation", SEPARACION);

    auto* titulo = columna->add_child<engine::Label>(TITULO);  // a name, not translated
    titulo->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    titulo->add_theme_font_size_override("font_size", 40);
    if (estilo) {
        titulo->add_theme_color_override("font_color", Estilo::ORO_CLARO);
        if (estilo->fuente_titulo) titulo->add_theme_font_override("font", estilo->fuente_titulo);
    }

    _usuario = columna->add_child<engine::LineEdit>();
    _usuario->set_placeholder(t(TXT_USUARIO));
    _clave = columna->add_child<engine::LineEdit>();
    _clave->set_placeholder(t(TXT_CLAVE));
    _clave->set_secret(true);
    _clave->text_submitted.connect(this, [this](const std::string&) { _enviar(); });

    _btn_entrar = columna->add_child<engine::Button>(t(TXT_ENTRAR));
    _btn_entrar->set_custom_minimum_size({0.0f, 52.0f});
    if (estilo) estilo->principal(_btn_entrar);
    _btn_entrar->pressed.connect(this, [this] { _enviar(); });

    _estado = columna->add_child<engine::Label>();
    _estado->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _estado->set_autowrap_mode(engine::AUTOWRAP_WORD);
    _estado->set_modulate({1.0f, 1.0f, 1.0f, OPACIDAD_ESTADO});

    GameConfig* config = GameConfig::get();
    const Dictionary v = config ? config->version() : Dictionary();
    _pie = add_child<engine::Label>(engine::vformat(
        "v%s · build %d", v.get("version", "?").to_string(), engine::record::integer(v, "build")));
    _pie->set_anchors_preset(PRESET_BOTTOM_RIGHT);
    _pie->set_offset(SIDE_LEFT, -ESQUINA_PIE_X);
    _pie->set_offset(SIDE_TOP, -ESQUINA_PIE_Y);
    _pie->set_offset(SIDE_RIGHT, 0.0f);
    _pie->set_offset(SIDE_BOTTOM, 0.0f);
    _pie->set_modulate({1.0f, 1.0f, 1.0f, OPACIDAD_PIE});
    _pie->set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void Login::_on_welcome(const Dictionary&) {
    _bienvenida();
}

void Login::_bienvenida() {
    GameClient* client = GameClient::get();
    // The connection's own welcome handler, which runs first, may have refused the server: the
    // status keeps the refusal.
    if (!client || !client->is_online()) return;
    _poner_estado(t(TXT_CONECTADO));
    Session* session = Session::get();
    const std::string token = session ? session->token() : "";
    if (token.empty()) return;  // waits for the user
    _poner_estado(t(TXT_SESION_GUARDADA));
    client->send(Protocol::LOGIN_TOKEN, Dictionary{{"token", token}});
}

void Login::_on_auth_ok(const Dictionary&) {
    if (engine::SceneTree* tree = get_tree()) tree->change_scene(PERSONAJES);
}

void Login::_on_auth_error(const Dictionary& data) {
    // The whole screen maps each reason to its own text; until then the code is shown as sent.
    _poner_estado(t(TXT_ERROR) + engine::record::text(data, "reason"));
}

void Login::_enviar() {
    // Nothing is checked here: the server's answer says what is wrong.
    if (GameClient* client = GameClient::get())
        client->send(Protocol::LOGIN, Dictionary{{"username", sin_espacios(_usuario->get_text())},
                                                 {"password", _clave->get_text()},
                                                 // kept, so the next start signs in by token
                                                 {"remember", true}});
    _poner_estado(TXT_ESPERA);
}

void Login::_poner_estado(const std::string& texto) {
    if (_estado) _estado->set_text(texto);
}

}  // namespace tolvane
