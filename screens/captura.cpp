/*
 * Checks names given for screenshots and schedules one for a screen. carpeta and ruta both go
 * through dentro, which refuses a name with a logged reason or returns its normalized path under
 * CARPETA. programar reads the program's arguments, validates the path with ruta, waits on a tree
 * timer, then requests the picture and quits.
 */
#include "screens/captura.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/game_config.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/paths.h"
#include "engine/platform/display.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/scene_tree_timer.h"

namespace tolvane::captura {

namespace {

// Why a given name cannot stand for a place inside CARPETA, or "" when it can.
std::string motivo(std::string_view dada) {
    if (dada.empty()) return "está vacío";
    if (dada.find("://") != std::string_view::npos) return "lleva un esquema";
    if (dada.front() == '/' || dada.front() == '~') return "es una ruta absoluta";
    for (char c : dada) {
        if (c == '\\') return "lleva una barra invertida";
        // Without the cast, bytes of accented letters could be negative as plain char and pass for
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "lleva caracteres de control";
    }
    // Goes through the parts between slashes and refuses one that is exactly "..": "a/../b" is
    // refused, while "a..b" passes.
    for (size_t desde = 0; desde <= dada.size();) {
        size_t hasta = dada.find('/', desde);
        if (hasta == std::string_view::npos) hasta = dada.size();
        if (dada.substr(desde, hasta - desde) == "..") return "sale de la carpeta con \"..\"";
        desde = hasta + 1;
    }
    return "";
}

void rechazar(std::string_view que, std::string_view dada, const std::string& por) {
    // The name is escaped because it may hold the very control characters it was refused for.
    engine::log_warning(engine::vformat(
        "[Captura] \"%s\" no vale como %s (%s): se guardan dentro de %s/; no se usa.",
        engine::escape_controls(std::string(dada)), std::string(que), por, std::string(CARPETA)));
}

std::optional<std::string> dentro(std::string_view dada, std::string_view que) {
    const std::string por = motivo(dada);
    if (!por.empty()) {
        rechazar(que, dada, por);
        return std::nullopt;
    }
    const std::string normal =
        engine::Paths::normalize(std::string(CARPETA) + "/" + std::string(dada));
    if (normal.empty()) {
        rechazar(que, dada, "no es una ruta válida");
        return std::nullopt;
    }
    return normal;
}

}  // namespace

std::optional<std::string> carpeta(std::string_view dada) {
    return dentro(dada, "carpeta de capturas");
}

// With no slash, rfind gives npos and adding 1 wraps to 0, so the whole text is the file name.
std::optional<std::string> ruta(std::string_view dada) {
    // The file's own name: a trailing "/" names a folder, and ".png" alone names no picture.
    const std::string_view nombre = dada.substr(dada.rfind('/') + 1);
    // The extension is judged only when motivo finds nothing wrong, so a bad name gets one
    // warning, from dentro, and not two.
    if (!dada.empty() && motivo(dada).empty() &&
        (nombre.size() <= EXTENSION.size() || !nombre.ends_with(EXTENSION))) {
        rechazar("captura", dada, "el archivo ha de acabar en .png");
        return std::nullopt;
    }
    return dentro(dada, "captura");
}

void programar(engine::Node& pantalla, double espera, std::string_view etiqueta) {
    GameConfig* config = GameConfig::get();
    if (!config) return;
    const std::string foto = config->arg("shot");
    // Both arguments must be present, or the screen runs on as usual with no timer.
    if (foto.empty() || config->arg("quieto").empty()) return;
    const std::optional<std::string> destino = ruta(foto);
    if (!destino) return;
    // An owned copy, since the view's text may be gone by the time the timer fires.
    const std::string tag(etiqueta);
    if (const std::string dada = config->arg("shot-delay"); !dada.empty()) {
        char* fin = nullptr;
        const double v = std::strtod(dada.c_str(), &fin);
        // fin must have reached the end of the text, so "2.5" is taken and "2.5s" is not. strtod
        // also reads "inf" and "nan", hence the finite test. A refused value leaves the caller's
        // espera in force.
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
    const std::string visible = engine::escape_controls(foto);
    tree->create_timer(espera)->timeout.connect(n, [n, destino = *destino, visible, tag] {
        engine::Display* display = engine::Display::get();
        if (engine::Renderer* renderer = display ? display->renderer() : nullptr) {
            renderer->request_screenshot(destino);  // taken as the quitting frame is drawn
            engine::log("[" + tag + "] Captura " + visible + " al salir.");
        } else {
            engine::log_warning("[" + tag + "] Sin ventana no hay captura que guardar en " +
                                visible + ".");
        }
        // Quits whether or not there was a renderer, so a run without a window ends too. The tree
        // is asked for again because the node may have left it during the wait.
        if (engine::SceneTree* t = n->get_tree()) t->quit();
    });
}

}  // namespace tolvane::captura
