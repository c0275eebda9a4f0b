// Dictionary insert and lookup with string keys, at the sizes records and catalogs have; and
// inserts of key families that a weak hash puts in one slot of the index, which must cost about as
// much per key at 32k keys as at 4k ("longest_probe": the index's longest run of slots).

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/variant.h"

using engine::Dictionary;
using engine::Variant;

namespace {

std::vector<Variant> keys(int64_t n) {
    std::vector<Variant> out;
    for (int64_t i = 0; i < n; ++i) out.emplace_back("clave_" + std::to_string(i * 7919));
    return out;
}

void BM_DictionaryInsert(benchmark::State& state) {
    const auto k = keys(state.range(0));
    for (auto _ : state) {
        Dictionary d;
        for (size_t i = 0; i < k.size(); ++i) d.set(k[i], Variant(int64_t(i)));
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DictionaryInsert)->Arg(8)->Arg(64)->Arg(1024);

void BM_DictionaryLookup(benchmark::State& state) {
    const auto k = keys(state.range(0));
    Dictionary d;
    for (size_t i = 0; i < k.size(); ++i) d.set(k[i], Variant(int64_t(i)));
    // Fresh key objects: the lookup hashes and compares text, as reading a record does.
    const auto probe = keys(state.range(0));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const Variant& key : probe) sum += d.get(key, Variant()).to_int();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DictionaryLookup)->Arg(8)->Arg(64)->Arg(1024);

void BM_DictionaryLookupMissing(benchmark::State& state) {
    const auto k = keys(state.range(0));
    Dictionary d;
    for (size_t i = 0; i < k.size(); ++i) d.set(k[i], Variant(int64_t(i)));
    const Variant missing("no_esta");
    for (auto _ : state) benchmark::DoNotOptimize(d.get(missing, Variant(0)));
}
BENCHMARK(BM_DictionaryLookupMissing)->Arg(8)->Arg(64)->Arg(1024);

double real_with_bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const struct {
    const char* name;
    Variant (*key)(int64_t k);
} HOSTILE[] = {
    {"ints above bit 24", [](int64_t k) { return Variant(k << 24); }},
    {"multiples of 2^18", [](int64_t k) { return Variant(k * 262144); }},
    {"reals, low mantissa",
     [](int64_t k) { return Variant(real_with_bits(0x3FF0000000000000ULL + uint64_t(k))); }},
    {"NaN repeated", [](int64_t) { return Variant(real_with_bits(0x7FF8000000000000ULL)); }},
};

void BM_DictionaryHostileInsert(benchmark::State& state) {
    const auto& family = HOSTILE[state.range(0)];
    std::vector<Variant> k;
    for (int64_t i = 0; i < state.range(1); ++i) k.push_back(family.key(i));
    size_t longest = 0;
    for (auto _ : state) {
        Dictionary d;
        for (size_t i = 0; i < k.size(); ++i) d.set(k[i], Variant(int64_t(i)));
        longest = d.longest_probe();
        benchmark::DoNotOptimize(d);
    }
    state.SetLabel(family.name);
    state.counters["longest_probe"] = double(longest);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(1));
}
BENCHMARK(BM_DictionaryHostileInsert)->ArgsProduct({{0, 1, 2, 3}, {4096, 32768}});

}  // namespace
