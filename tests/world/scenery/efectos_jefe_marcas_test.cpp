/*
 * Checks the textures a boss fight paints on the ground and the decals that carry them. Two plain
 * suites work on images alone: the disc stamp, then the generated crack, fissure and stain
 * textures, which are built once and shared by key. The fixture's tests lay marks under one parent
 * node, step a manual clock and a scene tree together, and watch each decal's tint, glow, heading
 * and lifetime. Weak handles show when a mark has been freed, and captured warnings show that bad
 * input was refused. Times in those tests count from the start of the fixture, so successive waits
 * have to ascend.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/efectos_jefe.h"

using engine::Color;
using engine::Decal;
using engine::Image;
using engine::Vector2;
using engine::Vector3;
using tolvane::EfectosJefe;

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr double PASO = 0.05;
// One step of an 8-bit channel plus a little slack, for comparing a computed alpha with the stored
// one.
constexpr float TEXEL = 1.0f / 255.0f + 1e-4f;

class EfectosJefeMarcasTest : public testing::Test {
protected:
    EfectosJefeMarcasTest() { engine::Clock::use_manual(); }

    // Steps the tree in frames of PASO until `t` seconds have gone by since the fixture began.
    void hasta(double t) {
        // The target is an absolute frame number, so waits don't accumulate rounding: after
        // hasta(1.0) has run 20 frames, hasta(2.4) aims at frame 48 and runs 28 more. A time
        // already passed runs none.
        for (int n = int(std::lround(t / PASO)); _pasos < n; ++_pasos) {
            // The clock moves before the frame, so code that reads it during the frame sees the
            // new time.
            engine::Clock::advance(PASO);
            _tree.frame(PASO);
        }
    }
    // Looks at direct children only and keeps their order. Tests rely on that order to tell a base
    // mark, at index 0, from the glow laid after it, at index 1.
    std::vector<Decal*> marcas() const {
        std::vector<Decal*> out;
        for (int i = 0; i < _mundo->get_child_count(); ++i)
            if (auto* d = _mundo->get_child(i)->as<Decal>()) out.push_back(d);
        return out;
    }

    engine::LogCapture _log;
    engine::SceneTree _tree;
    // Initialised from _tree, so it must stay declared after it.
    engine::Node3D* _mundo = _tree.root()->add_child<engine::Node3D>("mundo");
    // Frames run so far. It is never reset within a test, which is why later phases add an offset
    // to their times.
    int _pasos = 0;
};

// Alpha statistics of an image. Partly transparent texels fall in neither count.
struct Resumen {
    int opacos = 0, transparentes = 0;
    float alfa_max = 0.0f, alfa_media = 0.0f;
};

Resumen resumir(const Image& img) {
    Resumen r;
    // Summed in double because a texture can hold tens of thousands of texels, enough for a float
    // total to lose small alphas.
    double suma = 0.0;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            float a = img.get_pixel(x, y).a;
            r.opacos += a >= 1.0f;
            r.transparentes += a <= 0.0f;
            r.alfa_max = std::max(r.alfa_max, a);
            suma += a;
        }
    r.alfa_media = float(suma / (img.get_width() * img.get_height()));
    return r;
}

// The rotated decal's x axis as a heading about +y (0 along +x, positive counter-clockwise seen
// from above).
float rumbo(const Decal& d) {
    // Turning +x by an angle t about +y gives (cos t, 0, -sin t), hence the minus sign on z in the
    // arctangent. A decal laid at 0.5 reads back as 0.5.
    Vector3 x = d.get_rotation() * Vector3(1, 0, 0);
    return std::atan2(-x.z, x.x);
}

float diferencia_angular(float a, float b) {
    // The remainder lies within half a turn of zero, so headings on either side of the wrap
    // compare as close: 3.1 and -3.1 differ by 6.2, which becomes about 0.083.
    return std::abs(std::remainder(a - b, TAU));
}

}  // namespace

TEST(EfectosJefeSelloTest, SoftOnTransparentHardOnOpaqueNeverLowersAlphaAndClips) {
    const Color rojo{1, 0, 0, 1}, verde_tenue{0, 1, 0, 0.3f};
    // A transparent albedo: a one-texel soft edge.
    Image alb = Image::create(16, 16, Image::FORMAT_RGBA8);
    EfectosJefe::_sello(alb, {8.7f, 8.2f}, 3.0f, rojo);  // the integer parts give the centre
    EXPECT_EQ(alb.get_pixel(8, 8), rojo);
    // Coverage is the radius minus the distance to the centre, capped at 1. Texel (10, 9) is
    // offset by (2, 1), so it gets 3 - 2.236 = 0.764; the diagonal (10, 10) gets 3 - 2.828 =
    // 0.172.
    EXPECT_NEAR(alb.get_pixel(10, 9).a, 3.0f - std::sqrt(5.0f), TEXEL);
    EXPECT_NEAR(alb.get_pixel(10, 10).a, 3.0f - std::sqrt(8.0f), TEXEL);
    EXPECT_EQ(alb.get_pixel(11, 8), Color(1, 0, 0, 0)) << "on the radius: tinted, no coverage";
    EXPECT_EQ(alb.get_pixel(12, 8), Color(0, 0, 0, 0)) << "outside the disc";
    // A fainter stamp on top takes the rgb and keeps the higher alpha.
    EfectosJefe::_sello(alb, {8, 8}, 3.0f, verde_tenue);
    EXPECT_EQ(alb.get_pixel(8, 8), Color(0, 1, 0, 1));
    EXPECT_NEAR(alb.get_pixel(10, 9).a, 3.0f - std::sqrt(5.0f), TEXEL);
    // The colour is replaced even where coverage is zero, so the rim changes from red to green
    // while its alpha stays 0.
    EXPECT_EQ(alb.get_pixel(11, 8), Color(0, 1, 0, 0));

    // An opaque light map: the whole disc turns the colour, edge included.
    Image luz = Image::create(16, 16, Image::FORMAT_RGBA8);
    luz.fill({0, 0, 0, 1});
    EfectosJefe::_sello(luz, {8, 8}, 3.0f, {1, 1, 1, 1});
    // The same texel that got 0.764 on the transparent image is pure white here: on an opaque base
    // the colour is not blended by coverage.
    EXPECT_EQ(luz.get_pixel(10, 9), Color(1, 1, 1, 1));
    EXPECT_EQ(luz.get_pixel(11, 8), Color(1, 1, 1, 1));
    EXPECT_EQ(luz.get_pixel(12, 8), Color(0, 0, 0, 1));
    EXPECT_EQ(luz.get_pixel(10, 11), Color(0, 0, 0, 1)) << "sqrt(13) > 3";

    // Stamps across or beyond the border are clipped.
    Image borde = Image::create(8, 8, Image::FORMAT_RGBA8);
    // Three cases of clipping: a centre on the corner, a centre outside whose disc still reaches
    // in, and a disc that lies wholly elsewhere.
    EfectosJefe::_sello(borde, {0, 0}, 2.0f, rojo);
    EfectosJefe::_sello(borde, {-3, 7}, 4.0f, rojo);
    EfectosJefe::_sello(borde, {1e9f, -1e9f}, 1e6f, rojo);
    EXPECT_EQ(borde.get_pixel(0, 0), rojo);
    EXPECT_NEAR(borde.get_pixel(0, 7).a, 1.0f, TEXEL);  // 3 texels in from a centre outside
    EXPECT_EQ(borde.get_pixel(7, 0), Color(0, 0, 0, 0));
    // Out of reach of both near stamps: 5.7 texels from the first centre with radius 2, and 7.6
    // from the second with radius 4.
    EXPECT_EQ(borde.get_pixel(4, 4), Color(0, 0, 0, 0));
}

TEST(EfectosJefeTexturasTest, SizesAndLooksOfEveryTexture) {
    for (int v = 0; v < 3; ++v) {
        // The pair is the dark albedo first and its light map second.
        auto [alb, luz] = EfectosJefe::_grietas(v);
        ASSERT_TRUE(alb && luz);
        ASSERT_EQ(alb->get_width(), 256);
        ASSERT_EQ(alb->get_height(), 256);
        ASSERT_EQ(luz->get_width(), 256);
        const Image &a = alb->get_image(), &l = luz->get_image();
        EXPECT_GT(a.get_pixel(128, 128).a, 0.9f) << "dark centre, variant " << v;
        EXPECT_EQ(a.get_pixel(0, 0).a, 0.0f);
        // resumir counts alpha of exactly 1, so equality with the texel total means no texel of
        // the light map is even slightly transparent.
        EXPECT_EQ(resumir(l).opacos, 256 * 256) << "light map opaque, variant " << v;
        // Crack cores lie inside the dark cracks, and the cracks reach well out of the centre.
        int cores = 0, lejos = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (l.get_pixel(x, y).r > 0.99f) {
                    ++cores;
                    EXPECT_GT(a.get_pixel(x, y).a, 0.8f) << x << "," << y;
                    // Counts core texels more than 80 from the centre, out of a half width of 128,
                    // so a bright blob in the middle cannot pass for cracks.
                    lejos += std::hypot(x - 128.0f, y - 128.0f) > 80.0f;
                }
        EXPECT_GT(cores, 500) << v;
        EXPECT_GT(lejos, 50) << v;
    }
    // Compares the pixel data, since two distinct texture objects could still hold the same
    // picture.
    EXPECT_NE(EfectosJefe::_grietas(0).first->get_image().get_data(),
              EfectosJefe::_grietas(1).first->get_image().get_data())
        << "each variant has its own seed";

    auto [falb, fluz] = EfectosJefe::_fisura();
    ASSERT_EQ(falb->get_width(), 96);
    ASSERT_EQ(falb->get_height(), 384);
    const Image& fl = fluz->get_image();
    EXPECT_EQ(resumir(fl).opacos, 96 * 384);
    // Samples alternate rows and leaves out the outermost ones at both ends. In each sampled row
    // the bright core must exist and stay between columns 28 and 68, that is within 20 of the
    // middle column 48, with 2 texels of slack.
    for (int y = 2; y <= 380; y += 2) {
        int primero = -1, ultimo = -1;
        for (int x = 0; x < 96; ++x)
            if (fl.get_pixel(x, y).r > 0.99f) {
                if (primero < 0) primero = x;
                ultimo = x;
            }
        ASSERT_GE(primero, 0) << "the core runs unbroken, row " << y;
        EXPECT_GE(primero, 28 - 2) << y;
        EXPECT_LE(ultimo, 68 + 2) << y;
    }

    struct Caso {
        const char* tipo;
        // Upper bound for the stain's alpha. Zero also marks the kind that the textures don't
        // know, which must come out fully transparent.
        float alfa_max_hasta;
    };
    float media_quemado = 0.0f, media_escarcha = 0.0f;
    for (Caso c : {Caso{"quemado", 0.85f + TEXEL}, Caso{"escarcha", 1.0f}, Caso{"vortice", 1.0f},
                   Caso{"lodo", 0.0f}}) {
        auto alb = EfectosJefe::_mancha(c.tipo);
        // The light map of a stain is looked up under the kind's name followed by "_luz".
        auto luz = EfectosJefe::_textura(std::string(c.tipo) + "_luz");
        ASSERT_EQ(alb->get_width(), 192) << c.tipo;
        ASSERT_EQ(alb->get_height(), 192) << c.tipo;
        Resumen r = resumir(alb->get_image());
        EXPECT_LE(r.alfa_max, c.alfa_max_hasta) << c.tipo;
        EXPECT_EQ(alb->get_image().get_pixel(0, 0).a, 0.0f) << c.tipo << ": the disc fades out";
        if (c.alfa_max_hasta == 0.0f) {
            EXPECT_EQ(r.transparentes, 192 * 192) << "an unknown kind is invisible";
            // The remaining checks need visible texels and a light map, so the unknown kind stops
            // here.
            continue;
        }
        EXPECT_GT(r.alfa_max, 0.5f) << c.tipo;
        ASSERT_TRUE(luz) << c.tipo;
        // Light texel = colour x alpha, opaque.
        for (auto [x, y] : {std::pair{96, 96}, {60, 110}, {140, 40}}) {
            Color ca = alb->get_image().get_pixel(x, y), cl = luz->get_image().get_pixel(x, y);
            // Both factors and the stored product are rounded to 8 bits, so the errors add up and
            // one step of tolerance would be too tight.
            EXPECT_NEAR(cl.r, ca.r * ca.a, 2 * TEXEL) << c.tipo;
            EXPECT_NEAR(cl.b, ca.b * ca.a, 2 * TEXEL) << c.tipo;
            EXPECT_EQ(cl.a, 1.0f) << c.tipo;
        }
        (std::string(c.tipo) == "quemado" ? media_quemado : media_escarcha) = r.alfa_media;
    }
    EXPECT_LT(media_escarcha, media_quemado) << "frost is thinner than soot";
    // The swirl is pale grey to white wherever it shows.
    const Image& vortice = EfectosJefe::_mancha("vortice")->get_image();
    for (int y = 0; y < 192; y += 7)
        for (int x = 0; x < 192; x += 7) {
            Color c = vortice.get_pixel(x, y);
            // Nearly transparent texels are skipped because their colour hardly shows.
            if (c.a < 0.05f) continue;
            EXPECT_GE(c.r, 0.6f - TEXEL) << x << "," << y;
            EXPECT_EQ(c.r, c.b) << x << "," << y;
        }
}

// Equality here compares texture handles, so it proves that the same object is returned and not
// merely an equal picture. Other tests use this to recognise which texture a decal carries.
TEST(EfectosJefeTexturasTest, EachTextureIsBuiltOnceAndFoundByItsKey) {
    auto a = EfectosJefe::_grietas(1);
    EXPECT_EQ(EfectosJefe::_grietas(1), a);
    EXPECT_EQ(EfectosJefe::_grietas(4), a) << "variants are taken modulo 3";
    // In C++ -2 % 3 is -2, so a negative variant has to be wrapped up into 0..2; -2 then lands on
    // 1, as 4 does.
    EXPECT_EQ(EfectosJefe::_grietas(-2), a);
    EXPECT_EQ(EfectosJefe::_textura("grietas_1"), a.first);
    EXPECT_EQ(EfectosJefe::_fisura(), EfectosJefe::_fisura());
    EXPECT_EQ(EfectosJefe::_textura("fisura"), EfectosJefe::_fisura().first);
    auto m = EfectosJefe::_mancha("escarcha");
    EXPECT_EQ(EfectosJefe::_mancha("escarcha"), m);
    EXPECT_EQ(EfectosJefe::_textura("escarcha"), m);
    EXPECT_NE(EfectosJefe::_textura("escarcha_luz"), nullptr);
    EXPECT_EQ(EfectosJefe::_mancha("lodo"), EfectosJefe::_mancha("barro"))
        << "every unknown kind shares one invisible stain";
    // Asking for an unknown stain does not register its name: "lodo" was requested just above and
    // still isn't found. "grietas_3" fails because lookup by key does not wrap the variant.
    for (const char* clave : {"nada", "lodo", "", "_luz", "grietas_3"})
        EXPECT_EQ(EfectosJefe::_textura(clave), nullptr) << clave;
}

TEST_F(EfectosJefeMarcasTest, AMarkIsAGroundDecalAsGiven) {
    auto [alb, luz] = EfectosJefe::_grietas(0);
    Decal* d = EfectosJefe::_marca(_mundo, {3, 1.5f, -2}, {4, 6}, 0.5f, alb, luz,
                                   {0.2f, 0.4f, 0.6f, 0.8f}, 2.5f, 6.0f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->get_parent(), _mundo);
    EXPECT_EQ(d->get_global_position(), Vector3(3, 1.5f, -2));
    EXPECT_NEAR(rumbo(*d), 0.5f, 1e-5f);
    // The two given extents become x and z, while the height of 8 is the mark's own.
    EXPECT_EQ(d->size, Vector3(4, 8, 6));
    EXPECT_EQ(d->cull_mask, 2u);
    EXPECT_EQ(d->upper_fade, 0.05f);
    EXPECT_EQ(d->lower_fade, 0.05f);
    EXPECT_EQ(d->texture_albedo, alb);
    EXPECT_EQ(d->texture_emission, luz);
    EXPECT_EQ(d->emission_energy, 2.5f);
    EXPECT_EQ(d->modulate, Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(d->albedo_mix, 1.0f);
    Decal* sin_brillo =
        EfectosJefe::_marca(_mundo, {}, {1, 1}, 0.0f, alb, nullptr, {1, 1, 1, 1}, 3.0f, 6.0f);
    // Without a light map the mark stays unlit even though an energy of 3 was passed.
    EXPECT_EQ(sin_brillo->texture_emission, nullptr);
    // The position is a world point whatever the parent's place.
    auto* movido = _mundo->add_child<engine::Node3D>("movido");
    movido->set_position({10, 0, 4});
    Decal* bajo = EfectosJefe::_marca(movido, {3, 1.5f, -2}, {1, 1}, 0.0f, alb, nullptr,
                                      {1, 1, 1, 1}, 0.0f, 6.0f);
    // With the parent at (10, 0, 4) the local offset has to be (-7, 1.5, -6); storing the given
    // point as a local position would put the mark at (13, 1.5, 2).
    EXPECT_EQ(bajo->get_global_position(), Vector3(3, 1.5f, -2));
    EXPECT_TRUE(_log.warnings().empty());
}

TEST_F(EfectosJefeMarcasTest, TheFadeStartsFromTheTintTheCallerSet) {
    // A falling rock's shadow: laid invisible, raised by its caller, then faded from there.
    engine::Weak<Decal> d = EfectosJefe::mancha(_mundo, {}, 1.0f, "quemado", {1, 1, 1, 0}, 3.0f);
    hasta(1.0);
    // Set at 1 s, before the fade begins at 3 - 1.2 = 1.8 s. Halfway through the fade, at 2.4 s,
    // the alpha must be half of 0.8, not half of the 0 the mark was laid with.
    d->modulate.a = 0.8f;
    hasta(1.8 + 0.6);
    // One frame changes the alpha by 0.8 x 0.05 / 1.2, about 0.033, so the tolerance allows for
    // roughly one frame.
    EXPECT_NEAR(d->modulate.a, 0.4f, 0.04f);
    hasta(3.05);
    EXPECT_FALSE(d);
}

TEST_F(EfectosJefeMarcasTest, AMarkFadesOverItsLastSecondsAndFreesItself) {
    struct Caso {
        float dura;
        double lleno_hasta;  // tint alpha still 1
        double a_medias;     // tint alpha near 0.5
        double vive, muerta;
    };
    // The fade takes 1.2 s. A 6 s mark starts it at 4.8 and is half gone at 5.4; a 0.5 s mark is
    // too short for it, so it starts at once, runs in full and ends at 1.2 s, beyond its nominal
    // life.
    for (Caso c : {Caso{0.5f, 0.0, 0.6, 1.15, 1.25}, Caso{6.0f, 4.75, 5.4, 5.95, 6.05}}) {
        SCOPED_TRACE(c.dura);
        // The second case starts where the first ended, so its times are measured from here.
        const double inicio = _pasos * PASO;
        auto [alb, luz] = EfectosJefe::_grietas(2);
        engine::Weak<Decal> d =
            EfectosJefe::_marca(_mundo, {}, {2, 2}, 0.0f, alb, luz, {1, 1, 1, 1}, 2.0f, c.dura);
        hasta(inicio + c.lleno_hasta);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->modulate.a, 1.0f);
        EXPECT_EQ(d->emission_energy, 2.0f);
        const double fade = std::max(0.0, c.dura - 1.2);
        hasta(inicio + fade + 0.45);
        // The glow goes out in 0.9 s, faster than the tint. A frame takes off about 0.11 of the
        // initial 2.0, which the tolerance covers.
        EXPECT_NEAR(d->emission_energy, 2.0f * 0.5f, 0.12f) << "the glow halves by 0.45 s";
        hasta(inicio + c.a_medias);
        EXPECT_NEAR(d->modulate.a, 0.5f, 0.05f);
        hasta(inicio + fade + 0.95);
        EXPECT_EQ(d->emission_energy, 0.0f) << "out 0.9 s into the fade";
        // At 0.95 s into the fade the tint still has about 1 - 0.95 / 1.2 = 0.21 left.
        EXPECT_GT(d->modulate.a, 0.0f);
        hasta(inicio + c.vive);
        EXPECT_TRUE(d);
        hasta(inicio + c.muerta);
        EXPECT_FALSE(d);
    }
}

TEST_F(EfectosJefeMarcasTest, APermanentMarkLastsAsLongAsItsParent) {
    auto* padre = _mundo->add_child<engine::Node3D>("cicatrices");
    engine::Weak<Decal> d =
        EfectosJefe::mancha(padre, {}, 3.0f, "quemado", {1, 1, 1, 1}, EfectosJefe::PERMANENTE);
    hasta(60.0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->modulate.a, 1.0f);
    padre->queue_free();
    // queue_free takes effect with a frame, so one more is run before the child is expected to be
    // gone.
    hasta(60.0 + PASO);
    EXPECT_FALSE(d);
}

TEST_F(EfectosJefeMarcasTest, CracksLayOneMarkAndAGlowingOneWithAVisibleGlow) {
    EfectosJefe::grietas(_mundo, {1, 0, 1}, 2.5f);
    ASSERT_EQ(marcas().size(), 1u);
    Decal* sola = marcas()[0];
    EXPECT_EQ(sola->size, Vector3(5, 8, 5));
    EXPECT_EQ(sola->texture_emission, nullptr);
    EXPECT_EQ(sola->modulate, Color(1, 1, 1, 1));
    // Clears the first mark so that the indices below start from an empty parent. This uses one
    // frame, hence the PASO added to the later times.
    sola->queue_free();
    hasta(PASO);

    const Color brillo = EfectosJefe::MAGMA;
    EfectosJefe::grietas(_mundo, {1, 0, 1}, 2.5f, brillo, 10.0f);
    ASSERT_EQ(marcas().size(), 2u);
    engine::Weak<Decal> base = marcas()[0], luz = marcas()[1];
    EXPECT_EQ(luz->size, base->size);
    EXPECT_NEAR(diferencia_angular(rumbo(*luz.get()), rumbo(*base.get())), 0.0f, 1e-5f);
    // The glowing mark holds the light map in both slots and has albedo_mix at 0, unlike the 1 an
    // ordinary mark gets; its colour comes from the tint.
    EXPECT_EQ(luz->texture_emission, luz->texture_albedo);
    EXPECT_NE(luz->texture_albedo, base->texture_albedo);
    EXPECT_EQ(luz->emission_energy, 4.0f);
    EXPECT_EQ(luz->albedo_mix, 0.0f);
    EXPECT_EQ(luz->modulate, brillo);
    // The light map belongs to the same variant as the base.
    bool par = false;
    // The variant isn't known to the test, so it tries the three. Shared textures make the handle
    // comparison enough, and a base paired with another variant's light map would match none.
    for (int v = 0; v < 3; ++v)
        par |=
            EfectosJefe::_grietas(v) == EfectosJefe::Par{base->texture_albedo, luz->texture_albedo};
    EXPECT_TRUE(par);
    // With a dura of 10 the glow ends at 7 s and the base at 10 s; each is checked one frame
    // before or after its end.
    hasta(PASO + 6.95);
    EXPECT_TRUE(luz);
    hasta(PASO + 7.05);
    EXPECT_FALSE(luz) << "the glow is gone at 0.7 x dura";
    EXPECT_TRUE(base);
    hasta(PASO + 10.05);
    EXPECT_FALSE(base);
}

TEST_F(EfectosJefeMarcasTest, AFissureRunsAlongItsSegment) {
    const Vector3 desde{2, 1, -3}, hasta_{8, 1, 5};  // 10 m apart
    EfectosJefe::fisura(_mundo, desde, hasta_, 1.0f, EfectosJefe::VACIO, 5.0f);
    ASSERT_EQ(marcas().size(), 2u);
    for (Decal* d : marcas()) {
        // The mark is 1.4 times as wide as the width asked for, so 1 gives 1.4 and 2 gives 2.8
        // further down.
        EXPECT_NEAR(d->size.x, 1.4f, 1e-5f);
        EXPECT_NEAR(d->size.z, 10.0f, 1e-5f);
        EXPECT_EQ(d->get_global_position(), Vector3(5, 1, 1));
        // The decal's own -z must point from the start to the end, here (6, 0, 8) / 10 = (0.6, 0,
        // 0.8). Comparing the direction also catches a mark turned end to end.
        Vector3 largo = d->get_rotation() * Vector3(0, 0, -1);
        EXPECT_NEAR(glm::distance(largo, glm::normalize(hasta_ - desde)), 0.0f, 1e-5f);
    }
    EXPECT_EQ(marcas()[0]->texture_albedo, EfectosJefe::_fisura().first);
    EXPECT_EQ(marcas()[1]->texture_emission, EfectosJefe::_fisura().second);
    EXPECT_EQ(marcas()[1]->albedo_mix, 0.0f);
    // A climb counts in the length.
    EfectosJefe::fisura(_mundo, {0, 0, 0}, {0, 3, 4}, 2.0f);
    ASSERT_EQ(marcas().size(), 3u);
    EXPECT_NEAR(marcas()[2]->size.z, 5.0f, 1e-5f);
    EXPECT_NEAR(marcas()[2]->size.x, 2.8f, 1e-5f);
}

TEST_F(EfectosJefeMarcasTest, StainKindsGlowTurnAndVanishAsTold) {
    struct Caso {
        const char* tipo;
        bool brilla;
        float energia;
    };
    // "cieno" is an unknown kind: it does get an emission texture, but with zero energy.
    for (Caso c : {Caso{"quemado", false, 0.0f}, Caso{"escarcha", true, 0.3f},
                   Caso{"vortice", true, 1.2f}, Caso{"cieno", true, 0.0f}}) {
        Decal* d = EfectosJefe::mancha(_mundo, {0, 2, 0}, 1.5f, c.tipo);
        ASSERT_TRUE(d) << c.tipo;
        EXPECT_EQ(d->size, Vector3(3, 8, 3)) << c.tipo;
        EXPECT_EQ(d->texture_albedo, EfectosJefe::_mancha(c.tipo)) << c.tipo;
        EXPECT_EQ(d->texture_emission != nullptr, c.brilla) << c.tipo;
        if (c.brilla) {
            EXPECT_EQ(d->emission_energy, c.energia) << c.tipo;
        }
        EXPECT_EQ(d->modulate, Color(1, 1, 1, 1)) << c.tipo;
        d->queue_free();
    }
    hasta(PASO);

    // The swirl turns 1.2 times clockwise seen from above over its 5 s.
    Decal* v = EfectosJefe::mancha(_mundo, {}, 2.0f, "vortice", {1, 1, 1, 1}, 5.0f);
    engine::Weak<Decal> invisible = EfectosJefe::mancha(_mundo, {}, 2.0f, "cieno");
    const float inicio = rumbo(*v);
    for (double t : {0.25, 1.25, 2.5, 4.0, 4.95}) {
        hasta(PASO + t);
        // rumbo grows counter-clockwise, so a clockwise turn is subtracted. At 2.5 s the swirl has
        // made 1.2 x 0.5 = 0.6 of a turn.
        float esperado = inicio - 1.2f * TAU * float(t / 5.0);
        // A frame turns the swirl by about 0.075 rad, so this tolerance would expose a rotation
        // that lags by a single frame.
        EXPECT_LT(diferencia_angular(rumbo(*v), esperado), 0.02f) << t;
    }
    EXPECT_TRUE(invisible) << "an unknown kind still lives its dura";
    hasta(PASO + 5.05);
    EXPECT_FALSE(invisible);
    EXPECT_TRUE(marcas().empty());
}

TEST_F(EfectosJefeMarcasTest, NonFiniteInputLaysNothingAndWarns) {
    auto alb = EfectosJefe::_fisura().first;
    // Most entries spoil one argument of an otherwise valid call. They cover the mark itself, the
    // three public effects built on it and the stamp.
    const std::vector<std::function<void()>> llamadas = {
        [&] {
            EfectosJefe::_marca(_mundo, {NaN, 0, 0}, {1, 1}, 0, alb, nullptr, {}, 0, 1);
        },
        [&] {
            EfectosJefe::_marca(_mundo, {}, {INF, 1}, 0, alb, nullptr, {}, 0, 1);
        },
        [&] {
            // A negative extent is finite but is refused in the same way.
            EfectosJefe::_marca(_mundo, {}, {1, -1}, 0, alb, nullptr, {}, 0, 1);
        },
        [&] {
            EfectosJefe::_marca(_mundo, {}, {1, 1}, NaN, alb, nullptr, {}, 0, 1);
        },
        [&] {
            EfectosJefe::_marca(_mundo, {}, {1, 1}, 0, alb, nullptr, {}, 0, INF);
        },
        [&] {
            // Passes a texture for the light map too, so that the bad energy belongs to a mark
            // that would really glow.
            EfectosJefe::_marca(_mundo, {}, {1, 1}, 0, alb, alb, {}, NaN, 1);
        },
        [&] {
            EfectosJefe::_marca(nullptr, {}, {1, 1}, 0, alb, nullptr, {}, 0, 1);
        },
        [&] { EfectosJefe::grietas(_mundo, {}, NaN); },
        [&] {
            EfectosJefe::grietas(_mundo, {0, INF, 0}, 1.0f);
        },
        [&] {
            // A glowing crack consists of two marks, and neither may be left behind when the
            // duration is bad.
            EfectosJefe::grietas(_mundo, {}, 1.0f, {1, 0, 0, 1}, NaN);
        },
        [&] {
            EfectosJefe::fisura(_mundo, {}, {INF, 0, 0}, 1.0f);
        },
        [&] {
            EfectosJefe::fisura(_mundo, {}, {1, 0, 0}, NaN);
        },
        [&] { EfectosJefe::mancha(_mundo, {}, INF, "quemado"); },
        [&] {
            EfectosJefe::mancha(_mundo, {}, 1.0f, "vortice", {1, 1, 1, 1}, NaN);
        },
        [&] {
            Image img = Image::create(4, 4, Image::FORMAT_RGBA8);
            EfectosJefe::_sello(img, {NaN, 1}, 2.0f, {1, 1, 1, 1});
            // An infinite radius would cover the whole image if it were let through, so a blank
            // texel shows that both stamps were refused.
            EfectosJefe::_sello(img, {1, 1}, INF, {1, 1, 1, 1});
            EXPECT_EQ(img.get_pixel(1, 1), Color(0, 0, 0, 0));
        },
    };
    for (size_t i = 0; i < llamadas.size(); ++i) {
        // A fresh capture for each call, so a warning from an earlier entry cannot satisfy the
        // check for this one.
        engine::LogCapture log;
        llamadas[i]();
        ASSERT_FALSE(log.warnings().empty()) << i;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        for (const auto& w : log.warnings()) EXPECT_EQ(w.rfind("[EfectosJefe] ", 0), 0u) << w;
        EXPECT_TRUE(marcas().empty()) << i;
    }
    // Runs 40 frames so that a node or fade queued by a refused call would have time to show
    // itself.
    hasta(2.0);  // and nothing left behind to run
    EXPECT_TRUE(marcas().empty());
}
