#pragma once
// MsgPack: the game's MessagePack codec, the one place where wire bytes are written and read.
// A value it cannot write goes out as nil, a frame it cannot read comes back as nil; each warns.

#include <cstddef>
#include <cstdint>

#include "core/service.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace tolvane {

class MsgPack : public engine::Node, public Service<MsgPack> {
public:
    MsgPack();

    // Arrays and maps nested deeper than this are refused both ways: the server's records nest a
    // few levels, so anything near the limit is broken or hostile, and it bounds the recursion.
    static constexpr int MAX_DEPTH = 64;

    // The encoding of value. Integers take their smallest form, reals are always 8-byte doubles,
    // vectors and quaternions go as arrays of reals, maps keep their insertion order. Kinds with
    // no wire form (colours, objects), and containers too deep or holding themselves, go as nil.
    engine::Bytes pack(const engine::Variant& value);

    // The first complete value in the bytes, or nil when they are empty (silently) or malformed
    // (with a warning). Bytes after the value are ignored. Maps keep the order of the wire; a
    // repeated key keeps its first place and its last value. Texts are taken byte for byte, so
    // invalid UTF-8 is kept as it came rather than replaced.
    engine::Variant unpack(const engine::Bytes& bytes);
    // The same over a buffer the caller owns, read in place.
    engine::Variant unpack(const uint8_t* data, size_t size);

private:
    // Open arrays and maps of the value being written or read.
    int _depth = 0;

    // Writing: the cursor travels by value through the calls, and only the buffer's end is a
    // member, so byte stores do not force the cursor to be reloaded.
    uint8_t* _write(const engine::Variant& value, uint8_t* p);
    uint8_t* _write_array(const engine::Variant& value, uint8_t* p);
    uint8_t* _write_map(const engine::Variant& value, uint8_t* p);
    uint8_t* _write_other(const engine::Variant& value, uint8_t* p);
    uint8_t* _write_refused(uint8_t* p);
    uint8_t* _write_blob(uint8_t fix, uint8_t base, const void* data, size_t n, uint8_t* p);
    uint8_t* _grow(uint8_t* p, size_t need);
    bool _enter(const engine::Variant& container);

    engine::Bytes _buffer;
    uint8_t* _end = nullptr;
    // The containers being written, outermost first: one met again is a cycle.
    const engine::Variant* _path[MAX_DEPTH] = {};

    // Reading: the cursor travels by value as in writing and comes back null on malformed
    // input. Common scalars are read inline in the container loops, the rest a call away.
    const uint8_t* _read(const uint8_t* p, engine::Variant& out);
    const uint8_t* _read_other(const uint8_t* p, engine::Variant& out);
    const uint8_t* _read_array(const uint8_t* p, size_t count, engine::Variant& out);
    const uint8_t* _read_map(const uint8_t* p, size_t count, engine::Variant& out);
    bool _claim(const uint8_t* p, uint64_t values);

    const uint8_t* _stop = nullptr;
    // Every element and map entry needs a byte of its own, so a count that the rest of the input
    // cannot hold is refused before room is reserved for it; and all counts of one frame together
    // cannot exceed its length, which stops nested counts from reserving the same bytes again.
    uint64_t _budget = 0;
};

}  // namespace tolvane
