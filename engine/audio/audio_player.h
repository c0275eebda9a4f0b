#pragma once
// AudioPlayer: a node that plays one stream at a time on a bus, with its own volume (dB) and
// pitch scale (the sound is resampled, so higher is also shorter). Plain: no position in space.
// Its volume can be tweened:
//     tw->tween_property<double>(player, [p] { return p->get_volume_db(); },
//                                [p](const double& db) { p->set_volume_db(db); }, 0.0, 2.0);

#include <memory>
#include <string>

#include "engine/audio/audio_stream.h"
#include "engine/scene/node.h"

namespace engine {

class AudioPlayer : public Node {
public:
    AudioPlayer();
    explicit AudioPlayer(std::string name);
    ~AudioPlayer() override;

    // Takes effect at the next play().
    void set_stream(std::shared_ptr<AudioStream> stream) { _stream = std::move(stream); }
    const std::shared_ptr<AudioStream>& get_stream() const { return _stream; }

    void set_volume_db(double db);
    double get_volume_db() const { return _volume_db; }
    // Kept within AudioServer::MIN_PITCH .. MAX_PITCH; not a number gives 1.
    void set_pitch_scale(double scale);
    double get_pitch_scale() const { return _pitch; }
    // A bus that does not exist plays on the master.
    void set_bus(const std::string& bus);
    const std::string& get_bus() const { return _bus; }

    // From the start, cutting off what it was playing. Nothing without a stream, or when the
    // stream cannot be read (its loader warns).
    void play();
    void stop();
    // Until a non-looping stream has been mixed to its end, or stop().
    bool is_playing() const;

private:
    std::shared_ptr<AudioStream> _stream;
    double _volume_db = 0.0;
    double _pitch = 1.0;
    std::string _bus = "Master";
    int _voice = -1;
};

}  // namespace engine
