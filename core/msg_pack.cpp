/*
 * Turns variants into MessagePack bytes and back. For writing, pack starts _write at the front of
 * a buffer reused between calls; each writer takes the cursor and returns it moved on, and
 * containers recurse through _write, with _enter guarding against depth and cycles. For reading,
 * unpack runs _read in the same style, and a null cursor means malformed input and is handed
 * straight up to the top. The buffer, its end, the depth and the read budget are members shared by
 * the whole recursion, so one instance can serve only one call at a time.
 */
#include "core/msg_pack.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace tolvane {

using engine::Array;
using engine::Bytes;
using engine::Dictionary;
using engine::Variant;

namespace {

// Room for the largest header or scalar: a type byte and eight bytes.
constexpr size_t SCALAR_ROOM = 9;
// Room checked before each value: the largest scalar, or a short text's header and the fixed
// 16-byte copy it is written with.
constexpr size_t VALUE_ROOM = 17;
// Guarantees real storage before the first cursor is taken from it, and enough room that small
// values never reach _grow.
constexpr size_t FIRST_BUFFER = 256;
// The write buffer is kept between calls so that big frames do not grow one from scratch each
// time; one beyond this is let go after its call.
constexpr size_t KEPT_BUFFER = size_t(1) << 20;

// The put helpers store the highest byte first, as MessagePack requires whatever the machine's own
// order is. They check no room: the caller must have made sure of it.
inline uint8_t* put16(uint8_t* p, uint8_t code, uint16_t v) {
    p[0] = code;
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
    return p + 3;
}

inline uint8_t* put32(uint8_t* p, uint8_t code, uint32_t v) {
    p[0] = code;
    p[1] = uint8_t(v >> 24);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 8);
    p[4] = uint8_t(v);
    return p + 5;
}

inline uint8_t* put64(uint8_t* p, uint8_t code, uint64_t v) {
    p[0] = code;
    p[1] = uint8_t(v >> 56);
    p[2] = uint8_t(v >> 48);
    p[3] = uint8_t(v >> 40);
    p[4] = uint8_t(v >> 32);
    p[5] = uint8_t(v >> 24);
    p[6] = uint8_t(v >> 16);
    p[7] = uint8_t(v >> 8);
    p[8] = uint8_t(v);
    return p + 9;
}

// Picks the shortest form that holds the value: 5 is the single byte 05, 200 becomes CC C8, 300
// becomes CD 01 2C and -33 becomes D0 DF. Non-negative values take the unsigned codes, so 200
// needs two bytes where a signed form would need three.
inline uint8_t* put_int(uint8_t* p, int64_t i) {
    if (i >= 0) {
        if (i < 0x80) {
            *p = uint8_t(i);
            return p + 1;
        }
        if (i <= 0xFF) {
            p[0] = 0xCC;
            p[1] = uint8_t(i);
            return p + 2;
        }
        if (i <= 0xFFFF) return put16(p, 0xCD, uint16_t(i));
        if (i <= 0xFFFFFFFFLL) return put32(p, 0xCE, uint32_t(i));
        return put64(p, 0xCF, uint64_t(i));
    }
    // From -32 to -1 the low byte of the value is already its own type code, E0 to FF: -1 is
    // written as FF.
    if (i >= -32) {
        *p = uint8_t(i);
        return p + 1;
    }
    if (i >= -128) {
        p[0] = 0xD0;
        p[1] = uint8_t(i);
        return p + 2;
    }
    if (i >= -32768) return put16(p, 0xD1, uint16_t(i));
    if (i >= INT32_MIN) return put32(p, 0xD2, uint32_t(i));
    return put64(p, 0xD3, uint64_t(i));
}

// Copies the bit pattern instead of converting, so NaN, infinities and negative zero keep their
// bits. 1.0 goes out as CB 3F F0 and six zero bytes.
inline uint8_t* put_real(uint8_t* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return put64(p, 0xCB, bits);
}

// Builds a value in a slot that holds nil, which needs no destruction first: this saves the
// variant's assignment dispatch on every decoded element.
template <typename T>
inline void emplace(Variant& nil_slot, T&& value) {
    ::new (static_cast<void*>(&nil_slot)) Variant(std::forward<T>(value));
}

inline uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t be64(const uint8_t* p) {
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

}  // namespace

MsgPack::MsgPack() {
    set_name("MsgPack");
}

// ---------------------------------------------------------------- writing

uint8_t* MsgPack::_grow(uint8_t* p, size_t need) {
    // The offset must be taken before the resize, which may move the storage and leave p dangling;
    // callers must go on with the returned cursor. Doubling keeps repeated growth cheap, and one
    // large request gets exactly its size: with 200 bytes used of 256, a need of 17 gives 512 and
    // a need of 1000 gives 1200.
    size_t used = size_t(p - _buffer.data());
    size_t size = _buffer.size() * 2;
    if (size < used + need) size = used + need;
    _buffer.resize(size);
    _end = _buffer.data() + size;
    return _buffer.data() + used;
}

// Opens a container for writing, or refuses it. Only the containers still open are compared, by
// identity and not by content, so an array that appears twice side by side is written twice, while
// one inside itself is refused. A refusal leaves _depth as it was; after a success the caller must
// lower it once its items are written.
bool MsgPack::_enter(const Variant& container) {
    if (_depth >= MAX_DEPTH) return false;
    const Array* array = container.as_array();
    const Dictionary* map = container.as_dictionary();
    for (int i = 0; i < _depth; ++i) {
        const Variant& open = *_path[i];
        if (array && open.is_array() && open.as_array()->same_ref(*array)) return false;
        if (map && open.is_dictionary() && open.as_dictionary()->same_ref(*map)) return false;
    }
    _path[_depth++] = &container;
    return true;
}

// Writes a length header and then the raw bytes. The codes for 8, 16 and 32-bit lengths follow one
// another from base: D9, DA, DB for texts and C4, C5, C6 for bytes. A fix of 0 means the kind has
// no one-byte header. A text of 40 bytes starts with D9 28.
inline uint8_t* MsgPack::_write_blob(uint8_t fix, uint8_t base, const void* data, size_t n,
                                     uint8_t* p) {
    if (size_t(_end - p) < n + 5) p = _grow(p, n + 5);
    if (fix && n <= 31) {
        *p++ = uint8_t(fix | n);
    } else if (n <= 0xFF) {
        p[0] = base;
        p[1] = uint8_t(n);
        p += 2;
    } else if (n <= 0xFFFF) {
        p = put16(p, uint8_t(base + 1), uint16_t(n));
    } else {
        p = put32(p, uint8_t(base + 2), uint32_t(n));
    }
    if (n) std::memcpy(p, data, n);  // empty bytes may have no storage at all
    return p + n;
}

// Scalars and short texts are written here, inline in the container loops; everything else is
// a call away.
[[gnu::always_inline]] inline uint8_t* MsgPack::_write(const Variant& value, uint8_t* p) {
    if (size_t(_end - p) < VALUE_ROOM) p = _grow(p, VALUE_ROOM);
    switch (value.type()) {
        case Variant::NIL:
            *p = 0xC0;
            return p + 1;
        case Variant::BOOL:
            *p = value.to_bool() ? 0xC3 : 0xC2;
            return p + 1;
        case Variant::INT:
            return put_int(p, value.to_int());
        case Variant::FLOAT:
            return put_real(p, value.to_float());
        case Variant::STRING: {
            const std::string& s = *value.as_string();
            const size_t n = s.size();
            // A string's storage holds capacity() + 1 bytes, so 16 can be read from any of
            // 15 or more; copying a fixed size spares a call per key.
            if (n <= 15 && s.capacity() >= 15) {
                *p = uint8_t(0xA0 | n);
                std::memcpy(p + 1, s.data(), 16);
                // The fixed copy may leave stray bytes after the text; the cursor moves past the
                // text alone, so the next value overwrites them or the final cut drops them.
                return p + 1 + n;
            }
            return _write_blob(0xA0, 0xD9, s.data(), n, p);
        }
        default:
            return _write_other(value, p);
    }
}

// The header needs at most five bytes and relies on the room _write checked just before calling;
// every item then checks its own.
uint8_t* MsgPack::_write_array(const Variant& value, uint8_t* p) {
    if (!_enter(value)) return _write_refused(p);
    const Array& items = *value.as_array();
    size_t n = items.size();
    if (n <= 15) {
        *p++ = uint8_t(0x90 | n);
    } else if (n <= 0xFFFF) {
        p = put16(p, 0xDC, uint16_t(n));
    } else {
        p = put32(p, 0xDD, uint32_t(n));
    }
    for (const Variant& item : items) p = _write(item, p);
    --_depth;
    return p;
}

// The header counts entries, not values: a map of three starts with 83 and is followed by six
// values, each key just before its value. Keys go through _write like anything else, so they need
// not be texts.
uint8_t* MsgPack::_write_map(const Variant& value, uint8_t* p) {
    if (!_enter(value)) return _write_refused(p);
    const Dictionary& map = *value.as_dictionary();
    size_t n = map.size();
    if (n <= 15) {
        *p++ = uint8_t(0x80 | n);
    } else if (n <= 0xFFFF) {
        p = put16(p, 0xDE, uint16_t(n));
    } else {
        p = put32(p, 0xDF, uint32_t(n));
    }
    for (const auto& entry : map) {
        p = _write(entry.first, p);
        p = _write(entry.second, p);
    }
    --_depth;
    return p;
}

uint8_t* MsgPack::_write_other(const Variant& value, uint8_t* p) {
    // Vectors and quaternions go as arrays of reals.
    float parts[4];
    int n = 0;
    switch (value.type()) {
        case Variant::ARRAY:
            return _write_array(value, p);
        case Variant::DICTIONARY:
            return _write_map(value, p);
        case Variant::BYTES: {
            const Bytes& b = *value.as_bytes();
            return _write_blob(0, 0xC4, b.data(), b.size(), p);
        }
        case Variant::VECTOR2: {
            engine::Vector2 v = value.to_vector2();
            parts[n++] = v.x;
            parts[n++] = v.y;
            break;
        }
        case Variant::VECTOR3: {
            engine::Vector3 v = value.to_vector3();
            parts[n++] = v.x;
            parts[n++] = v.y;
            parts[n++] = v.z;
            break;
        }
        case Variant::QUATERNION: {
            const engine::Quaternion q = value.to_quaternion();
            parts[n++] = q.x;
            parts[n++] = q.y;
            parts[n++] = q.z;
            parts[n++] = q.w;
            break;
        }
        default:
            engine::log_warning(engine::vformat(
                "[MsgPack] Tipo no serializable (%d); se envía nil.", value.type()));
            *p = 0xC0;
            return p + 1;
    }
    // A quaternion takes 1 + 4 * 9 = 37 bytes, more than the 17 that _write made sure of. The
    // fixed form of the header is enough, as n is at most 4. What comes back from unpack is a
    // plain array of reals, not a vector.
    if (size_t(_end - p) < 1 + 4 * SCALAR_ROOM) p = _grow(p, 1 + 4 * SCALAR_ROOM);
    *p++ = uint8_t(0x90 | n);
    for (int i = 0; i < n; ++i) p = put_real(p, parts[i]);
    return p;
}

// Exactly one nil replaces the whole refused container, so the count already written in the
// parent's header still matches what follows.
uint8_t* MsgPack::_write_refused(uint8_t* p) {
    engine::log_warning(engine::vformat(
        "[MsgPack] Anidamiento de más de %d niveles o ciclo; se envía nil.", MAX_DEPTH));
    *p = 0xC0;
    return p + 1;
}

Bytes MsgPack::pack(const Variant& value) {
    if (_buffer.size() < FIRST_BUFFER) _buffer.resize(FIRST_BUFFER);
    _end = _buffer.data() + _buffer.size();
    _depth = 0;
    // The depth is reset and the end set before this call, since the writers trust both. The
    // result is copied out below, so the kept buffer can be overwritten by the next call.
    const uint8_t* p = _write(value, _buffer.data());
    Bytes out(static_cast<const uint8_t*>(_buffer.data()), p);
    // Swapping with an empty temporary hands it the storage, which is freed with it; clearing
    // alone could keep the memory.
    if (_buffer.size() > KEPT_BUFFER) Bytes().swap(_buffer);
    _end = nullptr;
    return out;
}

// ---------------------------------------------------------------- reading

bool MsgPack::_claim(const uint8_t* p, uint64_t values) {
    // Refuses before anything is reserved: DD FF FF FF FF announces over four billion items with
    // no byte left behind it, so it fails here. In 91 91 C0 the budget of 3 falls to 2 and then to
    // 1.
    if (values > uint64_t(_stop - p) || values > _budget) return false;
    _budget -= values;
    return true;
}

// The kinds that fill records (small and 16/32-bit integers, short texts, reals) are read here,
// inline in the container loops; out must hold nil.
[[gnu::always_inline]] inline const uint8_t* MsgPack::_read(const uint8_t* p, Variant& out) {
    if (p == _stop) return nullptr;
    const uint8_t b = *p;
    const size_t left = size_t(_stop - p) - 1;
    if (b <= 0x7F) {
        emplace(out, int64_t(b));
        return p + 1;
    }
    if ((b & 0xE0) == 0xA0) {
        const size_t n = b & 0x1F;
        if (left < n) return nullptr;
        emplace(out, std::string_view(reinterpret_cast<const char*>(p + 1), n));
        return p + 1 + n;
    }
    // The subtraction is unsigned, so codes below CC wrap to huge numbers and one comparison tests
    // both ends of the range. For D1, k is 5: the low two bits give a width of 2, and k >= 4 means
    // signed.
    if (const unsigned k = unsigned(b) - 0xCC; k < 8) {
        // CC-CF unsigned and D0-D3 signed, of 1, 2, 4 and 8 bytes: one path without branches on
        // the width, since coordinates switch between them at random. Both 64-bit forms read as
        // signed: a uint64 above the signed range wraps negative.
        const size_t width = size_t(1) << (k & 3);
        if (left < width) return nullptr;
        uint64_t raw;
        // The value is placed at the top of a 64-bit word and shifted down. With eight bytes left
        // they are loaded at once and the surplus falls off in the shift; nearer the end of the
        // input only the value's own bytes may be touched.
        if (left >= 8) {
            raw = be64(p + 1);
        } else {
            raw = 0;
            for (size_t i = 0; i < width; ++i) raw |= uint64_t(p[1 + i]) << (56 - 8 * i);
        }
        const unsigned shift = unsigned(64 - 8 * width);
        // Shifting the signed word copies the sign bit down, while the unsigned shift brings in
        // zeros: the byte DF under D0 gives -33, under CC it gives 223.
        const int64_t as_signed = int64_t(raw) >> shift;
        const int64_t as_unsigned = int64_t(raw >> shift);
        emplace(out, k >= 4 ? as_signed : as_unsigned);
        return p + 1 + width;
    }
    if (b == 0xCB) {
        if (left < 8) return nullptr;
        uint64_t bits = be64(p + 1);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        emplace(out, d);
        return p + 9;
    }
    return _read_other(p, out);
}

// Takes the kinds that _read does not handle inline. The tests run from the code ranges to the
// single codes, and p is already past the type byte.
const uint8_t* MsgPack::_read_other(const uint8_t* p, Variant& out) {
    const uint8_t b = *p++;
    const size_t left = size_t(_stop - p);
    if (b >= 0xE0) {
        emplace(out, int64_t(int8_t(b)));
        return p;
    }
    if (b <= 0x8F) return _read_map(p, b & 0x0F, out);
    if (b <= 0x9F) return _read_array(p, b & 0x0F, out);
    if (b <= 0xBF || (b >= 0xCB && b <= 0xD3)) return _read(p - 1, out);  // the inline kinds
    // Width of the length or value that follows the type byte.
    size_t width;
    switch (b) {
        case 0xC0:
            // Nothing to build: out holds nil on entry.
            return p;
        case 0xC2:
            emplace(out, false);
            return p;
        case 0xC3:
            emplace(out, true);
            return p;
        case 0xC4:
        case 0xD9:
            width = 1;
            break;
        case 0xC5:
        case 0xDA:
        case 0xDC:
        case 0xDE:
            width = 2;
            break;
        case 0xC6:
        case 0xCA:
        case 0xDB:
        case 0xDD:
        case 0xDF:
            width = 4;
            break;
        default:
            // C1, and the extension codes C7-C9 and D4-D8: no record uses them.
            return nullptr;
    }
    if (left < width) return nullptr;
    // Depending on the code this is a byte length, an item count or, for CA, the raw bits of a
    // 32-bit real.
    const uint64_t v = width == 1 ? p[0] : width == 2 ? be16(p) : be32(p);
    p += width;
    switch (b) {
        case 0xC4:
        case 0xC5:
        case 0xC6:
            if (size_t(_stop - p) < v) return nullptr;
            emplace(out, Bytes(p, p + v));
            return p + v;
        case 0xCA: {
            uint32_t bits = uint32_t(v);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            emplace(out, double(f));
            return p;
        }
        case 0xD9:
        case 0xDA:
        case 0xDB:
            if (size_t(_stop - p) < v) return nullptr;
            emplace(out, std::string_view(reinterpret_cast<const char*>(p), size_t(v)));
            return p + v;
        case 0xDC:
        case 0xDD:
            return _read_array(p, size_t(v), out);
        default:  // DE, DF
            return _read_map(p, size_t(v), out);
    }
}

// Depth and claim are checked before room is reserved, and the resize supplies the nil slots that
// _read requires. A failure returns with _depth still raised; that does no harm, because the null
// ends the whole frame and the next call starts again from zero.
const uint8_t* MsgPack::_read_array(const uint8_t* p, size_t count, Variant& out) {
    if (_depth >= MAX_DEPTH || !_claim(p, count)) return nullptr;
    ++_depth;
    Array array = Array::with_capacity(count);
    array.resize(count);
    for (Variant& item : array) {
        if (!(p = _read(p, item))) return nullptr;
    }
    --_depth;
    emplace(out, std::move(array));
    return p;
}

// Each entry claims two values, its key and its value, and the doubling is done in 64 bits so that
// it cannot overflow.
const uint8_t* MsgPack::_read_map(const uint8_t* p, size_t count, Variant& out) {
    if (_depth >= MAX_DEPTH || !_claim(p, uint64_t(count) * 2)) return nullptr;
    ++_depth;
    Dictionary map = Dictionary::with_capacity(count);
    for (size_t i = 0; i < count; ++i) {
        Variant* value;
        // Short text keys, nearly all of them, are looked up straight from the wire.
        if (p < _stop && (*p & 0xE0) == 0xA0) {
            const size_t n = *p & 0x1F;
            if (size_t(_stop - p) - 1 < n) return nullptr;
            value = &map.entry_for_text(std::string_view(reinterpret_cast<const char*>(p + 1), n));
            p += 1 + n;
        } else {
            Variant key;
            if (!(p = _read(p, key))) return nullptr;
            value = &map[std::move(key)];
        }
        // A repeated key keeps its first place and takes the later value.
        if (!value->is_nil()) *value = Variant();
        // The slot is nil by now, as emplace requires. The pointer into the map stays good because
        // nothing is added to this map until the value is read; nested containers are built apart
        // and moved in.
        if (!(p = _read(p, *value))) return nullptr;
    }
    --_depth;
    emplace(out, std::move(map));
    return p;
}

Variant MsgPack::unpack(const Bytes& bytes) {
    return unpack(bytes.data(), bytes.size());
}

Variant MsgPack::unpack(const uint8_t* data, size_t size) {
    if (!data || size == 0) return Variant();
    _stop = data + size;
    _budget = size;
    _depth = 0;
    Variant out;
    // Only null matters here, so bytes after the first value go unnoticed. A frame holding a lone
    // C0 also gives nil, but without the warning.
    const bool ok = _read(data, out) != nullptr;
    _stop = nullptr;
    if (!ok) {
        engine::log_warning(
            engine::vformat("[MsgPack] Trama mal formada (%d bytes).", int64_t(size)));
        return Variant();
    }
    return out;
}

}  // namespace tolvane
