#pragma once
// HudGrabador and PresentacionGrabadora: the world scene's two seams as recorders. Every call is
// kept in order as (operation, argument); the HUD's data fields behave as the real HUD's do, and
// the camera shakes still reach the world.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variant.h"
#include "world/scene/hud.h"
#include "world/scene/presentacion.h"

namespace test_support {

struct Llamada {
    std::string op;
    engine::Variant arg;  // the record, text or value the operation got
};

// Calls named `op`, in order.
inline std::vector<Llamada> de(const std::vector<Llamada>& todas, const std::string& op) {
    std::vector<Llamada> out;
    for (const Llamada& l : todas)
        if (l.op == op) out.push_back(l);
    return out;
}

class HudGrabador : public tolvane::Hud {
public:
    std::vector<Llamada> llamadas;
    // Kept by the test beyond this HUD's life: every call again, its op after `prefijo`.
    std::vector<Llamada>* diario = nullptr;
    std::string prefijo;
    bool tactil = false;
    std::function<void()> ultima_si, ultima_no;

    void montar(const engine::Dictionary& z) override { _rec("montar", z); }
    void montar_ventanas(const engine::Dictionary& z) override { _rec("montar_ventanas", z); }
    void montar_muerte() override { _rec("montar_muerte", {}); }
    bool tactil_activo() const override { return tactil; }
    void tactil_ocultar() override { _rec("tactil_ocultar", {}); }
    void linea(const std::string& texto) override { _rec("linea", texto); }
    void aviso(const std::string& texto, engine::Color color) override {
        _rec("aviso", texto);
        ultimo_color = color;
    }
    void preguntar(const std::string& texto, std::function<void()> si,
                   std::function<void()> no) override {
        _rec("preguntar", texto);
        ultima_si = std::move(si);
        ultima_no = std::move(no);
    }
    void stats(const engine::Dictionary& d) override { _rec("stats", d); }
    void grupo(const engine::Dictionary& d, int64_t mi_char) override {
        _rec("grupo", d);
        _ultimo_grupo = d;
        _mi_char_grupo = mi_char;
    }
    void banco_actualizar(const engine::Dictionary& d) override { _rec("banco_actualizar", d); }
    void tutorial_mostrar(const engine::Dictionary& d) override { _rec("tutorial_mostrar", d); }
    void amigos_actualizar(const engine::Dictionary& d) override { _rec("amigos_actualizar", d); }
    void logros_actualizar(const engine::Dictionary& d) override { _rec("logros_actualizar", d); }

    engine::Color ultimo_color{0.0f, 0.0f, 0.0f};

    // ---- Development options ----
    void libro_alternar() override { _rec("libro_alternar", {}); }
    void inventario_alternar() override { _rec("inventario_alternar", {}); }
    void inventario_prueba_ficha() override { _rec("inventario_prueba_ficha", {}); }
    void alternar_menu() override { _rec("alternar_menu", {}); }
    void abrir_ajustes() override { _rec("abrir_ajustes", {}); }
    void gremio_alternar() override { _rec("gremio_alternar", {}); }
    void logros_alternar() override { _rec("logros_alternar", {}); }
    void mapa_mundo_alternar() override { _rec("mapa_mundo_alternar", {}); }
    void mapa_mundo_abrir_viaje(bool desde_piedra) override {
        _rec("mapa_mundo_abrir_viaje", desde_piedra);
    }
    void minimapa_alternar_grande() override { _rec("minimapa_alternar_grande", {}); }
    // The buttons a test puts up, by name.
    std::vector<std::string> botones;
    bool pulsar(const std::string& nombre) override {
        const bool hay = std::find(botones.begin(), botones.end(), nombre) != botones.end();
        if (hay) _rec("pulsar", nombre);
        return hay;
    }
    // The world map's picture (corner, scale) a test puts up.
    std::optional<std::pair<engine::Vector2, double>> imagen_mapa;
    std::optional<std::pair<engine::Vector2, double>> mapa_mundo_imagen() const override {
        return imagen_mapa;
    }
    // The touch controls' area and attack button centre a test puts up.
    std::optional<std::pair<engine::Vector2, engine::Vector2>> zonas_tactiles;
    std::optional<std::pair<engine::Vector2, engine::Vector2>> tactil_zonas() const override {
        return zonas_tactiles;
    }
    // Questions still shown to the accepting option.
    int preguntas = 0;
    bool aceptar_pregunta() override {
        if (preguntas <= 0) return false;
        --preguntas;
        _rec("aceptar_pregunta", {});
        return true;
    }

private:
    void _rec(const char* op, engine::Variant arg) {
        if (diario) diario->push_back({prefijo + op, arg});
        llamadas.push_back({op, std::move(arg)});
    }
};

class PresentacionGrabadora : public tolvane::Presentacion {
public:
    using tolvane::Presentacion::Presentacion;

    std::vector<Llamada> llamadas;
    bool enredo = false;

#define GRABA(evento)                                   \
    void evento(const engine::Dictionary& d) override { \
        llamadas.push_back({#evento, d});               \
    }
    GRABA(boss_cast)
    GRABA(gate)
    GRABA(trap)
    GRABA(collapse)
    GRABA(rooted)
    GRABA(flower)
    GRABA(bridge)
    GRABA(hack)
    GRABA(lamps)
    GRABA(dark)
    GRABA(portal_open)
    GRABA(world_event)
    GRABA(dungeon_prompt)
    GRABA(chest)
    GRABA(portal_prompt)
    GRABA(status)
    GRABA(shield)
    GRABA(zone_end)
#undef GRABA

    // The skill key as the argument; the rest kept apart.
    struct Dibujo {
        int64_t por;
        std::string habilidad, forma;
        std::optional<Punto> punto;
        engine::Array golpes;
    };
    std::vector<Dibujo> dibujos;
    void dibujar_habilidad(int64_t por, const std::string& habilidad, const std::string& forma,
                           double, std::optional<Punto> punto, const engine::Array& golpes,
                           const engine::Dictionary&) override {
        llamadas.push_back({"dibujar_habilidad", habilidad});
        dibujos.push_back({por, habilidad, forma, punto, golpes});
    }
    void salto_impacto(engine::Node3D*, engine::Vector3, engine::Vector3, double, double,
                       engine::Color) override {
        llamadas.push_back({"salto_impacto", {}});
    }
    void salto_brinco(engine::Node3D*, engine::Vector3, engine::Vector3, double,
                      engine::Color) override {
        llamadas.push_back({"salto_brinco", {}});
    }
    void salto_teleport(engine::Node3D*, engine::Vector3, engine::Vector3, engine::Color) override {
        llamadas.push_back({"salto_teleport", {}});
    }
    void salto_portal(engine::Node3D*, engine::Vector3, engine::Vector3, double,
                      engine::Color) override {
        llamadas.push_back({"salto_portal", {}});
    }
    void temblar(double fuerza) override {
        llamadas.push_back({"temblar", fuerza});
        tolvane::Presentacion::temblar(fuerza);
    }
    void temblor_cerca(engine::Vector3 donde, double fuerza) override {
        llamadas.push_back({"temblor_cerca", fuerza});
        tolvane::Presentacion::temblor_cerca(donde, fuerza);
    }
    bool montar_mazmorra(const engine::Dictionary& z) override {
        llamadas.push_back({"montar_mazmorra", z});
        return enredo;
    }
};

}  // namespace test_support
