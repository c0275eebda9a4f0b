#include <cmath>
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
    return v;
}

void expect_color(const Color& got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-6f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-6f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-6f) << what;
}

}  // namespace

TEST(Ambiente, UnknownOrEmptyNamesChangeNothing) {
    for (const char* nombre : {"", "Noche", "dia", "noche "}) {
        Environment e;
        DirectionalLight3D sol;
        e.background_mode = Environment::BG_SKY;
        e.fog_density = 0.0003f;
        auto antes = estado(e, sol);
        EXPECT_FALSE(Ambiente::aplicar(nombre, e, sol)) << nombre;
        EXPECT_EQ(estado(e, sol), antes) << nombre;
    }
}

TEST(Ambiente, PresetsWriteTheirRow) {
    struct Fila {
        const char* nombre;
        Color fondo, ambiente;
        float energia;
        Color niebla;
        float densidad, base, densidad_altura;
        Color sol;
        float energia_sol, cabeceo, giro;
    };
    const Fila filas[] = {
        {"noche",
         {0.02f, 0.035f, 0.04f},
         {0.35f, 0.55f, 0.6f},
         0.6f,
         {0.06f, 0.12f, 0.12f},
         0.012f,
         1.0f,
         0.12f,
         {0.55f, 0.7f, 0.95f},
         0.75f,
         -38.0f,
         -60.0f},
        {"forja",
         {0.08f, 0.025f, 0.015f},
         {1.0f, 0.62f, 0.42f},
         0.42f,
         {0.35f, 0.1f, 0.03f},
         0.004f,
         -27.0f,
         0.015f,
         {1.0f, 0.7f, 0.5f},
         0.7f,
         -60.0f,
         30.0f},
        {"corta",
         {0.9f, 0.78f, 0.62f},
         {0.95f, 0.88f, 0.8f},
         0.65f,
         {0.78f, 0.62f, 0.45f},
         0.0008f,
         -38.0f,
         0.02f,
         {1.0f, 0.86f, 0.68f},
         1.2f,
         -48.0f,
         -120.0f},
        {"cumbre",
         {0.55f, 0.7f, 0.9f},
         {0.78f, 0.85f, 1.0f},
         0.32f,
         {0.75f, 0.83f, 0.95f},
         0.0012f,
         -14.0f,
         0.05f,
         {0.96f, 0.97f, 1.0f},
         0.85f,
         -40.0f,
         55.0f},
    };
    for (const auto& f : filas) {
        Environment e;
        DirectionalLight3D sol;
        ASSERT_TRUE(Ambiente::aplicar(f.nombre, e, sol));
        EXPECT_EQ(e.background_mode, Environment::BG_COLOR) << f.nombre;
        EXPECT_EQ(e.ambient_light_source, Environment::AMBIENT_COLOR) << f.nombre;
        EXPECT_EQ(e.reflected_light_source, Environment::REFLECTION_DISABLED) << f.nombre;
        EXPECT_TRUE(e.fog_enabled) << f.nombre;
        expect_color(e.background_color, f.fondo, f.nombre);
        expect_color(e.ambient_light_color, f.ambiente, f.nombre);
        expect_color(e.fog_light_color, f.niebla, f.nombre);
        expect_color(sol.color, f.sol, f.nombre);
        EXPECT_FLOAT_EQ(e.ambient_light_energy, f.energia) << f.nombre;
        EXPECT_FLOAT_EQ(e.fog_density, f.densidad) << f.nombre;
        EXPECT_FLOAT_EQ(e.fog_height, f.base) << f.nombre;
        EXPECT_FLOAT_EQ(e.fog_height_density, f.densidad_altura) << f.nombre;
        EXPECT_FLOAT_EQ(sol.energy, f.energia_sol) << f.nombre;
        // Pitch first, then the turn: the light goes `cabeceo` below the horizon, toward the
        // heading `giro` (0 faces -z, positive turns toward -x).
        const float p = glm::radians(f.cabeceo), g = glm::radians(f.giro);
        engine::Vector3 esperada{-std::sin(g) * std::cos(p), std::sin(p),
                                 -std::cos(g) * std::cos(p)};
        engine::Vector3 d = sol.get_direction();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d[k], esperada[k], 1e-5f) << f.nombre << " axis " << k;
        EXPECT_FALSE(e.glow_enabled) << f.nombre;
    }
}

TEST(Ambiente, EclipseTurnsGlowOnAndItStays) {
    Environment e;
    DirectionalLight3D sol;
    e.glow_enabled = false;  // as the world scene leaves it in touch mode
    Ambiente::aplicar("eclipse", e, sol);
    EXPECT_TRUE(e.glow_enabled);
    EXPECT_FLOAT_EQ(e.glow_intensity, 0.45f);
    EXPECT_FLOAT_EQ(e.glow_bloom, 0.06f);
    Ambiente::aplicar("mina", e, sol);
    EXPECT_TRUE(e.glow_enabled);
    EXPECT_FLOAT_EQ(e.fog_density, 0.005f);
    expect_color(e.background_color, {0.01f, 0.012f, 0.018f}, "second preset wins");
}
