'use strict';
// Creatures that do not run the public rig: a wolf with its own skeleton and library, a forge
// pillar that never moves and a hovering drone. They face +z like the humanoids.
const { Modelo, caja } = require('./gltf');

// Wolf skeleton: rest rotations identity, positions relative to the parent (metres).
const LOBO = [
  ['raiz', null, [0, 0.86, -0.32]],
  ['lomo', 'raiz', [0, 0.03, 0.3]],
  ['pecho', 'lomo', [0, 0.02, 0.32]],
  ['cuello', 'pecho', [0, 0.1, 0.14]],
  ['cabeza', 'cuello', [0, 0.2, 0.12]],
  ['mandibula', 'cabeza', [0, -0.07, 0.08]],
  ['cola1', 'raiz', [0, 0.04, -0.14]],
  ['cola2', 'cola1', [0, -0.06, -0.24]],
  ['hombro.L', 'pecho', [0.13, -0.08, 0.02]],
  ['codo.L', 'hombro.L', [0, -0.36, -0.02]],
  ['pata.L', 'codo.L', [0, -0.36, 0.02]],
  ['hombro.R', 'pecho', [-0.13, -0.08, 0.02]],
  ['codo.R', 'hombro.R', [0, -0.36, -0.02]],
  ['pata.R', 'codo.R', [0, -0.36, 0.02]],
  ['muslo.L', 'raiz', [0.13, -0.06, 0]],
  ['corva.L', 'muslo.L', [0, -0.36, 0.06]],
  ['pie.L', 'corva.L', [0, -0.38, -0.06]],
  ['muslo.R', 'raiz', [-0.13, -0.06, 0]],
  ['corva.R', 'muslo.R', [0, -0.36, 0.06]],
  ['pie.R', 'corva.R', [0, -0.38, -0.06]],
];

function loboPartes(g) {
  const partes = [];
  const at = (n) => g.get(n);
  const gris = [0.45, 0.45, 0.47];
  const claro = [0.7, 0.68, 0.64];
  const oscuro = [0.22, 0.22, 0.24];
  const r = at('raiz');
  const p = at('pecho');
  caja(partes, 'raiz', [0, r[1] + 0.02, r[2] + 0.05], [0.34, 0.32, 0.36], gris);
  caja(partes, 'lomo', [0, at('lomo')[1], at('lomo')[2]], [0.36, 0.34, 0.34], gris);
  caja(partes, 'pecho', [0, p[1] + 0.02, p[2]], [0.4, 0.42, 0.34], claro, [1, 1]);
  caja(partes, 'cuello', [0, at('cuello')[1] + 0.08, at('cuello')[2] + 0.05], [0.26, 0.28, 0.24], claro);
  const c = at('cabeza');
  caja(partes, 'cabeza', [0, c[1] + 0.04, c[2] + 0.04], [0.26, 0.22, 0.24], gris);
  caja(partes, 'cabeza', [0, c[1] - 0.0, c[2] + 0.22], [0.14, 0.1, 0.2], gris);
  caja(partes, 'cabeza', [0, c[1] + 0.0, c[2] + 0.33], [0.06, 0.05, 0.03], oscuro);
  for (const s of [-1, 1]) {
    caja(partes, 'cabeza', [s * 0.08, c[1] + 0.19, c[2] - 0.02], [0.07, 0.12, 0.05], gris, [0.2, 0.3]);
    caja(partes, 'cabeza', [s * 0.07, c[1] + 0.07, c[2] + 0.16], [0.04, 0.025, 0.02], [0.9, 0.75, 0.2]);
  }
  const m = at('mandibula');
  caja(partes, 'mandibula', [0, m[1] - 0.01, m[2] + 0.12], [0.12, 0.05, 0.2], claro);
  const c1 = at('cola1');
  caja(partes, 'cola1', [0, c1[1] - 0.03, c1[2] - 0.12], [0.1, 0.1, 0.26], gris);
  const c2 = at('cola2');
  caja(partes, 'cola2', [0, c2[1] - 0.02, c2[2] - 0.1], [0.1, 0.1, 0.24], claro, [0.6, 0.6]);
  for (const l of ['L', 'R']) {
    for (const [a, b2, c3, grosor] of [
      ['hombro.' + l, 'codo.' + l, 'pata.' + l, 0.11],
      ['muslo.' + l, 'corva.' + l, 'pie.' + l, 0.13],
    ]) {
      const A = at(a);
      const Bp = at(b2);
      const C = at(c3);
      caja(partes, a, A.map((v, i) => (v + Bp[i]) / 2), [grosor, 0.4, grosor + 0.04], gris, [1.2, 1.2]);
      caja(partes, b2, Bp.map((v, i) => (v + C[i]) / 2), [0.08, 0.4, 0.08], gris);
      caja(partes, c3, [C[0], C[1] / 2 + 0.01, C[2] + 0.04], [0.1, C[1] + 0.02, 0.16], oscuro);
    }
  }
  return partes;
}

// Wolf clips: gait phases per leg (front left, front right, hind left, hind right).
function loboClips() {
  const patas = (w, fases, amp, dobla) => {
    const o = {};
    const pares = [
      ['hombro.L', 'codo.L', 'pata.L', -1],
      ['hombro.R', 'codo.R', 'pata.R', -1],
      ['muslo.L', 'corva.L', 'pie.L', 1],
      ['muslo.R', 'corva.R', 'pie.R', 1],
    ];
    pares.forEach(([a, b, c, signo], i) => {
      const s = Math.sin(w + fases[i] * 2 * Math.PI);
      const levanta = Math.max(0, Math.cos(w + fases[i] * 2 * Math.PI));
      o[a] = [-amp * s, 0, 0];
      o[b] = [signo * dobla * levanta, 0, 0];
      o[c] = [amp * s * 0.5, 0, 0];
    });
    return o;
  };
  const ciclo = (fases, amp, dobla, bote, cabeza) => (t) => {
    const w = 2 * Math.PI * t;
    const o = patas(w, fases, amp, dobla);
    o.lomo = [bote * 30 * Math.sin(2 * w), 0, 0];
    o.cabeza = [cabeza * Math.sin(2 * w), 0, 0];
    o.cola1 = [-15, 10 * Math.sin(w), 0];
    o._pos = { raiz: [0, -bote * (0.5 + 0.5 * Math.cos(2 * w)), 0] };
    return o;
  };
  const suave = (t) => t * t * (3 - 2 * t);
  const tramo = (t, a, b) => suave(Math.min(1, Math.max(0, (t - a) / (b - a))));
  return [
    ['reposo', 3, true, (t) => {
      const w = 2 * Math.PI * t;
      return { pecho: [1.5 * Math.sin(w), 0, 0], cabeza: [-3 * Math.sin(w), 6 * Math.sin(w / 1), 0], cola1: [-10, 12 * Math.sin(2 * w), 0], cola2: [5, 10 * Math.sin(2 * w + 1), 0], _pos: { raiz: [0, -0.005 * (1 - Math.cos(w)), 0] } };
    }],
    ['andar', 1.0, true, ciclo([0, 0.5, 0.25, 0.75], 22, 40, 0.02, 3)],
    ['correr', 0.5, true, ciclo([0, 0.1, 0.5, 0.6], 40, 70, 0.06, 8)],
    ['mordisco', 0.8, false, (t) => {
      const a = tramo(t, 0, 0.3) - tramo(t, 0.55, 1);
      const boca = tramo(t, 0.15, 0.35) - tramo(t, 0.4, 0.55);
      return { cuello: [30 * a, 0, 0], cabeza: [-10 * a, 0, 0], mandibula: [35 * boca, 0, 0], 'muslo.L': [15 * a, 0, 0], 'muslo.R': [15 * a, 0, 0], _pos: { raiz: [0, -0.05 * a, 0.15 * a] } };
    }],
    ['rugido', 1.4, false, (t) => {
      const a = tramo(t, 0, 0.25) - tramo(t, 0.75, 1);
      return { cuello: [-25 * a, 0, 0], cabeza: [-20 * a, 0, 0], mandibula: [30 * a, 0, 0], cola1: [-30 * a, 0, 0] };
    }],
    ['morir', 1.4, false, (t) => {
      const a = tramo(t, 0.1, 0.7);
      const f = tramo(t, 0, 0.4);
      return { raiz: [0, 0, 85 * a], cuello: [20 * f, 0, 0], 'codo.L': [-50 * f, 0, 0], 'codo.R': [-50 * f, 0, 0], 'corva.L': [40 * f, 0, 0], 'corva.R': [40 * f, 0, 0], _pos: { raiz: [0.1 * a, -0.62 * a, 0] } };
    }],
  ];
}

async function lobo() {
  const m = new Modelo();
  m.esqueleto(LOBO);
  m.malla('lobo_malla', loboPartes(m.global));
  return m.glb();
}

async function loboBiblioteca() {
  const m = new Modelo();
  m.esqueleto(LOBO);
  for (const [nombre, dur, bucle, pose] of loboClips()) {
    m.clip(nombre, dur, bucle ? 16 : Math.round(dur * 15), pose, { bucle });
  }
  return m.glb();
}

async function pilarForja() {
  const m = new Modelo();
  const piedra = [0.32, 0.3, 0.3];
  const hierro = [0.2, 0.2, 0.22];
  const brasa = [1.0, 0.45, 0.1];
  const partes = [];
  caja(partes, null, [0, 0.2, 0], [1.3, 0.4, 1.3], piedra);
  caja(partes, null, [0, 1.6, 0], [0.9, 2.4, 0.9], piedra, [0.8, 0.8]);
  for (const y of [0.9, 1.9, 2.7]) caja(partes, null, [0, y, 0], [0.98, 0.14, 0.98], hierro);
  for (const s of [-1, 1]) {
    caja(partes, null, [0, 1.4, s * 0.46], [0.3, 0.9, 0.04], brasa);
    caja(partes, null, [s * 0.46, 2.3, 0], [0.04, 0.5, 0.25], brasa);
  }
  caja(partes, null, [0, 3.1, 0], [1.1, 0.4, 1.1], hierro, [0.7, 0.7]);
  caja(partes, null, [0, 3.6, 0], [0.5, 0.8, 0.5], brasa, [0.2, 0.2]);
  m.malla('pilar_forja', partes);
  return m.glb();
}

async function dron() {
  const m = new Modelo();
  const casco = [0.5, 0.52, 0.56];
  const oscuro = [0.15, 0.15, 0.18];
  const ojo = [0.2, 0.85, 1.0];
  const partes = [];
  caja(partes, null, [0, 0.6, 0], [0.6, 0.36, 0.6], casco, [0.8, 0.8]);
  caja(partes, null, [0, 0.35, 0], [0.4, 0.16, 0.4], oscuro, [1.5, 1.5]);
  caja(partes, null, [0, 0.62, 0.31], [0.2, 0.12, 0.04], ojo);
  for (const [x, z] of [[1, 1], [1, -1], [-1, 1], [-1, -1]]) {
    caja(partes, null, [x * 0.42, 0.72, z * 0.42], [0.34, 0.05, 0.06], oscuro);
    caja(partes, null, [x * 0.55, 0.78, z * 0.55], [0.34, 0.02, 0.34], casco);
  }
  caja(partes, null, [0, 1.0, 0], [0.04, 0.2, 0.04], oscuro);
  caja(partes, null, [0, 1.12, 0], [0.08, 0.06, 0.08], [1.0, 0.2, 0.15]);
  m.malla('dron', partes);
  return m.glb();
}

module.exports = { lobo, loboBiblioteca, pilarForja, dron };
