/*
 * Turns markup into runs of equally styled text, breaks those runs into placed pieces, then draws
 * the pieces and finds links among them. _parse() appends to _runs and _links, where a run refers
 * to its link by index; _layout() returns lines whose pieces refer to runs by index, so a layout
 * holds only until the runs change. Nothing keeps a layout: drawing, hit testing and the size
 * queries each build one. Character indices count through the whole parsed text, an image as one,
 * and tie the partial reveal in _draw() to the pieces.
 */
#include "engine/gui/rich_text_label.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/gfx/texture.h"
#include "engine/gui/font.h"
#include "engine/gui/style_box.h"
#include "engine/gui/texture_loader.h"
#include "engine/gui/utf8.h"

namespace engine {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb", "#rrggbbaa" (the '#' optional) or a few names; false for anything else.
bool parse_color(std::string_view s, Color& out) {
    static const std::pair<const char*, Color> NAMES[] = {
        {"white", {1, 1, 1}},         {"black", {0, 0, 0}},
        {"red", {1, 0, 0}},           {"green", {0, 1, 0}},
        {"blue", {0, 0, 1}},          {"yellow", {1, 1, 0}},
        {"gray", {0.5f, 0.5f, 0.5f}}, {"grey", {0.5f, 0.5f, 0.5f}},
        {"orange", {1, 0.65f, 0}},    {"purple", {0.63f, 0.13f, 0.94f}},
        {"cyan", {0, 1, 1}},          {"aqua", {0, 1, 1}},
    };
    for (auto& [name, c] : NAMES)
        if (s == name) {
            out = c;
            return true;
        }
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    float v[4] = {1, 1, 1, 1};
    if (s.size() == 3 || s.size() == 4) {
        // Short form: each digit stands for itself twice ("#9aa" is "#99aaaa").
        for (size_t i = 0; i < s.size(); ++i) {
            const int d = hex_digit(s[i]);
            if (d < 0) return false;
            v[i] = float(d * 17) / 255.0f;
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (s.size() != 6 && s.size() != 8) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// At most six digits are read, so v cannot overflow; signs, spaces and an empty string fail. out
// is written only on success.
bool parse_int(std::string_view s, int lo, int hi, int& out) {
    if (s.empty() || s.size() > 6) return false;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

RichTextLabel::RichTextLabel() : Control("RichTextLabel") {}

RichTextLabel::RichTextLabel(const std::string& markup) : RichTextLabel() {
    set_text(markup);
}

// Returned by reference, so assigning to it replaces the loader for every label. An emptied
// function is allowed: _parse() then shows no image.
std::function<TextureRef(const std::string&)>& RichTextLabel::image_loader() {
    static std::function<TextureRef(const std::string&)> loader = [](const std::string& path) {
        return TextureLoader::load(path);
    };
    return loader;
}

// Only '[' needs replacing, because a ']' without one before it is already plain text: "a[b]"
// becomes "a[lb]b]", which parses back to "a[b]".
std::string RichTextLabel::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '[')
            out += "[lb]";
        else
            out += c;
    }
    return out;
}

void RichTextLabel::set_text(const std::string& markup) {
    _markup = markup;
    // Runs and links are cleared together because runs hold indices into _links.
    _runs.clear();
    _links.clear();
    _parse(markup, false);
    _content_changed();
}

// Parses only the new part. The stack of open tags lives inside one _parse() call, so a tag left
// open earlier does not style the added text, and its closing tag here would show as text.
void RichTextLabel::append_text(const std::string& markup) {
    _markup += markup;
    _parse(markup, true);
    _content_changed();
}

void RichTextLabel::clear() {
    _markup.clear();
    _runs.clear();
    _links.clear();
    _content_changed();
}

void RichTextLabel::set_bbcode_enabled(bool on) {
    _bbcode = on;
    set_text(std::string(_markup));
}

void RichTextLabel::set_visible_characters(int n) {
    if (n == _visible_chars) return;
    _visible_chars = n;
    queue_redraw();
}

void RichTextLabel::set_fit_content(bool on) {
    _fit = on;
    update_minimum_size();
}

// Reads the markup from left to right, collecting text in pending and flushing it to a run when
// the style is about to change. Each open tag keeps the style from before it, and closing restores
// that style, so tags must close in reverse order: in "[b][i]x[/b]" the "[/b]" is shown as text. A
// tag still open at the end lasts until the call ends.
void RichTextLabel::_parse(const std::string& s, bool) {
    struct Open {
        std::string name;
        Run style;
        size_t text_start;  // for [url] without data: the link text
    };
    std::vector<Open> stack;
    Run style;
    std::u32string parsed;  // this call's text, for links whose data is their text
    auto push_text = [&](const std::u32string& t) {
        if (t.empty()) return;
        parsed += t;
        Run& last = _runs.empty() ? _runs.emplace_back(style) : _runs.back();
        // Text with the same style joins the last run, so a word is not split between runs, where
        // _layout() could break it. A new style field in Run has to be compared here too, or text
        // would take on its neighbour's style.
        const bool same = !last.image && !last.paragraph_break && last.bold == style.bold &&
                          last.italic == style.italic && last.has_color == style.has_color &&
                          last.color == style.color && last.font_size == style.font_size &&
                          last.font == style.font && last.link == style.link &&
                          last.align == style.align;
        if (same) {
            last.text += t;
        } else {
            Run r = style;
            r.text = t;
            _runs.push_back(std::move(r));
        }
    };
    // A change of alignment adds a run with no text whose paragraph_break makes _layout() start a
    // fresh line; setting the same alignment again adds nothing.
    auto set_align = [&](HorizontalAlignment a) {
        if (style.align == a) return;
        style.align = a;
        Run br = style;
        br.paragraph_break = true;
        _runs.push_back(std::move(br));
    };

    if (!_bbcode) {
        push_text(utf8::decode(s));
        return;
    }
    size_t pos = 0;
    std::u32string pending;
    auto flush = [&] {
        push_text(pending);
        pending.clear();
    };
    while (pos < s.size()) {
        if (s[pos] != '[') {
            pending.push_back(utf8::next(s, pos));
            continue;
        }
        const size_t close = s.find(']', pos + 1);
        const size_t next_open = s.find('[', pos + 1);
        // A '[' with no ']' after it, or with another '[' first, cannot open a tag and is plain
        // text: in "a [ b [i]c[/i]" the first bracket is shown and "[i]" still works.
        if (close == std::string::npos || (next_open != std::string::npos && next_open < close)) {
            pending.push_back(U'[');
            ++pos;
            continue;
        }
        const std::string tag = s.substr(pos + 1, close - pos - 1);
        bool ok = true;
        if (tag == "lb" || tag == "rb") {
            pending.push_back(tag == "lb" ? U'[' : U']');
        } else if (!tag.empty() && tag[0] == '/') {
            const std::string name = tag.substr(1);
            if (stack.empty() || stack.back().name != name) {
                ok = false;
            } else {
                // The pending text must go out before the style changes: it belongs to the old
                // style, and the link text below is cut from parsed.
                flush();
                Open o = std::move(stack.back());
                stack.pop_back();
                // A [url] without data left a nil in _links; its own text now fills it, so
                // "[url]abc[/url]" carries "abc". Since tags close in order, style.link is the
                // link being closed.
                if (name == "url" && style.link >= 0 && _links[size_t(style.link)].is_nil()) {
                    const std::u32string t = parsed.substr(o.text_start);
                    _links[size_t(style.link)] = Variant(utf8::encode(t));
                }
                const HorizontalAlignment before = style.align;
                style = o.style;
                if (style.align != before) {
                    const HorizontalAlignment a = style.align;
                    // set_align() compares with style.align, so the old alignment is put back for
                    // it to see the change and add its break.
                    style.align = before;
                    set_align(a);
                }
            }
        } else {
            const size_t eq = tag.find('=');
            const std::string name = tag.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : tag.substr(eq + 1);
            const bool has_value = eq != std::string::npos;
            flush();
            Run next = style;
            if (name == "b" && !has_value) {
                next.bold = true;
            } else if (name == "i" && !has_value) {
                next.italic = true;
            } else if (name == "color" && has_value) {
                ok = parse_color(value, next.color);
                next.has_color = ok;
            } else if (name == "font_size" && has_value) {
                ok = parse_int(value, 1, 512, next.font_size);
            } else if (name == "font" && has_value && !value.empty()) {
                next.font = Font::load(value);
            } else if (name == "url") {
                next.link = int(_links.size());
                _links.push_back(has_value ? Variant(value) : Variant());
            } else if ((name == "center" || name == "right" || name == "left") && !has_value) {
            } else if (name == "img") {
                // Everything up to "[/img]" is the path, taken as it stands, so an image never
                // goes on the stack. A missing end or a bad size turns the tag into text, while a
                // texture that does not load is skipped along with its tag.
                const size_t end = s.find("[/img]", close + 1);
                Vector2 size(0.0f);
                if (has_value) {
                    const size_t x = value.find('x');
                    int w = 0, h = 0;
                    ok = x != std::string::npos && parse_int(value.substr(0, x), 1, 4096, w) &&
                         parse_int(value.substr(x + 1), 1, 4096, h);
                    size = {float(w), float(h)};
                }
                if (ok && end != std::string::npos) {
                    const std::string path = s.substr(close + 1, end - close - 1);
                    TextureRef tex = image_loader() ? image_loader()(path) : nullptr;
                    if (tex && !tex->is_empty()) {
                        Run img = style;
                        img.image = tex;
                        img.image_size =
                            size.x > 0 ? size
                                       : Vector2(float(tex->get_width()), float(tex->get_height()));
                        _runs.push_back(std::move(img));
                    }
                    pos = end + 6;
                    continue;
                }
                ok = false;
            } else {
                ok = false;
            }
            if (ok) {
                // The style is saved before set_align() alters it, or the closing tag would have
                // no old alignment to restore; next was copied earlier and so has to take the new
                // alignment afterwards.
                stack.push_back({name, style, parsed.size()});
                if (name == "center" || name == "right" || name == "left") {
                    set_align(name == "center"  ? HORIZONTAL_ALIGNMENT_CENTER
                              : name == "right" ? HORIZONTAL_ALIGNMENT_RIGHT
                                                : HORIZONTAL_ALIGNMENT_LEFT);
                    next.align = style.align;
                }
                style = next;
            }
        }
        if (!ok) {
            // Not markup after all: the bracket is shown and the rest reads as text.
            pending.push_back(U'[');
            ++pos;
            continue;
        }
        pos = close + 1;
    }
    flush();
}

std::string RichTextLabel::get_parsed_text() const {
    std::u32string t;
    for (auto& r : _runs) t += r.text;
    return utf8::encode(t);
}

// An image counts as one character although get_parsed_text() has nothing for it. _layout() counts
// the same way when numbering pieces, and the two must agree for the partial reveal to come out
// right.
int RichTextLabel::get_total_character_count() const {
    int n = 0;
    for (auto& r : _runs) n += r.image ? 1 : int(r.text.size());
    return n;
}

// A [font] tag wins over bold, and bold over italic.
std::shared_ptr<Font> RichTextLabel::_font_of(const Run& r) const {
    if (r.font) return r.font;
    if (r.bold) return get_theme_font("bold_font");
    if (r.italic) return get_theme_font("italics_font");
    return get_theme_font("normal_font");
}

int RichTextLabel::_size_of(const Run& r) const {
    return r.font_size > 0 ? r.font_size : get_theme_font_size("normal_font_size");
}

// Greedy line breaking: a word goes on the current line if it fits, else on a new one. A width of
// 0 or less turns wrapping off, leaving newlines and alignment changes to break lines. The result
// has at least one line, even for no text, so callers may use back().
std::vector<RichTextLabel::Line> RichTextLabel::_layout(float width) const {
    std::vector<Line> lines(1);
    const float sep = float(get_theme_constant("line_separation"));
    auto base_font = get_theme_font("normal_font");
    const int base_size = get_theme_font_size("normal_font_size");
    auto new_line = [&] { lines.emplace_back(); };
    auto fit = [&](Line& l, float ascent, float height) {
        l.ascent = std::max(l.ascent, ascent);
        l.height = std::max(l.height, height);
    };
    int run_start = 0;  // characters before this run
    for (int ri = 0; ri < int(_runs.size());
         run_start += _runs[size_t(ri)].image ? 1 : int(_runs[size_t(ri)].text.size()), ++ri) {
        const Run& r = _runs[size_t(ri)];
        if (r.paragraph_break) {
            // A line with nothing on it yet is reused, so an alignment tag at the start of a line
            // leaves no blank line above.
            if (!lines.back().pieces.empty()) new_line();
            lines.back().align = r.align;
            continue;
        }
        if (lines.back().pieces.empty()) lines.back().align = r.align;
        if (r.image) {
            if (width > 0 && lines.back().width + r.image_size.x > width &&
                !lines.back().pieces.empty())
                new_line();
            Line& l = lines.back();
            l.pieces.push_back({ri, U"", l.width, r.image_size.x, run_start});
            l.width += r.image_size.x;
            fit(l, r.image_size.y, r.image_size.y);
            continue;
        }
        auto font = _font_of(r);
        const int size = _size_of(r);
        size_t i = 0;
        while (i < r.text.size()) {
            if (r.text[i] == U'\n') {
                // Gives a line holding only a newline the height of the font in use there. The
                // newline makes no piece but keeps its character index.
                fit(lines.back(), font->get_ascent(size), font->get_height(size));
                new_line();
                lines.back().align = r.align;
                ++i;
                continue;
            }
            // A word with the spaces before it, or a run of spaces.
            size_t j = i;
            while (j < r.text.size() && r.text[j] == U' ') ++j;
            while (j < r.text.size() && r.text[j] != U' ' && r.text[j] != U'\n') ++j;
            std::u32string word = r.text.substr(i, j - i);
            int first = run_start + int(i);
            float w = 0.0f;
            for (char32_t c : word) w += font->get_advance(c, size);
            Line* l = &lines.back();
            // On a wrap the word's leading spaces are dropped, and first moves past them to keep
            // counting in the whole text. With characters 10 wide and a box of 40, "ab" takes 20
            // and " cd" needs 30 more, so it wraps: one space goes, w falls to 20 and first goes
            // from 2 to 3.
            if (width > 0 && l->width + w > width && !l->pieces.empty()) {
                new_line();
                l = &lines.back();
                l->align = r.align;
                size_t lead = 0;
                while (lead < word.size() && word[lead] == U' ') ++lead;
                for (size_t k = 0; k < lead; ++k) w -= font->get_advance(word[k], size);
                word.erase(0, lead);
                first += int(lead);
            }
            // Wider than the box on its own: split by characters.
            while (width > 0 && w > width && word.size() > 1) {
                // Takes as many characters as fit, then starts a new line for the rest: at 10 per
                // character in a box of 35, "abcdefg" becomes "abc", "def" and "g".
                size_t k = 0;
                float part = 0.0f;
                while (k < word.size() &&
                       part + font->get_advance(word[k], size) <= width - l->width) {
                    part += font->get_advance(word[k], size);
                    ++k;
                }
                if (k == 0) {
                    if (!l->pieces.empty()) {
                        new_line();
                        l = &lines.back();
                        continue;
                    }
                    // One character is taken even when it is wider than the box, otherwise the
                    // loop would never end.
                    k = 1;
                    part = font->get_advance(word[0], size);
                }
                l->pieces.push_back({ri, word.substr(0, k), l->width, part, first});
                l->width += part;
                fit(*l, font->get_ascent(size), font->get_height(size));
                word.erase(0, k);
                first += int(k);
                w -= part;
                new_line();
                l = &lines.back();
                l->align = r.align;
            }
            if (!word.empty()) {
                l->pieces.push_back({ri, word, l->width, w, first});
                l->width += w;
                fit(*l, font->get_ascent(size), font->get_height(size));
            }
            i = j;
        }
    }
    float y = 0.0f;
    for (Line& l : lines) {
        // Lines that received no height take the normal font's. Two lines of 20 with a separation
        // of 4 then sit at 0 and 24, and get_content_height() gives 44, without a separation after
        // the last.
        if (l.height <= 0.0f) {
            l.height = base_font->get_height(base_size);
            l.ascent = base_font->get_ascent(base_size);
        }
        l.y = y;
        y += l.height + sep;
    }
    return lines;
}

int RichTextLabel::get_line_count() const {
    return int(_layout(get_size().x).size());
}

float RichTextLabel::get_content_height() const {
    const auto lines = _layout(get_size().x);
    const Line& last = lines.back();
    return last.y + last.height;
}

Vector2 RichTextLabel::_get_minimum_size() const {
    const Vector2 box = get_theme_stylebox("normal")->get_minimum_size();
    if (!_fit) return box;
    // Only a height is requested for the text, since it wraps to whatever width the label gets.
    return box + Vector2(0.0f, std::ceil(get_content_height()));
}

void RichTextLabel::_resized() {
    // The height follows from the width, so only a new width asks for a new minimum; a resize in
    // height alone, such as that request may bring about, stops here.
    if (_fit && get_size().x != _laid_width) {
        _laid_width = get_size().x;
        update_minimum_size();
    }
}

void RichTextLabel::_draw() {
    auto sb = get_theme_stylebox("normal");
    draw_style_box(sb, {{0, 0}, get_size()});
    const Rect2 inner = sb->content_rect({{0, 0}, get_size()});
    const auto lines = _layout(inner.size.x);
    const Color def = get_theme_color("default_color");
    // Characters are revealed by their index in the whole text, so the count matches
    // get_total_character_count() whatever the wrapping dropped (spaces at line ends, breaks).
    const int shown = _visible_chars < 0 ? std::numeric_limits<int>::max() : _visible_chars;
    for (const Line& l : lines) {
        float dx = inner.position.x;
        if (l.align == HORIZONTAL_ALIGNMENT_CENTER) dx += std::floor((inner.size.x - l.width) / 2);
        if (l.align == HORIZONTAL_ALIGNMENT_RIGHT) dx += inner.size.x - l.width;
        const float base = inner.position.y + l.y + l.ascent;
        for (const Piece& p : l.pieces) {
            // Pieces come in rising order of first, so nothing after this one can be visible.
            if (p.first >= shown) return;
            const Run& r = _runs[size_t(p.run)];
            if (r.image) {
                draw_texture_rect(r.image, {{dx + p.x, base - r.image_size.y}, r.image_size});
                continue;
            }
            std::u32string text = p.text;
            float width = p.width;
            // Cuts the piece the limit falls in: with 12 shown and a first of 10, a piece of 5
            // keeps 2 characters. The underline needs the new width.
            if (shown - p.first < int(text.size())) {
                text.resize(size_t(shown - p.first));
                width = 0.0f;
                for (char32_t c : text) width += _font_of(r)->get_advance(c, _size_of(r));
            }
            const Color color = r.has_color ? r.color : def;
            draw_string(_font_of(r), {dx + p.x, base}, utf8::encode(text), _size_of(r), color);
            if (r.link >= 0) {
                const float y = base + 2.0f;
                draw_line({dx + p.x, y}, {dx + p.x + width, y}, color, 1.0f, false);
            }
        }
    }
}

// Repeats the placement of _draw() without drawing, so a change to alignment or origin there is
// needed here too. A point off the links gives nil, and so does the gap between lines.
Variant RichTextLabel::get_meta_at(Vector2 local) const {
    auto sb = get_theme_stylebox("normal");
    const Rect2 inner = sb->content_rect({{0, 0}, get_size()});
    for (const Line& l : _layout(inner.size.x)) {
        const float top = inner.position.y + l.y;
        if (local.y < top || local.y >= top + l.height) continue;
        float dx = inner.position.x;
        if (l.align == HORIZONTAL_ALIGNMENT_CENTER) dx += std::floor((inner.size.x - l.width) / 2);
        if (l.align == HORIZONTAL_ALIGNMENT_RIGHT) dx += inner.size.x - l.width;
        for (const Piece& p : l.pieces) {
            const Run& r = _runs[size_t(p.run)];
            if (r.link >= 0 && local.x >= dx + p.x && local.x < dx + p.x + p.width)
                return _links[size_t(r.link)];
        }
    }
    return Variant();
}

void RichTextLabel::_gui_input(const InputEvent& event) {
    if (event.kind() != InputEvent::MOUSE_BUTTON) return;
    auto& mb = static_cast<const InputEventMouseButton&>(event);
    if (mb.button != MouseButton::LEFT || mb.pressed) return;
    const Variant meta = get_meta_at(mb.position);
    // Nil means no link there, or a [url] without data that was never closed; the event is then
    // left unaccepted.
    if (meta.is_nil()) return;
    accept_event();
    meta_clicked.emit(meta);
}

}  // namespace engine
