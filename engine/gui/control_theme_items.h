#pragma once
// The items a control keeps of its theme: its own overrides and what it looked up. Shared by
// the control's own files only.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/control.h"

namespace engine {

struct Control::Overrides {
    std::map<std::string, std::shared_ptr<const StyleBox>, std::less<>> styleboxes;
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, int, std::less<>> constants;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;
    std::map<std::string, int, std::less<>> font_sizes;
    std::map<std::string, TextureRef, std::less<>> icons;
};

// Items this control looked up (by name, for its own types), valid for one theme generation.
struct Control::ThemeCache {
    uint64_t generation = 0;
    template <typename T>
    using List = std::vector<std::pair<std::string, T>>;
    List<std::shared_ptr<const StyleBox>> styleboxes;
    List<Color> colors;
    List<int> constants;
    List<std::shared_ptr<Font>> fonts;
    List<int> font_sizes;
    List<TextureRef> icons;
    std::vector<std::string> types;
    bool types_valid = false;

    template <typename T>
    static const T* find(const List<T>& l, const std::string& name) {
        for (auto& [n, v] : l)
            if (n == name) return &v;
        return nullptr;
    }
};

}  // namespace engine
