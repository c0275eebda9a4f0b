#pragma once
// Gives Label3D the interface's fonts: the window that brings the 3D renderer installs this, so
// every program that opens one has its labels drawn.

namespace engine {

// Installs the font rasterizer for Label3D unless one is already set (a program's or a test's
// own is kept).
void install_label_text();

}  // namespace engine
