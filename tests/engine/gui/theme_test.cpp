// Where a control's look comes from: overrides, themes up the tree, variations, the default.

#include <gtest/gtest.h>

#include "engine/gui/button.h"
#include "engine/gui/check_box.h"
#include "engine/gui/font.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

class ThemeTest : public gui_test::GuiFixture {};

const Color RED(1, 0, 0), GREEN(0, 1, 0), BLUE(0, 0, 1), GOLD(0.93f, 0.74f, 0.38f);

TEST_F(ThemeTest, NearestSourceWins) {
    auto outer = Theme::create();
    outer->set_color("font_color", "Button", RED);
    auto inner = Theme::create();
    inner->set_color("font_color", "Button", GREEN);
    auto* root = add<Control>();
    root->set_theme(outer);
    auto* mid = root->add_child<Control>();
    auto* b = mid->add_child<Button>("x");
    // The colour is read after each change and not just at the end, so a value kept from an
    // earlier lookup would show up as a wrong answer.
    EXPECT_EQ(b->get_theme_color("font_color"), RED);
    mid->set_theme(inner);
    EXPECT_EQ(b->get_theme_color("font_color"), GREEN);
    b->add_theme_color_override("font_color", BLUE);
    EXPECT_EQ(b->get_theme_color("font_color"), BLUE);
    // The sources are taken away from the nearest outward: with the override and the inner theme
    // gone, the outer one shows again, and without that the default theme answers.
    b->remove_theme_override("font_color");
    mid->set_theme(nullptr);
    EXPECT_EQ(b->get_theme_color("font_color"), RED);
    root->set_theme(nullptr);
    EXPECT_EQ(b->get_theme_color("font_color"),
              *Theme::get_default()->find_color("font_color", "Button"));
}

// A control that moves reads its new ancestors' themes, down to its own children; controls
// elsewhere keep what they looked up.
TEST_F(ThemeTest, EnteringUnderAnotherThemeRereadsOnlyTheSubtreeThatMoved) {
    auto red = Theme::create();
    red->set_color("font_color", "Button", RED);
    auto green = Theme::create();
    green->set_color("font_color", "Button", GREEN);
    auto* left = add<Control>();
    left->set_theme(red);
    auto* right = add<Control>();
    right->set_theme(green);
    auto* moving = left->add_child<Control>();
    auto* inner = moving->add_child<Button>("in");
    auto* staying = left->add_child<Button>("stays");
    // These reads come before the move so that both buttons have already looked their colour up;
    // otherwise the later checks would be first lookups and prove nothing about kept values.
    EXPECT_EQ(inner->get_theme_color("font_color"), RED);
    EXPECT_EQ(staying->get_theme_color("font_color"), RED);
    const uint64_t generation = Theme::generation();
    // remove_child hands the node over and add_child takes it, so the same control and its button
    // carry on under the new parent.
    right->add_child(left->remove_child(moving));
    EXPECT_EQ(Theme::generation(), generation);  // no cache of another control went
    EXPECT_EQ(inner->get_theme_color("font_color"), GREEN);
    EXPECT_EQ(staying->get_theme_color("font_color"), RED);
}

TEST_F(ThemeTest, VariationsReadTheirOwnItemsThenTheirBaseThenTheClassChain) {
    auto theme = Theme::create();
    // Variations can be based on one another: BotonGrande leads to BotonPrincipal, which leads to
    // the real class Button.
    theme->set_type_variation("BotonPrincipal", "Button");
    theme->set_type_variation("BotonGrande", "BotonPrincipal");
    auto gold = StyleBoxFlat::create(GOLD);
    auto plain = StyleBoxFlat::create(BLUE);
    theme->set_stylebox("normal", "BotonPrincipal", gold);
    theme->set_stylebox("normal", "Button", plain);
    theme->set_stylebox("hover", "Button", plain);
    theme->set_font_size("font_size", "BotonGrande", 24);
    auto* root = add<Control>();
    root->set_theme(theme);
    auto* b = root->add_child<Button>("x");
    b->set_theme_type_variation("BotonGrande");
    EXPECT_EQ(b->get_theme_type_list(),
              (std::vector<std::string>{"BotonGrande", "BotonPrincipal", "Button", "BaseButton",
                                        "Control"}));
    // BotonGrande has no "normal" box, so the one from BotonPrincipal is found before Button's.
    // "hover" exists only for Button, and the font size comes from BotonGrande itself.
    EXPECT_EQ(b->get_theme_stylebox("normal"), gold);
    EXPECT_EQ(b->get_theme_stylebox("hover"), plain);
    EXPECT_EQ(b->get_theme_font_size("font_size"), 24);
    // A subclass reads its own type first, then its base class's.
    auto* check = root->add_child<CheckBox>("c");
    // The theme has nothing for CheckBox, so the lookup goes on to Button's item.
    EXPECT_EQ(check->get_theme_stylebox("hover"), plain);
    EXPECT_EQ(check->get_theme_type_list().front(), "CheckBox");
}

TEST_F(ThemeTest, DefaultThemeIsTheFallbackAndCanBeMergedInto) {
    auto* loose = add<PanelContainer>();  // no theme anywhere above it
    auto game = Theme::create();
    auto wood = StyleBoxFlat::create(Color(0.17f, 0.12f, 0.085f, 0.97f));
    game->set_stylebox("panel", "PanelContainer", wood);
    game->default_font_size = 17;
    // This changes the default theme itself, so controls with no theme above them see the new
    // items too.
    Theme::get_default()->merge_with(*game);
    loose->set_theme(nullptr);  // re-read the look
    EXPECT_EQ(loose->get_theme_stylebox("panel"), wood);
    EXPECT_EQ(loose->get_theme_font_size("font_size"), 17);
    EXPECT_EQ(loose->get_theme_font("font"), Font::get_default());
    // Unknown items have safe defaults.
    EXPECT_EQ(loose->get_theme_constant("nope"), 0);
    // A missing style box gives an object and not null, so drawing code needs no check.
    EXPECT_NE(loose->get_theme_stylebox("nope"), nullptr);
}

TEST_F(ThemeTest, ThemeChangeRedoesMinimumSizes) {
    auto* b = add<Button>("texto");
    // The size is asked for before the theme is set, so a remembered minimum has to be worked out
    // again for the larger font.
    const Vector2 before = b->get_combined_minimum_size();
    auto theme = Theme::create();
    theme->set_font_size("font_size", "Button", 40);
    b->set_theme(theme);
    EXPECT_GT(b->get_combined_minimum_size().y, before.y);
}

TEST_F(ThemeTest, FlatBoxMarginsFallBackToBorderWidths) {
    auto sb = StyleBoxFlat::create();
    sb->set_border_width_all(2);
    sb->border_width[3] = 4;
    // With no content margins set, the borders serve as margins: 2 + 2 across and 2 + 4 down, as
    // index 3 is one of the two vertical sides.
    EXPECT_EQ(sb->get_minimum_size(), Vector2(4, 6));
    sb->set_content_margin_all(10);
    // Margins that are set replace the border widths and aren't added to them: 10 off each side of
    // 100 by 50 leaves 80 by 30.
    EXPECT_EQ(sb->content_rect({{0, 0}, {100, 50}}), Rect2(10, 10, 80, 30));
}

}  // namespace
