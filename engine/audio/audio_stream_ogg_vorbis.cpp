/*
 * Keeps the compressed bytes of an Ogg Vorbis file and decodes them anew for each playback. load()
 * opens a temporary decoder to check the headers and note channels, rate and length; instantiate()
 * opens another on the same shared bytes, which the playback then owns. fetch() pulls blocks from
 * that decoder and rewinds it when looping.
 */
#include "engine/audio/audio_stream_ogg_vorbis.h"

#include "engine/audio/ogg_decoder.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/file_access.h"

namespace engine {

namespace {

class OggPlayback : public AudioPlayback {
public:
    OggPlayback(std::unique_ptr<OggDecoder> dec, bool loop) : _dec(std::move(dec)), _loop(loop) {}

    // A loop of 100 frames asked for 250 reads 100, gets 0 and rewinds, reads 100, rewinds again
    // and reads 50. On a failure the frames already written still count in the result, and _failed
    // stops later calls from decoding.
    int fetch(float* stereo, int frames) override {
        int done = 0;
        bool rewound = false;  // a loop that gives nothing after a rewind would spin forever
        while (done < frames && !_failed) {
            const int n = _dec->read(stereo + 2 * done, frames - done);
            if (n < 0) {
                _failed = true;
                break;
            }
            if (n == 0) {
                if (!_loop || rewound) break;
                if (!_dec->rewind()) {
                    _failed = true;
                    break;
                }
                rewound = true;
                continue;
            }
            // Frames arrived, so the next end of data may rewind again.
            rewound = false;
            done += n;
        }
        return done;
    }
    double rate() const override { return _dec->rate(); }

private:
    std::unique_ptr<OggDecoder> _dec;
    bool _loop;
};

}  // namespace

std::shared_ptr<AudioStreamOggVorbis> AudioStreamOggVorbis::load(std::string_view path) {
    bool ok = false;
    auto data = std::make_shared<const Bytes>(FileAccess::read_bytes(path, &ok));
    if (!ok) {
        log_warning(vformat("[Audio] Cannot read '%s'.", std::string(path)));
        return nullptr;
    }
    OggDecoder dec(data);
    std::string error;
    if (!dec.open(&error)) {
        log_warning(vformat("[Audio] '%s' is not playable (%s).", std::string(path), error));
        return nullptr;
    }
    auto s = std::make_shared<AudioStreamOggVorbis>();
    s->_data = std::move(data);
    s->_channels = dec.channels();
    s->_rate = dec.rate();
    s->_length = dec.length();
    s->set_path(std::string(path));
    return s;
}

double AudioStreamOggVorbis::get_length() const {
    // An unknown length is stored as -1 and reported as 0 seconds.
    return _length > 0 && _rate > 0 ? double(_length) / _rate : 0.0;
}

std::unique_ptr<AudioPlayback> AudioStreamOggVorbis::instantiate() const {
    auto dec = std::make_unique<OggDecoder>(_data);
    std::string error;
    // The headers are parsed again for each play, since a decoder's position cannot be shared
    // between playbacks.
    if (!dec->open(&error)) {
        log_warning(vformat("[Audio] '%s' is not playable (%s).", get_path(), error));
        return nullptr;
    }
    auto p = std::make_unique<OggPlayback>(std::move(dec), has_loop());
    p->set_source(get_path());
    return p;
}

}  // namespace engine
