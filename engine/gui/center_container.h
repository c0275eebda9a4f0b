#pragma once
// CenterContainer: keeps each child at its minimum size in the middle of its rectangle.

#include "engine/gui/container.h"

namespace engine {

class CenterContainer : public Container {
public:
    CenterContainer() : Container("CenterContainer") {}

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("CenterContainer");
        Container::_theme_types(out);
    }
};

}  // namespace engine
