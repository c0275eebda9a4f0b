#pragma once
// The audio engine on its capture output with the manual clock, and helpers to measure what it
// mixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_sample.h"
#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/text_format.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        engine::AudioServer::get().use_capture();
        engine::AudioServer::get().reset_buses();
        engine::Paths::set_res_root(res.path());
    }
    void TearDown() override { engine::AudioServer::get().close(); }

    static engine::AudioServer& server() { return engine::AudioServer::get(); }

    // A constant level on both sides: mixing it gives exactly level x gain.
    static std::shared_ptr<engine::AudioSample> dc(float level, int frames,
                                                   double rate = engine::AudioServer::RATE) {
        return engine::AudioSample::from_frames(std::vector<float>(size_t(frames) * 2, level),
                                                rate);
    }
    static std::filesystem::path tone_file() {
        return test_support::source_dir() / "tests/engine/audio/fixtures/tono.ogg";
    }

    // Left channel of the next frames.
    static std::vector<float> left(int frames) {
        std::vector<float> all = server().capture(frames);
        std::vector<float> l(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) l[size_t(i)] = all[size_t(2 * i)];
        return l;
    }
    static double rms(const std::vector<float>& v) {
        double s = 0.0;
        for (float x : v) s += double(x) * x;
        return v.empty() ? 0.0 : std::sqrt(s / double(v.size()));
    }
    // Frames until the output falls silent (the first of a run of zeros to the end).
    static int sounding(const std::vector<float>& v) {
        int n = int(v.size());
        while (n > 0 && v[size_t(n - 1)] == 0.0f) --n;
        return n;
    }

    test_support::TempDir res;
};
