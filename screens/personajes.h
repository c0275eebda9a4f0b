#pragma once
// Personajes: the character screen. It lists the account's characters as Session keeps them,
// creates and deletes characters, and enters the world: loading screen first, then char_enter,
// then on enter_zone the held messages, the zone's preload and the world scene. It never keeps
// its own copy of the list: every char_list redraws it from Session.

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variant.h"
#include "engine/gui/control.h"
#include "engine/scene/flow.h"

namespace engine {
class BoxContainer;
class Button;
class DragArea;
class GridContainer;
class Label;
class LineEdit;
class VBoxContainer;
}  // namespace engine

namespace tolvane {

class Personajes : public engine::Control {
public:
    static constexpr const char* ESCENA = "scenes/ui/Personajes";
    static constexpr const char* LOGIN = "scenes/ui/Login";
    static constexpr const char* MUNDO = "scenes/world/World";
    static constexpr const char* TITULO = "Tolvane World";
    static constexpr const char* MUSICA = "menu";
    static constexpr double SHOT_DELAY = 4.0;
    static constexpr int MAX_NOMBRE = 20;
    static constexpr int MIN_NOMBRE = 3;
    // Letters shown of a name from the server (a character's or a zone's); longer ones are cut.
    static constexpr int MAX_MOSTRADO = 24;
    static constexpr size_t AUTO_USUARIO = 12;  // letters of the user name in --auto's names

    static constexpr const char* TXT_CERRAR = "Cerrar sesión";
    static constexpr const char* TXT_TUS = "Tus personajes";
    static constexpr const char* TXT_NIVEL = "%s  ·  nivel %d";
    static constexpr const char* TXT_BORRAR_PJ = "Borrar personaje";
    static constexpr const char* TXT_NUEVO = "+   Nuevo personaje";
    static constexpr const char* TXT_MAXIMO = "Máximo de personajes (%d)";
    static constexpr const char* TXT_JUGAR = "Jugar";
    static constexpr const char* TXT_ELIGE_CLASE = "Elige tu clase";
    static constexpr const char* TXT_HOMBRE = "Hombre";
    static constexpr const char* TXT_MUJER = "Mujer";
    static constexpr const char* TXT_NOMBRE = "Nombre del personaje";
    static constexpr const char* TXT_CREAR = "Crear y jugar";
    static constexpr const char* TXT_VOLVER = "Volver a mis personajes";
    static constexpr const char* TXT_ELIGE_PJ = "Elige un personaje.";
    static constexpr const char* TXT_ENTRANDO = "Entrando en el mundo…";
    static constexpr const char* TXT_NOMBRE_CORTO = "Escribe un nombre (3-20 letras).";
    static constexpr const char* TXT_CREANDO = "Creando a %s…";
    static constexpr const char* TXT_PREGUNTA_BORRAR =
        "¿Seguro que quieres borrar a %s (%s, nivel %d)?\nSe pierde todo lo que lleva. No se "
        "puede deshacer.";
    static constexpr const char* TXT_BORRAR = "Borrar";
    static constexpr const char* TXT_CANCELAR = "Cancelar";
    static constexpr const char* TXT_ERROR = "Error: ";
    static constexpr const char* TXT_SIN_ZONA = "El servidor no envió la zona.";
    static constexpr const char* TXT_SIN_CONEXION = "Se perdió la conexión con el servidor.";

    // Reason of char_error → status text (Spanish source, shown through t()).
    static constexpr auto ERRORES = std::to_array<std::pair<const char*, const char*>>({
        {"bad_name", "Nombre: 3-20 letras, puede llevar un espacio o guion."},
        {"name_taken", "Este nombre ya se encuentra en uso."},
        {"bad_class", "Clase no válida."},
        {"too_many", "Ya tienes el máximo de personajes."},
        {"not_found", "Ese personaje no existe."},
        {"busy", "Ya estás dentro del mundo."},
    });
    // The untranslated status text of a reason; "" for a reason outside the table.
    static std::string texto_error(const std::string& razon);

    // Sizes: touch first, desktop second.
    struct Medidas {
        float alto_tarjeta;
        float alto_clase;
        float alto_jugar;
        float alto_crear;
        int fuente;         // 0: the theme's
        float ancho_lista;  // least width of the list view's panel
        int fuente_linea;   // the cards' level lines, the role lines and the name field; 0: fuente
    };
    static constexpr Medidas MEDIDAS_MOVIL{84.0f, 196.0f, 72.0f, 72.0f, 22, 400.0f, 18};
    static constexpr Medidas MEDIDAS_ESCRITORIO{72.0f, 150.0f, 60.0f, 58.0f, 0, 380.0f, 0};
    static constexpr float LADO_VISTA = 260.0f;
    static constexpr float BARRA_TARJETA = 6.0f;
    static constexpr float SOMBRA_ARRIBA = 0.55f;
    static constexpr float SOMBRA_ABAJO = 0.6f;
    static constexpr float SOMBRA_DESDE = 0.25f;
    static constexpr float SOMBRA_HASTA = 0.7f;
    static constexpr engine::Color ROJO_CLARO{1.0f, 0.62f, 0.55f};
    // Text on the selected (gold) card: the name, and how far the class colour goes towards it.
    static constexpr engine::Color TEXTO_ELEGIDA{0.2f, 0.12f, 0.05f};
    static constexpr float OSCURECER_ELEGIDA = 0.6f;

    // What the backdrop's figure shows, kept here too so the screen can be checked without
    // the backdrop.
    struct Figura {
        std::string clase;
        engine::Dictionary equipo;
        int genero = 0;
    };

    Personajes();

    static void registrar();

    // --- read by tests and the window pictures --------------------------------------------------
    int64_t seleccionado() const { return _seleccionado; }
    bool crear_activo() const { return _crear_activo; }
    bool crear_por_vacio() const { return _crear_por_vacio; }
    const std::string& creando() const { return _creando; }
    const std::string& clase() const { return _clase; }
    int genero() const { return _genero; }
    const Figura& figura() const { return _figura; }
    // Giros of the preview, summed (the backdrop turns its figure by them).
    double giro() const { return _giro; }
    bool movil() const { return _movil; }
    engine::Label* estado() const { return _estado; }
    engine::Label* usuario() const { return _usuario; }
    engine::Label* nombre() const { return _nombre; }
    engine::Label* sub() const { return _sub; }
    engine::Button* nuevo() const { return _btn_nuevo; }
    engine::Button* jugar() const { return _btn_jugar; }
    engine::Button* crear() const { return _btn_crear; }
    engine::Button* volver() const { return _btn_volver; }
    engine::Button* cerrar() const { return _btn_cerrar; }
    engine::LineEdit* campo() const { return _campo; }
    const std::vector<engine::Button*>& generos() const { return _btn_generos; }
    // In the order of Session::personajes, without entries that lack an id of their own.
    const std::vector<engine::Button*>& tarjetas() const { return _tarjetas_pj; }
    const std::vector<engine::Button*>& papeleras() const { return _papeleras; }
    // In the order of Session::clases.
    const std::vector<std::pair<std::string, engine::Button*>>& tarjetas_clase() const {
        return _tarjetas;
    }
    engine::Control* vista_lista() const { return _lista; }
    engine::Control* vista_crear() const { return _crear_col; }
    engine::Control* descripcion() const { return _derecha; }

    // --- what the controls do
    // ----------------------------------------------------------------------
    void seleccionar(int64_t id);
    void elegir_clase(const std::string& clave);
    void elegir_genero(int genero);
    void mostrar_crear(bool crear);
    void abrir_crear();
    void entrar();
    void crear_personaje();
    void borrar(int64_t id);
    void cerrar_sesion();

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void _construir();
    void _opciones();
    void _refrescar();
    void _tarjetas_personajes();
    void _clases();
    void _on_error(const std::string& razon);
    void _on_enter_zone(const engine::Dictionary& d);
    void _on_perdida();
    void _poner_estado(const std::string& texto);
    void _mostrar_figura(const std::string& clase, const engine::Dictionary& equipo, int genero);
    engine::Dictionary _personaje(int64_t id) const;
    // The list's entries that can be shown: maps with an id of their own (warns of the rest).
    std::vector<engine::Dictionary> _validos() const;
    engine::Flow _entrar(int64_t id, std::string nombre);
    engine::Flow _entrada(engine::Dictionary d);
    engine::Flow _reseleccionar();

    int64_t _seleccionado = 0;
    bool _crear_activo = false;
    bool _crear_por_vacio = false;
    std::string _creando;
    std::string _clase;
    int _genero = 0;
    bool _auto_enviado = false;
    bool _movil = false;
    // From "Jugar" until the world scene or a refusal: a lost connection then uncovers the screen.
    bool _entrando = false;
    Figura _figura;
    double _giro = 0.0;

    std::vector<std::pair<std::string, engine::Button*>> _tarjetas;
    std::vector<engine::Button*> _tarjetas_pj;
    std::vector<engine::Button*> _papeleras;
    std::vector<int64_t> _ids;  // of the cards, in their order
    std::vector<engine::Button*> _btn_generos;
    engine::Label* _estado = nullptr;
    engine::Label* _usuario = nullptr;
    engine::Label* _titulo_panel = nullptr;
    engine::Label* _nombre = nullptr;
    engine::Label* _sub = nullptr;
    engine::Label* _clase_nombre = nullptr;
    engine::Label* _clase_rol = nullptr;
    engine::Label* _clase_texto = nullptr;
    engine::Button* _btn_nuevo = nullptr;
    engine::Button* _btn_jugar = nullptr;
    engine::Button* _btn_crear = nullptr;
    engine::Button* _btn_volver = nullptr;
    engine::Button* _btn_cerrar = nullptr;
    engine::LineEdit* _campo = nullptr;
    engine::VBoxContainer* _columna_tarjetas = nullptr;
    engine::GridContainer* _rejilla = nullptr;
    engine::Control* _lista = nullptr;
    engine::Control* _crear_col = nullptr;
    engine::Control* _derecha = nullptr;
    engine::Control* _fila_generos = nullptr;
    engine::DragArea* _vista = nullptr;
};

}  // namespace tolvane
