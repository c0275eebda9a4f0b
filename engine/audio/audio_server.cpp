/*
 * Turns main thread calls into commands for the mixer and takes back, through a second queue, the
 * playbacks it is done with. Commands go out through _send(); poll() collects the ends, deletes
 * the playbacks and, when there is no device callback, drives the mixer itself. A generation
 * number per voice tells the end of its current sound from that of an earlier one. Each change of
 * output goes through close(), which must stop the device before the mixer is replaced.
 */
#include "engine/audio/audio_server.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

AudioServer& AudioServer::get() {
    static AudioServer server;
    return server;
}

AudioServer::AudioServer() : _voices(AudioMixer::MAX_VOICES) {
    // The master has to exist before _reset_mixer(), which sends the state of every bus to the new
    // mixer.
    _buses.push_back(Bus{MASTER, 0.0, false, ""});
    _reset_mixer();
}

AudioServer::~AudioServer() {
    close();
}

// Amplitude, not power: 20 dB is a factor of 10, and -6 dB about one half.
double AudioServer::db_to_linear(double db) {
    return std::pow(10.0, db / 20.0);
}

// Silence gives minus infinity, which db_to_linear() turns back into exactly 0.
double AudioServer::linear_to_db(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -INFINITY;
}

// Not a number counts as 0 dB, a gain of 1; the cap of 60 dB gives a gain of 1000.
float AudioServer::_gain(double db) {
    // Capped so that no gain overflows to infinity (and silence times infinity to NaN).
    return std::isnan(db) ? 1.0f : float(db_to_linear(std::min(db, MAX_DB)));
}

// Replaces the mixer and both queues, dropping whatever played. No callback may be running, so the
// device is closed before this is called.
void AudioServer::_reset_mixer() {
    // Whatever the old mixer handed back is freed here, before it goes.
    if (_events) {
        AudioEvent e;
        while (_events->pop(e)) delete e.playback;
    }
    // The mixer was built on references to both queues, so it goes before they do.
    _mixer.reset();
    _commands = std::make_unique<AudioMixer::Commands>();
    _events = std::make_unique<AudioMixer::Events>();
    _mixer = std::make_unique<AudioMixer>(*_commands, *_events);
    // Only the playing flag is cleared: voices stay allocated, so players keep valid indexes, and
    // generations go on counting.
    for (VoiceState& v : _voices) v.playing = false;
    // The new mixer has not been told about the buses, so their gains and targets are sent again.
    for (int b = 0; b < int(_buses.size()); ++b) _send_bus(b);
    _silent_clock_usec = Clock::ticks_usec();
    _queue_full_warned = false;
}

void AudioServer::close() {
    if (_device) {
        SDL_CloseAudioDevice(_device);  // returns once the callback has finished
        _device = 0;
    }
    if (_sdl_audio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _sdl_audio = false;
    }
    _output = Output::NONE;
    _reset_mixer();
}

// Starts with close(), so the device gets a fresh mixer and a second call replaces the first
// device instead of adding one.
bool AudioServer::open_device(bool headless) {
    close();
    if (headless) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_warning(vformat("[Audio] No audio driver (%s); playing silently.", SDL_GetError()));
        return false;
    }
    _sdl_audio = true;
    SDL_AudioSpec want{};
    want.freq = RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &AudioServer::_sdl_callback;
    // A raw pointer is enough because the mixer is replaced only after close() has shut the
    // device.
    want.userdata = _mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
        log_warning(
            vformat("[Audio] Cannot open an audio device (%s); playing silently.", SDL_GetError()));
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _sdl_audio = false;
        return false;
    }
    _output = Output::DEVICE;
    // SDL opens devices paused; the callback starts running with this call.
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

void AudioServer::use_capture() {
    close();
    _output = Output::CAPTURE;
}

void AudioServer::_sdl_callback(void* mixer, uint8_t* stream, int len) {
    // SDL counts bytes and the mixer frames of two floats: 4096 bytes are 512 frames.
    static_cast<AudioMixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                         len / int(2 * sizeof(float)));
}

std::vector<float> AudioServer::capture(int frames) {
    std::vector<float> out(size_t(std::max(frames, 0)) * 2, 0.0f);
    capture_into(out.data(), int(out.size() / 2));
    return out;
}

void AudioServer::capture_into(float* stereo, int frames) {
    if (_output != Output::CAPTURE) {
        log_warning("[Audio] capture() needs the capture output.");
        std::fill(stereo, stereo + 2 * std::max(frames, 0), 0.0f);
        return;
    }
    _mixer->mix(stereo, std::max(frames, 0));
    // Collects the sounds that ended within these frames, so their voices already read as stopped
    // when the caller goes on.
    poll();
}

// With a device the mixer belongs to the callback thread and only the event queue is read here.
// With NONE the mixer is first run for the time passed since the last poll; with CAPTURE it is
// asked for no frames, so polling uses up none of the capture.
void AudioServer::poll() {
    if (_output != Output::DEVICE) {
        // Only here may the main thread run the mixer itself: no other thread does.
        int frames = 0;
        if (_output == Output::NONE) {
            const uint64_t now = Clock::ticks_usec();
            if (now < _silent_clock_usec) _silent_clock_usec = now;  // the clock was reset
            const uint64_t passed = now > _silent_clock_usec ? now - _silent_clock_usec : 0;
            frames = int(std::min<uint64_t>(passed * RATE / 1000000, RATE));
            // The clock moves by the time of the whole frames mixed, not to now, so the rest
            // carries over and short polls do not lose time: 16667 us give 800 frames and an
            // advance of 16666 us.
            _silent_clock_usec += uint64_t(frames) * 1000000 / RATE;
            // After a stall of more than a second, one second is mixed and the rest forgotten, so
            // there is no long catching up.
            if (passed > 1000000) _silent_clock_usec = now;
        }
        _scratch.resize(2 * AudioMixer::BLOCK);
        _mixer->mix(nullptr, 0);
        while (frames > 0) {
            const int n = std::min(frames, AudioMixer::BLOCK);
            _mixer->mix(_scratch.data(), n);
            frames -= n;
        }
    }
    AudioEvent e;
    while (_events->pop(e)) {
        // If a voice restarted as generation 5, a late end for generation 4 leaves it playing. The
        // old playback is still deleted below, since it belongs to this side again.
        if (e.voice >= 0 && e.voice < int(_voices.size()) &&
            _voices[e.voice].generation == e.generation)
            _voices[e.voice].playing = false;
        if (e.failed && e.playback)
            log_warning(vformat("[Audio] '%s' failed while playing; it was stopped.",
                                e.playback->source()));
        delete e.playback;
    }
}

// Takes over c.playback: a successful push passes it to the mixer, a failed one deletes it here.
// Callers must not touch it afterwards.
void AudioServer::_send(const AudioCommand& c) {
    if (_commands->push(c)) {
        _queue_full_warned = false;
        return;
    }
    // The mixer is not keeping up (or nothing is pulling the capture): drop, never wait.
    delete c.playback;
    if (!_queue_full_warned) log_warning("[Audio] Command queue full; sounds dropped.");
    // Cleared by the next push that succeeds, so one run of drops logs one warning.
    _queue_full_warned = true;
}

// --- buses ----------------------------------------------------------------------------------

int AudioServer::get_bus_index(const std::string& name) const {
    // When two buses share a name, the lower index wins.
    for (int i = 0; i < int(_buses.size()); ++i)
        if (_buses[i].name == name) return i;
    return -1;
}

int AudioServer::_bus_for(const std::string& name) const {
    const int i = get_bus_index(name);
    return i < 0 ? 0 : i;
}

bool AudioServer::_valid_bus(int bus, const char* what) const {
    if (bus >= 0 && bus < int(_buses.size())) return true;
    log_warning(vformat("[Audio] %s: no bus %d.", what, bus));
    return false;
}

// The mixer knows buses by index, so the name in send is resolved here. Mute is sent as gain 0
// while volume_db keeps its value for the unmute. The master's own target is sent as 0.
void AudioServer::_send_bus(int bus) {
    const Bus& b = _buses[bus];
    AudioCommand g;
    g.type = AudioCommand::SET_BUS_GAIN;
    g.index = bus;
    g.gain = b.mute ? 0.0f : _gain(b.volume_db);
    _send(g);
    AudioCommand s;
    s.type = AudioCommand::SET_BUS_SEND;
    s.index = bus;
    s.bus = bus == 0 ? 0 : _bus_for(b.send);
    _send(s);
}

int AudioServer::add_bus() {
    poll();
    if (int(_buses.size()) >= AudioMixer::MAX_BUSES) {
        log_warning("[Audio] No more buses.");
        return -1;
    }
    const int i = int(_buses.size());
    _buses.push_back(Bus{vformat("Bus %d", i), 0.0, false, MASTER});
    _send_bus(i);
    return i;
}

void AudioServer::set_bus_name(int bus, const std::string& name) {
    if (!_valid_bus(bus, "set_bus_name")) return;
    _buses[bus].name = name;
}

std::string AudioServer::get_bus_name(int bus) const {
    return bus >= 0 && bus < int(_buses.size()) ? _buses[bus].name : std::string();
}

void AudioServer::set_bus_volume_db(int bus, double db) {
    poll();
    if (!_valid_bus(bus, "set_bus_volume_db")) return;
    _buses[bus].volume_db = std::isnan(db) ? 0.0 : db;
    _send_bus(bus);
}

double AudioServer::get_bus_volume_db(int bus) const {
    return bus >= 0 && bus < int(_buses.size()) ? _buses[bus].volume_db : 0.0;
}

void AudioServer::set_bus_mute(int bus, bool mute) {
    poll();
    if (!_valid_bus(bus, "set_bus_mute")) return;
    _buses[bus].mute = mute;
    _send_bus(bus);
}

bool AudioServer::is_bus_mute(int bus) const {
    return bus >= 0 && bus < int(_buses.size()) && _buses[bus].mute;
}

void AudioServer::set_bus_send(int bus, const std::string& send) {
    poll();
    if (!_valid_bus(bus, "set_bus_send")) return;
    const int to = get_bus_index(send);
    // Bus 3 may send to 0, 1 or 2. An unknown name gives -1 and is refused, leaving the old target
    // in place.
    if (bus == 0 || to < 0 || to >= bus) {
        log_warning(vformat("[Audio] Bus '%s' cannot send to '%s'.", _buses[bus].name, send));
        return;
    }
    _buses[bus].send = send;
    _send_bus(bus);
}

std::string AudioServer::get_bus_send(int bus) const {
    return bus >= 0 && bus < int(_buses.size()) ? _buses[bus].send : std::string();
}

void AudioServer::reset_buses() {
    poll();
    _buses.assign(1, Bus{MASTER, 0.0, false, ""});
    // Covers every slot the mixer has, not just those in use, so a bus added later does not
    // inherit old settings. Gain and target are not set here, so the defaults of AudioCommand
    // decide them.
    for (int b = 0; b < AudioMixer::MAX_BUSES; ++b) {
        AudioCommand g;
        g.type = AudioCommand::SET_BUS_GAIN;
        g.index = b;
        _send(g);
        AudioCommand s;
        s.type = AudioCommand::SET_BUS_SEND;
        s.index = b;
        _send(s);
    }
}

// --- voices ---------------------------------------------------------------------------------

bool AudioServer::_valid_voice(int voice) const {
    return voice >= 0 && voice < int(_voices.size()) && _voices[voice].used;
}

// Hands out the lowest free index. The generation is not reset, so a late event from the former
// holder cannot match the new one's sounds.
int AudioServer::allocate_voice() {
    for (int i = 0; i < int(_voices.size()); ++i) {
        if (_voices[i].used) continue;
        _voices[i].used = true;
        _voices[i].playing = false;
        return i;
    }
    log_warning("[Audio] Every voice is taken.");
    return -1;
}

void AudioServer::free_voice(int voice) {
    if (!_valid_voice(voice)) return;
    // Must come before the flag is cleared, because stop_voice() ignores a voice that is not in
    // use.
    stop_voice(voice);
    _voices[voice].used = false;
}

void AudioServer::play_voice(int voice, std::unique_ptr<AudioPlayback> playback, double volume_db,
                             double pitch, const std::string& bus) {
    poll();
    if (!_valid_voice(voice) || !playback) return;
    VoiceState& v = _voices[voice];
    AudioCommand c;
    c.type = AudioCommand::PLAY;
    c.index = voice;
    c.generation = ++v.generation;
    c.gain = _gain(volume_db);
    c.pitch = float(std::clamp(pitch, MIN_PITCH, MAX_PITCH));
    c.bus = _bus_for(bus);
    // From here the raw pointer owns the playback, until poll() deletes it on its return or
    // _send() does when the queue is full.
    c.playback = playback.release();
    v.playing = true;
    _send(c);
}

void AudioServer::stop_voice(int voice) {
    poll();
    if (!_valid_voice(voice)) return;
    VoiceState& v = _voices[voice];
    ++v.generation;  // an end reported for the old playback no longer counts
    v.playing = false;
    AudioCommand c;
    c.type = AudioCommand::STOP;
    c.index = voice;
    _send(c);
}

// The volume is passed on but not stored in VoiceState, which is why play_voice() takes it again.
// Pitch and bus work the same way.
void AudioServer::set_voice_volume_db(int voice, double db) {
    if (!_valid_voice(voice)) return;
    AudioCommand c;
    c.type = AudioCommand::SET_GAIN;
    c.index = voice;
    c.gain = _gain(db);
    _send(c);
}

void AudioServer::set_voice_pitch(int voice, double pitch) {
    if (!_valid_voice(voice)) return;
    AudioCommand c;
    c.type = AudioCommand::SET_PITCH;
    c.index = voice;
    c.pitch = float(std::clamp(pitch, MIN_PITCH, MAX_PITCH));
    _send(c);
}

void AudioServer::set_voice_bus(int voice, const std::string& bus) {
    if (!_valid_voice(voice)) return;
    AudioCommand c;
    c.type = AudioCommand::SET_BUS;
    c.index = voice;
    c.bus = _bus_for(bus);
    _send(c);
}

bool AudioServer::is_voice_playing(int voice) {
    // Without this, a sound that ended since the last poll would still count as playing.
    poll();
    return _valid_voice(voice) && _voices[voice].playing;
}

}  // namespace engine
