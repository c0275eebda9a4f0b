#pragma once
// LinkButton: a text that acts as a button, underlined (always, on hover, or never).

#include <string>

#include "engine/gui/base_button.h"

namespace engine {

class LinkButton : public BaseButton {
public:
    enum UnderlineMode { UNDERLINE_MODE_ALWAYS, UNDERLINE_MODE_ON_HOVER, UNDERLINE_MODE_NEVER };

    LinkButton();
    explicit LinkButton(std::string text);
    void set_text(const std::string& text);
    const std::string& get_text() const { return _text; }
    void set_underline_mode(UnderlineMode m);
    // A free value the game reads when the link is pressed (an address, an id).
    Variant uri;

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("LinkButton");
        BaseButton::_theme_types(out);
    }

private:
    std::string _text;
    UnderlineMode _underline = UNDERLINE_MODE_ALWAYS;
};

}  // namespace engine
