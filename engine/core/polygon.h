#pragma once
// Triangulation of a simple polygon outline given as (x, z) points: the floor of a sheet of
// water, lava or ice drawn from a list of corners.

#include <span>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// Index triples into `outline`, by ear clipping, from an outline in either winding. Each
// triangle winds so that, laid at (x, h, z), its front face looks up (+y). Repeated points
// (the closing one too) and points on a straight edge are skipped. Fewer than three distinct
// points, no area or an outline that crosses or touches itself give no triangles; a point that
// is not a finite number gives none and a warning.
std::vector<int> triangulate_polygon(std::span<const Vector2> outline);

}  // namespace engine
