#pragma once
// AudioMixer: the part of the audio engine that runs in the device's callback (or, for capture
// and silent output, on the caller's thread). It owns the voices and the bus gains, learns of
// changes only through the command queue, and reports ended playbacks through the event queue,
// so it never takes a lock, allocates or frees while mixing.

#include <cstdint>

#include "engine/audio/audio_stream.h"
#include "engine/audio/spsc_queue.h"

namespace engine {

struct AudioCommand {
    enum Type : uint8_t { PLAY, STOP, SET_GAIN, SET_PITCH, SET_BUS, SET_BUS_GAIN, SET_BUS_SEND };
    Type type = STOP;
    int32_t index = 0;  // voice, or bus for the bus commands
    uint32_t generation = 0;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t bus = 0;                    // the voice's bus, or the bus a bus sends to
    AudioPlayback* playback = nullptr;  // PLAY: handed over to the mixer
};

// A playback the mixer is done with, for the main thread to free. voice < 0: it was cut off
// (stopped or replaced) and the voice has already moved on.
struct AudioEvent {
    int32_t voice = -1;
    uint32_t generation = 0;
    bool failed = false;
    AudioPlayback* playback = nullptr;
};

class AudioMixer {
public:
    static constexpr int RATE = 48000;
    static constexpr int MAX_VOICES = 128;
    static constexpr int MAX_BUSES = 32;
    // Sounds cut off fade out over 5 ms in a tail of their own instead of clicking.
    static constexpr int MAX_TAILS = 32;
    static constexpr int FADE_FRAMES = RATE / 200;
    static constexpr int BLOCK = 256;  // frames mixed with one gain ramp

    using Commands = SpscQueue<AudioCommand, 8192>;
    using Events = SpscQueue<AudioEvent, 8192>;

    AudioMixer(Commands& commands, Events& events);
    // Frees what it still holds, queued commands' playbacks included; only once nothing mixes.
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Applies the queued commands, then writes `frames` interleaved stereo frames (out may be
    // nullptr when frames is 0).
    void mix(float* out, int frames);

private:
    static constexpr int SOURCE_BLOCK = 512;
    struct Voice {
        AudioPlayback* playback = nullptr;
        uint32_t generation = 0;
        int bus = 0;
        float gain = 1.0f;
        float applied = -1.0f;  // gain at the end of the last block; < 0 before the first
        double step = 1.0;      // source frames per output frame
        double pitch = 1.0;
        double pos = 0.0;  // in source frames from buf[0]
        int len = 0;       // frames held in buf
        bool ended = false;
        int fade = 0;  // tails: frames left
        float buf[(SOURCE_BLOCK + 1) * 2];
    };

    void _apply(const AudioCommand& c);
    void _cut(Voice& v);
    void _release(Voice& v, int voice, bool report_failure);
    // Adds frames to out; false when the source ran out before they were all made.
    bool _render(Voice& v, float* out, int frames, float g0, float g1);
    void _refill(Voice& v);

    Commands& _commands;
    Events& _events;
    Voice _voices[MAX_VOICES];
    Voice _tails[MAX_TAILS];
    float _bus_gain[MAX_BUSES];
    int _bus_send[MAX_BUSES];
    float _bus_total[MAX_BUSES];
};

}  // namespace engine
