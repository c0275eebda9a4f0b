#pragma once
// ShaderGlobals: the process-wide registry of global shader parameters that any shader may read.
// It holds values only (no GL); the renderer uploads a parameter again when its version moves.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "engine/io/image.h"

namespace engine {

class ShaderGlobals {
public:
    enum class Kind { FLOAT, VEC2, VEC3, VEC4, COLOR, INT, TEXTURE2D };

    // A 2D texture parameter: the pixels and how shaders sample them.
    struct Texture {
        Image image;
        bool filter_linear = true;
        bool repeat = false;
        bool mipmaps = false;
        // Upload float pixels as 16-bit half floats (the image itself stays 32-bit).
        bool half_float = false;
        // Float pixels kept 32-bit where the GL filters such textures linearly (desktop GL,
        // GLES with OES_texture_float_linear), half floats elsewhere; overrides half_float.
        bool full_float_where_filterable = false;
    };

    struct Parameter {
        Kind kind = Kind::FLOAT;
        // FLOAT, VEC2, VEC3, VEC4 and COLOR use the first 1..4 components.
        glm::vec4 value{0.0f};
        int64_t integer = 0;
        std::shared_ptr<const Texture> texture;
        // Bumped by every add or set, so the renderer knows what to upload again.
        uint64_t version = 0;
    };

    // Registers a parameter with its default. False (and the parameter left as it was) when the
    // name is taken, the kind is TEXTURE2D (use the texture overload) or the value does not fit.
    static bool add(std::string_view name, Kind kind, const Variant& default_value);
    static bool add(std::string_view name, Texture default_texture);
    static bool has(std::string_view name);

    // Accepted values per kind: FLOAT a number; VEC2/VEC3 a vector or an array of 2/3 numbers;
    // VEC4 a colour or an array of 4 numbers; COLOR a colour, an array of 3 or 4
    // numbers or "#rrggbb"; INT an integer. False, with a warning, for an unknown name or a
    // value of the wrong kind; the stored value is then unchanged.
    static bool set(std::string_view name, const Variant& value);
    static bool set_texture(std::string_view name, Texture texture);

    // FLOAT a real, VEC2/VEC3 a vector, VEC4 an array of 4 reals, COLOR a colour, INT an
    // integer; nil for textures and unknown names.
    static Variant get(std::string_view name);
    // The parameter itself, nullptr when unknown. Valid until the next add or clear.
    static const Parameter* find(std::string_view name);
    // 0 for an unknown name.
    static uint64_t version(std::string_view name);
    static std::vector<std::string> names();

    // Forgets every parameter (tests; the registry otherwise lives for the process).
    static void clear();
};

}  // namespace engine
