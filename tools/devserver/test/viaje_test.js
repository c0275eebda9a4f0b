'use strict';
// Portals between the zones, waystones and the countdown to leave: what the player is near, and
// the zone changes and teleports that follow, over the wire.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { startTestServer, registered, connect, PASSWORD } = require('../testing/harness');
const { Terreno } = require('../lib/terreno');
const { Mundo } = require('../lib/entidades');
const zone = require('../lib/zone');
const viaje = require('../lib/viaje');

const suelos = new Map();
const sueloDe = (zona) => {
  if (!suelos.has(zona.zone)) suelos.set(zona.zone, Terreno.cargar(zona.terrain, zona.size));
  return suelos.get(zona.zone);
};
const lejos = (p, x, z) => Math.hypot(p[0] - x, p[1] - z);

// Messages until one that `hasta` accepts, that one included.
async function until(client, hasta) {
  const got = [];
  for (;;) {
    const msg = await client.next();
    got.push(msg);
    if (hasta(msg)) return got;
  }
}

// A new character of `name` in the world of `server`: its client, id and zone record, with the
// bag and the waystones record read.
async function inWorld(t, server, name) {
  const { client } = await registered(server.url, name.toLowerCase());
  t.after(() => client.close());
  const list = (await client.ask('char_create', { name, class: 'guardian' })).data;
  const id = list.chars[0].id;
  const record = (await client.ask('char_enter', { id })).data;
  await client.expect('inventory');
  const piedras = await client.expect('waystones');
  return { client, id, record, piedras, seq: 0 };
}

// Walks in direction mv (0.6 m an input) until `hasta(move_ack, all)` accepts; every message.
async function walk(p, mv, hasta) {
  const got = [];
  for (let n = 0; n < 400; n++) {
    p.client.send('input', { seq: ++p.seq, ep: p.record.epoch, mv, dt: 0.1 });
    got.push(...(await until(p.client, (m) => m.event === 'move_ack')));
    if (hasta(got.at(-1).data, got)) return got;
  }
  throw new Error('never got there');
}

test('every portal and waystone stands on walkable ground, each waystone with its NPC', () => {
  for (const zona of Object.values(zone.ZONES)) {
    const suelo = sueloDe(zona);
    for (const p of zona.portals) assert.ok(suelo.caminable(...p.pos), `${zona.zone} portal to ${p.to}`);
    const warnings = [];
    const npcs = [...new Mundo(zona, suelo, { warn: (w) => warnings.push(w) }).entidades.values()]
      .filter((e) => e.kind === 'npc');
    assert.deepEqual(warnings, [], zona.zone);
    for (const w of zona.waystones) {
      // Where the client lights it ("piedra_" + id) is where the server judges "at".
      const npc = npcs.find((e) => e.base.campos.key === `piedra_${w.id}`);
      assert.deepEqual([npc?.x, npc?.z], w.pos, `${zona.zone} ${w.id}`);
    }
    // Every open portal leads to a zone whose arrival is beside the way back, out of its prompt.
    for (const p of zona.portals.filter((q) => !q.closed)) {
      const destino = zone.ZONES[p.to];
      const vuelta = destino.portals.find((q) => q.to === zona.zone);
      const [x, z] = viaje.llegadaPorPortal(destino, zona.zone, sueloDe(destino));
      assert.ok(sueloDe(destino).caminable(x, z), `${p.to} arrival`);
      const d = lejos(vuelta.pos, x, z);
      assert.ok(d > viaje.RADIO_AVISO && d <= viaje.RADIO_CRUCE + 2, `${zona.zone} -> ${p.to}: ${d} m`);
    }
  }
});

test('a portal is crossed from within reach of it, to the zone it leads to', () => {
  const cases = [
    [zone.HUB, [0, -60], 'bosque', { to: 'bosque' }],
    [zone.HUB, [3, -57.5], 'bosque', { to: 'bosque' }],
    [zone.HUB, [0, -50], 'bosque', { reason: 'range' }],
    [zone.HUB, [0, -60], 'campos', { reason: 'range' }], // no portal there to that zone
    [zone.HUB, [60, 0], 'cantera', { reason: 'closed' }],
    [zone.BOSQUE, [80, 0], 'campos', { to: 'campos' }],
    [zone.CAMPOS, [-88, 1], 'bosque', { to: 'bosque' }],
    [zone.CAMPOS, [-88, 1], '', { reason: 'range' }],
  ];
  for (const [zona, [x, z], to, expected] of cases) {
    const { portal, reason } = viaje.cruce(zona, x, z, to);
    assert.deepEqual(portal ? { to: portal.to } : { reason }, expected, `${zona.zone} (${x}, ${z}) ${to}`);
  }
});

test('a portal prompts once on coming within reach, again only after leaving it', () => {
  const sent = [];
  const cerca = new viaje.Cercanias({ zona: zone.HUB, conocidas: new Set(), send: (e, d) => sent.push([e, d]) });
  cerca.empezar(0, -58.5); // placed within reach: no prompt until it steps out
  const steps = [
    [[0, -59], []],
    [[0, -56], []], // out
    [[0, -58], [['portal_prompt', { to: 'bosque', name: 'Bosque de Tolvane' }]]],
    [[1, -60], []],
    [[-1.5, -61], []],
    [[0, -62.6], []], // out on the far side
    [[0, -61], [['portal_prompt', { to: 'bosque', name: 'Bosque de Tolvane' }]]],
    [[60, 1], []], // the closed portal asks nothing
  ];
  for (const [[x, z], expected] of steps) {
    sent.length = 0;
    cerca.repasar(x, z);
    assert.deepEqual(sent, expected, `(${x}, ${z})`);
  }
});

test('coming near a waystone discovers it; the record is sent again on each change', () => {
  const sent = [];
  const descubiertas = [];
  const conocidas = new Set(['claro']);
  const cerca = new viaje.Cercanias({ zona: zone.HUB, conocidas, send: (e, d) => sent.push([e, d]),
    descubrir: (id) => descubiertas.push(id) });
  cerca.empezar(0, 8);
  const steps = [
    [[0, 11], null],
    [[0, 12.5], 'plaza'], // discovered
    [[1, 15], null], // still at it
    [[0, 21], ''], // left it
    [[0, 19], 'plaza'], // back: known already, but "at" changed
  ];
  for (const [[x, z], at] of steps) {
    sent.length = 0;
    cerca.repasar(x, z);
    if (at === null) {
      assert.deepEqual(sent, [], `(${x}, ${z})`);
      continue;
    }
    assert.equal(sent.length, 1, `(${x}, ${z})`);
    const [event, record] = sent[0];
    assert.equal(event, 'waystones');
    assert.equal(record.at, at);
    assert.deepEqual(record.list.filter((w) => w.known).map((w) => w.id).sort(), ['claro', 'plaza']);
  }
  assert.deepEqual(descubiertas, ['plaza']);
  const record = cerca.registro();
  assert.deepEqual(Object.keys(record).sort(), ['allowed', 'at', 'list', 'open', 'price']);
  assert.deepEqual(record.list.map((w) => [w.id, w.zone]), [['plaza', 'ciudad'], ['claro', 'bosque'],
    ['cruce', 'campos']]);
  assert.equal(record.list[2].zone_name, 'Campos de Brezo');
});

test('crossing a portal: refused from afar, prompted at it, then placed beside the way back', async (t) => {
  const server = await startTestServer({ zone: 'bosque' });
  t.after(() => server.stop());
  const p = await inWorld(t, server, 'Viajera');
  assert.deepEqual(p.piedras.list.every((w) => !w.known), true);
  assert.equal(p.piedras.at, '');

  const refused = { event: 'item_fail', data: { action: 'portal', reason: 'range' } };
  const reply = await p.client.ask('portal_enter', { to: 'campos' });
  assert.deepEqual({ event: reply.event, data: reply.data }, refused);

  const portal = zone.BOSQUE.portals.find((q) => q.to === 'campos').pos;
  const got = await walk(p, [1, 0], (ack) => lejos(portal, ack.pos[0], ack.pos[2]) < 1.5);
  const prompts = got.filter((m) => m.event === 'portal_prompt');
  assert.deepEqual(prompts.map((m) => m.data), [{ to: 'campos', name: 'Campos de Brezo' }]);
  // It came as the walk first reached the portal's radius.
  const at = got.indexOf(prompts[0]);
  const ack = got.slice(0, at).findLast((m) => m.event === 'move_ack').data;
  assert.ok(lejos(portal, ack.pos[0], ack.pos[2]) <= viaje.RADIO_AVISO);
  assert.ok(got.slice(0, at).filter((m) => m.event === 'move_ack').slice(0, -1)
    .every((m) => lejos(portal, m.data.pos[0], m.data.pos[2]) > viaje.RADIO_AVISO));

  const wrong = await p.client.ask('portal_enter', { to: 'ciudad' });
  assert.deepEqual({ event: wrong.event, data: wrong.data }, refused);
  const bad = await p.client.ask('portal_enter', { to: 7 });
  assert.deepEqual(bad.data, { reason: 'bad_field', event: 'portal_enter', field: 'to' });

  const entered = await p.client.ask('portal_enter', { to: 'campos' });
  assert.equal(entered.event, 'enter_zone');
  const z = entered.data;
  assert.deepEqual([z.zone, z.terrain, z.kind, z.epoch], ['campos', 'campos', 'abierta', p.record.epoch + 1]);
  const vuelta = zone.CAMPOS.portals.find((q) => q.to === 'bosque');
  assert.deepEqual(z.portals.map((q) => q.to), ['bosque']);
  assert.deepEqual([z.pos[0], z.pos[2]], viaje.llegadaPorPortal(zone.CAMPOS, 'bosque', sueloDe(zone.CAMPOS)));
  assert.ok(lejos(vuelta.pos, z.pos[0], z.pos[2]) > viaje.RADIO_AVISO);
  assert.equal((await p.client.next()).event, 'inventory');
  assert.equal((await p.client.next()).event, 'waystones');

  // Inputs of the old placement are dropped; the new ones move from the arrival, without a prompt.
  p.client.send('input', { seq: p.seq + 1, ep: p.record.epoch, mv: [1, 0], dt: 0.1 });
  p.record = z;
  p.seq = 0;
  const after = await walk(p, [1, 0], () => true);
  assert.deepEqual(after.map((m) => m.event), ['move_ack']);
  assert.equal(after[0].data.seq, 1);
  assert.ok(after[0].data.pos[0] > z.pos[0]);
});

test('travel: discovered waystones only, a teleport in the zone, a zone change to another', async (t) => {
  const first = await startTestServer({ zone: 'ciudad' });
  const p = await inWorld(t, first, 'Andarina');
  const fail = (reason) => ({ event: 'item_fail', data: { action: 'travel', reason } });
  for (const [id, reason] of [['plaza', 'unknown'], ['nada', 'unknown'], ['', 'unknown']]) {
    const reply = await p.client.ask('travel', { id });
    assert.deepEqual({ event: reply.event, data: reply.data }, fail(reason), id);
  }
  const bad = await p.client.ask('travel', { id: 7 });
  assert.deepEqual(bad.data, { reason: 'bad_field', event: 'travel', field: 'id' });

  // South to the square's waystone: discovered once, kept in the character's record.
  const plaza = zone.HUB.waystones[0].pos;
  const got = await walk(p, [0, 1], (ack) => lejos(plaza, ack.pos[0], ack.pos[2]) < 2);
  const records = got.filter((m) => m.event === 'waystones').map((m) => m.data);
  assert.equal(records.length, 1);
  assert.equal(records[0].at, 'plaza');
  assert.deepEqual(records[0].list.filter((w) => w.known).map((w) => w.id), ['plaza']);
  const saved = JSON.parse(fs.readFileSync(path.join(first.dataDir, 'accounts.json'), 'utf8'));
  assert.deepEqual(saved.characters.find((c) => c.id === p.id).piedras, ['plaza']);
  const here = await p.client.ask('travel', { id: 'plaza' });
  assert.deepEqual({ event: here.event, data: here.data }, fail('here'));

  // Away from it, a journey to it is a plain teleport beside it.
  const away = await walk(p, [0, 1], (ack) => lejos(plaza, ack.pos[0], ack.pos[2]) > 6);
  assert.equal(away.filter((m) => m.event === 'waystones').at(-1).data.at, '');
  p.client.send('travel', { id: 'plaza' });
  const tp = await p.client.expect('teleport');
  assert.deepEqual(tp.seq, p.seq);
  assert.deepEqual([tp.pos[0], tp.pos[2]], viaje.llegadaAPiedra(zone.HUB, zone.HUB.waystones[0],
    sueloDe(zone.HUB)));
  assert.equal((await p.client.next()).data.at, 'plaza');
  await p.client.close();
  await first.stop();

  // Another start in the field, with a player there to watch: the journey changes zone, and a
  // countdown to leave running then ends with reason "zone".
  const server = await startTestServer({ zone: 'bosque', dataDir: first.dataDir, noEntities: false,
    leaveSeconds: 5 });
  t.after(() => server.stop());
  const watcher = await inWorld(t, server, 'Vigia');
  const client = await connect(server.url);
  t.after(() => client.close());
  assert.equal((await client.ask('login', { username: 'andarina', password: PASSWORD })).event, 'auth_ok');
  client.send('char_enter', { id: p.id });
  const record = await client.expect('enter_zone');
  await client.expect('inventory');
  const piedras = await client.expect('waystones');
  assert.deepEqual(piedras.list.filter((w) => w.known).map((w) => w.id), ['plaza']);
  await until(watcher.client, (m) => m.event === 'entity_spawn' && m.data.id === record.eid);

  client.send('char_leave', {});
  assert.deepEqual(await client.expect('leave_state'), { state: 'wait', seconds: 5 });
  client.send('travel', { id: 'plaza' });
  const moved = await until(client, (m) => m.event === 'leave_state');
  const events = moved.slice(moved.findIndex((m) => m.event === 'enter_zone')).map((m) => m.event);
  assert.deepEqual(events.filter((e) => e !== 'entity_spawn'), ['enter_zone', 'inventory', 'waystones', 'leave_state']);
  assert.deepEqual(moved.at(-1).data, { state: 'cancel', reason: 'zone' });
  const z = moved.find((m) => m.event === 'enter_zone').data;
  assert.deepEqual([z.zone, z.epoch], ['ciudad', record.epoch + 1]);
  assert.equal(moved.find((m) => m.event === 'waystones').data.at, 'plaza');
  await until(watcher.client, (m) => m.event === 'entity_despawn' && m.data.id === record.eid);
});

test('leaving counts down the player\'s inputs; a cancel keeps the player in', async (t) => {
  const server = await startTestServer({ leaveSeconds: 1 });
  t.after(() => server.stop());
  const p = await inWorld(t, server, 'Paciente');
  const inputs = async (n) => {
    const events = [];
    for (let i = 0; i < n; i++) {
      p.client.send('input', { seq: ++p.seq, ep: p.record.epoch, mv: [0, 0], dt: 1 / 60 });
      events.push(...(await until(p.client, (m) => m.event === 'move_ack')).map((m) => m.event));
    }
    return events;
  };

  // A cancel with no countdown running says nothing.
  p.client.send('char_leave', { cancel: true });
  assert.deepEqual(await inputs(1), ['move_ack']);

  // Cancelled by the player: it stays however long it plays on.
  p.client.send('char_leave', {});
  assert.deepEqual(await p.client.expect('leave_state'), { state: 'wait', seconds: 1 });
  assert.deepEqual(await inputs(30), Array(30).fill('move_ack'));
  const cancel = await p.client.ask('char_leave', { cancel: true });
  assert.deepEqual([cancel.event, cancel.data], ['leave_state', { state: 'cancel', reason: 'player' }]);
  assert.deepEqual(await inputs(90), Array(90).fill('move_ack'));

  // Run out: 60 inputs of the player's time, then the list; a repeated request changes nothing.
  p.client.send('char_leave', {});
  assert.deepEqual(await p.client.expect('leave_state'), { state: 'wait', seconds: 1 });
  p.client.send('char_leave', {});
  assert.deepEqual(await inputs(59), Array(59).fill('move_ack'));
  p.client.send('input', { seq: ++p.seq, ep: p.record.epoch, mv: [0, 0], dt: 1 / 60 });
  assert.deepEqual([(await p.client.next()).event, (await p.client.next()).event], ['move_ack', 'char_list']);
  // Out of the world: inputs are ignored and the character may enter again.
  const again = await p.client.ask('char_enter', { id: p.id });
  assert.equal(again.event, 'enter_zone');
});
