#pragma once
// GameConfig: the first service to start. Fixed constants, the client's own command-line options,
// the server and update addresses, the packaged build description, the player's settings in
// "ajustes.cfg", the input actions and the interface scale.

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/service.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace tolvane {

class GameConfig : public engine::Node, public Service<GameConfig> {
public:
    static constexpr double RECONNECT_DELAY = 2.0;
    static constexpr int RECONNECT_MAX_ATTEMPTS = 5;
    static constexpr double HEARTBEAT_INTERVAL = 10.0;
    static constexpr bool DEBUG_NET = false;
    static constexpr int INPUT_HZ = 60;
    static constexpr double RETARDO_INTERPOLACION = 75.0;
    static constexpr double ESCALA_UI_MOVIL = 1.45;
    static constexpr auto TAMANOS_UI = std::to_array({0.86, 1.0, 1.15});
    static constexpr const char* CONFIG_FILE = "config.json";
    static constexpr const char* ARCHIVO_SERVIDOR = "user://servidor.json";
    static constexpr const char* ARCHIVO_AJUSTES = "user://ajustes.cfg";
    static constexpr const char* SERVER_URL = "ws://127.0.0.1:27010";
    static constexpr int PUERTO_DESARROLLO = 27010;
    static constexpr int PUERTO_ACTUALIZACIONES = 27011;
    // The names of the client's own options that every build reads.
    static constexpr auto OPCIONES = std::to_array<const char*>({
        "servidor",
        "actualizaciones",
        "idioma",
        "escala-ui",
        "tactil",
        "sin-tope",
        "actualizar",
    });
    // The options that drive the client for a developer or a script (sign in, type, click,
    // take pictures); "conectar" opens the connection without the screens (the end-to-end
    // tests). A release build reads none of them: whoever starts it must not be able to sign in
    // or act in someone's name from a command line or a shortcut.
    static constexpr auto OPCIONES_DESARROLLO = std::to_array<const char*>({
        "diag-sonido",
        "diag-vecinos",
        "camdist",
        "postal",
        "escribir",
        "user",
        "auto",
        "clase",
        "quieto",
        "shot",
        "shot-delay",
        "rafaga",
        "rafaga-paso",
        "diag",
        "perf",
        "demo-salto",
        "demo-fx",
        "cambiar",
        "picar",
        "arrastrar",
        "arrastrar-objeto",
        "abrir",
        "hablar",
        "lfg",
        "aceptar-grupo",
        "viajar",
        "mapa",
        "lanzar",
        "ir",
        "ir-tras",
        "andar",
        "toques",
        "invitar",
        "aceptar",
        "libro",
        "inv",
        "portal",
        "tocar-minimapa",
        "mundo",
        "menu",
        "cazar",
        "equipar",
        "herrero-refinar",
        "herrero-arma",
        "aceptar-mision",
        "conectar",
    });

    // Class key → display name (translated by its readers) and description, in display order.
    static constexpr auto NOMBRE_CLASE = std::to_array<std::pair<const char*, const char*>>({
        {"guardian", "Guerrero"},
        {"tirador", "Tirador"},
        {"arcanista", "Arcanista"},
        {"clerigo", "Clérigo"},
    });
    static constexpr auto DESCRIPCION_CLASE = std::to_array<std::pair<const char*, const char*>>({
        {"guardian", "Cuerpo a cuerpo y mucha vida. Aguanta en primera línea y golpea en área."},
        {"tirador", "A distancia con rifle o arco. Rápido, frágil, letal desde lejos."},
        {"arcanista",
         "Magia de área: meteoros, novas y rayos. La que más daño hace… si la protegen."},
        {"clerigo",
         "Apoyo: golpea con maza y luz sagrada, cura al grupo y lo bendice. Imprescindible en "
         "mazmorra."},
    });
    // The Spanish name of a class key, or the key itself when unknown.
    static std::string nombre_clase(const std::string& clave);
    static std::string descripcion_clase(const std::string& clave);

    // The production server: a deployment setting (CMake TOLVANE_PRODUCTION_SERVER).
    static std::string server_url_produccion();

    // Player settings, stored by guardar_ajustes.
    int tamano_ui = 1;
    bool mostrar_fps = false;
    double volumen_musica = 0.55;
    double volumen_efectos = 0.8;
    std::string idioma;
    bool mostrar_mejoras = false;
    bool mostrar_perjuicios = false;
    bool chat_oculto = false;
    bool confirmar_portales = true;

    GameConfig();

    // The client's own option --<clave>: "1" when bare, the text after "=", or "" when absent
    // (always "" for a development option in a release build).
    std::string arg(const std::string& clave) const;
    // A development build: one not configured with TOLVANE_PRODUCCION (the "produccion" feature).
    static bool desarrollo();
    static bool es_opcion_desarrollo(const std::string& clave);
    bool es_movil() const;

    std::string server_url();
    void elegir_servidor(const std::string& url);
    std::string actualizaciones_url();
    // The packaged version.json, or {"version": "?", "build": 0, "base": 0}.
    engine::Dictionary version();

    void cargar_ajustes();
    // False (with a warning) when the file could not be written; the old file stays.
    bool guardar_ajustes();
    void aplicar_escala();
    // The interface scale that aplicar_escala applies.
    double escala_ui() const;

protected:
    void _ready() override;

private:
    // Warns once for each option after "--" that the client does not read.
    static void _avisar_opciones_desconocidas();
    void _registrar_acciones();
    void _vigilar_vsync();
    static std::string _idioma_del_sistema();

    std::optional<std::string> _server_url_cache;
    std::optional<engine::Dictionary> _version_cache;
};

}  // namespace tolvane
