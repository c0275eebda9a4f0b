/*
 * Mixes voices into clamped stereo blocks, resampling each source by linear interpolation and
 * ramping its gain. Each mix call first drains the command queue through _apply, then resolves the
 * bus gains, then renders voices and tails block by block. _cut moves a stopped or replaced voice
 * into a tail, where _render fades it out. Playbacks that end leave through _release, which hands
 * ownership to the event queue.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cstring>

namespace engine {

AudioMixer::AudioMixer(Commands& commands, Events& events) : _commands(commands), _events(events) {
    for (int b = 0; b < MAX_BUSES; ++b) {
        _bus_gain[b] = 1.0f;
        _bus_send[b] = 0;
        _bus_total[b] = 1.0f;
    }
}

AudioMixer::~AudioMixer() {
    for (Voice& v : _voices) delete v.playback;
    for (Voice& v : _tails) delete v.playback;
    // A queued PLAY still owns its playback until _apply takes it; for commands without one the
    // delete does nothing.
    AudioCommand c;
    while (_commands.pop(c)) delete c.playback;
}

void AudioMixer::_release(Voice& v, int voice, bool report_failure) {
    AudioEvent e;
    e.voice = voice;
    e.generation = v.generation;
    // Read before the push: once the event is queued, the other thread may free the playback at
    // any moment.
    e.failed = report_failure && v.playback->failed();
    e.playback = v.playback;
    // The main thread frees it; only when its queue is full does the mixer free it itself.
    if (!_events.push(e)) delete v.playback;
    v.playback = nullptr;
}

void AudioMixer::_cut(Voice& v) {
    if (!v.playback) return;
    for (Voice& t : _tails) {
        if (t.playback) continue;
        // Copies the buffer and read position too, so the tail continues at the exact sample where
        // the voice was cut. With no free tail the sound ends at once, without a fade.
        t = v;
        t.fade = FADE_FRAMES;
        v.playback = nullptr;
        return;
    }
    _release(v, -1, false);
}

void AudioMixer::_apply(const AudioCommand& c) {
    const bool bus_cmd =
        c.type == AudioCommand::SET_BUS_GAIN || c.type == AudioCommand::SET_BUS_SEND;
    if (bus_cmd ? (c.index < 0 || c.index >= MAX_BUSES) : (c.index < 0 || c.index >= MAX_VOICES)) {
        // The command handed over ownership, so a PLAY with a bad index has to free its playback
        // here.
        delete c.playback;
        return;
    }
    const int bus = std::clamp(c.bus, 0, MAX_BUSES - 1);
    Voice& v = _voices[bus_cmd ? 0 : c.index];
    switch (c.type) {
        case AudioCommand::PLAY:
            // The old playback must leave the slot before it is overwritten. A PLAY without a
            // playback therefore acts as a stop.
            _cut(v);
            if (!c.playback) return;
            v.playback = c.playback;
            v.generation = c.generation;
            v.gain = c.gain;
            v.pitch = c.pitch;
            v.bus = bus;
            // A 24000 Hz source at pitch 1 advances 0.5 source frames per output frame, at pitch 2
            // a whole one.
            v.step = c.playback->rate() * double(c.pitch) / RATE;
            v.applied = -1.0f;
            v.pos = 0.0;
            v.len = 0;
            v.ended = false;
            v.fade = 0;
            break;
        case AudioCommand::STOP:
            _cut(v);
            break;
        case AudioCommand::SET_GAIN:
            v.gain = c.gain;
            break;
        case AudioCommand::SET_PITCH:
            v.pitch = c.pitch;
            if (v.playback) v.step = v.playback->rate() * double(c.pitch) / RATE;
            break;
        case AudioCommand::SET_BUS:
            v.bus = bus;
            break;
        case AudioCommand::SET_BUS_GAIN:
            _bus_gain[c.index] = c.gain;
            break;
        case AudioCommand::SET_BUS_SEND:
            _bus_send[c.index] = bus;
            break;
    }
}

void AudioMixer::_refill(Voice& v) {
    // Keep the last frame: the interpolation between blocks needs it.
    if (v.len > 0) {
        v.buf[0] = v.buf[2 * (v.len - 1)];
        v.buf[1] = v.buf[2 * (v.len - 1) + 1];
        // Rebases the position on the frame just moved to the front: with 513 frames held and pos
        // 512.4, it becomes 0.4. The kept frame plus a full fetch exactly fill buf.
        v.pos -= v.len - 1;
        v.len = 1;
    }
    const int n = v.playback->fetch(v.buf + 2 * v.len, SOURCE_BLOCK);
    if (n < SOURCE_BLOCK) v.ended = true;
    v.len += std::max(n, 0);
}

bool AudioMixer::_render(Voice& v, float* out, int frames, float g0, float g1) {
    const float dg = frames > 0 ? (g1 - g0) / float(frames) : 0.0f;
    for (int i = 0; i < frames; ++i) {
        int i0 = int(v.pos);
        // Interpolation needs the frame after i0 as well. The loop repeats because a large step
        // can pass more than one refill.
        while (i0 + 1 >= v.len && !v.ended) {
            _refill(v);
            i0 = int(v.pos);
        }
        if (i0 >= v.len) return false;
        float g = g0 + dg * float(i);
        // Falls linearly over the 240 fade frames: full gain at 240 left, half at 120.
        if (v.fade > 0) g *= float(v.fade) / FADE_FRAMES;
        const float f = float(v.pos - i0);
        const float* s = v.buf + 2 * i0;
        const float* n = i0 + 1 < v.len ? s + 2 : s;  // the very last frame has no successor
        out[2 * i] += (s[0] + (n[0] - s[0]) * f) * g;
        out[2 * i + 1] += (s[1] + (n[1] - s[1]) * f) * g;
        v.pos += v.step;
        // A finished fade reports false like an exhausted source, which makes mix release the
        // tail.
        if (v.fade > 0 && --v.fade == 0) return false;
    }
    return true;
}

void AudioMixer::mix(float* out, int frames) {
    AudioCommand c;
    while (_commands.pop(c)) _apply(c);

    // A bus may only send to one before it, so one pass from the master down resolves chains.
    _bus_total[0] = _bus_gain[0];
    for (int b = 1; b < MAX_BUSES; ++b) {
        // A send to itself or a later bus falls back to the master, as that total is not computed
        // yet. Bus 3 at 0.5 sending to bus 1 at 0.8 under a master of 1 totals 0.4.
        const int send = _bus_send[b] < b ? _bus_send[b] : 0;
        _bus_total[b] = _bus_gain[b] * _bus_total[send];
    }

    for (int done = 0; done < frames;) {
        // 600 frames are mixed as 256, 256 and 88.
        const int n = std::min(BLOCK, frames - done);
        float* o = out + 2 * done;
        std::memset(o, 0, sizeof(float) * 2 * n);
        for (int i = 0; i < MAX_VOICES; ++i) {
            Voice& v = _voices[i];
            if (!v.playback) continue;
            const float target = v.gain * _bus_total[v.bus];
            // The first block starts at its target gain; later ones ramp from the previous target,
            // so a gain change makes no step.
            const float from = v.applied < 0.0f ? target : v.applied;
            v.applied = target;
            if (!_render(v, o, n, from, target)) _release(v, i, true);
        }
        for (Voice& t : _tails) {
            if (!t.playback) continue;
            const float target = t.gain * _bus_total[t.bus];
            const float from = t.applied < 0.0f ? target : t.applied;
            t.applied = target;
            if (!_render(t, o, n, from, target)) _release(t, -1, false);
        }
        // Clamped only after all voices and tails are summed, so loud and opposing samples can
        // still cancel.
        for (int i = 0; i < 2 * n; ++i) o[i] = std::clamp(o[i], -1.0f, 1.0f);
        done += n;
    }
}

}  // namespace engine
