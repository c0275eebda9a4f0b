/*
 * Gives a zone its mood by writing one of a fixed set of presets straight into the caller's
 * environment and sun light. A name is looked up in a table that pairs it with a preset function,
 * and that function does the writing. Twelve presets hand a full list of numbers to one shared
 * writer; the other two run an existing preset first and then replace some of its fields, so that
 * order must hold. No state is kept between calls, and an environment field that a preset doesn't
 * write keeps the value it had before.
 */
#include "world/scenery/ambiente.h"

namespace tolvane {

using engine::Color;
using engine::DirectionalLight3D;
using engine::Environment;

namespace {

// What every preset writes: a plain background, a fixed ambient colour without sky reflections,
// exponential and height fog, and the sun.
struct Valores {
    // The presets fill this struct by position, without field names. Reordering fields or
    // inserting one in the middle shifts the numbers in the twelve full lists, and since most
    // neighbours are plain floats the compiler would often accept it.
    Color fondo, ambiente;
    float energia_ambiente;
    Color niebla;
    float densidad, altura_base, densidad_altura;
    Color sol;
    // The last two are degrees about the x and y axes; the sun's roll is always written as 0.
    float energia_sol, cabeceo, giro;
};

// Overwrites each of these fields whatever it held, so a preset built on another must make its own
// changes after this has run, not before.
void poner(Environment& e, DirectionalLight3D& s, const Valores& v) {
    e.background_mode = Environment::BG_COLOR;
    e.background_color = v.fondo;
    e.ambient_light_source = Environment::AMBIENT_COLOR;
    e.ambient_light_color = v.ambiente;
    e.ambient_light_energy = v.energia_ambiente;
    e.reflected_light_source = Environment::REFLECTION_DISABLED;
    e.fog_enabled = true;
    e.fog_light_color = v.niebla;
    e.fog_density = v.densidad;
    e.fog_height = v.altura_base;
    e.fog_height_density = v.densidad_altura;
    s.color = v.sol;
    s.energy = v.energia_sol;
    s.set_rotation_degrees({v.cabeceo, v.giro, 0.0f});
}

}  // namespace

// The presets are static members, so their addresses fit the plain function pointer type used in
// the table.
bool Ambiente::aplicar(const std::string& nombre, Environment& e, DirectionalLight3D& s) {
    using Op = void (*)(Environment&, DirectionalLight3D&);
    // A new preset needs a row here as well as its function, or its name is treated as unknown.
    // Names are plain ASCII and case matters: "otono" matches, "Otono" does not.
    static const std::pair<const char*, Op> PRESETS[] = {
        {"noche", noche}, {"selva", selva},   {"neo", neo},         {"otono", otono},
        {"corta", corta}, {"nieve", nieve},   {"cumbre", cumbre},   {"eclipse", eclipse},
        {"alba", alba},   {"ceniza", ceniza}, {"heraldo", heraldo}, {"forja", forja},
        {"mina", mina},   {"nucleo", nucleo},
    };
    // A linear scan is enough for so short a table. The comparison is between a std::string and a
    // C string, so it compares text and not addresses.
    for (const auto& [n, op] : PRESETS)
        if (nombre == n) {
            op(e, s);
            return true;
        }
    return false;
}

void Ambiente::noche(Environment& e, DirectionalLight3D& s) {
    // How to read these lists, with this one as the example: background, ambient colour, ambient
    // energy 0.6, fog colour, fog density 0.012, fog base height 1, height density 0.12, sun
    // colour, sun energy 0.75, pitch -38 and yaw -60. Its fog density is the highest of all the
    // presets.
    poner(e, s,
          {{0.02f, 0.035f, 0.04f},
           {0.35f, 0.55f, 0.6f},
           0.6f,
           {0.06f, 0.12f, 0.12f},
           0.012f,
           1.0f,
           0.12f,
           {0.55f, 0.7f, 0.95f},
           0.75f,
           -38.0f,
           -60.0f});
}

void Ambiente::selva(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.03f, 0.09f, 0.05f},
           {0.45f, 0.75f, 0.55f},
           0.55f,
           {0.05f, 0.18f, 0.1f},
           0.01f,
           1.5f,
           0.08f,
           {0.8f, 1.0f, 0.75f},
           0.85f,
           -62.0f,
           20.0f});
}

void Ambiente::neo(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.72f, 0.6f, 0.92f},
           {0.92f, 0.86f, 1.0f},
           0.55f,
           {0.5f, 0.32f, 0.75f},
           0.0015f,
           1.0f,
           0.05f,
           {1.0f, 0.92f, 0.85f},
           1.15f,
           -50.0f,
           135.0f});
}

void Ambiente::otono(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.9f, 0.78f, 0.62f},
           {0.95f, 0.88f, 0.8f},
           0.6f,
           {0.78f, 0.62f, 0.45f},
           0.0015f,
           2.0f,
           0.04f,
           {1.0f, 0.86f, 0.68f},
           1.2f,
           -32.0f,
           -120.0f});
}

// A variant of otono: it keeps that preset's colours and its sun energy of 1.2, so editing those
// there changes this one too.
void Ambiente::corta(Environment& e, DirectionalLight3D& s) {
    otono(e, s);
    e.ambient_light_energy = 0.65f;
    e.fog_density = 0.0008f;
    // The fog base drops from otono's 2 to -38, while the density is cut from 0.0015 to 0.0008.
    e.fog_height = -38.0f;
    e.fog_height_density = 0.02f;
    // The call sets all three angles at once, so the unchanged yaw of -120 has to be repeated;
    // only the pitch differs, -48 instead of -32.
    s.set_rotation_degrees({-48.0f, -120.0f, 0.0f});
}

void Ambiente::nieve(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.78f, 0.85f, 0.93f},
           {0.78f, 0.85f, 1.0f},
           0.4f,
           {0.8f, 0.86f, 0.94f},
           0.0022f,
           6.0f,
           0.03f,
           {0.96f, 0.97f, 1.0f},
           0.85f,
           -48.0f,
           40.0f});
}

// A variant of nieve that inherits only the ambient colour and the sun colour; the other values it
// needs are set again below.
void Ambiente::cumbre(Environment& e, DirectionalLight3D& s) {
    nieve(e, s);
    e.background_color = {0.55f, 0.7f, 0.9f};
    e.ambient_light_energy = 0.32f;
    e.fog_light_color = {0.75f, 0.83f, 0.95f};
    e.fog_density = 0.0012f;
    e.fog_height = -14.0f;
    e.fog_height_density = 0.05f;
    // Equal to nieve's present value, but written out, so a later change to nieve's sun energy
    // doesn't reach this preset.
    s.energy = 0.85f;
    s.set_rotation_degrees({-40.0f, 55.0f, 0.0f});
}

void Ambiente::eclipse(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.015f, 0.008f, 0.03f},
           {0.45f, 0.35f, 0.7f},
           0.32f,
           {0.1f, 0.05f, 0.18f},
           0.0035f,
           -20.0f,
           0.02f,
           {0.62f, 0.52f, 0.95f},
           0.45f,
           -35.0f,
           70.0f});
    // The only preset with its own glow, in touch mode too.
    e.glow_enabled = true;
    // The shared writer doesn't touch the glow fields, so these must be set here, and they stay on
    // the environment until other code writes them.
    e.glow_intensity = 0.45f;
    e.glow_bloom = 0.06f;
}

void Ambiente::alba(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.88f, 0.84f, 0.88f},
           {0.92f, 0.9f, 0.94f},
           0.5f,
           {0.86f, 0.78f, 0.82f},
           0.001f,
           3.0f,
           0.03f,
           {1.0f, 0.93f, 0.84f},
           1.15f,
           -40.0f,
           150.0f});
}

void Ambiente::ceniza(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.16f, 0.06f, 0.04f},
           {0.8f, 0.5f, 0.42f},
           0.45f,
           {0.26f, 0.1f, 0.06f},
           0.006f,
           4.0f,
           0.04f,
           {1.0f, 0.55f, 0.38f},
           0.75f,
           -34.0f,
           70.0f});
}

void Ambiente::heraldo(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.08f, 0.02f, 0.04f},
           {0.62f, 0.5f, 0.6f},
           0.36f,
           {0.14f, 0.03f, 0.05f},
           0.005f,
           3.0f,
           0.05f,
           {0.9f, 0.72f, 0.95f},
           0.55f,
           -46.0f,
           -40.0f});
}

void Ambiente::forja(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.08f, 0.025f, 0.015f},
           {1.0f, 0.62f, 0.42f},
           0.42f,
           {0.35f, 0.1f, 0.03f},
           0.004f,
           -27.0f,
           0.015f,
           {1.0f, 0.7f, 0.5f},
           0.7f,
           -60.0f,
           30.0f});
}

void Ambiente::mina(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.01f, 0.012f, 0.018f},
           {0.55f, 0.64f, 0.8f},
           0.38f,
           {0.03f, 0.045f, 0.065f},
           0.005f,
           -22.0f,
           0.05f,
           {0.72f, 0.84f, 1.0f},
           0.45f,
           -70.0f,
           20.0f});
}

void Ambiente::nucleo(Environment& e, DirectionalLight3D& s) {
    poner(e, s,
          {{0.06f, 0.02f, 0.12f},
           {0.72f, 0.6f, 1.0f},
           0.5f,
           {0.25f, 0.1f, 0.45f},
           0.0015f,
           -34.0f,
           0.012f,
           {0.85f, 0.8f, 1.0f},
           0.7f,
           -65.0f,
           25.0f});
}

}  // namespace tolvane
