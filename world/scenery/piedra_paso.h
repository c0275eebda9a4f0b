#pragma once
// PiedraPaso: the look of a waystone. Dark, it is a stone with a faint glow and a hovering
// sphere; lit, two trail rings circle the sphere, a rune circle shows on the ground, sparks rise
// and its light brightens. It fades between the two over 1.25 s and can flash on lighting up.

#include "engine/3d/node_3d.h"

namespace tolvane {

class PiedraPaso : public engine::Node3D {
public:
    PiedraPaso();
    ~PiedraPaso() override;

    bool encendida() const { return _encendida; }
    // Sets the lit flag. With `destello` while lighting up, the fade restarts from dark and the
    // light jumps to its flash energy first. Before set-up it only records the flag.
    void encender(bool si, bool destello = false);

private:
    bool _encendida = false;
};

}  // namespace tolvane
