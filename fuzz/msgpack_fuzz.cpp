// libFuzzer target for the message codec: any bytes must decode without a crash, a leak or
// undefined behaviour, and whatever decodes must survive a round trip: the encoding of a decoded
// value is a fixed point of decode-then-encode.

#include <cstdint>
#include <cstdlib>

#include "core/msg_pack.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Malformed frames warn on every run; keep the log from flooding the output.
    static engine::LogCapture quiet;
    quiet.clear();

    tolvane::MsgPack codec;
    engine::Variant value = codec.unpack(data, size);
    if (value.is_nil()) return 0;

    engine::Bytes once = codec.pack(value);
    engine::Variant again = codec.unpack(once);
    if (again.is_nil() || codec.pack(again) != once) std::abort();
    return 0;
}
