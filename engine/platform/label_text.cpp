/*
 * Gives Label3D a callback that draws its text with the GUI's rasterize_text(), copying the
 * label's size, colours and outline into the style.
 */
#include "engine/platform/label_text.h"

#include "engine/3d/label_3d.h"
#include "engine/gui/text_image.h"

namespace engine {

// A rasterizer already set is kept, so repeated calls change nothing.
void install_label_text() {
    if (Label3D::get_rasterizer()) return;
    Label3D::set_rasterizer([](const Label3D& label) {
        TextImageStyle style;
        style.size = label.font_size;
        style.color = label.modulate;
        style.outline_size = label.outline_size;
        style.outline_color = label.outline_modulate;
        return rasterize_text(label.text, style);
    });
}

}  // namespace engine
