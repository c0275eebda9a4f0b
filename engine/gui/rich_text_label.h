#pragma once
// RichTextLabel: wrapped text with markup in square brackets: [b] [i] [color=#rrggbb or a name]
// [font_size=N] [font=res://path] [url] or [url=data] (a link: meta_clicked on click)
// [img]res://path[/img] or [img=WxH]…, [center] [right] [left], and [lb]/[rb] for the bracket
// characters. Anything that is not well-formed markup is shown as text. Text from outside goes
// through escape() first so it is never read as markup.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/control.h"

namespace engine {

class RichTextLabel : public Control {
public:
    RichTextLabel();
    explicit RichTextLabel(const std::string& markup);

    void set_text(const std::string& markup);
    const std::string& get_text() const { return _markup; }
    void append_text(const std::string& markup);
    void clear();
    // When off, set_text shows the markup itself.
    void set_bbcode_enabled(bool on);
    // The text without markup.
    std::string get_parsed_text() const;
    int get_total_character_count() const;
    // -1 shows all; otherwise the first n characters (images count one).
    void set_visible_characters(int n);
    int get_visible_characters() const { return _visible_chars; }
    // The minimum height follows the content at the current width.
    void set_fit_content(bool on);
    int get_line_count() const;
    float get_content_height() const;
    // The link data under a local point, nil when there is no link there.
    Variant get_meta_at(Vector2 local) const;

    // Outside text, made safe to put into markup: shown exactly as it is.
    static std::string escape(std::string_view text);
    // How [img] paths become textures (the resource loader by default).
    static std::function<TextureRef(const std::string& path)>& image_loader();

    Signal<const Variant&> meta_clicked;

    // One styled piece of the parsed text (exposed for tests and tools).
    struct Run {
        std::u32string text;
        bool bold = false, italic = false;
        bool has_color = false;
        Color color;
        int font_size = -1;
        std::shared_ptr<Font> font;
        int link = -1;  // index into links
        HorizontalAlignment align = HORIZONTAL_ALIGNMENT_LEFT;
        TextureRef image;  // an image run has no text
        Vector2 image_size{0.0f};
        bool paragraph_break = false;  // alignment changed: start a new line
    };
    const std::vector<Run>& get_runs() const { return _runs; }
    const std::vector<Variant>& get_links() const { return _links; }

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& event) override;
    void _resized() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("RichTextLabel");
        Control::_theme_types(out);
    }

private:
    struct Piece {
        int run;
        std::u32string text;
        float x = 0, width = 0;
        int first = 0;  // index of its first character among all (what visible_characters counts)
    };
    struct Line {
        std::vector<Piece> pieces;
        float width = 0, ascent = 0, height = 0, y = 0;
        HorizontalAlignment align = HORIZONTAL_ALIGNMENT_LEFT;
    };
    void _parse(const std::string& markup, bool append);
    std::vector<Line> _layout(float width) const;
    std::shared_ptr<Font> _font_of(const Run& r) const;
    int _size_of(const Run& r) const;

    std::string _markup;
    bool _bbcode = true;
    std::vector<Run> _runs;
    std::vector<Variant> _links;
    int _visible_chars = -1;
    bool _fit = false;
    float _laid_width = -1.0f;
};

}  // namespace engine
