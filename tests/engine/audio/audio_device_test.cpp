#include <chrono>
#include <thread>

#include "audio_fixture.h"

using engine::AudioPlayer;
using engine::AudioServer;

// The real device path: SDL's dummy driver calls the mixer from its own thread, in real time.
TEST_F(AudioTest, TheDummyDeviceMixesOnItsOwnThread) {
    ASSERT_TRUE(server().open_device(true));
    EXPECT_EQ(server().output(), AudioServer::Output::DEVICE);
    AudioPlayer p;
    p.set_stream(dc(0.5f, 2400));  // 50 ms
    p.play();
    EXPECT_TRUE(p.is_playing());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (p.is_playing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(p.is_playing());
    server().close();
    EXPECT_EQ(server().output(), AudioServer::Output::NONE);
}

// Without any device the mixer is run silently by the engine clock.
TEST_F(AudioTest, WithoutAnOutputSoundsEndByTheEngineClock) {
    server().close();
    AudioPlayer p;
    p.set_stream(dc(0.5f, 4800));  // 100 ms
    p.play();
    engine::Clock::advance(0.05);
    EXPECT_TRUE(p.is_playing());
    engine::Clock::advance(0.06);
    EXPECT_FALSE(p.is_playing());
}
