#pragma once
// Theme: the look of controls by theme type ("Button", "LineEdit", or a variation such as
// "BotonPrincipal") and item name: style boxes, colours, constants, fonts, font sizes and icons.
// Controls find items through the themes set on them and their ancestors, then the default
// theme, which starts as the engine's built-in look.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/texture.h"

namespace engine {

class Font;
class StyleBox;

class Theme {
public:
    static std::shared_ptr<Theme> create() { return std::make_shared<Theme>(); }

    void set_stylebox(const std::string& name, const std::string& type,
                      std::shared_ptr<const StyleBox> sb);
    void set_color(const std::string& name, const std::string& type, const Color& c);
    void set_constant(const std::string& name, const std::string& type, int v);
    void set_font(const std::string& name, const std::string& type, std::shared_ptr<Font> f);
    void set_font_size(const std::string& name, const std::string& type, int size);
    void set_icon(const std::string& name, const std::string& type, TextureRef icon);

    // nullptr / false when this theme has no such item (no fallback here).
    const std::shared_ptr<const StyleBox>* find_stylebox(const std::string& name,
                                                         const std::string& type) const;
    const Color* find_color(const std::string& name, const std::string& type) const;
    const int* find_constant(const std::string& name, const std::string& type) const;
    const std::shared_ptr<Font>* find_font(const std::string& name, const std::string& type) const;
    const int* find_font_size(const std::string& name, const std::string& type) const;
    const TextureRef* find_icon(const std::string& name, const std::string& type) const;

    // A variation reads its own items first, then those of its base type.
    void set_type_variation(const std::string& variation, const std::string& base_type);
    std::string get_type_variation_base(const std::string& variation) const;
    // The variation and its bases, most specific first (a cycle stops at the repeat).
    std::vector<std::string> get_type_variation_chain(const std::string& variation) const;

    // Used by any control of this theme that has no font or size item of its own.
    std::shared_ptr<Font> default_font;
    int default_font_size = -1;  // -1: not set here

    // Copies every item of other over this theme's (other wins on clashes).
    void merge_with(const Theme& other);
    void clear();

    // The theme every lookup ends in: the built-in look, which the game may change or merge
    // into. reset_default() brings the built-in look back (tests).
    static const std::shared_ptr<Theme>& get_default();
    static void reset_default();

    // Bumped by any change to any theme, override or theme placement: controls keep the items
    // they looked up until it moves.
    static uint64_t generation() { return _s_generation; }
    static void bump_generation() { ++_s_generation; }
    // Bumped when the items of a theme change (not by overrides or placement): every Gui then
    // lays out all its controls again by the new margins and separations.
    static uint64_t contents_generation() { return _s_contents_generation; }

private:
    static void _contents_changed();
    template <typename T>
    using Table = std::map<std::string, std::map<std::string, T>, std::less<>>;
    template <typename T>
    static const T* find_in(const Table<T>& t, const std::string& name, const std::string& type);

    Table<std::shared_ptr<const StyleBox>> _styleboxes;
    Table<Color> _colors;
    Table<int> _constants;
    Table<std::shared_ptr<Font>> _fonts;
    Table<int> _font_sizes;
    Table<TextureRef> _icons;
    std::map<std::string, std::string> _variations;
    static inline uint64_t _s_generation = 1;
    static inline uint64_t _s_contents_generation = 1;
};

}  // namespace engine
