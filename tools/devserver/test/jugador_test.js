'use strict';
// The placed player on its own, ticked by hand: how inputs are applied and acknowledged, how
// speed changes are stamped, how jump landings are checked and why casts are refused.

const test = require('node:test');
const assert = require('node:assert/strict');

const { Jugador, POR_TICK, COLA_MAX } = require('../lib/jugador');
const { Terreno } = require('../lib/terreno');
const mov = require('../lib/movimiento');
const zone = require('../lib/zone');
const { Real } = require('../lib/codec');

const DT = 1 / 60;

// Ground of 1 m cells from rows of text, '.' walkable and '#' not, row 0 at z 0 to 1.
function terreno(filas) {
  const nx = filas[0].length + 1;
  const nz = filas.length + 1;
  const datos = new Uint8Array(24 + 4 * nx * nz + (nx - 1) * (nz - 1));
  const v = new DataView(datos.buffer);
  datos.set([0x51, 0x5a, 0x54, 0x31]);
  v.setInt32(4, nx, true);
  v.setInt32(8, nz, true);
  v.setFloat32(12, 1, true);
  filas.forEach((fila, k) =>
    [...fila].forEach((c, i) => (datos[24 + 4 * nx * nz + k * (nx - 1) + i] = c === '.' ? 1 : 0)));
  return Terreno.desdeBytes(datos, 'prueba', [0, 0]);
}

// Plain numbers of a sent record, for comparisons.
function plano(value) {
  if (value instanceof Real) return value.value;
  if (Array.isArray(value)) return value.map(plano);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, plano(v)]));
  return value;
}

const SKILLS = {
  golpe: { forma: 'golpe', alcance: 2.5, cd: 1 },
  meteoro: { forma: 'area_punto', alcance: 10, cd: 8 },
  salto: { forma: 'salto', alcance: 8, cd: 2, dura: 0.5 },
  brinco: { forma: 'salto', alcance: 4, cd: 2, dura: 0.5 },
};
const BAR = { lmb: 'golpe', 1: 'meteoro', 2: 'salto', 3: 'brinco', 4: 'falta' };

function fixture({ suelo = new Terreno([200, 200]), spawn = [0, 0, 0], kind = 'abierta', inyecciones } = {}) {
  const sent = [];
  const drops = [];
  const jugador = new Jugador({
    eid: 7,
    epoch: 1,
    zona: { ...zone.BOSQUE, kind, spawn },
    suelo,
    skills: SKILLS,
    bar: BAR,
    inyecciones,
    send: (event, data) => sent.push([event, plano(data)]),
    descartar: (clave) => drops.push(clave),
  });
  // Queues inputs numbered from the last accepted one and ticks until they are all applied.
  const andar = (mvs) => {
    for (const mv of mvs) jugador.recibirInput(jugador.aceptado + 1, 1, mv, DT);
    while (jugador.cola.length > 0) jugador.tick();
  };
  const lanzar = (slot, point) => {
    jugador.recibirCast(slot, 0, point);
    jugador.tick();
    return sent.at(-1);
  };
  const take = () => sent.splice(0);
  return { jugador, sent, drops, andar, lanzar, take };
}

// Where the client's step puts a player walking `mvs` at `mult` times the zone's speed.
function predicho(suelo, [x, z], mvs, mult = () => 1) {
  mvs.forEach((mv, n) => ([x, z] = mov.aplicar(x, z, mv[0], mv[1], DT, zone.BOSQUE.speed * mult(n + 1), suelo)));
  return [x, z];
}

test('inputs are applied once each, in order, and a tick acknowledges the last one', () => {
  const suelo = terreno(['......', '..##..', '......']);
  const { jugador, sent, drops, take } = fixture({ suelo, spawn: [0.5, 0, 0.5] });
  const mvs = [[1, 0], [1, 0.5], [0.2, 1], [1, 1], [-1, 0.3]];
  mvs.forEach((mv, n) => jugador.recibirInput(n + 1, 1, mv, DT));
  assert.equal(jugador.recibirInput(3, 1, [9, 9], DT), false); // a repeat
  assert.equal(jugador.recibirInput(2, 1, [9, 9], DT), false); // an older one
  assert.equal(jugador.tick(), 5);
  const [x, z] = predicho(suelo, [0.5, 0.5], mvs);
  assert.deepEqual(take(), [['move_ack', { seq: 5, pos: [x, 0, z] }]]);
  assert.deepEqual(drops, ['repeated', 'repeated']);
  assert.equal(jugador.tick(), 0);
  assert.deepEqual(sent, [], 'nothing applied, nothing acknowledged');

  // A backlog drains a few inputs a tick, each tick acknowledging how far it got.
  for (let n = 6; n < 6 + 2 * POR_TICK + 1; n++) jugador.recibirInput(n, 1, [0, 0], DT);
  while (jugador.tick() > 0);
  assert.deepEqual(take().map(([, d]) => d.seq), [5 + POR_TICK, 5 + 2 * POR_TICK, 6 + 2 * POR_TICK]);
});

test('wrong epochs, far-ahead sequences and floods are dropped without losing the player', () => {
  const { jugador, drops, andar, take } = fixture();
  andar([[1, 0]]);
  const cases = [
    ['epoch', () => jugador.recibirInput(2, 2, [1, 0], DT)],
    ['epoch', () => jugador.recibirInput(2, 0, [1, 0], DT)],
    ['far', () => jugador.recibirInput(2 + 5000, 1, [1, 0], DT)],
    ['far', () => jugador.recibirInput(Number.MAX_SAFE_INTEGER, 1, [1, 0], DT)],
  ];
  for (const [clave, enviar] of cases) {
    assert.equal(enviar(), false, clave);
    assert.equal(drops.at(-1), clave);
  }
  for (let n = 0; n < COLA_MAX; n++) assert.equal(jugador.recibirInput(2 + n, 1, [0, 0], DT), true);
  assert.equal(jugador.recibirInput(2 + COLA_MAX, 1, [0, 0], DT), false);
  assert.equal(jugador.recibirCast('lmb', 0, [1, 0]), false);
  assert.deepEqual(drops.slice(-2), ['flood', 'flood']);
  while (jugador.tick() > 0);
  take();
  // The counter goes on where the client left it: the next input is applied.
  andar([[1, 0]]);
  assert.equal(take().at(-1)[1].seq, 2 + COLA_MAX);
});

test('speed changes and roots are stamped with the last applied input and pace the inputs after it', () => {
  // Input 3 ends at 0.05 s, input 9 at 0.15 s.
  const inyecciones = [{ tipo: 'speed', t: 0.05, valor: 0.5 }, { tipo: 'root', t: 0.15, valor: 0.1 }];
  const { jugador, sent, andar, lanzar } = fixture({ inyecciones });
  const mvs = Array(20).fill([1, 0]);
  andar(mvs);
  const ritmos = sent.filter(([e]) => e === 'speed').map(([, d]) => d);
  assert.deepEqual(ritmos, [
    { mult: 0.5, stacks: 1, seq: 3, root: 0 },
    { mult: 0, stacks: 0, seq: 9, root: 0.1 },
    { mult: 0.5, stacks: 1, seq: 15, root: 0 },
  ]);
  // The multiplier for input n is the last change stamped below n, as the client replays it.
  const mult = (n) => (n <= 3 ? 1 : n <= 9 || n > 15 ? 0.5 : 0);
  assert.deepEqual([jugador.x, jugador.z], predicho(jugador.suelo, [0, 0], mvs, mult));
  assert.equal(sent.findIndex(([e]) => e === 'speed') < sent.findIndex(([e]) => e === 'move_ack'), true,
    'the change reaches the client before the acknowledgement that covers it');

  // Rooted, a jump is refused.
  const { andar: andar2, lanzar: lanzar2 } = fixture({ inyecciones: [{ tipo: 'root', t: 0.05, valor: 1 }] });
  andar2(Array(4).fill([0, 0]));
  assert.deepEqual(lanzar2('2', [4, 0]), ['cast_fail', { reason: 'rooted', slot: '2' }]);
  assert.equal(lanzar('2', [4, 0])[0], 'cast_fx', 'free again, the same jump goes');
});

test('a correction moves the acknowledged position; a teleport resets it plainly', () => {
  const suelo = terreno(['........', '........']);
  const inyecciones = [{ tipo: 'correct', t: 1 / 60, valor: 2 }, { tipo: 'correct', t: 2 / 60, valor: 9 },
    { tipo: 'teleport', t: 3 / 60 }];
  const { jugador, take } = fixture({ suelo, spawn: [6.5, 0, 0.5], inyecciones });
  jugador.recibirInput(1, 1, [0, 0], DT);
  jugador.tick();
  // +x is off the ground, so the push goes the other way; 9 m fits nowhere and is skipped.
  assert.deepEqual(take(), [['move_ack', { seq: 1, pos: [4.5, 0, 0.5] }]]);
  jugador.recibirInput(2, 1, [0, 0], DT);
  jugador.recibirInput(3, 1, [0, 0], DT);
  jugador.tick();
  assert.deepEqual(take(), [['teleport', { pos: [6.5, 0, 0.5], seq: 3 }], ['move_ack', { seq: 3, pos: [6.5, 0, 0.5] }]]);
});

test('a jump landing is checked as the client computes it; a different one is confirmed by teleport', () => {
  // A wall at x 6 with ground beyond it that no path inside the box reaches.
  const suelo = terreno([
    '......#.....',
    '......#.....',
    '......#.....',
  ]);
  const desde = [1.5, 1.5];
  const cases = [
    // [aimed landing, where the server lands]
    [[4.5, 1.5], [4.5, 1.5]], // the client's own landing
    [[1.5 + 10, 1.5], mov.destinoSalto(suelo, ...desde, 11.5, 1.5, 8)], // past the range and over the wall
    [[8.5, 1.5], mov.destinoSalto(suelo, ...desde, 8.5, 1.5, 8)], // beyond the wall, not connected
  ];
  for (const [aim, landing] of cases) {
    const { jugador, take } = fixture({ suelo, spawn: [desde[0], 0, desde[1]] });
    jugador.recibirCast('2', 0, aim);
    jugador.tick();
    const sent = take();
    assert.deepEqual([jugador.x, jugador.z], landing, `${aim}`);
    const teleports = sent.filter(([e]) => e === 'teleport').map(([, d]) => d);
    const same = aim[0] === landing[0] && aim[1] === landing[1];
    assert.deepEqual(teleports, same ? [] : [{ pos: [landing[0], 0, landing[1]], jump: true, seq: 0 }], `${aim}`);
    assert.deepEqual(sent.at(-1)[1].point, landing);
  }
  assert.ok(mov.destinoSalto(suelo, ...desde, 8.5, 1.5, 8)[0] < 6, 'pulled back to the near side');
});

test('casts are refused for every reason the client knows, and accepted once ready', () => {
  const enCiudad = fixture({ kind: 'ciudad' });
  assert.deepEqual(enCiudad.lanzar('lmb', [1, 0]), ['cast_fail', { reason: 'safe_zone', slot: 'lmb' }]);

  const boxed = terreno(['#####', '#...#', '#####']);
  const { andar, lanzar } = fixture({ suelo: boxed, spawn: [2.5, 0, 1.5] });
  andar([[0, 0]]);
  const cases = [
    ['4', [1, 0], { reason: 'no_skill' }],
    ['5', [1, 0], { reason: 'no_skill' }],
    ['lmb', 'x', { reason: 'bad_point' }],
    ['lmb', [NaN, 0], { reason: 'bad_point' }],
    ['lmb', null, { reason: 'bad_point' }],
    ['1', [2.5 + 10.2, 1.5], { reason: 'range' }],
    ['2', [2.5, 10], { reason: 'blocked' }], // walled in: nowhere 1 m or more away
    ['lmb', [3, 1.5], null],
    ['lmb', [3, 1.5], { reason: 'cooldown', left: 1 }],
  ];
  for (const [slot, point, refusal] of cases) {
    const [event, data] = lanzar(slot, point);
    if (refusal === null) assert.equal(event, 'cast_fx', `${slot} ${point}`);
    else assert.deepEqual([event, data], ['cast_fail', { slot, ...refusal }], `${slot} ${point}`);
  }
  // A refused cast starts no cooldown; an accepted one is ready again cd seconds of inputs later.
  assert.equal(lanzar('1', [3, 1.5])[0], 'cast_fx');
  andar(Array(50).fill([0, 0]));
  assert.equal(lanzar('lmb', [3, 1.5])[1].left, 10 / 60);
  andar(Array(4).fill([0, 0]));
  assert.equal(lanzar('lmb', [3, 1.5])[0], 'cast_fx', 'within a few ticks of the cooldown');

  // A second jump while the first is still in flight.
  const open = fixture();
  assert.equal(open.lanzar('2', [4, 0])[0], 'cast_fx');
  assert.deepEqual(open.lanzar('3', [8, 0]), ['cast_fail', { reason: 'busy', slot: '3' }]);
  open.andar(Array(30).fill([0, 0]));
  assert.equal(open.lanzar('3', [8, 0])[0], 'cast_fx');
});
