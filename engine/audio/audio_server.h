#pragma once
// AudioServer: the main thread's side of the audio engine. It keeps the buses (found or added by
// name, each sent to another, with volume in dB and mute), hands out voices to players, and
// drives one output:
//   DEVICE  an SDL device at 48 kHz, stereo float (SDL's dummy driver when headless); the mixer
//           runs in SDL's callback thread;
//   CAPTURE nothing plays: tests and benchmarks pull the mixed frames with capture();
//   NONE    no device could be opened: the mixer is run silently by the engine clock, so sounds
//           still end when they would.
// Every call comes from the main thread. Changes reach the mixer through a lock-free queue.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_stream.h"

namespace engine {

class AudioServer {
public:
    enum class Output { NONE, DEVICE, CAPTURE };
    static constexpr int RATE = AudioMixer::RATE;
    static constexpr const char* MASTER = "Master";

    static AudioServer& get();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // Sounds playing when the output changes are dropped; buses and voices stay.
    // False (with a warning) when no device opens: the output is then NONE.
    bool open_device(bool headless);
    void use_capture();
    void close();
    Output output() const { return _output; }

    // CAPTURE: mixes the next frames now; interleaved stereo, 2 * frames values.
    std::vector<float> capture(int frames);
    void capture_into(float* stereo, int frames);
    // Frees what the mixer is done with and learns which voices ended. Starting, stopping and
    // asking whether a voice plays do it first; a service that plays sounds calls it each frame.
    void poll();

    // --- buses: 0 is "Master" --------------------------------------------------------------
    int get_bus_count() const { return int(_buses.size()); }
    // -1 when none has the name.
    int get_bus_index(const std::string& name) const;
    // Added at the end, named "Bus <n>", sent to the master; -1 (with a warning) when full.
    int add_bus();
    void set_bus_name(int bus, const std::string& name);
    std::string get_bus_name(int bus) const;
    void set_bus_volume_db(int bus, double db);
    double get_bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;
    // Only to a bus before this one (so nothing loops); anything else is refused with a warning.
    void set_bus_send(int bus, const std::string& send);
    std::string get_bus_send(int bus) const;
    // Back to the master bus alone, at 0 dB (a test's fresh start).
    void reset_buses();

    // --- voices, for players -----------------------------------------------------------------
    // -1 (with a warning) when every voice is taken.
    int allocate_voice();
    void free_voice(int voice);
    // Starts the playback on the voice, cutting off what it played.
    void play_voice(int voice, std::unique_ptr<AudioPlayback> playback, double volume_db,
                    double pitch, const std::string& bus);
    void stop_voice(int voice);
    void set_voice_volume_db(int voice, double db);
    void set_voice_pitch(int voice, double pitch);
    void set_voice_bus(int voice, const std::string& bus);
    bool is_voice_playing(int voice);

    static double db_to_linear(double db);
    static double linear_to_db(double linear);
    // Pitch scales are kept within this range.
    static constexpr double MIN_PITCH = 1.0 / 16.0;
    static constexpr double MAX_PITCH = 16.0;
    // Louder volumes (dB) are mixed at this one.
    static constexpr double MAX_DB = 60.0;

private:
    AudioServer();
    struct Bus {
        std::string name;
        double volume_db = 0.0;
        bool mute = false;
        std::string send = MASTER;
    };
    struct VoiceState {
        bool used = false;
        bool playing = false;
        uint32_t generation = 0;
    };

    static float _gain(double db);
    void _reset_mixer();
    void _send(const AudioCommand& c);
    void _send_bus(int bus);
    int _bus_for(const std::string& name) const;
    bool _valid_bus(int bus, const char* what) const;
    bool _valid_voice(int voice) const;
    static void _sdl_callback(void* mixer, uint8_t* stream, int len);

    Output _output = Output::NONE;
    uint32_t _device = 0;
    bool _sdl_audio = false;
    std::unique_ptr<AudioMixer::Commands> _commands;
    std::unique_ptr<AudioMixer::Events> _events;
    std::unique_ptr<AudioMixer> _mixer;
    std::vector<Bus> _buses;
    std::vector<VoiceState> _voices;
    uint64_t _silent_clock_usec = 0;
    bool _queue_full_warned = false;
    std::vector<float> _scratch;
};

}  // namespace engine
