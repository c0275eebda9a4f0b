'use strict';
// Social play over the wire, between two clients and between a client and the server's players:
// chat, parties, trade, friends, guilds, PvP and the markup that --bots puts in names and lines.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, registered } = require('../testing/harness');
const { parseArgs } = require('../lib/options');

async function until(client, hasta) {
  const got = [];
  for (;;) {
    const msg = await client.next();
    got.push(msg);
    if (hasta(msg)) return got;
  }
}

async function reply(client, ...events) {
  return (await until(client, (m) => events.includes(m.event))).at(-1);
}

async function enter(t, server, name, klass = 'guardian') {
  const { client } = await registered(server.url, name.toLowerCase());
  t.after(() => client.close());
  const id = (await client.ask('char_create', { name, class: klass })).data.chars[0].id;
  client.send('char_enter', { id });
  const record = await client.expect('enter_zone');
  const inventory = await client.expect('inventory');
  await client.expect('waystones');
  return { client, record, inventory, id, name, ctx: server.server.inWorld.get(id) };
}

async function pair(t, options = {}) {
  const server = await startTestServer({ zone: 'bosque', kit: true, ...options });
  t.after(() => server.stop());
  const a = await enter(t, server, 'Aina');
  const b = await enter(t, server, 'Bruno', 'clerigo');
  return { server, a, b };
}

test('chat is relayed by channel; a whisper reaches one player and comes back with "to"', async (t) => {
  const { a, b } = await pair(t);
  a.client.send('chat', { channel: 'zone', text: '  hola [b]a todos[/b]  ' });
  const line = { channel: 'zone', from: 'Aina', text: 'hola [b]a todos[/b]' };
  assert.deepEqual((await reply(b.client, 'chat')).data, line);
  assert.deepEqual((await reply(a.client, 'chat')).data, line);

  a.client.send('chat', { channel: 'whisper', to: 'bruno', text: 'psst' });
  assert.deepEqual((await reply(b.client, 'chat')).data, { channel: 'whisper', from: 'Aina', text: 'psst' });
  assert.deepEqual((await reply(a.client, 'chat')).data,
    { channel: 'whisper', from: 'Aina', text: 'psst', to: 'Bruno' });

  const refusals = [
    [{ channel: 'whisper', to: 'Nadie', text: 'eh' }, { action: 'whisper', reason: 'offline', name: 'Nadie' }],
    [{ channel: 'party', text: 'eh' }, { action: 'chat', reason: 'no_group', name: '' }],
    [{ channel: 'guild', text: 'eh' }, { action: 'chat', reason: 'no_guild', name: '' }],
  ];
  for (const [data, fail] of refusals) {
    a.client.send('chat', data);
    assert.deepEqual((await reply(a.client, 'social_fail')).data, fail);
  }
});

test('an accepted invitation makes a party whose members carry their entity ids', async (t) => {
  const { a, b } = await pair(t);
  for (const [name, reason] of [['Aina', 'self'], ['Nadie', 'not_found']]) {
    a.client.send('party_invite', { name });
    assert.deepEqual((await reply(a.client, 'social_fail')).data, { action: 'party', reason, name });
  }
  a.client.send('party_invite', { name: 'Bruno' });
  assert.deepEqual((await reply(b.client, 'party_invite')).data, { from: 'Aina' });
  b.client.send('party_respond', { accept: true });
  for (const p of [a, b]) {
    const party = (await reply(p.client, 'party')).data;
    assert.deepEqual(party.members.map((m) => [m.name, m.eid, m.leader]),
      [['Aina', a.record.eid, true], ['Bruno', b.record.eid, false]]);
    assert.equal(party.leader, a.id);
  }
  b.client.send('party_invite', { name: 'Aina' });
  assert.equal((await reply(b.client, 'social_fail')).data.reason, 'not_leader');
  b.client.send('party_leave', {});
  assert.deepEqual((await reply(a.client, 'party')).data.members, []);
});

test('a trade runs from the request to trade_closed "done", moving the offered item and gold', async (t) => {
  const { a, b } = await pair(t);
  a.client.send('trade_request', { name: 'Bruno' });
  assert.deepEqual((await reply(b.client, 'trade_request')).data, { from: 'Aina' });
  b.client.send('trade_respond', { accept: true });
  const empty = (await reply(a.client, 'trade_state')).data;
  assert.deepEqual(empty.them, { name: 'Bruno', items: [], gold: 0, ready: false, confirmed: false });
  await reply(b.client, 'trade_state');

  const pocion = a.inventory.items.find((o) => o.base === 'pocion_vida');
  a.client.send('trade_offer', { items: [pocion.id, 777], gold: 30 });
  assert.deepEqual((await reply(a.client, 'trade_state')).data.me.items, [pocion.id]);
  const seen = (await reply(b.client, 'trade_state')).data.them;
  assert.deepEqual([seen.items.map((o) => o.base), seen.gold], [['pocion_vida'], 30]);

  b.client.send('trade_confirm', {});
  assert.deepEqual((await reply(b.client, 'social_fail')).data, { action: 'trade', reason: 'not_ready', name: '' });
  // Each connection's messages run in order, not the two connections' among themselves.
  for (const p of [a, b]) {
    p.client.send('trade_ready', { ready: true });
    await until(p.client, (m) => m.event === 'trade_state' && m.data.me.ready);
  }
  a.client.send('trade_confirm', {});
  await until(a.client, (m) => m.event === 'trade_state' && m.data.me.confirmed);
  b.client.send('trade_confirm', {});
  for (const p of [a, b]) assert.deepEqual((await reply(p.client, 'trade_closed')).data, { reason: 'done' });
  const bag = (await reply(b.client, 'inventory')).data;
  const antes = b.inventory.items.find((o) => o.base === 'pocion_vida').n;
  assert.equal(bag.items.find((o) => o.base === 'pocion_vida').n, antes + pocion.n);
  assert.deepEqual([a.ctx.character.gold, b.ctx.character.gold], [220, 280]);

  a.client.send('trade_request', { name: 'Bruno' });
  await reply(b.client, 'trade_request');
  b.client.send('trade_respond', { accept: false });
  assert.deepEqual((await reply(a.client, 'trade_closed')).data, { reason: 'cancel' });
});

test('friends: a request, the record on both sides, an achievement, and presence', async (t) => {
  const { a, b } = await pair(t);
  a.client.send('friend_add', { name: 'Bruno' });
  assert.deepEqual((await reply(b.client, 'friend_request')).data, { from: 'Aina' });
  b.client.send('friend_respond', { name: 'Aina', accept: true });
  const fb = (await reply(b.client, 'friends')).data;
  assert.deepEqual(fb.friends.map((f) => [f.name, f.online]), [['Aina', true]]);
  assert.equal((await reply(b.client, 'achievement')).data.name, 'Buena compañía');
  const fa = (await reply(a.client, 'friends')).data;
  assert.deepEqual(fa.friends.map((f) => [f.name, f.class, f.online]), [['Bruno', 'clerigo', true]]);
  a.client.send('friend_add', { name: 'bruno' });
  assert.equal((await reply(a.client, 'social_fail')).data.reason, 'already');
  b.client.send('char_leave', {});
  assert.deepEqual((await reply(a.client, 'friend_status')).data, { name: 'Bruno', online: false });
});

test('a guild is founded with its tag, refused with the reasons, and joined by invitation', async (t) => {
  const { a, b } = await pair(t);
  const malos = [[{ name: 'Los del Alba', tag: 'A' }, 'bad_tag'], [{ name: 'X', tag: 'ALB' }, 'bad_name']];
  for (const [data, reason] of malos) {
    a.client.send('guild_create', data);
    assert.equal((await reply(a.client, 'social_fail')).data.reason, reason);
  }
  a.client.send('guild_create', { name: 'Los del Alba', tag: 'alb' });
  const g = (await reply(a.client, 'guild')).data;
  assert.deepEqual([g.name, g.tag, g.rank, g.leader], ['Los del Alba', 'ALB', 'lider', 'Aina']);
  a.client.send('guild_invite', { name: 'Bruno' });
  assert.deepEqual((await reply(b.client, 'guild_invite')).data, { from: 'Aina', tag: 'ALB', name: 'Los del Alba' });
  b.client.send('guild_respond', { accept: true });
  const joined = (await reply(b.client, 'guild')).data;
  assert.deepEqual(joined.members.map((m) => [m.name, m.rank, m.online]),
    [['Aina', 'lider', true], ['Bruno', 'miembro', true]]);
  b.client.send('guild_create', { name: 'Otro', tag: 'OTR' });
  assert.equal((await reply(b.client, 'social_fail')).data.reason, 'already_in_guild');
  // Out of the world and back, still a member.
  b.client.send('char_leave', {});
  await reply(b.client, 'char_list');
  b.client.send('char_enter', { id: b.id });
  const again = (await reply(b.client, 'guild')).data;
  assert.deepEqual([again.tag, again.rank], ['ALB', 'miembro']);
});

test('PvP flags reach the player and those who see it', async (t) => {
  const { a, b } = await pair(t, { noEntities: false });
  a.client.send('pvp_set', { on: true });
  assert.deepEqual((await reply(a.client, 'pvp')).data, { id: a.record.eid, on: true });
  assert.deepEqual((await reply(b.client, 'pvp')).data, { id: a.record.eid, on: true });
});

test('with --bots the server players invite, trade and befriend with markup; they accept too', async (t) => {
  const { options } = parseArgs(['--bots', 'invitar,comerciar,amistad,gremio,marcado']);
  const server = await startTestServer({ zone: 'ciudad', noEntities: false, bots: options.bots });
  t.after(() => server.stop());
  const p = await enter(t, server, 'Aina');
  const invite = (await reply(p.client, 'party_invite')).data;
  assert.match(invite.from, /^\[color=red\].+\[\/i\]$/);
  p.client.send('party_respond', { accept: true });
  const party = (await reply(p.client, 'party')).data;
  const bot = party.members.find((m) => m.name === invite.from);
  assert.ok(bot.eid > 1000 && bot.leader);

  assert.equal((await reply(p.client, 'trade_request')).data.from, invite.from);
  p.client.send('trade_respond', { accept: true });
  const state = (await reply(p.client, 'trade_state')).data;
  assert.deepEqual([state.them.name, state.them.ready, state.them.items.map((o) => o.base)],
    [invite.from, true, ['pocion_vida']]);
  p.client.send('trade_ready', { ready: true });
  await reply(p.client, 'trade_state');
  p.client.send('trade_confirm', {});
  assert.deepEqual((await reply(p.client, 'trade_closed')).data, { reason: 'done' });

  assert.equal((await reply(p.client, 'friend_request')).data.from, invite.from);
  const guild = (await reply(p.client, 'guild_invite')).data;
  assert.equal(guild.tag, '[/i]');

  // A bot named by the player accepts at once; a whisper to one is answered.
  const otro = [...server.server.mundos.get('ciudad').entidades.values()]
    .find((e) => e.kind === 'player' && e.p && e.base.name !== invite.from);
  p.client.send('friend_add', { name: otro.base.name });
  const friends = (await reply(p.client, 'friends')).data.friends;
  assert.deepEqual(friends.map((f) => [f.name, f.online]), [[otro.base.name, true]]);
  p.client.send('chat', { channel: 'whisper', to: otro.base.name, text: 'hola' });
  await reply(p.client, 'chat');
  assert.equal((await reply(p.client, 'chat')).data.from, otro.base.name);
});

test('--bots takes only known behaviours', () => {
  const cases = [
    [['--bots', 'invitar,marcado'], ['invitar', 'marcado'], 0],
    [['--bots=charla,charla'], ['charla'], 0],
    [['--bots', 'invitar,bailar'], [], 1],
    [['--bots'], [], 1],
  ];
  for (const [argv, bots, warnings] of cases) {
    const r = parseArgs(argv);
    assert.deepEqual([r.options.bots, r.warnings.length], [bots, warnings], argv.join(' '));
  }
});

test('--bots charla and pvp: on world ticks, a zone line every 10 s and a PvP flip every 20 s', () => {
  const { Mundo } = require('../lib/entidades');
  const { Terreno } = require('../lib/terreno');
  const zone = require('../lib/zone');
  const social = require('../lib/social');
  const mundo = new Mundo(zone.BOSQUE, Terreno.cargar(zone.BOSQUE.terrain, zone.BOSQUE.size), { semilla: 2 });
  const lines = [];
  const ctx = { vista: { mundo }, send: (event, data) => lines.push([event, data]) };
  const server = { options: { bots: ['charla', 'pvp', 'marcado'] }, inWorld: new Map([[1, ctx]]), mundos: new Map() };
  social.poblar(mundo, server);
  const flips = [];
  for (let n = 0; n < 40 * 60; n++) {
    mundo.tick();
    for (const [, event, data] of mundo.tomarEventos()) if (event === 'pvp') flips.push([mundo.ticks, data.on]);
  }
  assert.equal(lines.length, 4);
  for (const [event, data] of lines) {
    assert.equal(event, 'chat');
    assert.deepEqual([data.channel, data.text], ['zone', social.MARCADO.charla]);
    assert.match(data.from, /^\[color=red\].+\[\/i\]$/);
  }
  // Alda, the first of the field's players, starts with PvP on.
  assert.deepEqual(flips, [[1200, false], [2400, true]]);
});
