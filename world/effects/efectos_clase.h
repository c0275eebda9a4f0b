#pragma once
// EfectosClase: the class-skill effects (never instanced). For now only the trail mote that the
// projectiles and the other effect libraries drop along their flight.

#include "engine/3d/node_3d.h"
#include "engine/core/math.h"

namespace tolvane {

class EfectosClase {
public:
    // A glow orb of radius `tam` at `p` moved by up to +-0.08 m on each axis, faded and freed
    // over 0.18 to 0.32 s while it shrinks to 0.3 of its size. Does nothing for a null parent
    // or a non-finite point or size.
    static void _mota(engine::Node3D* padre, engine::Vector3 p, engine::Color color, float tam);
};

}  // namespace tolvane
