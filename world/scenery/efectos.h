#pragma once
// Efectos: the base effect library. For now only what the ground needs of it: the one-time
// registration of the global shader parameters that carry the terrain heights.

namespace tolvane {

class Efectos {
public:
    static constexpr const char* ALT_TEX = "alt_tex";
    static constexpr const char* ALT_INFO = "alt_info";
    static constexpr const char* ALT_N = "alt_n";

    // Registers alt_tex (2 x 2 zero heights), alt_info (0, 0, 0, 0) and alt_n (2, 2) once per
    // process; later calls do nothing. Any shader that reads them is built after this call.
    static void asegurar_globales();
    static bool globales() { return _globales; }

private:
    inline static bool _globales = false;
};

}  // namespace tolvane
