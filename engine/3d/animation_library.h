#pragma once
// AnimationLibrary: named clips shared by every player that uses the library; one library
// loaded once drives every body retargeted to it.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/3d/animation.h"
#include "engine/io/resource.h"

namespace engine {

class AnimationLibrary : public Resource {
public:
    static std::shared_ptr<AnimationLibrary> create() {
        return std::make_shared<AnimationLibrary>();
    }

    // Replaces a clip of the same name. An empty name or a null clip: a warning, nothing added.
    void add_animation(std::string name, AnimationRef clip);
    void remove_animation(std::string_view name);
    bool has_animation(std::string_view name) const;
    // nullptr when there is none.
    AnimationRef get_animation(std::string_view name) const;
    // In name order.
    std::vector<std::string> get_animation_list() const;
    size_t size() const { return _clips.size(); }

    // A new library of copies of every clip without the tracks whose path contains any of the
    // words (an arm-less library leaves the arms to code). The copies share nothing with these
    // clips, loop modes included.
    std::shared_ptr<AnimationLibrary> copy_without_tracks(
        std::span<const std::string_view> words) const;
    std::shared_ptr<AnimationLibrary> copy_without_tracks(
        std::initializer_list<std::string_view> words) const {
        return copy_without_tracks(std::span(words.begin(), words.size()));
    }

private:
    std::map<std::string, AnimationRef, std::less<>> _clips;
};

using AnimationLibraryRef = std::shared_ptr<AnimationLibrary>;

}  // namespace engine
