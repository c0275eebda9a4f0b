/*
 * Joins several short creature lists into one table at compile time and answers lookups by key in
 * it and in the header's other tables. Creatures with their own animation library are given as
 * whole rows; the rest are grouped by attack clip, and small lists then fill in their remaining
 * columns by key. Static assertions check counts, unique keys and names that must exist elsewhere,
 * so an edit to a list often needs its count changed too. At run time the lookups are plain linear
 * searches, and a key that is not found gives a fallback value and no error.
 */
#include "world/actors/cuerpo_tablas.h"

#include <algorithm>

namespace tolvane {

namespace {

using Criatura = CuerpoTablas::Criatura;
using Boca = CuerpoTablas::Boca;
using Par = CuerpoTablas::Par;

// Own-library creatures: they die with "morir", are turned half a turn and play their own clips.
constexpr Criatura propia(std::string_view clave, double alto, double flota,
                          std::string_view ataque, double andar, double correr,
                          std::span<const Par> clips = {}) {
    // Fields not named here keep the defaults of Criatura. Without clips the span is empty, and
    // clip_criatura then returns its caller's default.
    return {.clave = clave,
            .alto = alto,
            .flota = flota,
            .ataque = ataque,
            .muerte = "morir",
            .propia = true,
            .zancada_andar = andar,
            .zancada_correr = correr,
            .clips = clips,
            .gira = true};
}

// Takes the row by value and returns the changed copy, so it can wrap a propia call inside the
// constant list.
constexpr Criatura con_boca(Criatura c, Boca b) {
    c.boca = b;
    return c;
}

// Nests with con_boca: the dragon_marino row passes through both and ends with a mouth and a blend
// of 0.8.
constexpr Criatura con_mezcla(Criatura c, double mezcla) {
    c.mezcla_marcha = mezcla;
    return c;
}

namespace d = cuerpo_datos;

// The numbers after the key are height and hover height, and those after the attack clip are the
// walking and running strides. The lobo row is 1.4 high, stands on the ground and has strides of
// 1.15 and 3.9. Rows that hover all use 1.5 and 3.5.
constexpr auto PROPIAS = std::to_array<Criatura>({
    propia("grifo", 2.0, 1.3, "mordisco", 1.5, 3.5),
    propia("hada", 1.5, 0.7, "magia_ataque", 1.5, 3.5),
    propia("pantera_vacio", 1.8, 0.0, "mordisco", 0.83, 2.81),
    propia("sabueso_vacio", 1.6, 0.0, "mordisco", 1.0, 3.4),
    propia("espiritu_fuego", 1.6, 1.0, "mordisco", 1.5, 3.5),
    propia("dragon_ceniza", 3.6, 1.6, "mordisco", 1.5, 3.5),
    propia("leopardo_nieves", 1.5, 0.0, "mordisco", 0.95, 3.24),
    propia("draco_escarcha", 2.0, 1.4, "mordisco", 1.5, 3.5),
    propia("pantera_cuarzo", 1.6, 0.0, "mordisco", 0.97, 3.3),
    propia("rinoceronte_cobre", 2.6, 0.0, "mordisco", 0.85, 2.9),
    propia("gorila_cuarzo", 2.3, 0.0, "mordisco", 0.79, 2.68),
    propia("ciempies_vetas", 2.4, 0.0, "mordisco", 1.0, 3.0),
    propia("lobo", 1.4, 0.0, "mordisco", 1.15, 3.9),
    propia("tejedora", 3.2, 0.0, "tajo", 0.64, 1.45, d::CLIPS_TEJEDORA),
    propia("lobo_cristal", 1.5, 0.0, "mordisco", 1.18, 4.03),
    propia("arana_mecanica", 2.0, 0.0, "garras", 1.05, 2.36),
    con_boca(propia("mecha_artillero", 2.6, 0.0, "disparo", 0.38, 0.75, d::CLIPS_MECHA),
             {"Bone_003", 0.056, 0.617, 0.433}),
    con_mezcla(
        con_boca(propia("dragon_marino", 3.4, 0.0, "zarpazo", 0.54, 2.05, d::CLIPS_DRAGON_MARINO),
                 {"Bone_053", -0.002, 0.162, -0.079}),
        0.8),
    propia("felino_marea", 1.5, 0.0, "mordisco", 1.2, 4.07),
    propia("cocodrilo", 1.3, 0.0, "mordisco", 0.93, 3.16),
    propia("mosquito", 1.5, 1.0, "mordisco", 1.5, 3.5),
    propia("bestia_raiz", 2.2, 0.0, "mordisco", 1.0, 3.4),
    propia("acorazado_vacio", 2.0, 0.0, "mordisco", 1.27, 4.33),
    propia("medusa_vacio", 2.2, 0.9, "latigazo", 1.5, 3.5),
    propia("reptil_prisma", 1.9, 0.0, "mordisco", 0.77, 2.63),
    propia("ciervo_mana", 2.1, 0.0, "mordisco", 0.93, 3.16),
    propia("murcielago", 1.6, 1.2, "mordisco", 1.5, 3.5),
    propia("avispa", 1.8, 0.9, "aguijon", 1.5, 3.5, d::CLIPS_AVISPA),
});

// The other creatures by attack clip: key and height; they stand on the ground unless FLOTA
// says otherwise.
struct Otra {
    std::string_view clave;
    double alto;
};
// The span only views its rows, so the arrays it refers to must stay at namespace scope, where
// they last as long as the program.
struct GrupoOtras {
    std::string_view ataque;
    std::span<const Otra> filas;
};
constexpr auto PUNETAZO = std::to_array<Otra>({
    {"zombi", 1.8},
    {"trol", 2.5},
    {"golem", 2.8},
    {"coloso_vacio", 3.4},
    {"buzo_oxidado", 2.4},
    {"golem_runico", 2.8},
    {"mutante", 2.3},
    {"gorila_cristal", 2.6},
    {"aberracion", 2.6},
    {"titan_neo", 4.2},
    {"centinela_minas", 2.6},
    {"subgeneral_vacio", 3.2},
    {"golem_lava", 3.0},
    {"coloso_glaciar", 2.8},
    {"yeti_montes", 2.6},
});
constexpr auto GOLPE_HORIZONTAL = std::to_array<Otra>({
    {"esqueleto", 1.85},
    {"caballero_oxido", 2.0},
    {"espectro", 3.0},
    {"rana_arponera", 1.35},
    {"seta_andante", 2.2},
    {"acechador_neo", 2.1},
    {"asesina_red", 2.0},
    {"acechador_cuarzo", 2.1},
    {"espectro_alado", 2.2},
    {"raptor_vacio", 2.3},
    {"draco_vacio", 2.4},
    {"demonio_alado", 2.6},
    {"demonio_ceniza", 2.3},
    {"wendigo_escarcha", 2.4},
});
constexpr auto GOLPE_ABAJO = std::to_array<Otra>({
    {"gargola", 2.1},
    {"devastador", 3.0},
    {"automata", 2.1},
    {"golem_escarcha", 2.9},
    {"cangrejo_bruto", 2.3},
    {"centinela_rojo", 3.2},
    {"baluarte", 3.0},
    {"caballero_amatista", 3.4},
    {"gargola_vacio", 2.4},
    {"ent_calcinado", 2.6},
    {"minotauro_lava", 2.8},
});
constexpr auto MAGIA_LANZAR = std::to_array<Otra>({
    {"goblin_ingeniero", 1.25},
    {"chaman_runico", 2.0},
    {"duende_vacio", 1.6},
    {"valquiria_cuarzo", 2.2},
    {"liche_vacio", 2.2},
    {"arpia_ceniza", 2.0},
    {"archidemonio_ceniza", 3.6},
});
constexpr auto MAGIA_ATAQUE = std::to_array<Otra>({
    {"hechicera_velada", 1.95},
    {"espectro_runico", 2.2},
    {"eco_red", 2.1},
    {"hechicera_amatista", 2.0},
    {"hechicera_vacio", 2.0},
    {"reina_selva", 3.3},
});
constexpr auto CONJURO = std::to_array<Otra>({
    {"chaman", 1.95},
    {"bruja", 2.1},
    {"driada", 2.1},
    {"triton", 2.0},
    {"druida_arbol", 2.3},
});
constexpr auto COMBO_ESPADA = std::to_array<Otra>({
    {"caballero_oscuro", 2.4},
    {"guardia_neo", 2.3},
    {"heraldo", 3.8},
    {"soldado_heraldo", 2.1},
    {"lancero_glaciar", 3.4},
});
constexpr auto COMBO_MAZA = std::to_array<Otra>({{"ogro", 2.6}, {"coloso_runico", 3.6}});
constexpr auto ANTORCHA = std::to_array<Otra>({{"goblin", 1.15}, {"necrofago", 1.75}});
constexpr auto SENALAR = std::to_array<Otra>({{"tirador_mecanico", 2.0}});
// The height of orbe_grieta, times the scale, goes to _orbe_grieta and not to a model file.
constexpr auto GOLPE = std::to_array<Otra>({
    {"pilar_forja", 4.0},
    {"espejo_vidrio", 4.1},
    {"flor_vital", 2.6},
    {"sello_vacio", 5.5},
    {"orbe_grieta", 2.4},
    {"dron", 1.2},
    {"cangrejo", 1.2},
    {"segadora", 1.7},
});
constexpr auto AGUIJONAZO = std::to_array<Otra>({{"avispon", 1.1}});
constexpr auto MORDISCO = std::to_array<Otra>({{"sierpe", 2.6}});

// This is where a list gets its clip; the name of the array has no effect. A new list must be
// added here, or its creatures do not reach the table.
constexpr auto OTRAS = std::to_array<GrupoOtras>({
    {"punetazo", PUNETAZO},
    {"golpe_horizontal", GOLPE_HORIZONTAL},
    {"golpe_abajo", GOLPE_ABAJO},
    {"magia_lanzar", MAGIA_LANZAR},
    {"magia_ataque", MAGIA_ATAQUE},
    {"conjuro", CONJURO},
    {"combo_espada", COMBO_ESPADA},
    {"combo_maza", COMBO_MAZA},
    {"antorcha", ANTORCHA},
    {"senalar", SENALAR},
    {"golpe", GOLPE},
    {"aguijonazo", AGUIJONAZO},
    {"mordisco", MORDISCO},
});

// Only for creatures outside PROPIAS, which carry the value in their row. An own-library key, a
// repeated key or a height of zero would make the count asserted below differ from this list's
// size.
constexpr auto FLOTA = std::to_array<std::pair<std::string_view, double>>({
    {"espectro_runico", 0.5},
    {"mutante", 0.6},
    {"eco_red", 0.5},
    {"orbe_grieta", 0.9},
    {"valquiria_cuarzo", 0.5},
    {"espectro_alado", 0.6},
    {"liche_vacio", 0.3},
    {"arpia_ceniza", 0.6},
    {"archidemonio_ceniza", 0.35},
    {"reina_selva", 0.6},
    {"dron", 0.9},
    {"cangrejo", 0.25},
    {"avispon", 1.1},
    {"segadora", 0.35},
    {"sierpe", 0.6},
});
// The boss-sized creatures.
constexpr auto MUERTE_JEFE = std::to_array<std::string_view>({
    "caballero_oscuro",
    "devastador",
    "coloso_runico",
    "coloso_vacio",
    "espectro",
    "golem_escarcha",
    "golem_runico",
    "centinela_rojo",
    "gorila_cristal",
    "baluarte",
    "titan_neo",
    "caballero_amatista",
    "heraldo",
    "subgeneral_vacio",
    "archidemonio_ceniza",
    "lancero_glaciar",
    "reina_selva",
});
// Creatures without a rest clip in their row get "reposo" from preparar_monstruo.
constexpr auto REPOSO_MAGIA = std::to_array<std::string_view>({
    "bruja",
    "driada",
    "hechicera_velada",
    "triton",
    "chaman_runico",
    "espectro_runico",
    "druida_arbol",
    "eco_red",
    "duende_vacio",
    "hechicera_amatista",
    "valquiria_cuarzo",
    "hechicera_vacio",
    "liche_vacio",
    "arpia_ceniza",
    "archidemonio_ceniza",
    "reina_selva",
});
// "orbe_grieta" is the procedural rift orb, not a model file.
constexpr auto ESTATICO = std::to_array<std::string_view>({
    "pilar_forja",
    "espejo_vidrio",
    "flor_vital",
    "sello_vacio",
    "orbe_grieta",
});
// A bone name and an offset from it. preparar_monstruo looks the bone up in the loaded skeleton,
// so the name must match the model's.
constexpr auto BOCAS = std::to_array<std::pair<std::string_view, Boca>>({
    {"goblin_ingeniero", {"mixamorig_RightHand", 0.011, 0.295, -0.044}},
    {"tirador_mecanico", {"mixamorig_RightHand", -0.039, 0.606, -0.082}},
    {"hechicera_velada", {"mixamorig_LeftHand", 0.023, 0.372, -0.002}},
});

// Its result is part of an array size in construir, so it has to be computable at compile time.
constexpr size_t contar_otras() {
    size_t n = 0;
    for (const auto& g : OTRAS) n += g.filas.size();
    return n;
}

// Returns a reference into the table being built, so the caller writes the column in place.
template <size_t N>
constexpr Criatura& fila(std::array<Criatura, N>& t, std::string_view clave) {
    for (auto& c : t)
        if (c.clave == clave) return c;
    throw "una columna nombra una criatura sin fila";  // a compile error in constant evaluation
}

// The rows must all be in before any column is written, because fila finds them by key. The row of
// caballero_oscuro, for example, starts with the height 2.4 and the clip combo_espada, then gets
// the death morir_jefe and the rest reposo_espada.
consteval auto construir() {
    // Sized to the exact sum, 28 + 78 = 106, so the two loops that fill it leave no blank row.
    std::array<Criatura, PROPIAS.size() + contar_otras()> t{};
    size_t i = 0;
    for (const auto& c : PROPIAS) t[i++] = c;
    // The clip comes from the group and the rest from the entry; fields not named keep the
    // defaults of Criatura.
    for (const auto& g : OTRAS)
        for (const auto& o : g.filas)
            t[i++] = {.clave = o.clave, .alto = o.alto, .flota = 0.0, .ataque = g.ataque};
    for (const auto& [k, f] : FLOTA) fila(t, k).flota = f;
    for (auto k : MUERTE_JEFE) fila(t, k).muerte = "morir_jefe";
    fila(t, "caballero_oscuro").reposo = "reposo_espada";
    // Runs after the single assignment above, so a key present in both would end with the magic
    // rest.
    for (auto k : REPOSO_MAGIA) fila(t, k).reposo = "magia_reposo";
    for (auto k : ESTATICO) fila(t, k).estatico = true;
    // Makes preparar_monstruo give this model the half turn even when it is not humanoid.
    fila(t, "dron").gira = true;
    fila(t, "heraldo").arma = "espada_heraldo";
    for (const auto& [k, b] : BOCAS) fila(t, k).boca = b;
    return t;
}

constexpr auto TABLA = construir();

template <typename T, typename F>
constexpr size_t cuantas(const T& t, F f) {
    return size_t(std::count_if(t.begin(), t.end(), f));
}

template <typename T, typename K>
constexpr bool claves_unicas(const T& t, K clave) {
    // Compares each pair once, 5565 pairs for 106 rows, which costs nothing at run time.
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = i + 1; j < t.size(); ++j)
            if (clave(t[i]) == clave(t[j])) return false;
    return true;
}

// Adding or removing a creature means changing the total here and one of the two parts in the next
// line.
static_assert(TABLA.size() == 106);
static_assert(PROPIAS.size() == 28 && contar_otras() == 78);
// criatura returns the first match, so a second row with the same key could not be reached.
static_assert(claves_unicas(TABLA, [](const Criatura& c) { return c.clave; }));
// Counts rows and not list entries, so a name repeated in MUERTE_JEFE would not raise the number.
static_assert(cuantas(TABLA, [](const Criatura& c) { return c.muerte == "morir_jefe"; }) == 17);
static_assert(cuantas(TABLA, [](const Criatura& c) { return c.reposo == "magia_reposo"; }) == 16);
static_assert(cuantas(TABLA, [](const Criatura& c) { return !c.propia && c.flota > 0.0; }) ==
              FLOTA.size());

constexpr size_t contar_habilidades() {
    size_t n = 0;
    for (const auto& g : CuerpoTablas::CLIP_HABILIDAD) n += g.habilidades.size();
    return n;
}
// Flattens all groups into one array to find an ability listed twice, within a group or across
// two. clip_habilidad stops at the first group that has it, so the later entry would have no
// effect.
consteval bool habilidades_unicas() {
    std::array<std::string_view, contar_habilidades()> todas{};
    size_t i = 0;
    for (const auto& g : CuerpoTablas::CLIP_HABILIDAD)
        for (auto h : g.habilidades) todas[i++] = h;
    return claves_unicas(todas, [](std::string_view s) { return s; });
}
// A new ability or clip group has to be counted here as well.
static_assert(CuerpoTablas::CLIP_HABILIDAD.size() == 14 && contar_habilidades() == 189);
static_assert(habilidades_unicas());
static_assert(CuerpoTablas::BUCLE.size() == 16);

// Every set a weapon or a class names has its renames.
template <typename T>
constexpr bool juegos_conocidos(const T& tabla) {
    // en_juego returns the clip unchanged for a set it does not know, so a misspelt set name would
    // pass unnoticed at run time; this check stops the build instead.
    for (const auto& [k, juego] : tabla) {
        bool hay = false;
        for (const auto& j : CuerpoTablas::EN_JUEGO) hay = hay || j.nombre == juego;
        if (!hay) return false;
    }
    return true;
}
static_assert(juegos_conocidos(CuerpoTablas::JUEGO_ARMA) &&
              juegos_conocidos(CuerpoTablas::JUEGO_CLASE));

template <typename T>
std::string_view buscar(const T& tabla, std::string_view clave, std::string_view defecto) {
    // The first match wins. The result views either the table's text or the caller's default, so a
    // default built on the fly must outlive the use of the result.
    for (const auto& [k, v] : tabla)
        if (k == clave) return v;
    return defecto;
}

template <typename T>
bool contiene(const T& lista, std::string_view clave) {
    return std::find(lista.begin(), lista.end(), clave) != lista.end();
}

}  // namespace

// A view of TABLA, which lasts as long as the program, so references to its rows stay valid after
// a lookup.
const std::span<const Criatura> CuerpoTablas::CRIATURA = TABLA;

std::string_view CuerpoTablas::archivo_clase(std::string_view clase) {
    return buscar(ARCHIVO_CLASE, clase, ARCHIVO_DEFECTO);
}

// Joins the class's file name and a suffix. Only 1 selects "_m"; any other number, 0 or negative
// included, gives "_h".
std::string CuerpoTablas::modelo_jugador(std::string_view clase, int64_t genero) {
    std::string clave(archivo_clase(clase));
    clave += genero == 1 ? "_m" : "_h";
    return clave;
}

// Only joins the strings: whether the file exists is not checked here.
std::string CuerpoTablas::archivo_modelo_jugador(std::string_view modelo) {
    std::string ruta(CARPETA_JUGADORES);
    ruta += modelo;
    ruta += ".glb";
    return ruta;
}

bool CuerpoTablas::capa_propia(std::string_view modelo) {
    return contiene(CAPA_PROPIA, modelo);
}

std::string_view CuerpoTablas::ataque_clase(std::string_view clase) {
    return buscar(ATAQUE_CLASE, clase, ATAQUE_DEFECTO);
}

// Searches group by group and returns the clip of the first one that lists the ability.
std::string_view CuerpoTablas::clip_habilidad(std::string_view habilidad,
                                              std::string_view defecto) {
    for (const auto& g : CLIP_HABILIDAD)
        if (contiene(g.habilidades, habilidad)) return g.clip;
    return defecto;
}

std::string_view CuerpoTablas::juego_arma(std::string_view visual, std::string_view defecto) {
    return buscar(JUEGO_ARMA, visual, defecto);
}

std::string_view CuerpoTablas::juego_clase(std::string_view clase, std::string_view defecto) {
    return buscar(JUEGO_CLASE, clase, defecto);
}

// The weapon decides first. Its fallback is the set of the class, which in turn falls back to the
// default of juego_clase.
std::string_view CuerpoTablas::juego_de(std::string_view visual, std::string_view clase) {
    return juego_arma(visual, juego_clase(clase));
}

// Falls through twice: an unknown set, or a known set that does not rename this clip, gives back
// the clip passed in. The result may therefore view the caller's own string and must not outlive
// it.
std::string_view CuerpoTablas::en_juego(std::string_view juego, std::string_view clip) {
    for (const auto& j : EN_JUEGO)
        if (j.nombre == juego) return buscar(j.clips, clip, clip);
    return clip;
}

bool CuerpoTablas::suelto_en(std::string_view clip) {
    return contiene(SUELTO_EN, clip);
}

bool CuerpoTablas::bucle(std::string_view clip) {
    return contiene(BUCLE, clip);
}

// Unlike the text lookups there is no default here: an unknown style gives nullptr, which the
// caller has to test.
const CuerpoTablas::Salto* CuerpoTablas::clip_salto(std::string_view estilo) {
    for (const auto& s : CLIP_SALTO)
        if (s.estilo == estilo) return &s;
    return nullptr;
}

// The value is for the unscaled model; preparar_jugador multiplies it by the model's scale.
double CuerpoTablas::zancada_correr(std::string_view modelo, double defecto) {
    for (const auto& [k, v] : ZANCADA_CORRER)
        if (k == modelo) return v;
    return defecto;
}

// Always refers to a row, so callers need no null test; an unknown key gets CRIATURA_DEFECTO, and
// preparar_monstruo carries on with its values.
const CuerpoTablas::Criatura& CuerpoTablas::criatura(std::string_view modelo) {
    for (const auto& c : CRIATURA)
        if (c.clave == modelo) return c;
    return CRIATURA_DEFECTO;
}

// The library is named after the creature's key: lobo gives lobo.res in the animations folder. An
// empty string means that the creature has no library of its own.
std::string CuerpoTablas::biblioteca(const Criatura& c) {
    if (!c.propia) return {};
    std::string ruta(CARPETA_ANIMACIONES);
    ruta += c.clave;
    ruta += ".res";
    return ruta;
}

// Looks only in this creature's own clips, so the same ability can play a different clip on
// another creature.
std::string_view CuerpoTablas::clip_criatura(const Criatura& c, std::string_view habilidad,
                                             std::string_view defecto) {
    return buscar(c.clips, habilidad, defecto);
}

}  // namespace tolvane
