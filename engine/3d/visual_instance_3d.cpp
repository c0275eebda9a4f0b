#include "engine/3d/visual_instance_3d.h"

namespace engine {

void VisualInstance3D::set_layer_mask_value(int layer, bool on) {
    uint32_t bit = layer_bit(layer);
    _layers = on ? (_layers | bit) : (_layers & ~bit);
}

bool VisualInstance3D::get_layer_mask_value(int layer) const {
    return (_layers & layer_bit(layer)) != 0;
}

}  // namespace engine
