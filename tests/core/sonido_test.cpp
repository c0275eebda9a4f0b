#include "core/sonido.h"

#include <cmath>
#include <fstream>
#include <set>

#include "core_fixture.h"
#include "engine/3d/node_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/gui/base_button.h"

using engine::AudioPlayer;
using engine::AudioServer;
using tolvane::Sonido;

class SonidoTest : public CoreFixture {
protected:
    // The resource root must point to the temporary folder before put() writes there. The audio
    // server is shared by the whole process, so it is switched to capture and its buses reset for
    // each test.
    void SetUp() override {
        CoreFixture::SetUp();
        engine::Paths::set_res_root(res.path());
        AudioServer::get().use_capture();
        AudioServer::get().reset_buses();
        std::ifstream in(test_support::source_dir() / "tests/engine/audio/fixtures/tono.ogg",
                         std::ios::binary);
        tone.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Stops here if the fixture file was not read; with an empty tone the later failures would
        // be hard to trace.
        ASSERT_GT(tone.size(), 1000u);
    }
    void TearDown() override {
        CoreFixture::TearDown();
        AudioServer::get().close();
    }
    void put(const std::string& rel, const engine::Bytes& b) {
        ASSERT_TRUE(engine::FileAccess::write_bytes("res://" + rel, b));
    }
    // Every file gets the same tone, so only names and stream pointers tell the effects apart.
    // Call it before start(), because the node reads the folder as it starts.
    void effects(const std::vector<std::string>& names) {
        for (const auto& n : names) put("sonidos/efectos/" + n, tone);
    }
    // The default option turns on the log line for each sound started, which some tests count;
    // tests that only look at the players pass an empty list.
    Sonido* start(std::vector<std::string> opts = {"--diag-sonido"}) {
        options(std::move(opts));
        start_config();
        return static_cast<Sonido*>(tree->root()->add_child(std::make_unique<Sonido>()));
    }
    // The voices that play now.
    static std::vector<AudioPlayer*> playing(Sonido* s) {
        std::vector<AudioPlayer*> out;
        for (AudioPlayer* v : s->voces())
            if (v->is_playing()) out.push_back(v);
        return out;
    }
    // Pulls frames from the mixer, which moves playback forward: 48000 frames are one second.
    static std::vector<float> mix(int frames) { return AudioServer::get().capture(frames); }
    // Level of the signal over all samples. The vector must not be empty, since its size is the
    // divisor.
    static double rms(const std::vector<float>& v) {
        double s = 0.0;
        for (float x : v) s += double(x) * x;
        return std::sqrt(s / double(v.size()));
    }
    // Advances clock and tree by the same step, so the guard and the fades stay in time with each
    // other; frames(10) is one second.
    void frames(int n, double delta = 0.1) {
        for (int i = 0; i < n; ++i) {
            engine::Clock::advance(delta);
            tree->frame(delta);
        }
    }

    test_support::TempDir res;
    engine::Bytes tone;
};

// Needs no fixture, as the name comes from the text alone. One "_digits" ending is removed after
// ".ogg": nivel_2_3.ogg becomes nivel_2, not nivel. A bare underscore or digits followed by a
// letter stay. Any other extension gives an empty name, and the check is case-sensitive.
TEST(SonidoNombres, VariantsShareTheNameBeforeTheirNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"golpe.ogg", "golpe"},
        {"golpe_1.ogg", "golpe"},
        {"golpe_12.ogg", "golpe"},
        {"jefe_golpe.ogg", "jefe_golpe"},
        {"jefe_golpe_3.ogg", "jefe_golpe"},
        {"golpe_.ogg", "golpe_"},
        {"golpe_1a.ogg", "golpe_1a"},
        {"nivel_2_3.ogg", "nivel_2"},
        {"notas.txt", ""},
        {"golpe.OGG", ""},
    };
    for (const auto& [archivo, nombre] : cases)
        EXPECT_EQ(Sonido::nombre_efecto(archivo), nombre) << archivo;
}

TEST_F(SonidoTest, LoadsEveryVariantSkipsWhatWillNotDecodeAndTellsWithTheOption) {
    effects({"golpe.ogg", "golpe_1.ogg", "golpe_2.ogg", "jefe_golpe.ogg", "clic.ogg", "moneda.ogg",
             "moneda.ogg.import", "notas.txt"});
    // Has the right extension but no Ogg data, so it passes the name filter and fails in the
    // decoder, which accounts for the single warning.
    put("sonidos/efectos/roto.ogg", engine::Bytes(3000, 0x41));
    // Capturing must begin before start(), because the warning and the summary are logged while
    // the node loads.
    engine::LogCapture log;
    Sonido* s = start();
    ASSERT_TRUE(s->variantes("golpe"));
    EXPECT_EQ(s->variantes("golpe")->size(), 3u);
    EXPECT_EQ(s->variantes("jefe_golpe")->size(), 1u);
    EXPECT_EQ(s->variantes("moneda")->size(),
              1u);  // the packaging twin counts once
    EXPECT_FALSE(s->variantes("roto"));
    EXPECT_FALSE(s->variantes("notas"));
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.warnings()[0].find("roto.ogg") != std::string::npos);
    // Counts names, not files: six playable files give four effects, listed in alphabetical order.
    EXPECT_EQ(log.count("[Sonido] 4 efectos: clic, golpe, jefe_golpe, moneda"), 1u);
    EXPECT_EQ(s->voces().size(), 16u);
    EXPECT_EQ(s->musica_a()->get_volume_db(), -80.0);
    EXPECT_EQ(s->musica_b()->get_bus(), "Musica");
}

TEST_F(SonidoTest, WithoutAFolderThereAreNoEffectsAndNoComplaint) {
    engine::LogCapture log;
    Sonido* s = start();
    s->efecto("golpe");
    EXPECT_TRUE(playing(s).empty());
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(log.count("[Sonido] 0 efectos: "), 1u);
}

TEST_F(SonidoTest, EachPlayPicksAVariantAndSpreadsThePitch) {
    effects({"golpe.ogg", "golpe_1.ogg", "golpe_2.ogg"});
    Sonido* s = start({});
    std::set<const engine::AudioStream*> seen;
    double lowest = 2.0, highest = 0.0;
    // Sixty rounds make a chance failure very unlikely: with even picks among three variants, one
    // given variant is missed with a probability of (2/3)^60, about 3 in 100 billion.
    for (int i = 0; i < 60; ++i) {
        s->efecto("golpe", std::nullopt, -3.0, 2.0);
        std::vector<AudioPlayer*> now = playing(s);
        ASSERT_EQ(now.size(), 1u);
        AudioPlayer* v = now[0];
        EXPECT_EQ(v->get_volume_db(), -3.0);
        EXPECT_EQ(v->get_bus(), "Efectos");
        seen.insert(v->get_stream().get());
        lowest = std::min(lowest, v->get_pitch_scale());
        highest = std::max(highest, v->get_pitch_scale());
        // Frees the voice so that the next round finds exactly one playing, and the 50 ms step
        // takes the name past its 45 ms repeat guard.
        v->stop();
        engine::Clock::advance(0.05);
    }
    EXPECT_EQ(seen.size(), 3u);
    for (const auto& variante : *s->variantes("golpe")) EXPECT_TRUE(seen.count(variante.get()));
    // The base pitch of 2.0 is spread by up to 6 %, so results lie from 1.88 to 2.12. The last two
    // checks make sure the spread is really used, with values below 1.96 and above 2.04.
    EXPECT_GE(lowest, 2.0 * 0.94);
    EXPECT_LE(highest, 2.0 * 1.06);
    EXPECT_LT(lowest, 2.0 * 0.98);
    EXPECT_GT(highest, 2.0 * 1.02);
}

TEST_F(SonidoTest, ANameRestartsOnlyAfterTheRepeatGuard) {
    effects({"golpe.ogg"});
    engine::Node3D oyente;
    Sonido* s = start();
    s->set_oyente(&oyente);
    engine::LogCapture log;
    struct Paso {
        uint64_t ms;  // since the first request
        std::optional<engine::Vector3> donde;
        bool suena;
    };
    // The guard is 45 ms and goes by name, wherever the sound is. At 45 ms the request from 35.1 m
    // is dropped without restarting the guard, so the one right after it sounds; 60 is then only
    // 15 ms later, and 90 is again exactly 45.
    const Paso pasos[] = {
        {0, engine::Vector3(1, 0, 0), true},
        {10, engine::Vector3(-5, 0, 0), false},  // another place, same name: once
        {44, std::nullopt, false},
        {45, engine::Vector3(35.1f, 0, 0), false},  // too far: dropped, not a start
        {45, std::nullopt, true},
        {60, std::nullopt, false},
        {90, std::nullopt, true},
    };
    uint64_t t0 = engine::Clock::ticks_msec();
    size_t sonados = 0;
    for (const Paso& p : pasos) {
        // Moves the clock to a time counted from t0, not from the previous step, so two steps at
        // 45 ms happen at the same instant.
        engine::Clock::advance_usec((t0 + p.ms) * 1000 - engine::Clock::ticks_usec());
        s->efecto("golpe", p.donde);
        if (p.suena) ++sonados;
        size_t lineas = 0;
        // One such line is written for each sound that really starts, so the count is compared
        // with the running total after every step.
        for (const auto& l : log.texts()) lineas += l.starts_with("[Sonido] golpe ");
        EXPECT_EQ(lineas, sonados) << "at " << p.ms << " ms";
    }
}

TEST_F(SonidoTest, DistanceLowersTheVolumeUpToTheLimit) {
    effects({"golpe.ogg"});
    engine::Node3D oyente;
    oyente.set_position({3, 1, -2});
    Sonido* s = start({});
    s->set_oyente(&oyente);
    struct Caso {
        engine::Vector3 donde;
        double volumen, esperado;  // NAN: not played
    };
    // Volume falls by 0.45 dB per metre in a straight line. From (3, 1, -2) to (3, 1, 33) is 35 m,
    // so -2 - 15.75 gives -17.75; to (6, 5, -2) is 5 m. 35 m still plays, 35.1 m does not.
    const Caso casos[] = {
        {{3, 1, -2}, 0.0, 0.0},     {{13, 1, -2}, 0.0, -4.5},
        {{3, 1, 33}, -2.0, -17.75}, {{3, 36, -2}, 0.0, -15.75},  // 35 m straight up
        {{3, 1, 33.1f}, 0.0, NAN},  {{6, 5, -2}, 1.0, 1.0 - 0.45 * 5},
    };
    for (const Caso& c : casos) {
        engine::Clock::advance(0.1);
        for (AudioPlayer* v : s->voces()) v->stop();
        s->efecto("golpe", c.donde, c.volumen);
        std::vector<AudioPlayer*> now = playing(s);
        // NAN is not equal even to itself, so it needs its own branch.
        if (std::isnan(c.esperado)) {
            EXPECT_TRUE(now.empty());
            continue;
        }
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NEAR(now[0]->get_volume_db(), c.esperado, 1e-4);
    }

    // Heard: 20 m away, the tone is 9 dB quieter than at the listener.
    for (AudioPlayer* v : s->voces()) v->stop();
    // Lets the stopped voices fade out of the mixer first; their tail would otherwise count in the
    // next measurement.
    mix(1000);
    engine::Clock::advance(0.1);
    s->efecto("golpe", oyente.get_position());
    const double cerca = rms(mix(12000));
    for (AudioPlayer* v : s->voces()) v->stop();
    mix(1000);
    engine::Clock::advance(0.1);
    s->efecto("golpe", oyente.get_position() + engine::Vector3(0, 0, 20));
    const double lejos = rms(mix(12000));
    // 20 m at 0.45 dB per metre are 9 dB, turned back here from the ratio of the two measured
    // levels.
    EXPECT_NEAR(20.0 * std::log10(lejos / cerca), -9.0, 0.3);
}

TEST_F(SonidoTest, WithoutAListenerPlacesAreIgnored) {
    effects({"golpe.ogg"});
    Sonido* s = start({});
    auto oyente = std::make_unique<engine::Node3D>();
    s->set_oyente(oyente.get());
    // The node is destroyed without telling Sonido, which must then report no listener instead of
    // keeping a dead pointer. At 500 m the sound would be dropped if distance still counted; now
    // it plays at the volume asked for.
    oyente.reset();  // the local player is gone
    EXPECT_EQ(s->oyente(), nullptr);
    s->efecto("golpe", engine::Vector3(500, 0, 0), -1.0);
    std::vector<AudioPlayer*> now = playing(s);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->get_volume_db(), -1.0);
}

TEST_F(SonidoTest, SixteenVoicesThenAStolenOne) {
    std::vector<std::string> names;
    // Seventeen different names, because the repeat guard would swallow a second request for the
    // same one while the clock stands still.
    for (int i = 0; i < 17; ++i) names.push_back("e" + std::to_string(i) + "x.ogg");
    effects(names);
    Sonido* s = start({});
    for (int i = 0; i < 16; ++i) s->efecto("e" + std::to_string(i) + "x", std::nullopt, -1.0);
    ASSERT_EQ(playing(s).size(), 16u);
    // In pool order while voices are free.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s->voces()[size_t(i)]->get_stream().get(),
                  (*s->variantes("e" + std::to_string(i) + "x"))[0].get());
    // With all voices busy, the request takes one over instead of being dropped. Its -7 dB marks
    // it among the others at -1 dB, so exactly one voice must show that volume.
    s->efecto("e16x", std::nullopt, -7.0);
    std::vector<AudioPlayer*> now = playing(s);
    EXPECT_EQ(now.size(), 16u);
    int robadas = 0;
    for (AudioPlayer* v : now) robadas += v->get_volume_db() == -7.0;
    EXPECT_EQ(robadas, 1);
    // The cut sound fades within a few milliseconds and the mixer carries on.
    std::vector<float> out = mix(4800);
    // Even with sixteen tones added together, each sample has to stay within full scale.
    for (float x : out) ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 1.0f);
}

TEST_F(SonidoTest, MusicCrossFadesLinearlyInDecibels) {
    for (const char* n : {"menu", "ciudad", "bosque"})
        put(std::string("sonidos/musica/") + n + ".ogg", tone);
    Sonido* s = start();
    engine::LogCapture log;
    // musica_a() and musica_b() swap roles as tracks change: the first is the current track, the
    // second the one fading out. These pointers keep track of the actual players.
    AudioPlayer* primero = s->musica_a();
    AudioPlayer* segundo = s->musica_b();

    s->musica("menu");
    EXPECT_EQ(log.count("[Sonido] música: menu"), 1u);
    EXPECT_EQ(s->musica_actual(), "menu");
    EXPECT_EQ(s->musica_a(), primero);
    EXPECT_TRUE(primero->is_playing());
    EXPECT_EQ(primero->get_volume_db(), -40.0);
    // The track rises from -40 dB to 0 in 2 s: halfway at 1 s it is at -20. The later calls run 11
    // frames instead of 10 so that rounding in the 0.1 steps cannot leave the fade just short of
    // its end.
    frames(10);
    EXPECT_NEAR(primero->get_volume_db(), -20.0, 1e-6);
    frames(11);
    EXPECT_NEAR(primero->get_volume_db(), 0.0, 1e-9);
    EXPECT_FALSE(segundo->is_playing());

    s->musica("menu");  // the same track: no restart, no fade
    frames(1);
    EXPECT_EQ(log.count("[Sonido] música: menu"), 1u);
    EXPECT_NEAR(primero->get_volume_db(), 0.0, 1e-9);

    s->musica("nada");  // no such file: the current track stays
    EXPECT_EQ(s->musica_actual(), "menu");

    s->musica("ciudad");
    EXPECT_EQ(s->musica_a(), segundo);
    EXPECT_EQ(s->musica_b(), primero);
    tree->set_pause(true);  // fades go on during a pause
    frames(10);
    EXPECT_NEAR(segundo->get_volume_db(), -20.0, 1e-6);
    // The outgoing track goes from its present level to -60 dB in 2 s. From 0 that is 30 dB per
    // second, hence -30 after one second.
    EXPECT_NEAR(primero->get_volume_db(), -30.0, 1e-6);

    // A change in the middle: the rising track turns to fall from where it is,
    // the falling one is cut and takes the new track.
    s->musica("bosque");
    EXPECT_EQ(s->musica_a(), primero);
    EXPECT_EQ(s->musica_b(), segundo);
    EXPECT_EQ(primero->get_volume_db(), -40.0);
    EXPECT_EQ(primero->get_stream()->get_path(), "res://sonidos/musica/bosque.ogg");
    frames(10);
    EXPECT_NEAR(primero->get_volume_db(), -20.0, 1e-6);
    // This fall started at -20, so it covers 40 dB in 2 s and has reached -40 after one second. At
    // -60 the player is stopped, not just left inaudible.
    EXPECT_NEAR(segundo->get_volume_db(), -40.0, 1e-6);
    EXPECT_TRUE(segundo->is_playing());
    frames(11);
    EXPECT_NEAR(primero->get_volume_db(), 0.0, 1e-9);
    EXPECT_NEAR(segundo->get_volume_db(), -60.0, 1e-9);
    EXPECT_FALSE(segundo->is_playing());
    EXPECT_TRUE(primero->is_playing());
    // Looping: still there long after the 1 s file ended.
    mix(3 * 48000);
    EXPECT_TRUE(primero->is_playing());
    // is_playing() alone would not prove that the loop is heard, so the level is measured too.
    EXPECT_GT(rms(mix(4800)), 0.05);
}

TEST_F(SonidoTest, VolumeSettingsSetTheBuses) {
    struct Caso {
        double ajuste, db;
        bool mudo;
    };
    // The bus gets 20 * log10 of the setting: 0.55 gives -5.19 dB and 0.002 gives -53.98. From
    // 0.001 down it stays at -60 and the bus is muted, which also covers 0, where the logarithm
    // has no finite value.
    const Caso casos[] = {
        {0.55, -5.19, false}, {0.8, -1.94, false},  {1.0, 0.0, false},
        {0.0, -60.0, true},   {0.001, -60.0, true}, {0.002, -53.98, false},
    };
    Sonido* s = start({});
    auto& audio = AudioServer::get();
    EXPECT_EQ(audio.get_bus_name(s->bus_musica()), "Musica");
    EXPECT_EQ(audio.get_bus_name(s->bus_efectos()), "Efectos");
    EXPECT_EQ(audio.get_bus_send(s->bus_efectos()), "Master");
    // The defaults applied at start.
    EXPECT_NEAR(audio.get_bus_volume_db(s->bus_musica()), -5.19, 0.005);
    EXPECT_NEAR(audio.get_bus_volume_db(s->bus_efectos()), -1.94, 0.005);
    auto* config = tolvane::GameConfig::get();
    for (const Caso& c : casos) {
        config->volumen_musica = c.ajuste;
        // The effects get the complement, so a mix-up of the two buses would show: with music at
        // 1.0 the effects are at 0 and muted.
        config->volumen_efectos = 1.0 - c.ajuste;
        s->aplicar_volumen();
        EXPECT_NEAR(audio.get_bus_volume_db(s->bus_musica()), c.db, 0.005) << c.ajuste;
        EXPECT_EQ(audio.is_bus_mute(s->bus_musica()), c.mudo) << c.ajuste;
        EXPECT_EQ(audio.is_bus_mute(s->bus_efectos()), 1.0 - c.ajuste <= 0.001) << c.ajuste;
    }
}

TEST_F(SonidoTest, MutedEffectsBusIsSilent) {
    effects({"golpe.ogg"});
    Sonido* s = start({});
    tolvane::GameConfig::get()->volumen_efectos = 0.0;
    s->aplicar_volumen();
    s->efecto("golpe");
    // Exactly zero, which lowering the tone to -60 dB would not give; the bus must really be
    // muted. The effect keeps running meanwhile, so it is heard after unmuting without a second
    // request.
    EXPECT_EQ(rms(mix(4800)), 0.0);
    tolvane::GameConfig::get()->volumen_efectos = 1.0;
    s->aplicar_volumen();
    EXPECT_GT(rms(mix(4800)), 0.1);
}

TEST_F(SonidoTest, ButtonsClickUnlessMarked) {
    effects({"clic.ogg"});
    Sonido* s = start();
    engine::LogCapture log;
    auto clics = [&] { return log.count("[Sonido] clic -4.0 dB"); };

    auto* boton = tree->root()->add_child<engine::BaseButton>();
    boton->press();
    EXPECT_EQ(clics(), 1u);

    auto* mudo = new engine::BaseButton();
    // The mark is read when the button enters the tree, so it has to be set before add_child().
    mudo->set_meta(Sonido::SIN_SONIDO, true);
    tree->root()->add_child(std::unique_ptr<engine::Node>(mudo));
    // Gets past the repeat guard, so that the missing click can only come from the mark.
    engine::Clock::advance(0.1);
    mudo->press();
    EXPECT_EQ(clics(), 1u);

    // Taken out and added again: connected twice, the repeat guard makes one
    // click of the two.
    auto fuera = tree->root()->remove_child(boton);
    tree->root()->add_child(std::move(fuera));
    engine::Clock::advance(0.1);
    boton->press();
    EXPECT_EQ(clics(), 2u);
    // Each entry into the tree adds a connection, and leaving it does not remove one.
    EXPECT_EQ(boton->pressed.connection_count(), 2u);
    // Marked after it entered: it still clicks.
    boton->set_meta(Sonido::SIN_SONIDO, true);
    engine::Clock::advance(0.1);
    boton->press();
    EXPECT_EQ(clics(), 3u);
    (void)s;
}
