'use strict';
// The scenery props the zone maps place: every model is a real low-poly solid standing on the
// ground, the crystal-finished ones have markedly blue parts, and the smithy's embers and anvil
// lie where the forge dressing puts its fire and sword.
const test = require('node:test');
const assert = require('node:assert');
const { NodeIO, getBounds } = require('@gltf-transform/core');
const { ESCENARIO, BRASAS, BRASAS_RADIO, YUNQUE } = require('../lib/escenario');
const { quat, girar } = require('../lib/gltf');

const modelos = new Map();
test.before(async () => {
  for (const [nombre, hacer] of ESCENARIO) modelos.set(nombre, await new NodeIO().readBinary(await hacer()));
});

const CLAVES = ['muralla_tramo', 'muralla_esquina', 'muralla_puerta', 'cristal_a', 'cristal_b', 'cristal_c', 'menhir',
  'flor_mana', 'seta_mana', 'brasero', 'taller_herrero', 'espada_yunque'];

const primitivas = (doc) => doc.getRoot().listMeshes().flatMap((m) => m.listPrimitives());
const nodo = (doc, nombre) => doc.getRoot().listNodes().find((n) => n.getName() === nombre);
// Blue above the larger of red and green by 0.22 or more: the veil's full crystal weight.
const azul = (c) => c[2] - Math.max(c[0], c[1]) >= 0.22;

test('every scenery model is a named, textured, low-poly solid on the ground', () => {
  for (const k of CLAVES) assert.ok(modelos.has(k), `no model ${k}`);
  assert.ok(modelos.size >= CLAVES.length + 10, 'the development towns have their own props');
  for (const [nombre, doc] of modelos) {
    const caja = getBounds(doc.getRoot().listScenes()[0]);
    for (let i = 0; i < 3; i++) assert.ok(caja.max[i] - caja.min[i] > 0.01, `${nombre}: flat along axis ${i}`);
    if (nombre !== 'espada_yunque') assert.ok(Math.abs(caja.min[1]) < 1e-4, `${nombre} stands at ${caja.min[1]}`);
    let triangulos = 0;
    for (const p of primitivas(doc)) {
      for (const a of ['POSITION', 'NORMAL', 'TEXCOORD_0']) assert.ok(p.getAttribute(a), `${nombre} lacks ${a}`);
      assert.ok(p.getMaterial() && p.getMaterial().getName(), `${nombre}: unnamed material`);
      triangulos += p.getIndices().getCount() / 3;
    }
    assert.ok(triangulos > 20 && triangulos < 1200, `${nombre}: ${triangulos} triangles`);
    for (const n of doc.getRoot().listNodes()) assert.ok(n.getName(), `${nombre}: unnamed node`);
  }
});

test('crystals, the standing stone and the mana plants have markedly blue parts, walls and houses none', () => {
  const colores = (k) => primitivas(modelos.get(k)).map((p) => p.getMaterial().getBaseColorFactor());
  for (const k of ['cristal_a', 'cristal_b', 'cristal_c', 'menhir', 'flor_mana', 'seta_mana']) {
    assert.ok(colores(k).some(azul), `${k} has no markedly blue part`);
  }
  for (const k of ['muralla_tramo', 'muralla_esquina', 'muralla_puerta', 'casa_a', 'casa_b', 'fuente', 'taller_herrero']) {
    assert.ok(!colores(k).some((c) => c[2] - Math.max(c[0], c[1]) > 0.06), `${k} would glow as crystal`);
  }
});

// The smithy's points in normalised model space: box scaled to 1 m, footprint centred, base at 0.
test('the smithy is a cube whose embers and anvil top lie at the dressing points', () => {
  const doc = modelos.get('taller_herrero');
  const caja = getBounds(doc.getRoot().listScenes()[0]);
  const lado = caja.max.map((v, i) => v - caja.min[i]);
  assert.ok(Math.abs(lado[0] - lado[1]) < 1e-4 && Math.abs(lado[0] - lado[2]) < 1e-4, `not a cube: ${lado}`);
  const normal = (v) => [0, 1, 2].map((i) => (v[i] - (i === 1 ? caja.min[1] : (caja.min[i] + caja.max[i]) / 2)) / lado[i]);
  const cima = (b) => normal([(b.min[0] + b.max[0]) / 2, b.max[1], (b.min[2] + b.max[2]) / 2]);
  const brasas = getBounds(nodo(doc, 'brasas'));
  const yunque = getBounds(nodo(doc, 'yunque'));
  for (const [que, punto, esperado] of [['embers', cima(brasas), BRASAS], ['anvil', cima(yunque), YUNQUE]]) {
    punto.forEach((c, i) => assert.ok(Math.abs(c - esperado[i]) < 0.01, `${que} at ${punto}, not ${esperado}`));
  }
  const radio = (brasas.max[0] - brasas.min[0]) / 2 / lado[0];
  assert.ok(Math.abs(radio - BRASAS_RADIO) < 0.01, `ember bed radius ${radio}`);
});

test('the anvil sword lies along +z with its blade where the hot glow runs, resting on the face', () => {
  const espada = modelos.get('espada_yunque');
  const hoja = getBounds(nodo(espada, 'hoja'));
  assert.ok(Math.abs(hoja.min[2] - 0.16) < 0.01 && Math.abs(hoja.max[2] - 0.9) < 0.01, `blade from ${hoja.min[2]} to ${hoja.max[2]}`);
  assert.ok(hoja.max[0] < 0.045 && hoja.min[0] > -0.045, 'blade wider than the glow line');
  for (const n of ['hoja', 'guarda', 'empunadura', 'pomo']) assert.ok(nodo(espada, n).getMesh(), `no ${n}`);

  // Placed as the dressing does on a smithy 4 m wide, unturned: turned 98°, scaled 0.82, its
  // point 0.38 along the blade 2.5 cm over the anvil point. No vertex above the face sinks into it.
  const taller = modelos.get('taller_herrero');
  const caja = getBounds(taller.getRoot().listScenes()[0]);
  const L = caja.max[0] - caja.min[0];
  const A = YUNQUE.map((c) => c * L);
  const G = quat(0, 98, 0);
  const origen = girar(G, [0, 0, 0.38 * 0.82]).map((c, i) => A[i] + (i === 1 ? 0.025 : 0) - c);
  const cara = primitivas(taller).filter((p) => p.getMaterial().getName() === 'acero')[0].getAttribute('POSITION');
  const [fmin, fmax] = [cara.getMin([]), cara.getMax([])];
  let bajo = Infinity;
  for (const p of primitivas(espada)) {
    const pos = p.getAttribute('POSITION');
    for (let i = 0; i < pos.getCount(); i++) {
      const v = girar(G, pos.getElement(i, []).map((c) => c * 0.82)).map((c, k) => c + origen[k]);
      if (v[0] >= fmin[0] && v[0] <= fmax[0] && v[2] >= fmin[2] && v[2] <= fmax[2]) bajo = Math.min(bajo, v[1]);
    }
  }
  assert.ok(bajo >= fmax[1] - 1e-4 && bajo < fmax[1] + 0.01, `sword ${bajo} over a face at ${fmax[1]}`);
});
