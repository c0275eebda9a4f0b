#include "world/actors/movimiento.h"

#include <algorithm>
#include <cmath>

#include "world/scenery/terreno.h"

// The server repeats this arithmetic in JavaScript, where a * b + c is never fused; a fused
// multiply-add here (as ARM compilers emit by default) would drift from it.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace tolvane {

engine::Vector2 Movimiento::normalizar(double ix, double iz) {
    if (!std::isfinite(ix) || !std::isfinite(iz)) return {0.0f, 0.0f};
    const double largo = std::sqrt(ix * ix + iz * iz);
    if (largo > 1.0) return {float(ix / largo), float(iz / largo)};
    return {float(ix), float(iz)};
}

Movimiento::Punto Movimiento::aplicar(double x, double z, double ix, double iz, double dt,
                                      double velocidad, const Terreno& suelo) {
    const engine::Vector2 d = normalizar(ix, iz);
    const double dx = d.x, dz = d.y;
    dt = dt > 0.0 ? (dt < DT_MAX ? dt : DT_MAX) : 0.0;  // NaN counts as 0

    const double nx = x + dx * velocidad * dt;
    const double nz = z + dz * velocidad * dt;
    if (suelo.caminable(nx, nz)) return {nx, nz};
    if (nx != x && suelo.caminable(nx, z)) return {nx, z};
    if (nz != z && suelo.caminable(x, nz)) return {x, nz};

    const double paso = velocidad * dt;
    for (const auto& [c, s] : GIROS) {
        for (double g : {1.0, -1.0}) {
            const double rx = dx * c - dz * s * g;
            const double rz = dx * s * g + dz * c;
            const double cx = x + rx * paso * c;
            const double cz = z + rz * paso * c;
            if (suelo.caminable(cx, cz)) return {cx, cz};
        }
    }
    return {x, z};
}

double Movimiento::rumbo(double dx, double dz, double actual) {
    if (std::abs(dx) < 0.0001 && std::abs(dz) < 0.0001) return actual;
    return std::atan2(-dx, -dz);
}

namespace {

// Distance from (x, z) beyond which no point can be walkable: the far corner of the walkable
// rectangle. Candidates past it are skipped in one stride instead of 0.25 m at a time.
double alcance_util(const Terreno& suelo, double x, double z) {
    double x0, z0, x1, z1;
    if (suelo.plano()) {
        x1 = double(suelo.size().x) / 2.0;
        z1 = double(suelo.size().y) / 2.0;
        x0 = -x1;
        z0 = -z1;
    } else {
        x0 = suelo.ox();
        z0 = suelo.oz();
        x1 = x0 + double(suelo.size().x);
        z1 = z0 + double(suelo.size().y);
    }
    const double ex = std::max(std::abs(x - x0), std::abs(x - x1));
    const double ez = std::max(std::abs(z - z0), std::abs(z - z1));
    return std::sqrt(ex * ex + ez * ez);
}

}  // namespace

std::optional<Movimiento::Punto> Movimiento::destino_salto(const Terreno& suelo, double ox,
                                                           double oz, double px, double pz,
                                                           double alcance) {
    if (!std::isfinite(px) || !std::isfinite(pz) || !std::isfinite(ox) || !std::isfinite(oz))
        return std::nullopt;
    const double ex = px - ox, ez = pz - oz;
    double d = std::sqrt(ex * ex + ez * ez);
    if (d < SALTO_MIN) return std::nullopt;
    const double ux = ex / d, uz = ez / d;
    if (d > alcance) d = alcance;
    const double fx = ox + ux * d, fz = oz + uz * d;

    const auto conjunto =
        suelo.region(ox, oz, std::min(ox, fx) - SALTO_MARGEN, std::min(oz, fz) - SALTO_MARGEN,
                     std::max(ox, fx) + SALTO_MARGEN, std::max(oz, fz) + SALTO_MARGEN);

    double t = d;
    // A huge range (or an aim far off the grid) would otherwise step 0.25 m at a time through
    // ground that cannot be walkable.
    const double util = alcance_util(suelo, ox, oz);
    if (t > util + 16.0) {
        t = d - std::ceil((d - util) / SALTO_PASO) * SALTO_PASO;
        // Past 2^53 quarter metres the stride itself is lost to rounding.
        if (!(t <= util && t > util - 2.0 * SALTO_PASO)) t = util;
    }

    while (t >= SALTO_MIN) {
        const double cx = ox + ux * t, cz = oz + uz * t;
        if (suelo.caminable(cx, cz) && (!conjunto || conjunto->count(suelo.indice(cx, cz)) > 0))
            return Punto{cx, cz};
        t -= SALTO_PASO;
    }
    return std::nullopt;
}

}  // namespace tolvane
