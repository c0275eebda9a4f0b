// The mixer's load in a busy moment: 16 effect voices (resampled at varied pitches) and two
// music tracks decoded as they play, for 10 s of 48 kHz stereo. cpu_percent_of_real_time is the
// share of one core the audio thread would take.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_sample.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_ogg_vorbis.h"
#include "engine/core/clock.h"
#include "engine/io/paths.h"

namespace {

// Seconds of sound mixed in one iteration; it sets the block count and is also the real time that
// the CPU figure is divided by.
constexpr double SECONDS = 10.0;

void BM_MixSixteenEffectsAndTwoTracks(benchmark::State& state) {
    engine::Clock::use_manual();
    engine::Paths::set_res_root(TOLVANE_ASSETS_DIR);
    engine::AudioServer& audio = engine::AudioServer::get();
    // The mix is pulled by the capture_into calls below, so the loop sets the pace and blocks
    // follow one another without waiting for playback.
    audio.use_capture();

    std::vector<std::unique_ptr<engine::AudioPlayer>> players;
    const char* effects[] = {"golpe", "golpe_1", "golpe_2", "moneda", "moneda_1", "clic"};
    for (int i = 0; i < 16; ++i) {
        // Sixteen voices share six names: the first four names get three voices, the last two get
        // two.
        auto s = engine::AudioSample::load_ogg(std::string("res://sonidos/efectos/") +
                                               effects[i % 6] + ".ogg");
        if (!s) {
            state.SkipWithError("the packaged effects are missing");
            return;
        }
        // Looping keeps the voice sounding through all the iterations, so the load does not fall
        // when a short effect would end.
        s->set_loop(true);
        auto p = std::make_unique<engine::AudioPlayer>();
        p->set_stream(s);
        // Pitches run from 0.94 (i = 0) to 1.06 (i = 15) and step over 1.0 (0.996, then 1.004), so
        // no voice plays at its natural rate.
        p->set_pitch_scale(0.94 + 0.008 * i);
        p->set_volume_db(-12.0);
        p->play();
        players.push_back(std::move(p));
    }
    for (const char* track : {"menu", "ciudad"}) {
        auto s = engine::AudioStreamOggVorbis::load(std::string("res://sonidos/musica/") + track +
                                                    ".ogg");
        if (!s) {
            state.SkipWithError("the packaged music is missing");
            return;
        }
        s->set_loop(true);
        auto p = std::make_unique<engine::AudioPlayer>();
        p->set_stream(s);
        p->set_volume_db(-6.0);
        p->play();
        players.push_back(std::move(p));
    }

    // The device asks for 512 frames at a time.
    std::vector<float> buffer(512 * 2);
    // The cast drops a partial block: at 48 kHz, 480000 / 512 = 937.5 gives 937 blocks.
    const int blocks = int(SECONDS * engine::AudioServer::RATE / 512);
    double cpu = 0.0;
    for (auto _ : state) {
        // std::clock counts processor time, not elapsed time.
        const std::clock_t start = std::clock();
        for (int b = 0; b < blocks; ++b) audio.capture_into(buffer.data(), 512);
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(buffer.data());
    }
    // With 0.8 s of CPU over 4 iterations, 100 * 0.8 / (10 * 4) gives 2 percent.
    state.counters["cpu_percent_of_real_time"] =
        100.0 * cpu / (SECONDS * double(state.iterations()));
    // The players go while the server is still open.
    players.clear();
    audio.close();
}
BENCHMARK(BM_MixSixteenEffectsAndTwoTracks)->Unit(benchmark::kMillisecond);

}  // namespace
