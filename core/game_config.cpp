/*
 * Decides how the client starts: reads command-line options, loads and stores the player's
 * settings, works out the server and update addresses, registers input actions and caps runaway
 * frame rates. The constructor gives only a first language; _ready then loads the settings before
 * applying the interface scale, which depends on them. Options read through arg come back empty
 * when they belong to development and the build is a release. The server address and the packaged
 * version are cached on first use, and elegir_servidor drops the cached address so that a new
 * choice is seen.
 */
#include "core/game_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/input/input_map.h"
#include "engine/io/config_file.h"
#include "engine/io/file_access.h"
#include "engine/io/json.h"
#include "engine/platform/display.h"
#include "engine/platform/engine.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"

#ifndef TOLVANE_PRODUCTION_SERVER
#ifdef TOLVANE_BUILD_PRODUCCION
#error "A release build needs its server address (TOLVANE_PRODUCTION_SERVER)"
#endif
// Only development builds get here (their tests ask for the "produccion" feature at run time).
#define TOLVANE_PRODUCTION_SERVER "wss://juego.tolvane.example/ws"
#endif

namespace tolvane {

using engine::Dictionary;
using engine::Variant;

namespace {

// The casts matter: std::isspace is undefined for a negative char, which the bytes of accented
// letters can be. In a blank text the first loop already reaches b, so the result is "".
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// A JSON file as an object, or nothing when it is missing (silently) or not an object (warning).
std::optional<Dictionary> leer_objeto(const std::string& ruta, bool avisar_si_falta) {
    bool ok = false;
    std::string texto = std::filesystem::path(ruta).is_absolute()
                            ? engine::FileAccess::read_text_absolute(ruta, &ok)
                            : engine::FileAccess::read_text(ruta, &ok);
    if (!ok) {
        if (avisar_si_falta) engine::log_warning(engine::vformat("[GameConfig] Falta %s.", ruta));
        return std::nullopt;
    }
    Variant v = engine::JSON::parse(texto);
    if (!v.is_dictionary()) {
        engine::log_warning(
            engine::vformat("[GameConfig] %s no es un objeto JSON válido; se ignora.", ruta));
        return std::nullopt;
    }
    return v.to_dictionary();
}

// The "server_url" of a JSON file when it is a non-empty text.
std::string url_de(const std::string& ruta) {
    auto obj = leer_objeto(ruta, false);
    if (!obj) return "";
    return engine::record::text(*obj, "server_url");
}

// The host of a bare address ("host", "host:port", "[v6]:port", with or without a path).
std::string host_de(const std::string& direccion) {
    std::string h = direccion.substr(0, direccion.find('/'));
    if (h.starts_with("[")) {
        size_t fin = h.find(']');
        // "[::1]:27010" has its bracket at 4, so the three characters from 1 give "::1". Without a
        // closing bracket, everything after the opening one is taken.
        return fin == std::string::npos ? h.substr(1) : h.substr(1, fin - 1);
    }
    // Exactly one colon means host:port. More than one means an IPv6 address without brackets,
    // which must stay whole.
    if (std::count(h.begin(), h.end(), ':') == 1) h = h.substr(0, h.find(':'));
    return h;
}

// Expects a host without port or brackets, as host_de returns it. Case is ignored, so "LocalHost"
// matches too.
bool es_loopback(const std::string& host) {
    std::string h = host;
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
    return h == "localhost" || h.starts_with("127.") || h == "::1";
}

}  // namespace

std::string GameConfig::nombre_clase(const std::string& clave) {
    for (const auto& [k, v] : NOMBRE_CLASE)
        if (clave == k) return v;
    return clave;
}

// Unlike nombre_clase, an unknown key gives "" here, so a raw key never passes for a description.
std::string GameConfig::descripcion_clase(const std::string& clave) {
    for (const auto& [k, v] : DESCRIPCION_CLASE)
        if (clave == k) return v;
    return "";
}

// Fixed when the program is compiled. server_url takes it only under the "produccion" feature and
// after every other source came up empty.
std::string GameConfig::server_url_produccion() {
    return TOLVANE_PRODUCTION_SERVER;
}

GameConfig::GameConfig() {
    set_name("GameConfig");
    // Must be set before cargar_ajustes runs: that call replaces it only when the settings file or
    // --idioma supplies a language.
    idioma = _idioma_del_sistema();
}

void GameConfig::_avisar_opciones_desconocidas() {
    for (const std::string& a : engine::OS::user_args()) {
        // For "--idioma=en" the "=" is at 8, so 6 characters from 2 give "idioma". Without "=",
        // find returns npos, and npos - 2 is still large enough to take the whole rest. An
        // argument without "--" becomes "", which matches no option and is warned about.
        const std::string nombre = a.starts_with("--") ? a.substr(2, a.find('=') - 2) : "";
        const bool conocida =
            std::find_if(OPCIONES.begin(), OPCIONES.end(),
                         [&](const char* o) { return nombre == o; }) != OPCIONES.end() ||
            (desarrollo() && es_opcion_desarrollo(nombre));
        if (!conocida)
            engine::log_warning(
                engine::vformat("[GameConfig] Opción desconocida: %s; se ignora.", a));
    }
}

namespace {

// The screen's refresh rate in Hz; 60 when it is unknown.
double frecuencia_de_pantalla() {
    auto* display = engine::Display::get();
    const double hz = display ? display->refresh_rate() : 0.0;
    return hz > 0.0 ? hz : 60.0;
}

}  // namespace

// cargar_ajustes has to come before aplicar_escala, because the scale is computed from tamano_ui;
// the other way round the stored size would not show at start.
void GameConfig::_ready() {
    _avisar_opciones_desconocidas();
    _registrar_acciones();
    cargar_ajustes();
    aplicar_escala();
    // With no screen nothing paces the frames: a headless run would spin until the check
    // below, so it starts with the cap that check would give.
    if (engine::Engine::is_headless() && arg("sin-tope").empty())
        engine::Engine::set_max_fps(int(std::lround(frecuencia_de_pantalla())));
    // The frame rate is measured two seconds from now instead of here, where no frames have run
    // yet to judge the vsync by.
    if (auto* tree = get_tree()) {
        auto timer = tree->create_timer(2.0);
        timer->timeout.connect(this, &GameConfig::_vigilar_vsync);
    }
}

bool GameConfig::desarrollo() {
    return !engine::OS::has_feature("produccion");
}

bool GameConfig::es_opcion_desarrollo(const std::string& clave) {
    return std::find_if(OPCIONES_DESARROLLO.begin(), OPCIONES_DESARROLLO.end(),
                        [&](const char* o) { return clave == o; }) != OPCIONES_DESARROLLO.end();
}

// The first matching argument wins. "--clave=" with nothing after it returns "", so callers cannot
// tell it from an absent option.
std::string GameConfig::arg(const std::string& clave) const {
    if (!desarrollo() && es_opcion_desarrollo(clave)) return "";
    const std::string exacta = "--" + clave;
    const std::string con_valor = exacta + "=";
    for (const std::string& a : engine::OS::user_args()) {
        if (a == exacta) return "1";
        if (a.starts_with(con_valor)) return a.substr(con_valor.size());
    }
    return "";
}

bool GameConfig::es_movil() const {
    // Whatever non-empty value counts, so "--tactil=0" turns the touch mode on as well.
    return engine::OS::has_feature("mobile") || !arg("tactil").empty();
}

// Sources in falling priority: --servidor, the address the player stored, the project's config
// file (editor only), the one beside the executable, and the built-in address. Each is tried only
// while url is still empty, so a blank "--servidor=" falls through to the next. The result is kept
// until elegir_servidor clears it.
std::string GameConfig::server_url() {
    if (_server_url_cache) return *_server_url_cache;
    std::string url;
    for (const std::string& a : engine::OS::user_args()) {
        if (a.starts_with("--servidor=")) {
            url = a.substr(11);
            break;
        }
    }
    if (url.empty()) url = url_de(ARCHIVO_SERVIDOR);
    if (url.empty() && engine::OS::has_feature("editor"))
        url = url_de(std::string("res://") + CONFIG_FILE);
    if (url.empty()) url = url_de((engine::OS::executable_dir() / CONFIG_FILE).string());
    if (url.empty())
        url = engine::OS::has_feature("produccion") ? server_url_produccion() : SERVER_URL;
    _server_url_cache = url;
    return url;
}

// Stores the player's choice as a full address, or forgets it when the entry is blank, which lets
// server_url fall through to its later sources. A --servidor option still outranks what is stored
// here.
void GameConfig::elegir_servidor(const std::string& entrada) {
    std::string url = trim(entrada);
    if (!url.empty() && !url.starts_with("ws://") && !url.starts_with("wss://")) {
        // A bare address travels in the clear only to this machine: the password and the token
        // must not cross a network unencrypted.
        if (es_loopback(host_de(url))) {
            url = "ws://" + url;
            if (url.find(':', 5) == std::string::npos)
                url += ":" + std::to_string(PUERTO_DESARROLLO);
        } else {
            url = "wss://" + url;
        }
    }
    if (url.empty()) {
        if (engine::FileAccess::exists(ARCHIVO_SERVIDOR) &&
            !engine::FileAccess::remove(ARCHIVO_SERVIDOR))
            engine::log_warning("[GameConfig] No se pudo borrar servidor.json.");
    } else {
        Dictionary d;
        d["server_url"] = url;
        if (!engine::FileAccess::write_text(ARCHIVO_SERVIDOR, engine::JSON::stringify(d)))
            engine::log_warning("[GameConfig] No se pudo guardar servidor.json.");
    }
    // Cleared even when the write failed, so the next server_url call reports what is really
    // stored.
    _server_url_cache.reset();
}

std::string GameConfig::actualizaciones_url() {
    for (const std::string& a : engine::OS::user_args())
        if (a.starts_with("--actualizaciones=")) return a.substr(18);
    std::string url = server_url();
    bool segura = url.starts_with("wss://");
    size_t inicio = url.find("://");
    std::string resto = inicio == std::string::npos ? url : url.substr(inicio + 3);
    std::string host = resto.substr(0, resto.find('/'));
    const std::string puerto_dev = ":" + std::to_string(PUERTO_DESARROLLO);
    if (host.ends_with(puerto_dev)) {
        host = host.substr(0, host.size() - puerto_dev.size()) + ":" +
               std::to_string(PUERTO_ACTUALIZACIONES);
        return "http://" + host + "/";
    }
    return std::string(segura ? "https://" : "http://") + host + "/actualizaciones/";
}

Dictionary GameConfig::version() {
    // A failed read is cached too, as the fallback values, so the missing-file warning comes once
    // and a file added later is not noticed during this run.
    if (!_version_cache) {
        Dictionary d;
        if (auto obj = leer_objeto("res://version.json", true)) d = *obj;
        // Readers rely on these three keys with these kinds.
        Variant v = d.get("version", "?");
        d["version"] = v.is_string() ? v : Variant(v.to_string());
        d["build"] = engine::record::integer(d, "build");
        d["base"] = engine::record::integer(d, "base");
        _version_cache = d;
    }
    return *_version_cache;
}

// ---------------------------------------------------------------- settings

namespace {
struct Clave {
    const char* seccion;
    const char* clave;
};
// Loading and saving share these pairs, so a key cannot be spelled one way when written and
// another when read.
constexpr Clave TAMANO{"interfaz", "tamano"}, FPS{"interfaz", "fps"}, MUSICA{"sonido", "musica"},
    EFECTOS{"sonido", "efectos"}, IDIOMA{"interfaz", "idioma"}, MEJORAS{"combate", "mejoras"},
    PERJUICIOS{"combate", "perjuicios"}, CHAT_OCULTO{"interfaz", "chat_oculto"},
    CONFIRMAR_PORTALES{"interfaz", "confirmar_portales"};

void aviso_tipo(const Clave& c, const Variant& v) {
    engine::log_warning(engine::vformat(
        "[GameConfig] ajustes.cfg: %s/%s tiene un valor no válido (%s); se usa el predeterminado.",
        c.seccion, c.clave, v.to_string()));
}

// A missing key leaves campo alone without a word; a value of another kind leaves it alone with a
// warning. The defaults therefore live only in the field initialisers.
void leer_bool(const engine::ConfigFile& cfg, const Clave& c, bool& campo) {
    if (!cfg.has_section_key(c.seccion, c.clave)) return;
    Variant v = cfg.get_value(c.seccion, c.clave, Variant());
    if (v.is_bool()) {
        campo = v.to_bool();
    } else {
        aviso_tipo(c, v);
    }
}

void leer_real(const engine::ConfigFile& cfg, const Clave& c, double& campo, double min,
               double max) {
    if (!cfg.has_section_key(c.seccion, c.clave)) return;
    Variant v = cfg.get_value(c.seccion, c.clave, Variant());
    // Finiteness is checked before clamping because std::clamp would let a NaN through. With the
    // limits 0 and 1 used for the volumes, 1.7 is stored as 1.0.
    if (v.is_number() && std::isfinite(v.to_float())) {
        campo = std::clamp(v.to_float(), min, max);
    } else {
        aviso_tipo(c, v);
    }
}
}  // namespace

void GameConfig::cargar_ajustes() {
    engine::ConfigFile cfg;
    if (engine::FileAccess::exists(ARCHIVO_AJUSTES) && cfg.load(ARCHIVO_AJUSTES)) {
        if (cfg.has_section_key(TAMANO.seccion, TAMANO.clave)) {
            Variant v = cfg.get_value(TAMANO.seccion, TAMANO.clave, Variant());
            if (v.is_int() || (v.is_float() && std::isfinite(v.to_float()))) {
                // tamano_ui is an index into TAMANOS_UI, so it is held to 0..2: a stored 7 becomes
                // 2, the largest size.
                tamano_ui = int(std::clamp<int64_t>(v.to_int(), 0, int64_t(TAMANOS_UI.size()) - 1));
            } else {
                aviso_tipo(TAMANO, v);
            }
        }
        leer_bool(cfg, FPS, mostrar_fps);
        leer_real(cfg, MUSICA, volumen_musica, 0.0, 1.0);
        leer_real(cfg, EFECTOS, volumen_efectos, 0.0, 1.0);
        if (cfg.has_section_key(IDIOMA.seccion, IDIOMA.clave)) {
            Variant v = cfg.get_value(IDIOMA.seccion, IDIOMA.clave, Variant());
            if (v.is_string()) {
                idioma = *v.as_string();
            } else {
                aviso_tipo(IDIOMA, v);
            }
        }
        leer_bool(cfg, MEJORAS, mostrar_mejoras);
        leer_bool(cfg, PERJUICIOS, mostrar_perjuicios);
        leer_bool(cfg, CHAT_OCULTO, chat_oculto);
        leer_bool(cfg, CONFIRMAR_PORTALES, confirmar_portales);
    }
    // Comes after the file so that the option wins over the stored language. It lands in the
    // ordinary field, so the next guardar_ajustes writes it to the file.
    std::string forzado = arg("idioma");
    if (forzado == "es" || forzado == "en") {
        idioma = forzado;
    } else if (!forzado.empty()) {
        engine::log_warning(engine::vformat(
            "[GameConfig] --idioma=%s no es \"es\" ni \"en\"; se ignora.", forzado));
    }
}

bool GameConfig::guardar_ajustes() {
    // Starts from an empty file object, not from the stored one: a key not set below disappears on
    // saving. A new setting needs a line here and another in cargar_ajustes.
    engine::ConfigFile cfg;
    cfg.set_value(TAMANO.seccion, TAMANO.clave, tamano_ui);
    cfg.set_value(FPS.seccion, FPS.clave, mostrar_fps);
    cfg.set_value(IDIOMA.seccion, IDIOMA.clave, idioma);
    cfg.set_value(CHAT_OCULTO.seccion, CHAT_OCULTO.clave, chat_oculto);
    cfg.set_value(CONFIRMAR_PORTALES.seccion, CONFIRMAR_PORTALES.clave, confirmar_portales);
    cfg.set_value(MUSICA.seccion, MUSICA.clave, volumen_musica);
    cfg.set_value(EFECTOS.seccion, EFECTOS.clave, volumen_efectos);
    cfg.set_value(MEJORAS.seccion, MEJORAS.clave, mostrar_mejoras);
    cfg.set_value(PERJUICIOS.seccion, PERJUICIOS.clave, mostrar_perjuicios);
    if (!cfg.save(ARCHIVO_AJUSTES)) {
        engine::log_warning("[GameConfig] No se pudieron guardar los ajustes.");
        return false;
    }
    return true;
}

// --escala-ui replaces the device's base factor, not the player's size. On mobile with tamano_ui 2
// the result is 1.45 * 1.15 = 1.6675; with --escala-ui=2 and tamano_ui 0 it is 2 * 0.86 = 1.72.
double GameConfig::escala_ui() const {
    double base = es_movil() ? ESCALA_UI_MOVIL : 1.0;
    std::string dada = arg("escala-ui");
    if (!dada.empty()) {
        char* fin = nullptr;
        double v = std::strtod(dada.c_str(), &fin);
        // The number must reach the end of the text, so "1.5x" is refused whole instead of being
        // read as 1.5.
        if (fin && *fin == '\0' && std::isfinite(v) && v > 0.0) {
            base = v;
        } else {
            engine::log_warning(engine::vformat(
                "[GameConfig] --escala-ui=%s no es un número válido; se usa %.2f.", dada, base));
        }
    }
    // Clamped again because tamano_ui is a public field that other code can set without going
    // through cargar_ajustes.
    return base * TAMANOS_UI[size_t(std::clamp(tamano_ui, 0, int(TAMANOS_UI.size()) - 1))];
}

// A change to tamano_ui shows only once this is called again. Without a display it does nothing.
void GameConfig::aplicar_escala() {
    if (auto* display = engine::Display::get()) display->set_content_scale(float(escala_ui()));
}

void GameConfig::_registrar_acciones() {
    using engine::InputMap;
    using engine::Key;
    struct Accion {
        const char* nombre;
        Key teclas[2];
    };
    const Accion acciones[] = {
        {"mover_arriba", {Key::W, Key::UP}},      {"mover_abajo", {Key::S, Key::DOWN}},
        {"mover_izquierda", {Key::A, Key::LEFT}}, {"mover_derecha", {Key::D, Key::RIGHT}},
        {"chat", {Key::ENTER, Key::NONE}},        {"menu", {Key::ESCAPE, Key::NONE}},
    };
    for (const Accion& a : acciones) {
        // An action that already exists keeps its bindings and gets no keys from this table.
        if (InputMap::has_action(a.nombre)) continue;
        InputMap::add_action(a.nombre);
        for (Key k : a.teclas)
            if (k != Key::NONE) InputMap::action_add_key(a.nombre, k);
    }
    // Kept out of the table because it is bound to a mouse button, and the table holds only keys.
    if (!InputMap::has_action("mover_aqui")) {
        InputMap::add_action("mover_aqui");
        InputMap::action_add_mouse_button("mover_aqui", engine::MouseButton::LEFT);
    }
}

void GameConfig::_vigilar_vsync() {
    const double hz = frecuencia_de_pantalla();
    double fps = engine::Engine::frames_per_second();
    // The margin of one half keeps ordinary jitter from setting a cap: a 60 Hz screen is capped
    // only above 90 fps, and then at 60.
    if (fps > 1.5 * hz && arg("sin-tope").empty()) {
        int tope = int(std::lround(hz));
        engine::Engine::set_max_fps(tope);
        engine::log(engine::vformat(
            "[GameConfig] El vsync no se respeta (%d fps, pantalla %d Hz): tope a %d.",
            int(std::lround(fps)), int(std::lround(hz)), tope));
    }
}

std::string GameConfig::_idioma_del_sistema() {
    return engine::OS::locale_language() == "es" ? "es" : "en";
}

}  // namespace tolvane
