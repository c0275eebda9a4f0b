/*
 * Checks the two ways of playing an Ogg Vorbis file, decoded whole into a sample or decoded while
 * it plays. Each test gets a fresh resource folder with a known tone in it, and writes any broken
 * variants beside it. The files are then loaded through resource paths and played on the capture
 * output. Both ways must give the same frames, refuse unusable files, and keep the mixer running
 * when the damage lies further in.
 */
#include <fstream>

#include "audio_fixture.h"
#include "engine/audio/audio_stream_ogg_vorbis.h"
#include "engine/core/log.h"
#include "engine/io/file_access.h"

using engine::AudioPlayer;
using engine::AudioSample;
using engine::AudioServer;
using engine::AudioStreamOggVorbis;

namespace {

engine::Bytes tone_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

class OggTest : public AudioTest {
protected:
    void SetUp() override {
        // Has to come first: it points the resource root at the temporary folder that the write
        // below goes to.
        AudioTest::SetUp();
        tone = tone_bytes(tone_file());
        ASSERT_GT(tone.size(), 1000u);
        put("tono.ogg", tone);
    }
    // A failed assertion here leaves only this helper. The calling test is marked as failed but
    // goes on.
    void put(const std::string& name, const engine::Bytes& b) {
        ASSERT_TRUE(engine::FileAccess::write_bytes("res://" + name, b));
    }
    engine::Bytes tone;
};

TEST_F(OggTest, SampleAndStreamDecodeTheSameTone) {
    auto sample = AudioSample::load_ogg("res://tono.ogg");
    auto stream = AudioStreamOggVorbis::load("res://tono.ogg");
    ASSERT_TRUE(sample && stream);
    EXPECT_EQ(sample->frame_count(), 48000);
    EXPECT_NEAR(stream->get_length(), 1.0, 1e-9);
    EXPECT_EQ(stream->get_channels(), 1);
    EXPECT_EQ(stream->get_rate(), 48000.0);

    AudioPlayer a, b;
    a.set_stream(sample);
    b.set_stream(stream);
    a.play();
    // One second, the whole length of the tone.
    std::vector<float> from_sample = left(48000);
    a.stop();
    // Clears whatever is left of the first player, so the second capture holds the stream alone.
    left(engine::AudioMixer::FADE_FRAMES);
    b.play();
    std::vector<float> from_stream = left(48000);
    // A 440 Hz sine at half scale, the same frames either way.
    EXPECT_NEAR(rms(from_sample), 0.5 / std::sqrt(2.0), 0.01);
    double worst = 0.0;
    for (size_t i = 0; i < from_sample.size(); ++i)
        worst = std::max(worst, double(std::abs(from_sample[i] - from_stream[i])));
    EXPECT_LT(worst, 1e-6);
    // A few frames past the end let the stream run dry and the player report that it has finished.
    left(100);
    EXPECT_FALSE(b.is_playing());
}

TEST_F(OggTest, AStreamLoopsFromTheStartAndTwoPlayersShareNothing) {
    auto stream = AudioStreamOggVorbis::load("res://tono.ogg");
    ASSERT_TRUE(stream);
    stream->set_loop(true);
    AudioPlayer a, b;
    a.set_stream(stream);
    // Each player is halved, so two tones in phase add up to the level of a single one at full
    // volume.
    a.set_volume_db(-6.0206);
    a.play();
    left(24000);
    b.set_stream(stream);
    b.set_volume_db(-6.0206);
    b.play();  // half a second behind, from its own decoder
    // Three times the tone's length, so both players have to pass the loop point.
    std::vector<float> out = left(3 * 48000);
    EXPECT_TRUE(a.is_playing());
    EXPECT_TRUE(b.is_playing());
    // Two copies of the tone half a second apart: 220 periods, so they add in phase.
    const std::vector<float> last(out.end() - 48000, out.end());
    // About 0.354. One player alone would give half of that, and copies out of phase would partly
    // cancel.
    EXPECT_NEAR(rms(last), 0.5 / std::sqrt(2.0), 0.02);
}

TEST_F(OggTest, BadFilesAreRefusedWithOneWarningEach) {
    engine::Bytes garbage(4000, 0x5a);
    // A real beginning that stops too early, unlike the garbage, which is wrong from its first
    // byte.
    engine::Bytes header_only(tone.begin(), tone.begin() + 200);
    put("basura.ogg", garbage);
    put("corto.ogg", header_only);
    put("vacio.ogg", {});
    // The last of these is never written, so a missing file is covered as well.
    for (const char* path :
         {"res://basura.ogg", "res://corto.ogg", "res://vacio.ogg", "res://no_existe.ogg"}) {
        engine::LogCapture log;
        EXPECT_FALSE(AudioSample::load_ogg(path)) << path;
        EXPECT_EQ(log.warnings().size(), 1u) << path;
        // Lets the second loader's warning be counted on its own.
        log.clear();
        EXPECT_FALSE(AudioStreamOggVorbis::load(path)) << path;
        EXPECT_EQ(log.warnings().size(), 1u) << path;
    }
}

TEST_F(OggTest, DamageInsideTheDataNeverStopsTheMixer) {
    // A music track (many pages) cut short, and scribbled over after its headers: what decodes
    // plays, the rest is skipped or ends the sound.
    const engine::Bytes track =
        tone_bytes(test_support::source_dir() / "assets/sonidos/musica/menu.ogg");
    ASSERT_GT(track.size(), 10000u);
    engine::Bytes cut(track.begin(), track.begin() + track.size() / 2);
    engine::Bytes scribbled = track;
    // The XOR changes every byte it touches. Starting a third of the way in leaves the headers
    // intact, so the file still opens, and the size check above keeps the 400 bytes inside the
    // data.
    for (size_t i = scribbled.size() / 3; i < scribbled.size() / 3 + 400; ++i) scribbled[i] ^= 0xa5;
    put("cortado.ogg", cut);
    put("rayado.ogg", scribbled);
    for (const char* path : {"res://cortado.ogg", "res://rayado.ogg"}) {
        engine::LogCapture log;
        auto stream = AudioStreamOggVorbis::load(path);
        ASSERT_TRUE(stream) << path;
        stream->set_loop(true);
        AudioPlayer p;
        p.set_stream(stream);
        p.play();
        std::vector<float> out = left(3 * 48000);
        for (float v : out) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f) << path;
        // The first 4800 frames, 0.1 s, must be audible, so a stream that gives only silence does
        // not pass.
        EXPECT_GT(rms(std::vector<float>(out.begin(), out.begin() + 4800)), 0.01) << path;
        // Damage may be reported once per file, not again for each block that is mixed.
        EXPECT_LE(log.warnings().size(), 1u) << path;
    }
    // The mixer still plays a good sound afterwards.
    AudioPlayer p;
    p.set_stream(AudioStreamOggVorbis::load("res://tono.ogg"));
    p.play();
    EXPECT_NEAR(rms(left(48000)), 0.5 / std::sqrt(2.0), 0.01);
}
