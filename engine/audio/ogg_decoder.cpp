/*
 * Decodes Ogg Vorbis from memory to stereo floats through vorbisfile, whose callbacks read, seek
 * and tell within the shared bytes as if they were a file. open() must succeed before read() or
 * rewind() can work. read() gives frames, 0 at the end and -1 when nothing could be decoded.
 */
#include "engine/audio/ogg_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace engine {

OggDecoder::OggDecoder(std::shared_ptr<const Bytes> data)
    : _data(std::move(data)), _vf(std::make_unique<OggVorbis_File>()) {}

OggDecoder::~OggDecoder() {
    // Needed only after a successful open: vorbisfile cleans up by itself when opening fails.
    if (_open) ov_clear(_vf.get());
}

size_t OggDecoder::_read_cb(void* ptr, size_t size, size_t nmemb, void* self) {
    auto* d = static_cast<OggDecoder*>(self);
    const size_t want = size * nmemb;
    const size_t left = d->_data->size() - d->_pos;
    const size_t n = std::min(want, left);
    if (n) std::memcpy(ptr, d->_data->data() + d->_pos, n);
    d->_pos += n;
    // Counted in whole items, as fread does; 0 tells vorbisfile the data has ended.
    return size ? n / size : 0;
}

int OggDecoder::_seek_cb(void* self, int64_t offset, int whence) {
    auto* d = static_cast<OggDecoder*>(self);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(d->_pos);
    if (whence == SEEK_END) base = int64_t(d->_data->size());
    const int64_t to = base + offset;
    // A position equal to the size is allowed, since vorbisfile seeks to the end to find the
    // length. For SEEK_SET the base stays 0.
    if (to < 0 || to > int64_t(d->_data->size())) return -1;
    d->_pos = size_t(to);
    return 0;
}

long OggDecoder::_tell_cb(void* self) {
    return long(static_cast<OggDecoder*>(self)->_pos);
}

bool OggDecoder::open(std::string* error) {
    if (_open) return true;
    if (!_data || _data->empty()) {
        if (error) *error = "empty file";
        return false;
    }
    ov_callbacks cb{};
    cb.read_func = &OggDecoder::_read_cb;
    cb.seek_func = &OggDecoder::_seek_cb;
    cb.close_func = nullptr;
    cb.tell_func = &OggDecoder::_tell_cb;
    _pos = 0;
    // Vorbisfile keeps this pointer for its callbacks, so the decoder must stay at the same
    // address while open.
    const int r = ov_open_callbacks(this, _vf.get(), nullptr, 0, cb);
    if (r != 0) {
        if (error) *error = r == OV_ENOTVORBIS ? "not Ogg Vorbis" : "unreadable headers";
        return false;
    }
    // Set before the checks below, so the destructor also clears a file they refuse.
    _open = true;
    vorbis_info* vi = ov_info(_vf.get(), -1);
    if (!vi || vi->channels < 1 || vi->rate < 1000 || vi->rate > 384000) {
        if (error) *error = "unsupported channels or rate";
        return false;
    }
    _channels = vi->channels;
    _rate = int(vi->rate);
    const ogg_int64_t total = ov_pcm_total(_vf.get(), -1);
    _length = total >= 0 ? int64_t(total) : -1;
    return true;
}

int OggDecoder::read(float* stereo, int frames) {
    if (!_open) return -1;
    int done = 0;
    // Holes (lost pages) are skipped; a run of errors means the data is gone.
    int errors = 0;
    while (done < frames) {
        float** pcm = nullptr;
        int link = 0;
        // Often gives fewer frames than asked, hence the loop. The samples lie in vorbisfile's own
        // buffer and are copied before the next call reuses it.
        const long n = ov_read_float(_vf.get(), &pcm, frames - done, &link);
        if (n == 0) break;
        if (n < 0) {
            // Seven holes in one call are skipped and the eighth ends it. Frames already decoded
            // are returned first; an error that lasts gives -1 on the next call.
            if (n == OV_HOLE && ++errors < 8) continue;
            return done > 0 ? done : -1;
        }
        vorbis_info* vi = ov_info(_vf.get(), link);
        // Asked per link, because chained files may change their channel count midway. Mono goes
        // to both sides, and channels past the second are dropped.
        const int ch = vi ? vi->channels : 1;
        const float* l = pcm[0];
        const float* r = ch > 1 ? pcm[1] : pcm[0];
        for (long i = 0; i < n; ++i) {
            stereo[2 * (done + i)] = l[i];
            stereo[2 * (done + i) + 1] = r[i];
        }
        done += int(n);
    }
    return done;
}

bool OggDecoder::rewind() {
    return _open && ov_raw_seek(_vf.get(), 0) == 0;
}

}  // namespace engine
