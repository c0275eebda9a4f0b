#pragma once
// A libvorbisfile decoder over Ogg Vorbis bytes held in memory (a file or a pack entry read
// whole): decodes in blocks into interleaved stereo floats, mono copied to both sides.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/variant.h"

struct OggVorbis_File;

namespace engine {

class OggDecoder {
public:
    explicit OggDecoder(std::shared_ptr<const Bytes> data);
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Reads the headers. False, with the reason in *error, for data that is no Ogg Vorbis.
    bool open(std::string* error);
    int channels() const { return _channels; }
    int rate() const { return _rate; }
    // Frames in the whole stream, or -1 when the file does not tell.
    int64_t length() const { return _length; }

    // Up to `frames` stereo frames; 0 at the end, -1 when the data is damaged past repair.
    int read(float* stereo, int frames);
    bool rewind();

private:
    static size_t _read_cb(void* ptr, size_t size, size_t nmemb, void* self);
    static int _seek_cb(void* self, int64_t offset, int whence);
    static long _tell_cb(void* self);

    std::shared_ptr<const Bytes> _data;
    size_t _pos = 0;
    std::unique_ptr<OggVorbis_File> _vf;
    bool _open = false;
    int _channels = 0;
    int _rate = 0;
    int64_t _length = -1;
};

}  // namespace engine
