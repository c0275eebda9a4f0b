#pragma once
// What the files of Objetos share: the equipment tables the item model reads, the zone record,
// one-time warnings about a malformed catalog and the readers that give them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "world/actors/equipo.h"

namespace tolvane::objetos_datos {

// Model grade of a rarity and the rarity glow colours (also the fallback rarity colours here)
// are the equipment holder's.
inline constexpr auto& GRADO = Equipo::GRADO;
inline constexpr auto& BRILLO = Equipo::BRILLO;

// The current zone record (Session's), or an empty map without a session.
engine::Dictionary zona();
// A warning about the catalog's form, logged once per distinct line so a card rebuilt on every
// hover does not flood the log.
void avisar(const std::string& linea);
// A key of a catalog map: its map, list or text; a value of another kind gives the empty one
// and a warning that names the key.
engine::Dictionary mapa(const engine::Dictionary& d, std::string_view clave);
engine::Array lista(const engine::Dictionary& d, std::string_view clave);
// The item's rarity, never below 0 (the wire may send anything).
int64_t rareza(const engine::Dictionary& obj);
// The rarity clamped to the grades of the icon and glow tables.
int grado(const engine::Dictionary& obj);
// Outside text placed into card markup: shown as it is, never read as tags.
std::string escapar(std::string_view texto);
// The label of a slot type, translated; empty for an unknown type.
std::string etiqueta_ranura(std::string_view tipo);
// "rrggbb" in lower case.
std::string hex6(const engine::Color& c);

}  // namespace tolvane::objetos_datos
