// The hub town's own crowd layout: the square, the market street, the roads out to the west,
// east and north and the barracks lane, with its stops, spots, patrols, vendors and groups.
// Kept as a map of the zone-map shape so it goes through the same reader as a map's own.

#include <utility>

#include "world/actors/vecindario.h"

namespace tolvane {

namespace {

using engine::Array;
using engine::Dictionary;

// One row type for three tables: x and z are a position in NODOS and SITIOS but a direction in
// PARADAS.
struct Nodo {
    const char* nombre;
    double x, z;
};
// Names must be unique here, since construir files nodes by name and a repeated one would
// overwrite the earlier position.
constexpr Nodo NODOS[] = {
    {"P0", 0, 19},      {"P1", -8.5, 25},  {"P2", 8.5, 25},  {"P3", -8.5, 39.5}, {"P4", 8.5, 39.5},
    {"PT", -6.4, 14.6}, {"M0", 0, 42.5},   {"M1", -5.5, 46}, {"M2", 6, 46},      {"M3", -5.5, 52.5},
    {"M4", 6, 52.5},    {"M5", -5.5, 59},  {"M6", 6, 59},    {"M7", 0.5, 62.5},  {"WP", -15, 9.5},
    {"W1", -20, 0},     {"W2", -35, 0},    {"W3", -50, 0},   {"W4", -64, 0},     {"EP", 16, 9.5},
    {"E1", 20, 0},      {"E2", 35, 0},     {"E3", 50, 0},    {"E4", 64, 0},      {"NW", -17, -17},
    {"NE1", 14.6, -10}, {"NE", 14.6, -18}, {"N1", 0, -19},   {"N2", 0, -35},     {"N3", 0, -52},
    {"N4", 0, -62},     {"K0", -43, 7},    {"K1", -43, 20},  {"K1b", -40.2, 25}, {"K2", -40.2, 30},
    {"K2b", -40.2, 35}, {"K3", -43, 37.5},
};

// Both ends must be names from NODOS; a wrong one still compiles and is dropped with a warning
// when leer_red runs. Row order sets the order of each node's neighbours in montar.
constexpr std::pair<const char*, const char*> ARISTAS[] = {
    {"P0", "P1"},  {"P0", "P2"},  {"P1", "P3"},  {"P2", "P4"},  {"P3", "M0"},  {"P4", "M0"},
    {"P0", "PT"},  {"PT", "P1"},  {"M0", "M1"},  {"M0", "M2"},  {"M1", "M3"},  {"M2", "M4"},
    {"M3", "M5"},  {"M4", "M6"},  {"M5", "M7"},  {"M6", "M7"},  {"M5", "M6"},  {"PT", "WP"},
    {"WP", "W1"},  {"W1", "W2"},  {"W2", "W3"},  {"W3", "W4"},  {"P0", "EP"},  {"EP", "E1"},
    {"E1", "E2"},  {"E2", "E3"},  {"E3", "E4"},  {"W1", "NW"},  {"NW", "N1"},  {"E1", "NE1"},
    {"NE1", "NE"}, {"NE", "N1"},  {"N1", "N2"},  {"N2", "N3"},  {"N3", "N4"},  {"W3", "K0"},
    {"K0", "K1"},  {"K1", "K1b"}, {"K1b", "K2"}, {"K2", "K2b"}, {"K2b", "K3"},
};
// Guards the number of rows only, not the names; change it along with the table.
static_assert(std::size(ARISTAS) == 41);

// One row per stop, as a second one would replace the direction. M1 at x -5.5 has (-1, 0), towards
// its spots at x -8.5.
constexpr Nodo PARADAS[] = {
    {"P1", 1, 0.6}, {"P2", -1, 0.6}, {"P3", 1, -0.5}, {"P4", -1, -0.5}, {"PT", 0, -1},
    {"M1", -1, 0},  {"M2", 1, 0},    {"M3", -1, 0},   {"M4", 1, 0},     {"M5", -1, 0},
    {"M6", 1, 0},   {"M7", 0, 1},    {"W2", 0, -1},   {"W3", 0, 1},     {"W4", 1, 0},
    {"E2", 0, -1},  {"E3", 0, 1},    {"N2", 1, 0},    {"N3", -1, 0},    {"K1", 0, 1},
    {"K3", 0, 1},
};
static_assert(std::size(PARADAS) == 21);

// Names repeat here on purpose: each row adds one standing spot to its stop.
constexpr Nodo SITIOS[] = {
    {"M1", -8.5, 45.3}, {"M1", -8.5, 46.7}, {"M3", -8.5, 51.8}, {"M3", -8.5, 53.2},
    {"M5", -8.5, 58.3}, {"M5", -8.5, 59.7}, {"M2", 8.5, 45.3},  {"M2", 8.5, 46.7},
    {"M4", 8.5, 51.8},  {"M4", 8.5, 53.2},  {"M6", 8.5, 58.3},  {"M6", 8.5, 59.7},
    {"M7", -3.0, 64.0}, {"M7", 4.0, 64.0},
};

// The list refers to its names without owning them. That holds for PATRULLAS, whose static storage
// keeps them alive for the whole run.
struct Patrulla {
    std::initializer_list<const char*> ruta;
    bool bucle;
};
// Order counts: touch mode keeps the first three, so the east road and the market loop go. Each
// leg, including the closing one of a loop such as P2 to P0, is also in ARISTAS; leer_red checks
// only that the nodes exist.
const Patrulla PATRULLAS[] = {
    {{"N1", "N2", "N3", "N4"}, false},
    {{"P0", "P1", "P3", "M0", "P4", "P2"}, true},
    {{"W1", "W2", "W3", "W4"}, false},
    {{"E1", "E2", "E3", "E4"}, false},
    {{"M0", "M1", "M3", "M5", "M7", "M6", "M4", "M2"}, true},
};

// Position x, z, then facing x, z: the vendors at x -12.1 look along +x and those at 12.1 along
// -x.
constexpr double VENDEDORES[][4] = {
    {-12.1, 46, 1, 0},   {-12.1, 52.5, 1, 0}, {-12.1, 59, 1, 0},  {12.1, 46, -1, 0},
    {12.1, 52.5, -1, 0}, {12.1, 59, -1, 0},   {4.0, 67.7, 0, -1},
};

// Touch mode keeps the first four groups, nine people. No facing is given because montar turns
// members to their group's centre.
const std::initializer_list<std::pair<double, double>> CORRILLOS[] = {
    {{-4.6, 27.4}, {-5.6, 28.6}},   {{5.0, 21.8}, {6.3, 22.6}, {5.2, 23.4}},
    {{-30, -8}, {-28.8, -7.3}},     {{5, -40}, {6.2, -39.2}},
    {{-46.5, 40.5}, {-45.4, 41.3}}, {{30, -6}, {31.1, -5.2}, {30.2, -4.5}},
    {{-1.5, 55}, {-0.4, 55.8}},
};

Array par(double x, double z) {
    return Array{x, z};
}

Dictionary construir() {
    Dictionary nodos, paradas, sitios;
    for (const Nodo& n : NODOS) nodos[n.nombre] = par(n.x, n.z);
    Array aristas;
    for (const auto& [a, b] : ARISTAS) aristas.push_back(Array{a, b});
    for (const Nodo& n : PARADAS) paradas[n.nombre] = par(n.x, n.z);
    for (const Nodo& n : SITIOS) {
        // The first spot of a stop creates its list, and later ones are added to that same list
        // inside the map, so M1 ends with two points.
        if (!sitios.has(n.nombre)) sitios[n.nombre] = Array{};
        sitios[n.nombre].to_array().push_back(par(n.x, n.z));
    }
    Array patrullas;
    for (const Patrulla& p : PATRULLAS) {
        Array ruta;
        for (const char* n : p.ruta) ruta.push_back(n);
        patrullas.push_back(Dictionary{{"ruta", ruta}, {"bucle", p.bucle}});
    }
    Array vendedores;
    for (const auto& v : VENDEDORES) vendedores.push_back(Array{par(v[0], v[1]), par(v[2], v[3])});
    Array corrillos;
    for (const auto& g : CORRILLOS) {
        Array miembros;
        for (const auto& [x, z] : g) miembros.push_back(par(x, z));
        corrillos.push_back(miembros);
    }
    // These keys must match the ones leer_red asks for; a misspelled one reads as a missing
    // section, without a warning.
    return Dictionary{{"nodos", nodos},        {"aristas", aristas},     {"paradas", paradas},
                      {"sitios", sitios},      {"patrullas", patrullas}, {"vendedores", vendedores},
                      {"corrillos", corrillos}};
}

}  // namespace

// Built on the first call and kept for the rest of the run, so later crowds share the one map by
// reference.
const engine::Dictionary& Vecindario::red_hub() {
    static const Dictionary hub = construir();
    return hub;
}

}  // namespace tolvane
