#pragma once
// Actualizacion: the boot flow's update work and the state the boot screen shows. Started under
// the boot screen, it applies a stored newer code pack, asks the update service for the signed
// manifest, downloads and applies a newer code pack and the resource groups the build lacks,
// mounts them and switches to the scene that follows, which the program names. The screen only
// draws what it reads here (status line, bar, button, footer) whenever `cambiado` fires, and
// forwards its button.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/net/http_request.h"
#include "engine/scene/flow.h"
#include "engine/scene/node.h"
#include "engine/scene/task.h"

namespace tolvane {

class Actualizacion : public engine::Node {
public:
    static constexpr const char* CODIGO = "codigo";
    static constexpr auto GRUPOS =
        std::to_array<const char*>({"criaturas", "equipo", "personajes", "mundo"});
    static constexpr const char* PAQUETE_VALIDO = R"(^(windows|android)/[a-z]+-[0-9a-f]{16}\.pck$)";
    static constexpr const char* CARPETA = "user://actualizacion/";
    static constexpr const char* ESTADO = "user://actualizacion/actual.json";
    static constexpr const char* ESTADO_GRUPOS = "user://actualizacion/grupos.json";
    static constexpr int64_t TROZO = 8 * 1024 * 1024;
    static constexpr int REINTENTOS = 5;
    static constexpr double TIEMPO_LIMITE = 30.0;
    static constexpr double PAUSA_AVISO = 1.5;
    // Answers longer than these are not a manifest or a signature.
    static constexpr int64_t LIMITE_MANIFIESTO = 4 * 1024 * 1024;
    static constexpr int64_t LIMITE_FIRMA = 64 * 1024;
    // Restarted in this order after a code pack is mounted in place (phones).
    static constexpr auto SERVICIOS_NUCLEO =
        std::to_array<const char*>({"GameConfig", "Protocol", "MsgPack", "GameClient", "Session"});

    static constexpr const char* TXT_BUSCANDO = "Buscando actualizaciones…";
    static constexpr const char* TXT_SIN_FIRMA =
        "La actualización no está firmada correctamente: se juega con esta versión.";
    static constexpr const char* TXT_NO_VALIDA =
        "La actualización no es válida: se juega con esta versión.";
    static constexpr const char* TXT_VERSION_COMPLETA =
        "Hay una versión nueva (%s) que hay que instalar completa.\nDescárgala de nuevo para "
        "seguir jugando.";
    static constexpr const char* TXT_DESCARGANDO_VERSION = "Descargando la versión %s…";
    static constexpr const char* TXT_DESCARGANDO_RECURSOS = "Descargando los recursos del juego…";
    static constexpr const char* TXT_PROGRESO = "Descargando… %.0f / %.0f MB";
    static constexpr const char* TXT_COMPROBANDO = "Comprobando…";
    static constexpr const char* TXT_DESCARGA_FALLO =
        "La descarga falló: se juega con esta versión.";
    static constexpr const char* TXT_CORTADA = "La descarga se cortó.";
    static constexpr const char* TXT_APLICANDO = "Aplicando la actualización…";
    static constexpr const char* TXT_FALTAN =
        "Faltan recursos del juego y no se pudieron descargar.\nComprueba tu conexión a internet "
        "y vuelve a intentarlo.";
    static constexpr const char* TXT_REINTENTAR = "Reintentar";
    static constexpr const char* TXT_DESCARGAR_NUEVA = "Descargar la versión nueva";
    // Log lines (never shown) when the boot stops for missing resources; %s = the group.
    static constexpr const char* LOG_SIN_PAQUETE =
        "[Arranque] Faltan recursos del juego: el grupo %s no tiene un paquete descargado.";
    static constexpr const char* LOG_NO_MONTA =
        "[Arranque] Faltan recursos del juego: el paquete del grupo %s no se pudo montar.";

    enum class Fase {
        INICIO,
        COMPROBANDO,
        DESCARGANDO,
        VERIFICANDO,
        AVISO,
        REINICIANDO,
        MOVIL_ANTIGUO,
        FALTAN_RECURSOS,
        HECHO,
    };
    enum class Boton { NINGUNO, REINTENTAR, DESCARGAR_VERSION };

    Actualizacion();

    // What the screen shows; texts already translated.
    Fase fase() const { return _fase; }
    const std::string& estado() const { return _estado; }
    bool barra_visible() const { return _barra_visible; }
    double barra() const { return _barra; }  // 0 to 100
    Boton boton() const { return _boton; }
    std::string texto_boton() const;
    const std::string& pie() const { return _pie; }
    engine::Signal<> cambiado;

    // The button: "Reintentar" builds the boot screen anew; in the old-phone case it opens the
    // download page in the browser.
    void pulsar_boton();
    // The update address with its final "actualizaciones/" replaced by "descargar/".
    std::string pagina_descarga() const;

    static bool valida(const engine::Bytes& datos, const std::string& firma_b64);

    // Starts the new process on a desktop restart (the process id, or -1). Tests put their own.
    std::function<int(const std::vector<std::string>&)> lanzar;
    // Per request, body included.
    double tiempo_limite = TIEMPO_LIMITE;
    // The scene to switch to when the flow is done; with none, the flow stays where it is.
    std::string siguiente;

    // How to build each core service again after a code pack is mounted in place.
    using Fabrica = std::function<std::unique_ptr<engine::Node>()>;
    static void registrar_servicio(const std::string& nombre, Fabrica crear);
    static void olvidar_servicios();

protected:
    void _ready() override;
    void _process(double delta) override;

    // The steps of the flow, in the order they run.
    engine::Flow _flujo();
    engine::Task<bool> _aplicar_descargada(engine::Dictionary local);
    engine::Task<void> _consultar();
    engine::Task<bool> _bajar(std::string ruta, std::string destino, int64_t tamano,
                              std::string sha);
    bool _aplicar(const std::string& pck, int64_t build);
    engine::Task<void> _recursos(engine::Dictionary paquetes);
    void _cargar_grupos(engine::Dictionary estado);
    engine::Task<void> _sin_servidor(std::string aviso);
    void _falta_recursos(const std::string& grupo, const char* causa);
    void _seguir();

    engine::Task<std::optional<engine::HttpResponse>> _pedir(std::string url, int64_t limite);
    engine::Task<engine::HttpResponse> _solicitar(std::string url,
                                                  std::vector<std::string> cabeceras);

    static bool _validos(const engine::Dictionary& paquetes);
    static std::string _cargado(const std::string& grupo);
    static void _limpiar(const std::string& prefijo, const std::vector<std::string>& conservar);
    static engine::Dictionary _leer(const std::string& ruta);
    static bool _guardar(const std::string& ruta, const engine::Dictionary& d);
    static std::string _sha256(const std::string& ruta);
    // A path read back from a state file, only when it lies inside CARPETA; "" otherwise.
    static std::string _ruta_guardada(const engine::Variant& v);
    // CARPETA followed by the file name of a manifest "pck".
    static std::string _destino(const std::string& pck);
    // Mounts a pack once per program run (a boot screen built anew finds it mounted).
    static bool _montar(const std::string& ruta, bool reemplaza);
    // Started again into a code pack (--main-pack).
    static bool _reiniciado();
    static std::string _plataforma();
    static bool _es_movil();
    std::string _url_base() const;
    void _reiniciar_servicios();
    void _poner(Fase fase, const std::string& estado);
    // The bar and the progress line while a download runs.
    void _pie_descarga();

    std::unique_ptr<engine::HttpRequest> _http;
    int64_t _hecho = 0;
    int64_t _total = 0;
    bool _bajando = false;
    int64_t _parte_actual = 0;
    engine::Bytes _manifiesto_bytes;
    bool _lanzamiento_fallido = false;

    Fase _fase = Fase::INICIO;
    std::string _estado;
    bool _barra_visible = false;
    double _barra = 0.0;
    Boton _boton = Boton::NINGUNO;
    std::string _pie;
};

}  // namespace tolvane
