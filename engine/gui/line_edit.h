#pragma once
// LineEdit: a one-line text field with a caret, selection, clipboard, placeholder, secret
// (password) mode and a maximum length. Characters arrive as text events; keys move and edit.

#include <string>

#include "engine/gui/control.h"

namespace engine {

class LineEdit : public Control {
public:
    LineEdit();

    void set_text(const std::string& text);
    std::string get_text() const;
    void set_placeholder(const std::string& text);
    const std::string& get_placeholder() const { return _placeholder; }
    void set_secret(bool on);
    bool is_secret() const { return _secret; }
    void set_secret_character(const std::string& c);
    // In characters; 0 means no limit. Longer text is cut (text_change_rejected tells what).
    void set_max_length(int n);
    int get_max_length() const { return _max_length; }
    void set_editable(bool on);
    bool is_editable() const { return _editable; }
    void set_alignment(HorizontalAlignment a);
    // The layout a system on-screen keyboard offers while this field is edited (phones).
    enum VirtualKeyboardType { KEYBOARD_TYPE_DEFAULT, KEYBOARD_TYPE_PASSWORD };
    void set_virtual_keyboard_type(VirtualKeyboardType type) { _keyboard_type = type; }
    VirtualKeyboardType get_virtual_keyboard_type() const { return _keyboard_type; }

    // Caret and selection, in characters.
    void set_caret_column(int column);
    int get_caret_column() const { return _caret; }
    void select(int from, int to);
    void select_all();
    void deselect();
    bool has_selection() const { return _sel_from != _sel_to; }
    int get_selection_from() const { return std::min(_sel_from, _sel_to); }
    int get_selection_to() const { return std::max(_sel_from, _sel_to); }
    std::string get_selected_text() const;

    // Editing as the user would (signals included).
    void insert_text_at_caret(const std::string& text);
    void delete_selection();
    void clear();
    void copy();
    void cut();
    void paste();

    // What the field shows (dots for a secret field).
    std::string get_display_text() const;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;
    Signal<const std::string&> text_change_rejected;

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& event) override;
    void _notification(int what) override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("LineEdit");
        Control::_theme_types(out);
    }

private:
    int _column_at(float x) const;
    float _x_of(int column) const;
    void _changed();
    void _move_caret(int column, bool extend);
    int _word_left(int from) const;
    int _word_right(int from) const;

    std::u32string _text;
    std::string _placeholder;
    bool _secret = false;
    std::u32string _secret_char = U"\u2022";
    int _max_length = 0;
    bool _editable = true;
    HorizontalAlignment _align = HORIZONTAL_ALIGNMENT_LEFT;
    VirtualKeyboardType _keyboard_type = KEYBOARD_TYPE_DEFAULT;
    int _caret = 0;
    int _sel_from = 0, _sel_to = 0;
    bool _selecting = false;
    float _scroll = 0.0f;
    float _text_x = 0.0f;  // where the last drawing began the text (scroll and alignment)
};

}  // namespace engine
