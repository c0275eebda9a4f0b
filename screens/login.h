#pragma once
// Login: the login and registration screen. It builds its form in code, opens the connection (or,
// when it is already open, acts as on the server's welcome), signs in with the stored token or
// the typed name and password, registers accounts, switches the language and the server, shows
// the server's answers and goes on to the character screen on auth_ok.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variant.h"
#include "engine/gui/control.h"

namespace engine {
class Button;
class CheckBox;
class Label;
class LineEdit;
}  // namespace engine

namespace tolvane {

class Login : public engine::Control {
public:
    static constexpr const char* ESCENA = "scenes/ui/Login";
    static constexpr const char* PERSONAJES = "scenes/ui/Personajes";
    static constexpr const char* TITULO = "Tolvane World";
    static constexpr const char* MUSICA = "menu";
    static constexpr const char* TXT_USUARIO = "Usuario";
    static constexpr const char* TXT_CLAVE = "Contraseña";
    static constexpr const char* TXT_CORREO = "Correo";
    static constexpr const char* TXT_TERMINOS = "Acepto los términos y la privacidad";
    static constexpr const char* TXT_RECORDAR = "Recordar sesión en este equipo";
    static constexpr const char* TXT_ENTRAR = "Entrar";
    static constexpr const char* TXT_CREAR = "Crear cuenta";
    static constexpr const char* TXT_A_REGISTRO = "Crear cuenta nueva";
    static constexpr const char* TXT_A_LOGIN = "Ya tengo cuenta";
    static constexpr const char* TXT_SERVIDOR = "Servidor…";
    static constexpr const char* TXT_CONECTANDO = "Conectando a %s…";
    static constexpr const char* TXT_CONECTADO = "Conectado.";
    static constexpr const char* TXT_SESION_GUARDADA = "Entrando con la sesión guardada…";
    static constexpr const char* TXT_ESPERA = "…";
    static constexpr const char* TXT_RECHAZADA = "Conexión rechazada: ";
    static constexpr const char* TXT_SIN_CONEXION = "No se pudo conectar al servidor.";
    static constexpr const char* TXT_ERROR = "Error: ";
    static constexpr const char* TXT_SESION_INICIADA = "Sesión iniciada como %s.";
    // The server chooser.
    static constexpr const char* TXT_TITULO_SERVIDOR = "Servidor";
    static constexpr const char* TXT_AYUDA_SERVIDOR =
        "IP o dirección del servidor (vacío = el de siempre).";
    static constexpr const char* TXT_EJEMPLO = "Ejemplo en casa: ";
    static constexpr const char* TXT_PISTA_SERVIDOR = "wss://… o ";
    static constexpr const char* EJEMPLO_SERVIDOR = "192.168.1.20";
    static constexpr const char* TXT_CONECTAR = "Conectar";
    static constexpr const char* TXT_CANCELAR = "Cancelar";
    // Where --auto registers its accounts: a reserved name that never receives mail.
    static constexpr const char* DOMINIO_DESARROLLO = "dev.tolvane.test";
    // Seconds before the picture of --shot (with --quieto) when --shot-delay does not say.
    static constexpr double SHOT_DELAY = 3.0;

    // Reason of auth_error → status text (Spanish source, shown through t()).
    static constexpr auto ERRORES = std::to_array<std::pair<const char*, const char*>>({
        {"bad_credentials", "Usuario o contraseña incorrectos."},
        {"taken", "Ese usuario ya existe."},
        {"email_taken", "Ese correo ya tiene una cuenta."},
        {"bad_username", "Usuario: 3-32 letras, números o _."},
        {"bad_email", "Correo no válido."},
        {"weak_password", "La contraseña necesita al menos 8 caracteres."},
        {"long_password", "Contraseña demasiado larga."},
        {"terms_required", "Tienes que aceptar los términos."},
        {"rate_limited", "Demasiados intentos. Espera un poco."},
        {"banned", "Cuenta suspendida."},
        {"bad_token", "La sesión guardada caducó. Entra con tu contraseña."},
    });
    // The untranslated status text of a reason: its row, or "Error: " and the reason as sent.
    static std::string texto_error(const std::string& razon);

    // Sizes of the two layouts: touch first, desktop second.
    struct Medidas {
        int fuente;          // the panel's default font size (0: the theme's)
        float ancho;         // least width of the panel's content
        int margen;          // the panel's inner margins
        int separacion;      // between rows
        float alto_campo;    // least height of a text field (0: its own)
        float alto_entrar;   // the submit button
        int fuente_titulo;   // the title
        int fuente_botones;  // the language and server buttons
    };
    static constexpr Medidas MEDIDAS_MOVIL{22, 640.0f, 20, 8, 54.0f, 64.0f, 48, 18};
    static constexpr Medidas MEDIDAS_ESCRITORIO{0, 380.0f, 28, 10, 0.0f, 52.0f, 40, 13};
    static constexpr float OPACIDAD_ESTADO = 0.7f;
    // The footer's top-left corner, from the window's bottom-right one.
    static constexpr float ESQUINA_PIE_X = 200.0f;
    static constexpr float ESQUINA_PIE_Y = 32.0f;
    static constexpr float OPACIDAD_PIE = 0.4f;
    // Field limits well above what the server accepts, so that its refusals stay reachable
    // while a pasted page cannot fill the field.
    static constexpr int MAX_USUARIO = 64;
    static constexpr int MAX_CLAVE = 256;
    static constexpr int MAX_CORREO = 320;

    Login();

    // Registers the screen under ESCENA.
    static void registrar();

    engine::LineEdit* usuario() const { return _usuario; }
    engine::LineEdit* clave() const { return _clave; }
    engine::LineEdit* correo() const { return _correo; }
    engine::CheckBox* terminos() const { return _terminos; }
    engine::CheckBox* recordar() const { return _recordar; }
    engine::Button* entrar() const { return _btn_entrar; }
    engine::Button* cambiar() const { return _btn_cambiar; }
    engine::Button* servidor() const { return _btn_servidor; }
    // In the order of I18n::IDIOMAS.
    const std::vector<engine::Button*>& idiomas() const { return _btn_idiomas; }
    engine::Label* estado() const { return _estado; }
    engine::Label* pie() const { return _pie; }
    bool modo_registro() const { return _modo_registro; }
    bool movil() const { return _movil; }

    // What the buttons do.
    void enviar();
    void cambiar_modo();
    void elegir_idioma(const std::string& codigo);
    void abrir_servidor();
    // The server chooser's "Conectar" with the typed text.
    void conectar_a(const std::string& texto);

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void _construir();
    // --escribir, and --shot with --quieto.
    void _opciones();
    void _on_welcome(const engine::Dictionary& data);
    void _on_auth_ok(const engine::Dictionary& data);
    void _on_auth_error(const engine::Dictionary& data);
    void _bienvenida();
    void _mostrar_modo();
    void _poner_estado(const std::string& texto);

    engine::LineEdit* _usuario = nullptr;
    engine::LineEdit* _clave = nullptr;
    engine::LineEdit* _correo = nullptr;
    engine::CheckBox* _terminos = nullptr;
    engine::CheckBox* _recordar = nullptr;
    engine::Label* _estado = nullptr;
    bool _modo_registro = false;
    engine::Button* _btn_entrar = nullptr;
    engine::Button* _btn_cambiar = nullptr;
    engine::Button* _btn_servidor = nullptr;
    std::vector<engine::Button*> _btn_idiomas;
    engine::Label* _pie = nullptr;
    bool _movil = false;
};

}  // namespace tolvane
