#include "world/scene/hud_provisional.h"

#include <algorithm>
#include <memory>

#include "core/i18n.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/label.h"
#include "engine/scene/scene_tree.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;

void HudProvisional::montar(const Dictionary&) {
    if (_etiqueta) return;
    auto etiqueta = std::make_unique<engine::Label>();
    etiqueta->set_name("Aviso");
    etiqueta->set_anchors_and_offsets_preset(engine::Control::PRESET_CENTER);
    etiqueta->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_CENTER);
    _etiqueta = static_cast<engine::Label*>(add_child(std::move(etiqueta)));
}

void HudProvisional::linea(const std::string& texto) {
    engine::log("[Chat] " + engine::escape_controls(texto));
}

void HudProvisional::chat_mensaje(const Dictionary& d) {
    engine::log("[Chat] " + engine::escape_controls(rec::text(d, "from")) + ": " +
                engine::escape_controls(rec::text(d, "text")));
}

void HudProvisional::tutorial_voz(const std::string& texto) {
    engine::log("[Tutorial] " + engine::escape_controls(texto));
}

void HudProvisional::aviso(const std::string& texto, engine::Color color) {
    const uint64_t hasta = engine::Clock::ticks_usec() + uint64_t(DURA_AVISO * 1e6);
    _avisos.push_back(t(texto));
    _hasta.push_back(hasta);
    while (_avisos.size() > MAX_AVISOS) {
        _avisos.pop_front();
        _hasta.pop_front();
    }
    if (_etiqueta) _etiqueta->set_modulate(color);
    _mostrar_avisos();
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    // Each notice's timer takes away whatever has had its time, itself or one dropped earlier.
    tree->create_timer(DURA_AVISO)->timeout.connect(this, [this] {
        const uint64_t ahora = engine::Clock::ticks_usec();
        while (!_hasta.empty() && _hasta.front() <= ahora) {
            _avisos.pop_front();
            _hasta.pop_front();
        }
        _mostrar_avisos();
    });
}

void HudProvisional::_mostrar_avisos() {
    if (!_etiqueta) return;
    std::string texto;
    for (const std::string& a : _avisos) texto += (texto.empty() ? "" : "\n") + a;
    _etiqueta->set_text(texto);
}

void HudProvisional::preguntar(const std::string& texto, std::function<void()> si,
                               std::function<void()> no) {
    _cola.push_back({texto, std::move(si), std::move(no), int64_t(engine::Clock::ticks_msec())});
    _siguiente_pregunta();
}

void HudProvisional::_siguiente_pregunta() {
    const int64_t ahora = int64_t(engine::Clock::ticks_msec());
    std::erase_if(_cola, [&](const Pregunta& p) { return ahora - p.t0 > VIDA_PREGUNTA_MS; });
}

void HudProvisional::stats(const Dictionary& d) {
    hp_max = std::max<int64_t>(1, rec::integer(d, "hp_max", hp_max));
    nivel = rec::integer(d, "level", nivel);
    oro = rec::integer(d, "gold", oro);
}

void HudProvisional::grupo(const Dictionary& d, int64_t mi_char) {
    _ultimo_grupo = d;
    _mi_char_grupo = mi_char;
}

// ---- Development options ----

bool HudProvisional::aceptar_pregunta() {
    _siguiente_pregunta();
    if (_cola.empty()) return false;
    std::function<void()> si = std::move(_cola.front().si);
    _cola.pop_front();
    if (si) si();
    _siguiente_pregunta();
    return true;
}

}  // namespace tolvane
