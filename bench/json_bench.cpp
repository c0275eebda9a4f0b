// JSON parse and write speed on a zone-sized record (about 1 MB).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/io/json.h"

using engine::Array;
using engine::Dictionary;
using engine::Variant;

namespace {

// Props, creatures and items as a zone record carries them: maps of ~20 keys with nested lists.
std::string zone_text() {
    Array props;
    // The seed is fixed, so each run builds the same sequence of numbers and its timings stay
    // comparable.
    uint64_t seed = 12345;
    auto next = [&seed] {
        // Unsigned overflow wraps modulo 2^64, which the generator relies on.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Dropping 11 bits leaves 53, as many as a double holds exactly, so the result is at least
        // 0 and below 1.
        return double(seed >> 11) / double(1ull << 53);
    };
    Dictionary zone;
    zone.set("id", "bosque_antiguo");
    zone.set("kind", "campo");
    zone.set("size", Array{512, 512});
    int i = 0;
    while (true) {
        Dictionary p;
        p.set("id", i);
        p.set("key", "roca_" + std::to_string(i % 37));
        p.set("name", "Roca musgosa del bosque antiguo");
        p.set("x", next() * 512.0);
        p.set("y", next() * 8.0);
        p.set("z", next() * 512.0);
        p.set("yaw", next() * 360.0);
        p.set("scale", 0.5 + next());
        // Braced initialisers run left to right, so the draws land in a fixed order.
        p.set("tint", Array{next(), next(), next(), 1.0});
        p.set("solid", (i % 3) == 0);
        p.set("radius", next() * 3.0);
        p.set("layer", i % 4);
        p.set("flags", i * 7 % 256);
        p.set("health", 100);
        p.set("loot", Array{Dictionary{{"base", "hierro"}, {"qty", 2}}});
        p.set("path", Array{Array{1.5, 2.5}, Array{3.5, 4.5}, Array{5.5, 6.5}});
        p.set("sound", "pasos_piedra");
        p.set("variant", i % 5);
        p.set("lod", Array{10.0, 40.0, 120.0});
        // The newline has to be escaped in JSON, and the accented letter is not ASCII.
        p.set("text", "Una roca.\nNada más.");
        props.push_back(p);
        ++i;
        // Measuring serialises the whole list, so it happens only once per 256 props; the count
        // therefore ends as a multiple of 256.
        if (i % 256 == 0 && engine::JSON::stringify(props).size() > 1000000) break;
    }
    zone.set("props", props);
    return engine::JSON::stringify(zone);
}

const std::string& text() {
    // Built on the first call and kept, so later calls return the same string.
    static const std::string t = zone_text();
    return t;
}

void BM_JsonParseZone(benchmark::State& state) {
    for (auto _ : state) {
        Variant v = engine::JSON::parse(text());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
    state.counters["bytes"] = double(text().size());
}
BENCHMARK(BM_JsonParseZone)->Unit(benchmark::kMillisecond);

void BM_JsonStringifyZone(benchmark::State& state) {
    // Parsed ahead of the loop, so the iterations time only the writing.
    Variant v = engine::JSON::parse(text());
    for (auto _ : state) {
        std::string out = engine::JSON::stringify(v);
        benchmark::DoNotOptimize(out);
    }
    // Throughput is based on the source text's length, not on out.size().
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}
BENCHMARK(BM_JsonStringifyZone)->Unit(benchmark::kMillisecond);

}  // namespace
