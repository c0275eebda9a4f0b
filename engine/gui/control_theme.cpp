/*
 * Answers theme lookups for a control and invalidates what depends on them. A plain lookup tries
 * the control's cache, its own overrides, the themes from the nearest ancestor out to the default,
 * then a fallback per kind of item. The Item structs describe what differs between kinds, so one
 * set of templates serves them all. Each change here bumps a generation shared by all controls,
 * and a cache from an older generation is dropped at its next use.
 */
#include "engine/gui/control.h"

#include <algorithm>

#include "engine/gui/control_theme_items.h"
#include "engine/gui/font.h"
#include "engine/gui/style_box.h"
#include "engine/gui/theme.h"

namespace engine {

// Returns the cache ready for use, emptied first if the generation has moved on. The object is
// replaced in place and never reallocated, so a pointer to it survives nested lookups.
Control::ThemeCache& Control::_cache() const {
    if (!_theme_cache) _theme_cache = std::make_unique<ThemeCache>();
    if (_theme_cache->generation != Theme::generation()) {
        *_theme_cache = ThemeCache();
        _theme_cache->generation = Theme::generation();
    }
    return *_theme_cache;
}

// --- theme --------------------------------------------------------------------------------------

void Control::set_theme(std::shared_ptr<Theme> theme) {
    _theme = std::move(theme);
    // Has to come before the walk: the THEME_CHANGED handlers may look items up and must not be
    // served cached values from the old theme.
    Theme::bump_generation();
    // Everything below may look different now.
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* c = n->as<Control>()) {
            // Set directly, since calling update_minimum_size for each node would climb the
            // ancestors every time; the single call after the loop does that once.
            c->_min_dirty = true;
            c->_mark_layout_dirty();  // margins and separations may differ
            c->queue_redraw();
            c->notification(NOTIFICATION_THEME_CHANGED);
        }
        for (Node* ch : n->get_children()) stack.push_back(ch);
    }
    update_minimum_size();
}

// The variation heads the type list, which is cached too, so the generation must move for the new
// list to be built.
void Control::set_theme_type_variation(const std::string& type) {
    _type_variation = type;
    Theme::bump_generation();
    _content_changed();
}

// The override store is allocated on first use. The bump discards a value already cached under
// this name. A style box may change the minimum size, so layout is refreshed along with the
// drawing.
void Control::add_theme_stylebox_override(const std::string& name,
                                          std::shared_ptr<const StyleBox> sb) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->styleboxes[name] = std::move(sb);
    _content_changed();
}
void Control::add_theme_color_override(const std::string& name, const Color& color) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->colors[name] = color;
    // A colour cannot affect the minimum size, so a redraw is enough.
    queue_redraw();
}
void Control::add_theme_constant_override(const std::string& name, int value) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->constants[name] = value;
    _content_changed();
}
void Control::add_theme_font_override(const std::string& name, std::shared_ptr<Font> font) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->fonts[name] = std::move(font);
    _content_changed();
}
void Control::add_theme_font_size_override(const std::string& name, int size) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->font_sizes[name] = size;
    _content_changed();
}
void Control::add_theme_icon_override(const std::string& name, TextureRef icon) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    Theme::bump_generation();
    _overrides->icons[name] = std::move(icon);
    _content_changed();
}
// The name is erased from every kind of override, so a colour and a constant that share it both
// go.
void Control::remove_theme_override(const std::string& name) {
    if (!_overrides) return;
    Theme::bump_generation();
    _overrides->styleboxes.erase(name);
    _overrides->colors.erase(name);
    _overrides->constants.erase(name);
    _overrides->fonts.erase(name);
    _overrides->font_sizes.erase(name);
    _overrides->icons.erase(name);
    _content_changed();
}

namespace {

// Themes a lookup visits: those set on the control and its ancestors, then the default.
void theme_chain(const Control* from, std::vector<const Theme*>& out) {
    for (const Node* n = from; n; n = n->get_parent())
        if (auto* c = n->as<Control>())
            if (c->get_theme()) out.push_back(c->get_theme().get());
    out.push_back(Theme::get_default().get());
}

}  // namespace

// Lists the types to search, most specific first: the variation, its bases, then the control's own
// types, without duplicates. With variation Big based on Button and own types Button and Control,
// the result is Big, Button, Control.
std::vector<std::string> Control::get_theme_type_list() const {
    ThemeCache& cache = _cache();
    if (cache.types_valid) return cache.types;
    std::vector<const Theme*> themes;
    theme_chain(this, themes);
    std::vector<std::string> types;
    std::string t = _type_variation;
    // The search for t also ends a loop of bases: if A is based on B and B on A, the list stops at
    // A, B.
    while (!t.empty() && std::find(types.begin(), types.end(), t) == types.end()) {
        types.push_back(t);
        std::string base;
        // The nearest theme that names a base decides; if none does, base stays empty and the loop
        // ends.
        for (const Theme* th : themes)
            if (!(base = th->get_type_variation_base(t)).empty()) break;
        t = base;
    }
    std::vector<std::string> own;
    _theme_types(own);
    for (auto& o : own)
        if (std::find(types.begin(), types.end(), o) == types.end()) types.push_back(o);
    cache.types = types;
    cache.types_valid = true;
    return types;
}

// Items a control may override: the style boxes, colours, constants, fonts, font sizes and
// icons, each with its place in the overrides and the cache and its last resort.
struct Control::StyleBoxItem {
    using Value = std::shared_ptr<const StyleBox>;
    static auto& own(Overrides& o) { return o.styleboxes; }
    static auto& cached(ThemeCache& c) { return c.styleboxes; }
    static const Value* find(const Theme& th, const std::string& n, const std::string& t) {
        return th.find_stylebox(n, t);
    }
    // overrides says whether a control's own override counts, usable whether the value found in a
    // theme does. Here both accept anything, so a null style box that was set is returned as it
    // is.
    static bool overrides(const Value&) { return true; }
    static bool usable(const Value&) { return true; }
    static Value fallback(const Control&) {
        // One shared instance serves every miss.
        static const Value empty = StyleBoxEmpty::create();
        return empty;
    }
};

// A missing colour becomes opaque white.
struct Control::ColorItem {
    using Value = Color;
    static auto& own(Overrides& o) { return o.colors; }
    static auto& cached(ThemeCache& c) { return c.colors; }
    static const Value* find(const Theme& th, const std::string& n, const std::string& t) {
        return th.find_color(n, t);
    }
    static bool overrides(const Value&) { return true; }
    static bool usable(const Value&) { return true; }
    static Value fallback(const Control&) { return Color(1, 1, 1, 1); }
};

// A missing constant is 0, the same as one set to 0; has_theme_constant tells them apart.
struct Control::ConstantItem {
    using Value = int;
    static auto& own(Overrides& o) { return o.constants; }
    static auto& cached(ThemeCache& c) { return c.constants; }
    static const Value* find(const Theme& th, const std::string& n, const std::string& t) {
        return th.find_constant(n, t);
    }
    static bool overrides(const Value&) { return true; }
    static bool usable(const Value&) { return true; }
    static Value fallback(const Control&) { return 0; }
};

// A missing font (or one set to nothing) is the nearest theme's default font, then the
// engine's.
struct Control::FontItem {
    using Value = std::shared_ptr<Font>;
    static auto& own(Overrides& o) { return o.fonts; }
    static auto& cached(ThemeCache& c) { return c.fonts; }
    static const Value* find(const Theme& th, const std::string& n, const std::string& t) {
        return th.find_font(n, t);
    }
    // A null font override is passed over, and the lookup goes on to the themes.
    static bool overrides(const Value& v) { return v != nullptr; }
    static bool usable(const Value& v) { return v != nullptr; }
    static Value fallback(const Control& c) {
        std::vector<const Theme*> themes;
        theme_chain(&c, themes);
        // Searches the chain again, this time for a default font instead of a named one, so the
        // nearest theme that has one wins.
        for (const Theme* th : themes)
            if (th->default_font) return th->default_font;
        return Font::get_default();
    }
};

// A missing size (or one not positive in a theme) is the nearest theme's default size.
struct Control::FontSizeItem {
    using Value = int;
    static auto& own(Overrides& o) { return o.font_sizes; }
    static auto& cached(ThemeCache& c) { return c.font_sizes; }
    static const Value* find(const Theme& th, const std::string& n, const std::string& t) {
        return th.find_font_size(n, t);
    }
    // An override is taken as it stands, even at zero or below; just sizes from themes must be
    // positive.
    static bool overrides(const Value&) { return true; }
    static bool usable(const Value& v) { return v > 0; }
    static Value fallback(const Control& c) {
        std::vector<const Theme*> themes;
        theme_chain(&c, themes);
        for (const Theme* th : themes)
            if (th->default_font_size > 0) return th->default_font_size;
        // The last resort when no theme in the chain, the default one included, has a positive
        // default size.
        return 16;
    }
};

struct Control::IconItem {
    using Value = TextureRef;
    static auto& own(Overrides& o) { return o.icons; }
    static auto& cached(ThemeCache& c) { return c.icons; }
    static const Value* find(const Theme& th, const std::string& n, const std::string& t) {
        return th.find_icon(n, t);
    }
    static bool overrides(const Value&) { return true; }
    static bool usable(const Value&) { return true; }
    static Value fallback(const Control&) { return TextureRef(); }
};

// Returns a pointer into the theme that holds the item, or null. With no type named it searches
// the control's type list; otherwise it searches the named type and its bases.
template <typename Item>
const typename Item::Value* Control::_find_theme_item(const std::string& name,
                                                      const std::string& type) const {
    std::vector<const Theme*> themes;
    theme_chain(this, themes);
    std::vector<std::string> types;
    if (type.empty()) {
        types = get_theme_type_list();
    } else {
        // The first theme that knows bases for the type supplies the chain. A chain of length 1
        // says nothing beyond the type itself, so the search goes on, and the bare type is used if
        // no theme knows more.
        for (const Theme* th : themes) {
            auto chain = th->get_type_variation_chain(type);
            if (chain.size() > 1) {
                types = chain;
                break;
            }
        }
        if (types.empty()) types.push_back(type);
    }
    // Themes are the outer loop, so a nearer theme wins even with a less specific type: Button in
    // the parent's theme beats Big in the default theme.
    for (const Theme* th : themes)
        for (const auto& t : types)
            if (auto* v = Item::find(*th, name, t)) return v;
    return nullptr;
}

// Returns a copy of the value, so a later change to a theme or override does not leave the caller
// with a dangling pointer.
template <typename Item>
typename Item::Value Control::_theme_item(const std::string& name, const std::string& type) const {
    using Value = typename Item::Value;
    // Only the plain lookup (no type named) reads overrides and is cached.
    ThemeCache* cache = type.empty() ? &_cache() : nullptr;
    if (cache)
        if (auto* hit = ThemeCache::find(Item::cached(*cache), name)) return *hit;
    const Value found = [&]() -> Value {
        if (type.empty() && _overrides) {
            auto& own = Item::own(*_overrides);
            if (auto it = own.find(name); it != own.end() && Item::overrides(it->second))
                return it->second;
        }
        // usable is applied to the first match alone. If the nearest match is a null font or a
        // size of 0, the search does not move on to farther themes for that name but goes straight
        // to the fallback.
        if (const Value* v = _find_theme_item<Item>(name, type); v && Item::usable(*v)) return *v;
        return Item::fallback(*this);
    }();
    // Fallbacks are cached as well, so a name that is missing everywhere is searched once per
    // generation. The name was not in the cache above, so appending adds no duplicate.
    if (cache) Item::cached(*cache).emplace_back(name, found);
    return found;
}

// Fallbacks do not count: get_theme_color can return white for a name while this reports false.
// Nothing is cached here, so each call that finds no override walks the themes.
template <typename Item>
bool Control::_has_theme_item(const std::string& name, const std::string& type) const {
    if (type.empty() && _overrides && Item::own(*_overrides).count(name)) return true;
    return _find_theme_item<Item>(name, type) != nullptr;
}

// The getters below differ just in the Item they pass, which selects the maps, the tests and the
// fallback. An empty type means the plain lookup with overrides and cache; a named type skips
// both.
std::shared_ptr<const StyleBox> Control::get_theme_stylebox(const std::string& name,
                                                            const std::string& type) const {
    return _theme_item<StyleBoxItem>(name, type);
}
Color Control::get_theme_color(const std::string& name, const std::string& type) const {
    return _theme_item<ColorItem>(name, type);
}
int Control::get_theme_constant(const std::string& name, const std::string& type) const {
    return _theme_item<ConstantItem>(name, type);
}
std::shared_ptr<Font> Control::get_theme_font(const std::string& name,
                                              const std::string& type) const {
    return _theme_item<FontItem>(name, type);
}
int Control::get_theme_font_size(const std::string& name, const std::string& type) const {
    return _theme_item<FontSizeItem>(name, type);
}
TextureRef Control::get_theme_icon(const std::string& name, const std::string& type) const {
    return _theme_item<IconItem>(name, type);
}

bool Control::has_theme_color(const std::string& name, const std::string& type) const {
    return _has_theme_item<ColorItem>(name, type);
}
bool Control::has_theme_stylebox(const std::string& name, const std::string& type) const {
    return _has_theme_item<StyleBoxItem>(name, type);
}
bool Control::has_theme_constant(const std::string& name, const std::string& type) const {
    return _has_theme_item<ConstantItem>(name, type);
}

}  // namespace engine
