// The item card: rich text for the interface's rich-text labels. Every text that comes from the
// server or the catalog is escaped on its way in, so an item named "[b]" shows those characters.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "world/actors/objetos.h"
#include "world/actors/objetos_comun.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Dictionary;
using engine::Variant;
using namespace objetos_datos;

namespace {

// Green marks a set bonus whose piece count is reached and its grey one still to be reached. ROJO
// marks an unmet requirement or a lower stat, GRIS a requirement that raises no objection.
constexpr const char* VERDE_SET = "#5fd35f";
constexpr const char* GRIS_SET = "#7d776c";
constexpr const char* GRIS = "#9aa";
constexpr const char* ROJO = "#f66";

std::string recortar(std::string s) {
    const char* blancos = " \t\r\n";
    // Searching from the end first settles the all-blank case, so the search for the start below
    // cannot fail. Card blocks end in a newline, which this removes when no sale line follows.
    const size_t fin = s.find_last_not_of(blancos);
    if (fin == std::string::npos) return "";
    const size_t inicio = s.find_first_not_of(blancos);
    return s.substr(inicio, fin + 1 - inicio);
}

std::string linea_venta(const Dictionary& obj) {
    const int64_t precio = Objetos::precio_venta(obj);
    // No line at all for a price of 0, which is also what precio_venta gives when the catalog has
    // no usable sale rule.
    if (precio <= 0) return "";
    return engine::vformat(t("[color=#e8c060]Venta: %d oro[/color]"), precio);
}

// A bonus under its count, as a server may key it: the text "2" or the number 2.
const Variant* bono(const Dictionary& bonos, int cuantos) {
    // The text key is tried first, so it wins when a map holds both forms.
    if (const Variant* b = bonos.find(Variant(std::to_string(cuantos)))) return b;
    return bonos.find(Variant(cuantos));
}

std::string nombre_clase(const std::string& clave) {
    for (const auto& [k, nombre] : GameConfig::NOMBRE_CLASE)
        if (clave == k) return t(nombre);
    // A class missing from the table is shown by its key, which is why the caller escapes the
    // joined names.
    return clave;
}

std::string requisitos(const Dictionary& obj, std::string_view clase, int64_t nivel) {
    std::string out;
    const int64_t requerido = Objetos::nivel_requerido(obj);
    if (requerido > 1) {
        // A player level of 0 or less means it is not known, and nothing is marked as unmet. For a
        // requirement of 8, level 5 shows red, while 8 and 0 show grey.
        const bool falta = nivel > 0 && nivel < requerido;
        out += engine::vformat(t("[color=%s]Requiere nivel %d[/color]\n"), falta ? ROJO : GRIS,
                               requerido);
    }
    const Array clases = lista(Objetos::base(obj), "clases");
    if (!clases.empty()) {
        // An empty class likewise counts as allowed, and a base without a class list gets no class
        // line.
        const bool puede = clase.empty() || clases.has(Variant(clase));
        std::string nombres;
        for (const Variant& c : clases) {
            if (!nombres.empty()) nombres += ", ";
            nombres += nombre_clase(rec::text(c, c.to_string()));
        }
        out += engine::vformat(t("[color=%s]Clase: %s[/color]\n"), puede ? GRIS : ROJO,
                               escapar(nombres));
    }
    return out;
}

// Stackable items show the count held and a usage line in place of level, stats and comparison. A
// base key in neither the usage table nor the potion case gets just the heading and the sale line.
std::string cuerpo_apilable(const Dictionary& obj) {
    const std::string clave = rec::text(obj, "base");
    std::string out =
        engine::vformat(t("[color=#c9c2b0]%s · tienes %d[/color]\n"),
                        escapar(etiqueta_ranura(Objetos::ranura(obj))), rec::integer(obj, "n", 1));
    for (const auto& [k, uso] : Objetos::USO_MATERIAL)
        if (k == clave) out += engine::vformat("[color=#ffffff]%s[/color]\n", t(std::string(uso)));
    if (clave == "pocion_vida") {
        out += t("[font_size=16][color=#ffffff]Restaura el 45 % de la vida[/color][/font_size]\n");
        out += t("[color=#9aa]Recarga 12 s[/color]\n");
    }
    return recortar(out + linea_venta(obj));
}

}  // namespace

std::string Objetos::texto_set(const Dictionary& obj) {
    const std::string clave = rec::text(obj, "set");
    if (clave.empty()) return "";
    const Variant* set = mapa(catalogo(), "sets").find(Variant(clave));
    if (!set || !set->is_dictionary()) return "";
    const Dictionary s = set->to_dictionary();
    // The count comes from the table the inventory fills, not from this item, so a set with no
    // entry there shows 0 and its bonuses stay grey.
    const int64_t puestos = rec::integer(sets_puestos(), clave, 0);
    std::string nombre_set = rec::text(s, "nombre");
    if (nombre_set.empty()) nombre_set = clave;
    std::string out = engine::vformat(t("[color=#5fd35f]Set: %s (%d/5)[/color]\n"),
                                      escapar(t(nombre_set)), puestos);
    const Dictionary bonos = mapa(s, "bonos");
    // Bonus values are scaled by the level of the item on this card, not by the levels of the
    // pieces worn.
    const int64_t nivel = rec::integer(obj, "nivel", 1);
    // Asking for the counts 2 to 5 fixes the order of the lines whatever the order of the map, and
    // ignores other keys. With 3 pieces worn, bonuses (2) and (3) are green, (4) and (5) grey.
    for (int cuantos = 2; cuantos <= 5; ++cuantos) {
        const Variant* b = bono(bonos, cuantos);
        if (!b) continue;
        out += engine::vformat("[color=%s](%d) %s[/color]\n",
                               puestos >= cuantos ? VERDE_SET : GRIS_SET, cuantos,
                               escapar(texto_bono_set(rec::map(*b), nivel)));
    }
    return out;
}

std::string Objetos::ficha(const Dictionary& obj, const Dictionary& puesto, std::string_view clase,
                           int64_t nivel) {
    // The colour goes in unescaped because hex6 can only yield hex digits; name and type may hold
    // outside text and are escaped.
    return engine::vformat("[b][color=#%s]%s[/color][/b]\n[color=#9aa]%s[/color]\n",
                           hex6(color(obj)), escapar(nombre(obj)), escapar(tipo(obj))) +
           cuerpo_ficha(obj, puesto, clase, nivel);
}

std::string Objetos::cuerpo_ficha(const Dictionary& obj, const Dictionary& puesto,
                                  std::string_view clase, int64_t nivel) {
    const Variant apilable = base(obj).get("apilable", false);
    // Only a true boolean makes an item stackable; a number or a text under this key does not.
    if (apilable.is_bool() && apilable.to_bool()) return cuerpo_apilable(obj);

    std::string out = engine::vformat(t("[color=#c9c2b0]Objeto de nivel %d[/color]\n"),
                                      rec::integer(obj, "nivel", 1));
    const Dictionary stats = mapa(obj, "stats");
    const Dictionary otros = mapa(puesto, "stats");
    const Array especiales = lista(catalogo(), "special");
    // The first stat the map yields is taken as the main one and drawn larger, so the iteration
    // order of stats decides which it is.
    bool principal = true;
    for (const auto& [k, v] : stats) {
        const std::string clave = k.to_string();
        const double valor = rec::real(v);
        const std::string linea = escapar(texto_atributo(clave, valor));
        if (principal)
            out += engine::vformat("[font_size=16][color=#ffffff]%s[/color][/font_size]", linea);
        else
            out += engine::vformat("[color=%s]%s[/color]",
                                   especiales.has(Variant(clave)) ? "#ffc861" : "#8fb8ff", linea);
        principal = false;
        if (!puesto.empty()) {
            // A stat the worn item lacks counts as 0 there, so its whole value shows as gain. With
            // 12 against 9.6 the difference 2.4 prints as (+2) in green. Below 0.5 it would round
            // to 0, so no note is added; NaN fails the test too. A negative number brings its own
            // sign, so only the plus is written.
            const double d = valor - rec::real(otros, clave, 0.0);
            if (std::abs(d) >= 0.5 && std::abs(d) < 9.0e15)
                out += engine::vformat("  [color=%s](%s%d)[/color]", d > 0 ? "#6f6" : ROJO,
                                       d > 0 ? "+" : "", int64_t(std::llround(d)));
        }
        out += "\n";
    }
    // The loop above saw only the new item's stats; this one adds those that just the worn item
    // has, which would be lost by swapping.
    for (const auto& [k, v] : otros) {
        if (stats.has(k)) continue;
        out += engine::vformat(t("[color=#f66]%s (lo pierdes)[/color]\n"),
                               escapar(texto_atributo(k.to_string(), rec::real(v))));
    }
    // Each optional block brings its own leading newline, so an empty one leaves no blank gap in
    // the card.
    if (const std::string bloque = texto_set(obj); !bloque.empty()) out += "\n" + bloque;
    if (const std::string req = requisitos(obj, clase, nivel); !req.empty()) out += "\n" + req;
    return recortar(out + linea_venta(obj));
}

}  // namespace tolvane
