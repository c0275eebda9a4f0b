// The message codec against msgpack-cxx on the frames that matter: a 300-entity snapshot (many
// numbers), a ~200 KB zone record with its item catalog (many small maps with text keys) and the
// heartbeat (per-message overhead). Each payload is packed and unpacked by both: ours from and
// into Variant, msgpack-cxx from and into its own msgpack::object. "vs_cxx" is msgpack-cxx's time
// over ours: above 1 means ours is faster. Each result is freed inside the loop, as the client
// does with every message. "unpack_hostile" decodes ours alone on maps of 32k keys that a weak
// hash puts in one slot of the index ("longest_probe": the decoded index's longest run).

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include <msgpack.hpp>

#include "core/msg_pack.h"

using engine::Array;
using engine::Bytes;
using engine::Dictionary;
using engine::Variant;
using tolvane::MsgPack;

namespace {

uint32_t next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

Variant snapshot() {
    uint32_t seed = 7;
    Array rows;
    rows.reserve(300 * 6);
    for (int i = 0; i < 300; ++i) {
        rows.push_back(int64_t(10000 + i));
        rows.push_back(int64_t(next(seed) % 100000) - 50000);
        rows.push_back(int64_t(next(seed) % 100000) - 50000);
        rows.push_back(double(next(seed) % 3600) / 10.0 + 0.05);
        rows.push_back(int64_t(next(seed) % 4));
        rows.push_back(int64_t(next(seed) % 101));
    }
    return Dictionary{{"event", "snapshot"},
                      {"data", Dictionary{{"t", int64_t(1712345678901)}, {"e", rows}}}};
}

Variant zone() {
    uint32_t seed = 11;
    const char* kinds[] = {"arma", "armadura", "anillo", "pocion", "material"};
    const char* stat_names[] = {"fuerza", "agilidad", "aguante", "intelecto", "critico", "esquiva"};
    Dictionary catalog;
    for (int i = 0; i < 620; ++i) {
        Dictionary stats;
        for (int s = 0; s < 3; ++s) {
            const char* name = stat_names[(i + s) % 6];
            if (s == 1) {
                stats[name] = double(next(seed) % 1000) / 8.0 + 0.125;
            } else {
                stats[name] = int64_t(next(seed) % 60);
            }
        }
        catalog["objeto_" + std::to_string(i)] = Dictionary{
            {"nombre", "Objeto de prueba número " + std::to_string(i)},
            {"tipo", kinds[i % 5]},
            {"nivel", int64_t(1 + next(seed) % 60)},
            {"rareza", int64_t(next(seed) % 5)},
            {"precio", int64_t(next(seed) % 200000)},
            {"peso", double(next(seed) % 100) / 4.0 + 0.1},
            {"stats", stats},
            {"icono", "iconos/objetos/" + std::string(kinds[i % 5]) + ".png"},
            {"desc", "Forjado en las minas del norte; resiste el frío y la humedad."},
            {"set", i % 7 == 0 ? Variant("set_" + std::to_string(i / 7)) : Variant()},
            {"color", Array{0.25 + i % 3, 0.5, 0.75}},
        };
    }
    Array portals;
    for (int i = 0; i < 40; ++i) {
        portals.push_back(Dictionary{{"to", "zona_" + std::to_string(i)},
                                     {"pos", Array{i * 3.25, 0.5, -i * 1.75}},
                                     {"r", 2.5}});
    }
    Dictionary skills;
    for (int i = 0; i < 12; ++i) {
        skills["habilidad_" + std::to_string(i)] = Dictionary{
            {"cd", 1.5 + i}, {"rango", 2.5 + i}, {"forma", "cono"}, {"mana", int64_t(5 * i)}};
    }
    Dictionary data{
        {"zone", "pueblo"},
        {"kind", "hub"},
        {"size", Array{256, 256}},
        {"terrain", "pueblo_01"},
        {"you", Dictionary{{"id", 7}, {"pos", Array{12.25, 0.5, -40.75}}, {"heading", 1.57}}},
        {"skills", skills},
        {"catalog", catalog},
        {"portals", portals},
        {"dungeon", Variant()},
    };
    return Dictionary{{"event", "enter_zone"}, {"data", data}};
}

Variant heartbeat() {
    return Dictionary{{"event", "heartbeat"}, {"data", Dictionary()}};
}

struct Payload {
    const char* name;
    Variant value;
    Bytes bytes;
    msgpack::object_handle object;
};

const char* payload_name(int which) {
    const char* names[] = {"snapshot", "zone", "heartbeat"};
    return names[which];
}

// Built on first use, not at start-up: registration runs before main.
Payload& payload(int which) {
    static Payload all[3] = {{payload_name(0), snapshot(), {}, {}},
                             {payload_name(1), zone(), {}, {}},
                             {payload_name(2), heartbeat(), {}, {}}};
    Payload& p = all[which];
    if (p.bytes.empty()) {
        p.bytes = MsgPack().pack(p.value);
        p.object = msgpack::unpack(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size());
    }
    return p;
}

// msgpack-cxx's time per operation, by benchmark, for the ratio shown with ours.
std::map<std::string, double>& their_ns() {
    static std::map<std::string, double> t;
    return t;
}

void report(benchmark::State& state, const Payload& p, const std::string& key, double ns_per_op,
            int64_t ops, bool ours) {
    state.SetBytesProcessed(ops * int64_t(p.bytes.size()));
    state.SetLabel(std::string(p.name) + ", " + std::to_string(p.bytes.size()) + " bytes");
    if (!ours) {
        their_ns()[key] = ns_per_op;
    } else if (their_ns().count(key)) {
        state.counters["vs_cxx"] = their_ns()[key] / ns_per_op;
    }
}

using Clock = std::chrono::steady_clock;
double ns_since(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// One operation per iteration, the result freed inside the loop as a caller would.
template <typename Body>
void measure(benchmark::State& state, const Payload& p, const std::string& key, bool ours,
             Body body) {
    auto start = Clock::now();
    for (auto _ : state) body();
    report(state, p, key, ns_since(start) / double(state.iterations()), state.iterations(), ours);
}

void their_pack(benchmark::State& state, int which) {
    Payload& p = payload(which);
    measure(state, p, std::string("pack ") + p.name, false, [&] {
        msgpack::sbuffer out;
        msgpack::pack(out, p.object.get());
        benchmark::DoNotOptimize(out.data());
    });
}

void our_pack(benchmark::State& state, int which) {
    Payload& p = payload(which);
    MsgPack codec;
    measure(state, p, std::string("pack ") + p.name, true, [&] {
        Bytes out = codec.pack(p.value);
        benchmark::DoNotOptimize(out.data());
    });
}

msgpack::object_handle their_decode(const Payload& p) {
    return msgpack::unpack(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size());
}

void their_unpack(benchmark::State& state, int which) {
    Payload& p = payload(which);
    measure(state, p, std::string("unpack ") + p.name, false, [&] {
        msgpack::object_handle h = their_decode(p);
        benchmark::DoNotOptimize(h.get().type);
    });
}

void our_unpack(benchmark::State& state, int which) {
    Payload& p = payload(which);
    MsgPack codec;
    measure(state, p, std::string("unpack ") + p.name, true, [&] {
        Variant v = codec.unpack(p.bytes);
        benchmark::DoNotOptimize(v);
    });
}

// A map32 frame of n keys of a family, each an int64 or float64 of the given bits.
Bytes hostile_frame(int family, uint32_t n) {
    Bytes out = {0xDF, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t bits[] = {k << 24, k * 262144, 0x3FF0000000000000ULL + k,
                                 0x7FF8000000000000ULL};
        out.push_back(family < 2 ? 0xD3 : 0xCB);
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(uint8_t(bits[family] >> shift));
        out.push_back(uint8_t(k & 0x7F));
    }
    return out;
}

const char* const HOSTILE[] = {"ints_above_bit_24", "multiples_of_2^18", "reals_low_mantissa",
                               "nan_repeated"};

void our_unpack_hostile(benchmark::State& state, int family) {
    const Bytes frame = hostile_frame(family, 32768);
    MsgPack codec;
    size_t longest = 0;
    for (auto _ : state) {
        Variant v = codec.unpack(frame);
        longest = v.as_dictionary() ? v.as_dictionary()->longest_probe() : 0;
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
    state.counters["longest_probe"] = double(longest);
}

// Each pair runs back to back, msgpack-cxx first, so the ratio compares like with like.
const bool REGISTERED = [] {
    for (int i = 0; i < 3; ++i) {
        std::string base = payload_name(i);
        auto pair = [&](const std::string& what, auto theirs, auto ours) {
            benchmark::RegisterBenchmark((what + "/" + base + "/msgpack_cxx").c_str(), theirs, i);
            benchmark::RegisterBenchmark((what + "/" + base + "/ours").c_str(), ours, i);
        };
        pair("pack", their_pack, our_pack);
        pair("unpack", their_unpack, our_unpack);
    }
    for (int f = 0; f < 4; ++f)
        benchmark::RegisterBenchmark(
            (std::string("unpack_hostile/") + HOSTILE[f] + "/ours").c_str(), our_unpack_hostile, f);
    return true;
}();

}  // namespace
