// libFuzzer target for the zone map loader: any text decodes to an object or to an empty map,
// silently, and what decodes survives being written and read again with the same keys.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "world/scenery/mapa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::LogCapture log;
    log.clear();

    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    engine::Dictionary mapa = tolvane::Mapa::decodificar(texto);
    if (!log.lines().empty()) std::abort();  // the loader has no message of its own
    if (mapa.empty()) return 0;

    engine::Dictionary again = tolvane::Mapa::decodificar(engine::JSON::stringify(mapa));
    if (again.keys() != mapa.keys()) std::abort();
    return 0;
}
