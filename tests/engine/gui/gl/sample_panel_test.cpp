// A window of the toolkit's controls in the default theme, drawn in a real window (Xvfb and
// Mesa's software renderer under CTest; skipped where no display opens) and saved as PNG for a
// person to look at. Checked for what it shows, not pixel by pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/core/clock.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/check_box.h"
#include "engine/gui/check_button.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/link_button.h"
#include "engine/gui/option_button.h"
#include "engine/gui/progress_bar.h"
#include "engine/gui/rich_text_label.h"
#include "engine/gui/slider.h"
#include "engine/gui/texture_rect.h"
#include "engine/gui/theme.h"
#include "engine/gui/window.h"
#include "engine/platform/display.h"
#include "engine/platform/sdl_display.h"
#include "engine/platform/windowed_gui.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/image_checks.h"

using namespace engine;

namespace {

// Leaves room around the sample window, which spans x 20 to 460 and y 40 to 500.
constexpr Vector2i SIZE{480, 520};

// How many pixels of the rectangle (window pixels) are within 0.1 of the colour.
int count_near(const Image& img, const Rect2& r, const Color& want) {
    return test_support::count_pixels(img, r, want, 0.1f);
}

// Pixels of the rectangle that differ from the colour by more than 0.3 (text, marks).
int count_far(const Image& img, const Rect2& r, const Color& from) {
    // The last argument turns the comparison round, counting pixels farther from the colour than
    // the tolerance instead of those near it.
    return test_support::count_pixels(img, r, from, 0.3f, true);
}

class SamplePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::use_manual();
        Theme::reset_default();
        SdlDisplay::Options o;
        o.title = "toolkit sample";
        o.size = SIZE;
        o.resizable = false;
        o.vsync = false;
        display = SdlDisplay::create(o);
        // With no display the test body is skipped, but TearDown still runs with both pointers
        // empty.
        if (!display) GTEST_SKIP() << "no display to open a window on";
        gui = std::make_unique<WindowedGui>(tree);
    }
    void TearDown() override {
        // The gui is dropped while the window still exists, and the global display pointer is
        // cleared before the window it refers to is destroyed.
        gui.reset();
        Display::set(nullptr);
        display.reset();
    }

    // Declared first and so destroyed last, after the gui that refers to it.
    SceneTree tree;
    std::unique_ptr<SdlDisplay> display;
    std::unique_ptr<Gui> gui;
};

// Builds one column of controls in various states, draws a single frame, then checks the captured
// picture against the rectangles that layout gave them. Only rough pixel counts are used, so small
// differences in text rendering do not matter.
TEST_F(SamplePanelTest, ControlsDrawTheirPartsInsideTheirRectangles) {
    auto* window = tree.root()->add_child<Window>();
    window->set_title("Muestra");
    window->set_position({20, 40});
    window->set_size({440, 460});
    auto* column = window->add_child<VBoxContainer>();
    // Accents, guillemets and the inverted question mark take the text beyond ASCII.
    auto* title = column->add_child<Label>("Etiqueta: «Tolvane» ¿qué tal? 123");
    // The last bold tag is left open and followed by a stray angle bracket, so the label also has
    // to draw markup that is not well formed.
    auto* rich = column->add_child<RichTextLabel>(
        "[b]negrita[/b] [i]cursiva[/i] [color=#e05040]color[/color] [url=x]enlace[/url] "
        "[font_size=22]grande[/font_size] [b]<sin cerrar");
    // Lets the text decide the label's height, as no minimum size is given here.
    rich->set_fit_content(true);
    auto* row = column->add_child<HBoxContainer>();
    row->add_child<Button>("Botón");
    auto* toggle = row->add_child<Button>("Alternar");
    toggle->set_toggle_mode(true);
    toggle->set_pressed(true);
    row->add_child<LinkButton>("Enlace");
    auto* check = column->add_child<CheckBox>("Casilla marcada");
    check->set_pressed(true);
    column->add_child<CheckBox>("Casilla sin marcar");
    auto* sw = column->add_child<CheckButton>("Interruptor");
    sw->set_pressed(true);
    auto* option = column->add_child<OptionButton>();
    option->add_item("Opción uno", 1);
    option->add_item("Opción dos", 2);
    auto* field = column->add_child<LineEdit>();
    field->set_text("texto escrito");
    auto* empty_field = column->add_child<LineEdit>();
    // This field has no text, so the placeholder is what it has to show.
    empty_field->set_placeholder("marcador");
    auto* slider = column->add_child<HSlider>();
    slider->set_value(30);
    auto* progress = column->add_child<ProgressBar>();
    progress->set_value(65);
    auto* swatches = column->add_child<HBoxContainer>();
    const Color red(0.9f, 0.1f, 0.1f);
    auto* swatch = swatches->add_child<ColorRect>(red);
    // A plain colour has no content to take a size from, so the row is told how much room to give
    // it.
    swatch->set_custom_minimum_size({40, 24});
    // Blocks of four by four pixels alternate: (0, 0) gives 0 and is blue, (4, 0) gives 1 and is
    // white, (4, 4) gives 2 and is blue again. Half the pixels have each colour.
    Image checker = Image::create(8, 8, Image::FORMAT_RGBA8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker.set_pixel(x, y, (x / 4 + y / 4) % 2 ? Color(1, 1, 1) : Color(0.1f, 0.3f, 0.9f));
    auto* picture = swatches->add_child<TextureRect>();
    // The image is moved into the texture, so checker must not be used after this.
    picture->set_texture(Texture::create(std::move(checker)));
    picture->set_custom_minimum_size({24, 24});
    field->grab_focus();

    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / "toolkit_sample.png").string();
    // Removes the picture of an earlier run; otherwise the check that the file exists could pass
    // without anything being written.
    std::filesystem::remove(path);
    // Asked for before rendering, so that the frame drawn next is the one saved.
    display->renderer()->request_screenshot(path);
    display->renderer()->render_frame(tree);
    // Read before present, since swapping the buffers leaves the back buffer undefined.
    const Image shot = display->renderer()->capture_frame();
    display->present();
    // The pixel reads below need a picture, so an empty one ends the test here.
    ASSERT_FALSE(shot.is_empty());
    EXPECT_TRUE(std::filesystem::exists(path)) << path;

    // Each control's rectangle lies inside the window and holds marks of its own.
    const Rect2 inside = window->get_global_rect();
    // The background colour is sampled from the picture, eight pixels in from the lower right
    // corner, so the test does not depend on the theme's values. It relies on no control reaching
    // that corner.
    const Color panel = shot.get_pixel(int(inside.end().x) - 8, int(inside.end().y) - 8);
    for (Control* c : std::initializer_list<Control*>{title, rich, toggle, check, sw, option, field,
                                                      empty_field, slider, progress}) {
        const Rect2 r = c->get_global_rect();
        // The intersection equals the rectangle only when no part of it sticks out of the window.
        EXPECT_EQ(inside.intersection(r), r) << c->get_name();
        // More than 20 pixels must stand out from the panel, so a control that is laid out but
        // paints nothing fails.
        EXPECT_GT(count_far(shot, r, panel), 20) << c->get_name() << " shows nothing";
    }
    // Plain colour and a picture show as they are.
    EXPECT_GT(count_near(shot, swatch->get_global_rect().grown(-2), red), 30 * 18);
    const Rect2 pr = picture->get_global_rect();
    // Each colour fills about half the picture. Asking for a third leaves room for pixels blended
    // where the blocks meet when the 8 by 8 image is enlarged.
    EXPECT_GT(count_near(shot, pr, Color(0.1f, 0.3f, 0.9f)), int(pr.size.x * pr.size.y) / 3);
    EXPECT_GT(count_near(shot, pr, Color(1, 1, 1)), int(pr.size.x * pr.size.y) / 3);
}

}  // namespace
