/*
 * Covers the screen with a title, a subtitle, a tip and a bar, and runs its work as coroutine
 * flows spread over frames. Showing, reporting progress, preloading and hiding each hand back a
 * completion that the caller can await. A preload gathers the zone's paths, asks the loader for
 * those not cached, polls them once a frame and keeps the results in _retenidos. Hiding waits out
 * the minimum time, fades the root and only then lets those resources go. _precarga tells a
 * running preload that a newer one has taken over; _ocultando and _fin_ocultar belong to the one
 * hide under way.
 */
#include "screens/carga.h"

#include <algorithm>
#include <cmath>

#include "core/estilo.h"
#include "core/i18n.h"
#include "engine/3d/scene_template.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/rng.h"
#include "engine/core/text_format.h"
#include "engine/gui/box_container.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/label.h"
#include "engine/gui/progress_bar.h"
#include "engine/gui/style_box.h"
#include "engine/gui/texture_loader.h"
#include "engine/gui/texture_rect.h"
#include "engine/io/file_access.h"
#include "engine/scene/flow.h"
#include "engine/scene/tween.h"
#include "world/scenery/mapa.h"

namespace tolvane {

using engine::Completion;
using engine::Control;
using engine::Flow;

namespace {

// White leaves the colours beneath unchanged; the fade moves only the alpha away from this.
constexpr engine::Color OPACO{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int TAMANO_TITULO = 40;
constexpr int TAMANO_SUB = 20;
constexpr int TAMANO_CONSEJO = 18;
constexpr float ANCHO_TEXTOS = 900.0f;

// Packaged folders may list a file under a ".remap" or ".import" companion name.
std::string nombre_limpio(std::string nombre) {
    // The endings are tried in this order, each cut at most once: "lobo.glb.import" gives
    // "lobo.glb". A name that is nothing but the ending stays as it is.
    for (const char* cola : {".remap", ".import"}) {
        const std::string c(cola);
        if (nombre.size() > c.size() && nombre.ends_with(c))
            nombre.resize(nombre.size() - c.size());
    }
    return nombre;
}

bool es_modelo(const std::string& nombre) {
    return nombre.ends_with(".glb") || nombre.ends_with(".res");
}

// A key from a map file names a file: plain names only.
bool clave_limpia(const std::string& clave) {
    // Two dots in a row are refused anywhere, so "a..b" fails too. An empty key fails, which also
    // drops props without a usable model key.
    return !clave.empty() && clave.find_first_of("/\\") == std::string::npos &&
           clave.find("..") == std::string::npos;
}

}  // namespace

// --- the default source: the packaged files and the engine's loader -----------------------------

std::vector<std::string> Carga::Fuente::modelos_de_zona(const std::string& zona) {
    std::vector<std::string> claves;
    const engine::Array props = engine::record::list(Mapa::cargar(zona), "props");
    // Entries that are not dictionaries are skipped. Keys come out unchecked and with repeats;
    // rutas_de() filters both.
    for (const engine::Variant& p : props)
        if (const engine::Dictionary* d = p.as_dictionary())
            claves.push_back(engine::record::text(*d, "m"));
    return claves;
}

std::vector<std::string> Carga::Fuente::listar(const std::string& carpeta) {
    return engine::FileAccess::list_dir(carpeta);
}

bool Carga::Fuente::existe(const std::string& ruta) {
    return engine::ResourceLoader::exists(ruta);
}

bool Carga::Fuente::en_cache(const std::string& ruta) {
    return engine::ResourceLoader::is_cached(ruta);
}

Carga::Fuente::Recurso Carga::Fuente::cargar(const std::string& ruta) {
    return engine::ResourceLoader::load(ruta);
}

bool Carga::Fuente::pedir(const std::string& ruta) {
    engine::SceneTemplate::register_formats();  // the loader of .glb and .res
    return engine::ResourceLoader::load_threaded_request(ruta);
}

Carga::Fuente::Estado Carga::Fuente::estado(const std::string& ruta, float* progreso) {
    return engine::ResourceLoader::load_threaded_get_status(ruta, progreso);
}

Carga::Fuente::Recurso Carga::Fuente::tomar(const std::string& ruta) {
    return engine::ResourceLoader::load_threaded_get(ruta);
}

// --- the screen ----------------------------------------------------------------------------------

Carga::Carga() : engine::Overlay(CAPA), _fuente(std::make_unique<Fuente>()) {
    set_name("Carga");
    _construir();
}

Carga::~Carga() = default;

void Carga::fijar_fuente(std::unique_ptr<Fuente> fuente) {
    // Null brings back the default source, so _fuente is never null and the other methods use it
    // without a check.
    _fuente = fuente ? std::move(fuente) : std::make_unique<Fuente>();
}

void Carga::_construir() {
    // Later children are drawn over earlier ones, so the order here is plain colour, picture,
    // band.
    Control* raiz = root();
    auto* fondo = raiz->add_child<engine::ColorRect>(FONDO);
    fondo->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    fondo->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // The picture is optional: without the file the plain colour is the whole background.
    if (engine::FileAccess::exists(FONDO_IMAGEN)) {
        auto* imagen = raiz->add_child<engine::TextureRect>();
        imagen->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        imagen->set_texture(engine::TextureLoader::load(FONDO_IMAGEN));
        imagen->set_expand_mode(engine::TextureRect::EXPAND_IGNORE_SIZE);
        imagen->set_stretch_mode(engine::TextureRect::STRETCH_KEEP_ASPECT_COVERED);
        // Half brightness, so the picture stays behind the texts.
        imagen->set_modulate({0.5f, 0.5f, 0.5f, 1.0f});
        imagen->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    }

    auto* banda = raiz->add_child<engine::ColorRect>(BANDA);
    banda->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_WIDE);
    // Measured from the bottom edge: a top offset of minus ALTO_BANDA makes the band exactly that
    // high.
    banda->set_offset(Control::SIDE_TOP, -ALTO_BANDA);
    banda->set_offset(Control::SIDE_BOTTOM, 0.0f);
    banda->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    auto* linea = banda->add_child<engine::ColorRect>(Estilo::ORO);
    linea->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    linea->set_offset(Control::SIDE_BOTTOM, LINEA_BANDA);
    linea->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);

    auto* columna = banda->add_child<engine::VBoxContainer>();
    columna->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // Starts below the gold line, so the texts are centred in the 187 units left of the band's
    // 190.
    columna->set_offset(Control::SIDE_TOP, LINEA_BANDA);
    columna->set_alignment(engine::BoxContainer::ALIGNMENT_CENTER);
    columna->add_theme_constant_override("separation", 6);
    columna->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);

    auto etiqueta = [&](int tam, const engine::Color& color) {
        auto* l = columna->add_child<engine::Label>();
        l->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
        l->add_theme_font_size_override("font_size", tam);
        l->add_theme_color_override("font_color", color);
        l->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
        return l;
    };
    _titulo = etiqueta(TAMANO_TITULO, Estilo::ORO);
    // Without the style service or its title font the label keeps the default font.
    if (Estilo* estilo = Estilo::get(); estilo && estilo->fuente_titulo)
        _titulo->add_theme_font_override("font", estilo->fuente_titulo);
    _titulo->add_theme_constant_override("outline_size", 4);
    _sub = etiqueta(TAMANO_SUB, Estilo::TENUE);
    _consejo = etiqueta(TAMANO_CONSEJO, Estilo::PERGAMINO);
    _consejo->set_autowrap_mode(engine::AUTOWRAP_WORD);
    _consejo->set_custom_minimum_size({ANCHO_TEXTOS, 0.0f});
    _consejo->set_h_size_flags(Control::SIZE_SHRINK_CENTER);

    auto* fila = columna->add_child<engine::HBoxContainer>();
    fila->set_alignment(engine::BoxContainer::ALIGNMENT_CENTER);
    fila->add_theme_constant_override("separation", 12);
    fila->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _barra = fila->add_child<engine::ProgressBar>();
    _barra->set_custom_minimum_size(TAMANO_BARRA);
    // The bar itself stores the progress, and valor() reads it back from here, so this range must
    // match the clamp in _poner_valor().
    _barra->set_min(0.0);
    _barra->set_max(1.0);
    _barra->set_step(0.0);
    _barra->set_show_percentage(false);
    _barra->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    if (Estilo* estilo = Estilo::get()) {
        _barra->add_theme_stylebox_override(
            "background", estilo->caja(Estilo::HUNDIDO, Estilo::ORO_OSCURO, 1, 4, 0));
        _barra->add_theme_stylebox_override("fill",
                                            estilo->caja(Estilo::ORO, Estilo::ORO_CLARO, 1, 4, 0));
    }
    _pct = fila->add_child<engine::Label>();
    _pct->add_theme_font_size_override("font_size", TAMANO_SUB);
    _pct->add_theme_color_override("font_color", Estilo::PERGAMINO);
    // A minimum width keeps the centred row from shifting as the text grows from "0 %" to "100 %".
    _pct->set_custom_minimum_size({60.0f, 0.0f});
    _poner_valor(0.0);
}

double Carga::valor() const {
    return _barra->get_value();
}

void Carga::_poner_valor(double v) {
    // A NaN would pass through this clamp, so callers rule out non-finite numbers first.
    v = std::clamp(v, 0.0, 1.0);
    _barra->set_value(v);
    _pct->set_text(texto_porcentaje(v));
}

std::string Carga::texto_porcentaje(double valor) {
    // Rounds to the nearest whole: 0.4375 reads "44 %", and 0.996 already reads "100 %" with the
    // bar not quite full.
    return engine::vformat("%d %%", int(std::lround(std::clamp(valor, 0.0, 1.0) * 100.0)));
}

std::string Carga::texto_cuenta(int hechos, int total) {
    return t("Cargando la zona…") + engine::vformat(" %d / %d", hechos, total);
}

Completion<> Carga::mostrar(const std::string& titulo, const std::string& sub) {
    // Read before the cancel, which ends the flow and would make this false.
    const bool cancela = _ocultando.is_running();
    _cancelar_ocultar();
    _titulo->set_text(titulo);
    _sub->set_text(sub.empty() ? t("Cargando…") : sub);
    const auto n = int64_t(CONSEJOS.size());
    _consejo->set_text(t("Consejo: ") +
                       t(CONSEJOS[size_t(engine::global_rng().randi_range(0, n - 1))]));
    root()->set_modulate(OPACO);
    // A screen already up and not hiding gets new texts only: its bar and its shown-since time
    // stay, so a second call neither restarts the bar nor lengthens the minimum time.
    if (!is_shown() || cancela) {
        _desde = engine::Clock::ticks_msec();
        _poner_valor(0.0);
    }
    set_shown(true);
    Completion<> hecho;
    // The flow resolves its own copy of the completion, which shares its state with the one
    // returned.
    start_flow(_tras_frames(2, hecho));
    return hecho;
}

Completion<> Carga::progreso(double f, const std::string& texto) {
    Completion<> hecho;
    // Resolved before it is returned, so a caller awaiting it while the screen is hidden does not
    // hang.
    if (!is_shown()) {
        hecho.resolve();
        return hecho;
    }
    if (!std::isfinite(f)) {
        engine::log_warning("[Carga] Progreso no finito; la barra no cambia.");
    } else {
        // With the bar at 0.5, a report of 0.3 leaves it there; a report above 1 fills it.
        _poner_valor(std::max(f, valor()));
    }
    if (!texto.empty()) _sub->set_text(texto);
    start_flow(_tras_frames(1, hecho));
    return hecho;
}

Flow Carga::_tras_frames(int frames, Completion<> hecho) {
    co_await engine::wait_frames(frames);
    hecho.resolve();
}

// Props of the map come first, then the fixed folders. Only prop paths are checked for existence,
// since a map may name a model that is not packaged, while the others come from a listing.
std::vector<std::string> Carga::rutas_de(const std::string& zona) {
    std::vector<std::string> rutas;
    auto anadir = [&](const std::string& ruta) {
        // Also merges a file listed both under its own name and under a companion name, as the two
        // clean to one path.
        if (std::find(rutas.begin(), rutas.end(), ruta) == rutas.end()) rutas.push_back(ruta);
    };
    for (const std::string& m : _fuente->modelos_de_zona(zona)) {
        if (!clave_limpia(m)) continue;
        const std::string ruta = std::string(CARPETA_MODELOS) + m + ".glb";
        if (_fuente->existe(ruta)) anadir(ruta);
    }
    for (const char* carpeta : CARPETAS)
        for (const std::string& nombre : _fuente->listar(carpeta)) {
            const std::string limpio = nombre_limpio(nombre);
            if (es_modelo(limpio)) anadir(std::string(carpeta) + limpio);
        }
    return rutas;
}

Completion<> Carga::precargar(const std::string& zona, double hasta) {
    // Checked here because the clamp below would let a NaN through to the bar.
    if (!std::isfinite(hasta)) {
        engine::log_warning("[Carga] Techo de precarga no finito; se usa 0.7.");
        hasta = TECHO_PRECARGA;
    }
    Completion<> hecho;
    start_flow(_precargar(zona, std::clamp(hasta, 0.0, 1.0), hecho));
    return hecho;
}

Flow Carga::_precargar(std::string zona, double hasta, Completion<> hecho) {
    // Takes a new number, so any older preload sees the mismatch when it next wakes and leaves its
    // loop without touching _retenidos, which now belongs to this one.
    const uint64_t esta = ++_precarga;
    _soltar();
    struct Pedida {
        std::string ruta;
        bool hecha = false;
    };
    std::vector<Pedida> pedidas;
    for (const std::string& ruta : rutas_de(zona)) {
        // A cached model is held at once so that it cannot leave the cache meanwhile. It is not
        // counted, and neither is a request the loader refuses: the total covers only accepted
        // requests.
        if (_fuente->en_cache(ruta)) {
            if (Fuente::Recurso r = _fuente->cargar(ruta)) _retenidos.push_back(std::move(r));
        } else if (_fuente->pedir(ruta)) {
            pedidas.push_back({ruta});
        }
    }
    _sub->set_text(t("Cargando la zona…"));
    const int total = int(pedidas.size());
    while (esta == _precarga) {
        double cuenta = 0.0;
        int hechas = 0;
        for (Pedida& p : pedidas) {
            // An ended request is not polled again, because its result has already been taken from
            // the loader.
            if (!p.hecha) {
                float parte = 0.0f;
                const Fuente::Estado e = _fuente->estado(p.ruta, &parte);
                if (e == Fuente::Estado::IN_PROGRESS) {
                    // A load under way adds its fraction to the bar but not to the count in the
                    // text.
                    cuenta += std::isfinite(parte) ? std::clamp(double(parte), 0.0, 1.0) : 0.0;
                    continue;
                }
                // Loaded, failed or forgotten: it has ended; only a loaded one is held.
                if (e == Fuente::Estado::LOADED)
                    if (Fuente::Recurso r = _fuente->tomar(p.ruta))
                        _retenidos.push_back(std::move(r));
                p.hecha = true;
            }
            cuenta += 1.0;
            ++hechas;
        }
        // With a ceiling of 0.7 and four requests, two ended, one half done and one at zero, the
        // bar gets 0.7 * 2.5 / 4 = 0.4375 and the text says 2 / 4. The max avoids dividing by zero
        // when nothing was requested.
        _poner_valor(hasta * cuenta / double(std::max(total, 1)));
        _sub->set_text(texto_cuenta(hechas, total));
        // Tested before the wait, so a preload with nothing to request ends without spending a
        // frame.
        if (hechas == total) break;
        co_await engine::next_frame();
    }
    // With no requests the loop leaves the bar at 0, and this takes it to the ceiling. A
    // superseded preload must not move the bar, but it still resolves below so that its caller
    // goes on.
    if (esta == _precarga) _poner_valor(hasta);
    hecho.resolve();
}

Completion<> Carga::ocultar() {
    if (!is_shown()) {
        Completion<> hecho;
        hecho.resolve();
        return hecho;
    }
    // A second call during a hide joins it and gets the same completion; the wait and fade do not
    // restart.
    if (_ocultando.is_running() && _fin_ocultar) return *_fin_ocultar;
    _fin_ocultar = std::make_shared<Completion<>>();
    _ocultando = start_flow(_ocultar(*_fin_ocultar));
    // Still set at this point, since the flow has at least the fade to wait for before it resets
    // the pointer.
    return *_fin_ocultar;
}

Flow Carga::_ocultar(Completion<> hecho) {
    // Counted from _desde: a screen shown for 200 ms waits another 0.3 s before fading.
    const double visto = double(engine::Clock::ticks_msec() - _desde) / 1000.0;
    if (visto < MINIMO_VISIBLE) co_await engine::wait_seconds(MINIMO_VISIBLE - visto);
    _poner_valor(1.0);
    Control* raiz = root();
    _fundido = raiz->create_tween();
    _fundido->tween_property<float>(
        raiz,
        [raiz](const float& a) {
            raiz->set_modulate({1.0f, 1.0f, 1.0f, a});
        },
        1.0f, 0.0f, FUNDIDO);
    co_await engine::wait_signal(_fundido->finished);
    _fundido.reset();
    // Hidden before the opacity comes back, so the faded screen does not reappear.
    set_shown(false);
    raiz->set_modulate(OPACO);
    // Released last, when the scene that follows has had the whole hide to take its own
    // references.
    _soltar();
    _fin_ocultar.reset();
    hecho.resolve();
}

void Carga::_cancelar_ocultar() {
    if (!_ocultando.is_running()) return;
    // The cancelled flow never reaches its own ending, so everything it would have tidied is done
    // here, except releasing the models: the screen stays up and keeps them.
    _ocultando.cancel();
    // Left alive, the tween would go on fading the root of a screen that is meant to stay.
    if (_fundido) _fundido->kill();
    _fundido.reset();
    root()->set_modulate(OPACO);
    // Moved out first, so the member is already empty if a caller woken by this starts another
    // hide. Without the resolve, whoever awaited the hide would wait for ever.
    if (std::shared_ptr<Completion<>> fin = std::move(_fin_ocultar)) fin->resolve();
}

void Carga::_soltar() {
    _retenidos.clear();
}

}  // namespace tolvane
