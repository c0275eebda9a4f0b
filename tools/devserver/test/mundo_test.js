'use strict';
// The world over the wire: casts and their refusals, the --inject switch and malformed inputs,
// against a real server ticking at 60 Hz.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, registered } = require('../testing/harness');
const { parseArgs } = require('../lib/options');
const { Terreno } = require('../lib/terreno');
const mov = require('../lib/movimiento');
const zone = require('../lib/zone');
const codec = require('../lib/codec');

const DT = 1 / 60;

async function inWorld(t, server, name, klass = 'tirador') {
  const { client } = await registered(server.url, name);
  t.after(() => client.close());
  const list = (await client.ask('char_create', { name: `${name[0].toUpperCase()}${name.slice(1)}`, class: klass })).data;
  const record = (await client.ask('char_enter', { id: list.chars[0].id })).data;
  const { bar } = await client.expect('inventory');
  await client.expect('waystones');
  return { client, record, bar };
}

// Sends one input and returns every message up to its acknowledgement.
async function step(client, seq, ep, mv) {
  client.send('input', { seq, ep, mv, dt: DT });
  const got = [];
  for (;;) {
    const msg = await client.next();
    got.push([msg.event, msg.data]);
    if (msg.event === 'move_ack' && msg.data.seq >= seq) return got;
  }
}

test('casts are answered with cast_fx or cast_fail, in the field and in the town', async (t) => {
  const town = await startTestServer();
  t.after(() => town.stop());
  const visitor = await inWorld(t, town, 'paseante');
  assert.deepEqual((await visitor.client.ask('cast', { slot: 'lmb', target: 0, point: [1, 2] })).data,
    { reason: 'safe_zone', slot: 'lmb' });

  const field = await startTestServer({ zone: 'bosque' });
  t.after(() => field.stop());
  const { client, record, bar } = await inWorld(t, field, 'arquera');
  assert.equal(record.kind, 'abierta');
  const fx = (await client.ask('cast', { slot: 'lmb', target: 0, point: [0, -5] })).data;
  assert.deepEqual([fx.by, fx.skill, fx.shape, fx.point], [record.eid, bar.lmb, 'proyectil', [0, -5]]);
  const again = (await client.ask('cast', { slot: 'lmb', target: 0, point: [0, -5] })).data;
  assert.deepEqual([again.reason, again.slot, again.left], ['cooldown', 'lmb', record.skills[bar.lmb].cd]);

  // A jump to the client's own landing moves the player there without a teleport.
  const slot = Object.keys(bar).find((s) => record.skills[bar[s]].forma === 'salto');
  const suelo = Terreno.cargar(zone.BOSQUE.terrain, zone.BOSQUE.size);
  const landing = mov.destinoSalto(suelo, record.pos[0], record.pos[2], 30, 0, record.skills[bar[slot]].alcance);
  const jump = await client.ask('cast', { slot, target: 0, point: landing });
  assert.deepEqual([jump.event, jump.data.shape, jump.data.point], ['cast_fx', 'salto', landing]);
  const ack = (await step(client, 1, record.epoch, [0, 0])).at(-1)[1];
  assert.deepEqual([ack.pos[0], ack.pos[2]], landing);
});

test('--inject changes speed, roots, corrects and teleports at the chosen inputs', async (t) => {
  const { options, warnings } = parseArgs(['--zone', 'bosque', '--inject',
    'speed@0.05=0.5,root@0.1=0.05,correct@0.2=2,teleport@0.25']);
  assert.deepEqual(warnings, []);
  const server = await startTestServer({ zone: options.zone, inject: options.inject });
  t.after(() => server.stop());
  const { client, record } = await inWorld(t, server, 'probadora');
  const suelo = Terreno.cargar(zone.BOSQUE.terrain, zone.BOSQUE.size);

  const events = [];
  let [x, z] = [record.pos[0], record.pos[2]];
  for (let seq = 1; seq <= 16; seq++) {
    const got = await step(client, seq, record.epoch, [0, 1]);
    events.push(...got.filter(([e]) => e !== 'move_ack').map(([e, d]) => [e, d.seq]));
    const mult = seq <= 3 ? 1 : seq <= 6 || seq > 9 ? 0.5 : 0;
    [x, z] = mov.aplicar(x, z, 0, 1, DT, zone.BOSQUE.speed * mult, suelo);
    if (seq === 12) x += 2; // +x is open ground at the spawn
    if (seq === 15) [x, z] = [zone.BOSQUE.spawn[0], zone.BOSQUE.spawn[2]];
    const ack = got.at(-1)[1];
    assert.deepEqual([ack.pos[0], ack.pos[2]], [x, z], `input ${seq}`);
  }
  assert.deepEqual(events, [['speed', 3], ['speed', 6], ['speed', 9], ['teleport', 15]]);
  assert.ok(server.lines.some((l) => /#\d+ injected root 0\.05 after input 6/.test(l)));
});

test('malformed inputs and floods are dropped with a log line; the sender and the others go on', async (t) => {
  const server = await startTestServer({ zone: 'bosque' });
  t.after(() => server.stop());
  const other = await inWorld(t, server, 'vecina');
  const { client, record } = await inWorld(t, server, 'ruidoso');
  const ep = record.epoch;

  const cases = [
    [{ seq: 1, ep, mv: [NaN, 0], dt: DT }, 'mv'],
    [{ seq: 1, ep, mv: [0, Infinity], dt: DT }, 'mv'],
    [{ seq: 1, ep, mv: [1, 0], dt: NaN }, 'dt'],
    [{ seq: 2 ** 60, ep, mv: [1, 0], dt: DT }, 'seq'],
    [{ seq: 1, ep: 'uno', mv: [1, 0], dt: DT }, 'ep'],
  ];
  for (const [data, field] of cases) {
    assert.deepEqual((await client.ask('input', data)).data, { reason: 'bad_field', event: 'input', field }, field);
  }
  client.send('input', { seq: 10 ** 9, ep, mv: [1, 0], dt: DT }); // far past anything sent
  const FLOOD = 2000;
  for (let seq = 1; seq <= FLOOD; seq++) client.sendRaw(codec.encodeEvent('input', { seq, ep, mv: [1, 0], dt: DT }));
  // Once an unknown event's answer is back, every input before it has been queued or dropped.
  client.send('ping');
  while ((await client.next()).event !== 'error');
  const last = [...server.server.inWorld.values()].find((ctx) => ctx.jugador?.eid === record.eid).jugador.aceptado;
  assert.ok(last < FLOOD, 'part of the flood was dropped');
  while ((await client.expect('move_ack')).seq < last);
  const ack0 = await step(client, FLOOD + 1, ep, [0, 0]);
  assert.equal(ack0.at(-1)[1].seq, FLOOD + 1, 'the sender goes on');
  // The neighbour's inputs are applied as ever.
  const ack = (await step(other.client, 1, other.record.epoch, [1, 0])).at(-1)[1];
  assert.equal(ack.seq, 1);
  assert.ok(ack.pos[0] > other.record.pos[0]);

  const drops = server.lines.filter((l) => l.includes('dropped'));
  for (const re of [/input dropped: bad field mv \(1 so far\)/, /dropped input 1000000000, far past/,
    /dropped input \d+, queue full \(1000 so far\)/]) {
    assert.ok(drops.some((l) => re.test(l)), `${re}`);
  }
  assert.ok(drops.length < 20, `a flood logs a few lines, not ${drops.length}`);
});
