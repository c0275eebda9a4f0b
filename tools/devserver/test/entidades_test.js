'use strict';
// The zones' own entities: what each kind's spawn record carries, the snapshot rows in their
// integer units, spawns and despawns by range, the snapshot rate and the stream's test faults.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, registered } = require('../testing/harness');
const { Mundo, Entidad, F_MOVIENDO, GOLPES, CRIATURAS } = require('../lib/entidades');
const { Vista, ALCANCE, OLVIDO } = require('../lib/vista');
const { Terreno } = require('../lib/terreno');
const { parseArgs } = require('../lib/options');
const zone = require('../lib/zone');

const BOSQUE = Terreno.cargar(zone.BOSQUE.terrain, zone.BOSQUE.size);

// Messages until `hasta` returns true for one (given it and every one so far).
async function until(client, hasta) {
  const got = [];
  for (;;) {
    const msg = await client.next();
    got.push(msg);
    if (hasta(msg, got)) return got;
  }
}

// Puts a new character of `name` in the world of `server`: the client and its zone record.
async function place(t, server, name) {
  const { client } = await registered(server.url, name.toLowerCase());
  t.after(() => client.close());
  const list = (await client.ask('char_create', { name, class: 'guardian' })).data;
  client.send('char_enter', { id: list.chars[0].id });
  return { client, record: await client.expect('enter_zone') };
}

// A server with entities on and one character in it, with the messages after enter_zone up to
// the one `hasta` accepts.
async function enter(t, options, hasta) {
  const server = await startTestServer({ noEntities: false, ...options });
  t.after(() => server.stop());
  const { client, record } = await place(t, server, 'Mirona');
  return { server, client, record, got: await until(client, hasta) };
}

// The row of one entity in a snapshot, without its id; empty when it is not there.
function rowOf(snap, id) {
  for (let i = 0; i < snap.e.length; i += 6) if (snap.e[i] === id) return snap.e.slice(i + 1, i + 6);
  return [];
}

const snapshots = (got) => got.filter((m) => m.event === 'snapshot').map((m) => m.data);

test('the open field shows every kind within range, and each snapshot row is six integers', async (t) => {
  const { record, got } = await enter(t, { zone: 'bosque' }, (m, all) => snapshots(all).length >= 3);
  const spawns = got.filter((m) => m.event === 'entity_spawn').map((m) => m.data);
  const [x0, z0] = [record.pos[0], record.pos[2]];
  for (const s of spawns) {
    assert.ok(Math.hypot(s.pos[0] - x0, s.pos[2] - z0) <= ALCANCE, `${s.id} in range`);
    assert.ok(BOSQUE.caminable(s.pos[0], s.pos[2]), `${s.id} on walkable ground`);
    assert.notEqual(s.id, record.eid);
  }
  assert.equal(new Set(spawns.map((s) => s.id)).size, spawns.length, 'one spawn per id');
  const of = (kind, key) => new Set(spawns.filter((s) => s.kind === kind).map((s) => s[key]));
  assert.deepEqual(of('mob', 'model'), new Set(['esqueleto', 'goblin', 'lobo', 'dron']));
  assert.deepEqual(of('npc', 'role'), new Set(['piedra', 'comerciante']));
  assert.deepEqual(of('node', 'type'), new Set(['chatarra', 'hierro', 'veta']));
  assert.deepEqual(of('chest', 'rarity'), new Set([0, 1, 2, 3, 4]));
  assert.deepEqual(of('chest', 'opened'), new Set([false, true]));
  const loot = spawns.filter((s) => s.kind === 'loot');
  assert.ok(loot.some((s) => s.item?.base) && loot.some((s) => !('item' in s)), 'loot with an item and coins');
  const players = spawns.filter((s) => s.kind === 'player');
  assert.ok(players.length >= 2);
  for (const p of players) {
    assert.deepEqual(Object.keys(p.look), ['genero']);
    assert.ok(Array.isArray(p.equip.arma) && p.equip.arma.length === 2);
    assert.ok(typeof p.class === 'string' && p.class !== '');
  }
  assert.equal(spawns.find((s) => s.role === 'piedra').key.startsWith('piedra_'), true);

  const ids = spawns.map((s) => s.id);
  for (const snap of snapshots(got)) {
    assert.ok(Number.isInteger(snap.t));
    assert.equal(snap.e.length, 6 * ids.length);
    assert.ok(snap.e.every(Number.isInteger), 'integer units');
    const rows = new Map();
    for (let i = 0; i < snap.e.length; i += 6) rows.set(snap.e[i], snap.e.slice(i + 1, i + 6));
    assert.deepEqual([...rows.keys()], ids);
    for (const s of spawns.filter((s) => s.kind !== 'mob' && s.kind !== 'player')) {
      const [xc, zc, yaw, flags, pct] = rows.get(s.id);
      assert.deepEqual([xc, zc, yaw, flags, pct], [Math.round(s.pos[0] * 100), Math.round(s.pos[2] * 100), 0, 0, 100]);
    }
    for (const [, [, , yaw, flags, pct]] of rows) {
      assert.ok(yaw >= 0 && yaw < 360 && flags >= 0 && flags <= 3 && pct >= 0 && pct <= 100);
    }
  }
});

test('the hub has the town roles and a couple of players, and no creatures', async (t) => {
  const { got } = await enter(t, {}, (m) => m.event === 'snapshot');
  const spawns = got.filter((m) => m.event === 'entity_spawn').map((m) => m.data);
  const roles = spawns.filter((s) => s.kind === 'npc').map((s) => s.role).sort();
  assert.deepEqual(roles, ['banco', 'comerciante', 'herrero', 'misiones', 'piedra', 'tablon']);
  assert.ok(spawns.some((s) => s.kind === 'player'));
  assert.ok(!spawns.some((s) => s.kind === 'mob'));
  assert.equal(spawns.find((s) => s.role === 'herrero').model !== '', true);
});

// A zone of one entity that the test moves by hand.
function fixture() {
  const suelo = new Terreno([400, 400]);
  const e = new Entidad(7, 'mob', 0, 0, { name: 'Lobo', hp: 10 });
  const mundo = { suelo, entidades: new Map([[7, e]]) };
  const sent = [];
  const vista = new Vista({ mundo, send: (event, data) => sent.push([event, data.id ?? data.t]) });
  return { e, vista, sent };
}

test('entities spawn within range and despawn only past the farther edge', () => {
  const { e, vista, sent } = fixture();
  // [distance from the viewer, events after the look]
  const cases = [
    [ALCANCE + 0.5, []],
    [ALCANCE - 0.5, [['entity_spawn', 7]]],
    [OLVIDO - 0.5, []], // still in view between the two edges
    [OLVIDO + 0.5, [['entity_despawn', 7]]],
    [ALCANCE + 1, []], // gone again, and not back until within range
    [0, [['entity_spawn', 7]]],
  ];
  for (const [d, expected] of cases) {
    e.x = d;
    sent.length = 0;
    vista.repasar(0, 0);
    assert.deepEqual(sent, expected, `at ${d} m`);
  }
  // Events about an entity reach only viewers that hold it.
  vista.evento(7, 'appearance', { id: 7 });
  vista.evento(8, 'appearance', { id: 8 });
  assert.deepEqual(sent.slice(-1), [['appearance', 7]]);
  e.x = OLVIDO + 1;
  vista.repasar(0, 0);
  sent.length = 0;
  vista.evento(7, 'appearance', { id: 7 });
  assert.deepEqual(sent, []);
});

test('a row carries centimetres, whole degrees in 0..359, the flags and the health percent', () => {
  const e = new Entidad(9, 'mob', 1.234, -5.678, { hp: 300 });
  const cases = [
    [{ yaw: 0, hp: 300 }, [9, 123, -568, 0, 0, 100]],
    [{ yaw: -Math.PI / 2, hp: 100, moviendo: true }, [9, 123, -568, 270, F_MOVIENDO, 33]],
    [{ yaw: Math.PI, hp: 299 }, [9, 123, -568, 180, 0, 100]],
    [{ yaw: 0.01, hp: 0, muerto: true }, [9, 123, -568, 1, 2, 0]],
  ];
  for (const [state, row] of cases) {
    Object.assign(e, { moviendo: false, muerto: false }, state);
    assert.deepEqual(e.fila(), row, JSON.stringify(state));
  }
});

test('--snapshot-faults delays, doubles, swaps and stalls the stream of each connection', () => {
  // Snapshots taken every 100 ms from t = 100; the times that reach the client, in order.
  const cases = [
    ['dup@3', [100, 200, 300, 300, 400, 500, 600, 600, 700, 800]],
    ['swap@2', [100, 300, 200, 500, 400, 700, 600]], // the 8th waits for a 9th
    ['late@3=250', [100, 200, 400, 500, 300, 700, 800]], // the 6th is due after the 8th
    ['stall@0.25=0.4', [100, 200, 700, 800]],
    // A late snapshot due during a stall comes out when the stream resumes.
    ['late@2=50,stall@0.25=0.3', [100, 200, 700, 600]],
  ];
  for (const [text, expected] of cases) {
    const { options, warnings } = parseArgs(['--snapshot-faults', text]);
    assert.deepEqual(warnings, [], text);
    const sent = [];
    const vista = new Vista({ mundo: { entidades: new Map() }, send: (_, d) => sent.push(d.t),
      fallos: options.snapshotFaults, t0: 0 });
    for (let t = 100; t <= 800; t += 100) vista.snapshot(t);
    assert.deepEqual(sent, expected, text);
  }
});

test('snapshots come at the chosen rate on a monotonic millisecond clock', async (t) => {
  for (const [hz, steps] of [[30, [33, 34]], [10, [100]], [60, [16, 17]]]) {
    const { got } = await enter(t, { snapshotHz: hz }, (m, all) => snapshots(all).length >= 8);
    const times = snapshots(got).map((s) => s.t);
    const gaps = times.slice(1).map((v, i) => v - times[i]);
    assert.ok(gaps.every((g) => steps.includes(g)), `${hz} Hz: ${times}`);
  }
});

test('the switch reaches the wire: dup@2 sends every second snapshot twice', async (t) => {
  const { got } = await enter(t, { snapshotFaults: [{ tipo: 'dup', n: 2 }] }, (m, all) => snapshots(all).length >= 6);
  const times = snapshots(got).map((s) => s.t);
  const repeats = times.filter((v, i) => i > 0 && v === times[i - 1]).length;
  assert.ok(repeats >= 2, `${times}`);
  assert.ok(times.every((v, i) => i === 0 || v >= times[i - 1]), `${times}`);
});

test('connected players see each other walk and cast, and see the other leave', async (t) => {
  const server = await startTestServer({ noEntities: false, zone: 'bosque' });
  t.after(() => server.stop());
  const a = await place(t, server, 'Ana');
  await until(a.client, (m) => m.event === 'snapshot');
  const b = await place(t, server, 'Bruno');
  const eid = a.record.eid;
  const seen = await until(b.client, (m) => m.event === 'entity_spawn' && m.data.id === eid);
  assert.ok(!seen.some((m) => m.event === 'entity_spawn' && m.data.id === b.record.eid), 'never oneself');
  const spawn = seen.at(-1).data;
  assert.deepEqual([spawn.kind, spawn.name, spawn.class, spawn.equip], ['player', 'Ana', 'guardian',
    { arma: ['espada', 0] }]);

  // Ana walks +x: Bruno's rows for her follow the server's position of her, flagged moving.
  for (let seq = 1; seq <= 30; seq++) a.client.send('input', { seq, ep: a.record.epoch, mv: [1, 0], dt: 1 / 60 });
  const rows = snapshots(await until(b.client, (m) => m.event === 'snapshot' && rowOf(m.data, eid)[0] >= 300))
    .map((snap) => rowOf(snap, eid));
  assert.deepEqual(rows.at(-1).slice(0, 3), [Math.round(a.record.pos[0] * 100) + 300, 0, 270]); // 30 steps of 0.1 m
  assert.ok(rows.some(([x, , , flags]) => x > 0 && x < 300 && flags & F_MOVIENDO), `${rows.join(' ')}`);

  a.client.send('cast', { slot: 'lmb', target: 0, point: [10, 0] });
  const fx = (await until(b.client, (m) => m.event === 'cast_fx' && m.data.by === eid)).at(-1).data;
  assert.equal(fx.skill, 'espadazo');

  a.client.send('char_leave', {});
  await until(b.client, (m) => m.event === 'entity_despawn' && m.data.id === eid);
});

// The open field stepped for `seconds` of ticks: the world and every event, as [id, event, data].
function run(seconds, check = () => {}) {
  const mundo = new Mundo(zone.BOSQUE, BOSQUE, { semilla: 2 });
  const events = [];
  for (let n = 0; n < seconds * 60; n++) {
    mundo.tick();
    events.push(...mundo.tomarEventos());
    check(mundo, n);
  }
  return { mundo, events };
}

const value = (v) => (typeof v === 'object' ? v.value : v);

test('creatures wander on walkable ground, the static pillar stays, server players jump and re-arm', () => {
  const moved = new Set();
  let first = [];
  const { mundo, events } = run(30, (m, n) => {
    if (n === 0) first = [...m.entidades.values()];
    for (const e of m.entidades.values()) {
      if (e.kind !== 'mob' && e.kind !== 'player') continue;
      assert.ok(BOSQUE.caminable(e.x, e.z), `${e.base.name} ${e.id} on walkable ground at tick ${n}`);
      if (e.moviendo) moved.add(e.id);
    }
  });
  // Those there from the start: a creature put back after a kill may not have set off yet.
  for (const e of first) {
    const fixed = (e.kind !== 'mob' && e.kind !== 'player') || e.base.campos.model === 'pilar_forja';
    assert.equal(moved.has(e.id), !fixed, `${e.kind} ${e.base.name} ${e.id} moves`);
  }
  const players = [...mundo.entidades.values()].filter((e) => e.kind === 'player').map((e) => e.id);
  for (const id of players) {
    const mine = (name) => events.filter(([by, ev]) => by === id && ev === name).map(([, , d]) => d);
    const jumps = mine('cast_fx').filter((d) => d.shape === 'salto');
    assert.ok(jumps.length >= 2, `player ${id} jumps`);
    for (const j of jumps) {
      const [from, to] = [j.from.map(value), j.point.map(value)];
      assert.ok(BOSQUE.caminable(...to) && Math.hypot(to[0] - from[0], to[1] - from[1]) >= 1);
    }
    const looks = mine('appearance');
    assert.ok(looks.length >= 2 && JSON.stringify(looks[0].equip) !== JSON.stringify(looks[1].equip), `${id} re-arms`);
  }
  // The same seed gives the same world.
  const rows = (m) => [...m.entidades.values()].map((e) => e.fila());
  assert.deepEqual(rows(run(30).mundo), rows(mundo));
});

test('server players hit creatures to death and level up; a fresh creature comes back; chests open and return', () => {
  const kindOf = new Map(); // every creature seen: id -> kind
  const homeOf = new Map();
  const whole = new Set(); // creatures alive and whole when first seen
  const { mundo, events } = run(80, (m) => {
    for (const e of m.entidades.values()) {
      if (e.kind !== 'mob' || kindOf.has(e.id)) continue;
      kindOf.set(e.id, e.clave);
      homeOf.set(e.id, e.casa);
      if (!e.muerto && e.hp === e.hpMax) whole.add(e.id);
    }
  });
  const of = (name) => events.filter(([, ev]) => ev === name).map(([id, , d]) => [id, d]);
  const deaths = of('death').filter(([id]) => kindOf.has(id));
  assert.ok(deaths.length >= 1);
  for (const [id] of deaths) {
    const hits = of('damage').filter(([d]) => d === id).map(([, d]) => d);
    const max = CRIATURAS[kindOf.get(id)].hp;
    // The hits before the first death take the health down in equal steps to 0.
    const first = hits.slice(0, GOLPES).map((d) => d.hp);
    const steps = Array.from({ length: GOLPES }, (_, k) => Math.max(0, max - (k + 1) * Math.ceil(max / GOLPES)));
    assert.deepEqual(first, steps);
    const by = hits[GOLPES - 1].by;
    assert.ok(of('level_up').some(([who, d]) => who === by && d.id === by && d.level > 1), `${by} levels up`);
  }
  // The body is taken out of the zone, and a fresh creature of its kind, whole, has its home.
  const [dead] = deaths[0];
  assert.equal(mundo.entidades.has(dead), false);
  assert.ok(of('entity_despawn').some(([id]) => id === dead), 'the body goes');
  const home = homeOf.get(dead);
  const fresh = [...mundo.entidades.values()].find((e) => e.kind === 'mob' && e.id > dead &&
    e.casa[0] === home[0] && e.casa[1] === home[1]);
  assert.ok(fresh, 'a fresh creature at its home');
  assert.equal(fresh.base.campos.model, kindOf.get(dead));
  assert.ok(whole.has(fresh.id), 'whole');

  const opened = of('chest');
  assert.ok(opened.length >= 2);
  const bots = new Set([...mundo.entidades.values()].filter((e) => e.kind === 'player').map((e) => e.id));
  for (const [id, d] of opened) assert.ok(d.id === id && d.state === 'opened' && bots.has(d.by));
  // The first one opened has been put back closed under a new id, at the same place.
  const [gone] = opened[0];
  assert.equal(mundo.entidades.has(gone), false);
  const chests = [...mundo.entidades.values()].filter((e) => e.kind === 'chest');
  assert.ok(chests.some((c) => c.id > gone && !c.base.campos.opened && c.base.campos.rarity === 0));
  const tags = new Set(of('appearance').map(([, d]) => d.guild).filter((g) => g !== ''));
  assert.ok(tags.size >= 2, 'a guild tag changes');
});

test('population entries of unknown kinds or without a place are left out with a warning', () => {
  const at = [0, 0];
  const cases = [
    [{ criaturas: [{ kind: 'dragon', at }] }, /creature "dragon"/],
    [{ npcs: [{ role: 'bardo', key: 'x', at }] }, /npc "bardo"/],
    [{ recursos: [{ type: 'oro', at }] }, /node "oro"/],
    [{ cofres: [{ rarity: 7, at }] }, /chest 7/],
    [{ criaturas: [{ kind: 'lobo', at: [NaN, 0] }] }, /creature "lobo"/],
    [{ botin: [{ at: [0, Infinity] }] }, /loot \[0,null\]/],
    [{ jugadores: [{ quien: 'X', class: 'bardo', ruta: [at] }] }, /player "bardo"/],
    [{ jugadores: [{ quien: 'X', class: 'guardian', ruta: [] }] }, /player "guardian"/],
  ];
  for (const [poblacion, re] of cases) {
    const warnings = [];
    const mundo = new Mundo(zone.BOSQUE, BOSQUE, { poblacion, warn: (w) => warnings.push(w) });
    assert.equal(mundo.entidades.size, 0, JSON.stringify(poblacion));
    assert.equal(warnings.length, 1, JSON.stringify(poblacion));
    assert.match(warnings[0], re);
    mundo.tick(); // and an empty world still ticks
  }
});
