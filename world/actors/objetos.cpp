/*
 * Resolves an item record against the catalog of the current zone record and yields names,
 * colours, labels, bonus texts, a sale price and the slot to fill. Lookups run from zona through
 * catalogo to the readers mapa and lista, and base then joins the item to its catalog entry. The
 * catalog is fetched again on each query, so a new zone record takes effect without any reset.
 * Data of the wrong shape falls back to a default, mostly with a warning through avisar. What
 * persists between calls is the set of warnings already logged and the worn-set counts.
 */
#include "world/actors/objetos.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>

#include "core/game_client.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/rich_text_label.h"
#include "world/actors/objetos_comun.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Variant;

namespace objetos_datos {

Dictionary zona() {
    Session* s = Session::get();
    return s ? s->zona() : Dictionary();
}

void avisar(const std::string& linea) {
    // Bounded: a hostile catalog cannot grow it without end.
    static std::set<std::string> dichas;
    // The size test comes first, so after 256 distinct lines new warnings are dropped as well as
    // repeated ones.
    if (dichas.size() >= 256 || !dichas.insert(linea).second) return;
    engine::log_warning(linea);
}

namespace {

// The line depends only on the key and the expected kind, so avisar logs a bad key once however
// many items run into it.
void avisar_clave(std::string_view clave, const char* esperado) {
    avisar(engine::vformat("[Objetos] \"%s\" no es %s; se usa el valor por defecto.",
                           engine::escape_controls(clave), esperado));
}

}  // namespace

Dictionary mapa(const Dictionary& d, std::string_view clave) {
    const Variant* v = d.find(Variant(clave));
    // A missing or nil key counts as optional and stays silent; only a value that is present with
    // another kind warns.
    if (!v || v->is_nil()) return Dictionary();
    if (!v->is_dictionary()) avisar_clave(clave, "un mapa");
    return rec::map(*v);
}

Array lista(const Dictionary& d, std::string_view clave) {
    const Variant* v = d.find(Variant(clave));
    if (!v || v->is_nil()) return Array();
    if (!v->is_array()) avisar_clave(clave, "una lista");
    return rec::list(*v);
}

// The floor at 0 lets callers cast the result to size_t as an index. There is no ceiling here:
// entrada_rareza, precio_venta and grado each handle a rarity past their table in their own way.
int64_t rareza(const Dictionary& obj) {
    return std::max<int64_t>(0, rec::integer(obj, "rareza", 0));
}

int grado(const Dictionary& obj) {
    // The minimum is taken in 64 bits before narrowing, so a rarity of 4294967296 gives grade 4
    // instead of wrapping to 0.
    return int(std::min<int64_t>(rareza(obj), Objetos::RAREZA_MAX));
}

std::string escapar(std::string_view texto) {
    return engine::RichTextLabel::escape(texto);
}

std::string etiqueta_ranura(std::string_view tipo) {
    for (const auto& [clave, etiqueta] : Objetos::NOMBRE_RANURA)
        if (clave == tipo) return t(std::string(etiqueta));
    return "";
}

std::string hex6(const Color& c) {
    auto canal = [](float v) {
        // NaN has to be replaced before the clamp, which would let it through to lround. A channel
        // of 0.5 gives 127.5, rounds to 128 and prints as "80".
        return int(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
    };
    return engine::vformat("%02x%02x%02x", canal(c.r), canal(c.g), canal(c.b));
}

}  // namespace objetos_datos

using namespace objetos_datos;

namespace {

// "#" and six hex digits, as the catalog writes rarity colours.
bool color_html(const std::string& texto, Color* out) {
    // Short forms such as "#abc" and colour names are refused, and on false the output colour is
    // left untouched.
    if (texto.size() != 7 || texto[0] != '#') return false;
    for (size_t i = 1; i < texto.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(texto[i]))) return false;
    *out = Color::html(texto.c_str());
    return true;
}

// The catalog's rarity entry of the item, or an empty list past its end.
Array entrada_rareza(const Dictionary& obj) {
    // A rarity past the end of the list gives an empty entry without a warning. An entry with
    // fewer than three elements warns but is still returned, so callers must check the size before
    // they read element 1 (the word) or 2 (the colour).
    const Array rarezas = lista(Objetos::catalogo(), "rarities");
    const int64_t i = rareza(obj);
    if (i >= int64_t(rarezas.size())) return Array();
    const Variant& e = rarezas[size_t(i)];
    if (!e.is_array() || e.to_array().size() < 3)
        avisar(engine::vformat("[Objetos] La rareza %d del catálogo está incompleta.", i));
    return rec::list(e);
}

bool en_lista(const Array& l, std::string_view clave) {
    return l.has(Variant(clave));
}

}  // namespace

Dictionary Objetos::catalogo() {
    return mapa(zona(), "catalog");
}

// The result is never empty; destino relies on that when it takes front().
std::vector<std::string> Objetos::ranuras_de(std::string_view tipo) {
    if (tipo == "anillo") return {"anillo1", "anillo2"};
    return {std::string(tipo)};
}

std::string Objetos::destino(const Dictionary& obj, const Dictionary& equip) {
    const auto ranuras = ranuras_de(ranura(obj));
    for (const std::string& r : ranuras) {
        // A slot counts as free when its key is absent or holds nil. With both rings worn the loop
        // finds none, and the new ring goes to "anillo1".
        const Variant* puesto = equip.find(Variant(r));
        if (!puesto || puesto->is_nil()) return r;
    }
    return ranuras.front();
}

Dictionary Objetos::base(const Dictionary& obj) {
    const std::string clave = rec::text(obj, "base");
    if (clave.empty()) return Dictionary();
    return rec::map(mapa(catalogo(), "bases"), clave);
}

std::string Objetos::ranura(const Dictionary& obj) {
    return rec::text(base(obj), "ranura");
}

// The name is chosen in order: the set template when the item's set is in the catalog, then the
// base's own name, then the bare base key, and "?" when there is no base key either.
std::string Objetos::nombre(const Dictionary& obj) {
    const Dictionary cat = catalogo();
    const std::string clave_base = rec::text(obj, "base");
    const std::string clave_set = rec::text(obj, "set");
    if (!clave_set.empty()) {
        const Variant* set = mapa(cat, "sets").find(Variant(clave_set));
        if (set && set->is_dictionary()) {
            const Dictionary s = set->to_dictionary();
            const std::string pieza =
                t(rec::text(rec::map(mapa(cat, "set_pieces"), clave_base), "pieza"));
            std::string nombre_set = rec::text(s, "nombre");
            if (nombre_set.empty()) nombre_set = clave_set;
            // One pass over the (translated) template: a part that holds "{set}" stays as it is.
            const std::string tpl = t("{pieza} {de} {set}");
            const std::pair<std::string_view, std::string> partes[] = {
                {"{pieza}", pieza}, {"{de}", rec::text(s, "de")}, {"{set}", nombre_set}};
            std::string out;
            // At each position a marker is replaced by its value, or else one byte is copied. With
            // the parts "Casco", "del" and "Lobo" the untranslated template gives "Casco del
            // Lobo". A translation may reorder the markers or leave one out, since each is matched
            // wherever it stands.
            for (size_t i = 0; i < tpl.size();) {
                bool hecho = false;
                for (const auto& [marca, valor] : partes) {
                    if (tpl.compare(i, marca.size(), marca) == 0) {
                        out += valor;
                        i += marca.size();
                        hecho = true;
                        break;
                    }
                }
                if (!hecho) out += tpl[i++];
            }
            return out;
        }
    }
    const std::string propio = rec::text(base(obj), "nombre");
    if (!propio.empty()) return propio;
    return clave_base.empty() ? "?" : clave_base;
}

// The catalog's colour wins if it is well formed; otherwise the glow table answers. That index
// uses grado, not rareza, so it stays within 0 to 4 for any rarity sent.
Color Objetos::color(const Dictionary& obj) {
    const Array e = entrada_rareza(obj);
    Color c;
    if (e.size() > 2) {
        if (color_html(rec::text(e[2]), &c)) return c;
        avisar(engine::vformat("[Objetos] La rareza %d del catálogo no trae un color #rrggbb.",
                               rareza(obj)));
    }
    return BRILLO[size_t(grado(obj))];
}

std::string Objetos::nombre_rareza(const Dictionary& obj) {
    const Array e = entrada_rareza(obj);
    return e.size() > 1 ? rec::text(e[1]) : "";
}

std::string Objetos::tipo(const Dictionary& obj) {
    return engine::vformat("%s · %s", nombre_rareza(obj), etiqueta_ranura(ranura(obj)));
}

Array Objetos::visual(const Dictionary& obj) {
    return Array{rec::text(base(obj), "visual"), grado(obj)};
}

std::string Objetos::texto_atributo(std::string_view clave, double valor) {
    const Dictionary cat = catalogo();
    std::string nombre_attr = rec::text(mapa(cat, "attrs"), clave, clave);
    if (!std::isfinite(valor)) valor = 0.0;
    const double entero = std::round(valor);  // halves away from zero
    std::string numero;
    // Values within 0.05 of a whole number print without a decimal: 12.04 shows as 12, while 12.3
    // keeps its digit. The 9.0e15 bound keeps the cast to int64_t in range; larger values take the
    // %.1f branch.
    if (std::abs(valor - entero) < 0.05 && std::abs(entero) < 9.0e15)
        numero = std::to_string(int64_t(entero));
    else
        numero = engine::vformat("%.1f", valor);
    const char* signo = en_lista(lista(cat, "percent"), clave) ? "%" : "";
    return engine::vformat("+%s%s %s", numero, signo, nombre_attr);
}

std::string Objetos::texto_efecto(std::string_view clave) {
    const Variant* e = mapa(zona(), "effects").find(Variant(clave));
    // An effect the zone record does not describe is shown by its bare key.
    if (!e || !e->is_dictionary()) return std::string(clave);
    const Dictionary d = e->to_dictionary();
    return engine::vformat("%s (%s)", rec::text(d, "nombre", clave), t(rec::text(d, "texto")));
}

// The form of the bonus is picked by the first key present, in the order stat, effect, hit, so a
// record with several shows just the first.
std::string Objetos::texto_bono_set(const Dictionary& b, int64_t nivel) {
    if (b.has("stat")) {
        const Dictionary cat = catalogo();
        const std::string stat = rec::text(b, "stat");
        // Stats listed under "flat" ignore the level; the others grow linearly from level 1. With
        // the default 0.18, level 11 gives 1 + 0.18 * 10 = 2.8, so a base of 5 with n = 1 becomes
        // 14. Levels below 1 count as 1.
        const double crece =
            en_lista(lista(cat, "flat"), stat)
                ? 1.0
                : 1.0 + rec::real(cat, "grow", 0.18) * double(std::max<int64_t>(nivel, 1) - 1);
        const double valor =
            rec::real(mapa(cat, "attr_base"), stat, 0.0) * crece * rec::real(b, "n", 1.0);
        return texto_atributo(stat, valor);
    }
    if (b.has("effect")) return texto_efecto(rec::text(b, "effect"));
    if (b.has("hit")) {
        auto entero = [](double s) {
            // The comparison is false for NaN as well, so NaN and huge durations become 0 and
            // never reach llround.
            return std::abs(s) < 9.0e15 ? int64_t(std::llround(s)) : int64_t(0);
        };
        return engine::vformat(t("Tus golpes ponen %s %d s (cada %d s)"),
                               texto_efecto(rec::text(b, "hit")), entero(rec::real(b, "dura")),
                               entero(rec::real(b, "cd")));
    }
    avisar("[Objetos] Un bono de set del catálogo no es de ninguna forma conocida.");
    return "";
}

// The rule is a list: base price, price per level, multipliers by rarity. A result of 0 means the
// item has no sale price, and the card then leaves the line out.
int64_t Objetos::precio_venta(const Dictionary& obj) {
    const Array venta = lista(catalogo(), "sell");
    if (venta.size() < 3) return 0;
    const Array multiplicadores = rec::list(venta[2]);
    if (multiplicadores.empty()) {
        avisar("[Objetos] La regla de venta del catálogo no trae multiplicadores; no se vende.");
        return 0;
    }
    // A rarity past the list uses the last multiplier.
    const int64_t i = std::min<int64_t>(rareza(obj), int64_t(multiplicadores.size()) - 1);
    const double nivel = double(rec::integer(obj, "nivel", 1));
    // Truncation happens per unit, before the stack is counted. With a rule of 2, 1.5 and
    // multiplier 1.5, a level 5 item gives 9.5 * 1.5 = 14.25, so 14 each and 56 for four, not 57.
    const double unidad = std::trunc((rec::real(venta[0]) + rec::real(venta[1]) * nivel) *
                                     rec::real(multiplicadores[size_t(i)]));
    const double total = unidad * double(rec::integer(obj, "n", 1));
    // Out of int64's range only when the catalog or the record is absurd.
    if (!std::isfinite(total) || std::abs(total) >= 9.0e18) return 0;
    return int64_t(total);
}

int64_t Objetos::nivel_requerido(const Dictionary& obj) {
    const int64_t nivel = rec::integer(obj, "nivel", 1);
    // Two levels of grace, never below 1: level 3 needs 1, level 4 needs 2, level 10 needs 8.
    return nivel <= 3 ? 1 : nivel - 2;
}

bool Objetos::usable(const Dictionary& obj) {
    return rec::text(obj, "base") == "pocion_vida";
}

bool Objetos::usar(const Dictionary& obj) {
    if (!usable(obj)) return false;
    // The message carries no item data. The result tells that the item is of a usable kind, so it
    // is true even when there is no client to send through.
    if (GameClient* c = GameClient::get()) c->send(Protocol::POTION, Dictionary());
    return true;
}

Dictionary& Objetos::sets_puestos() {
    // Built on first use and handed out by reference, so what the writer stores is what texto_set
    // reads for the next card.
    static Dictionary puestos;
    return puestos;
}

}  // namespace tolvane
