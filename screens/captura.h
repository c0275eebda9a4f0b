#pragma once
// The development pictures of the screens and the world. Every picture a command-line option
// names goes into one folder of the per-user data folder, so an option can never overwrite a
// file elsewhere: ruta() and carpeta() turn a given name into its place there. With
// --shot=<file> and --quieto, a screen saves its window --shot-delay seconds after it opens and
// the run ends.

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Node;
}

namespace tolvane::captura {

inline constexpr std::string_view CARPETA = "user://capturas";
inline constexpr std::string_view EXTENSION = ".png";

// The user:// path of a picture given as a name relative to CARPETA (sub-folders allowed, made
// when it is saved). None, with a warning naming it, for an empty name, an absolute path or a
// scheme, a ".." part, a backslash or control character, or a file name not ending in ".png".
std::optional<std::string> ruta(std::string_view dada);
// The same for a folder of pictures ("." is CARPETA itself); the pictures' names inside it are
// the caller's.
std::optional<std::string> carpeta(std::string_view dada);

// Schedules the picture when the options ask for it; `espera` is the delay without
// --shot-delay (or with one that is not a number of seconds), `etiqueta` the screen's log tag.
// A --shot name that ruta() refuses leaves the option off. The timer is bound to `pantalla`: a
// screen left before the delay takes no picture.
void programar(engine::Node& pantalla, double espera, std::string_view etiqueta);

}  // namespace tolvane::captura
