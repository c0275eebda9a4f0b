#include "world/actors/flotante.h"

#include "engine/3d/light_3d.h"
#include "engine/3d/shader_material.h"

namespace tolvane {

Flotante::Flotante(std::string name) : engine::Node3D(std::move(name)) {}

void Flotante::preparar(std::unique_ptr<engine::Node3D> pieza, const engine::Color& c) {
    color = c;
    if (pieza) {
        _pieza = pieza.get();
        add_child(std::move(pieza));
    }
}

void Flotante::reaccionar(std::string_view) {}

void Flotante::_process(double) {}

}  // namespace tolvane
