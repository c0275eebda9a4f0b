'use strict';
// Fights over the wire, on the open field of a real server: a kill and its loot, an own death and
// the way back, the fight switches and the requests' bad fields.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, registered, connect, PASSWORD } = require('../testing/harness');
const { parseArgs } = require('../lib/options');
const zone = require('../lib/zone');

const DT = 1 / 60;

async function inWorld(t, server, name, klass = 'guardian') {
  const { client } = await registered(server.url, name);
  t.after(() => client.close());
  const list = (await client.ask('char_create', { name: `${name[0].toUpperCase()}${name.slice(1)}`, class: klass })).data;
  const record = (await client.ask('char_enter', { id: list.chars[0].id })).data;
  const inventory = await client.expect('inventory');
  return { client, record, inventory };
}

// Messages until one that `hasta` accepts, snapshots left out.
async function until(client, hasta) {
  const got = [];
  for (;;) {
    const msg = await client.next();
    if (msg.event === 'snapshot') continue;
    got.push(msg);
    if (hasta(msg)) return got;
  }
}

// A creature of the zone put beside the player, at home there so it stays.
function beside(server, record, kind, dx) {
  const mundo = server.server.mundos.get(record.zone);
  const c = [...mundo.entidades.values()].find((e) => e.kind === 'mob' && e.clave === kind);
  [c.x, c.z] = [record.pos[0] + dx, record.pos[2]];
  c.casa = [c.x, c.z];
  return c;
}

test('the fight switches parse as flags', () => {
  const cases = [
    [['--weak-creatures'], { weakCreatures: true }],
    [['--deadly-creatures', '--auto-revive'], { deadlyCreatures: true, autoRevive: true }],
    [['--level-per-kill'], { levelPerKill: true }],
  ];
  for (const [argv, want] of cases) {
    const { options, warnings } = parseArgs(argv);
    assert.deepEqual(warnings, []);
    for (const [k, v] of Object.entries(want)) assert.equal(options[k], v, `${argv} ${k}`);
  }
  assert.equal(parseArgs(['--weak-creatures=yes']).warnings.length, 1);
});

test('a cast kills a weak creature: damage, death, xp, a level, stats; the box is picked up, the gold walked on',
  async (t) => {
    const server = await startTestServer({ zone: 'bosque', noEntities: false, weakCreatures: true, levelPerKill: true });
    t.after(() => server.stop());
    const { client, record, inventory } = await inWorld(t, server, 'cazadora');
    assert.deepEqual(inventory.items.map((i) => [i.base, i.n]), [['pocion_vida', 5]]);
    const first = (await until(client, (m) => m.event === 'stats')).at(-1).data;
    assert.deepEqual([first.hp, first.hp_max, first.level, first.xp, first.xp_next, first.gold], [100, 100, 1, 0, 100, 0]);

    const lobo = beside(server, record, 'lobo', 1.5);
    client.send('cast', { slot: 'lmb', target: lobo.id, point: [lobo.x, lobo.z] });
    const got = await until(client, (m) => m.event === 'stats');
    const of = (name) => got.filter((m) => m.event === name).map((m) => m.data);
    const order = got.map((m) => m.event).filter((e) => ['cast_fx', 'damage', 'death', 'xp', 'level_up'].includes(e));
    assert.deepEqual(order, ['cast_fx', 'damage', 'death', 'xp', 'level_up']);
    assert.deepEqual(of('cast_fx')[0].hits, [lobo.id]);
    assert.deepEqual([of('damage')[0].id, of('damage')[0].hp, of('damage')[0].by], [lobo.id, 0, record.eid]);
    assert.deepEqual(of('level_up'), [{ id: record.eid, level: 2, point: true, skills: [] }]);
    assert.deepEqual([got.at(-1).data.level, got.at(-1).data.hp_max], [2, 112]);

    // The box comes into view with the next look around, which may come before the records above.
    const isBox = (m) => m.event === 'entity_spawn' && m.data.kind === 'loot' && m.data.item !== undefined;
    const box = (got.find(isBox) ?? (await until(client, isBox)).at(-1)).data;
    client.send('pickup', { id: box.id });
    const taken = await until(client, (m) => m.event === 'entity_despawn' && m.data.id === box.id);
    const events = taken.map((m) => m.event).filter((e) => ['loot', 'inventory', 'entity_despawn'].includes(e));
    assert.deepEqual(events, ['loot', 'inventory', 'entity_despawn']);
    assert.equal(taken.find((m) => m.event === 'loot').data.item.base, box.item.base);
    assert.ok(taken.find((m) => m.event === 'inventory').data.items.some((i) => i.base === box.item.base));
    client.send('pickup', { id: box.id });
    assert.deepEqual((await until(client, (m) => m.event === 'item_fail')).at(-1).data, { action: 'pickup', reason: 'gone' });

    // The gold lies 0.8 m past the body, on +x: walked onto, it is taken.
    for (let seq = 1; seq <= 24; seq++) client.send('input', { seq, ep: record.epoch, mv: [1, 0], dt: DT });
    const gold = (await until(client, (m) => m.event === 'loot')).at(-1).data;
    assert.ok(gold.gold > 0 && !('item' in gold));
    assert.equal((await until(client, (m) => m.event === 'stats')).at(-1).data.gold, gold.gold);

    // Level, gold and bag are kept with the character.
    await server.stop();
    const again = await startTestServer({ zone: 'bosque', dataDir: server.dataDir });
    t.after(() => again.stop());
    const back = await connect(again.url);
    t.after(() => back.close());
    assert.equal((await back.ask('login', { username: 'cazadora', password: PASSWORD })).event, 'auth_ok');
    const chars = (await back.ask('char_list')).data.chars;
    const z = (await back.ask('char_enter', { id: chars[0].id })).data;
    assert.deepEqual([z.char.level, z.char.gold], [2, gold.gold]);
    assert.ok((await back.expect('inventory')).items.some((i) => i.base === box.item.base));
  });

test('an own death offers the revive; a refusal is item_fail, the town revives and moves the player', async (t) => {
  const server = await startTestServer({ zone: 'bosque', noEntities: false, deadlyCreatures: true });
  t.after(() => server.stop());
  const { client, record } = await inWorld(t, server, 'caida');
  beside(server, record, 'esqueleto', 1);
  const death = (await until(client, (m) => m.event === 'death' && m.data.id === record.eid)).at(-1).data;
  assert.deepEqual([death.revive.price, death.revive.cd, death.revive.city], [5, 0, zone.HUB.name]);
  client.send('cast', { slot: 'lmb', target: 0, point: [1, 0] });
  assert.deepEqual((await until(client, (m) => m.event === 'cast_fail')).at(-1).data, { reason: 'dead', slot: 'lmb' });

  const cases = [
    [{ mode: 'here' }, ['item_fail', { action: 'revive', reason: 'gold' }]],
    [{ mode: 'arriba' }, ['item_fail', { action: 'revive', reason: 'bad_mode' }]],
    [{ mode: 7 }, ['error', { reason: 'bad_field', event: 'revive', field: 'mode' }]],
  ];
  for (const [data, [event, reply]] of cases) {
    client.send('revive', data);
    assert.deepEqual((await until(client, (m) => m.event === event)).at(-1).data, reply, JSON.stringify(data));
  }
  client.send('revive', { mode: 'city' });
  const back = await until(client, (m) => m.event === 'stats');
  const events = back.map((m) => m.event).filter((e) => e !== 'entity_spawn' && e !== 'entity_despawn');
  assert.deepEqual(events.slice(0, 4), ['respawn', 'enter_zone', 'inventory', 'waystones']);
  assert.deepEqual(back[0].data, { id: record.eid, hp: 100, hp_max: 100 });
  assert.equal(back.find((m) => m.event === 'enter_zone').data.zone, 'ciudad');
  assert.equal(back.at(-1).data.hp, 100);
  client.send('revive', { mode: 'city' });
  assert.deepEqual((await until(client, (m) => m.event === 'item_fail')).at(-1).data, { action: 'revive', reason: 'alive' });
});

test('bad fields of pickup and potion requests; a potion out of a fight', async (t) => {
  const server = await startTestServer({ zone: 'bosque' });
  t.after(() => server.stop());
  const { client, record } = await inWorld(t, server, 'sedienta');
  await client.expect('waystones');
  assert.deepEqual((await client.ask('pickup', { id: 'uno' })).data, { reason: 'bad_field', event: 'pickup', field: 'id' });
  assert.deepEqual((await client.ask('pickup', { id: 4242 })).data, { action: 'pickup', reason: 'gone' });
  // Whole already: the potion heals nothing, and is drunk all the same.
  const heal = await client.ask('potion', {});
  assert.deepEqual([heal.event, heal.data], ['heal', { id: record.eid, hp: 100, amount: 0 }]);
  assert.equal((await client.next()).event, 'stats');
  assert.equal((await client.next()).data.items[0].n, 4);
  assert.deepEqual((await client.ask('potion', {})).data, { action: 'potion', reason: 'cooldown' });
});

test('with --auto-revive the server gets a dead player up where it fell', async (t) => {
  const server = await startTestServer({ zone: 'bosque', noEntities: false, deadlyCreatures: true, autoRevive: true });
  t.after(() => server.stop());
  const { client, record } = await inWorld(t, server, 'tenaz');
  beside(server, record, 'esqueleto', 1);
  const got = await until(client, (m) => m.event === 'respawn' && m.data.id === record.eid);
  assert.ok(got.some((m) => m.event === 'death' && m.data.id === record.eid && m.data.revive));
  assert.deepEqual(got.at(-1).data, { id: record.eid, hp: 100, hp_max: 100 });
  assert.ok(!got.some((m) => m.event === 'enter_zone'), 'in the same zone');
  assert.ok(server.lines.some((l) => /#\d+ revived/.test(l)));
});
