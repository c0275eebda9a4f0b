'use strict';
// The waystone's two static pieces, "props/piedra_paso_base.glb" and "props/piedra_paso_esfera.glb".
// The client scales the base 3.6 times and the sphere 2.5 times and hangs the sphere 1.4 m up, so
// the sizes here are those divided by the scale: the base stands on the origin (its cap about
// 1.45 m up once scaled) and the sphere's centre sits 0.32 above its own origin, 0.8 m once scaled,
// where the client centres the rings and the glow (2.2 m).
const { Modelo, caja } = require('./gltf');

const PIEDRA = [0.46, 0.47, 0.5];
const PIEDRA_OSCURA = [0.3, 0.31, 0.34];
const MUSGO = [0.32, 0.38, 0.3];
const RUNA = [0.3, 0.78, 0.9];
const CRISTAL = [0.55, 0.86, 1.0];

const redondear = (v) => Math.round(v * 1e5) / 1e5 + 0;

// The carved runes and the crystal shine a little on their own, so a dark stone still reads.
function brillante(m, color, emision) {
  const mat = m.material(color);
  mat.setEmissiveFactor(emision);
  return mat;
}

// A stepped plinth, a tapered pedestal with a glowing rune strip on each face, a cap, and four
// leaning guard stones at the corners of the lowest step.
async function base() {
  const m = new Modelo();
  const p = [];
  caja(p, null, [0, 0.03, 0], [0.62, 0.06, 0.62], PIEDRA_OSCURA, [0.94, 0.94]);
  caja(p, null, [0, 0.085, 0], [0.46, 0.05, 0.46], PIEDRA, [0.92, 0.92]);
  caja(p, null, [0, 0.23, 0], [0.2, 0.24, 0.2], PIEDRA, [0.7, 0.7]);
  caja(p, null, [0, 0.37, 0], [0.2, 0.04, 0.2], PIEDRA_OSCURA, [0.85, 0.85]);
  caja(p, null, [0, 0.395, 0], [0.12, 0.012, 0.12], RUNA);
  // Rune strips, set just proud of each pedestal face (the face leans in toward the top).
  const tiras = [
    [0.087, 0, 0.012, 0.05],
    [-0.087, 0, 0.012, 0.05],
    [0, 0.087, 0.05, 0.012],
    [0, -0.087, 0.05, 0.012],
  ];
  for (const [x, z, sx, sz] of tiras) {
    caja(p, null, [x, 0.2, z], [sx, 0.12, sz], RUNA, [0.8, 0.8]);
  }
  for (const [x, z] of [[0.25, 0.25], [-0.25, 0.25], [0.25, -0.25], [-0.25, -0.25]]) {
    caja(p, null, [x, 0.12, z], [0.06, 0.14, 0.06], PIEDRA, [0.55, 0.55]);
    caja(p, null, [x, 0.065, z], [0.075, 0.03, 0.075], MUSGO);
  }
  brillante(m, RUNA, [0.12, 0.42, 0.5]);
  m.malla('piedra_paso_base', p);
  return m.glb();
}

// A smooth latitude-longitude sphere of radius `r` centred at `c`, with its own normals; only the
// rows `desde` to `hasta` of its `anillos` (a band when they leave out the poles).
function esferaGeometria(r, c, segmentos, anillos, desde = 0, hasta = anillos) {
  const pos = [];
  const nor = [];
  const idx = [];
  for (let j = desde; j <= hasta; j++) {
    const v = (j / anillos) * Math.PI;
    for (let i = 0; i <= segmentos; i++) {
      const u = (i / segmentos) * 2 * Math.PI;
      const n = [Math.sin(v) * Math.cos(u), Math.cos(v), Math.sin(v) * Math.sin(u)];
      nor.push(...n.map(redondear));
      pos.push(...n.map((k, e) => redondear(c[e] + r * k)));
    }
  }
  const fila = segmentos + 1;
  for (let j = desde; j < hasta; j++) {
    for (let i = 0; i < segmentos; i++) {
      const a = (j - desde) * fila + i;
      const b = a + fila;
      // Counter-clockwise seen from outside; the pole rows' quads are triangles.
      if (j > 0) idx.push(a, a + 1, b);
      if (j < anillos - 1) idx.push(a + 1, b + 1, b);
    }
  }
  return { pos, nor, idx };
}

// The hovering orb: a pale crystal sphere girdled by a dark stone band.
async function esfera() {
  const m = new Modelo();
  const mesh = m.doc.createMesh('piedra_paso_esfera');
  const centro = [0, 0.32, 0];
  const piezas = [
    [esferaGeometria(0.15, centro, 24, 14), brillante(m, CRISTAL, [0.1, 0.3, 0.38])],
    [esferaGeometria(0.156, centro, 24, 14, 6, 8), m.material(PIEDRA_OSCURA)],
  ];
  for (const [g, mat] of piezas) {
    mesh.addPrimitive(
      m.doc
        .createPrimitive()
        .setAttribute('POSITION', m.acc('VEC3', new Float32Array(g.pos)))
        .setAttribute('NORMAL', m.acc('VEC3', new Float32Array(g.nor)))
        .setIndices(m.acc('SCALAR', new Uint16Array(g.idx)))
        .setMaterial(mat),
    );
  }
  m.escena.addChild(m.doc.createNode('piedra_paso_esfera').setMesh(mesh));
  return m.glb();
}

// File names under assets/ with their makers.
const ARCHIVOS = [
  ['props/piedra_paso_base.glb', base],
  ['props/piedra_paso_esfera.glb', esfera],
];

module.exports = { ARCHIVOS };
