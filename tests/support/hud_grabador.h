/*
 * Stands in for the HUD and the presentation layer in tests of the world scene: overridden
 * operations append a Llamada to `llamadas`, and queries answer from public fields that the test
 * sets or that earlier operations left behind. In HudGrabador the operations go through _rec,
 * which also feeds an optional diary, and the window operations keep the set of open windows up to
 * date. PresentacionGrabadora appends to a list of its own and passes just the two shakes on to
 * its base class. Tests read the lists in order, filtering with de() and naming entries with
 * rotulo().
 */
#pragma once
// HudGrabador and PresentacionGrabadora: the world scene's two seams as recorders. Every call is
// kept in order as (operation, argument); the HUD's data fields behave as the real HUD's do, and
// the camera shakes still reach the world.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variant.h"
#include "world/scene/hud.h"
#include "world/scene/presentacion.h"

namespace test_support {

// `arg` is a default Variant when the operation takes nothing or its arguments are left out. Where
// several arguments are logged, they are packed into one Array or Dictionary.
struct Llamada {
    std::string op;
    engine::Variant arg;  // the record, text or value the operation got
};

// The call as a test names it: a window call with its window ("alternar:inventario"), any
// other by its operation.
inline std::string rotulo(const Llamada& l) {
    // For these two the argument is the window's name, put there by ventana_alternar and
    // ventana_ocultar. The comparison is with the bare op, so a diary entry whose op carries a
    // prefix gets that op back without a window.
    if (l.op == "alternar" || l.op == "ocultar") return l.op + ":" + l.arg.to_string();
    return l.op;
}

// Calls named `op`, or `op:window` for one window's calls, in order.
inline std::vector<Llamada> de(const std::vector<Llamada>& todas, const std::string& op) {
    // After toggling the inventory and then another window, "alternar" finds both calls and
    // "alternar:inventario" the first alone. The single `||` test keeps a call that matches both
    // ways from being added twice. The result holds copies, so it stays valid when the log grows.
    std::vector<Llamada> out;
    for (const Llamada& l : todas)
        if (l.op == op || rotulo(l) == op) out.push_back(l);
    return out;
}

// The const queries cannot call _rec, which is not const, so asking the HUD something leaves no
// trace in the log.
class HudGrabador : public tolvane::Hud {
public:
    std::vector<Llamada> llamadas;
    // Kept by the test beyond this HUD's life: every call again, its op after `prefijo`.
    std::vector<Llamada>* diario = nullptr;
    // Goes into `diario` only, so recorders that share a diary can be told apart: with "b/", a
    // call to linea is kept there as "b/linea" and in `llamadas` as "linea".
    std::string prefijo;
    bool tactil = false;
    // Callbacks of the latest question; the next preguntar replaces them. The recorder does not
    // run them: the test calls one to give the player's answer. They are empty before the first
    // question, and calling an empty std::function throws.
    std::function<void()> ultima_si, ultima_no;

    void montar(const engine::Dictionary& z) override { _rec("montar", z); }
    void montar_ventanas(const engine::Dictionary& z) override { _rec("montar_ventanas", z); }
    void montar_muerte() override { _rec("montar_muerte", {}); }
    bool tactil_activo() const override { return tactil; }
    void tactil_ocultar() override { _rec("tactil_ocultar", {}); }
    void linea(const std::string& texto) override { _rec("linea", texto); }
    void aviso(const std::string& texto, engine::Color color) override {
        // The log keeps the text alone; the colour goes to the two fields below.
        _rec("aviso", texto);
        ultimo_color = color;
        colores_aviso.push_back(color);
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
        // These two fields come from the base class. This override does not call the base method,
        // so it fills them itself for code that reads them.
        _ultimo_grupo = d;
        _mi_char_grupo = mi_char;
    }
    void banco_actualizar(const engine::Dictionary& d) override { _rec("banco_actualizar", d); }
    void tutorial_mostrar(const engine::Dictionary& d) override { _rec("tutorial_mostrar", d); }
    void amigos_actualizar(const engine::Dictionary& d) override { _rec("amigos_actualizar", d); }
    void logros_actualizar(const engine::Dictionary& d) override { _rec("logros_actualizar", d); }

    // Social.
    void chat_mensaje(const engine::Dictionary& d) override { _rec("chat_mensaje", d); }
    void chat_susurrar(const std::string& nombre) override { _rec("chat_susurrar", nombre); }
    void comercio_abrir(const engine::Dictionary& d, const engine::Array& objetos) override {
        _rec("comercio_abrir", d);
        // Inserts and does not toggle, so opening an open window again leaves it open. The offered
        // objects stay out of the log, in comercio_objetos, where the latest call wins.
        abiertas.insert(Ventana::COMERCIO);
        comercio_objetos = objetos;
    }
    void gremio_actualizar(const engine::Dictionary& d) override { _rec("gremio_actualizar", d); }
    engine::Array comercio_objetos;

    engine::Color ultimo_color{0.0f, 0.0f, 0.0f};

    // ---- Items, NPC services, quests and notices ----
    // The world map opened at a waystone, as the real map keeps it.
    bool mapa_de_piedra = false;
    // Texts the board's table gives, by reason.
    std::map<std::string, std::string> fallos_tablon;
    void ficha(const engine::Dictionary& d) override { _rec("ficha", d); }
    void misiones(const engine::Dictionary& d) override { _rec("misiones", d); }
    void recolectando(double s, const std::string& nombre) override {
        _rec("recolectando", engine::Array{s, nombre});
    }
    void fin_recolecta() override { _rec("fin_recolecta", {}); }
    void tutorial_voz(const std::string& texto) override { _rec("tutorial_voz", texto); }
    void muerte_rechazado() override { _rec("muerte_rechazado", {}); }
    std::string tablon_fallo(const std::string& motivo) const override {
        // An unknown reason gives "" and adds nothing to the table, which operator[] would do and
        // a const method could not.
        auto it = fallos_tablon.find(motivo);
        return it == fallos_tablon.end() ? std::string() : it->second;
    }
    void tablon_abrir(const engine::Dictionary& d, int64_t npc) override {
        _rec("tablon_abrir", engine::Array{d, npc});
        abiertas.insert(Ventana::TABLON);
        // tablon_npc() answers with this from now on; hiding the window does not reset it.
        npc_tablon = npc;
    }
    void banco_abrir(const engine::Dictionary& d) override {
        _rec("banco_abrir", d);
        abiertas.insert(Ventana::BANCO);
        // banco_datos() returns this record until the next opening; banco_actualizar only logs the
        // one it gets.
        banco_registro = d;
    }
    // npc_herrero is not touched here, nor npc_dialogo in dialogo_mostrar: a test that needs those
    // answers sets the fields itself.
    void herrero_abrir(const engine::Dictionary& d, const engine::Dictionary& f) override {
        _rec("herrero_abrir", engine::Array{d, f});
        abiertas.insert(Ventana::HERRERO);
    }
    void herrero_actualizar(const engine::Dictionary& f) override { _rec("herrero_actualizar", f); }
    void herrero_actualizar_herreria(const engine::Dictionary& d) override {
        _rec("herrero_actualizar_herreria", d);
    }
    void herrero_elegir(const engine::Dictionary& obj) override { _rec("herrero_elegir", obj); }
    void herrero_mostrar_resultado(const engine::Dictionary& d,
                                   const engine::Dictionary& obj) override {
        _rec("herrero_mostrar_resultado", engine::Array{d, obj});
    }
    void dialogo_mostrar(const engine::Dictionary& d, const engine::Dictionary& f,
                         const std::string& clase, int64_t nivel_) override {
        abiertas.insert(Ventana::DIALOGO);
        _rec("dialogo_mostrar", engine::Array{d, f, clase, nivel_});
    }
    bool mapa_desde_piedra() const override { return mapa_de_piedra; }
    void mapa_abrir_viaje(bool desde_piedra) override {
        abiertas.insert(Ventana::MAPA);
        // Holds only together with the insertion above: while MAPA is not in `abiertas`, the next
        // toggle or hide of any window clears the flag.
        mapa_de_piedra = desde_piedra;
        _rec("mapa_abrir_viaje", desde_piedra);
    }
    void mapa_refrescar_viaje() override { _rec("mapa_refrescar_viaje", {}); }
    // ---- Windows kept open or shut, each change recorded with the window's name ----
    std::set<Ventana> abiertas;
    bool ventana_visible(Ventana v) const override { return abiertas.count(v) > 0; }
    void ventana_alternar(Ventana v) override {
        _rec("alternar", nombre(v));
        // erase returns the number of elements removed: 1 means the window was open and is now
        // shut, 0 that it was shut and must be inserted.
        if (!abiertas.erase(v)) abiertas.insert(v);
        // After mapa_abrir_viaje(true), toggling the inventory keeps the flag, since the map is
        // still open. Toggling the map clears it, and toggling once more reopens the map with the
        // flag still false.
        if (!abiertas.count(Ventana::MAPA)) mapa_de_piedra = false;
    }
    void ventana_ocultar(Ventana v) override {
        // Recorded even when the window was already shut, so this entry does not prove that it was
        // open.
        _rec("ocultar", nombre(v));
        abiertas.erase(v);
        if (!abiertas.count(Ventana::MAPA)) mapa_de_piedra = false;
    }
    // ---- Keyboard, mouse and touch ----
    bool chat_foco = false;
    engine::Vector2 mv{0.0f, 0.0f};
    void minimapa_alternar_grande() override { _rec("alternar_grande", {}); }
    void alternar_menu() override { _rec("alternar_menu", {}); }
    void abrir_chat() override { _rec("abrir_chat", {}); }
    bool chat_con_foco() const override { return chat_foco; }
    engine::Vector2 tactil_mv() const override { return mv; }
    // ---- Combat and progression ----
    struct Numero {
        engine::Vector3 donde;
        std::string texto;
        engine::Color color;
        bool grande;
    };
    std::vector<Numero> numeros;
    // Every notice's colour, in order.
    std::vector<engine::Color> colores_aviso;
    void numero(engine::Vector3 donde, const std::string& texto, engine::Color color,
                bool grande) override {
        _rec("numero", texto);
        // One entry per call, in step with the "numero" entries of the log, which hold just the
        // text.
        numeros.push_back({donde, texto, color, grande});
    }
    void pocion_usada() override { _rec("pocion_usada", {}); }
    void muerte_mostrar(const engine::Dictionary& revive, int64_t oro_) override {
        _rec("muerte_mostrar", engine::Dictionary{{"revive", revive}, {"oro", oro_}});
    }
    void muerte_ocultar() override { _rec("muerte_ocultar", {}); }
    // ---- Frame and camera: NPC windows as the test opens them ----
    // They show as members of `abiertas`; the bank's NPC is in its record.
    int64_t npc_dialogo = 0, npc_herrero = 0, npc_tablon = 0;
    engine::Dictionary banco_registro;
    int64_t dialogo_npc() const override { return npc_dialogo; }
    engine::Dictionary banco_datos() const override { return banco_registro; }
    int64_t herrero_npc() const override { return npc_herrero; }
    int64_t tablon_npc() const override { return npc_tablon; }
    // ---- Development options ----
    void inventario_prueba_ficha() override {
        _rec("inventario_prueba_ficha", {});
        abiertas.insert(Ventana::INVENTARIO);
    }
    void abrir_ajustes() override { _rec("abrir_ajustes", {}); }
    // The buttons a test puts up, by name.
    std::vector<std::string> botones;
    // Only a press that finds its button is logged; a miss returns false. The button stays in
    // `botones` and can be pressed again.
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
    // The inventory window's item cells a test puts up.
    std::vector<CasillaObjeto> casillas;
    std::vector<CasillaObjeto> inventario_casillas() const override { return casillas; }
    // Questions still shown to the accepting option.
    int preguntas = 0;
    // Uses up one question per call: with `preguntas` at 2 it returns true, true, then false with
    // nothing logged. It does not run ultima_si, and preguntar does not raise the count, so the
    // test sets it.
    bool aceptar_pregunta() override {
        if (preguntas <= 0) return false;
        --preguntas;
        _rec("aceptar_pregunta", {});
        return true;
    }

private:
    // The diary must be written first: it copies `arg`, while the line after it moves `arg` away.
    // The diary is not owned and must outlive the last call recorded through it.
    void _rec(const char* op, engine::Variant arg) {
        if (diario) diario->push_back({prefijo + op, arg});
        llamadas.push_back({op, std::move(arg)});
    }
};

// Construction is the base class's own. Apart from the two shakes, the overrides do not call the
// base, so its work for those events does not run.
class PresentacionGrabadora : public tolvane::Presentacion {
public:
    using tolvane::Presentacion::Presentacion;

    std::vector<Llamada> llamadas;
    // The answer montar_mazmorra gives its caller, set by the test beforehand.
    bool enredo = false;

// GRABA(gate) becomes an override gate(const Dictionary&) that logs {"gate", d}. #evento turns the
// method's name into the op, so renaming an event also changes what tests must search for.
// `override` stops the build if the base has no such virtual method.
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
    // The unnamed double and Dictionary are not kept. Each call adds to both lists, so the nth
    // "dibujar_habilidad" entry goes with the nth Dibujo.
    void dibujar_habilidad(int64_t por, const std::string& habilidad, const std::string& forma,
                           double, std::optional<Punto> punto, const engine::Array& golpes,
                           const engine::Dictionary&) override {
        llamadas.push_back({"dibujar_habilidad", habilidad});
        dibujos.push_back({por, habilidad, forma, punto, golpes});
    }
    // The four jump overrides log the op alone, so no pointer to a scene node is held after the
    // call.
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
        // The class name is needed: an unqualified call would come back to this override without
        // end.
        tolvane::Presentacion::temblar(fuerza);
    }
    void temblor_cerca(engine::Vector3 donde, double fuerza) override {
        // The log keeps the strength; the position only goes on to the base.
        llamadas.push_back({"temblor_cerca", fuerza});
        tolvane::Presentacion::temblor_cerca(donde, fuerza);
    }
    // ---- Combat ----
    void estados(tolvane::Entidad*, double alto, const engine::Dictionary& st) override {
        // The entity is left out, so the entry does not tell whose states these are.
        llamadas.push_back({"estados", engine::Dictionary{{"alto", alto}, {"st", st}}});
    }
    bool montar_mazmorra(const engine::Dictionary& z) override {
        llamadas.push_back({"montar_mazmorra", z});
        return enredo;
    }
};

}  // namespace test_support
