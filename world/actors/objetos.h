#pragma once
// Objetos: the one place that turns an `item` record into what the user sees (name, rarity word
// and colour, slot, icon, price, required level, the rich-text card) and into what the client
// sends for it. Stateless operations over the current zone record's `catalog`; the only shared
// state is the worn-set counts and the icon cache. A malformed catalog gives the defaults (and
// one warning per kind of fault), never a failure.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "engine/gfx/texture.h"

namespace tolvane {

class Objetos {
public:
    using Par = std::pair<std::string_view, std::string_view>;

    static constexpr const char* CARPETA_ICONOS = "res://iconos/objetos/";
    // Slots whose icons may be drawn per class ("clases/<slot>_<class>_<n>.png").
    static constexpr auto RANURAS_DIBUJADAS =
        std::to_array<std::string_view>({"cabeza", "pecho", "manos", "pies", "amuleto"});
    // Rarity words of icon file names, by grade 0 to 4.
    static constexpr auto PALABRA_RAREZA =
        std::to_array<std::string_view>({"comun", "poco_comun", "raro", "epico", "legendario"});
    static constexpr int RAREZA_MAX = int(PALABRA_RAREZA.size()) - 1;

    // Slot or item-type key → label, shown through t.
    static constexpr auto NOMBRE_RANURA = std::to_array<Par>({
        {"arma", "Arma"},
        {"cabeza", "Cabeza"},
        {"pecho", "Pecho"},
        {"espalda", "Espalda"},
        {"manos", "Manos"},
        {"pies", "Pies"},
        {"amuleto", "Amuleto"},
        {"anillo", "Anillo"},
        {"anillo1", "Anillo"},
        {"anillo2", "Anillo"},
        {"cinturon", "Cinturón"},
        {"consumible", "Consumible"},
        {"mena", "Mineral sin refinar"},
        {"material", "Material refinado"},
        {"esencia", "Esencia"},
    });
    // Base key → the usage line of a stackable item, shown through t.
    static constexpr auto USO_MATERIAL = std::to_array<Par>({
        {"llave_cofre", "Abre un cofre (se gasta al abrirlo). La vende la comerciante."},
        {"chatarra_oxidada",
         "Se refina en el herrero: da Chatarra (objetos de nivel 1-9) y, a veces, esencias."},
        {"mena_hierro",
         "Se refina en el herrero: da Hierro templado (objetos de nivel 10-19) y, a veces, "
         "esencias."},
        {"mena_runica",
         "Se refina en el herrero: da Acero rúnico (objetos de nivel 20-30) y, a veces, "
         "esencias."},
        {"chatarra", "Para mejorar la rareza de objetos de nivel 1-9 en el herrero."},
        {"hierro_templado", "Para mejorar la rareza de objetos de nivel 10-19 en el herrero."},
        {"acero_runico", "Para mejorar la rareza de objetos de nivel 20-30 en el herrero."},
        {"esencia_poco_comun", "Para subir un objeto a Poco común en el herrero."},
        {"esencia_rara", "Para subir un objeto a Raro en el herrero."},
        {"esencia_epica", "Para subir un objeto a Épico en el herrero."},
        {"esencia_legendaria", "Para subir un objeto a Legendario en el herrero."},
    });

    // The `catalog` map of the current zone record; empty when there is none.
    static engine::Dictionary catalogo();

    // ["anillo1", "anillo2"] for "anillo"; otherwise the type alone.
    static std::vector<std::string> ranuras_de(std::string_view tipo);
    // The slot equipping obj fills: the first free one of its type, else the first.
    static std::string destino(const engine::Dictionary& obj, const engine::Dictionary& equip);
    static engine::Dictionary base(const engine::Dictionary& obj);
    static std::string ranura(const engine::Dictionary& obj);

    // Plain texts (not markup): the card escapes them.
    static std::string nombre(const engine::Dictionary& obj);
    static engine::Color color(const engine::Dictionary& obj);
    static std::string nombre_rareza(const engine::Dictionary& obj);
    static std::string tipo(const engine::Dictionary& obj);
    // [visual, rarity]: one slot's entry of the equipment visual record.
    static engine::Array visual(const engine::Dictionary& obj);
    static std::string texto_atributo(std::string_view clave, double valor);
    static std::string texto_efecto(std::string_view clave);
    static std::string texto_bono_set(const engine::Dictionary& b, int64_t nivel);

    // Rich text.
    static std::string texto_set(const engine::Dictionary& obj);
    static std::string ficha(const engine::Dictionary& obj, const engine::Dictionary& puesto,
                             std::string_view clase, int64_t nivel);
    static std::string cuerpo_ficha(const engine::Dictionary& obj, const engine::Dictionary& puesto,
                                    std::string_view clase, int64_t nivel);

    // Null when no file fits. Cached by base, grade and the player's class, none included.
    static engine::TextureRef icono(const engine::Dictionary& obj);
    // The file icono loads for obj and a class ("" when none fits); nothing is cached.
    static std::string ruta_icono(const engine::Dictionary& obj, std::string_view clase);
    // Which of n class icon files (1-based) a rarity grade shows.
    static int numero_icono_clase(int archivos, int grado);

    // Gold for the whole stack.
    static int64_t precio_venta(const engine::Dictionary& obj);
    static int64_t nivel_requerido(const engine::Dictionary& obj);

    static bool usable(const engine::Dictionary& obj);
    // Sends `potion` for a health potion; false (nothing sent) for anything else.
    static bool usar(const engine::Dictionary& obj);

    // Set key → pieces of it the player wears; written by the inventory window.
    static engine::Dictionary& sets_puestos();
};

}  // namespace tolvane
