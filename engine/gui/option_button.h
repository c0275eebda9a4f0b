#pragma once
// OptionButton: a button showing the chosen one of its items; pressing it opens the list.

#include <string>

#include "engine/gui/button.h"

namespace engine {

class PopupMenu;

class OptionButton : public Button {
public:
    OptionButton();

    void add_item(const std::string& text, int id = -1);
    void add_separator();
    void clear();
    int get_item_count() const;
    std::string get_item_text(int index) const;
    int get_item_id(int index) const;
    void set_item_metadata(int index, const Variant& v);
    Variant get_item_metadata(int index) const;
    // Shows the item (no signal); -1 shows none.
    void select(int index);
    int get_selected() const { return _selected; }
    int get_selected_id() const;
    PopupMenu* get_popup() const { return _popup; }
    void show_popup();

    Signal<int> item_selected;  // index chosen by the user

protected:
    void _pressed() override;
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    float _right_room() const override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("OptionButton");
        Button::_theme_types(out);
    }

private:
    PopupMenu* _popup = nullptr;
    int _selected = -1;
};

}  // namespace engine
