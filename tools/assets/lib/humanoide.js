'use strict';
// The humanoid on the public rig: bone names of the rig, rest positions from a few proportions
// (T pose, facing +z so the model's left is +x), the bone frames of the rig, and the box parts of
// a body. Bodies differ by proportions, colours and class pieces.
const { Modelo, caja, deEjes } = require('./gltf');

const R = 'mixamorig_';
const LADOS = [
  ['L', 'Left', 1],
  ['R', 'Right', -1],
];

// Rest positions (metres, relative to the parent) for the proportions `p`.
function huesos(p) {
  const cadera = 0.95 * p.piernas;
  const lista = [
    [R + 'Hips', null, [0, cadera, 0]],
    [R + 'Spine', R + 'Hips', [0, 0.1 * p.torso, 0]],
    [R + 'Spine1', R + 'Spine', [0, 0.12 * p.torso, 0]],
    [R + 'Spine2', R + 'Spine1', [0, 0.13 * p.torso, 0]],
    [R + 'Neck', R + 'Spine2', [0, 0.2 * p.torso, 0]],
    [R + 'Head', R + 'Neck', [0, 0.1, 0]],
  ];
  for (const [l, lado, s] of LADOS) {
    lista.push(
      [R + lado + 'Shoulder', R + 'Spine2', [s * 0.06, 0.14 * p.torso, 0]],
      [R + lado + 'Arm', R + lado + 'Shoulder', [s * 0.13 * p.hombros, 0, 0]],
      [R + lado + 'ForeArm', R + lado + 'Arm', [s * 0.28 * p.brazos, 0, 0]],
      [R + lado + 'Hand', R + lado + 'ForeArm', [s * 0.25 * p.brazos, 0, 0]],
      ['dedos1.' + l, R + lado + 'Hand', [s * 0.08, 0, 0]],
      ['dedos2.' + l, 'dedos1.' + l, [s * 0.04, 0, 0]],
      ['pulgar.' + l, R + lado + 'Hand', [s * 0.03, 0, 0.035]],
    );
  }
  for (const [, lado, s] of LADOS) {
    lista.push(
      [R + lado + 'UpLeg', R + 'Hips', [s * 0.09 * p.cadera, -0.05, 0]],
      [R + lado + 'Leg', R + lado + 'UpLeg', [0, -0.42 * p.piernas, 0]],
      [R + lado + 'Foot', R + lado + 'Leg', [0, -0.4 * p.piernas, 0]],
      [R + lado + 'ToeBase', R + lado + 'Foot', [0, -0.05 * p.piernas, 0.12]],
    );
  }
  return lista;
}

// Global rest rotations: each bone's +y points to its first child (the hips and spine up, the
// arms out to the hands, the hands to the middle finger, the legs down, the feet to the toes);
// the roll keeps +z toward the front, or toward the top for the bones that point ahead (feet,
// toes). So the hands, palm down, have +z across the knuckles toward the thumb: fingers curl
// about it and a fist's hole runs along it. A bone without a child keeps its parent's frame.
function marcos(lista) {
  const global = new Map();
  const hijo = new Map();
  for (const [n, p, pos] of lista) {
    global.set(n, p ? global.get(p).map((c, i) => c + pos[i]) : pos);
    if (p && !hijo.has(p)) hijo.set(p, n);
  }
  const unir = (v) => {
    const l = Math.hypot(...v);
    return v.map((c) => c / l);
  };
  const cruz = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const fuera = (v, y) => {
    const d = v[0] * y[0] + v[1] * y[1] + v[2] * y[2];
    return unir(v.map((c, i) => c - d * y[i]));
  };
  const m = new Map();
  for (const [n, p] of lista) {
    if (!hijo.has(n)) {
      m.set(n, m.get(p));
      continue;
    }
    const o = global.get(n);
    const y = unir(global.get(hijo.get(n)).map((c, i) => c - o[i]));
    const z = Math.abs(y[2]) > 0.7 ? fuera([0, 1, 0], y) : fuera([0, 0, 1], y);
    m.set(n, deEjes(cruz(y, z), y, z));
  }
  return m;
}

// Bones whose root end blends with the parent (see Modelo.mezcla).
const DOBLAN = new Set(
  ['Spine1', 'Spine2', 'Neck', 'LeftForeArm', 'RightForeArm', 'LeftLeg', 'RightLeg'].map((n) => R + n),
);

const PROPORCIONES = { piernas: 1, torso: 1, hombros: 1, brazos: 1, cadera: 1, grosor: 1, cabeza: 1 };

// The body parts: `c` holds the colours (piel, torso, mangas, piernas, botas, pelo) and `p` the
// proportions; `g` the global rest position of each bone.
function cuerpo(g, p, c) {
  const partes = [];
  const at = (n) => g.get(n);
  const mitad = (a, b) => at(a).map((v, i) => (v + at(b)[i]) / 2);
  const k = p.grosor;
  const hips = at(R + 'Hips');
  caja(partes, R + 'Hips', [0, hips[1] - 0.02, 0], [0.3 * p.cadera, 0.2, 0.2 * k], c.piernas);
  caja(partes, R + 'Spine', mitad(R + 'Spine', R + 'Spine1'), [0.28 * p.cadera, 0.14, 0.18 * k], c.torso, [
    1.05, 1,
  ]);
  const pecho = at(R + 'Spine2');
  caja(partes, R + 'Spine2', [0, pecho[1] + 0.03, 0], [0.3 * p.hombros, 0.3 * p.torso, 0.2 * k], c.torso, [
    1.2, 1.05,
  ]);
  caja(partes, R + 'Spine1', mitad(R + 'Spine1', R + 'Spine2'), [0.3 * p.hombros, 0.14, 0.19 * k], c.torso);
  caja(partes, R + 'Neck', mitad(R + 'Neck', R + 'Head'), [0.09, 0.14, 0.09], c.piel);
  const cab = at(R + 'Head');
  const h = 0.22 * p.cabeza;
  caja(partes, R + 'Head', [0, cab[1] + h / 2, 0.01], [h * 0.85, h, h * 0.95], c.piel);
  caja(partes, R + 'Head', [0, cab[1] + h * 0.42, h * 0.5], [0.035, 0.05, 0.04], c.piel);
  for (const ojo of [-1, 1]) {
    caja(partes, R + 'Head', [ojo * h * 0.2, cab[1] + h * 0.58, h * 0.48], [0.03, 0.02, 0.01], c.ojos || [0.08, 0.06, 0.05]);
  }
  if (c.pelo) caja(partes, R + 'Head', [0, cab[1] + h * 0.88, -0.015], [h * 0.92, h * 0.3, h * 1.02], c.pelo);
  for (const [l, lado, s] of LADOS) {
    const a = R + lado + 'Arm';
    const f = R + lado + 'ForeArm';
    const m = R + lado + 'Hand';
    const brazo = mitad(a, f);
    caja(partes, a, brazo, [Math.abs(at(f)[0] - at(a)[0]) + 0.04, 0.1 * k, 0.1 * k], c.mangas);
    caja(partes, R + lado + 'Shoulder', mitad(R + lado + 'Shoulder', a), [0.14 * p.hombros, 0.11 * k, 0.13 * k], c.torso);
    const ante = mitad(f, m);
    caja(partes, f, ante, [Math.abs(at(m)[0] - at(f)[0]) + 0.02, 0.085 * k, 0.085 * k], c.antebrazos || c.piel);
    const mano = at(m);
    caja(partes, m, [mano[0] + s * 0.045, mano[1], mano[2]], [0.09, 0.035, 0.085], c.manos || c.piel);
    const d1 = at('dedos1.' + l);
    caja(partes, 'dedos1.' + l, [d1[0] + s * 0.02, d1[1], d1[2]], [0.045, 0.03, 0.08], c.manos || c.piel);
    const d2 = at('dedos2.' + l);
    caja(partes, 'dedos2.' + l, [d2[0] + s * 0.02, d2[1], d2[2]], [0.04, 0.025, 0.075], c.manos || c.piel);
    const pu = at('pulgar.' + l);
    caja(partes, 'pulgar.' + l, [pu[0] + s * 0.02, pu[1], pu[2] + 0.015], [0.04, 0.025, 0.03], c.manos || c.piel);

    const u = R + lado + 'UpLeg';
    const r = R + lado + 'Leg';
    const pie = R + lado + 'Foot';
    caja(partes, u, mitad(u, r), [0.14 * k, Math.abs(at(u)[1] - at(r)[1]) + 0.04, 0.15 * k], c.piernas, [1.1, 1.1]);
    caja(partes, r, mitad(r, pie), [0.11 * k, Math.abs(at(r)[1] - at(pie)[1]) + 0.02, 0.12 * k], c.piernas, [1.1, 1.1]);
    const pp = at(pie);
    caja(partes, r, [pp[0], pp[1] + 0.1, pp[2]], [0.125 * k, 0.16, 0.135 * k], c.botas);
    caja(partes, pie, [pp[0], pp[1] / 2 + 0.005, pp[2] + 0.03], [0.11, pp[1] + 0.01, 0.2], c.botas);
    const t = at(R + lado + 'ToeBase');
    caja(partes, R + lado + 'ToeBase', [t[0], t[1] / 2 + 0.005, t[2] + 0.03], [0.1, t[1] + 0.01, 0.07], c.botas);
  }
  return partes;
}

// Builds one humanoid model: `piezas(partes, g)` adds the class or role pieces.
async function humanoide(nombre, opciones) {
  const p = { ...PROPORCIONES, ...(opciones.proporciones || {}) };
  const m = new Modelo();
  const lista = huesos(p);
  m.esqueleto(lista, marcos(lista));
  m.doblan = DOBLAN;
  const partes = cuerpo(m.global, p, opciones.colores);
  if (opciones.piezas) opciones.piezas(partes, m.global, p);
  m.malla(nombre + '_malla', partes);
  return m.glb();
}

module.exports = { huesos, marcos, humanoide, PROPORCIONES, R, LADOS };
