// Entidad: what server events do to an entity (attacks, death and revival, level, title, guild,
// hostility, quest marks, opened chests).
#include <algorithm>

#include "engine/core/log.h"
#include "world/actors/cuerpo.h"
#include "world/actors/entidad.h"

namespace tolvane {

namespace {
constexpr engine::Color COLOR_HOSTIL{1.0f, 0.35f, 0.3f, 1.0f};
constexpr engine::Color COLOR_MARCA{1.0f, 0.85f, 0.2f, 1.0f};
constexpr engine::Color COLOR_MARCA_OTRA{0.5f, 1.0f, 0.5f, 1.0f};
constexpr float OPACIDAD_MUERTO = 0.4f;

// Touches only the alpha of text and outline, so the hue set by marcar_hostil survives death and
// revival. A null label is accepted, since an entity may have no plate.
void opacidad(engine::Label3D* l, float a) {
    if (!l) return;
    l->modulate.a = a;
    l->outline_modulate.a = a;
}
}  // namespace

void Entidad::atacar(std::string_view habilidad, double golpe_en) {
    if (cuerpo) cuerpo->atacar(habilidad, golpe_en);
}

void Entidad::morir() {
    vivo = false;
    hp = 0;
    if (cuerpo) cuerpo->estado("morir");
    opacidad(_placa.get(), OPACIDAD_MUERTO);
}

void Entidad::revivir(int64_t hp_nuevo, int64_t hp_max_nuevo) {
    vivo = true;
    // The two values are limited separately: the maximum stays at 1 or more and hp at 0 or more,
    // so revivir(-5, 0) ends as hp 0 of 1.
    hp_max = std::max<int64_t>(hp_max_nuevo, 1);
    hp = std::max<int64_t>(hp_nuevo, 0);
    if (cuerpo) cuerpo->estado("revivir");
    opacidad(_placa.get(), 1.0f);
}

void Entidad::subir_nivel(int64_t n) {
    nivel = _nivel_valido(n);
    _refrescar_placa();
}

void Entidad::poner_titulo(std::string_view clave_titulo) {
    _titulo = std::string(clave_titulo);
    _refrescar_placa();
}

void Entidad::poner_gremio(std::string_view etiqueta) {
    _gremio = llano(etiqueta);
    _refrescar_placa();
}

void Entidad::marcar_hostil(bool si) {
    engine::Label3D* l = _placa.get();
    if (kind != "player" || !l) return;
    _hostil = si;
    _refrescar_placa();
    const float a = l->modulate.a;  // a dead player's plate stays faded
    // The assignment replaces the whole colour, alpha included. COLOR_HOSTIL has alpha 1, so
    // without the saved value a plate faded to 0.4 by morir would turn opaque.
    l->modulate = si ? COLOR_HOSTIL : _color_propio();
    l->modulate.a = a;
}

void Entidad::marcar(std::string_view texto) {
    engine::Label3D* l = _marca.get();
    if (kind != "npc" || !l) return;
    l->text = std::string(texto);
    // The mark "!" takes COLOR_MARCA and other text takes COLOR_MARCA_OTRA. Empty text gets the
    // second colour too, but the next line hides the label.
    l->modulate = texto == "!" ? COLOR_MARCA : COLOR_MARCA_OTRA;
    l->set_visible(!texto.empty());
}

void Entidad::marcar_abierto(bool animado) {
    abierto = true;
    if (cuerpo) cuerpo->abrir_tapa(animado);
    if (engine::Label3D* l = _placa.get()) l->set_visible(false);
}

}  // namespace tolvane
