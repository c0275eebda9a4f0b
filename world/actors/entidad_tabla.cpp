// TablaEntidades: spawns and despawns by id, the render clock and snapshot rows.
#include <cmath>

#include "core/game_config.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "world/actors/entidad.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Dictionary;
using engine::Variant;

namespace {
constexpr double PI = 3.14159265358979323846;

bool entero(const Variant& v, int64_t* out) {
    if (v.is_int()) {
        *out = v.to_int();
        return true;
    }
    // Peers with one kind of number send whole reals; a fraction or NaN is no integer.
    constexpr int64_t NADA = INT64_MIN;
    const int64_t n = rec::integer(v, NADA);
    if (n == NADA) return false;
    *out = n;
    return true;
}

bool real(const Variant& v, double* out) {
    if (!v.is_number()) return false;
    *out = v.to_float();
    return std::isfinite(*out);
}
}  // namespace

Entidad* TablaEntidades::aparecer(engine::Node* padre, const Dictionary& spawn,
                                  std::shared_ptr<const Terreno> suelo) {
    const std::optional<int64_t> id = Entidad::id_valido(spawn);
    if (!id) {
        _avisar(F_APARICION,
                "[Entidad] Aparición sin \"id\" o \"pos\" válidos; no se crea la entidad.");
        return nullptr;
    }
    if (*id == propio || !padre) return nullptr;
    // The server may announce an entity it already showed us (it left view and came back
    // before its despawn reached us): the newer record wins and the old node goes.
    quitar(*id);
    auto* e = static_cast<Entidad*>(padre->add_child(std::make_unique<Entidad>()));
    e->preparar(spawn, std::move(suelo));
    _por_id[*id] = engine::Weak<Entidad>(e);
    return e;
}

void TablaEntidades::quitar(int64_t id) {
    auto it = _por_id.find(id);
    if (it == _por_id.end()) return;
    if (Entidad* e = it->second.get()) e->queue_free();
    _por_id.erase(it);
}

Entidad* TablaEntidades::buscar(int64_t id) const {
    auto it = _por_id.find(id);
    return it == _por_id.end() ? nullptr : it->second.get();
}

void TablaEntidades::instantanea(const Dictionary& d, double local_ms) {
    double t = 0.0;
    const Variant* vt = d.find("t");
    if (!vt || !real(*vt, &t) || !std::isfinite(local_ms)) {
        _avisar(F_TIEMPO, "[Entidad] Instantánea sin tiempo válido; se ignora.");
        return;
    }
    // The estimate jumps to a later offset at once (that snapshot came fast) and drifts slowly
    // toward an earlier one (that one was merely delayed on the way).
    const double estimado = t - local_ms;
    if (!_hay_reloj || estimado > _desfase)
        _desfase = estimado;
    else
        _desfase += (estimado - _desfase) * TIRON_RELOJ;
    _hay_reloj = true;

    const Variant* ve = d.find("e");
    const engine::Array* filas = ve ? ve->as_array() : nullptr;
    if (!filas) {
        if (ve) _avisar(F_LISTA, "[Entidad] Instantánea con \"e\" que no es una lista; se ignora.");
        return;
    }
    const size_t n = filas->size();
    if (n % POR_FILA != 0)
        _avisar(F_LARGO, "[Entidad] Instantánea con filas incompletas; se ignora la última.");
    for (size_t i = 0; i + POR_FILA <= n; i += POR_FILA) {
        int64_t id = 0, flags = 0, vida = 0;
        double x = 0.0, z = 0.0, yaw = 0.0;
        if (!entero((*filas)[i], &id) || !real((*filas)[i + 1], &x) || !real((*filas)[i + 2], &z) ||
            !real((*filas)[i + 3], &yaw) || !entero((*filas)[i + 4], &flags) ||
            !entero((*filas)[i + 5], &vida)) {
            _avisar(F_FILA, "[Entidad] Fila de instantánea mal formada; se salta.");
            continue;
        }
        Entidad* e = buscar(id);
        if (!e) continue;
        if (vida < 0 || vida > 100) {
            _avisar(F_SALUD, "[Entidad] Porcentaje de vida fuera de rango; se ajusta.");
            vida = vida < 0 ? 0 : 100;
        }
        e->muestra(t, x / 100.0, z / 100.0, yaw * PI / 180.0, flags, vida);
    }
}

double TablaEntidades::reloj(double local_ms) const {
    return local_ms + _desfase - GameConfig::RETARDO_INTERPOLACION;
}

void TablaEntidades::dibujar(double local_ms, double dt) {
    const double t = reloj(local_ms);
    for (auto it = _por_id.begin(); it != _por_id.end();) {
        Entidad* e = it->second.get();
        if (!e) {
            it = _por_id.erase(it);
            continue;
        }
        e->dibujar(t, dt);
        ++it;
    }
}

void TablaEntidades::_avisar(Fallo f, std::string_view linea) {
    if (_avisados & f) return;
    _avisados |= f;
    engine::log_warning(std::string(linea));
}

}  // namespace tolvane
