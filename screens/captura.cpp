#include "screens/captura.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/game_config.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/platform/display.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/scene_tree_timer.h"

namespace tolvane::captura {

void programar(engine::Node& pantalla, double espera, std::string_view etiqueta) {
    GameConfig* config = GameConfig::get();
    if (!config) return;
    const std::string foto = config->arg("shot");
    if (foto.empty() || config->arg("quieto").empty()) return;
    const std::string tag(etiqueta);
    if (const std::string dada = config->arg("shot-delay"); !dada.empty()) {
        char* fin = nullptr;
        const double v = std::strtod(dada.c_str(), &fin);
        if (fin && *fin == '\0' && std::isfinite(v) && v >= 0.0)
            espera = v;
        else
            engine::log_warning(engine::vformat(
                "[%s] --shot-delay=%s no es un número de segundos válido; se usan %.0f.", tag,
                engine::escape_controls(dada), espera));
    }
    engine::SceneTree* tree = pantalla.get_tree();
    if (!tree) return;
    engine::Node* n = &pantalla;
    tree->create_timer(espera)->timeout.connect(n, [n, foto, tag] {
        engine::Display* display = engine::Display::get();
        if (engine::Renderer* renderer = display ? display->renderer() : nullptr)
            renderer->request_screenshot(foto);  // taken as the quitting frame is drawn
        else
            engine::log_warning("[" + tag + "] Sin ventana no hay captura que guardar en " +
                                engine::escape_controls(foto) + ".");
        if (engine::SceneTree* t = n->get_tree()) t->quit();
    });
}

}  // namespace tolvane::captura
