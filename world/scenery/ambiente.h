#pragma once
// Ambiente: a zone's fixed lighting mood, named by the zone map's `ambiente`: background colour,
// ambient light, fog and sun. Never instanced.

#include <string>

#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"

namespace tolvane {

class Ambiente {
public:
    // Applies the preset of that exact name in place; any other name (or "") changes nothing.
    // True when a preset was applied.
    static bool aplicar(const std::string& nombre, engine::Environment& entorno,
                        engine::DirectionalLight3D& sol);

    static void noche(engine::Environment& e, engine::DirectionalLight3D& s);
    static void selva(engine::Environment& e, engine::DirectionalLight3D& s);
    static void neo(engine::Environment& e, engine::DirectionalLight3D& s);
    static void otono(engine::Environment& e, engine::DirectionalLight3D& s);
    static void corta(engine::Environment& e, engine::DirectionalLight3D& s);
    static void nieve(engine::Environment& e, engine::DirectionalLight3D& s);
    static void cumbre(engine::Environment& e, engine::DirectionalLight3D& s);
    static void eclipse(engine::Environment& e, engine::DirectionalLight3D& s);
    static void alba(engine::Environment& e, engine::DirectionalLight3D& s);
    static void ceniza(engine::Environment& e, engine::DirectionalLight3D& s);
    static void heraldo(engine::Environment& e, engine::DirectionalLight3D& s);
    static void forja(engine::Environment& e, engine::DirectionalLight3D& s);
    static void mina(engine::Environment& e, engine::DirectionalLight3D& s);
    static void nucleo(engine::Environment& e, engine::DirectionalLight3D& s);
};

}  // namespace tolvane
