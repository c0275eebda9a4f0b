/*
 * Edits and draws one row of text kept as UTF-32, so that caret, selection ends and length limit
 * are plain character indices. Events enter through _gui_input and become caret moves in
 * _move_caret or changes to the text. An edit settles text, caret and selection first and calls
 * _changed last, which redraws and emits text_changed. Drawing keeps state too: it scrolls the
 * text to the caret and stores where the text began, which later mouse events need to turn a
 * position into a column.
 */
#include "engine/gui/line_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/gui.h"
#include "engine/gui/style_box.h"
#include "engine/gui/utf8.h"

namespace engine {

namespace {

// Line breaks go without a space in their place and a tab becomes one space: "a\r\nb\tc" turns
// into "ab c".
std::u32string one_line(std::u32string s) {
    std::erase_if(s, [](char32_t c) { return c == U'\n' || c == U'\r'; });
    for (char32_t& c : s)
        if (c == U'\t') c = U' ';
    return s;
}

// A hyphen, underscore or quote counts as part of a word, so ctrl moves treat "a-b" as one word.
bool is_word(char32_t c) {
    return c != U' ' && c != U'\t' && c != U'.' && c != U',' && c != U'/';
}

}  // namespace

LineEdit::LineEdit() : Control("LineEdit") {
    set_focus_mode(FOCUS_ALL);
    set_mouse_filter(MOUSE_FILTER_STOP);
    set_clip_contents(true);
}

std::string LineEdit::get_text() const {
    return utf8::encode(_text);
}

// Emits no signal, so a text_changed handler can correct the text through this without setting
// itself off again.
void LineEdit::set_text(const std::string& text) {
    std::u32string t = one_line(utf8::decode(text));
    if (_max_length > 0 && int(t.size()) > _max_length) t.resize(size_t(_max_length));
    _text = std::move(t);
    _caret = std::min(_caret, int(_text.size()));
    deselect();
    queue_redraw();
}

void LineEdit::set_placeholder(const std::string& text) {
    _placeholder = text;
    queue_redraw();
}
void LineEdit::set_secret(bool on) {
    _secret = on;
    queue_redraw();
}
void LineEdit::set_secret_character(const std::string& c) {
    const std::u32string s = utf8::decode(c);
    _secret_char = s.empty() ? U"\u2022" : s.substr(0, 1);
    queue_redraw();
}
// A negative limit becomes 0. Cutting the text here emits text_changed, unlike the cut in
// set_text.
void LineEdit::set_max_length(int n) {
    _max_length = std::max(0, n);
    if (_max_length > 0 && int(_text.size()) > _max_length) {
        _text.resize(size_t(_max_length));
        _caret = std::min(_caret, _max_length);
        deselect();
        _changed();
    }
}
void LineEdit::set_editable(bool on) {
    _editable = on;
    queue_redraw();
}
void LineEdit::set_alignment(HorizontalAlignment a) {
    _align = a;
    queue_redraw();
}

void LineEdit::set_caret_column(int column) {
    _caret = std::clamp(column, 0, int(_text.size()));
    queue_redraw();
}

// A negative "to" means the end of the text. The ends may come in either order, since the getters
// sort them, and the caret stays where it is.
void LineEdit::select(int from, int to) {
    const int n = int(_text.size());
    _sel_from = std::clamp(from, 0, n);
    _sel_to = std::clamp(to < 0 ? n : to, 0, n);
    queue_redraw();
}
void LineEdit::select_all() {
    select(0, int(_text.size()));
}
// An empty selection is stored as both ends on the caret, so callers give _caret its final value
// first.
void LineEdit::deselect() {
    _sel_from = _sel_to = _caret;
    queue_redraw();
}

std::string LineEdit::get_selected_text() const {
    return utf8::encode(_text.substr(size_t(get_selection_from()),
                                     size_t(get_selection_to() - get_selection_from())));
}

// One secret character stands for each real one, so column numbers mean the same in both texts.
std::string LineEdit::get_display_text() const {
    if (!_secret) return utf8::encode(_text);
    std::u32string dots;
    for (size_t i = 0; i < _text.size(); ++i) dots += _secret_char;
    return utf8::encode(dots);
}

// Handlers run inside emit and may read or change the field, so callers finish their own changes
// before this.
void LineEdit::_changed() {
    queue_redraw();
    text_changed.emit(get_text());
}

void LineEdit::delete_selection() {
    if (!has_selection()) return;
    const int a = get_selection_from(), b = get_selection_to();
    _text.erase(size_t(a), size_t(b - a));
    _caret = a;
    deselect();
}

// With a limit of 5 and the caret at the end of "abcd", inserting "xyz" finds room for 1:
// text_change_rejected gets "yz", the text becomes "abcdx" and the caret moves to 5.
void LineEdit::insert_text_at_caret(const std::string& text) {
    if (!_editable) return;
    std::u32string add = one_line(utf8::decode(text));
    const bool had = has_selection();
    // Removed before the room is measured, so the characters it frees can be used.
    delete_selection();
    if (_max_length > 0) {
        const int room = std::max(0, _max_length - int(_text.size()));
        if (int(add.size()) > room) {
            text_change_rejected.emit(utf8::encode(add.substr(size_t(room))));
            add.resize(size_t(room));
        }
    }
    // With nothing to add, removing a selection is still a change to report.
    if (add.empty() && !had) return;
    _text.insert(size_t(_caret), add);
    _caret += int(add.size());
    deselect();
    _changed();
}

void LineEdit::clear() {
    if (_text.empty()) return;
    _text.clear();
    _caret = 0;
    deselect();
    _changed();
}

void LineEdit::copy() {
    // A secret field never gives its text away.
    if (!has_selection() || _secret) return;
    if (Gui* g = get_gui()) g->set_clipboard(get_selected_text());
}

// Repeats the tests in copy, which refuses silently; without them the selection would be deleted
// though it was not copied.
void LineEdit::cut() {
    if (!has_selection() || _secret || !_editable) return;
    copy();
    delete_selection();
    _changed();
}

void LineEdit::paste() {
    if (Gui* g = get_gui()) insert_text_at_caret(g->get_clipboard());
}

// When extending, _sel_from is the fixed end and _sel_to follows the caret. From caret 2, a step
// right gives ends 2 and 3. The anchor is the old caret, so it is taken before _caret changes.
void LineEdit::_move_caret(int column, bool extend) {
    column = std::clamp(column, 0, int(_text.size()));
    if (extend) {
        if (!has_selection()) _sel_from = _caret;
        _sel_to = column;
    }
    _caret = column;
    if (!extend) deselect();
    queue_redraw();
}

// Skips separators, then the word before them: in "foo, bar" column 8 leads to 5, and 5 to 0. A
// secret field goes straight to the start, as stops would show where its words are.
int LineEdit::_word_left(int from) const {
    if (_secret) return 0;
    int i = from;
    while (i > 0 && !is_word(_text[size_t(i - 1)])) --i;
    while (i > 0 && is_word(_text[size_t(i - 1)])) --i;
    return i;
}

// Stops at the end of a word, not at the start of the next: in "foo, bar" column 0 leads to 3, and
// 3 to 8.
int LineEdit::_word_right(int from) const {
    const int n = int(_text.size());
    if (_secret) return n;
    int i = from;
    while (i < n && !is_word(_text[size_t(i)])) ++i;
    while (i < n && is_word(_text[size_t(i)])) ++i;
    return i;
}

// Takes the largest of the three state boxes and ignores the text, so neither focus nor typing
// changes the result.
Vector2 LineEdit::_get_minimum_size() const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    Vector2 box(0.0f);
    for (const char* s : {"normal", "focus", "read_only"})
        box = glm::max(box, get_theme_stylebox(s)->get_minimum_size());
    const float w =
        float(get_theme_constant("minimum_character_width")) * font->get_advance(U'M', size);
    return Vector2(std::ceil(w), std::ceil(font->get_height(size))) + box;
}

// Measures the shown text up to the column. Columns count characters but the string is UTF-8, so
// offset_of gives the byte to cut at.
float LineEdit::_x_of(int column) const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const std::string shown = get_display_text();
    return font
        ->get_string_size(std::string_view(shown).substr(0, utf8::offset_of(shown, size_t(column))),
                          size)
        .x;
}

// The middle of a character divides its two columns: with characters 10 wide, x = 14 gives column
// 1 and x = 16 gives 2. Past the end it gives the column after the last character.
int LineEdit::_column_at(float x) const {
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const std::u32string shown = utf8::decode(get_display_text());
    float pen = 0.0f;
    for (size_t i = 0; i < shown.size(); ++i) {
        const float adv = font->get_advance(shown[i], size);
        if (x < pen + adv / 2.0f) return int(i);
        pen += adv;
    }
    return int(shown.size());
}

void LineEdit::_draw() {
    const Rect2 all({0, 0}, get_size());
    auto sb = get_theme_stylebox(!_editable ? "read_only" : has_focus() ? "focus" : "normal");
    draw_style_box(sb, all);
    const Rect2 inner = sb->content_rect(all);
    auto font = get_theme_font("font");
    const int size = get_theme_font_size("font_size");
    const float baseline = inner.position.y +
                           std::floor((inner.size.y - font->get_height(size)) / 2.0f) +
                           font->get_ascent(size);
    const bool empty = _text.empty();
    const std::string shown = empty ? _placeholder : get_display_text();
    const float text_w = font->get_string_size(shown, size).x;
    // Keep the caret inside the box by scrolling the text.
    const float caret_x = empty ? 0.0f : _x_of(_caret);
    // With an inner width of 100 and the caret at 150, _scroll becomes 51 and the caret lands at
    // 99, still inside. If the text then shrinks to 120 with the caret at its end, the third test
    // pulls _scroll back to 21, so no wide gap is left on the right.
    if (caret_x - _scroll > inner.size.x - 1) _scroll = caret_x - inner.size.x + 1;
    if (caret_x - _scroll < 0) _scroll = caret_x;
    if (text_w - _scroll < inner.size.x) _scroll = std::max(0.0f, text_w - inner.size.x + 1);
    float x = inner.position.x - _scroll;
    if (text_w < inner.size.x) {
        if (_align == HORIZONTAL_ALIGNMENT_CENTER)
            x = inner.position.x + std::floor((inner.size.x - text_w) / 2);
        if (_align == HORIZONTAL_ALIGNMENT_RIGHT) x = inner.position.x + inner.size.x - text_w;
    }
    _text_x = x;
    if (has_selection() && !empty) {
        const float a = _x_of(get_selection_from()), b = _x_of(get_selection_to());
        draw_rect({{x + a, inner.position.y}, {b - a, inner.size.y}},
                  get_theme_color("selection_color"));
    }
    const Color color = empty       ? get_theme_color("font_placeholder_color")
                        : _editable ? get_theme_color("font_color")
                                    : get_theme_color("font_uneditable_color");
    draw_string(font, {x, baseline}, shown, size, color);
    if (has_focus() && _editable) {
        const float cx = std::round(x + caret_x);
        const float w = float(std::max(1, get_theme_constant("caret_width")));
        draw_rect({{cx, inner.position.y}, {w, inner.size.y}}, get_theme_color("caret_color"));
    }
}

void LineEdit::_notification(int what) {
    if (what == NOTIFICATION_FOCUS_EXIT) deselect();
    if (what == NOTIFICATION_RESIZED || what == NOTIFICATION_FOCUS_ENTER) queue_redraw();
    Control::_notification(what);
}

void LineEdit::_gui_input(const InputEvent& event) {
    switch (event.kind()) {
        case InputEvent::MOUSE_BUTTON: {
            auto& mb = static_cast<const InputEventMouseButton&>(event);
            if (mb.button != MouseButton::LEFT) return;
            accept_event();
            if (mb.pressed) {
                // Returns before _selecting is set, so moving the mouse before the release does
                // not change the selection.
                if (mb.double_click) {
                    select_all();
                    _caret = int(_text.size());
                    return;
                }
                const int col = _column_at(mb.position.x - _text_x);
                _move_caret(col, mb.mods.shift);
                _selecting = true;
            } else {
                _selecting = false;
            }
            return;
        }
        case InputEvent::MOUSE_MOTION: {
            if (!_selecting) return;
            auto& mm = static_cast<const InputEventMouseMotion&>(event);
            _move_caret(_column_at(mm.position.x - _text_x), true);
            accept_event();
            return;
        }
        case InputEvent::TEXT: {
            if (!_editable) return;
            insert_text_at_caret(static_cast<const InputEventText&>(event).text);
            accept_event();
            return;
        }
        case InputEvent::KEY:
            break;
        default:
            return;
    }
    auto& k = static_cast<const InputEventKey&>(event);
    const Key key = k.physical_key;
    const bool ctrl = k.mods.ctrl || k.mods.meta, shift = k.mods.shift;
    // Keys that edit or move are used up whether pressed or released, so the scene never sees
    // typing meant for the field.
    auto is_edit_key = [&] {
        switch (key) {
            case Key::LEFT:
            case Key::RIGHT:
            case Key::HOME:
            case Key::END:
            case Key::BACKSPACE:
            case Key::DELETE:
            case Key::ENTER:
            case Key::KP_ENTER:
                return true;
            default:
                return ctrl && (key == Key::A || key == Key::C || key == Key::X || key == Key::V);
        }
    };
    // Printable keys are used up here but insert nothing, since their characters come as TEXT
    // events. Values below 0x20 and 0x7f are control characters.
    const bool printable = !ctrl && !k.mods.alt && k.unicode >= 0x20 && k.unicode != 0x7f;
    if (!is_edit_key() && !printable) return;
    accept_event();
    if (!k.pressed) return;
    switch (key) {
        case Key::LEFT:
            // Without shift, a selection collapses to its edge: with 2 to 5 selected, Left goes to
            // 2 and Right to 5.
            if (has_selection() && !shift)
                _move_caret(get_selection_from(), false);
            else
                _move_caret(ctrl ? _word_left(_caret) : _caret - 1, shift);
            break;
        case Key::RIGHT:
            if (has_selection() && !shift)
                _move_caret(get_selection_to(), false);
            else
                _move_caret(ctrl ? _word_right(_caret) : _caret + 1, shift);
            break;
        case Key::HOME:
            _move_caret(0, shift);
            break;
        case Key::END:
            _move_caret(int(_text.size()), shift);
            break;
        case Key::BACKSPACE:
            if (!_editable) break;
            if (has_selection()) {
                delete_selection();
            } else if (_caret > 0) {
                // With ctrl, "foo bar" and the caret at 7 becomes "foo ", as _word_left returns 4.
                const int from = ctrl ? _word_left(_caret) : _caret - 1;
                _text.erase(size_t(from), size_t(_caret - from));
                _caret = from;
                deselect();
            } else {
                break;
            }
            _changed();
            break;
        case Key::DELETE:
            if (!_editable) break;
            if (has_selection()) {
                delete_selection();
            } else if (_caret < int(_text.size())) {
                const int to = ctrl ? _word_right(_caret) : _caret + 1;
                _text.erase(size_t(_caret), size_t(to - _caret));
                deselect();
            } else {
                break;
            }
            _changed();
            break;
        case Key::ENTER:
        case Key::KP_ENTER:
            text_submitted.emit(get_text());
            break;
        case Key::A:
            // A plain letter gets this far too, being printable, so ctrl has to be tested again.
            if (ctrl) {
                select_all();
                _caret = int(_text.size());
            }
            break;
        case Key::C:
            if (ctrl) copy();
            break;
        case Key::X:
            if (ctrl) cut();
            break;
        case Key::V:
            if (ctrl) paste();
            break;
        default:
            break;
    }
}

}  // namespace engine
