'use strict';
// Fights on a flat field stepped by hand: the shapes of skills, hits and critical hits, creatures
// that notice, chase and bite, kills with their loot and experience, own deaths and revivals.

const test = require('node:test');
const assert = require('node:assert/strict');

const combate = require('../lib/combate');
const content = require('../lib/content');
const zone = require('../lib/zone');
const { Terreno } = require('../lib/terreno');
const { Jugador } = require('../lib/jugador');
const { Luchador, REVIVIR_CD, PRECIO_POR_NIVEL, RECOGER } = require('../lib/luchador');
const { Mundo, AVISO, MORDISCO_CADA, PRIMER_MORDISCO, CADAVER, REAPARECE, JUGADOR_REVIVE, CRIATURAS } =
  require('../lib/entidades');

const LLANO = new Terreno([400, 400]);
const EID = 100001;
const value = (v) => (typeof v === 'object' && v !== null ? v.value : v);

// A field of the given creatures (and server players) with one connected guardian at `at`.
function campo({ criaturas = [], jugadores = [], at = [0, 0], reglas = {}, level = 1, gold = 0 } = {}) {
  const mundo = new Mundo(zone.BOSQUE, LLANO, { poblacion: { criaturas, jugadores }, reglas });
  const character = { id: 1, name: 'Ana', class: 'guardian', level, xp: 0, gold, items: content.starterItems(),
    look: { genero: 0 }, equip: {} };
  const sent = [];
  const send = (event, data) => sent.push([event, data]);
  const jugador = new Jugador({ eid: EID, epoch: 1, zona: zone.BOSQUE, suelo: LLANO,
    skills: content.skillsOf('guardian'), bar: content.barOf('guardian'), send, pos: at });
  jugador.luchador = new Luchador({ eid: EID, character, jugador, zona: zone.BOSQUE, mundo, send,
    reglas: { autoRevive: reglas.autoRevive, nivelPorMuerte: reglas.nivelPorMuerte }, ahora: () => mundo.ticks,
    ciudad: 'Tolvane' });
  mundo.entrar(jugador, character);
  const events = [];
  const step = (n = 1) => {
    for (let k = 0; k < n; k++) {
      mundo.tick();
      events.push(...mundo.tomarEventos());
    }
  };
  const mobs = () => [...mundo.entidades.values()].filter((e) => e.kind === 'mob');
  // Events so far, [event, data] for everybody who sees `id`, or for the player alone (`own`).
  const seen = (name, { own = false } = {}) => {
    events.push(...mundo.tomarEventos());
    return events.filter(([, ev, , para]) => ev === name && (para !== undefined) === own).map(([id, , d]) => [id, d]);
  };
  return { mundo, jugador, luchador: jugador.luchador, character, sent, step, mobs, seen };
}

test('each shape reaches the living entities inside it, and a single target at most one', () => {
  const at = (id, x, z, muerto = false) => ({ id, x, z, muerto });
  const ents = [at(1, 2, 0), at(2, 5, 0), at(3, 0, 5), at(4, -3, 0), at(5, 9, 0.5), at(6, 0, -3, true)];
  const s = content.skillsOf;
  const cases = [
    // [skill, from, point, target, ids]
    [s('guardian').espadazo, [0, 0], [5, 0], 2, []], // the target beyond reach
    [s('guardian').espadazo, [0, 0], [2, 0], 1, [1]],
    [s('guardian').espadazo, [0, 0], [1.8, 0.5], 0, [1]], // no target: the one at the aimed point
    [s('guardian').espadazo, [0, 0], [0, -3], 6, []], // the dead are never hit
    [s('tirador').disparo, [0, 0], [9, 0.5], 5, [5]],
    [s('arcanista').meteoro, [0, 0], [6.5, 0], 0, [2, 5]], // point area of 3 m (the body's edge counts)
    [s('guardian').torbellino, [0, 0], [20, 20], 0, [1, 4]], // own zone of 4 m
    [s('guardian').golpe_escudo, [0, 0], [1, 0], 0, [1]], // cone of 90 degrees, 3 m
    [s('tirador').abanico_dagas, [0, 0], [0, 1], 0, [3]],
    [s('tirador').flecha_perforante, [0, 0], [1, 0], 0, [1, 2, 5]], // a line 16 m long toward +x
    [s('guardian').embate, [0, 0], [6.5, 0], 0, [2, 5]], // a landing with a 3 m blast
    [s('tirador').salto, [0, 0], [5, 0], 0, []], // a landing without one
    [s('guardian').grito_guerra, [0, 0], [2, 0], 1, []],
  ];
  for (const [h, desde, punto, target, ids] of cases) {
    const got = combate.alcanzados(h, desde, punto, target, ents).map((e) => e.id).sort();
    assert.deepEqual(got, ids, `${h.nombre} at ${punto}, target ${target}`);
  }
});

test('a hit grows with the level and doubles on a critical draw', () => {
  const cases = [
    // [base, level, draw, amount, crit]
    [30, 1, 0.5, 30, false],
    [30, 1, combate.CRITICO - 0.01, 60, true],
    [30, 1, combate.CRITICO, 30, false],
    [30, 6, 0.9, 42, false],
    [0, 1, 0.9, 1, false], // never a hit of nothing
  ];
  for (const [base, nivel, draw, amount, crit] of cases) {
    assert.deepEqual(combate.golpe(base, nivel, draw), { amount, crit }, `${base} at ${nivel}, ${draw}`);
  }
});

test('experience fills levels in turn and stops at the highest', () => {
  const cases = [
    // [level, xp, gained, levels reached, level, xp after]
    [1, 0, 40, [], 1, 40],
    [1, 90, 10, [2], 2, 0],
    [1, 0, 350, [2, 3], 3, 50],
    [29, 0, 10 ** 6, [30], 30, 0],
  ];
  for (const [level, xp, gained, levels, after, rest] of cases) {
    const c = { level, xp };
    assert.deepEqual(combate.ganarXp(c, gained), levels);
    assert.deepEqual([c.level, c.xp, combate.xpSiguiente(c.level)], [after, rest, after >= 30 ? 0 : 100 * after]);
  }
});

test('a creature notices a player within reach, chases it and bites; one out of reach is left alone', () => {
  for (const [x, bitten] of [[AVISO - 0.5, true], [AVISO + 1, false]]) {
    const f = campo({ criaturas: [{ kind: 'lobo', at: [0, 0] }], at: [x, 0] });
    const [lobo] = f.mobs();
    f.step(PRIMER_MORDISCO + 3 * 60);
    const fx = f.seen('cast_fx').filter(([id]) => id === lobo.id).map(([, d]) => d);
    const hits = f.seen('damage').filter(([id]) => id === EID).map(([, d]) => d);
    if (!bitten) {
      assert.deepEqual([fx.length, hits.length], [0, 0], `at ${x} m`);
      continue;
    }
    assert.ok(Math.hypot(lobo.x - x, lobo.z) < 2, 'came to the player');
    assert.ok(fx.length >= 2 && fx.length === hits.length, `bites every ${MORDISCO_CADA} ticks`);
    assert.deepEqual([fx[0].by, fx[0].shape, fx[0].hits], [lobo.id, 'golpe', [EID]]);
    assert.deepEqual(hits[0], { id: EID, hp: 100 - CRIATURAS.lobo.bite, amount: CRIATURAS.lobo.bite, crit: false,
      by: lobo.id });
    // The player hears it too, and its vitals follow every hit.
    const own = f.seen('damage', { own: true }).map(([, d]) => d);
    assert.deepEqual(own, hits);
    const stats = f.seen('stats', { own: true }).map(([, d]) => d.hp);
    assert.deepEqual(stats, hits.map((d) => d.hp));
  }
});

test('a cast kills: damage, death to all, experience and loot; the body goes and a fresh one comes home', () => {
  const f = campo({ criaturas: [{ kind: 'goblin', at: [2, 0] }], reglas: { debiles: true } });
  const [goblin] = f.mobs();
  const h = content.skillsOf('guardian').espadazo;
  const { hits, aplicar } = f.luchador.lanzar('espadazo', h, [0, 0], [2, 0], goblin.id);
  assert.deepEqual(hits, [goblin.id]);
  aplicar();
  const [[, dmg]] = f.seen('damage');
  assert.deepEqual([dmg.id, dmg.hp, dmg.by], [goblin.id, 0, EID]);
  assert.deepEqual(f.seen('death'), [[goblin.id, { id: goblin.id }]]);
  const xp = CRIATURAS.goblin.level * 10;
  assert.deepEqual(f.seen('xp', { own: true }), [[EID, { amount: xp }]]);
  assert.deepEqual(f.seen('stats', { own: true }).map(([, d]) => [d.level, d.xp]), [[1, xp]]);
  const loot = [...f.mundo.entidades.values()].filter((e) => e.kind === 'loot');
  assert.equal(loot.length, 2);
  assert.ok(loot.some((e) => e.oro > 0 && !e.base.campos.item) && loot.some((e) => e.base.campos.item?.base));
  for (const e of loot) assert.ok(Math.hypot(e.x - goblin.x, e.z - goblin.z) < 1.5);

  f.step(CADAVER);
  assert.ok(f.seen('entity_despawn').some(([id]) => id === goblin.id));
  assert.equal(f.mundo.entidades.has(goblin.id), false);
  f.step(REAPARECE - CADAVER);
  const [fresh] = f.mobs();
  assert.ok(fresh.id > goblin.id && !fresh.muerto);
  assert.deepEqual([fresh.clave, fresh.casa], ['goblin', goblin.casa]);
});

test('with a level a kill every kill raises a level, with a skill point', () => {
  const f = campo({ criaturas: [{ kind: 'lobo', at: [1, 0] }, { kind: 'lobo', at: [-1, 0] }],
    reglas: { debiles: true, nivelPorMuerte: true } });
  const { hits, aplicar } = f.luchador.lanzar('torbellino', content.skillsOf('guardian').torbellino, [0, 0], [0, 0], 0);
  assert.equal(hits.length, 2);
  aplicar();
  assert.deepEqual(f.seen('xp', { own: true }).map(([, d]) => d.amount), [100, 200]);
  const ups = f.seen('level_up', { own: true }).map(([, d]) => d);
  assert.deepEqual(ups, [{ id: EID, level: 2, point: true, skills: [] }, { id: EID, level: 3, point: true, skills: [] }]);
  assert.deepEqual(f.seen('level_up').map(([, d]) => d.level), [2, 3], 'the others see it too');
  const last = f.seen('stats', { own: true }).at(-1)[1];
  assert.deepEqual([last.level, last.xp, last.xp_next, last.hp, last.hp_max], [3, 0, 300, 124, 124]);
});

test('the drone is immune for a moment after each hit; critical hits follow the seed', () => {
  const f = campo({ criaturas: [{ kind: 'dron', at: [2, 0] }] });
  const [dron] = f.mobs();
  const h = content.skillsOf('guardian').espadazo;
  const cast = () => f.luchador.lanzar('espadazo', h, [0, 0], [2, 0], dron.id).aplicar();
  cast();
  cast();
  f.step(Math.round(CRIATURAS.dron.immune * 60));
  cast();
  const hits = f.seen('damage').filter(([id]) => id === dron.id).map(([, d]) => d);
  assert.deepEqual(hits.map((d) => [d.immune ?? false, d.amount > 0]), [[false, true], [true, false], [false, true]]);
  assert.equal(hits[1].hp, hits[0].hp);
  for (const d of [hits[0], hits[2]]) assert.equal(d.amount, d.crit ? 60 : 30);

  // The same character draws the same critical hits on every run.
  const draws = () => {
    const g = campo({ criaturas: [{ kind: 'pilar_forja', at: [2, 0] }] });
    const [pilar] = g.mobs();
    for (let n = 0; n < 20; n++) g.luchador.lanzar('espadazo', h, [0, 0], [2, 0], pilar.id).aplicar();
    return g.seen('damage').filter(([id]) => id === pilar.id).map(([, d]) => d.crit);
  };
  const a = draws();
  assert.deepEqual(draws(), a);
  assert.ok(a.includes(true) && a.includes(false), `${a}`);
});

test('loot: a box is picked up within reach, a gold pile is taken on contact', () => {
  const f = campo({ criaturas: [{ kind: 'goblin', at: [6, 0] }], reglas: { debiles: true } });
  const [goblin] = f.mobs();
  f.luchador.lanzar('meteoro', content.skillsOf('arcanista').meteoro, [0, 0], [6, 0], 0).aplicar();
  const loot = [...f.mundo.entidades.values()].filter((e) => e.kind === 'loot');
  const box = loot.find((e) => e.base.campos.item);
  const gold = loot.find((e) => !e.base.campos.item);
  assert.equal(f.luchador.recoger(box.id), 'range');
  assert.equal(f.luchador.recoger(goblin.id), 'gone');
  f.jugador.x = box.x - RECOGER + 0.1;
  f.jugador.z = box.z;
  const items = f.character.items.length;
  assert.equal(f.luchador.recoger(box.id), '');
  assert.equal(f.luchador.recoger(box.id), 'gone');
  assert.deepEqual(f.seen('loot', { own: true }).map(([, d]) => Object.keys(d)), [['item']]);
  const [[, inv]] = f.seen('inventory', { own: true });
  const item = box.base.campos.item;
  const stacks = content.catalog().bases[item.base].apilable === true;
  assert.equal(inv.items.length, items + (stacks && item.base === 'pocion_vida' ? 0 : 1));
  assert.ok(inv.items.some((i) => i.base === item.base && Number.isInteger(i.id) && Number.isInteger(i.pos)));
  assert.ok(f.seen('entity_despawn').some(([id]) => id === box.id));

  // Walking onto the gold takes it.
  [f.jugador.x, f.jugador.z] = [gold.x, gold.z];
  f.step();
  assert.deepEqual(f.seen('loot', { own: true }).at(-1)[1], { gold: gold.oro });
  assert.equal(f.seen('stats', { own: true }).at(-1)[1].gold, gold.oro);
  assert.equal(f.mundo.entidades.has(gold.id), false);
});

test('an own death offers the revive; "here" costs gold once an hour, "city" is free', () => {
  const f = campo({ criaturas: [{ kind: 'esqueleto', at: [1, 0] }], reglas: { letales: true }, level: 2 });
  f.step(PRIMER_MORDISCO + 1);
  assert.equal(f.luchador.muerto, true);
  const price = 2 * PRECIO_POR_NIVEL;
  const own = f.seen('death', { own: true });
  assert.deepEqual(own.map(([, d]) => [d.id, d.revive.price, value(d.revive.cd), d.revive.city]),
    [[EID, price, 0, 'Tolvane']]);
  assert.deepEqual(f.seen('death').map(([, d]) => d), [{ id: EID }], 'the others without the options');
  // The dead neither move nor cast, and the creature lets go.
  f.jugador.recibirInput(1, 1, [1, 0], 1 / 60);
  f.jugador.recibirCast('lmb', 0, [1, 0]);
  f.jugador.tick();
  assert.deepEqual([f.jugador.x, f.sent.find(([e]) => e === 'cast_fail')[1].reason], [0, 'dead']);
  assert.equal(f.luchador.recoger(1), 'dead');
  assert.equal(f.luchador.beber(), 'dead');

  const cases = [
    // [mode, gold before, reason]
    ['nowhere', price, 'bad_mode'],
    ['here', price - 1, 'gold'],
    ['here', price, ''],
  ];
  for (const [mode, gold, reason] of cases) {
    f.character.gold = gold;
    assert.equal(f.luchador.pedirRevivir(mode), reason, `${mode} with ${gold}`);
  }
  assert.deepEqual([f.luchador.muerto, f.luchador.hp, f.character.gold], [false, f.luchador.hpMax, 0]);
  assert.deepEqual(f.sent.filter(([e]) => e === 'respawn').map(([, d]) => d), [{ id: EID, hp: 112, hp_max: 112 }]);
  assert.equal(f.luchador.pedirRevivir('here'), 'alive');

  f.step(PRIMER_MORDISCO + MORDISCO_CADA);
  assert.equal(f.luchador.muerto, true);
  const again = f.seen('death', { own: true }).at(-1)[1].revive;
  assert.ok(value(again.cd) > REVIVIR_CD - 3 && value(again.cd) <= REVIVIR_CD, `${value(again.cd)}`);
  f.character.gold = 100;
  assert.equal(f.luchador.pedirRevivir('here'), 'cooldown');
  assert.equal(f.luchador.pedirRevivir('city'), '');
  assert.equal(f.character.gold, 100);
});

test('with --auto-revive the dead get up after 3 s; server players die and get up too', () => {
  const f = campo({ criaturas: [{ kind: 'esqueleto', at: [1, 0] }], reglas: { letales: true, autoRevive: true } });
  f.step(PRIMER_MORDISCO + 1);
  assert.equal(f.luchador.muerto, true);
  f.step(3 * 60);
  assert.equal(f.luchador.muerto, false);
  assert.deepEqual(f.seen('respawn').map(([id]) => id), [EID]);

  const g = campo({
    criaturas: [{ kind: 'lobo', at: [30, 0] }],
    jugadores: [{ quien: 'Rurik', class: 'guardian', genero: 0, level: 10, ruta: [[31, 0], [31, 0.01]] }],
    at: [-100, 0], reglas: { letales: true },
  });
  const bot = [...g.mundo.entidades.values()].find((e) => e.base.name === 'Rurik');
  g.step(PRIMER_MORDISCO + 5);
  assert.deepEqual(g.seen('death').map(([id]) => id), [bot.id]);
  g.step(JUGADOR_REVIVE);
  const [[, back]] = g.seen('respawn');
  assert.deepEqual(back, { id: bot.id, hp: bot.hpMax, hp_max: bot.hpMax });
});

test('a potion heals by the bag, on its cooldown', () => {
  const f = campo();
  f.luchador.hp = 10;
  assert.equal(f.luchador.beber(), '');
  assert.deepEqual(f.seen('heal', { own: true }).map(([, d]) => d), [{ id: EID, hp: 55, amount: 45 }]);
  assert.equal(f.seen('heal').length, 1, 'the others see it');
  assert.equal(f.seen('inventory', { own: true }).at(-1)[1].items[0].n, 4);
  assert.ok(value(f.seen('stats', { own: true }).at(-1)[1].cd.potion) > 11);
  assert.equal(f.luchador.beber(), 'cooldown');
  f.character.items = [];
  assert.equal(f.luchador.beber(), 'no_potions');
});

test("the cleric's heal mends the caster and the players of its group, not those beyond it", () => {
  const f = campo({ jugadores: [
    { quien: 'Brisa', class: 'clerigo', genero: 1, level: 9, ruta: [[3, 0], [3, 0.01]] },
    { quien: 'Tomás', class: 'guardian', genero: 0, level: 7, ruta: [[30, 0], [30, 0.01]] },
  ] });
  const [cerca, lejos] = [...f.mundo.entidades.values()].filter((e) => e.kind === 'player' && e.id !== EID);
  for (const e of [cerca, lejos]) e.hp = 50;
  f.luchador.hp = 40;
  const { hits, aplicar } = f.luchador.lanzar('sanacion', content.skillsOf('clerigo').sanacion, [0, 0], [0, 0], 0);
  assert.deepEqual(hits.sort(), [cerca.id, EID].sort());
  aplicar();
  const heals = f.seen('heal').map(([, d]) => d).sort((a, b) => a.id - b.id);
  assert.deepEqual(heals, [{ id: cerca.id, hp: 110, amount: 60 }, { id: EID, hp: 100, amount: 60 }]
    .sort((a, b) => a.id - b.id));
  assert.equal(lejos.hp, 50);
});

test('the bag takes stacks onto their stack and keeps wire reals of new items as numbers', () => {
  const { Decoder } = require('@msgpack/msgpack');
  const codec = require('../lib/codec');
  const f = campo();
  const cases = [
    // [item, bag bases and counts after]
    [{ base: 'pocion_vida', n: 2 }, [['pocion_vida', 7]]],
    [{ base: 'anillo_cobre', rareza: 3, nivel: 4, stats: { critico: codec.real(2.5) } },
      [['pocion_vida', 7], ['anillo_cobre', undefined]]],
  ];
  for (const [item, bag] of cases) {
    assert.equal(f.luchador.tomar(item), true);
    const inv = f.seen('inventory', { own: true }).at(-1)[1];
    const wire = new Decoder().decode(codec.encodeEvent('inventory', inv)).data;
    assert.deepEqual(wire.items.map((i) => [i.base, i.n]), bag);
    assert.deepEqual(wire.items.map((i) => i.pos), bag.map((_, k) => k));
  }
  assert.equal(new Decoder().decode(codec.encodeEvent('x', { i: f.character.items[1] })).data.i.stats.critico, 2.5);
});
