/*
 * Maps names to shared clips, so replacing or removing an entry leaves the old clip alive for
 * whoever still holds it. Lookups take a string_view straight into the map through std::less<>.
 */
#include "engine/3d/animation_library.h"

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

void AnimationLibrary::add_animation(std::string name, AnimationRef clip) {
    if (name.empty() || !clip) {
        log_warning(vformat("[AnimationLibrary] Clip '%s' is %s; it is not added.",
                            escape_controls(name), name.empty() ? "unnamed" : "null"));
        return;
    }
    _clips.insert_or_assign(std::move(name), std::move(clip));
}

void AnimationLibrary::remove_animation(std::string_view name) {
    if (auto it = _clips.find(name); it != _clips.end()) _clips.erase(it);
}

bool AnimationLibrary::has_animation(std::string_view name) const {
    return _clips.find(name) != _clips.end();
}

AnimationRef AnimationLibrary::get_animation(std::string_view name) const {
    auto it = _clips.find(name);
    return it == _clips.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationLibrary::get_animation_list() const {
    std::vector<std::string> names;
    names.reserve(_clips.size());
    for (const auto& [name, clip] : _clips) names.push_back(name);
    return names;
}

// A word matches anywhere in the path, node name included, and case counts: "Arm" drops both
// "LeftArm" and "Armature:Hips".
std::shared_ptr<AnimationLibrary> AnimationLibrary::copy_without_tracks(
    std::span<const std::string_view> words) const {
    auto copy = create();
    for (const auto& [name, clip] : _clips) {
        AnimationRef c = clip->duplicate();
        c->set_length(clip->get_length());  // not shortened by the tracks it loses
        // Runs backward so that a removal shifts only tracks already visited.
        for (int t = c->get_track_count() - 1; t >= 0; --t) {
            const std::string& path = c->get_track_path(t);
            // An empty word would be found in every path, so it is skipped.
            for (std::string_view w : words)
                if (!w.empty() && path.find(w) != std::string::npos) {
                    c->remove_track(t);
                    // Must leave the loop: path refers to the track just erased.
                    break;
                }
        }
        copy->_clips.emplace(name, std::move(c));
    }
    return copy;
}

}  // namespace engine
