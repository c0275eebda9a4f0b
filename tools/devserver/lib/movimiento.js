'use strict';
// The movement step the client predicts with (world/actors/movimiento.cpp), operation for
// operation: the client agrees with this server only while both compute the same doubles, so
// the order of every product and comparison is the client's. JavaScript never fuses a * b + c,
// and the client is built not to either. tests/fixtures/movimiento/ holds the positions both
// must give.

const DT_MAX = 0.1;
// (cosine, sine) of the slide angles 35 and 70 degrees, tried in this order.
const GIROS = Object.freeze([
  [0.8191520442889918, 0.573576436351046],
  [0.3420201433256687, 0.9396926207859084],
]);
const SALTO_MIN = 1.0;
const SALTO_PASO = 0.25;
const SALTO_MARGEN = 6.0;

// The move input limited to length 1, held in 32-bit floats as the client holds it; (0, 0)
// when a component is not a finite number.
function normalizar(ix, iz) {
  if (!Number.isFinite(ix) || !Number.isFinite(iz)) return [0, 0];
  const largo = Math.sqrt(ix * ix + iz * iz);
  if (largo > 1) return [Math.fround(ix / largo), Math.fround(iz / largo)];
  return [Math.fround(ix), Math.fround(iz)];
}

// [x, z] after one step: the full step, x alone, z alone, then slides at +35, -35, +70 and
// -70 degrees; the first walkable candidate wins, else the character stays.
function aplicar(x, z, ix, iz, dt, velocidad, suelo) {
  const [dx, dz] = normalizar(ix, iz);
  dt = dt > 0 ? (dt < DT_MAX ? dt : DT_MAX) : 0; // NaN and non-numbers count as 0

  const nx = x + dx * velocidad * dt;
  const nz = z + dz * velocidad * dt;
  if (suelo.caminable(nx, nz)) return [nx, nz];
  if (nx !== x && suelo.caminable(nx, z)) return [nx, z];
  if (nz !== z && suelo.caminable(x, nz)) return [x, nz];

  const paso = velocidad * dt;
  for (const [c, s] of GIROS) {
    for (const g of [1, -1]) {
      const rx = dx * c - dz * s * g;
      const rz = dx * s * g + dz * c;
      const cx = x + rx * paso * c;
      const cz = z + rz * paso * c;
      if (suelo.caminable(cx, cz)) return [cx, cz];
    }
  }
  return [x, z];
}

// The heading (0 faces -z) that faces along (dx, dz); `actual` for a negligible move.
function rumbo(dx, dz, actual) {
  if (Math.abs(dx) < 0.0001 && Math.abs(dz) < 0.0001) return actual;
  return Math.atan2(-dx, -dz);
}

// Distance from (x, z) beyond which no point can be walkable (the far corner of the ground).
function alcanceUtil(suelo, x, z) {
  let x0, z0, x1, z1;
  if (suelo.plano) {
    x1 = suelo.size[0] / 2;
    z1 = suelo.size[1] / 2;
    x0 = -x1;
    z0 = -z1;
  } else {
    x0 = suelo.ox;
    z0 = suelo.oz;
    x1 = x0 + suelo.size[0];
    z1 = z0 + suelo.size[1];
  }
  const ex = Math.max(Math.abs(x - x0), Math.abs(x - x1));
  const ez = Math.max(Math.abs(z - z0), Math.abs(z - z1));
  return Math.sqrt(ex * ex + ez * ez);
}

// Where a jump from (ox, oz) aimed at (px, pz) with range `alcance` lands: [x, z], or null.
function destinoSalto(suelo, ox, oz, px, pz, alcance) {
  if (![px, pz, ox, oz].every(Number.isFinite)) return null;
  const ex = px - ox;
  const ez = pz - oz;
  let d = Math.sqrt(ex * ex + ez * ez);
  if (d < SALTO_MIN) return null;
  const ux = ex / d;
  const uz = ez / d;
  if (d > alcance) d = alcance;
  const fx = ox + ux * d;
  const fz = oz + uz * d;

  const conjunto = suelo.region(ox, oz, Math.min(ox, fx) - SALTO_MARGEN, Math.min(oz, fz) - SALTO_MARGEN,
    Math.max(ox, fx) + SALTO_MARGEN, Math.max(oz, fz) + SALTO_MARGEN);

  let t = d;
  // A huge range would otherwise step 0.25 m at a time through ground that cannot be walkable.
  const util = alcanceUtil(suelo, ox, oz);
  if (t > util + 16.0) {
    t = d - Math.ceil((d - util) / SALTO_PASO) * SALTO_PASO;
    if (!(t <= util && t > util - 2.0 * SALTO_PASO)) t = util;
  }

  while (t >= SALTO_MIN) {
    const cx = ox + ux * t;
    const cz = oz + uz * t;
    if (suelo.caminable(cx, cz) && (conjunto === null || conjunto.has(suelo.indice(cx, cz)))) return [cx, cz];
    t -= SALTO_PASO;
  }
  return null;
}

module.exports = { DT_MAX, GIROS, SALTO_MIN, SALTO_PASO, SALTO_MARGEN, normalizar, aplicar, rumbo, destinoSalto };
