#pragma once
// Sonido: every sound of the client. Named effects on a fixed pool of voices, with random
// variants, a guard against the same name firing twice at once and distance attenuation from a
// listener; one music track at a time, changed by a cross-fade; the click of every button.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/service.h"
#include "engine/3d/node_3d.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/tween.h"

namespace tolvane {

class Sonido : public engine::Node, public Service<Sonido> {
public:
    static constexpr const char* CARPETA_EFECTOS = "res://sonidos/efectos/";
    static constexpr const char* CARPETA_MUSICA = "res://sonidos/musica/";
    static constexpr int JUGADORES = 16;
    static constexpr double DISTANCIA_MAX = 35.0;
    static constexpr uint64_t REPETICION_MS = 45;
    static constexpr double ATENUACION_POR_METRO = 0.45;  // dB
    static constexpr double TONO_MIN = 0.94;
    static constexpr double TONO_MAX = 1.06;
    static constexpr double VOLUMEN_CLIC = -4.0;
    static constexpr double FUNDIDO = 2.0;  // seconds
    static constexpr double ENTRADA_DB = -40.0;
    static constexpr double SALIDA_DB = -60.0;
    static constexpr double SILENCIO_DB = -80.0;
    static constexpr double VOLUMEN_MINIMO = 0.001;
    static constexpr const char* BUS_MUSICA = "Musica";
    static constexpr const char* BUS_EFECTOS = "Efectos";
    static constexpr const char* SIN_SONIDO = "sin_sonido";

    Sonido();

    // Plays one effect; a sound that is not played is dropped silently. With a place (metres)
    // and a listener, it is quieter with distance and not played beyond DISTANCIA_MAX.
    void efecto(const std::string& nombre, std::optional<engine::Vector3> donde = std::nullopt,
                double volumen_db = 0.0, double tono = 1.0);
    // Cross-fades to the track; the same track, or one without a playable file, changes nothing.
    void musica(const std::string& nombre);
    // volumen_musica and volumen_efectos of GameConfig onto the two buses.
    void aplicar_volumen();

    // The listener (the world scene sets the local player); none: places are ignored.
    void set_oyente(engine::Node3D* nodo) { _oyente = nodo; }
    engine::Node3D* oyente() const { return _oyente.get(); }

    // The effect name a file name gives: "golpe_2.ogg" -> "golpe", "jefe_golpe.ogg" ->
    // "jefe_golpe"; "" for a name that is no ".ogg" file.
    static std::string nombre_efecto(const std::string& archivo);
    // The ".ogg" files of a packaged folder, each once, a packaging suffix after ".ogg" dropped.
    static std::vector<std::string> archivos_ogg(const std::string& carpeta);

    // What the service holds, for the settings window's checks and for tests.
    const std::vector<engine::AudioPlayer*>& voces() const { return _pool; }
    const std::vector<std::shared_ptr<engine::AudioStream>>* variantes(
        const std::string& nombre) const;
    engine::AudioPlayer* musica_a() const { return _musica_a; }
    engine::AudioPlayer* musica_b() const { return _musica_b; }
    const std::string& musica_actual() const { return _musica_actual; }
    int bus_musica() const { return _bus_musica; }
    int bus_efectos() const { return _bus_efectos; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    int _bus(const char* nombre);
    void _cargar_efectos();
    void _al_entrar_nodo(engine::Node* nodo);

    engine::Weak<engine::Node3D> _oyente;
    std::unordered_map<std::string, std::vector<std::shared_ptr<engine::AudioStream>>> _efectos;
    std::vector<std::string> _nombres;  // effect names in the order they were found
    std::vector<engine::AudioPlayer*> _pool;
    std::unordered_map<std::string, uint64_t> _ultimo;
    engine::AudioPlayer* _musica_a = nullptr;
    engine::AudioPlayer* _musica_b = nullptr;
    std::string _musica_actual;
    std::shared_ptr<engine::Tween> _fundido;
    int _bus_musica = -1;
    int _bus_efectos = -1;
    bool _diag = false;
    engine::Rng _rng;
};

}  // namespace tolvane
