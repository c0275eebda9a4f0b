/*
 * Effects are decoded once at start and grouped by name, while a music track is loaded when it is
 * asked for. A request passes its checks first (known name, repeat guard, distance), and only then
 * takes a voice, a variant and a pitch. Music alternates between two players: _musica_a holds the
 * latest track and _musica_b the one fading out or idle, and their roles swap at each change.
 * Volume settings act on the two buses and not on single players, so aplicar_volumen also affects
 * sounds already playing. Buttons are wired as they enter the scene tree, from _ready onwards.
 */
#include "core/sonido.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "core/game_config.h"
#include "engine/audio/audio_sample.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_ogg_vorbis.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/gui/base_button.h"
#include "engine/io/file_access.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

// Its own generator, seeded once from the global one, so choosing voices, variants and pitches
// does not advance the global sequence.
Sonido::Sonido() : _rng(engine::global_rng().randi()) {
    set_name("Sonido");
    // Fades finish and effects play while the game is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
}

std::string Sonido::nombre_efecto(const std::string& archivo) {
    if (!archivo.ends_with(".ogg")) return "";
    std::string base = archivo.substr(0, archivo.size() - 4);
    const size_t raya = base.rfind('_');
    // A name without an underscore, or with its last one at either end, is kept whole: "_3.ogg"
    // gives "_3" and "clic_.ogg" gives "clic_". The end case must be caught here, because all_of
    // is true for an empty range and would cut the underscore off.
    if (raya == std::string::npos || raya + 1 == base.size() || raya == 0) return base;
    const bool numero = std::all_of(base.begin() + long(raya) + 1, base.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
    return numero ? base.substr(0, raya) : base;
}

std::vector<std::string> Sonido::archivos_ogg(const std::string& carpeta) {
    std::vector<std::string> archivos;
    std::set<std::string> vistos;
    for (std::string nombre : engine::FileAccess::list_dir(carpeta)) {
        // A packed build may list "clic.ogg.import" (or similar) for "clic.ogg".
        const size_t ogg = nombre.find(".ogg.");
        // For "clic.ogg.import" the match is at 4, so the name is cut to 8 characters, "clic.ogg".
        // The set then drops it if the plain file was listed too.
        if (ogg != std::string::npos) nombre.resize(ogg + 4);
        if (!nombre.ends_with(".ogg") || !vistos.insert(nombre).second) continue;
        archivos.push_back(nombre);
    }
    return archivos;
}

// Finds the bus by name or creates it, sending to the master. Returns -1 when none can be added,
// which aplicar_volumen skips.
int Sonido::_bus(const char* nombre) {
    engine::AudioServer& audio = engine::AudioServer::get();
    int i = audio.get_bus_index(nombre);
    if (i < 0) {
        i = audio.add_bus();
        if (i < 0) return -1;
        audio.set_bus_name(i, nombre);
        audio.set_bus_send(i, engine::AudioServer::MASTER);
    }
    return i;
}

void Sonido::_ready() {
    // The buses come first: aplicar_volumen needs their indexes, and the players below are
    // assigned to them by name.
    _bus_musica = _bus(BUS_MUSICA);
    _bus_efectos = _bus(BUS_EFECTOS);
    aplicar_volumen();
    _cargar_efectos();

    for (int i = 0; i < JUGADORES; ++i) {
        auto* voz = add_child<engine::AudioPlayer>(engine::vformat("Voz%d", i + 1));
        voz->set_bus(BUS_EFECTOS);
        _pool.push_back(voz);
    }
    _musica_a = add_child<engine::AudioPlayer>("MusicaA");
    _musica_b = add_child<engine::AudioPlayer>("MusicaB");
    for (engine::AudioPlayer* m : {_musica_a, _musica_b}) {
        m->set_bus(BUS_MUSICA);
        m->set_volume_db(SILENCIO_DB);
    }

    _diag = GameConfig::get() && !GameConfig::get()->arg("diag-sonido").empty();
    if (_diag) {
        std::string lista;
        for (const std::string& n : _nombres) lista += (lista.empty() ? "" : ", ") + n;
        engine::log(engine::vformat("[Sonido] %d efectos: %s", int(_nombres.size()), lista));
    }

    if (engine::SceneTree* tree = get_tree())
        tree->node_added.connect(this, &Sonido::_al_entrar_nodo);
}

void Sonido::_process(double) {
    // Frees what the mixer has finished with.
    engine::AudioServer::get().poll();
}

void Sonido::_cargar_efectos() {
    for (const std::string& archivo : archivos_ogg(CARPETA_EFECTOS)) {
        const std::string nombre = nombre_efecto(archivo);
        auto sample = engine::AudioSample::load_ogg(CARPETA_EFECTOS + archivo);
        // A file that does not load is skipped before its name is entered, so each name in the map
        // has at least one variant.
        if (!sample) continue;
        auto& lista = _efectos[nombre];
        if (lista.empty()) _nombres.push_back(nombre);
        lista.push_back(std::move(sample));
    }
}

const std::vector<std::shared_ptr<engine::AudioStream>>* Sonido::variantes(
    const std::string& nombre) const {
    auto it = _efectos.find(nombre);
    return it == _efectos.end() ? nullptr : &it->second;
}

void Sonido::aplicar_volumen() {
    GameConfig* config = GameConfig::get();
    if (!config) return;
    engine::AudioServer& audio = engine::AudioServer::get();
    const std::pair<int, double> buses[] = {{_bus_musica, config->volumen_musica},
                                            {_bus_efectos, config->volumen_efectos}};
    for (const auto& [bus, v] : buses) {
        if (bus < 0) continue;
        // NaN compares false with everything and would slip past the mute test, so it counts as
        // silence.
        const double nivel = std::isnan(v) ? 0.0 : v;
        audio.set_bus_mute(bus, nivel <= VOLUMEN_MINIMO);
        // Linear level to decibels: 0.5 gives about -6 dB. The floor keeps log10 away from zero,
        // where it would be minus infinity; at 0.001 the result is -60 dB and the bus is muted as
        // well.
        audio.set_bus_volume_db(bus, 20.0 * std::log10(std::max(nivel, VOLUMEN_MINIMO)));
    }
}

void Sonido::efecto(const std::string& nombre, std::optional<engine::Vector3> donde,
                    double volumen_db, double tono) {
    auto it = _efectos.find(nombre);
    if (it == _efectos.end() || it->second.empty() || _pool.empty()) return;

    const uint64_t ahora = engine::Clock::ticks_msec();
    auto ultimo = _ultimo.find(nombre);
    // Measured from the last time the effect was played, not last requested: with requests at 0,
    // 30 and 50 ms, the second is dropped and the third plays.
    if (ultimo != _ultimo.end() && ahora - ultimo->second < REPETICION_MS) return;

    engine::Node3D* oyente = _oyente.get();
    if (donde && oyente) {
        const double d = glm::distance(oyente->get_global_position(), *donde);
        if (d > DISTANCIA_MAX) return;
        // A source 10 m away loses 4.5 dB; at the 35 m limit the loss is 15.75 dB.
        volumen_db -= ATENUACION_POR_METRO * d;
    }
    // Noted only after the distance check, so a sound too far away to play does not hold back a
    // near one of the same name.
    _ultimo[nombre] = ahora;
    if (_diag) engine::log(engine::vformat("[Sonido] %s %.1f dB", nombre, volumen_db));

    engine::AudioPlayer* voz = nullptr;
    for (engine::AudioPlayer* p : _pool)
        if (!p->is_playing()) {
            voz = p;
            break;
        }
    // With every voice busy, a random one is cut off to make room for the new effect.
    if (!voz) voz = _pool[size_t(_rng.randi_range(0, int64_t(_pool.size()) - 1))];

    const auto& variantes = it->second;
    voz->set_stream(variantes[size_t(_rng.randi_range(0, int64_t(variantes.size()) - 1))]);
    voz->set_volume_db(volumen_db);
    voz->set_pitch_scale(tono * _rng.randf_range(TONO_MIN, TONO_MAX));
    voz->play();
}

void Sonido::musica(const std::string& nombre) {
    if (nombre == _musica_actual || !_musica_a || !_musica_b) return;
    const std::string ruta = CARPETA_MUSICA + nombre + ".ogg";
    if (nombre.empty() || !engine::FileAccess::exists(ruta)) return;
    // A file that will not decode counts as missing: the current track plays on.
    auto pista = engine::AudioStreamOggVorbis::load(ruta);
    if (!pista) return;
    // Set only once the track has loaded, so a failed request leaves the name unchanged and can be
    // tried again.
    _musica_actual = nombre;
    if (_diag) engine::log("[Sonido] música: " + nombre);
    pista->set_loop(true);

    // The first track finds _musica_a silent and starts there with nothing to fade out. Later
    // tracks go to the other player; if that one is still fading out an older track, the older
    // track is cut.
    engine::AudioPlayer* saliente = _musica_a->is_playing() ? _musica_a : nullptr;
    engine::AudioPlayer* entrante = saliente == _musica_a ? _musica_b : _musica_a;

    // The old fade must end before its players are reused: it would go on moving their volumes,
    // and its final callback could stop the player that is about to start.
    if (_fundido) _fundido->kill();
    entrante->set_stream(pista);
    entrante->set_volume_db(ENTRADA_DB);
    entrante->play();

    _fundido = create_tween();
    _fundido->set_parallel(true);
    _fundido->tween_property<double>(
        entrante, [entrante](const double& db) { entrante->set_volume_db(db); }, ENTRADA_DB, 0.0,
        FUNDIDO);
    if (saliente) {
        // Starts from the player's current volume, not from 0 dB, so a track caught halfway
        // through its own fade-in goes down without a jump.
        _fundido->tween_property<double>(
            saliente, [saliente] { return saliente->get_volume_db(); },
            [saliente](const double& db) { saliente->set_volume_db(db); }, SALIDA_DB, FUNDIDO);
        // Chained after the parallel fades, so the outgoing player stops only when both have
        // finished.
        _fundido->chain().tween_callback({saliente, [saliente] { saliente->stop(); }});
    }

    _musica_a = entrante;
    if (saliente) _musica_b = saliente;
}

void Sonido::_al_entrar_nodo(engine::Node* nodo) {
    auto* boton = dynamic_cast<engine::BaseButton*>(nodo);
    // The mark is read once, as the button enters the tree, so it has to be set before then.
    if (!boton || boton->has_meta(SIN_SONIDO)) return;
    boton->pressed.connect(this, [this] { efecto("clic", std::nullopt, VOLUMEN_CLIC); });
}

}  // namespace tolvane
