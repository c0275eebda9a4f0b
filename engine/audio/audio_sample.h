#pragma once
// AudioSample: a short sound decoded once into memory and shared by every voice that plays it
// (interface clicks, hits). Long tracks belong in AudioStreamOggVorbis, which decodes as it plays.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.h"

namespace engine {

class AudioSample : public AudioStream {
public:
    // Decoded files longer than this are refused: a sample lives whole in memory.
    static constexpr double MAX_SECONDS = 120.0;

    // The whole Ogg Vorbis file decoded; nullptr with one warning when it is missing, damaged or
    // too long.
    static std::shared_ptr<AudioSample> load_ogg(std::string_view path);
    // From interleaved stereo frames made in code.
    static std::shared_ptr<AudioSample> from_frames(std::vector<float> stereo, double rate);

    std::unique_ptr<AudioPlayback> instantiate() const override;
    double get_length() const override { return double(frame_count()) / _rate; }
    int get_channels() const override { return 2; }
    double get_rate() const override { return _rate; }
    int64_t frame_count() const { return int64_t(_frames->size() / 2); }

private:
    std::shared_ptr<const std::vector<float>> _frames = std::make_shared<std::vector<float>>();
    double _rate = 48000.0;
};

}  // namespace engine
