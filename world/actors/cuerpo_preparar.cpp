// Cuerpo's preparations: which model a player, an NPC, a townsperson or a creature loads, how
// tall, and the table values its animation reads.
#include <cmath>

#include "engine/3d/animation_player.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/scenery/efectos.h"

namespace tolvane {

namespace {

using T = CuerpoTablas;

constexpr std::string_view CARPETA_CRIATURAS = "res://criaturas/";

// Model files face +z; a body's forward is -z.
void media_vuelta(engine::Node3D* modelo) {
    if (modelo)
        modelo->set_rotation(glm::angleAxis(float(M_PI), engine::Vector3(0.0f, 1.0f, 0.0f)));
}

std::string ruta_personaje(std::string_view modelo) {
    return CuerpoTablas::archivo_modelo_jugador(modelo);
}

// A body is prepared once; a second preparation would stack a second model on the first.
bool ya_preparado(const Cuerpo& c) {
    if (!c.modelo()) return false;
    engine::log_warning("[Cuerpo] El cuerpo " + engine::escape_controls(c.get_name()) +
                        " ya está preparado; se ignora la segunda preparación.");
    return true;
}

}  // namespace

void Cuerpo::preparar_jugador(std::string_view clase, int64_t genero) {
    if (ya_preparado(*this)) return;
    tipo = "player";
    const std::string modelo = T::modelo_jugador(clase, genero);
    _clase_jugador = std::string(clase);
    _cargar(ruta_personaje(modelo), ALTO_HUMANO);
    _clip_ataque = std::string(_humanoide ? T::ataque_clase(clase) : T::ATAQUE_NO_HUMANOIDE);
    if (_humanoide && clase == "guardian") _clip_reposo = "reposo_espada";
    _zancada_correr = T::zancada_correr(modelo) * _escala_modelo;
    media_vuelta(_modelo);
    _equipar_jugador(clase, modelo);
    estado("reposo");
}

void Cuerpo::preparar_npc(std::string_view modelo, std::string_view anim,
                          std::string_view herramienta) {
    if (ya_preparado(*this)) return;
    tipo = "npc";
    if (!T::bucle(anim)) _bucle_npc = std::string(anim);
    _cargar(ruta_personaje(modelo), ALTO_HUMANO);
    media_vuelta(_modelo);
    if (!herramienta.empty()) _equipar_herramienta(herramienta);
    if (engine::AnimationPlayer* p = reproductor()) {
        const std::string clip = p->has_animation(anim) ? std::string(anim) : "reposo";
        if (p->has_animation(clip)) {
            p->play(clip, 0.2, 1.0);
            // NPCs of one model do not work in step (the effects' generator: tests seed it).
            p->seek(Efectos::_azar().randf() * p->get_current_animation_length());
        }
    }
    // The state machine leaves NPC bodies alone.
    _estado = "fijo";
}

void Cuerpo::preparar_vecino(std::string_view modelo, bool espada) {
    if (ya_preparado(*this)) return;
    tipo = "vecino";
    _cargar(ruta_personaje(modelo), ALTO_HUMANO);
    media_vuelta(_modelo);
    if (espada) _juego = "espada";
    estado("reposo");
}

void Cuerpo::preparar_monstruo(std::string_view modelo, double escala) {
    if (ya_preparado(*this)) return;
    if (!std::isfinite(escala) || escala <= 0.0) {
        engine::log_warning("[Cuerpo] Escala no válida para " + engine::escape_controls(modelo) +
                            "; se usa 1.");
        escala = 1.0;
    }
    tipo = "mob";
    const T::Criatura& fila = T::criatura(modelo);
    _biblioteca_propia = T::biblioteca(fila);
    _cuadrupedo = fila.propia;
    _zancadas[0] = fila.zancada_andar;
    _zancadas[1] = fila.zancada_correr;
    _mezcla_marcha = fila.mezcla_marcha;
    _clips_propios.assign(fila.clips.begin(), fila.clips.end());
    _sin_brazos = fila.sin_brazos;
    _estatico = fila.estatico;
    _boca_hueso = -1;

    if (modelo == "orbe_grieta") {
        // Built in code: no file, no fitting, no player, no contact shadow.
        _orbe_grieta(fila.alto * escala);
    } else {
        std::string ruta(CARPETA_CRIATURAS);
        ruta += modelo;
        ruta += ".glb";
        _cargar(ruta, fila.alto * escala);
    }

    _flota = fila.flota;  // the hover height is not scaled with the body
    _clip_ataque = std::string(fila.ataque);
    _clip_muerte = std::string(fila.muerte);
    _clip_reposo = fila.reposo.empty() ? std::string("reposo") : std::string(fila.reposo);
    if (_humanoide || fila.gira) media_vuelta(_modelo);

    if (!fila.boca.hueso.empty())
        if (engine::Skeleton3D* sk = _esqueleto.get()) {
            _boca_esqueleto = sk;
            _boca_hueso = sk->find_bone(fila.boca.hueso);
            _boca_offset =
                engine::Vector3(float(fila.boca.x), float(fila.boca.y), float(fila.boca.z));
        }
    if (!fila.arma.empty()) _equipar_arma(fila.arma);
    estado("reposo");
}

}  // namespace tolvane
