// Dictionary insert and lookup with string keys, at the sizes records and catalogs have.

#include <benchmark/benchmark.h>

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

}  // namespace
