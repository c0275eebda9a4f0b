'use strict';
// The NPC services over the wire: dialogs by role, quests and their kill feed, the bag, the worn
// items, the merchant, the bank, the smith, gathering and their refusals.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, registered } = require('../testing/harness');
const { Entidad } = require('../lib/entidades');

// Messages until one that `hasta` accepts, that one included.
async function until(client, hasta) {
  const got = [];
  for (;;) {
    const msg = await client.next();
    got.push(msg);
    if (hasta(msg)) return got;
  }
}

// The next message of one of `events`, skipping the world's traffic.
async function reply(client, ...events) {
  return (await until(client, (m) => events.includes(m.event))).at(-1);
}

// A character in `zone` with the zone's entities and the test goods (--kit); its connection on the
// server side (ctx) lets a test put it beside an NPC without walking there.
async function inWorld(t, zone, name = 'Rosa', klass = 'guardian') {
  const server = await startTestServer({ zone, noEntities: false, kit: true });
  t.after(() => server.stop());
  const { client } = await registered(server.url, name.toLowerCase());
  t.after(() => client.close());
  const list = (await client.ask('char_create', { name, class: klass })).data;
  const id = list.chars[0].id;
  client.send('char_enter', { id });
  const record = await client.expect('enter_zone');
  const inventory = await client.expect('inventory');
  const ctx = server.server.inWorld.get(id);
  const mundo = () => ctx.vista.mundo;
  const npc = (role) => [...mundo().entidades.values()].find((e) => e.kind === 'npc' && e.base.campos.role === role);
  const junto = (e, d = 1) => {
    ctx.jugador.x = e.x + d;
    ctx.jugador.z = e.z;
  };
  const ask = async (event, data, ...answers) => {
    client.send(event, data);
    return reply(client, ...answers);
  };
  return { server, client, record, inventory, ctx, mundo, npc, junto, ask };
}

const itemOf = (inv, base) => inv.items.find((o) => o.base === base);

test('each NPC role answers npc_talk with its own dialog record; far or gone is refused', async (t) => {
  const w = await inWorld(t, 'ciudad');
  const cases = [
    ['misiones', (d) => d.offer.map((q) => q.id).join() === 'limpieza,huesos' && d.name === 'Capitana de la guardia'],
    ['comerciante', (d) => d.shop.length > 0 && d.shop.every((o) => Number.isInteger(o.id) && o.price > 0)],
    ['herrero', (d) => d.forge.npc === d.id && d.forge.level === 1],
    ['banco', (d) => d.bank.npc === d.id && Array.isArray(d.bank.items)],
    ['tablon', (d) => d.board.dungeons.length > 0 && d.board.group === 1],
    ['piedra', (d) => Array.isArray(d.waystone.list) && d.waystone.at !== undefined],
  ];
  for (const [role, ok] of cases) {
    const e = w.npc(role);
    w.junto(e);
    const m = await w.ask('npc_talk', { id: e.id }, 'npc_dialog', 'item_fail');
    assert.equal(m.event, 'npc_dialog', role);
    assert.equal(m.data.id, e.id, role);
    assert.ok(ok(m.data), `${role}: ${JSON.stringify(m.data)}`);
  }
  const e = w.npc('misiones');
  w.junto(e, 20);
  assert.deepEqual((await w.ask('npc_talk', { id: e.id }, 'item_fail')).data, { action: 'npc', reason: 'range' });
  assert.deepEqual((await w.ask('npc_talk', { id: 424242 }, 'item_fail')).data, { action: 'npc', reason: 'gone' });
});

test('a quest accepted is tracked with the giver marked; kills feed it; handing it in pays', async (t) => {
  const w = await inWorld(t, 'ciudad');
  const giver = w.npc('misiones');
  // The entry's quests record marks the giver of quests on offer.
  const first = await reply(w.client, 'quests');
  assert.deepEqual(first.data, { active: [], marks: { [giver.id]: '!' } });
  w.junto(giver);
  w.client.send('quest_accept', { npc: giver.id, id: 'limpieza' });
  const got = await until(w.client, (m) => m.event === 'notice' && m.data.level === 'quest');
  const quests = got.find((m) => m.event === 'quests').data;
  assert.deepEqual(quests.active.map((q) => [q.id, q.progreso, q.estado, q.objetivo.tipo, q.objetivo.n]),
    [['limpieza', 0, 'activa', 'matar', 3]]);
  assert.deepEqual(got.at(-1).data,
    { level: 'quest', tpl: 'Nueva misión: {nombre}', args: { nombre: 'Limpieza del bosque' } });
  assert.deepEqual((await w.ask('quest_accept', { npc: giver.id, id: 'limpieza' }, 'item_fail')).data,
    { action: 'quest', reason: 'not_available' });
  assert.deepEqual((await w.ask('quest_turnin', { npc: giver.id, id: 'limpieza' }, 'item_fail')).data,
    { action: 'quest', reason: 'not_ready' });

  // The fights' last hits: a damage record that leaves a creature at 0, by the player, counts;
  // someone else's counts for nobody here.
  const lobo = new Entidad(5001, 'mob', 30, 30, { name: 'Lobo', hp: 1, campos: { model: 'lobo' } });
  w.mundo().entidades.set(lobo.id, lobo);
  const golpe = (by) => w.mundo().emitir(lobo.id, 'damage', { id: lobo.id, hp: 0, amount: 9, crit: false, by });
  const progreso = [];
  for (const by of [w.ctx.jugador.eid, 999, w.ctx.jugador.eid, w.ctx.jugador.eid]) {
    golpe(by);
    if (by === 999) continue;
    const q = (await reply(w.client, 'quests')).data.active[0];
    progreso.push([q.progreso, q.estado]);
  }
  assert.deepEqual(progreso, [[1, 'activa'], [2, 'activa'], [3, 'lista']]);

  const oro = w.ctx.character.gold;
  w.client.send('quest_turnin', { npc: giver.id, id: 'limpieza' });
  const done = await until(w.client, (m) => m.event === 'achievement');
  const events = done.map((m) => m.event).filter((e) => ['inventory', 'quests', 'notice', 'achievement'].includes(e));
  assert.deepEqual(events, ['inventory', 'quests', 'notice', 'achievement']);
  assert.equal(w.ctx.character.gold, oro + 40);
  assert.deepEqual(done.find((m) => m.event === 'quests').data.active, []);
  assert.deepEqual(done.at(-1).data,
    { name: 'Primeros pasos', text: 'Entrega tu primera misión.', title: 'Aventurero' });
});

test('refusals of the services name their action and reason', async (t) => {
  const w = await inWorld(t, 'ciudad');
  const inv = w.inventory;
  const lejos = () => w.junto(w.npc('misiones'), 40);
  const cases = [
    ['equip', { id: itemOf(inv, 'arco_corto').id }, null, 'wrong_class'],
    ['equip', { id: itemOf(inv, 'anillo_cobre').id }, null, 'level'],
    ['equip', { id: itemOf(inv, 'pocion_vida').id }, null, 'bad_slot'],
    ['equip', { id: 9999 }, null, 'bad_item'],
    ['unequip', { slot: 'cabeza' }, null, 'bad_slot'],
    ['buy', { npc: 0, id: 1 }, lejos, 'need_npc'],
    ['buy', { npc: 0, id: 4 }, () => w.junto(w.npc('comerciante')), 'gold'],
    ['sell', { id: itemOf(inv, 'pocion_vida').id }, lejos, 'need_merchant'],
    ['smith_refine', { npc: 0, tier: 0, rolls: 1 }, lejos, 'need_smith'],
    ['smith_upgrade', { npc: 0, id: itemOf(inv, 'botas_cuero').id }, () => w.junto(w.npc('herrero')), 'materials'],
    ['smith_passive', { npc: 0, key: 'ojo' }, () => w.junto(w.npc('herrero')), 'no_points'],
    ['bank_deposit', { id: itemOf(inv, 'pocion_vida').id }, lejos, 'need_banker'],
    ['quest_accept', { npc: 0, id: 'nada' }, () => w.junto(w.npc('misiones')), 'not_available'],
    ['gather', { id: 0 }, null, 'gone'],
    ['lfg_join', { dungeons: ['cripta'], random: false, mode: 'normal' }, lejos, 'range'],
    ['lfg_join', { dungeons: ['cripta'], random: false, mode: 'normal' }, () => w.junto(w.npc('tablon')), 'none'],
    ['lfg_leave', {}, null, 'not_queued'],
  ];
  const actions = { smith_refine: 'smith', smith_upgrade: 'smith', smith_passive: 'smith', bank_deposit: 'bank',
    quest_accept: 'quest', lfg_join: 'lfg', lfg_leave: 'lfg' };
  for (const [event, data, antes, reason] of cases) {
    antes?.();
    const m = await w.ask(event, data, 'item_fail', 'inventory');
    assert.deepEqual(m.data, { action: actions[event] ?? event, reason }, event);
  }
});

test('wearing an item sends the bag and the new look; the smith refines and upgrades', async (t) => {
  const w = await inWorld(t, 'ciudad');
  assert.deepEqual(Object.keys(w.inventory.equip), ['arma']);
  const yelmo = itemOf(w.inventory, 'yelmo_cuero');
  w.client.send('equip', { id: yelmo.id });
  const inv = (await reply(w.client, 'inventory')).data;
  assert.equal(inv.equip.cabeza.id, yelmo.id);
  assert.equal(itemOf(inv, 'yelmo_cuero'), undefined);
  const look = (await reply(w.client, 'appearance')).data;
  assert.deepEqual([look.id, look.equip], [w.record.eid, { arma: ['espada', 0], cabeza: ['yelmo', 1] }]);

  w.junto(w.npc('herrero'));
  // Zero rolls (the world scene's smoke option) is one roll; three give the bars an upgrade needs.
  const rolls = [];
  for (const n of [0, 2]) {
    const r = (await w.ask('smith_refine', { npc: 0, tier: 0, rolls: n }, 'smith_result')).data;
    rolls.push([r.action, r.refined, r.essences, r.spent]);
    await reply(w.client, 'inventory');
  }
  assert.deepEqual(rolls, [
    ['refine', { lingote_hierro: 1 }, { esencia_epica: 1 }, { mena_hierro: 20 }],
    ['refine', { lingote_hierro: 2 }, { esencia_poco_comun: 1 }, { mena_hierro: 40 }],
  ]);
  const botas = itemOf(w.inventory, 'botas_cuero');
  const up = (await w.ask('smith_upgrade', { npc: 0, id: botas.id }, 'smith_result')).data;
  assert.deepEqual([up.action, up.id], ['upgrade', botas.id]);
  const after = (await reply(w.client, 'inventory')).data;
  assert.equal(after.items.find((o) => o.id === botas.id).rareza, 1);
  assert.equal(itemOf(after, 'lingote_hierro'), undefined);
});

test('the merchant sells into the bag; the bank keeps what is deposited', async (t) => {
  const w = await inWorld(t, 'ciudad');
  w.junto(w.npc('comerciante'));
  const oro = w.ctx.character.gold;
  const pociones = itemOf(w.inventory, 'pocion_vida').n;
  const bought = (await w.ask('buy', { npc: w.npc('comerciante').id, id: 1 }, 'inventory')).data;
  assert.equal(itemOf(bought, 'pocion_vida').n, pociones + 1);
  assert.equal(w.ctx.character.gold, oro - 10);

  w.junto(w.npc('banco'));
  const botas = itemOf(bought, 'botas_cuero');
  const bank = (await w.ask('bank_deposit', { id: botas.id }, 'bank')).data;
  assert.deepEqual(bank.items.map((o) => o.id), [botas.id]);
  assert.equal(itemOf((await reply(w.client, 'inventory')).data, 'botas_cuero'), undefined);
  const back = (await w.ask('bank_withdraw', { id: botas.id }, 'bank')).data;
  assert.deepEqual(back.items, []);
  assert.equal(itemOf((await reply(w.client, 'inventory')).data, 'botas_cuero').id, botas.id);
});

test('gathering starts, ends with the goods and a notice, and the node then rests', async (t) => {
  const w = await inWorld(t, 'bosque');
  const nodo = [...w.mundo().entidades.values()].find((e) => e.kind === 'node' && e.base.campos.type === 'chatarra');
  w.junto(nodo, 10);
  assert.deepEqual((await w.ask('gather', { id: nodo.id }, 'item_fail')).data, { action: 'gather', reason: 'range' });
  w.junto(nodo);
  const start = (await w.ask('gather', { id: nodo.id }, 'gather')).data;
  assert.deepEqual([start.id, start.node, start.state, start.t], [w.record.eid, nodo.id, 'start', 3]);
  const got = await until(w.client, (m) => m.event === 'notice' && m.data.level === 'aviso');
  const end = got.find((m) => m.event === 'gather').data;
  assert.deepEqual([end.state, end.node], ['done', nodo.id]);
  assert.equal(itemOf(got.find((m) => m.event === 'inventory').data, 'chatarra_oxidada').n, 2);
  assert.deepEqual(got.at(-1).data.args, { objeto: 'Chatarra oxidada' });
  const again = await w.ask('gather', { id: nodo.id }, 'item_fail');
  assert.deepEqual(again.data, { action: 'gather', reason: 'cooldown' });
});

test('wrong kinds and missing keys in every service and social request never break the server', async (t) => {
  const w = await inWorld(t, 'ciudad');
  const { handlers } = require('../lib/handlers');
  const events = ['npc_talk', 'quest_accept', 'quest_turnin', 'buy', 'sell', 'equip', 'unequip', 'bank_deposit',
    'bank_withdraw', 'smith_refine', 'smith_upgrade', 'smith_salvage', 'smith_passive', 'gather', 'chat',
    'party_invite', 'party_respond', 'party_leave', 'trade_request', 'trade_respond', 'trade_offer', 'trade_ready',
    'trade_confirm', 'trade_cancel', 'guild_info', 'guild_create', 'guild_invite', 'guild_respond', 'guild_leave',
    'friends_get', 'friend_add', 'friend_respond', 'friend_remove', 'ignore_add', 'ignore_remove', 'pvp_set',
    'achievements_get', 'title_set', 'lfg_join', 'lfg_leave'];
  assert.ok(events.every((e) => Object.hasOwn(handlers, e)));
  const payloads = [{}, { id: 'x', npc: 1.5, name: 7, items: 5, text: [], on: 'si', slot: 3, tier: -1, rolls: 1e9 },
    { id: -1, npc: 0, name: '', items: ['a', null], gold: -5, channel: 'nada', to: '', key: 'zz', accept: true }];
  for (const event of events) for (const data of payloads) w.client.send(event, data);
  w.client.send('heartbeat', {});
  // The server still answers after them all (char_list comes only from leaving), and nothing it
  // sent was a failure of its own.
  w.client.send('char_leave', {});
  const got = await until(w.client, (m) => m.event === 'char_list');
  const errores = got.filter((m) => m.event === 'error').map((m) => m.data.reason);
  assert.ok(errores.every((r) => r === 'bad_field'), errores.join());
  assert.ok(!w.server.lines.some((l) => /failed/.test(l)), w.server.lines.join('\n'));
});

test('a kill by the player\'s own cast feeds an accepted kill quest', async (t) => {
  const server = await startTestServer({ zone: 'bosque', noEntities: false, weakCreatures: true });
  t.after(() => server.stop());
  const { client } = await registered(server.url, 'cazadora');
  t.after(() => client.close());
  const id = (await client.ask('char_create', { name: 'Cazadora', class: 'guardian' })).data.chars[0].id;
  const record = (await client.ask('char_enter', { id })).data;
  const ctx = server.server.inWorld.get(id);
  // Accepted in the town; the quest goes with the character.
  ctx.character.bolsa.misiones.limpieza = { progreso: 0, estado: 'activa' };
  const lobo = [...ctx.vista.mundo.entidades.values()].find((e) => e.kind === 'mob' && e.clave === 'lobo');
  [lobo.x, lobo.z] = [record.pos[0] + 1.5, record.pos[2]];
  lobo.casa = [lobo.x, lobo.z];
  client.send('cast', { slot: 'lmb', target: lobo.id, point: [lobo.x, lobo.z] });
  // The entry's own quests record may come first, still at 0.
  const got = await until(client, (m) => m.event === 'quests' && m.data.active[0]?.progreso > 0);
  assert.deepEqual(got.at(-1).data.active.map((q) => [q.id, q.progreso]), [['limpieza', 1]]);
  // The count goes out as the last hit lands, ahead of the world's record of the death.
  await until(client, (m) => m.event === 'death' && m.data.id === lobo.id);
});

test('loot never takes the id of a banked or worn item', async (t) => {
  const w = await inWorld(t, 'ciudad');
  w.ctx.character.bolsa.banco.push({ id: 500, base: 'botas_cuero' });
  w.ctx.jugador.luchador.tomar({ base: 'espada_hierro', rareza: 3 });
  const inv = (await reply(w.client, 'inventory')).data;
  assert.equal(inv.items.find((o) => o.base === 'espada_hierro' && o.rareza === 3).id, 501);
});
