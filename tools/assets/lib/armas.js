'use strict';
// Weapons and class pieces held by the equipment holder: "armas/<visual>_<grade>.glb". Each is
// modelled upright along +y (the holder fits it: longest side onto its axis, scaled to its size,
// grip at the origin), from a few boxes with one colour per part.
const { Modelo, caja } = require('./gltf');

const ACERO = [0.72, 0.74, 0.78];
const ACERO_OSCURO = [0.42, 0.44, 0.48];
const MADERA = [0.4, 0.25, 0.13];
const CUERO = [0.3, 0.17, 0.09];
const ORO = [0.86, 0.68, 0.3];
const CUERDA = [0.88, 0.86, 0.78];

async function hacer(nombre, partes) {
  const m = new Modelo();
  m.malla(nombre, partes);
  return m.glb();
}

// Grip, guard and blade along y; the rare one is longer, with a gilded guard and a gem.
function espada(rara) {
  const p = [];
  const guarda = rara ? ORO : ACERO_OSCURO;
  caja(p, null, [0, 0.02, 0], [0.07, 0.05, 0.07], guarda); // pommel
  caja(p, null, [0, 0.13, 0], [0.045, 0.18, 0.045], CUERO); // wrapped grip
  caja(p, null, [0, 0.24, 0], [rara ? 0.3 : 0.24, 0.045, 0.06], guarda);
  const largo = rara ? 0.82 : 0.72;
  caja(p, null, [0, 0.265 + largo / 2, 0], [0.075, largo, 0.018], ACERO, [0.75, 1]);
  caja(p, null, [0, 0.265 + largo + 0.06, 0], [0.056, 0.12, 0.018], ACERO, [0.08, 1]); // tip
  caja(p, null, [0, 0.265 + largo / 2, 0], [0.016, largo * 0.9, 0.022], ACERO_OSCURO); // fuller
  if (rara) {
    caja(p, null, [0, 0.24, 0.032], [0.04, 0.04, 0.012], [0.3, 0.5, 1.0]);
    caja(p, null, [0, 0.24, -0.032], [0.04, 0.04, 0.012], [0.3, 0.5, 1.0]);
  }
  return hacer(rara ? 'espada_rara' : 'espada_basica', p);
}

// A bow standing upright: a wrapped grip in the middle, two limbs bending back in z, a string.
function arco(rara) {
  const p = [];
  const palo = rara ? [0.22, 0.2, 0.26] : MADERA;
  const adorno = rara ? ORO : CUERO;
  caja(p, null, [0, 0, 0], [0.05, 0.16, 0.06], adorno);
  // Each limb in three straight segments, further back (−z) and thinner toward the tip.
  const tramos = [
    [0.16, 0.14, 0.0, 0.045],
    [0.32, 0.16, -0.04, 0.04],
    [0.5, 0.18, -0.1, 0.032],
  ];
  for (const s of [1, -1]) {
    for (const [y, alto, z, grueso] of tramos) {
      caja(p, null, [0, s * y, z], [grueso, alto, grueso + 0.01], palo);
    }
    caja(p, null, [0, s * 0.6, -0.13], [0.03, 0.04, 0.04], adorno); // nock
  }
  caja(p, null, [0, 0, -0.13], [0.008, 1.2, 0.008], CUERDA);
  return hacer(rara ? 'arco_rara' : 'arco_basica', p);
}

// A leather tube with a strap, a few arrow shafts and fletchings out of its mouth.
function carcaj() {
  const p = [];
  caja(p, null, [0, 0.28, 0], [0.13, 0.56, 0.13], CUERO, [1.15, 1.15]);
  caja(p, null, [0, 0.02, 0], [0.14, 0.04, 0.14], MADERA);
  caja(p, null, [0, 0.54, 0], [0.16, 0.04, 0.16], MADERA);
  caja(p, null, [0.075, 0.3, 0], [0.01, 0.5, 0.03], [0.2, 0.12, 0.06]); // strap
  const flechas = [[-0.03, -0.03], [0.03, -0.02], [0, 0.03], [-0.035, 0.025], [0.035, 0.03]];
  flechas.forEach(([x, z], i) => {
    const alto = 0.66 + (i % 3) * 0.03;
    caja(p, null, [x, alto - 0.08, z], [0.012, 0.16, 0.012], MADERA);
    caja(p, null, [x, alto + 0.02, z], [0.03, 0.06, 0.006], i % 2 ? [0.85, 0.2, 0.15] : [0.95, 0.92, 0.85]);
  });
  return hacer('carcaj_basica', p);
}

// A closed tome: covers, cream page block, a clasp and a gilded emblem on the front.
function libro() {
  const p = [];
  const tapa = [0.45, 0.1, 0.12];
  caja(p, null, [0, 0.15, 0.028], [0.22, 0.3, 0.012], tapa);
  caja(p, null, [0, 0.15, -0.028], [0.22, 0.3, 0.012], tapa);
  caja(p, null, [-0.105, 0.15, 0], [0.014, 0.3, 0.068], tapa); // spine
  caja(p, null, [0.005, 0.15, 0], [0.2, 0.28, 0.044], [0.93, 0.9, 0.8]); // pages
  caja(p, null, [0, 0.15, 0.036], [0.08, 0.08, 0.006], ORO);
  caja(p, null, [0.11, 0.15, 0], [0.012, 0.05, 0.072], ORO); // clasp
  return hacer('libro_basica', p);
}

// A faceted crystal orb: three crossed slabs and a bright core, on no stand (it floats).
function orbe() {
  const p = [];
  const cristal = [0.45, 0.65, 1.0];
  caja(p, null, [0, 0.12, 0], [0.2, 0.2, 0.2], cristal);
  caja(p, null, [0, 0.12, 0], [0.24, 0.12, 0.12], cristal);
  caja(p, null, [0, 0.12, 0], [0.12, 0.24, 0.12], cristal);
  caja(p, null, [0, 0.12, 0], [0.12, 0.12, 0.24], cristal);
  caja(p, null, [0, 0.12, 0], [0.26, 0.04, 0.04], [0.85, 0.95, 1.0]);
  caja(p, null, [0, 0.12, 0], [0.04, 0.26, 0.04], [0.85, 0.95, 1.0]);
  return hacer('orbe_basica', p);
}

// File names under assets/armas/ with their makers.
const ARMAS = [
  ['espada_basica', () => espada(false)],
  ['espada_rara', () => espada(true)],
  ['arco_basica', () => arco(false)],
  ['arco_rara', () => arco(true)],
  ['carcaj_basica', carcaj],
  ['libro_basica', libro],
  ['orbe_basica', orbe],
];

module.exports = { ARMAS };
