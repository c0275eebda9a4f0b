#pragma once
// Login: the login screen, as far as the start of the program needs it. It builds its form,
// opens the connection (or, when it is already open, acts as on the server's welcome), signs in
// with the stored token or the typed name and password, shows the server's answers and goes on
// to the character screen on auth_ok.

#include <string>

#include "engine/core/variant.h"
#include "engine/gui/control.h"

namespace engine {
class Button;
class Label;
class LineEdit;
}  // namespace engine

namespace tolvane {

class Login : public engine::Control {
public:
    static constexpr const char* ESCENA = "scenes/ui/Login";
    static constexpr const char* PERSONAJES = "scenes/ui/Personajes";
    static constexpr const char* TITULO = "Tolvane World";
    static constexpr const char* TXT_USUARIO = "Usuario";
    static constexpr const char* TXT_CLAVE = "Contraseña";
    static constexpr const char* TXT_ENTRAR = "Entrar";
    static constexpr const char* TXT_CONECTANDO = "Conectando a %s…";
    static constexpr const char* TXT_CONECTADO = "Conectado.";
    static constexpr const char* TXT_SESION_GUARDADA = "Entrando con la sesión guardada…";
    static constexpr const char* TXT_ESPERA = "…";
    static constexpr const char* TXT_RECHAZADA = "Conexión rechazada: ";
    static constexpr const char* TXT_SIN_CONEXION = "No se pudo conectar al servidor.";
    static constexpr const char* TXT_ERROR = "Error: ";
    static constexpr float ANCHO_PANEL = 380.0f;
    static constexpr int SEPARACION = 10;
    static constexpr float OPACIDAD_ESTADO = 0.7f;
    // The footer's top-left corner, from the window's bottom-right one.
    static constexpr float ESQUINA_PIE_X = 200.0f;
    static constexpr float ESQUINA_PIE_Y = 32.0f;
    static constexpr float OPACIDAD_PIE = 0.4f;

    Login();

    // Registers the screen under ESCENA.
    static void registrar();

    engine::LineEdit* usuario() const { return _usuario; }
    engine::LineEdit* clave() const { return _clave; }
    engine::Button* entrar() const { return _btn_entrar; }
    engine::Label* estado() const { return _estado; }
    engine::Label* pie() const { return _pie; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void _construir();
    void _on_welcome(const engine::Dictionary& data);
    void _on_auth_ok(const engine::Dictionary& data);
    void _on_auth_error(const engine::Dictionary& data);
    void _bienvenida();
    void _enviar();
    void _poner_estado(const std::string& texto);

    engine::LineEdit* _usuario = nullptr;
    engine::LineEdit* _clave = nullptr;
    engine::Button* _btn_entrar = nullptr;
    engine::Label* _estado = nullptr;
    engine::Label* _pie = nullptr;
};

}  // namespace tolvane
