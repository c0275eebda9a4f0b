#pragma once
// GridContainer: children in rows of `columns` cells; each column is as wide as its widest
// child and each row as tall as its tallest, and columns or rows with an expanding child share
// the spare room.

#include "engine/gui/container.h"

namespace engine {

class GridContainer : public Container {
public:
    GridContainer() : Container("GridContainer") {}
    void set_columns(int columns);
    int get_columns() const { return _columns; }

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("GridContainer");
        Container::_theme_types(out);
    }

private:
    int _columns = 1;
};

}  // namespace engine
