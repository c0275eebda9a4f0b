'use strict';
// The props the bodies look up by node name: the chest's lid hangs on the back top edge of its
// open box, and each gather node stands on the ground.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { NodeIO } = require('@gltf-transform/core');
const { getBounds } = require('@gltf-transform/core');
const { PROPS } = require('../lib/props');

async function leer(hacer) {
  return new NodeIO().readBinary(await hacer());
}

const hacer = (nombre) => PROPS.find(([n]) => n === nombre)[1];

test('the chest has a box mesh "cuerpo" and a lid "tapa" hinged on its back top edge', async () => {
  const doc = await leer(hacer('cofre'));
  const nodos = doc.getRoot().listNodes();
  const cuerpo = nodos.find((n) => n.getName() === 'cuerpo');
  const tapa = nodos.find((n) => n.getName() === 'tapa');
  assert.ok(cuerpo && cuerpo.getMesh(), 'cuerpo holds a mesh');
  assert.ok(tapa && tapa.getMesh(), 'tapa holds a mesh');
  const caja = getBounds(cuerpo);
  const [, y, z] = tapa.getTranslation();
  assert.ok(Math.abs(y - caja.max[1]) < 1e-6, 'hinge at the top of the box');
  assert.ok(Math.abs(z - caja.min[2]) < 0.02, 'hinge at the back of the box');
  // Closed, the lid covers the box from the hinge forward (its hasp hangs over the lock).
  const lid = getBounds(tapa);
  assert.ok(lid.min[1] >= caja.max[1] - 0.05 && lid.max[2] >= caja.max[2] - 0.01, 'lid lies over the box');
});

test('gather nodes stand on the ground and differ', async () => {
  const alturas = [];
  for (const nombre of ['monton_chatarra', 'veta_hierro', 'veta_mineral']) {
    const doc = await leer(hacer(nombre));
    const caja = getBounds(doc.getRoot().listScenes()[0]);
    assert.ok(Math.abs(caja.min[1]) < 0.12, `${nombre} rests on the ground (${caja.min[1]})`);
    assert.ok(caja.max[1] > 0.5, `${nombre} is not flat`);
    alturas.push(caja.max[1]);
  }
  assert.strictEqual(new Set(alturas).size, 3);
});
