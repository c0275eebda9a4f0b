/*
 * Turns a key value into its display name by subtracting the start of the range it falls in and
 * indexing that range's table, which ties the tables to the order of the Key enum.
 */
#include "engine/input/input_event.h"

namespace engine {

// The result points to static text and is never null, so callers need not free or check it.
const char* key_name(Key k) {
    static const char* const LETTERS[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                          "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                          "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const DIGITS[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // In the order of Key after SPECIAL.
    static const char* const SPECIALS[] = {
        "Escape", "Tab",       "Backspace",  "Enter",       "KpEnter",      "Insert",    "Delete",
        "Home",   "End",       "PageUp",     "PageDown",    "Left",         "Up",        "Right",
        "Down",   "Shift",     "Ctrl",       "Alt",         "Meta",         "F1",        "F2",
        "F3",     "F4",        "F5",         "F6",          "F7",           "F8",        "F9",
        "F10",    "F11",       "F12",        "Minus",       "Equal",        "Comma",     "Period",
        "Slash",  "Semicolon", "Apostrophe", "BracketLeft", "BracketRight", "Backslash", "Grave",
        "Back"};
    const int32_t v = int32_t(k);
    if (k == Key::SPACE) return "Space";
    // Key::C is 67 and Key::A is 65, so index 2 gives "C".
    if (v >= int32_t(Key::A) && v <= int32_t(Key::Z)) return LETTERS[v - int32_t(Key::A)];
    if (v >= int32_t(Key::NUM_0) && v <= int32_t(Key::NUM_9))
        return DIGITS[v - int32_t(Key::NUM_0)];
    const int32_t first = int32_t(Key::ESCAPE);
    const int32_t count = int32_t(sizeof(SPECIALS) / sizeof(SPECIALS[0]));
    // Stops the build when a key is added without its name. It compares counts only, so the order
    // has to be kept by hand.
    static_assert(int32_t(Key::BACK) - int32_t(Key::ESCAPE) + 1 ==
                  int32_t(sizeof(SPECIALS) / sizeof(SPECIALS[0])));
    if (v >= first && v < first + count) return SPECIALS[v - first];
    // Reached by NONE, by SPECIAL itself, which lies one below ESCAPE, and by values outside the
    // ranges.
    return "";
}

}  // namespace engine
