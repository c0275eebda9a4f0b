/*
 * Edits single bits of the layer mask and guards the cull margin against unusable values.
 */
#include "engine/3d/visual_instance_3d.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

void VisualInstance3D::set_layer_mask_value(int layer, bool on) {
    // Layer 3 gives bit 4. A layer outside 1..20 gives 0, and then both branches leave the mask as
    // it was.
    uint32_t bit = layer_bit(layer);
    _layers = on ? (_layers | bit) : (_layers & ~bit);
}

bool VisualInstance3D::get_layer_mask_value(int layer) const {
    return (_layers & layer_bit(layer)) != 0;
}

void GeometryInstance3D::set_extra_cull_margin(float metres) {
    // NaN fails every comparison, so the sign test alone would let it in.
    if (!std::isfinite(metres) || metres < 0.0f) {
        log_warning("[GeometryInstance3D] " + escape_controls(get_name()) +
                    ": extra cull margin must be a finite number of metres, 0 or more; kept " +
                    std::to_string(_extra_cull_margin) + ".");
        return;
    }
    _extra_cull_margin = metres;
}

}  // namespace engine
