// Cuerpo's dressing: the equipment holder, the hands it closes and the weapon's clip set.
#include "engine/3d/skeleton_3d.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/actors/equipo.h"

namespace tolvane {

namespace {

// The visual of the record's weapon pair, empty without one.
std::string visual_arma(const engine::Dictionary& equip) {
    const engine::Variant par = equip.get("arma", engine::Variant());
    const engine::Array* a = par.as_array();
    if (!a || a->size() == 0) return {};
    const std::string* v = (*a)[0].as_string();
    return v ? *v : std::string();
}

}  // namespace

void Cuerpo::_equipar_jugador(std::string_view clase, std::string_view modelo) {
    engine::Skeleton3D* sk = _esqueleto.get();
    if (!sk) return;
    equipo = Equipo::crear(sk);
    if (CuerpoTablas::capa_propia(modelo)) equipo->ocultar.insert("capa");
    equipo->con_escudo = clase == "guardian";
    equipo->con_carcaj = clase == "tirador";
    equipo->con_libro = clase == "clerigo";
}

void Cuerpo::_equipar_herramienta(std::string_view archivo) {
    engine::Skeleton3D* sk = _esqueleto.get();
    if (!sk) return;
    equipo = Equipo::crear(sk);
    equipo->pico(true, archivo);
    cerrar_puno("R", 1.0, 10.0);
}

void Cuerpo::_equipar_arma(std::string_view arma) {
    engine::Skeleton3D* sk = _esqueleto.get();
    if (!sk) return;
    equipo = Equipo::crear(sk);
    engine::Dictionary registro;
    engine::Array par;
    par.push_back(std::string(arma));
    par.push_back(int64_t(4));
    registro["arma"] = par;
    equipo->aplicar(registro);
    cerrar_puno("R", 1.0, Equipo::inclinacion_mixamo(arma));
}

void Cuerpo::vestir(const engine::Dictionary& equip) {
    if (equipo) {
        equipo->aplicar(equip);
        const std::string v = visual_arma(equip);
        const bool arma = !v.empty();
        cerrar_puno("R", arma && v != "arco" && v != "orbe" ? 1.0 : 0.0,
                    Equipo::inclinacion_mixamo(v));
        cerrar_puno("L", equipo->con_escudo || v == "arco" ? 1.0 : 0.0, 0.0);

        const std::string juego =
            tipo == "player" ? std::string(CuerpoTablas::juego_de(v, _clase_jugador)) : "";
        if (juego != _juego) {
            // The new set's clips play at once: the state is entered again.
            _juego = juego;
            const std::string e = _estado.empty() ? std::string("reposo") : _estado;
            _estado.clear();
            estado(e, _velocidad);
        }
    }
    // Newly hung equipment stays without the silhouette.
    _aplicar_silueta();
}

}  // namespace tolvane
