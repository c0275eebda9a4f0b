/*
 * Turns one form into login or registration requests, and the server's events back into status
 * text or a change of scene. Entering the tree builds the widgets once, subscribes to GameClient
 * and then connects; when the client is already online it goes straight to _bienvenida, the step a
 * welcome event also leads to. From there the fields are filled from the start options, a stored
 * token is sent, or the form waits for the user. Typed logins and registrations all leave through
 * enviar, which reads the widgets at that moment, so callers fill the fields first. The flag
 * _modo_registro decides which fields show and which message goes out. Leaving the tree drops the
 * subscriptions but keeps the widgets.
 */
#include "screens/login.h"

#include <cctype>
#include <memory>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/session.h"
#include "core/sonido.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/center_container.h"
#include "engine/gui/check_box.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/scroll_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/theme.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "screens/captura.h"
#include "screens/fondo.h"
#include "screens/login_clave.h"

namespace tolvane {

using engine::Dictionary;

namespace {

// Trims blanks at both ends and keeps inner ones. For "  ana " the first non-blank is at 2 and the
// last at 4, so 4 - 2 + 1 = 3 characters are taken: "ana".
std::string sin_espacios(const std::string& s) {
    const char* blancos = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blancos);
    // Text of blanks only has no first character to start from; substr with npos would throw
    // std::out_of_range.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blancos) - a + 1);
}

// Works on its own copy. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char above 127 may have.
std::string mayusculas(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Read anew at each use, so it follows a change of server. Empty without a GameConfig.
std::string direccion_actual() {
    GameConfig* config = GameConfig::get();
    return config ? config->server_url() : "";
}

}  // namespace

// Compares by content, row by row. An empty result means the reason is not in ERRORES, and
// _on_auth_error relies on that to show the raw code instead.
std::string Login::texto_error(const std::string& razon) {
    for (const auto& [clave, texto] : ERRORES)
        if (razon == clave) return texto;
    return "";
}

Login::Login() : engine::Control("Login") {}

void Login::registrar() {
    engine::SceneRegistry::register_scene(ESCENA, [] { return std::make_unique<Login>(); });
}

// The widgets come first, because the subscriptions and the status line below write to them, and
// the subscriptions come before connecting, so that no answer finds the screen without a handler.
void Login::_enter_tree() {
    // _estado is null until _construir has run, so it tells a first entry from a return to the
    // tree. The start options are applied on the first entry only.
    if (!_estado) {
        _construir();
        _opciones();
    }
    // The live forest behind the form, without a figure.
    if (Fondo* fondo = Fondo::get()) {
        fondo->mostrar();
        // The backdrop outlives the screens, so a figure left by the character screen has to be
        // cleared here.
        fondo->personaje("");
    }
    if (Sonido* sonido = Sonido::get()) sonido->musica(MUSICA);
    GameClient* client = GameClient::get();
    if (!client) return;
    client->on(Protocol::WELCOME, this, &Login::_on_welcome);
    client->on(Protocol::AUTH_OK, this, &Login::_on_auth_ok);
    client->on(Protocol::AUTH_ERROR, this, &Login::_on_auth_error);
    client->connection_rejected.connect(
        this, [this](const std::string& razon) { _poner_estado(t(TXT_RECHAZADA) + razon); });
    client->connection_failed.connect(this, [this] { _poner_estado(t(TXT_SIN_CONEXION)); });

    // Written before the branch below: when the client is already online, _bienvenida replaces it
    // at once.
    _poner_estado(engine::vformat(t(TXT_CONECTANDO), direccion_actual()));
    // Back from the character screen, or reloaded after a language change: the connection is
    // already there and its welcome has come.
    if (client->is_online())
        _bienvenida();
    else
        client->connect_to_server();
}

// GameClient is not owned by the screen, and the callbacks registered in _enter_tree hold this.
// Removing them here also keeps a second entry from registering them twice.
void Login::_exit_tree() {
    if (GameClient* client = GameClient::get()) {
        client->off_all(this);
        client->connection_rejected.disconnect_all(this);
        client->connection_failed.disconnect_all(this);
    }
}

// Rows appear in the order they are added to the column. The closing _mostrar_modo needs the mail
// field, the terms box and both mode buttons, so it has to stay last.
void Login::_construir() {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    Estilo* estilo = Estilo::get();
    GameConfig* config = GameConfig::get();
    // Without a GameConfig the desktop sizes apply.
    _movil = config && config->es_movil();
    const Medidas& m = _movil ? MEDIDAS_MOVIL : MEDIDAS_ESCRITORIO;

    // A short window (a phone held sideways, a large interface scale) scrolls the form.
    auto* desplazar = add_child<engine::ScrollContainer>();
    desplazar->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // It ends above the version footer, which never covers a scrolled form.
    desplazar->set_offset(SIDE_BOTTOM, -ESQUINA_PIE_Y);
    desplazar->set_horizontal_scroll_mode(engine::ScrollContainer::SCROLL_MODE_DISABLED);
    auto* centro = desplazar->add_child<engine::CenterContainer>();
    // The centring container fills the scroll area in both directions, so a form that fits sits in
    // the middle of it.
    centro->set_h_size_flags(SIZE_EXPAND_FILL);
    centro->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* panel = centro->add_child<engine::PanelContainer>();
    // Touch sets 22 as the default font size for the whole panel; the desktop's 0 means no theme
    // is made and the inherited size stays.
    if (m.fuente > 0) {
        auto tema = engine::Theme::create();
        tema->default_font_size = m.fuente;
        panel->set_theme(tema);
    }
    if (estilo)
        panel->add_theme_stylebox_override(
            "panel", estilo->caja(Estilo::MADERA, Estilo::ORO_OSCURO, 2, 8, m.margen));
    auto* columna = panel->add_child<engine::VBoxContainer>();
    columna->set_custom_minimum_size({m.ancho, 0.0f});
    columna->add_theme_constant_override("separation", m.separacion);

    auto* titulo = columna->add_child<engine::Label>(TITULO);  // a name, not translated
    titulo->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    titulo->add_theme_font_size_override("font_size", m.fuente_titulo);
    titulo->add_theme_color_override("font_color", Estilo::ORO_CLARO);
    if (estilo && estilo->fuente_titulo)
        titulo->add_theme_font_override("font", estilo->fuente_titulo);

    // Captures by reference, which is fine only because it is called within this function; it must
    // not be kept in a callback.
    auto campo = [&](const char* pista, int maximo) {
        auto* c = columna->add_child<engine::LineEdit>();
        c->set_placeholder(t(pista));
        c->set_max_length(maximo);
        c->set_custom_minimum_size({0.0f, m.alto_campo});
        return c;
    };
    _usuario = campo(TXT_USUARIO, MAX_USUARIO);
    _clave = campo(TXT_CLAVE, MAX_CLAVE);
    _clave->set_secret(true);
    _clave->set_virtual_keyboard_type(engine::LineEdit::KEYBOARD_TYPE_PASSWORD);
    // Enter submits from the password field only; the name and mail fields have no such
    // connection.
    _clave->text_submitted.connect(this, [this](const std::string&) { enviar(); });
    _correo = campo(TXT_CORREO, MAX_CORREO);

    auto casilla = [&](const char* texto) {
        // Either branch makes a CheckBox, which is why the cast of what add_child returns is
        // valid. The column takes ownership and the screen keeps a plain pointer.
        std::unique_ptr<engine::CheckBox> c = estilo ? estilo->casilla_marcar(t(texto))
                                                     : std::make_unique<engine::CheckBox>(t(texto));
        return static_cast<engine::CheckBox*>(columna->add_child(std::move(c)));
    };
    _terminos = casilla(TXT_TERMINOS);
    _recordar = casilla(TXT_RECORDAR);
    _recordar->set_pressed_no_signal(true);

    _btn_entrar = columna->add_child<engine::Button>(t(TXT_ENTRAR));
    _btn_entrar->set_custom_minimum_size({0.0f, m.alto_entrar});
    if (estilo) estilo->principal(_btn_entrar);
    _btn_entrar->pressed.connect(this, [this] { enviar(); });

    _btn_cambiar = columna->add_child<engine::Button>(t(TXT_A_REGISTRO));
    _btn_cambiar->set_flat(true);
    _btn_cambiar->pressed.connect(this, [this] { cambiar_modo(); });

    auto* fila = columna->add_child<engine::HBoxContainer>();
    fila->set_alignment(engine::BoxContainer::ALIGNMENT_CENTER);
    const std::string actual = config ? config->idioma : "";
    for (const auto& [codigo, nombre] : I18n::IDIOMAS) {
        auto* b = fila->add_child<engine::Button>(mayusculas(codigo));
        b->set_tooltip_text(nombre);  // each language's own name, never translated
        // The language in use is the one button drawn raised; the others are flat.
        b->set_flat(codigo != actual);
        b->add_theme_font_size_override("font_size", m.fuente_botones);
        // The callback owns a copy of the code, since it runs long after the loop's names are
        // gone.
        b->pressed.connect(this, [this, c = std::string(codigo)] { elegir_idioma(c); });
        _btn_idiomas.push_back(b);
    }
    _btn_servidor = fila->add_child<engine::Button>(t(TXT_SERVIDOR));
    _btn_servidor->set_flat(true);
    _btn_servidor->add_theme_font_size_override("font_size", m.fuente_botones);
    _btn_servidor->pressed.connect(this, [this] { abrir_servidor(); });

    _estado = columna->add_child<engine::Label>();
    _estado->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _estado->set_autowrap_mode(engine::AUTOWRAP_WORD);
    _estado->set_modulate({1.0f, 1.0f, 1.0f, OPACIDAD_ESTADO});

    const Dictionary v = config ? config->version() : Dictionary();
    // Without version data the footer shows "v?" in place of a number.
    _pie = add_child<engine::Label>(engine::vformat(
        "v%s · build %d", v.get("version", "?").to_string(), engine::record::integer(v, "build")));
    // All sides are anchored to the bottom-right corner, so the offsets count back from it: in a
    // 1280 by 720 window the label spans 1080 to 1280 across and 688 to 720 down.
    _pie->set_anchors_preset(PRESET_BOTTOM_RIGHT);
    _pie->set_offset(SIDE_LEFT, -ESQUINA_PIE_X);
    _pie->set_offset(SIDE_TOP, -ESQUINA_PIE_Y);
    _pie->set_offset(SIDE_RIGHT, 0.0f);
    _pie->set_offset(SIDE_BOTTOM, 0.0f);
    _pie->set_modulate({1.0f, 1.0f, 1.0f, OPACIDAD_PIE});
    _pie->set_mouse_filter(MOUSE_FILTER_IGNORE);

    _mostrar_modo();
}

void Login::_opciones() {
    GameConfig* config = GameConfig::get();
    if (!config) return;
    const std::string escribir = config->arg("escribir");
    if (!escribir.empty()) {
        _usuario->grab_focus();
        _usuario->set_text(escribir);
        // Measured on the field's text rather than on the argument, so the caret fits what the
        // field kept.
        _usuario->set_caret_column(int(_usuario->get_text().size()));
    }
    captura::programar(*this, SHOT_DELAY, "Login");
}

// Makes the widgets follow _modo_registro. Hiding does not clear: a mail address typed before
// switching is still there on switching back.
void Login::_mostrar_modo() {
    _correo->set_visible(_modo_registro);
    _terminos->set_visible(_modo_registro);
    _btn_entrar->set_text(t(_modo_registro ? TXT_CREAR : TXT_ENTRAR));
    _btn_cambiar->set_text(t(_modo_registro ? TXT_A_LOGIN : TXT_A_REGISTRO));
}

void Login::cambiar_modo() {
    _modo_registro = !_modo_registro;
    _mostrar_modo();
}

void Login::_on_welcome(const Dictionary&) {
    _bienvenida();
}

// Tries the ways to sign in by priority: the name given with --user, then the stored token, then
// the user. It can run more than once in a session, for instance after a language reload while
// online.
void Login::_bienvenida() {
    GameClient* client = GameClient::get();
    // The connection's own welcome handler, which runs first, may have refused the server: the
    // status keeps the refusal and nobody signs in.
    if (!client || !client->is_online()) return;
    _poner_estado(t(TXT_CONECTADO));
    GameConfig* config = GameConfig::get();
    const std::string usuario = config ? config->arg("user") : "";
    if (!usuario.empty()) {
        _usuario->set_text(usuario);
        const std::string clave = LoginClave::leer();
        // Sent all the same, so the server's refusal shows; the log says what is missing.
        if (clave.empty())
            engine::log_warning(engine::vformat(
                "[Login] --user=%s sin clave de desarrollo: ni %s ni %s la dan; se envía vacía.",
                engine::escape_controls(usuario), LoginClave::VARIABLE, LoginClave::ARCHIVO));
        _clave->set_text(clave);
        // The fields are set just above because enviar takes its values from them. The return
        // keeps a stored token from being sent as well.
        enviar();
        return;
    }
    Session* session = Session::get();
    const std::string token = session ? session->token() : "";
    if (token.empty()) return;  // waits for the user
    _poner_estado(t(TXT_SESION_GUARDADA));
    client->send(Protocol::LOGIN_TOKEN, Dictionary{{"token", token}});
}

void Login::_on_auth_ok(const Dictionary& data) {
    engine::SceneTree* tree = get_tree();
    // A screen that is out of the tree has nowhere to go.
    if (!tree) return;
    if (engine::SceneRegistry::has(PERSONAJES)) {
        tree->change_scene(PERSONAJES);
        return;
    }
    // A build without the character screen stays here, signed in.
    _poner_estado(engine::vformat(t(TXT_SESION_INICIADA), engine::record::text(data, "username")));
}

void Login::_on_auth_error(const Dictionary& data) {
    const std::string razon = engine::record::text(data, "reason");
    // A refused token is never tried again: the next start waits for the password.
    if (razon == "bad_token")
        if (Session* session = Session::get()) session->olvidar();
    GameConfig* config = GameConfig::get();
    // Testing the mode stops a loop: the retry switches to registration, so a second
    // bad_credentials falls through to the status text. If the account did exist and only the
    // password was wrong, the registration's own refusal is what the user sees.
    if (razon == "bad_credentials" && !_modo_registro && config && !config->arg("auto").empty()) {
        // A development account that does not exist yet is made on the spot.
        cambiar_modo();
        _correo->set_text(sin_espacios(_usuario->get_text()) + "@" + DOMINIO_DESARROLLO);
        // enviar sends this box as "terms", so it has to be ticked before the call.
        _terminos->set_pressed_no_signal(true);
        enviar();
        return;
    }
    const std::string texto = texto_error(razon);
    // An unknown code is shown exactly as it came.
    _poner_estado(texto.empty() ? t(TXT_ERROR) + razon : t(texto));
}

// The name and the mail are trimmed, but the password goes exactly as typed, since a blank may
// belong to it.
void Login::enviar() {
    // Nothing is checked here and nothing is disabled: the server's answer says what is wrong.
    Dictionary d{{"username", sin_espacios(_usuario->get_text())},
                 {"password", _clave->get_text()},
                 {"remember", _recordar->is_pressed()}};
    // A plain login carries neither key, even when the hidden widgets hold values.
    if (_modo_registro) {
        d["email"] = sin_espacios(_correo->get_text());
        d["terms"] = _terminos->is_pressed();
    }
    if (GameClient* client = GameClient::get())
        client->send(_modo_registro ? Protocol::REGISTER : Protocol::LOGIN, d);
    // Stays until the next event writes a status. It has no words, so it skips t().
    _poner_estado(TXT_ESPERA);
}

// The language changes before the reload, because the new instance asks t() for its texts while it
// builds. Typed text and the chosen mode are not carried over; the connection is.
void Login::elegir_idioma(const std::string& codigo) {
    GameConfig* config = GameConfig::get();
    if (config && config->idioma == codigo) return;
    if (I18n* i18n = I18n::get()) i18n->cambiar(codigo);
    // Every text of the screen is set when it is built, so the new instance shows them anew.
    if (engine::SceneTree* tree = get_tree()) tree->reload_current_scene();
}

// The question opens with the current address filled in. Cancelling has an empty action, so the
// server stays as it was.
void Login::abrir_servidor() {
    Estilo* estilo = Estilo::get();
    if (!estilo) return;
    const std::string texto = t(TXT_AYUDA_SERVIDOR) + "\n" + t(TXT_EJEMPLO) + EJEMPLO_SERVIDOR;
    estilo->preguntar(
        t(TXT_TITULO_SERVIDOR), texto,
        {{t(TXT_CONECTAR),
          Estilo::Accion(this, [this](const engine::Variant& v) { conectar_a(v.to_string()); }),
          "principal"},
         {t(TXT_CANCELAR), {}, ""}},
        t(TXT_PISTA_SERVIDOR) + EJEMPLO_SERVIDOR, direccion_actual());
}

void Login::conectar_a(const std::string& texto) {
    GameConfig* config = GameConfig::get();
    GameClient* client = GameClient::get();
    if (!config || !client) return;
    // connect_to_server takes no address, so the choice is stored first. The status then shows
    // server_url(), the address as the configuration gives it, rather than the typed text.
    config->elegir_servidor(texto);
    // The old connection is closed before the new one is opened. The subscriptions stay in place,
    // so the new server's welcome reaches _on_welcome like the first.
    client->disconnect_from_server();
    _poner_estado(engine::vformat(t(TXT_CONECTANDO), config->server_url()));
    client->connect_to_server();
}

void Login::_poner_estado(const std::string& texto) {
    // Does nothing before the form is built.
    if (_estado) _estado->set_text(texto);
}

}  // namespace tolvane
