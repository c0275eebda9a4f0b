#pragma once
// HudProvisional: the stand-in interface until the real one exists. It keeps what the world reads
// back (maximum hit points, gold, level, the leave deadline, the question queue), shows notices as
// one centred label for 2.5 s, writes chat lines to the log, and offers a plain game menu and
// death screen.

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "world/scene/hud.h"

namespace engine {
class Button;
class Control;
class Label;
}  // namespace engine

namespace tolvane {

class HudProvisional : public Hud {
public:
    static constexpr double DURA_AVISO = 2.5;
    static constexpr size_t MAX_AVISOS = 5;
    static constexpr int64_t VIDA_PREGUNTA_MS = 29000;

    struct Pregunta {
        std::string texto;
        std::function<void()> si, no;
        int64_t t0 = 0;  // local ms when queued
    };

    void montar(const engine::Dictionary& zona) override;
    void montar_ventanas(const engine::Dictionary&) override {}
    void montar_muerte() override {}
    bool tactil_activo() const override { return false; }
    void tactil_ocultar() override {}
    void linea(const std::string& texto) override;
    void aviso(const std::string& texto, engine::Color color = BLANCO) override;
    void preguntar(const std::string& texto, std::function<void()> si,
                   std::function<void()> no) override;
    void stats(const engine::Dictionary& d) override;
    void grupo(const engine::Dictionary& d, int64_t mi_char) override;
    void banco_actualizar(const engine::Dictionary&) override {}
    void tutorial_mostrar(const engine::Dictionary&) override {}
    void amigos_actualizar(const engine::Dictionary&) override {}
    void logros_actualizar(const engine::Dictionary&) override {}
    // Social: chat records go to the log as system lines do.
    void chat_mensaje(const engine::Dictionary& d) override;

    // ---- Items, NPC services, quests and notices ----
    // No windows yet: their shown state is kept so the world's choices still follow it, and
    // the guide speaks into the log.
    void tutorial_voz(const std::string& texto) override;
    void dialogo_mostrar(const engine::Dictionary&, const engine::Dictionary&, const std::string&,
                         int64_t) override {
        _abiertas.set(size_t(Ventana::DIALOGO));
    }
    bool mapa_desde_piedra() const override {
        return ventana_visible(Ventana::MAPA) && _desde_piedra;
    }
    void mapa_abrir_viaje(bool desde_piedra) override {
        _abiertas.set(size_t(Ventana::MAPA));
        _desde_piedra = desde_piedra;
    }
    void inventario_prueba_ficha() override { _abiertas.set(size_t(Ventana::INVENTARIO)); }
    bool ventana_visible(Ventana v) const override { return _abiertas.test(size_t(v)); }
    void ventana_alternar(Ventana v) override {
        if (ventana_visible(v)) {
            ventana_ocultar(v);
        } else {
            _abiertas.set(size_t(v));
        }
    }
    void ventana_ocultar(Ventana v) override {
        _abiertas.reset(size_t(v));
        if (v == Ventana::MAPA) _desde_piedra = false;
    }

    // ---- Combat and progression ----
    // A plain death screen: the two ways back as buttons; the last revive record is kept
    // until ocultar.
    void muerte_mostrar(const engine::Dictionary& revive, int64_t oro) override;
    void muerte_ocultar() override;
    void muerte_rechazado() override;
    engine::Dictionary muerte;
    bool muerte_abierta = false;

    // ---- Game menu ----
    // A plain menu, so that a player can change character or quit before the real one exists.
    void alternar_menu() override;
    bool menu_visible() const { return _menu.get() != nullptr; }

    // Drops questions older than 29 s; the first left is the one shown.
    void _siguiente_pregunta();
    const std::deque<Pregunta>& _preguntas() const { return _cola; }
    // The notices shown now, oldest first.
    const std::deque<std::string>& avisos() const { return _avisos; }
    engine::Label* etiqueta_aviso() const { return _etiqueta; }

    // ---- Development options ----
    // The first queued question answered "yes", the next one shown.
    bool aceptar_pregunta() override;

private:
    void _mostrar_avisos();
    struct Boton {
        std::string texto;
        std::string estilo;  // "principal", "peligro" or plain
        std::function<void()> accion;
        bool activo = true;
    };
    // A centred panel of a title, an optional line and a column of buttons, in this layer.
    engine::Control* _panel(const std::string& titulo, const std::string& texto,
                            const std::vector<Boton>& botones,
                            std::vector<engine::Weak<engine::Button>>* hechos = nullptr);
    void _cerrar_menu();

    engine::Weak<engine::Control> _menu;
    engine::Weak<engine::Control> _pantalla_muerte;
    std::vector<engine::Weak<engine::Button>> _botones_muerte;

    engine::Label* _etiqueta = nullptr;
    std::deque<std::string> _avisos;
    std::deque<uint64_t> _hasta;  // engine clock, us, when each notice goes
    std::deque<Pregunta> _cola;
    std::bitset<std::size(NOMBRES_VENTANA)> _abiertas;
    bool _desde_piedra = false;
};

}  // namespace tolvane
