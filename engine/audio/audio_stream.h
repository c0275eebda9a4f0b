#pragma once
// AudioStream: something a player can play (a decoded sample, an Ogg Vorbis file read as it
// plays). Each play gets its own AudioPlayback, the cursor the mixer pulls frames from.

#include <memory>
#include <string>

#include "engine/io/resource.h"

namespace engine {

// Made on the main thread, then read only by the mixer until it hands it back to be freed.
class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    // Interleaved stereo frames at the stream's own rate. Fewer than asked only at the end (a
    // looping playback wraps instead) or when the data fails; then failed() tells which.
    virtual int fetch(float* stereo, int frames) = 0;
    virtual double rate() const = 0;
    bool failed() const { return _failed; }
    // For the warning the main thread prints when a playback fails.
    const std::string& source() const { return _source; }
    void set_source(std::string source) { _source = std::move(source); }

protected:
    bool _failed = false;

private:
    std::string _source;
};

class AudioStream : public Resource {
public:
    // A new cursor at the start, or nullptr (with a warning) when the data cannot be read.
    virtual std::unique_ptr<AudioPlayback> instantiate() const = 0;
    virtual double get_length() const = 0;  // seconds; 0 when unknown
    virtual int get_channels() const = 0;
    virtual double get_rate() const = 0;
    // Read by the playbacks made after the change.
    void set_loop(bool loop) { _loop = loop; }
    bool has_loop() const { return _loop; }

private:
    bool _loop = false;
};

}  // namespace engine
