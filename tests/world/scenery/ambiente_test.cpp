/*
 * Applies named presets to a bare Environment and sun, without a scene tree, and compares the
 * settings before and after. Ambiente::aplicar returns false and touches nothing for a name it
 * does not know; for a known one it overwrites sky, ambient light, fog and sun in place. The
 * settings are flattened into one list of numbers, which serves both to show that nothing changed
 * and that no two presets are equal. Because presets write over what is already there, glow turned
 * on by one is still on after the next.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "world/scenery/ambiente.h"

using engine::Color;
using engine::DirectionalLight3D;
using engine::Environment;
using tolvane::Ambiente;

namespace {

// Every setting a preset may touch, flattened for comparison.
std::vector<float> estado(const Environment& e, const DirectionalLight3D& s) {
    // Alpha is left out, so two colours that differ only there count as equal.
    auto c = [](const Color& k) { return std::vector<float>{k.r, k.g, k.b}; };
    std::vector<float> v;
    for (auto part :
         {c(e.background_color), c(e.ambient_light_color), c(e.fog_light_color), c(s.color),
          std::vector<float>{float(e.background_mode), float(e.ambient_light_source),
                             float(e.reflected_light_source), float(e.fog_enabled), e.fog_density,
                             e.fog_height, e.fog_height_density, e.ambient_light_energy, s.energy,
                             float(e.glow_enabled), e.glow_intensity, e.glow_bloom},
          std::vector<float>{s.get_direction().x, s.get_direction().y, s.get_direction().z}})
        v.insert(v.end(), part.begin(), part.end());
    // The order of the values is fixed, so two states can be compared as whole lists. Flags and
    // modes are turned into floats, and small whole numbers survive that exactly.
    return v;
}

void expect_color(const Color& got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-6f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-6f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-6f) << what;
}

}  // namespace

TEST(Ambiente, UnknownOrEmptyNamesChangeNothing) {
    // Names must match to the letter: a capital in "Noche" and a space after "noche " are both
    // enough to be unknown.
    for (const char* nombre : {"", "Noche", "dia", "noche "}) {
        Environment e;
        DirectionalLight3D sol;
        // These two are set to values that a preset would replace, so a preset applied by mistake
        // shows up in the comparison.
        e.background_mode = Environment::BG_SKY;
        e.fog_density = 0.0003f;
        auto antes = estado(e, sol);
        EXPECT_FALSE(Ambiente::aplicar(nombre, e, sol)) << nombre;
        EXPECT_EQ(estado(e, sol), antes) << nombre;
    }
}

TEST(Ambiente, EveryPresetReplacesTheSkyWithItsOwnMood) {
    const char* todos[] = {"noche",   "selva", "neo",    "otono",   "corta", "nieve", "cumbre",
                           "eclipse", "alba",  "ceniza", "heraldo", "forja", "mina",  "nucleo"};
    std::vector<std::vector<float>> vistos;
    for (const char* nombre : todos) {
        // The world scene's sky and sky light, fog off, before the preset.
        Environment e;
        DirectionalLight3D sol;
        e.background_mode = Environment::BG_SKY;
        e.ambient_light_source = Environment::AMBIENT_SKY;
        e.reflected_light_source = Environment::REFLECTION_SKY;
        e.fog_enabled = false;
        // Stops the test if a name is refused; the scene's sky would still be in place, and every
        // check below would fail for that one reason.
        ASSERT_TRUE(Ambiente::aplicar(nombre, e, sol)) << nombre;
        EXPECT_EQ(e.background_mode, Environment::BG_COLOR) << nombre;
        EXPECT_EQ(e.ambient_light_source, Environment::AMBIENT_COLOR) << nombre;
        EXPECT_EQ(e.reflected_light_source, Environment::REFLECTION_DISABLED) << nombre;
        EXPECT_TRUE(e.fog_enabled) << nombre;
        EXPECT_GT(e.fog_density, 0.0f) << nombre;
        EXPECT_GT(e.ambient_light_energy, 0.0f) << nombre;
        // Every sun stands between 32 and 70 degrees: it shines down, never along the ground.
        EXPECT_LT(sol.get_direction().y, -0.5f) << nombre;
        // The bounds leave a little room around the range: sin(32°) is about 0.53 against 0.5, and
        // sin(70°) about 0.94 against 0.95.
        EXPECT_GT(sol.get_direction().y, -0.95f) << nombre;
        EXPECT_EQ(e.glow_enabled, std::string(nombre) == "eclipse") << nombre;
        vistos.push_back(estado(e, sol));
    }
    // Each pair is compared once, 91 pairs for the 14 presets. One differing setting is enough to
    // tell two of them apart.
    for (size_t i = 0; i < vistos.size(); ++i)
        for (size_t j = i + 1; j < vistos.size(); ++j)
            EXPECT_NE(vistos[i], vistos[j]) << todos[i] << " and " << todos[j] << " look alike";
}

TEST(Ambiente, SunPitchesFirstThenTurns) {
    // noche: 38 degrees below the horizon, turned -60 (0 faces -z, positive turns toward -x).
    Environment e;
    DirectionalLight3D sol;
    Ambiente::aplicar("noche", e, sol);
    // Worked through, cos(-38°) is 0.788 and sin(-38°) is -0.616, so the direction is about
    // (0.682, -0.616, -0.394). Turning before pitching would tilt about another axis and give a
    // different vector.
    const float p = glm::radians(-38.0f), g = glm::radians(-60.0f);
    const engine::Vector3 esperada{-std::sin(g) * std::cos(p), std::sin(p),
                                   -std::cos(g) * std::cos(p)};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sol.get_direction()[k], esperada[k], 1e-5f) << k;
}

TEST(Ambiente, CortaAndCumbreKeepTheColoursOfTheirBase) {
    struct Caso {
        const char* base;
        const char* propio;
        float densidad, base_niebla;  // the preset's own fog, a key value of its row
    };
    // Each row pairs a base with the preset that borrows its colours, then gives the fog density
    // and fog height that belong to the second one.
    for (const Caso& c :
         {Caso{"otono", "corta", 0.0008f, -38.0f}, Caso{"nieve", "cumbre", 0.0012f, -14.0f}}) {
        Environment eb, ep;
        DirectionalLight3D sb, sp;
        Ambiente::aplicar(c.base, eb, sb);
        Ambiente::aplicar(c.propio, ep, sp);
        expect_color(ep.ambient_light_color, eb.ambient_light_color, c.propio);
        expect_color(sp.color, sb.color, c.propio);
        EXPECT_FLOAT_EQ(sp.energy, sb.energy) << c.propio;
        EXPECT_FLOAT_EQ(ep.fog_density, c.densidad) << c.propio;
        EXPECT_FLOAT_EQ(ep.fog_height, c.base_niebla) << c.propio;
        EXPECT_GT(std::abs(ep.fog_height - eb.fog_height), 1.0f) << c.propio;
        // A dot product of 0.9999 is an angle of about 0.8 degrees, so the two suns must differ by
        // more than that and not just by rounding.
        EXPECT_LT(glm::dot(sp.get_direction(), sb.get_direction()), 0.9999f)
            << c.propio << ": a sun of its own";
    }
    // corta keeps all of otono's colours; cumbre has a sky of its own.
    Environment otono, corta, nieve, cumbre;
    // One sun is enough here: each preset overwrites it in turn, and only the four environments
    // are compared.
    DirectionalLight3D s;
    Ambiente::aplicar("otono", otono, s);
    Ambiente::aplicar("corta", corta, s);
    Ambiente::aplicar("nieve", nieve, s);
    Ambiente::aplicar("cumbre", cumbre, s);
    expect_color(corta.background_color, otono.background_color, "corta");
    expect_color(corta.fog_light_color, otono.fog_light_color, "corta");
    EXPECT_NE(cumbre.background_color, nieve.background_color);
}

TEST(Ambiente, EclipseTurnsGlowOnAndItStays) {
    Environment e;
    DirectionalLight3D sol;
    e.glow_enabled = false;  // as the world scene leaves it in touch mode
    Ambiente::aplicar("eclipse", e, sol);
    EXPECT_TRUE(e.glow_enabled);
    EXPECT_FLOAT_EQ(e.glow_intensity, 0.45f);
    EXPECT_FLOAT_EQ(e.glow_bloom, 0.06f);
    // Mina does not touch glow, so the flag set by eclipse stays on, while its fog and background
    // do replace those of eclipse.
    Ambiente::aplicar("mina", e, sol);
    EXPECT_TRUE(e.glow_enabled);
    EXPECT_FLOAT_EQ(e.fog_density, 0.005f);
    expect_color(e.background_color, {0.01f, 0.012f, 0.018f}, "second preset wins");
}
