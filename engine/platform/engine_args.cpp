/*
 * Walks the arguments once, splitting each at its first '=' into a name and a value. Each branch
 * checks its value before storing it, so a malformed argument leaves the field as it was and ends
 * in the shared warning. Numbers go through positive(), which refuses values out of range instead
 * of clamping them.
 */
#include "engine/platform/engine_args.h"

#include <charconv>
#include <optional>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int64_t MAX_FIXED_FPS = 1000;
constexpr int64_t MAX_SIDE = 16384;

// Only plain digits: no sign, no spaces, no trailing text, no overflow.
std::optional<int64_t> positive(std::string_view text, int64_t max) {
    // from_chars would accept a leading minus, so the first character is checked here.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that is not a digit: "60fps" yields 60 with end at
    // the 'f', and is refused because text remains.
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > max)
        return std::nullopt;
    return v;
}

std::optional<Vector2i> resolution(std::string_view text) {
    // "1280x720" splits at index 4 into 1280 and 720. A second 'x' stays in the height and makes
    // it fail.
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = positive(text.substr(0, x), MAX_SIDE);
    const auto h = positive(text.substr(x + 1), MAX_SIDE);
    if (!w || !h) return std::nullopt;
    return Vector2i(int(*w), int(*h));
}

}  // namespace

EngineArgs parse_engine_args(const std::vector<std::string>& args) {
    EngineArgs out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") break;
        const size_t eq = a.find('=');
        // Without '=' eq is npos and the name is the whole argument. Later '=' signs stay in the
        // value: "--user-dir=a=b" gives "a=b".
        const std::string name = a.substr(0, eq);
        const bool has_value = eq != std::string::npos;
        const std::string value = has_value ? a.substr(eq + 1) : "";

        bool ok = true;
        if (name == "--headless") {
            // A flag takes no value, so even "--headless=1" is malformed.
            ok = !has_value;
            if (ok) out.headless = true;
        } else if (name == "--fixed-fps") {
            const auto n = positive(value, MAX_FIXED_FPS);
            ok = n.has_value();
            if (ok) out.fixed_fps = int(*n);
        } else if (name == "--quit-after") {
            const auto n = positive(value, INT64_MAX);
            ok = n.has_value();
            if (ok) out.quit_after = *n;
        } else if (name == "--resolution") {
            const auto r = resolution(value);
            ok = r.has_value();
            if (ok) out.resolution = *r;
        } else if (name == "--user-dir") {
            ok = !value.empty();
            if (ok) out.user_dir = value;
        } else if (name == "--screenshot") {
            ok = !value.empty();
            if (ok) out.screenshot = value;
        } else if (name == "--main-pack") {
            // In the separate form ++i also consumes the path, or the loop would read it next as
            // an unknown argument. "--main-pack --headless" is malformed, yet --headless is still
            // read on the next turn.
            std::string path = value;
            // The separate form takes the next argument, unless that is another option.
            if (!has_value && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
                path = args[++i];
            ok = !path.empty();
            if (ok) out.main_pack = path;
        } else {
            log_warning("[EngineArgs] Ignoring unknown engine argument: " + a);
            continue;
        }
        if (!ok) log_warning("[EngineArgs] Ignoring malformed engine argument: " + a);
    }
    return out;
}

}  // namespace engine
