/*
 * Plays constant levels and ramps through a player and reads back the mixed samples to check
 * volume, buses, pitch, looping and fades. Nothing is mixed until a test captures frames, so each
 * capture also moves the sound on by that many frames. A constant level makes the expected output
 * plain arithmetic, level times gain. A sound that is stopped, restarted or freed still fades out
 * for a short while, so tests that need a clean start capture past that fade first.
 */
#include "engine/audio/audio_player.h"

#include "audio_fixture.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"

using engine::AudioPlayer;
using engine::AudioServer;

TEST_F(AudioTest, VolumeAndBusesScaleTheSamples) {
    struct Case {
        double player_db, bus_db, master_db;
        bool bus_mute, master_mute;
        double expected;  // of a 0.5 level
    };
    // Decibels become a factor of 10^(dB/20), so -6.0206 dB halves and -20 dB gives a tenth. The
    // third row halves twice, 0.5 x 0.5 x 0.5 = 0.125. The last one would reach about 1.99 and is
    // held at 1.
    const Case cases[] = {
        {0.0, 0.0, 0.0, false, false, 0.5},
        {-6.0206, 0.0, 0.0, false, false, 0.25},
        {0.0, -6.0206, -6.0206, false, false, 0.125},
        {-20.0, 0.0, 0.0, false, false, 0.05},
        {0.0, 0.0, 0.0, true, false, 0.0},
        {0.0, 0.0, 0.0, false, true, 0.0},
        {6.0206, 0.0, 0.0, false, false, 1.0},
        {12.0, 0.0, 0.0, false, false, 1.0},  // clipped, never past full scale
    };
    const int bus = server().add_bus();
    server().set_bus_name(bus, "Efectos");
    AudioPlayer p;
    p.set_stream(dc(0.5f, 48000));
    p.set_bus("Efectos");
    for (const Case& c : cases) {
        // Volumes are set between sounds, because a change during one glides to its new value
        // instead of applying at once.
        server().set_bus_volume_db(bus, c.bus_db);
        server().set_bus_volume_db(0, c.master_db);
        server().set_bus_mute(bus, c.bus_mute);
        server().set_bus_mute(0, c.master_mute);
        p.set_volume_db(c.player_db);
        p.play();
        std::vector<float> out = server().capture(64);
        for (float v : out) ASSERT_NEAR(v, c.expected, 1e-4) << c.player_db << " " << c.bus_db;
        p.stop();
        // Runs out the fade of the stopped sound, which would otherwise add to the next row's
        // samples.
        server().capture(engine::AudioMixer::FADE_FRAMES + 1);
    }
    // Absurd volumes stay numbers: silence stays silence.
    server().set_bus_mute(bus, false);
    server().set_bus_mute(0, false);
    // A gain this large can overflow to infinity, and zero times infinity is not a number, which
    // would fail the comparison with 0.
    p.set_stream(dc(0.0f, 480));
    p.set_volume_db(1e6);
    p.play();
    for (float v : server().capture(64)) ASSERT_EQ(v, 0.0f);
}

TEST_F(AudioTest, PitchAndRateSetHowLongASoundLasts) {
    struct Case {
        double rate, pitch;
        int expected_frames;
    };
    // Expected frames are 4800 x 48000 / rate / pitch. At 22050 Hz that is 10448.98, so 10449.
    const Case cases[] = {
        {48000, 1.0, 4800}, {48000, 2.0, 2400}, {48000, 0.5, 9600},
        {24000, 1.0, 9600}, {96000, 1.0, 2400}, {22050, 1.0, 10449},
    };
    AudioPlayer p;
    for (const Case& c : cases) {
        p.set_stream(dc(0.5f, 4800, c.rate));
        p.set_pitch_scale(c.pitch);
        p.play();
        EXPECT_TRUE(p.is_playing());
        // Longer than the longest case, so every sound ends inside the capture and the player is
        // seen to finish.
        std::vector<float> out = left(20000);
        EXPECT_NEAR(sounding(out), c.expected_frames, 2) << c.rate << " x" << c.pitch;
        EXPECT_FALSE(p.is_playing()) << c.rate << " x" << c.pitch;
    }
}

TEST_F(AudioTest, ResamplingInterpolatesBetweenSourceFrames) {
    // A ramp 0, 1, 2 ... / 1000 played at half speed gives the midpoints in between.
    std::vector<float> ramp;
    // Each value goes in twice, once for the left channel and once for the right.
    for (int i = 0; i < 1000; ++i) ramp.insert(ramp.end(), {i / 1000.0f, i / 1000.0f});
    AudioPlayer p;
    p.set_stream(engine::AudioSample::from_frames(ramp, 48000));
    p.set_pitch_scale(0.5);
    p.play();
    std::vector<float> out = left(100);
    // Output frame 3 lies at source frame 1.5, halfway between 0.001 and 0.002, so 0.0015 is
    // expected.
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(out[size_t(i)], i / 2000.0f, 1e-6) << i;
}

TEST_F(AudioTest, LoopingRunsOnAndStopFadesOutWithoutAClick) {
    auto s = dc(0.5f, 1000);
    s->set_loop(true);
    AudioPlayer p;
    p.set_stream(s);
    p.play();
    std::vector<float> out = left(10000);
    // Ten times the sound's length. The count looks back from the end, so this says that the last
    // frame still sounds.
    EXPECT_EQ(sounding(out), 10000);
    EXPECT_TRUE(p.is_playing());

    p.stop();
    // The player reports stopped at once, although its fade has yet to be mixed.
    EXPECT_FALSE(p.is_playing());
    out = left(1000);
    // Down to silence within the fade, never a jump of more than a fade step.
    EXPECT_LE(sounding(out), engine::AudioMixer::FADE_FRAMES);
    // Starts from the level before the stop, so a jump in the very first frame is caught too.
    float last = 0.5f;
    for (float v : out) {
        EXPECT_LE(last - v, 0.5f / engine::AudioMixer::FADE_FRAMES + 1e-6f);
        last = v;
    }
}

TEST_F(AudioTest, PlayingAgainRestartsWhileTheCutSoundFadesOut) {
    // Frames 0 to 1999 hold 0.25 and frames 2000 to 3999 hold 0.5, so the level tells which part
    // is playing.
    std::vector<float> two_levels(4000 * 2, 0.25f);
    std::fill(two_levels.begin() + 2000 * 2, two_levels.end(), 0.5f);
    AudioPlayer p;
    p.set_stream(engine::AudioSample::from_frames(two_levels, 48000));
    p.play();
    left(3000);  // now in the 0.5 part
    p.play();
    std::vector<float> out = left(2000);
    // The restart (0.25) plus the old sound fading from 0.5: smooth, then only the restart.
    EXPECT_NEAR(out[0], 0.75f, 0.01f);
    // Past the fade only the restarted sound is left, still in its first part.
    EXPECT_NEAR(out[engine::AudioMixer::FADE_FRAMES + 10], 0.25f, 1e-6f);
    EXPECT_NEAR(out[1999], 0.25f, 1e-6f);
    // This is frame 2000 of the restarted sound, the first of the louder part, so the restart
    // began exactly at frame 0.
    EXPECT_NEAR(left(1)[0], 0.5f, 1e-6f);
    EXPECT_TRUE(p.is_playing());
}

TEST_F(AudioTest, VolumeFollowsATween) {
    engine::SceneTree tree;
    auto* p = tree.root()->add_child<AudioPlayer>();
    auto s = dc(0.5f, 1000);
    s->set_loop(true);
    p->set_stream(s);
    p->set_volume_db(-40.0);
    p->play();
    auto tw = p->create_tween();
    tw->tween_property<double>(
        p, [p] { return p->get_volume_db(); }, [p](const double& db) { p->set_volume_db(db); }, 0.0,
        2.0);
    tree.frame(0.0);  // a tween starts counting in the frame after it was made
    for (int i = 0; i < 10; ++i) tree.frame(0.1);
    // After 1 s of 2 the tween is halfway from -40 to 0. It moves in decibels, not in linear gain.
    EXPECT_NEAR(p->get_volume_db(), -20.0, 1e-9);
    left(AudioServer::RATE / 100);  // the gain glides to its new value within one block
    std::vector<float> out = left(64);
    // -20 dB is a factor of 0.1, so the level is 0.05.
    EXPECT_NEAR(out[63], 0.5 * AudioServer::db_to_linear(-20.0), 1e-5);
    for (int i = 0; i < 10; ++i) tree.frame(0.1);
    EXPECT_NEAR(p->get_volume_db(), 0.0, 1e-9);
}

TEST_F(AudioTest, FreeingAPlayingPlayerSilencesIt) {
    {
        AudioPlayer p;
        auto s = dc(0.5f, 1000);
        // A looping sound would never end by itself, so the silence below can only come from the
        // player's destruction.
        s->set_loop(true);
        p.set_stream(s);
        p.play();
        left(100);
    }
    std::vector<float> out = left(2000);
    EXPECT_LE(sounding(out), engine::AudioMixer::FADE_FRAMES);
}

TEST_F(AudioTest, BusesAreFoundByNameAndSendOnlyBackwards) {
    EXPECT_EQ(server().get_bus_index("Master"), 0);
    EXPECT_EQ(server().get_bus_index("Musica"), -1);
    const int a = server().add_bus();
    EXPECT_EQ(server().get_bus_name(a), engine::vformat("Bus %d", a));
    EXPECT_EQ(server().get_bus_send(a), "Master");
    server().set_bus_name(a, "Musica");
    EXPECT_EQ(server().get_bus_index("Musica"), a);
    const int b = server().add_bus();
    server().set_bus_name(b, "Voces");

    engine::LogCapture log;
    server().set_bus_send(a, "Voces");  // a later bus: would allow loops
    server().set_bus_send(a, "Nada");
    // A refused send leaves the earlier one in place.
    EXPECT_EQ(server().get_bus_send(a), "Master");
    EXPECT_EQ(log.warnings().size(), 2u);
    server().set_bus_send(b, "Musica");
    EXPECT_EQ(server().get_bus_send(b), "Musica");

    // A chain multiplies: Voces -6 dB into Musica -6 dB into Master.
    server().set_bus_volume_db(a, -6.0206);
    // Each step halves the level: 0.5 x 0.5 x 0.5 = 0.125 at the output.
    server().set_bus_volume_db(b, -6.0206);
    AudioPlayer p;
    p.set_stream(dc(0.5f, 1000));
    p.set_bus("Voces");
    p.play();
    EXPECT_NEAR(left(16)[15], 0.125f, 1e-4f);
    // A player on a bus that does not exist plays on the master.
    p.set_bus("Ninguno");
    p.play();
    // Read late in the capture, when the sound cut off by the second play has faded and only the
    // new one is heard.
    EXPECT_NEAR(left(300)[299], 0.5f, 1e-4f);
}
