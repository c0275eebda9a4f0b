/*
 * Decodes an Ogg Vorbis file whole into interleaved stereo floats, or takes such frames from code,
 * and plays them by copying from memory. Each instantiate() makes a cursor with its own position
 * over the sample's shared constant frames, so many voices need one copy and a cursor outlives its
 * sample. The loop flag and rate are fixed in the cursor when it is made.
 */
#include "engine/audio/audio_sample.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/ogg_decoder.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/file_access.h"

namespace engine {

namespace {

class SamplePlayback : public AudioPlayback {
public:
    SamplePlayback(std::shared_ptr<const std::vector<float>> frames, double rate, bool loop)
        : _frames(std::move(frames)), _rate(rate), _loop(loop) {}

    int fetch(float* stereo, int frames) override {
        const int64_t total = int64_t(_frames->size() / 2);
        int done = 0;
        while (done < frames) {
            // Wraps only when more frames are wanted: 3 looping frames asked for 8 are copied as
            // 3, 3 and 2, leaving _pos at 2. An empty loop must break, or n would stay 0 and the
            // loop never end.
            if (_pos >= total) {
                if (!_loop || total == 0) break;
                _pos = 0;
            }
            const int n = int(std::min<int64_t>(frames - done, total - _pos));
            std::memcpy(stereo + 2 * done, _frames->data() + 2 * _pos, sizeof(float) * 2 * n);
            _pos += n;
            done += n;
        }
        return done;
    }
    double rate() const override { return _rate; }

private:
    std::shared_ptr<const std::vector<float>> _frames;
    double _rate;
    bool _loop;
    int64_t _pos = 0;
};

}  // namespace

std::shared_ptr<AudioSample> AudioSample::load_ogg(std::string_view path) {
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
    const int64_t limit = int64_t(MAX_SECONDS * dec.rate());
    auto frames = std::make_shared<std::vector<float>>();
    // The length is -1 when unknown. Capping it at the limit keeps a file's claimed length from
    // reserving more than a sample may hold.
    if (dec.length() > 0) frames->reserve(size_t(std::min(dec.length(), limit)) * 2);
    std::vector<float> block(4096 * 2);
    for (;;) {
        const int n = dec.read(block.data(), 4096);
        if (n < 0) {
            log_warning(vformat("[Audio] '%s' is damaged.", std::string(path)));
            return nullptr;
        }
        if (n == 0) break;
        frames->insert(frames->end(), block.begin(), block.begin() + 2 * n);
        // Checked per block because the length may be unknown beforehand; a file of exactly the
        // limit still passes.
        if (int64_t(frames->size() / 2) > limit) {
            log_warning(
                vformat("[Audio] '%s' is longer than %d s.", std::string(path), int(MAX_SECONDS)));
            return nullptr;
        }
    }
    auto s = std::make_shared<AudioSample>();
    s->_frames = std::move(frames);
    s->_rate = dec.rate();
    s->set_path(std::string(path));
    return s;
}

std::shared_ptr<AudioSample> AudioSample::from_frames(std::vector<float> stereo, double rate) {
    auto s = std::make_shared<AudioSample>();
    // Half a frame at the end is dropped: 7 values become 3 frames.
    if (stereo.size() % 2) stereo.pop_back();
    s->_frames = std::make_shared<const std::vector<float>>(std::move(stereo));
    // Zero, negative and not-a-number rates all fail this test, so get_length() can divide by the
    // rate.
    s->_rate = rate > 0.0 ? rate : 48000.0;
    return s;
}

std::unique_ptr<AudioPlayback> AudioSample::instantiate() const {
    auto p = std::make_unique<SamplePlayback>(_frames, _rate, has_loop());
    p->set_source(get_path());
    return p;
}

}  // namespace engine
