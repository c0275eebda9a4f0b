// Item icons: packaged pictures under CARPETA_ICONOS, looked up from the most particular name
// (base and rarity) to the most general (the equipment visual), with per-class pictures for the
// slots that are drawn per class. Keys from the wire become parts of paths, so only plain names
// are looked up.

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/gui/texture_loader.h"
#include "engine/io/file_access.h"
#include "world/actors/objetos.h"
#include "world/actors/objetos_comun.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;
using namespace objetos_datos;

namespace {

// Past this many class pictures of one slot and class the count stops (a folder full of them
// would be a packaging mistake, not a reason to stat files without end).
constexpr int MAX_ICONOS_CLASE = 32;

bool nombre_limpio(std::string_view s) {
    return !s.empty() && s.find_first_of("/\\.") == std::string_view::npos;
}

std::string archivo(std::string_view nombre) {
    return std::string(Objetos::CARPETA_ICONOS) + std::string(nombre) + ".png";
}

std::string icono_clase(const std::string& ranura, std::string_view clase, int grado) {
    const std::string raiz = "clases/" + ranura + "_" + std::string(clase) + "_";
    int archivos = 0;
    while (archivos < MAX_ICONOS_CLASE &&
           engine::FileAccess::exists(archivo(raiz + std::to_string(archivos + 1))))
        ++archivos;
    if (archivos == 0) return "";
    return archivo(raiz + std::to_string(Objetos::numero_icono_clase(archivos, grado)));
}

}  // namespace

int Objetos::numero_icono_clase(int archivos, int grado) {
    if (archivos <= 0) return 0;
    grado = std::clamp(grado, 0, RAREZA_MAX);
    return std::min(archivos - 1, grado * archivos / (RAREZA_MAX + 1)) + 1;
}

std::string Objetos::ruta_icono(const Dictionary& obj, std::string_view clase) {
    const std::string clave = rec::text(obj, "base");
    if (!nombre_limpio(clave)) return "";
    const int g = grado(obj);
    for (const std::string& n : {clave + "_" + std::string(PALABRA_RAREZA[size_t(g)]), clave})
        if (engine::FileAccess::exists(archivo(n))) return archivo(n);

    const std::string tipo = ranura(obj);
    const bool dibujada = std::find(RANURAS_DIBUJADAS.begin(), RANURAS_DIBUJADAS.end(), tipo) !=
                          RANURAS_DIBUJADAS.end();
    if (dibujada && nombre_limpio(clase)) {
        if (std::string r = icono_clase(tipo, clase, g); !r.empty()) return r;
    }

    const std::string v = rec::text(base(obj), "visual");
    for (const std::string& n : {v + "_" + std::string(GRADO[size_t(g)]), v + "_basica", v}) {
        // Without a visual the first two would be "_rara" and "_basica": no such icon.
        if (n.empty() || n.front() == '_' || !nombre_limpio(n)) continue;
        if (engine::FileAccess::exists(archivo(n))) return archivo(n);
    }
    return "";
}

engine::TextureRef Objetos::icono(const Dictionary& obj) {
    if (obj.empty()) return nullptr;
    // Never emptied: the keys name the class, so entries stay right across zones.
    static std::unordered_map<std::string, engine::TextureRef> iconos;
    const std::string clase = rec::text(rec::map(zona(), "char"), "class");
    const std::string clave =
        engine::vformat("%s/%d/%s", rec::text(obj, "base"), grado(obj), clase);
    if (auto it = iconos.find(clave); it != iconos.end()) return it->second;
    const std::string ruta = ruta_icono(obj, clase);
    engine::TextureRef tex = ruta.empty() ? nullptr : engine::TextureLoader::load(ruta);
    iconos.emplace(clave, tex);
    return tex;
}

}  // namespace tolvane
