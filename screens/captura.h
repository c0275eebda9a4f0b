#pragma once
// The development picture of a screen: with --shot=<file> and --quieto, the window's frame
// --shot-delay seconds after the screen opens is saved and the run ends.

#include <string_view>

namespace engine {
class Node;
}

namespace tolvane::captura {

// Schedules the picture when the options ask for it; `espera` is the delay without
// --shot-delay (or with one that is not a number of seconds), `etiqueta` the screen's log tag.
// The timer is bound to `pantalla`: a screen left before the delay takes no picture.
void programar(engine::Node& pantalla, double espera, std::string_view etiqueta);

}  // namespace tolvane::captura
