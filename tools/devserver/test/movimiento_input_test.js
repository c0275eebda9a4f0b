'use strict';
// The player's inputs over the wire: each applied one is acknowledged with the position the
// client's own step gives on the hub's ground.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, registered } = require('../testing/harness');
const { Terreno } = require('../lib/terreno');
const mov = require('../lib/movimiento');
const zone = require('../lib/zone');

async function inWorld(t, name) {
  const server = await startTestServer();
  t.after(() => server.stop());
  const { client } = await registered(server.url, name);
  t.after(() => client.close());
  const list = (await client.ask('char_create', { name: 'Ruta Larga', class: 'tirador' })).data;
  const record = (await client.ask('char_enter', { id: list.chars[0].id })).data;
  return { client, record, id: list.chars[0].id };
}

const ground = Terreno.cargar(zone.HUB.terrain, zone.HUB.size);

test('inputs move the player with the shared step and every one is acknowledged', async (t) => {
  const { client, record } = await inWorld(t, 'caminante');
  const dt = 1 / 60;
  // North up the main street, then into a house wall to the west, so slides and stops happen.
  const inputs = [...Array(90).fill([0, -1]), ...Array(120).fill([-1, 0.3]), ...Array(30).fill([0.5, 0.5])];
  let [x, z] = [record.pos[0], record.pos[2]];
  for (const [n, mv] of inputs.entries()) {
    client.send('input', { seq: n + 1, ep: record.epoch, mv, dt });
    [x, z] = mov.aplicar(x, z, mv[0], mv[1], dt, zone.HUB.speed, ground);
    const ack = await client.expect('move_ack');
    assert.equal(ack.seq, n + 1);
    assert.deepEqual(ack.pos, [x, ground.altura(x, z), z], `input ${n + 1}`);
  }
  assert.ok(Math.hypot(x - zone.HUB.spawn[0], z - zone.HUB.spawn[2]) > 5, 'the player walked');
});

test('inputs of another placement, repeated or malformed are not applied', async (t) => {
  const { client, record, id } = await inWorld(t, 'tropiezo');
  const ep = record.epoch;
  const mv = [1, 0];
  client.send('input', { seq: 1, ep: ep + 1, mv, dt: 0.1 }); // a placement the server never made
  client.send('input', { seq: 2, ep, mv, dt: 0.1 });
  const first = await client.expect('move_ack');
  assert.equal(first.seq, 2);
  client.send('input', { seq: 2, ep, mv, dt: 0.1 }); // already applied
  client.send('input', { seq: 1, ep, mv, dt: 0.1 }); // older
  for (const [field, bad] of [['mv', [1]], ['mv', 'norte'], ['mv', [1, '0']], ['dt', '0.1'], ['seq', 1.5]]) {
    const reply = await client.ask('input', { seq: 3, ep, mv, dt: 0.1, [field]: bad });
    assert.deepEqual(reply.data, { reason: 'bad_field', event: 'input', field }, `${field} ${JSON.stringify(bad)}`);
  }
  const next = await client.ask('input', { seq: 3, ep, mv, dt: 0.1 });
  assert.equal(next.event, 'move_ack');
  assert.equal(next.data.seq, 3);
  assert.ok(next.data.pos[0] - first.pos[0] > 0.5, 'one more step east, none of the refused ones');

  // Out of the world inputs are ignored; entering again places the player anew, from the spawn.
  assert.equal((await client.ask('char_list')).event, 'char_list');
  client.send('input', { seq: 4, ep, mv, dt: 0.1 });
  const again = await client.ask('char_enter', { id });
  assert.equal(again.event, 'enter_zone');
  assert.equal(again.data.epoch, ep + 1);
  await client.expect('inventory');
  await client.expect('waystones');
  const ack = (await client.ask('input', { seq: 1, ep: ep + 1, mv: [0, 0], dt: 0.1 })).data;
  assert.deepEqual([ack.seq, ack.pos[0], ack.pos[2]], [1, zone.HUB.spawn[0], zone.HUB.spawn[2]]);
});
