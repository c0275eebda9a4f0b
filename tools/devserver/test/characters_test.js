'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, connect, registered, PASSWORD } = require('../testing/harness');
const { enterZoneRecord } = require('../lib/zone');
const { Real } = require('../lib/codec');

const CLASSES = ['guardian', 'tirador', 'arcanista', 'clerigo'];

async function create(client, name, klass = 'guardian', look = { genero: 0 }) {
  return client.ask('char_create', { name, class: klass, look });
}

test('character requests need a signed-in account', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const client = await connect(server.url);
  t.after(() => client.close());
  for (const event of ['char_list', 'char_create', 'char_delete', 'char_enter']) {
    const reply = await client.ask(event, {});
    assert.deepEqual([reply.event, reply.data], ['error', { reason: 'not_signed_in', event }]);
  }
});

test('char_list carries the characters, the four classes, their starter equipment and the slot limit', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const { client } = await registered(server.url, 'fabio');
  t.after(() => client.close());

  let list = (await client.ask('char_list')).data;
  assert.deepEqual(list.chars, []);
  assert.deepEqual(list.classes, CLASSES);
  assert.equal(list.max, 4);
  for (const klass of CLASSES) {
    const [visual, rarity] = list.starter[klass].arma;
    assert.equal(typeof visual, 'string');
    assert.equal(rarity, 0);
  }

  const reply = await create(client, 'Íñigo-Luz', 'tirador', { genero: 1 });
  assert.equal(reply.event, 'char_list');
  list = reply.data;
  assert.equal(list.chars.length, 1);
  const c = list.chars[0];
  assert.deepEqual({ ...c, id: 0 }, {
    id: 0, name: 'Íñigo-Luz', class: 'tirador', level: 1, equip: list.starter.tirador, look: { genero: 1 },
  });
  assert.ok(Number.isInteger(c.id) && c.id !== 0);
});

test('char_create refusals: bad name, bad class, taken name, full slots', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const { client: other } = await registered(server.url, 'gala');
  assert.equal((await create(other, 'Gala Roja')).event, 'char_list');
  await other.close();

  const { client } = await registered(server.url, 'hugo');
  t.after(() => client.close());
  const cases = [
    ['Al', 'guardian', 'bad_name'],
    ['A'.repeat(21), 'guardian', 'bad_name'],
    ['Hugo7', 'guardian', 'bad_name'],
    ['Hugo  Gris', 'guardian', 'bad_name'],
    ['Hugo de Gris', 'guardian', 'bad_name'], // one space or hyphen at most
    ['-Hugo', 'guardian', 'bad_name'],
    ['', 'guardian', 'bad_name'],
    ['Hugo', 'mago', 'bad_class'],
    ['Hugo', '', 'bad_class'],
    ['gala roja', 'clerigo', 'name_taken'], // across accounts, ignoring case
  ];
  for (const [name, klass, reason] of cases) {
    const reply = await create(client, name, klass);
    assert.deepEqual([reply.event, reply.data], ['char_error', { reason }], `${name}/${klass}`);
  }

  for (const name of ['Uno', 'Dos', 'Tres', 'Cuatro']) assert.equal((await create(client, name)).event, 'char_list');
  const full = await create(client, 'Cinco');
  assert.deepEqual(full.data, { reason: 'too_many' });
});

test('char_delete removes only the account\'s own character, by id and matching name', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const { client: other } = await registered(server.url, 'irene');
  const foreign = (await create(other, 'Irene')).data.chars[0];
  await other.close();

  const { client } = await registered(server.url, 'jaime');
  t.after(() => client.close());
  const own = (await create(client, 'Jaime')).data.chars[0];
  const refusals = [{ id: foreign.id, name: 'Irene' }, { id: 999999 }, { id: own.id, name: 'Otro' }];
  for (const data of refusals) {
    const reply = await client.ask('char_delete', data);
    assert.deepEqual([reply.event, reply.data], ['char_error', { reason: 'not_found' }], JSON.stringify(data));
  }
  const reply = await client.ask('char_delete', { id: own.id, name: 'jaime' });
  assert.equal(reply.event, 'char_list');
  assert.deepEqual(reply.data.chars, []);
});

test('char_enter answers with the zone record; one connection per character in the world', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const { client, auth } = await registered(server.url, 'karen');
  t.after(() => client.close());
  const c = (await create(client, 'Karen', 'arcanista')).data.chars[0];

  assert.deepEqual((await client.ask('char_enter', { id: c.id + 1 })).data, { reason: 'not_found' });
  const entered = await client.ask('char_enter', { id: c.id });
  assert.equal(entered.event, 'enter_zone');
  const z = entered.data;
  assert.equal(z.zone, 'ciudad');
  assert.equal(z.kind, 'ciudad');
  assert.equal(z.terrain, 'ciudad');
  assert.equal(typeof z.name, 'string');
  assert.equal(z.size.length, 2);
  assert.ok(Number.isInteger(z.eid) && z.eid > 0);
  assert.equal(z.pos.length, 3);
  assert.ok(z.tuning.speed > 0);
  assert.deepEqual({ name: z.char.name, class: z.char.class, level: z.char.level, equip: z.char.equip },
    { name: 'Karen', class: 'arcanista', level: 1, equip: c.equip });
  assert.ok(z.basic in z.skills);
  assert.ok(Object.values(z.skills).some((s) => s.forma === 'salto'));
  for (const key of ['bases', 'sets', 'rarities', 'attrs', 'sell', 'slots']) assert.ok(key in z.catalog, key);
  assert.equal(z.catalog.rarities.length, 5);
  assert.ok(z.portals.every((p) => p.pos.length === 2 && typeof p.to === 'string'));
  assert.deepEqual(z.dungeon, {});
  // The action bar follows, holding the basic attack and the other skills of the record.
  const inventory = await client.next();
  assert.equal(inventory.event, 'inventory');
  assert.equal(inventory.data.bar.lmb, z.basic);
  assert.deepEqual([...new Set(Object.values(inventory.data.bar))].sort(), Object.keys(z.skills).sort());
  // The jump twice: on its own key and on 5.
  const jump = Object.keys(z.skills).find((k) => z.skills[k].forma === 'salto');
  assert.equal(inventory.data.bar['5'], jump);
  assert.equal(Object.values(inventory.data.bar).filter((k) => k === jump).length, 2);
  assert.equal((await client.next()).event, 'waystones');

  // Already inside, on this connection or another.
  assert.deepEqual((await client.ask('char_enter', { id: c.id })).data, { reason: 'busy' });
  const second = await connect(server.url);
  assert.equal((await second.ask('login_token', { token: auth.token })).event, 'auth_ok');
  assert.deepEqual((await second.ask('char_enter', { id: c.id })).data, { reason: 'busy' });
  assert.deepEqual((await second.ask('char_delete', { id: c.id })).data, { reason: 'busy' });

  // Leaving the world frees the character for the other connection.
  assert.equal((await client.ask('char_leave')).event, 'char_list');
  assert.equal((await second.ask('char_enter', { id: c.id })).event, 'enter_zone');
  await second.close();
});

test('the zone record sends every real as a real, even when whole', () => {
  const character = { id: 3, name: 'Lia', class: 'guardian', level: 1, xp: 0, gold: 0, look: { genero: 0 },
    equip: { arma: ['espada', 0] } };
  // Every plain number must be one of the record's integers; anything else needs real().
  const INTEGER_KEYS = new Set(['eid', 'epoch', 'id', 'level', 'xp', 'gold', 'genero', 'nivel', 'n']);
  const INTEGER_PATHS = [/^char\.equip\.\w+\.1$/, /^catalog\.sell\.0$/, /^catalog\.forge\.tiers\.\d+\.0$/,
    /^catalog\.forge\.salvage\.\d+$/];
  const plain = [];
  let reals = 0;
  (function walk(value, at) {
    if (value instanceof Real) reals++;
    else if (typeof value === 'number') plain.push(at);
    else if (value && typeof value === 'object') {
      for (const [k, v] of Object.entries(value)) walk(v, at ? `${at}.${k}` : k);
    }
  })(enterZoneRecord(character), '');
  const isInteger = (at) => INTEGER_KEYS.has(at.split('.').pop()) || INTEGER_PATHS.some((re) => re.test(at));
  const stray = plain.filter((at) => !isInteger(at));
  assert.deepEqual(stray, []);
  assert.ok(plain.includes('eid') && plain.includes('char.level'));
  assert.ok(reals > 20);
});

test('logout from inside the world frees the character and signs the connection out', async (t) => {
  const server = await startTestServer({ zone: 'bosque' });
  t.after(() => server.stop());
  const { client } = await registered(server.url, 'lidia');
  t.after(() => client.close());
  const c = (await create(client, 'Lidia', 'clerigo')).data.chars[0];
  const entered = await client.ask('char_enter', { id: c.id });
  assert.equal(entered.data.zone, 'bosque');
  assert.equal((await client.next()).event, 'inventory');
  assert.equal((await client.next()).event, 'waystones');

  client.send('logout');
  // The connection stays open and signed out; the character can enter from another sign-in.
  const reply = await client.ask('char_list');
  assert.deepEqual([reply.event, reply.data], ['error', { reason: 'not_signed_in', event: 'char_list' }]);
  const second = await connect(server.url);
  t.after(() => second.close());
  assert.equal((await second.ask('login', { username: 'lidia', password: PASSWORD })).event, 'auth_ok');
  assert.equal((await second.ask('char_enter', { id: c.id })).event, 'enter_zone');
});
