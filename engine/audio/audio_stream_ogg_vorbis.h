#pragma once
// AudioStreamOggVorbis: an Ogg Vorbis file played by decoding it in blocks as the mixer asks
// (music). The compressed bytes are read once; every playback has its own decoder.

#include <memory>
#include <string_view>

#include "engine/audio/audio_stream.h"
#include "engine/core/variant.h"

namespace engine {

class AudioStreamOggVorbis : public AudioStream {
public:
    // Reads the file and checks its headers; nullptr with one warning when it is missing or no
    // Ogg Vorbis.
    static std::shared_ptr<AudioStreamOggVorbis> load(std::string_view path);

    std::unique_ptr<AudioPlayback> instantiate() const override;
    double get_length() const override;
    int get_channels() const override { return _channels; }
    double get_rate() const override { return _rate; }

private:
    std::shared_ptr<const Bytes> _data;
    int _channels = 0;
    double _rate = 0.0;
    int64_t _length = -1;
};

}  // namespace engine
