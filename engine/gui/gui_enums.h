#pragma once
// Small enums shared by text drawing and the controls that show text.

namespace engine {

enum HorizontalAlignment {
    HORIZONTAL_ALIGNMENT_LEFT,
    HORIZONTAL_ALIGNMENT_CENTER,
    HORIZONTAL_ALIGNMENT_RIGHT
};
enum VerticalAlignment {
    VERTICAL_ALIGNMENT_TOP,
    VERTICAL_ALIGNMENT_CENTER,
    VERTICAL_ALIGNMENT_BOTTOM
};
// How text breaks into lines when it is wider than its box.
enum AutowrapMode { AUTOWRAP_OFF, AUTOWRAP_WORD, AUTOWRAP_ARBITRARY };
// What a line too long for its box does when it does not wrap.
enum OverrunBehavior { OVERRUN_NO_TRIMMING, OVERRUN_TRIM_CHAR, OVERRUN_TRIM_ELLIPSIS };

}  // namespace engine
