#pragma once
// PopupMenu: a popup list of items (plain, checkable, disabled, separators) chosen by click or
// by the arrow keys and Enter. Items have ids; id_pressed and index_pressed tell the choice.

#include <string>
#include <vector>

#include "engine/gui/window.h"

namespace engine {

class PopupMenu : public Popup {
public:
    PopupMenu();

    // id -1 takes the item's index.
    void add_item(const std::string& text, int id = -1);
    void add_check_item(const std::string& text, int id = -1);
    void add_separator(const std::string& label = "");
    void clear();
    int get_item_count() const { return int(_items.size()); }
    std::string get_item_text(int index) const;
    void set_item_text(int index, const std::string& text);
    int get_item_id(int index) const;
    int get_item_index(int id) const;
    void set_item_checked(int index, bool checked);
    bool is_item_checked(int index) const;
    void set_item_disabled(int index, bool disabled);
    bool is_item_disabled(int index) const;
    bool is_item_separator(int index) const;
    // Free values the game attaches to items.
    void set_item_metadata(int index, const Variant& v);
    Variant get_item_metadata(int index) const;

    // Opens at its minimum size with its top-left corner at a canvas point, pulled back inside
    // the canvas where it would spill over an edge. A point that is not finite opens nothing.
    void popup_at(Vector2 point);

    // Closes after a choice (true by default).
    void set_hide_on_item_selection(bool on) { _hide_on_select = on; }
    // The highlighted item (-1: none).
    int get_focused_item() const { return _hover; }
    void set_focused_item(int index);
    // Row rectangle of an item, in local units.
    Rect2 get_item_rect(int index) const;
    // Chooses an item as a click would.
    void activate_item(int index);

    Signal<int> id_pressed;
    Signal<int> index_pressed;

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& event) override;
    void _notification(int what) override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("PopupMenu");
        Popup::_theme_types(out);
    }

private:
    struct Item {
        std::string text;
        int id = 0;
        bool checkable = false, checked = false, disabled = false, separator = false;
        Variant metadata;
    };
    float _row_height() const;
    int _item_at(Vector2 p) const;
    bool _valid(int index) const { return index >= 0 && index < int(_items.size()); }

    std::vector<Item> _items;
    int _hover = -1;
    bool _hide_on_select = true;
};

}  // namespace engine
