'use strict';
// The server's movement step against the shared golden file (tests/fixtures/movimiento/), which
// the client's own test reads too: the same inputs must give the same doubles on both sides.
// After a deliberate change of the rule, write the file again with
//   node tools/devserver/test/movimiento_test.js --write
// and check that the client's test agrees with it.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { Terreno } = require('../lib/terreno');
const mov = require('../lib/movimiento');
const zone = require('../lib/zone');

const FIXTURES = path.join(__dirname, '..', '..', '..', 'tests', 'fixtures', 'movimiento');
const GOLDEN = path.join(FIXTURES, 'pasos.json');

function cargarFixture(nombre) {
  const warnings = [];
  const t = Terreno.cargar(path.basename(nombre, '.qzt'), [0, 0], (w) => warnings.push(w), FIXTURES);
  assert.deepEqual(warnings, []);
  assert.equal(t.plano, false);
  return t;
}

// ---------------------------------------------------------------- writing the golden file

// A small seeded generator (mulberry32), so the inputs are the same on every machine.
function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Which try of the step gave `fin`: full, x, z, a slide by its angle, or stay.
function via(x, z, ix, iz, dt, v, fin) {
  const [dx, dz] = mov.normalizar(ix, iz);
  dt = dt > 0 ? Math.min(dt, mov.DT_MAX) : 0;
  const nx = x + dx * v * dt;
  const nz = z + dz * v * dt;
  if (fin[0] === nx && fin[1] === nz) return 'full';
  if (fin[0] === nx && fin[1] === z) return 'x';
  if (fin[0] === x && fin[1] === nz) return 'z';
  const paso = v * dt;
  for (const [[c, s], angulo] of [[mov.GIROS[0], 35], [mov.GIROS[1], 70]]) {
    for (const g of [1, -1]) {
      const cx = x + (dx * c - dz * s * g) * paso * c;
      const cz = z + (dx * s * g + dz * c) * paso * c;
      if (fin[0] === cx && fin[1] === cz) return `${g > 0 ? '+' : '-'}${angulo}`;
    }
  }
  return 'stay';
}

function escribir() {
  const suelo = cargarFixture('terreno.qzt');
  const azar = rng(20261231);
  const velocidad = 6.0;
  const inicio = [0.35, 0.35];
  const pasos = [];
  const vistas = {};
  let [x, z] = inicio;
  const DIRECCIONES = [[1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [-1, 1], [1, -1], [-1, -1]];
  while (pasos.length < 2000) {
    // Held like keys or a stick: one input for a while, aimed anywhere, often straight at a wall.
    let ix, iz;
    const r = azar();
    if (r < 0.4) [ix, iz] = DIRECCIONES[Math.floor(azar() * DIRECCIONES.length)];
    else {
      const a = azar() * 2 * Math.PI;
      const largo = r < 0.9 ? 1 : azar() * 1.5;
      ix = Math.cos(a) * largo;
      iz = Math.sin(a) * largo;
    }
    const ticks = 5 + Math.floor(azar() * 50);
    const mult = [1, 1, 1, 0.5, 1.35, 0][Math.floor(azar() * 6)];
    for (let n = 0; n < ticks; n++) {
      const q = azar();
      const dt = q < 0.9 ? 1 / 60 : [0.05, 0.25, 0, -0.02, 1 / 30][Math.floor(azar() * 5)];
      const fin = mov.aplicar(x, z, ix, iz, dt, velocidad * mult, suelo);
      const clase = via(x, z, ix, iz, dt, velocidad * mult, fin);
      vistas[clase] = (vistas[clase] ?? 0) + 1;
      pasos.push([ix, iz, dt, mult, fin[0], fin[1]]);
      [x, z] = fin;
    }
  }

  const saltos = [];
  const lado = [(suelo.nx - 1) * suelo.celda, (suelo.nz - 1) * suelo.celda];
  for (let n = 0; n < 200; n++) {
    const ox = suelo.ox + azar() * lado[0];
    const oz = suelo.oz + azar() * lado[1];
    const a = azar() * 2 * Math.PI;
    const d = azar() < 0.1 ? azar() * 1.2 : azar() * 14;
    const alcance = [8, 7, 9, 3][n % 4];
    const px = ox + Math.cos(a) * d;
    const pz = oz + Math.sin(a) * d;
    const l = mov.destinoSalto(suelo, ox, oz, px, pz, alcance);
    saltos.push([ox, oz, px, pz, alcance, l ? l[0] : null, l ? l[1] : null]);
  }

  const alturas = [];
  for (let n = 0; n < 100; n++) {
    const px = suelo.ox - 3 + azar() * (lado[0] + 6);
    const pz = suelo.oz - 3 + azar() * (lado[1] + 6);
    alturas.push([px, pz, suelo.altura(px, pz)]);
  }

  const golden = { terreno: 'terreno.qzt', velocidad, inicio, pasos, saltos, alturas };
  const texto = JSON.stringify(golden).replace(/\],\[/g, '],\n[');
  fs.writeFileSync(GOLDEN, `${texto}\n`);
  const aterrizan = saltos.filter((s) => s[5] !== null).length;
  console.log(`${GOLDEN}: ${pasos.length} steps ${JSON.stringify(vistas)}, ${aterrizan}/${saltos.length} jumps land`);
}

// ---------------------------------------------------------------- tests

// A terrain file in memory: nx x nz vertices at cell size 1 from the origin, heights i + 10 k.
function qzt(nx, nz, { magia = 'QZT1', celda = 1, recorte = 0, extra = 0 } = {}) {
  const celdas = Math.max(0, (nx - 1) * (nz - 1));
  const b = Buffer.alloc(24 + 4 * Math.max(0, nx * nz) + celdas + extra);
  b.write(magia, 0, 'latin1');
  b.writeInt32LE(nx, 4);
  b.writeInt32LE(nz, 8);
  b.writeFloatLE(celda, 12);
  for (let n = 0; n < nx * nz; n++) b.writeFloatLE((n % nx) + 10 * Math.floor(n / nx), 24 + 4 * n);
  b.fill(1, 24 + 4 * nx * nz, 24 + 4 * nx * nz + celdas);
  return new Uint8Array(b.subarray(0, b.length - recorte));
}

if (process.argv.includes('--write')) {
  escribir();
} else {
  test('the golden steps, jumps and heights come out bit for bit', () => {
    const golden = JSON.parse(fs.readFileSync(GOLDEN, 'utf8'));
    const suelo = cargarFixture(golden.terreno);
    let [x, z] = golden.inicio;
    golden.pasos.forEach(([ix, iz, dt, mult, ex, ez], n) => {
      [x, z] = mov.aplicar(x, z, ix, iz, dt, golden.velocidad * mult, suelo);
      assert.deepEqual([x, z], [ex, ez], `step ${n}`);
    });
    golden.saltos.forEach(([ox, oz, px, pz, alcance, ex, ez], n) => {
      const l = mov.destinoSalto(suelo, ox, oz, px, pz, alcance);
      assert.deepEqual(l, ex === null ? null : [ex, ez], `jump ${n}`);
    });
    golden.alturas.forEach(([px, pz, h], n) => assert.equal(suelo.altura(px, pz), h, `height ${n}`));
  });

  test('the golden file reaches every try of the step', () => {
    const golden = JSON.parse(fs.readFileSync(GOLDEN, 'utf8'));
    const suelo = cargarFixture(golden.terreno);
    const vistas = new Set();
    let [x, z] = golden.inicio;
    for (const [ix, iz, dt, mult, ex, ez] of golden.pasos) {
      vistas.add(via(x, z, ix, iz, dt, golden.velocidad * mult, [ex, ez]));
      [x, z] = [ex, ez];
    }
    assert.deepEqual([...vistas].sort(), ['+35', '+70', '-35', '-70', 'full', 'stay', 'x', 'z']);
    assert.ok(golden.saltos.some((s) => s[5] === null) && golden.saltos.some((s) => s[5] !== null));
  });

  test('unsound terrain files give flat ground of the zone size and one warning', () => {
    const bueno = qzt(3, 3);
    assert.equal(bueno.length, 64);
    const casos = [
      ['23 bytes', bueno.subarray(0, 23)],
      ['magic', qzt(3, 3, { magia: 'QZT2' })],
      ['truncated mask', qzt(3, 3, { recorte: 1 })],
      ['nx 1', qzt(1, 3)],
      ['sizes whose product overflows', (() => {
        const b = Buffer.from(bueno);
        b.writeInt32LE(0x7fffffff, 4);
        b.writeInt32LE(0x7fffffff, 8);
        return new Uint8Array(b);
      })()],
      ['cell 0', qzt(3, 3, { celda: 0 })],
      ['cell NaN', qzt(3, 3, { celda: NaN })],
    ];
    for (const [nombre, datos] of casos) {
      const warnings = [];
      const t = Terreno.desdeBytes(datos, 'malo', [40, 20], (w) => warnings.push(w));
      assert.equal(t.plano, true, nombre);
      assert.deepEqual(t.size, [40, 20], nombre);
      assert.equal(warnings.length, 1, nombre);
      assert.equal(t.caminable(19.9, 9.9) && !t.caminable(20, 0), true, nombre);
    }
    const largo = Terreno.desdeBytes(qzt(3, 3, { extra: 6 }), 'tres', [40, 20]);
    assert.deepEqual([largo.plano, largo.size, largo.altura(1, 1), largo.altura(0.5, 0.5)], [false, [2, 2], 11, 5.5]);
    assert.equal(Terreno.cargar('../terrenos/ciudad', [10, 10], () => {}).plano, true);
  });

  test('inputs that are not finite numbers do not move, and long ones are cut to length 1', () => {
    const suelo = new Terreno([20, 20]);
    const casos = [
      [[3, 4], [0.6000000238418579, 0.800000011920929]],
      [[0.3, 0.4], [Math.fround(0.3), Math.fround(0.4)]],
      [[NaN, 1], [0, 0]],
      [[1, Infinity], [0, 0]],
      [['1', 0], [0, 0]],
    ];
    for (const [[ix, iz], esperado] of casos) {
      assert.deepEqual(mov.normalizar(ix, iz), esperado, `${ix}, ${iz}`);
      const [dx, dz] = esperado;
      assert.deepEqual(mov.aplicar(1, 1, ix, iz, 0.1, 6, suelo), [1 + dx * 6 * 0.1, 1 + dz * 6 * 0.1]);
    }
  });

  test('the hub town is walkable where players appear and where its portals stand', () => {
    const suelo = Terreno.cargar(zone.HUB.terrain, zone.HUB.size);
    assert.equal(suelo.plano, false);
    assert.deepEqual(suelo.size, zone.HUB.size);
    const [x, , z] = zone.HUB.spawn;
    assert.ok(suelo.caminable(x, z));
    for (const p of zone.HUB.portals) assert.ok(suelo.caminable(p.pos[0], p.pos[1]), p.to);
  });
}
