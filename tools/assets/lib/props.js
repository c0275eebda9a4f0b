'use strict';
// World objects the bodies load from "props/": a chest whose lid opens and three gather nodes
// (a scrap heap, an iron vein, a crystal vein). Static, no skeleton; built from boxes, the heaps'
// layouts from a fixed seed, so every run writes the same bytes. The front faces +z.
const { Modelo, caja, quat, azar, girar } = require('./gltf');

const MADERA = [0.42, 0.26, 0.13];
const MADERA_CLARA = [0.52, 0.34, 0.18];
const HIERRO = [0.3, 0.31, 0.33];
const LATON = [0.78, 0.6, 0.26];
const OXIDO = [0.46, 0.27, 0.15];
const OXIDO_OSCURO = [0.32, 0.19, 0.11];
const CHAPA = [0.52, 0.53, 0.56];
const ROCA = [0.34, 0.32, 0.3];
const ROCA_OSCURA = [0.25, 0.24, 0.23];
const MENA_HIERRO = [0.56, 0.33, 0.2];
const CRISTAL = [0.45, 0.75, 0.95];

const r6 = (v) => Math.round(v * 1e6) / 1e6;

// The box is 0.9 × 0.5 × 0.6 m and open at the top (four walls and a floor), so the client's
// dark hollow shows once the lid is up; the lid's node sits on the back top edge, its hinge.
const ANCHO = 0.9;
const ALTO = 0.5;
const FONDO = 0.6;
const PARED = 0.05;

function cofreCuerpo() {
  const p = [];
  const [x, y, z] = [ANCHO / 2, ALTO, FONDO / 2];
  caja(p, null, [0, PARED / 2, 0], [ANCHO, PARED, FONDO], MADERA);
  caja(p, null, [0, y / 2, z - PARED / 2], [ANCHO, y, PARED], MADERA_CLARA);
  caja(p, null, [0, y / 2, -z + PARED / 2], [ANCHO, y, PARED], MADERA_CLARA);
  for (const s of [1, -1]) caja(p, null, [s * (x - PARED / 2), y / 2, 0], [PARED, y, FONDO - 2 * PARED], MADERA);
  // Iron bands round the box, standing a little proud of the wood.
  for (const bx of [-0.3, 0.3]) {
    caja(p, null, [bx, y / 2, z + 0.006], [0.06, y, 0.012], HIERRO);
    caja(p, null, [bx, y / 2, -z - 0.006], [0.06, y, 0.012], HIERRO);
  }
  for (const s of [1, -1]) caja(p, null, [s * (x + 0.006), y / 2, 0], [0.012, y, 0.06], HIERRO);
  caja(p, null, [0, 0.02, 0], [ANCHO + 0.02, 0.04, FONDO + 0.02], HIERRO); // plinth
  caja(p, null, [0, y - 0.1, z + 0.014], [0.12, 0.14, 0.016], LATON); // lock plate
  caja(p, null, [0, y - 0.11, z + 0.024], [0.03, 0.05, 0.006], HIERRO); // keyhole
  return p;
}

// The lid, in the hinge's frame: it reaches forward (+z) over the box and bulges upward.
function cofreTapa() {
  const p = [];
  const w = ANCHO + 0.02;
  caja(p, null, [0, 0.04, FONDO / 2], [w, 0.08, FONDO + 0.02], MADERA_CLARA);
  caja(p, null, [0, 0.11, FONDO / 2], [w, 0.06, FONDO - 0.06], MADERA, [1, 0.75]);
  caja(p, null, [0, 0.155, FONDO / 2], [w, 0.03, FONDO * 0.45], MADERA, [1, 0.6]);
  for (const bx of [-0.3, 0.3]) caja(p, null, [bx, 0.09, FONDO / 2], [0.06, 0.16, FONDO + 0.04], HIERRO, [1, 0.5]);
  caja(p, null, [0, 0.02, FONDO + 0.016], [0.08, 0.12, 0.016], LATON); // hasp over the lock
  return p;
}

async function cofre() {
  const m = new Modelo();
  m.malla('cuerpo', cofreCuerpo());
  m.malla('tapa', cofreTapa()).setTranslation([0, ALTO, -FONDO / 2]);
  return m.glb();
}

// One box as its own node, turned: heaps are pieces lying every which way.
function pedazo(m, nombre, centro, medida, color, giro, estrecha = [1, 1]) {
  const partes = [];
  caja(partes, null, [0, 0, 0], medida, color, estrecha);
  m.malla(nombre, partes)
    .setTranslation(centro.map(r6))
    .setRotation(quat(...giro).map(r6));
}

// How far below its centre a turned box reaches.
function bajo(medida, giro) {
  const q = quat(...giro);
  let menor = 0;
  for (const sx of [-1, 1]) for (const sy of [-1, 1]) for (const sz of [-1, 1]) {
    menor = Math.min(menor, girar(q, [(sx * medida[0]) / 2, (sy * medida[1]) / 2, (sz * medida[2]) / 2])[1]);
  }
  return menor;
}

async function montonChatarra() {
  const m = new Modelo();
  const r = azar(0x5c7a);
  const entre = (a, b) => a + (b - a) * r();
  for (let i = 0; i < 14; i++) {
    const plancha = i % 3 !== 0;
    const medida = plancha
      ? [entre(0.3, 0.6), entre(0.04, 0.1), entre(0.25, 0.45)]
      : [entre(0.08, 0.14), entre(0.5, 0.8), entre(0.08, 0.14)];
    const color = [OXIDO, CHAPA, OXIDO_OSCURO][i % 3];
    const giro = [entre(-35, 35), entre(0, 360), entre(-35, 35)];
    // Higher up the heap as it grows, and never sunk more than a few centimetres.
    const alto = Math.max(0.05 + 0.05 * i * (1 - i / 20), -bajo(medida, giro) - 0.03);
    pedazo(m, `pieza${i}`, [entre(-0.45, 0.45), alto, entre(-0.4, 0.4)], medida, color, giro);
  }
  // A cog wheel on top: a hub and eight teeth.
  const rueda = [];
  caja(rueda, null, [0, 0, 0], [0.34, 0.34, 0.05], OXIDO);
  for (let k = 0; k < 4; k++) {
    const a = (k * Math.PI) / 4;
    caja(rueda, null, [0, 0, 0], [0.46 * Math.abs(Math.cos(a)) + 0.06, 0.46 * Math.abs(Math.sin(a)) + 0.06, 0.04], OXIDO_OSCURO);
  }
  m.malla('engranaje', rueda).setTranslation([0.1, 0.62, 0.05]).setRotation(quat(-60, 20, 0).map(r6));
  return m.glb();
}

// Rocks of tapered boxes with ore showing through: chunks (iron) or upright crystals.
async function veta(semilla, mena, cristales) {
  const m = new Modelo();
  const r = azar(semilla);
  const entre = (a, b) => a + (b - a) * r();
  const rocas = [
    [[-0.35, 0.3, 0], [0.8, 0.6, 0.75]],
    [[0.2, 0.25, -0.1], [0.7, 0.5, 0.7]],
    [[0.45, 0.15, 0.25], [0.45, 0.3, 0.45]],
    [[-0.1, 0.55, -0.05], [0.5, 0.35, 0.5]],
  ];
  rocas.forEach(([c, s], i) => {
    pedazo(m, `roca${i}`, c, s, i % 2 ? ROCA_OSCURA : ROCA, [entre(-8, 8), entre(0, 90), entre(-8, 8)], [0.7, 0.75]);
  });
  for (let i = 0; i < 9; i++) {
    const a = (i / 9) * 2 * Math.PI + entre(-0.3, 0.3);
    const centro = [0.42 * Math.cos(a) - 0.05, entre(0.3, 0.65), 0.38 * Math.sin(a)];
    if (cristales) {
      const alto = entre(0.25, 0.5);
      const giro = [entre(-25, 25), entre(0, 90), entre(-25, 25)];
      pedazo(m, `mena${i}`, centro, [entre(0.07, 0.12), alto, entre(0.07, 0.12)], mena, giro, [0.15, 0.15]);
    } else {
      const lado = entre(0.1, 0.18);
      pedazo(m, `mena${i}`, centro, [lado, lado * 0.7, lado], mena, [entre(0, 45), entre(0, 90), entre(0, 45)]);
    }
  }
  if (cristales) m.material(mena).setEmissiveFactor(mena.map((c) => r6(c * 0.6)));
  return m.glb();
}

const PROPS = [
  ['cofre', cofre],
  ['monton_chatarra', montonChatarra],
  ['veta_hierro', () => veta(0x1e44, MENA_HIERRO, false)],
  ['veta_mineral', () => veta(0x3a11, CRISTAL, true)],
];

module.exports = { PROPS };
