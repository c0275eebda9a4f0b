/*
 * Runs the game's start-up update as a coroutine: it applies a code pack saved by an earlier run,
 * asks the service for a signed manifest, downloads what is newer, and hands over to the next
 * scene. _ready starts _flujo, which awaits the other steps; these report through the cambiado
 * signal, so listeners reread phase, text, bar and button. On desktop a code pack takes effect by
 * launching a new process, on mobile by mounting it and rebuilding the services. Two JSON state
 * files remember finished downloads between runs, which lets the boot go on without the service
 * when the packs are already there.
 */
#include "core/actualizacion.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>

#include "core/firma.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/crypto/crypto.h"
#include "engine/io/file_access.h"
#include "engine/io/json.h"
#include "engine/io/pack.h"
#include "engine/io/paths.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

using engine::Dictionary;
using engine::FileAccess;
using engine::HttpResponse;
using engine::Variant;

namespace record = engine::record;

namespace {

// Function-local static, so the map exists from the first call on and registration does not depend
// on the order of static initialisation. It belongs to the process, not to a node: reloading the
// scene keeps the registered factories.
std::map<std::string, Actualizacion::Fabrica>& fabricas() {
    static std::map<std::string, Actualizacion::Fabrica> f;
    return f;
}

// Packs mounted by _montar, keyed by globalized path. Also process-wide, so a flow started again
// by the retry button finds what the previous one mounted.
std::map<std::string, std::shared_ptr<engine::Pack>>& montados() {
    static std::map<std::string, std::shared_ptr<engine::Pack>> m;
    return m;
}

// Built afresh on each call, since mounting a code pack can change the answer in mid-flow. Without
// a GameConfig the build and base are 0, so a manifest with build 1 or more counts as newer.
Dictionary version_actual() {
    GameConfig* config = GameConfig::get();
    return config ? config->version() : Dictionary{{"version", "?"}, {"build", 0}, {"base", 0}};
}

}  // namespace

Actualizacion::Actualizacion() : engine::Node("Actualizacion") {
    // Kept as a callable member instead of a direct call in _aplicar, which reads a negative
    // result as a failed launch.
    lanzar = [](const std::vector<std::string>& args) {
        return engine::OS::execute_self_again(args);
    };
}

void Actualizacion::registrar_servicio(const std::string& nombre, Fabrica crear) {
    fabricas()[nombre] = std::move(crear);
}

void Actualizacion::olvidar_servicios() {
    fabricas().clear();
}

bool Actualizacion::valida(const engine::Bytes& datos, const std::string& firma_b64) {
    return Firma::valida(datos, firma_b64);
}

std::string Actualizacion::texto_boton() const {
    switch (_boton) {
        case Boton::REINTENTAR:
            return t(TXT_REINTENTAR);
        case Boton::DESCARGAR_VERSION:
            return t(TXT_DESCARGAR_NUEVA);
        case Boton::NINGUNO:
            break;
    }
    return "";
}

// Retrying reloads the whole scene, so the flow starts again from _ready with a new node instead
// of resuming this one.
void Actualizacion::pulsar_boton() {
    if (_boton == Boton::REINTENTAR) {
        if (engine::SceneTree* tree = get_tree()) tree->reload_current_scene();
    } else if (_boton == Boton::DESCARGAR_VERSION) {
        engine::OS::shell_open(pagina_descarga());
    }
}

std::string Actualizacion::pagina_descarga() const {
    GameConfig* config = GameConfig::get();
    std::string url = config ? config->actualizaciones_url() : "";
    const std::string final_ = "actualizaciones/";
    // The usual shape of the address: a path of /juego/actualizaciones/ gives /juego/descargar/.
    if (url.ends_with(final_)) return url.substr(0, url.size() - final_.size()) + "descargar/";
    // The last "/" of the path, not one of the scheme's ("https://host" has no path yet).
    const size_t autoridad = url.find("://");
    const size_t ruta = url.find('/', autoridad == std::string::npos ? 0 : autoridad + 3);
    if (ruta == std::string::npos) return url + "/descargar/";
    // Any other path loses what follows its last slash: /juego/datos gives /juego/descargar/.
    return url.substr(0, url.rfind('/') + 1) + "descargar/";
}

// ------------------------------------------------------------------------------------ the flow

void Actualizacion::_ready() {
    start_flow(_flujo());
}

void Actualizacion::_process(double) {
    _pie_descarga();
}

// Called every frame by _process and once more by _bajar after each range. The test on _total also
// keeps the division below from dividing by zero.
void Actualizacion::_pie_descarga() {
    if (!_bajando || _total <= 0 || !_http) return;
    // Bytes in flight count only while the request is busy. Once a range is done _bajar adds it to
    // _parte_actual, and counting both would show it twice.
    const int64_t recibidos = _http->is_busy() ? _http->get_downloaded_bytes() : 0;
    // Finished packs, plus the finished ranges of this pack, plus the range in flight. With 30 MB,
    // 8 MB and 2 MB out of a total of 80 MB the bar stands at 50. The sum is made in double, so
    // large sizes cannot overflow an integer.
    const double hecho = double(_hecho) + double(_parte_actual) + double(recibidos);
    _barra_visible = true;
    _barra = std::clamp(100.0 * hecho / double(_total), 0.0, 100.0);
    _estado = engine::vformat(t(TXT_PROGRESO), hecho / 1e6, double(_total) / 1e6);
    cambiado.emit();
}

// Emits after both fields are set. Callers that also change _boton or _barra_visible do so before
// calling, so listeners see the whole new state in one signal.
void Actualizacion::_poner(Fase fase, const std::string& estado) {
    _fase = fase;
    _estado = estado;
    cambiado.emit();
}

engine::Flow Actualizacion::_flujo() {
    Dictionary local = version_actual();
    _pie = engine::vformat("v%s · build %d", local.get("version", "?").to_string(),
                           record::integer(local, "build"));
    cambiado.emit();
    engine::log(engine::vformat("[Arranque] build %d", record::integer(local, "build")));

    GameConfig* config = GameConfig::get();
    // In the editor the update is skipped unless the "actualizar" argument has a value. This path
    // leaves _http null, which is why the request helpers test it.
    if (engine::OS::has_feature("editor") && (!config || config->arg("actualizar").empty())) {
        _seguir();
        co_return;
    }
    _http = std::make_unique<engine::HttpRequest>();
    _http->set_timeout(tiempo_limite);
    // True means a new process has been launched and this one is quitting, so nothing more may run
    // here. False covers everything else, including a pack mounted in place on mobile, and the
    // service is still asked.
    if (co_await _aplicar_descargada(local)) co_return;
    co_await _consultar();
}

// Returns true when the saved pack was handed to a new process. It needs no network, so a download
// finished in an earlier run takes effect even when the service cannot be reached.
engine::Task<bool> Actualizacion::_aplicar_descargada(Dictionary local) {
    const Dictionary estado = _leer(ESTADO);
    const int64_t build = record::integer(estado, "build");
    const std::string pck = _ruta_guardada(estado.get("pck", ""));
    // The saved build must be above the running one. Saved 42 over running 40 is applied; after
    // the restart 42 is compared with 42 and the flow moves on.
    if (build <= record::integer(local, "build") || pck.empty() || !FileAccess::exists(pck))
        co_return false;
    // On mobile the pack is mounted over the installed app, so the app's base must reach the
    // minimum the pack was saved with.
    if (_es_movil() && record::integer(local, "base") < record::integer(estado, "base_minima"))
        co_return false;
    // Already restarted into a pack and still not above it: applying it again would loop.
    if (_reiniciado()) {
        engine::log_warning(engine::vformat(
            "[Arranque] El paquete de código guardado (build %d) no cambió la build en ejecución "
            "(%d); no se aplica otra vez.",
            build, record::integer(local, "build")));
        co_return false;
    }
    if (_aplicar(pck, build)) co_return true;
    if (_lanzamiento_fallido) {
        engine::log(std::string("[Arranque] ") + TXT_DESCARGA_FALLO);
        _poner(Fase::AVISO, t(TXT_DESCARGA_FALLO));
        co_await engine::wait_seconds(PAUSA_AVISO);
    }
    co_return false;
}

// Order matters: the signature is checked on the raw bytes before they are parsed, and the package
// entries are validated before a size, path or hash is used. Each failure goes to _sin_servidor,
// which tries to boot with what is on disk.
engine::Task<void> Actualizacion::_consultar() {
    _poner(Fase::COMPROBANDO, t(TXT_BUSCANDO));
    const std::string base = _url_base();
    std::optional<HttpResponse> manifiesto =
        co_await _pedir(base + "manifest.json", LIMITE_MANIFIESTO);
    if (!manifiesto) {
        co_await _sin_servidor("");
        co_return;
    }
    // Kept exactly as received, because the signature covers these bytes; text produced again from
    // the parsed JSON could differ from them.
    _manifiesto_bytes = manifiesto->body;
    std::optional<HttpResponse> firma = co_await _pedir(base + "manifest.json.sig", LIMITE_FIRMA);
    if (!firma || !valida(_manifiesto_bytes, std::string(firma->body.begin(), firma->body.end()))) {
        engine::log("[Arranque] manifiesto sin firma válida: no se actualiza");
        co_await _sin_servidor(TXT_SIN_FIRMA);
        co_return;
    }

    const Variant leido =
        engine::JSON::parse(std::string(_manifiesto_bytes.begin(), _manifiesto_bytes.end()));
    const Dictionary m = leido.to_dictionary();
    const Dictionary paquetes = m.get("plataformas", Dictionary())
                                    .to_dictionary()
                                    .get(_plataforma(), Dictionary())
                                    .to_dictionary()
                                    .get("paquetes", Dictionary())
                                    .to_dictionary();
    if (!leido.is_dictionary() || paquetes.empty() || !_validos(paquetes)) {
        co_await _sin_servidor(TXT_NO_VALIDA);
        co_return;
    }

    const Dictionary local = version_actual();  // a code pack applied in place changed it
    const int64_t build = record::integer(m, "build");
    if (build > record::integer(local, "build")) {
        const std::string version = m.get("version", "").to_string();
        if (_es_movil() && record::integer(local, "base") < record::integer(m, "base_minima")) {
            // Set before _poner, whose signal makes listeners read the button. The flow ends here
            // without changing scene: a code pack cannot raise the base, so the player is sent to
            // the download page.
            _boton = Boton::DESCARGAR_VERSION;
            _poner(Fase::MOVIL_ANTIGUO, engine::vformat(t(TXT_VERSION_COMPLETA), version));
            co_return;
        }
        // Restarted into this very build and still below it: the pack is broken; fetching and
        // applying it again would restart for ever.
        if (_reiniciado() && build <= record::integer(_leer(ESTADO), "build")) {
            engine::log_warning(engine::vformat(
                "[Arranque] La build %d ya se aplicó y no cambió la build en ejecución (%d); no "
                "se aplica otra vez.",
                build, record::integer(local, "build")));
            co_await _recursos(paquetes);
            co_return;
        }
        const Dictionary codigo = paquetes.get(CODIGO, Dictionary()).to_dictionary();
        const std::string pck = record::text(codigo, "pck");
        const std::string destino = _destino(pck);
        _total = record::integer(codigo, "tamano");
        _hecho = 0;
        _poner(Fase::DESCARGANDO, engine::vformat(t(TXT_DESCARGANDO_VERSION), version));
        const bool bajado = co_await _bajar(pck, destino, _total, record::text(codigo, "sha256"));
        if (!bajado) {
            co_await _sin_servidor(TXT_DESCARGA_FALLO);
            co_return;
        }
        // Saved before applying, because on desktop _aplicar ends this run: the new process reads
        // this record to recognise a build it was already restarted into.
        _guardar(ESTADO, Dictionary{{"build", build},
                                    {"pck", destino},
                                    {"base_minima", record::integer(m, "base_minima")}});
        // Old code packs go once the state names the new one, so the saved record does not point
        // at a pack deleted here.
        _limpiar("codigo-", {destino});
        if (_aplicar(destino, build)) co_return;
        // _aplicar returns false both for a failed launch and for the mobile path; this flag tells
        // them apart. Without it the mobile case would be shown as a failed download instead of
        // going on to the resources.
        if (_lanzamiento_fallido) {
            co_await _sin_servidor(TXT_DESCARGA_FALLO);
            co_return;
        }
    }
    co_await _recursos(paquetes);
}

// Downloads into destino plus ".part", checks the hash and then renames, so a pack gets its final
// name only after its bytes have matched. The parameters are taken by value so that the coroutine
// frame owns them across the awaits.
engine::Task<bool> Actualizacion::_bajar(std::string ruta, std::string destino, int64_t tamano,
                                         std::string sha) {
    const std::string url = _url_base() + ruta;
    const std::string parte = destino + ".part";
    FileAccess::make_dirs(CARPETA);
    const std::string archivo = engine::Paths::globalize(parte);
    if (archivo.empty()) co_return false;
    const std::optional<uint64_t> largo = FileAccess::size(parte);
    int64_t pos = 0;
    {
        engine::AppendFile f;
        // A partial file no longer than the pack is resumed from its length; a longer one cannot
        // be a prefix of it and is started over. If it already has the full length, the download
        // loop is skipped and only the hash is checked.
        if (largo && int64_t(*largo) <= tamano) {
            f = FileAccess::open_append(parte);
            if (f.is_open()) pos = int64_t(*largo);
        }
        if (!f.is_open()) f = FileAccess::open_append(parte, true);
        if (!f.is_open()) {
            engine::log_warning("[Arranque] No se puede escribir " + parte);
            co_return false;
        }
    }

    // The size is the manifest's word: what cannot fit in the user's folder is refused before a
    // byte is asked, rather than filling the disk.
    const std::optional<uint64_t> libre = FileAccess::free_space(CARPETA);
    if (libre && uint64_t(tamano - pos) > *libre) {
        engine::log_warning(engine::vformat(
            "[Arranque] %s necesita %d bytes y solo quedan %d libres en la carpeta del usuario; "
            "no se descarga.",
            ruta, tamano - pos, int64_t(std::min<uint64_t>(*libre, INT64_MAX))));
        co_return false;
    }

    int fallos = 0;
    _bajando = true;
    _barra_visible = true;
    // Each range goes from the wire straight onto the partial file: a pack never sits in memory.
    _http->set_download_file(archivo);
    while (pos < tamano) {
        // Range ends are inclusive. With a TROZO of 4 and a size of 10 the ranges are 0-3, 4-7 and
        // 8-9. Comparing tamano - pos, rather than pos + TROZO, avoids overflow when the size is
        // close to the int64_t limit.
        const int64_t fin = tamano - pos > TROZO ? pos + TROZO - 1 : tamano - 1;
        const int64_t largo_pedido = fin - pos + 1;
        _parte_actual = pos;
        // A server that ignores ranges sends the whole pack, which is good only from byte 0.
        _http->set_body_size_limit(pos == 0 ? tamano : largo_pedido);
        std::vector<std::string> rango;
        rango.push_back(engine::vformat("Range: bytes=%d-%d", pos, fin));
        const HttpResponse r = co_await _solicitar(url, std::move(rango));
        // Asking again would not help when the local file cannot be written, so this leaves the
        // loop without using up the retries.
        if (r.result == HttpResponse::RESULT_FILE_ERROR) {
            engine::log_warning("[Arranque] No se puede escribir " + parte);
            break;
        }
        // The length must match exactly as well as the status: a short 206 would leave pos out of
        // step with what was asked.
        const bool bueno = r.ok() && ((r.status == 206 && r.body_size == largo_pedido) ||
                                      (r.status == 200 && pos == 0 && r.body_size == tamano));
        if (!bueno) {
            // A complete answer of the wrong kind was appended all the same: take it back off.
            if (r.body_size > 0) {
                // The file's length must equal pos again before the next try, since new bytes are
                // appended and a later run resumes from that length.
                if (!FileAccess::truncate(parte, uint64_t(pos))) {
                    engine::log_warning("[Arranque] No se puede escribir " + parte);
                    break;
                }
            }
            ++fallos;
            if (fallos >= REINTENTOS) break;  // the partial file stays for a later resume
            // The wait grows by two seconds with each failure in a row: 2, 4, 6. A good range
            // resets the count, so a long download is not ended by scattered failures.
            co_await engine::wait_seconds(2.0 * fallos);
            continue;
        }
        fallos = 0;
        pos += r.body_size;
        _parte_actual = pos;
        _pie_descarga();  // the last bytes may come in between two frames
    }
    _http->set_download_file("");
    if (pos < tamano) {
        _bajando = false;
        co_return false;
    }
    _bajando = false;
    _poner(Fase::VERIFICANDO, t(TXT_COMPROBANDO));
    // Gives the screen a frame to show the checking text before the hash, which runs without
    // suspending.
    co_await engine::next_frame();

    if (_sha256(parte) != sha) {
        engine::log_warning("[Arranque] " + ruta + " no coincide con su huella; se borra.");
        // The bytes are complete but wrong, so keeping them would make the next run resume at full
        // length and fail the same check again.
        FileAccess::remove(parte);
        co_return false;
    }
    if (!FileAccess::rename(parte, destino)) {
        engine::log_warning("[Arranque] No se puede guardar " + destino + ".");
        co_return false;
    }
    co_return true;
}

// Returns true only when a new process was launched and this one was told to quit. On mobile it
// returns false even after a successful mount, because the same process has to carry on with the
// flow.
bool Actualizacion::_aplicar(const std::string& pck, int64_t build) {
    _lanzamiento_fallido = false;
    if (!_es_movil()) {
        _poner(Fase::REINICIANDO, t(TXT_APLICANDO));
        // The engine's own arguments (the user folder, headless runs) carry over; an earlier
        // --main-pack gives way to the new one.
        std::vector<std::string> args;
        const std::vector<std::string> motor = engine::OS::cmdline_args();
        for (size_t i = 0; i < motor.size(); ++i) {
            // Two items are dropped: this increment skips the flag and the loop's own skips its
            // value. From "x --main-pack a y" with the user argument "u" the result is "x y
            // --main-pack new -- u".
            if (motor[i] == "--main-pack") {
                ++i;
                continue;
            }
            if (motor[i].starts_with("--main-pack=")) continue;
            args.push_back(motor[i]);
        }
        args.push_back("--main-pack");
        args.push_back(engine::Paths::globalize(pck));
        const std::vector<std::string> propias = engine::OS::user_args();
        if (!propias.empty()) {
            // The game's own arguments go back behind the separator, after the engine's, so the
            // new process can tell the two groups apart.
            args.push_back("--");
            args.insert(args.end(), propias.begin(), propias.end());
        }
        if (lanzar(args) < 0) {
            engine::log_warning(
                "[Arranque] No se pudo arrancar la versión nueva; se juega con esta.");
            _lanzamiento_fallido = true;
            return false;
        }
        if (engine::SceneTree* tree = get_tree()) tree->quit();
        return true;
    }
    // Mounted with replacement on, unlike the resource groups, so that files in the pack win over
    // those already in the game. A failed mount leaves _lanzamiento_fallido false and the flow
    // goes on with the running build.
    if (!_montar(pck, true)) return false;
    _reiniciar_servicios();
    _pie =
        engine::vformat("v%s · build %d", version_actual().get("version", "?").to_string(), build);
    cambiado.emit();
    return false;
}

void Actualizacion::_reiniciar_servicios() {
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    engine::Node* root = tree->root();
    // First every old one steps aside, then each new one starts in order, where the old one was.
    struct Cambio {
        std::string nombre;
        engine::Node* viejo;
    };
    std::vector<Cambio> cambios;
    for (const char* nombre : SERVICIOS_NUCLEO) {
        engine::Node* viejo = root->get_node_or_null(nombre);
        // A service without a registered factory keeps its old node and its name, since nothing
        // could take its place.
        if (!fabricas().count(nombre)) {
            if (viejo)
                engine::log_warning(std::string("[Arranque] No se sabe reiniciar ") + nombre + ".");
            continue;
        }
        // The old node gives up its name so the new one can take it. Doing this for all of them
        // first means that a new service looking up another by name while starting does not get an
        // old one.
        if (viejo) viejo->set_name(std::string(nombre) + "_anterior");
        cambios.push_back({nombre, viejo});
    }
    for (const Cambio& c : cambios) {
        std::unique_ptr<engine::Node> nuevo = fabricas()[c.nombre]();
        if (!nuevo) continue;
        nuevo->set_name(c.nombre);
        engine::Node* puesto = root->add_child(std::move(nuevo));
        if (c.viejo) {
            // The old node is still in the tree here. With the old one at index 2 the new one goes
            // to 3, and moves back to 2 when the old one leaves.
            root->move_child(puesto, c.viejo->get_index() + 1);
            c.viejo->queue_free();
        }
    }
}

// Finds the groups that differ from the manifest, downloads them one by one, deletes superseded
// files and then loads the groups. It relies on _validos having passed, so each group has an entry
// with a positive size.
engine::Task<void> Actualizacion::_recursos(Dictionary paquetes) {
    Dictionary estado = _leer(ESTADO_GRUPOS);
    std::vector<std::string> faltan;
    for (const char* g : GRUPOS) {
        const Dictionary e = paquetes.get(g, Dictionary()).to_dictionary();
        const std::string id = record::text(e, "id");
        const std::string marca = _cargado(g);
        const Dictionary guardado = estado.get(g, Dictionary()).to_dictionary();
        const bool actual = (!marca.empty() && marca == id) ||
                            (guardado.has("id") && record::text(guardado, "id") == id &&
                             FileAccess::exists(_destino(record::text(e, "pck"))));
        if (!actual) faltan.push_back(g);
    }
    if (!faltan.empty()) {
        _total = 0;
        _hecho = 0;
        // The total is summed before the first download so that one bar spans all missing groups;
        // _hecho then grows by each finished pack.
        for (const std::string& g : faltan) {
            // Sizes come from outside: the sum saturates instead of overflowing.
            const int64_t t =
                record::integer(paquetes.get(g, Dictionary()).to_dictionary(), "tamano");
            _total = _total > INT64_MAX - t ? INT64_MAX : _total + t;
        }
        for (const std::string& g : faltan) {
            const Dictionary e = paquetes.get(g, Dictionary()).to_dictionary();
            const std::string pck = record::text(e, "pck");
            const std::string destino = _destino(pck);
            const int64_t tamano = record::integer(e, "tamano");
            _poner(Fase::DESCARGANDO, t(TXT_DESCARGANDO_RECURSOS));
            const bool bajado = co_await _bajar(pck, destino, tamano, record::text(e, "sha256"));
            if (!bajado) {
                co_await _sin_servidor(TXT_CORTADA);
                co_return;
            }
            _hecho = _hecho > INT64_MAX - tamano ? INT64_MAX : _hecho + tamano;
            estado[g] = Dictionary{{"id", e.get("id", "")}, {"pck", destino}};
            // Saved after each group, not at the end: if the next one fails, _sin_servidor reads
            // this file and a later run skips the finished groups.
            _guardar(ESTADO_GRUPOS, estado);
        }
    }
    std::vector<std::string> conservar;
    for (const char* g : GRUPOS) {
        const std::string pck =
            _ruta_guardada(estado.get(g, Dictionary()).to_dictionary().get("pck", ""));
        if (!pck.empty()) conservar.push_back(pck);
    }
    for (const char* g : GRUPOS) _limpiar(std::string(g) + "-", conservar);
    _cargar_grupos(estado);
}

// Stops at the first group that cannot be mounted, so the next scene is reached only when each
// group was already loaded or has just been mounted.
void Actualizacion::_cargar_grupos(Dictionary estado) {
    for (const char* g : GRUPOS) {
        if (!_cargado(g).empty()) continue;
        const std::string pck =
            _ruta_guardada(estado.get(g, Dictionary()).to_dictionary().get("pck", ""));
        if (pck.empty() || !FileAccess::exists(pck)) {
            _falta_recursos(g, LOG_SIN_PAQUETE);
            return;
        }
        if (!_montar(pck, false)) {
            _falta_recursos(g, LOG_NO_MONTA);
            return;
        }
    }
    _seguir();
}

// Common way out when the service or a download fails. An empty aviso means no message and no
// pause. Otherwise the text is logged as it stands and shown translated.
engine::Task<void> Actualizacion::_sin_servidor(std::string aviso) {
    if (!aviso.empty()) {
        engine::log("[Arranque] " + aviso);
        _poner(Fase::AVISO, t(aviso));
    }
    const Dictionary estado = _leer(ESTADO_GRUPOS);
    for (const char* g : GRUPOS) {
        if (!_cargado(g).empty()) continue;
        const std::string pck =
            _ruta_guardada(estado.get(g, Dictionary()).to_dictionary().get("pck", ""));
        // Checked before the pause, so a player who lacks a group gets the retry button at once
        // instead of after the notice.
        if (pck.empty() || !FileAccess::exists(pck)) {
            _falta_recursos(g, LOG_SIN_PAQUETE);
            co_return;
        }
    }
    if (!aviso.empty()) co_await engine::wait_seconds(PAUSA_AVISO);
    _cargar_grupos(estado);
}

void Actualizacion::_falta_recursos(const std::string& grupo, const char* causa) {
    // The boot stops here until the user asks again: the log says which group and why.
    engine::log_warning(engine::vformat(causa, grupo));
    _barra_visible = false;
    _boton = Boton::REINTENTAR;
    _poner(Fase::FALTAN_RECURSOS, t(TXT_FALTAN));
}

// Sets the phase directly, not through _poner, so the last status text stays. With siguiente empty
// the phase still becomes HECHO but no scene change follows.
void Actualizacion::_seguir() {
    _fase = Fase::HECHO;
    cambiado.emit();
    engine::SceneTree* tree = get_tree();
    if (tree && !siguiente.empty()) tree->change_scene(siguiente);
}

// ----------------------------------------------------------------------------------- requests

engine::Task<engine::HttpResponse> Actualizacion::_solicitar(std::string url,
                                                             std::vector<std::string> cabeceras) {
    if (!_http || _http->request(url, cabeceras) != engine::HttpRequest::OK)
        co_return HttpResponse{};
    while (true) {
        if (std::optional<HttpResponse> r = _http->poll()) co_return std::move(*r);
        if (!get_tree()) {  // no frame to wait on: give up rather than spin
            _http->cancel();
            co_return HttpResponse{};
        }
        co_await engine::next_frame();
    }
}

engine::Task<std::optional<engine::HttpResponse>> Actualizacion::_pedir(std::string url,
                                                                        int64_t limite) {
    if (!_http) co_return std::nullopt;
    _http->set_body_size_limit(limite);
    HttpResponse r = co_await _solicitar(url, std::vector<std::string>());
    // Anything but a complete 200 becomes nullopt, so callers need not tell a missing connection
    // from a bad answer; the difference goes to the log below.
    if (r.ok() && r.status == 200) co_return r;
    // The boot goes on without the service either way; the log says why, once per cause.
    const std::string nombre = url.substr(url.rfind('/') + 1);
    switch (r.result) {
        case HttpResponse::RESULT_SUCCESS:
            engine::log(engine::vformat(
                "[Arranque] El servicio de actualizaciones respondió %d a %s.", r.status, nombre));
            break;
        case HttpResponse::RESULT_CANT_CONNECT:
            engine::log(engine::vformat(
                "[Arranque] No se pudo conectar con el servicio de actualizaciones para pedir %s.",
                nombre));
            break;
        case HttpResponse::RESULT_BODY_TOO_BIG:
            engine::log_warning(
                engine::vformat("[Arranque] %s pasa de %d bytes; no se usa.", nombre, limite));
            break;
        case HttpResponse::RESULT_TIMEOUT:
            engine::log_warning(engine::vformat(
                "[Arranque] %s no llegó entero en %.0f s; no se usa.", nombre, tiempo_limite));
            break;
        default:
            engine::log_warning(engine::vformat(
                "[Arranque] La respuesta a %s se cortó o no es HTTP válido; no se usa.", nombre));
            break;
    }
    co_return std::nullopt;
}

// ------------------------------------------------------------------------------------ helpers

bool Actualizacion::_validos(const Dictionary& paquetes) {
    static const std::regex patron(PAQUETE_VALIDO);
    std::vector<const char*> todos = {CODIGO};
    todos.insert(todos.end(), GRUPOS.begin(), GRUPOS.end());
    for (const char* g : todos) {
        const Variant v = paquetes.get(g, Variant());
        const Dictionary* e = v.as_dictionary();
        if (!e) return false;
        const Variant pck_v = e->get("pck", Variant());
        const Variant sha_v = e->get("sha256", Variant());
        const std::string* pck = pck_v.as_string();
        const std::string* sha = sha_v.as_string();
        if (!pck || !std::regex_search(*pck, patron)) return false;
        // A SHA-256 digest is 32 bytes, or 64 hex digits. This also rules out an empty string,
        // which is what _sha256 returns on failure, so an unreadable file can never match.
        if (!sha || sha->size() != 64) return false;
        // Read as the download reads it: a size with a fraction is no size.
        if (record::integer(*e, "tamano") <= 0) return false;
    }
    return true;
}

std::string Actualizacion::_cargado(const std::string& grupo) {
    const std::string ruta = "res://paquetes/" + grupo + ".json";
    bool ok = false;
    const std::string contenido = FileAccess::read_text(ruta, &ok);
    if (!ok) return "";
    const Variant v = engine::JSON::parse(contenido);
    if (!v.is_dictionary()) return "";
    return v.to_dictionary().get("id", "").to_string();
}

void Actualizacion::_limpiar(const std::string& prefijo,
                             const std::vector<std::string>& conservar) {
    auto guardado = [&](const std::string& ruta) {
        return std::find(conservar.begin(), conservar.end(), ruta) != conservar.end();
    };
    for (const std::string& nombre : FileAccess::list_dir(CARPETA)) {
        if (!nombre.starts_with(prefijo) ||
            !(nombre.ends_with(".pck") || nombre.ends_with(".part")))
            continue;
        const std::string ruta = std::string(CARPETA) + nombre;
        if (guardado(ruta)) continue;
        // Drops the five characters of ".part" to find the pack it belongs to: keeping
        // "codigo-42.pck" also keeps "codigo-42.pck.part".
        if (ruta.ends_with(".part") && guardado(ruta.substr(0, ruta.size() - 5))) continue;
        FileAccess::remove(ruta);
    }
}

// A file that cannot be read gives an empty Dictionary without a warning, as on a first run; one
// that holds something other than a JSON object is logged.
Dictionary Actualizacion::_leer(const std::string& ruta) {
    bool ok = false;
    const std::string contenido = FileAccess::read_text(ruta, &ok);
    if (!ok) return Dictionary();
    const Variant v = engine::JSON::parse(contenido);
    if (!v.is_dictionary()) {
        engine::log_warning("[Arranque] " + ruta + " no es un objeto JSON; se ignora.");
        return Dictionary();
    }
    return v.to_dictionary();
}

bool Actualizacion::_guardar(const std::string& ruta, const Dictionary& d) {
    FileAccess::make_dirs(CARPETA);
    if (!FileAccess::write_text(ruta, engine::JSON::stringify(d, "  "))) {
        engine::log_warning("[Arranque] No se pudo guardar " + ruta +
                            "; sigue el estado anterior.");
        return false;
    }
    return true;
}

std::string Actualizacion::_sha256(const std::string& ruta) {
    const engine::Bytes h = engine::Crypto::sha256_file(ruta);
    return h.empty() ? "" : engine::Crypto::hex_encode(h);
}

std::string Actualizacion::_ruta_guardada(const Variant& v) {
    const std::string* s = v.as_string();
    if (!s || s->empty()) return "";
    // Normalized before the tests, so that parent steps in the path are resolved before the prefix
    // is compared. The rest must be a plain file name: the folder itself and anything in a
    // subfolder are refused, and callers treat the empty result as no saved pack.
    const std::string ruta = engine::Paths::normalize(*s);
    const std::string carpeta = CARPETA;
    if (!ruta.starts_with(carpeta) || ruta.size() == carpeta.size() ||
        ruta.find('/', carpeta.size()) != std::string::npos) {
        engine::log_warning(
            "[Arranque] Un paquete guardado está fuera de la carpeta de "
            "actualizaciones; se ignora.");
        return "";
    }
    return ruta;
}

// Keeps only the part after the last slash, so each pack lands directly in CARPETA, as
// _ruta_guardada demands when the path is read back. A name without a slash is kept whole, since
// npos + 1 wraps to 0.
std::string Actualizacion::_destino(const std::string& pck) {
    return std::string(CARPETA) + pck.substr(pck.rfind('/') + 1);
}

bool Actualizacion::_montar(const std::string& ruta, bool reemplaza) {
    const std::string archivo = engine::Paths::globalize(ruta);
    auto it = montados().find(archivo);
    // A remembered pack counts as mounted only while it is still among the active sources;
    // otherwise the entry is dropped and the pack mounted again.
    if (it != montados().end()) {
        const auto fuentes = engine::Paths::sources();
        if (std::find(fuentes.begin(), fuentes.end(), it->second) != fuentes.end()) return true;
        montados().erase(it);
    }
    std::shared_ptr<engine::Pack> pack = engine::Pack::mount(ruta, reemplaza);
    if (!pack) return false;
    montados()[archivo] = pack;
    return true;
}

// _aplicar always passes --main-pack to the process it launches, so its presence marks a restarted
// run. This is what stops the restart loops.
bool Actualizacion::_reiniciado() {
    return !engine::parse_engine_args(engine::OS::cmdline_args()).main_pack.empty();
}

// The key looked up under "plataformas" in the manifest; every system other than Android uses the
// "windows" entry.
std::string Actualizacion::_plataforma() {
    return engine::OS::has_feature("android") ? "android" : "windows";
}

bool Actualizacion::_es_movil() {
    return engine::OS::has_feature("mobile");
}

std::string Actualizacion::_url_base() const {
    GameConfig* config = GameConfig::get();
    std::string url = config ? config->actualizaciones_url() : "";
    // Callers append file names directly, so a missing final slash is added. An empty address
    // stays empty.
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

}  // namespace tolvane
