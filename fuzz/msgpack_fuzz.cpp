// libFuzzer target for the message codec: any bytes must decode without a crash, a leak or
// undefined behaviour, and whatever decodes must survive a round trip: the encoding of a decoded
// value is a fixed point of decode-then-encode. Every decoded map's keys must also spread over its
// index (the seeds from fuzz/msgpack_seeds.py are maps of keys that collide under a weak hash):
// a long probe run aborts at once rather than waiting on the timeout.

#include <cstdint>
#include <cstdlib>

#include "core/msg_pack.h"
#include "engine/core/log.h"

namespace {

// Far above the few dozen slots that spread keys give, far below the key counts of a frame.
constexpr size_t LONGEST_PROBE = 400;

void check_probes(const engine::Variant& v) {
    if (const engine::Array* items = v.as_array()) {
        for (const engine::Variant& item : *items) check_probes(item);
    } else if (const engine::Dictionary* map = v.as_dictionary()) {
        if (map->longest_probe() > LONGEST_PROBE) std::abort();
        for (const auto& [key, value] : *map) {
            check_probes(key);
            check_probes(value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Malformed frames warn on every run; keep the log from flooding the output.
    static engine::LogCapture quiet;
    quiet.clear();

    tolvane::MsgPack codec;
    engine::Variant value = codec.unpack(data, size);
    if (value.is_nil()) return 0;
    check_probes(value);

    engine::Bytes once = codec.pack(value);
    engine::Variant again = codec.unpack(once);
    if (again.is_nil() || codec.pack(again) != once) std::abort();
    return 0;
}
