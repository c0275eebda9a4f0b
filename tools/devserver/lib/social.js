'use strict';
// Social play on the development server, among connected clients and the server's own players
// (the bots of lib/entidades.js): chat and whispers, parties, trade, guilds, friends, PvP flags
// and achievements. Players are named by character name. Bots accept every invitation; the
// --bots switches make them invite, trade, befriend, chat, flip PvP and wear markup in their
// names, tags and lines, so that the client's escaping can be seen at work.

const { fold } = require('./store');
const servicios = require('./servicios');
const ganchos = require('./ganchos');

const TICK_HZ = 60;
const GRUPO_MAX = 5;
const TEXTO_MAX = 200;
const COSTE_GREMIO = 200;
const ETIQUETA = /^[A-Za-z0-9]{2,4}$/;

// When each bot switch acts, in seconds after a player enters a zone.
const CUANDO = Object.freeze({ invitar: 2, comerciar: 4, amistad: 6, gremio: 8 });
const CHARLA_CADA = 10 * TICK_HZ;
const PVP_CADA = 20 * TICK_HZ;

// Markup that a bot wears with --bots marcado: an unclosed colour and a stray closing tag.
const MARCADO = Object.freeze({ nombre: (n) => `[color=red]${n}[/i]`, etiqueta: '[/i]',
  charla: '[color=red]¡Hola a todos![/color] [/i]sin cerrar [b]' });
const CHARLA = 'Buena caza por aquí.';
const RESPUESTA = 'Ahora no puedo, estoy de caza.';
const GREMIOS_BOT = Object.freeze({ FORJA: 'Hermandad de la Forja', LOBOS: 'Lobos del bosque' });

// Achievements of this server: id -> the record the client shows.
const LOGROS = Object.freeze({
  primera_mision: { cat: 'misiones', name: 'Primeros pasos', text: 'Entrega tu primera misión.', title: 'Aventurero' },
  primer_amigo: { cat: 'social', name: 'Buena compañía', text: 'Haz tu primer amigo.' },
  primer_grupo: { cat: 'social', name: 'Juntos', text: 'Forma un grupo con alguien.' },
});
const CATEGORIAS = [['misiones', 'Misiones'], ['social', 'Social']];

function social(server) {
  server.social ??= { gremios: new Map() };
  return server.social;
}

const esBot = (e) => e?.kind === 'player' && e.p !== undefined;
const nombreDe = (m) => (m.ctx ? m.ctx.character.name : m.bot.base.name);

function bots(server, mundo = null) {
  const out = [];
  for (const m of mundo ? [mundo] : server.mundos.values()) {
    for (const e of m.entidades.values()) if (esBot(e)) out.push({ bot: e, mundo: m });
  }
  return out;
}

// A player in the world by character name: {ctx} for a client, {bot, mundo} for a bot; or null.
function buscar(server, name) {
  const key = fold(String(name ?? '').trim());
  if (key === '') return null;
  for (const ctx of server.inWorld.values()) if (ctx.character && fold(ctx.character.name) === key) return { ctx };
  return bots(server).find((b) => fold(b.bot.base.name) === key) ?? null;
}

const mismo = (a, b) => (a.ctx ? a.ctx === b.ctx : a.bot === b.bot);
const grupoDe = (m) => (m.ctx ? m.ctx.grupo : m.bot.grupo) ?? null;
function ponerGrupo(m, g) {
  if (m.ctx) m.ctx.grupo = g;
  else m.bot.grupo = g;
}

function fallo(ctx, action, reason, name = '') {
  ctx.send('social_fail', { action, reason, name });
}

// ---- Party

function miembro(m, lider) {
  if (m.ctx) {
    const c = m.ctx.character;
    const j = m.ctx.jugador;
    return { id: c.id, eid: j?.eid ?? 0, class: c.class, name: c.name, level: c.level, hp: 100, hp_max: 100,
      online: true, leader: lider, zone: j?.zona.zone ?? '' };
  }
  const e = m.bot;
  return { id: e.id, eid: e.id, class: e.p.class, name: e.base.name, level: e.base.level, hp: e.hp, hp_max: e.hpMax,
    online: true, leader: lider, zone: m.mundo.zona.zone };
}

function registroGrupo(g) {
  if (!g) return { members: [], leader: 0, dungeon: {} };
  const members = g.miembros.map((m) => miembro(m, mismo(m, g.lider)));
  return { members, leader: members.find((m) => m.leader)?.id ?? 0, dungeon: {} };
}

function avisarGrupo(g) {
  for (const m of g.miembros) if (m.ctx) m.ctx.send('party', registroGrupo(g));
}

function unir(lider, nuevo) {
  let g = grupoDe(lider);
  if (!g) {
    g = { lider, miembros: [lider] };
    ponerGrupo(lider, g);
  }
  if (g.miembros.length >= GRUPO_MAX) return 'full';
  g.miembros.push(nuevo);
  ponerGrupo(nuevo, g);
  for (const m of g.miembros) m.ctx?.anotar(`party: ${g.miembros.map(nombreDe).join(', ')}`);
  avisarGrupo(g);
  for (const m of g.miembros) m.ctx?.logro?.('primer_grupo');
  return null;
}

function dejarGrupo(m) {
  const g = grupoDe(m);
  if (!g) return;
  g.miembros = g.miembros.filter((x) => !mismo(x, m));
  ponerGrupo(m, null);
  m.ctx?.send('party', registroGrupo(null));
  // A party of one is no party; a bot never leads the ones who stay.
  const clientes = g.miembros.filter((x) => x.ctx);
  if (g.miembros.length < 2 || clientes.length === 0) {
    for (const x of g.miembros) {
      ponerGrupo(x, null);
      x.ctx?.send('party', registroGrupo(null));
    }
    return;
  }
  if (mismo(g.lider, m)) g.lider = clientes[0];
  avisarGrupo(g);
}

// ---- Trade

function ofertaDe(lado) {
  if (lado.bot) return lado.objetos;
  const b = servicios.estado(lado.ctx.character);
  return lado.items.map((id) => b.items.find((o) => o.id === id)).filter(Boolean);
}

function estadoComercio(t, yo) {
  const [a, b] = t.lados[0].ctx === yo ? t.lados : [t.lados[1], t.lados[0]];
  return {
    me: { items: [...a.items], gold: a.gold, ready: a.ready, confirmed: a.confirmed },
    them: { name: nombreDe(b), items: structuredClone(ofertaDe(b)), gold: b.gold, ready: b.ready,
      confirmed: b.confirmed },
  };
}

function avisarComercio(t) {
  for (const l of t.lados) if (l.ctx) l.ctx.send('trade_state', estadoComercio(t, l.ctx));
}

function cerrarComercio(t, reason) {
  for (const l of t.lados) {
    if (!l.ctx) continue;
    l.ctx.comercio = null;
    l.ctx.send('trade_closed', { reason });
    l.ctx.anotar(`trade closed: ${reason}`);
  }
  for (const l of t.lados) if (l.bot) l.bot.comercio = null;
}

function empezarComercio(a, b) {
  const lado = (m) => ({ ...m, items: [], gold: 0, ready: false, confirmed: false, objetos: [] });
  const t = { lados: [lado(a), lado(b)] };
  for (const l of t.lados) {
    if (l.ctx) l.ctx.comercio = t;
    else {
      // A bot offers two potions and a few coins, and is ready at once.
      l.bot.comercio = t;
      l.objetos = [{ id: 1, base: 'pocion_vida', n: 2 }];
      l.items = [1];
      l.gold = 10;
      l.ready = true;
    }
  }
  for (const l of t.lados) l.ctx?.anotar(`trade: ${t.lados.map(nombreDe).join(' and ')}`);
  avisarComercio(t);
}

// Both sides confirmed: each client's offer still in its bag, room for what comes, gold enough.
function cerrarTrato(t) {
  const [a, b] = t.lados;
  for (const l of t.lados) {
    if (!l.ctx) continue;
    if (ofertaDe(l).length !== l.items.length) return cerrarComercio(t, 'changed');
    if (l.ctx.character.gold < l.gold) return cerrarComercio(t, 'gold');
    const bolsa = servicios.estado(l.ctx.character);
    const otro = l === a ? b : a;
    if (bolsa.items.length - l.items.length + ofertaDe(otro).length > 30) return cerrarComercio(t, 'full');
  }
  const entregas = t.lados.map((l) => ({ objetos: structuredClone(ofertaDe(l)), gold: l.gold }));
  t.lados.forEach((l, n) => {
    if (!l.ctx) return;
    const bolsa = servicios.estado(l.ctx.character);
    bolsa.items = bolsa.items.filter((o) => !l.items.includes(o.id));
    const recibe = entregas[1 - n];
    for (const o of recibe.objetos) servicios.anadir(bolsa, o, o.n ?? 1);
    l.ctx.character.gold += recibe.gold - l.gold;
  });
  cerrarComercio(t, 'done');
  for (const l of t.lados) {
    if (!l.ctx) continue;
    l.ctx.server.store.save();
    l.ctx.send('inventory', servicios.inventario(l.ctx));
    l.ctx.jugador?.luchador?.stats();
  }
}

// ---- Guild

function registroGremio(g, yo) {
  if (!g) return {};
  const members = g.miembros.map((m) => ({ name: m.name, class: m.class, level: m.level, online: m.online(),
    rank: m.rank }));
  const propio = g.miembros.find((m) => m.name === yo.character.name);
  const lider = g.miembros.find((m) => m.rank === 'lider');
  return { name: g.name, tag: g.tag, rank: propio?.rank ?? '', leader: lider?.name ?? '',
    created: g.created, max: 50, motd: g.motd, members, log: [] };
}

function avisarGremio(server, g) {
  for (const ctx of server.inWorld.values()) {
    if (ctx.gremio === g) {
      ctx.send('guild', registroGremio(g, ctx));
      etiquetar(ctx, g.tag);
    }
  }
}

// The own plate's tag and what the others see.
function etiquetar(ctx, tag) {
  ctx.apariencia = { ...(ctx.apariencia ?? { title: '' }), guild: tag };
  const e = ctx.vista?.mundo.entidades.get(ctx.jugador?.eid);
  if (e) e.base.campos.guild = tag;
  ctx.jugador?.difundir('appearance', { id: ctx.jugador.eid, equip: structuredClone(ctx.character.equip),
    hp_max: e?.hpMax ?? 100, title: ctx.apariencia.title, guild: tag });
}

function gremioDeBot(server, bot) {
  const tag = bot.p.guild || 'FORJA';
  const gremios = social(server).gremios;
  if (!gremios.has(tag)) {
    gremios.set(tag, { name: GREMIOS_BOT[tag] ?? `Gremio ${tag}`, tag, created: 1767225600, motd: '',
      miembros: [{ name: bot.base.name, class: bot.p.class, level: bot.base.level, rank: 'lider',
        online: () => true }] });
  }
  return gremios.get(tag);
}

function entrarEnGremio(ctx, g, rank = 'miembro') {
  const c = ctx.character;
  g.miembros.push({ name: c.name, class: c.class, level: c.level, rank,
    online: () => ctx.server.inWorld.has(c.id) });
  ctx.gremio = g;
  ctx.anotar(`guild: ${c.name} joins [${g.tag}]`);
  avisarGremio(ctx.server, g);
}

function dejarGremio(ctx) {
  const g = ctx.gremio;
  if (!g) return;
  g.miembros = g.miembros.filter((m) => m.name !== ctx.character.name);
  ctx.gremio = null;
  if (g.miembros.length === 0) social(ctx.server).gremios.delete(g.tag);
  else if (!g.miembros.some((m) => m.rank === 'lider')) g.miembros[0].rank = 'lider';
  ctx.send('guild', {});
  etiquetar(ctx, '');
  avisarGremio(ctx.server, g);
}

// ---- Friends

function listas(character) {
  character.amigos ??= [];
  character.ignorados ??= [];
  return character;
}

function fichaAmigo(server, name) {
  const t = buscar(server, name);
  if (t?.ctx) {
    const c = t.ctx.character;
    return { name: c.name, class: c.class, level: c.level, online: true, zone: t.ctx.jugador?.zona.name ?? '' };
  }
  if (t?.bot) {
    const e = t.bot;
    return { name: e.base.name, class: e.p.class, level: e.base.level, online: true, zone: t.mundo.zona.name };
  }
  const c = server.store.characterByName(name);
  return { name, class: c?.class ?? '', level: c?.level ?? 1, online: false, zone: '' };
}

function registroAmigos(ctx) {
  const c = listas(ctx.character);
  return { friends: c.amigos.map((n) => fichaAmigo(ctx.server, n)), ignored: [...c.ignorados] };
}

function hacerAmigos(ctx, otroNombre, otroCtx) {
  const c = listas(ctx.character);
  if (!c.amigos.some((n) => fold(n) === fold(otroNombre))) c.amigos.push(otroNombre);
  ctx.send('friends', registroAmigos(ctx));
  ctx.logro?.('primer_amigo');
  if (otroCtx) {
    const o = listas(otroCtx.character);
    if (!o.amigos.some((n) => fold(n) === fold(c.name))) o.amigos.push(c.name);
    otroCtx.send('friends', registroAmigos(otroCtx));
    otroCtx.logro?.('primer_amigo');
  }
  ctx.server.store.save();
}

// Everyone in the world who has this character as a friend hears that it came or went.
function avisarPresencia(ctx, online) {
  const nombre = ctx.character.name;
  for (const otro of ctx.server.inWorld.values()) {
    if (otro === ctx || !otro.character) continue;
    if (listas(otro.character).amigos.some((n) => fold(n) === fold(nombre))) {
      otro.send('friend_status', { name: nombre, online });
    }
  }
}

// ---- Achievements

function logrosDe(character) {
  character.logros ??= {};
  return character.logros;
}

function registroLogros(character) {
  const hechos = logrosDe(character);
  const list = Object.entries(LOGROS).map(([id, l]) => {
    const e = { id, cat: l.cat, name: l.name, text: l.text, goal: 1, prog: hechos[id] ? 1 : 0, done: hechos[id] ?? 0 };
    if (l.title) e.title = l.title;
    return e;
  });
  return { list, cats: CATEGORIAS.map((c) => [...c]), title: character.titulo ?? '' };
}

function conseguir(ctx, id) {
  const l = LOGROS[id];
  const hechos = logrosDe(ctx.character);
  if (!l || hechos[id]) return;
  hechos[id] = Math.floor(Date.now() / 1000);
  ctx.server.store.save();
  const rec = { name: l.name, text: l.text };
  if (l.title) rec.title = l.title;
  ctx.send('achievement', rec);
}

// ---- PvP

// A bot's flag lives in its description too, which its look is rebuilt from on every weapon change.
function ponerPvp(mundo, e, on) {
  e.p.pvp = on;
  e.base.campos.pvp = on;
  mundo.emitir(e.id, 'pvp', { id: e.id, on });
}

// ---- Zone hooks

// Each new zone: markup on the bots with --bots marcado, their chat and PvP flips.
function poblar(mundo, server) {
  const sw = new Set(server.options.bots ?? []);
  const propios = bots(server, mundo);
  if (sw.has('marcado')) {
    for (const { bot } of propios) {
      bot.base.name = MARCADO.nombre(bot.p.quien);
      bot.p.guild = MARCADO.etiqueta;
      if (bot.p.guilds) bot.p.guilds = [MARCADO.etiqueta, '[b]'];
      bot._campos();
    }
  }
  if (propios.length === 0) return;
  const g = ganchos.enganchar(mundo);
  if (sw.has('charla')) {
    g.cadaTick.push((ticks) => {
      if (ticks % CHARLA_CADA !== 0) return;
      const { bot } = propios[(ticks / CHARLA_CADA) % propios.length];
      if (!mundo.entidades.has(bot.id)) return;
      const line = { channel: 'zone', from: bot.base.name, text: sw.has('marcado') ? MARCADO.charla : CHARLA };
      for (const ctx of server.inWorld.values()) if (ctx.vista?.mundo === mundo) ctx.send('chat', line);
    });
  }
  if (sw.has('pvp')) {
    g.cadaTick.push((ticks) => {
      if (ticks % PVP_CADA !== 0) return;
      const { bot } = propios[0];
      ponerPvp(mundo, bot, !bot.base.campos.pvp);
    });
  }
}

// After a character is placed in a zone: presence on its first placement, the achievements'
// hook, and what the bot switches make the zone's first bot ask of it (unless it already has it).
function alEntrar(ctx) {
  ctx.logro = (id) => conseguir(ctx, id);
  ctx.invitaciones ??= { party: null, trade: null, guild: null, amistad: new Map() };
  if (!ctx.enMundoSocial) {
    ctx.enMundoSocial = true;
    ctx.alDejarMundo = () => salir(ctx);
    avisarPresencia(ctx, true);
    const nombre = ctx.character.name;
    const gremios = [...social(ctx.server).gremios.values()];
    ctx.gremio = gremios.find((g) => g.miembros.some((m) => m.name === nombre)) ?? null;
    if (ctx.gremio) avisarGremio(ctx.server, ctx.gremio);
  } else if (ctx.grupo) {
    // A zone change: the party frames show where the member is now.
    avisarGrupo(ctx.grupo);
  }
  const mundo = ctx.vista?.mundo;
  const sw = new Set(ctx.server.options.bots ?? []);
  if (!mundo) return;
  const jugador = ctx.jugador;
  const cuando = (s, fn) => ganchos.programar(mundo, s * TICK_HZ, () => {
    const b = bots(ctx.server, mundo)[0];
    if (ctx.jugador === jugador && b) fn(b);
  });
  if (sw.has('invitar')) {
    cuando(CUANDO.invitar, (b) => {
      if (ctx.grupo) return;
      ctx.invitaciones.party = b;
      ctx.send('party_invite', { from: b.bot.base.name });
    });
  }
  if (sw.has('comerciar')) {
    cuando(CUANDO.comerciar, (b) => {
      if (ctx.comercio) return;
      ctx.invitaciones.trade = b;
      ctx.send('trade_request', { from: b.bot.base.name });
    });
  }
  if (sw.has('amistad')) {
    cuando(CUANDO.amistad, (b) => {
      if (listas(ctx.character).amigos.some((n) => fold(n) === fold(b.bot.base.name))) return;
      ctx.invitaciones.amistad.set(fold(b.bot.base.name), b);
      ctx.send('friend_request', { from: b.bot.base.name });
    });
  }
  if (sw.has('gremio')) {
    cuando(CUANDO.gremio, (b) => {
      if (ctx.gremio) return;
      const g = gremioDeBot(ctx.server, b.bot);
      ctx.invitaciones.guild = { gremio: g };
      ctx.send('guild_invite', { from: b.bot.base.name, tag: g.tag, name: g.name });
    });
  }
}

// Out of the world: out of the party and the trade (not the guild), and the friends hear it.
function salir(ctx) {
  ctx.enMundoSocial = false;
  if (ctx.comercio) {
    const t = ctx.comercio;
    ctx.comercio = null;
    for (const l of t.lados) {
      if (!l.ctx || l.ctx === ctx) continue;
      l.ctx.comercio = null;
      l.ctx.send('trade_closed', { reason: 'cancel' });
    }
    for (const l of t.lados) if (l.bot) l.bot.comercio = null;
  }
  if (ctx.grupo) dejarGrupo({ ctx });
  // The guild keeps its members; the next entry finds it again.
  ctx.gremio = null;
  if (ctx.character) avisarPresencia(ctx, false);
}

// ---- Handlers

function handlers(h) {
  const { text, integer, flag, signedIn, FieldError } = h;
  const enMundo = (fn) => signedIn((ctx, data) => (ctx.jugador ? fn(ctx, data) : undefined));
  const yo = (ctx) => ({ ctx });

  // A target by "name": {t} or a refusal already sent.
  const objetivo = (ctx, action, name) => {
    if (fold(name.trim()) === fold(ctx.character.name)) return fallo(ctx, action, 'self', name);
    const t = buscar(ctx.server, name);
    if (!t) return fallo(ctx, action, ctx.server.store.characterByName(name.trim()) ? 'offline' : 'not_found', name);
    return t;
  };

  return {
    chat: enMundo((ctx, data) => {
      const channel = text(data, 'channel') || 'zone';
      const texto = text(data, 'text').trim().slice(0, TEXTO_MAX);
      if (texto === '') return;
      const from = ctx.character.name;
      const line = { channel, from, text: texto };
      const oye = (otro) => !listas(otro.character).ignorados.some((n) => fold(n) === fold(from));
      const a = (lista) => {
        for (const otro of lista) if (otro.character && oye(otro)) otro.send('chat', line);
      };
      const todos = [...ctx.server.inWorld.values()];
      switch (channel) {
        case 'zone':
          return a(todos.filter((o) => o.jugador?.zona === ctx.jugador.zona));
        case 'global':
          return a(todos);
        case 'party':
          if (!ctx.grupo) return fallo(ctx, 'chat', 'no_group');
          return a(ctx.grupo.miembros.filter((m) => m.ctx).map((m) => m.ctx));
        case 'guild':
          if (!ctx.gremio) return fallo(ctx, 'chat', 'no_guild');
          return a(todos.filter((o) => o.gremio === ctx.gremio));
        case 'whisper': {
          const to = text(data, 'to').trim();
          const t = to === '' ? null : buscar(ctx.server, to);
          if (!t) return fallo(ctx, 'whisper', 'offline', to);
          if (t.ctx && oye(t.ctx)) t.ctx.send('chat', line);
          ctx.send('chat', { ...line, to: t.ctx ? t.ctx.character.name : t.bot.base.name });
          // A bot answers every whisper.
          if (t.bot) {
            const marcado = (ctx.server.options.bots ?? []).includes('marcado');
            ctx.send('chat', { channel, from: t.bot.base.name, text: marcado ? MARCADO.charla : RESPUESTA });
          }
          return;
        }
        default:
          return fallo(ctx, 'chat', 'bad_channel');
      }
    }),

    party_invite: enMundo((ctx, data) => {
      const name = text(data, 'name');
      const g = ctx.grupo;
      if (g && !mismo(g.lider, yo(ctx))) return fallo(ctx, 'party', 'not_leader', name);
      if (g && g.miembros.length >= GRUPO_MAX) return fallo(ctx, 'party', 'full', name);
      const t = objetivo(ctx, 'party', name);
      if (!t) return;
      if (grupoDe(t)) return fallo(ctx, 'party', 'already_grouped', name);
      if (t.bot) return unir(yo(ctx), t);
      t.ctx.invitaciones.party = yo(ctx);
      t.ctx.send('party_invite', { from: ctx.character.name });
    }),

    party_respond: enMundo((ctx, data) => {
      const accept = flag(data, 'accept');
      const de = ctx.invitaciones.party;
      ctx.invitaciones.party = null;
      if (!de) return fallo(ctx, 'party', 'no_invite');
      if (!accept) return;
      if (de.ctx && !de.ctx.jugador) return fallo(ctx, 'party', 'gone', de.ctx.character?.name ?? '');
      if (ctx.grupo) dejarGrupo(yo(ctx));
      const lleno = unir(de, yo(ctx));
      if (lleno) fallo(ctx, 'party', lleno);
    }),

    party_leave: enMundo((ctx) => dejarGrupo(yo(ctx))),

    trade_request: enMundo((ctx, data) => {
      const name = text(data, 'name');
      if (ctx.comercio) return fallo(ctx, 'trade', 'busy', name);
      const t = objetivo(ctx, 'trade', name);
      if (!t) return;
      if (t.ctx ? t.ctx.comercio : t.bot.comercio) return fallo(ctx, 'trade', 'busy', name);
      if (t.ctx && t.ctx.jugador.zona !== ctx.jugador.zona) return fallo(ctx, 'trade', 'range', name);
      if (t.bot) return empezarComercio(yo(ctx), t);
      t.ctx.invitaciones.trade = yo(ctx);
      t.ctx.send('trade_request', { from: ctx.character.name });
    }),

    trade_respond: enMundo((ctx, data) => {
      const accept = flag(data, 'accept');
      const de = ctx.invitaciones.trade;
      ctx.invitaciones.trade = null;
      if (!de) return fallo(ctx, 'trade', 'no_invite');
      if (!accept) return de.ctx?.send('trade_closed', { reason: 'cancel' });
      if (de.ctx && !de.ctx.jugador) return fallo(ctx, 'trade', 'gone');
      if (ctx.comercio || (de.ctx ? de.ctx.comercio : de.bot.comercio)) return fallo(ctx, 'trade', 'busy');
      empezarComercio(de, yo(ctx));
    }),

    trade_offer: enMundo((ctx, data) => {
      const t = ctx.comercio;
      const items = Object.hasOwn(data, 'items') ? data.items : [];
      if (!Array.isArray(items)) throw new FieldError('items');
      const gold = integer(data, 'gold');
      if (!t) return fallo(ctx, 'trade', 'not_found');
      const lado = t.lados.find((l) => l.ctx === ctx);
      const bolsa = servicios.estado(ctx.character);
      lado.items = [...new Set(items)].filter((id) => bolsa.items.some((o) => o.id === id));
      lado.gold = Math.max(0, Math.min(gold, ctx.character.gold));
      for (const l of t.lados) {
        if (l.ctx) l.ready = false;
        l.confirmed = false;
      }
      avisarComercio(t);
    }),

    trade_ready: enMundo((ctx, data) => {
      const t = ctx.comercio;
      if (!t) return fallo(ctx, 'trade', 'not_found');
      const lado = t.lados.find((l) => l.ctx === ctx);
      lado.ready = flag(data, 'ready');
      if (!lado.ready) for (const l of t.lados) l.confirmed = false;
      avisarComercio(t);
    }),

    trade_confirm: enMundo((ctx) => {
      const t = ctx.comercio;
      if (!t) return fallo(ctx, 'trade', 'not_found');
      if (!t.lados.every((l) => l.ready)) return fallo(ctx, 'trade', 'not_ready');
      t.lados.find((l) => l.ctx === ctx).confirmed = true;
      for (const l of t.lados) if (l.bot) l.confirmed = true;
      if (t.lados.every((l) => l.confirmed)) return cerrarTrato(t);
      avisarComercio(t);
    }),

    trade_cancel: enMundo((ctx) => {
      if (ctx.comercio) cerrarComercio(ctx.comercio, 'cancel');
    }),

    guild_info: enMundo((ctx) => ctx.send('guild', registroGremio(ctx.gremio, ctx))),

    guild_create: enMundo((ctx, data) => {
      const name = text(data, 'name').trim();
      const tag = text(data, 'tag').trim().toUpperCase();
      if (ctx.gremio) return fallo(ctx, 'guild', 'already_in_guild');
      if ([...name].length < 3 || [...name].length > 24) return fallo(ctx, 'guild', 'bad_name', name);
      if (!ETIQUETA.test(tag)) return fallo(ctx, 'guild', 'bad_tag', tag);
      const gremios = social(ctx.server).gremios;
      if (gremios.has(tag) || [...gremios.values()].some((g) => fold(g.name) === fold(name))) {
        return fallo(ctx, 'guild', 'taken', name);
      }
      if (ctx.character.gold < COSTE_GREMIO) return fallo(ctx, 'guild', 'gold');
      ctx.character.gold -= COSTE_GREMIO;
      ctx.server.store.save();
      const g = { name, tag, created: Math.floor(Date.now() / 1000), motd: '', miembros: [] };
      gremios.set(tag, g);
      entrarEnGremio(ctx, g, 'lider');
    }),

    guild_invite: enMundo((ctx, data) => {
      const name = text(data, 'name');
      const g = ctx.gremio;
      if (!g) return fallo(ctx, 'guild', 'not_allowed', name);
      const rank = g.miembros.find((m) => m.name === ctx.character.name)?.rank;
      if (rank !== 'lider' && rank !== 'oficial') return fallo(ctx, 'guild', 'not_allowed', name);
      const t = objetivo(ctx, 'guild', name);
      if (!t) return;
      if (t.ctx ? t.ctx.gremio : t.bot.p.guild) return fallo(ctx, 'guild', 'already_in_guild', name);
      if (t.bot) {
        // A bot joins at once and wears the tag.
        g.miembros.push({ name: t.bot.base.name, class: t.bot.p.class, level: t.bot.base.level, rank: 'miembro',
          online: () => true });
        t.bot.p.guild = g.tag;
        t.bot._campos();
        return avisarGremio(ctx.server, g);
      }
      t.ctx.invitaciones.guild = { gremio: g };
      t.ctx.send('guild_invite', { from: ctx.character.name, tag: g.tag, name: g.name });
    }),

    guild_respond: enMundo((ctx, data) => {
      const accept = flag(data, 'accept');
      const inv = ctx.invitaciones.guild;
      ctx.invitaciones.guild = null;
      if (!inv) return fallo(ctx, 'guild', 'no_invite');
      if (!accept) return;
      if (ctx.gremio) return fallo(ctx, 'guild', 'already_in_guild');
      entrarEnGremio(ctx, inv.gremio);
    }),

    guild_leave: enMundo((ctx) => dejarGremio(ctx)),

    friends_get: enMundo((ctx) => ctx.send('friends', registroAmigos(ctx))),

    friend_add: enMundo((ctx, data) => {
      const name = text(data, 'name').trim();
      const c = listas(ctx.character);
      if (c.amigos.some((n) => fold(n) === fold(name))) return fallo(ctx, 'friend', 'already', name);
      const t = objetivo(ctx, 'friend', name);
      if (!t) return;
      if (t.bot) return hacerAmigos(ctx, t.bot.base.name, null);
      const pendientes = t.ctx.invitaciones.amistad;
      if (pendientes.has(fold(ctx.character.name))) return fallo(ctx, 'friend', 'pending', name);
      pendientes.set(fold(ctx.character.name), yo(ctx));
      t.ctx.send('friend_request', { from: ctx.character.name });
    }),

    friend_respond: enMundo((ctx, data) => {
      const name = text(data, 'name');
      const accept = flag(data, 'accept');
      const de = ctx.invitaciones.amistad.get(fold(name.trim()));
      if (!de) return fallo(ctx, 'friend', 'no_invite', name);
      ctx.invitaciones.amistad.delete(fold(name.trim()));
      if (!accept) return;
      hacerAmigos(ctx, nombreDe(de), de.ctx?.jugador ? de.ctx : null);
    }),

    friend_remove: enMundo((ctx, data) => {
      const name = text(data, 'name');
      const c = listas(ctx.character);
      c.amigos = c.amigos.filter((n) => fold(n) !== fold(name.trim()));
      ctx.server.store.save();
      ctx.send('friends', registroAmigos(ctx));
    }),

    ignore_add: enMundo((ctx, data) => {
      const name = text(data, 'name').trim();
      const c = listas(ctx.character);
      if (name === '' || fold(name) === fold(c.name)) return fallo(ctx, 'ignore', 'self', name);
      if (!c.ignorados.some((n) => fold(n) === fold(name))) c.ignorados.push(name);
      ctx.server.store.save();
      ctx.send('friends', registroAmigos(ctx));
    }),

    ignore_remove: enMundo((ctx, data) => {
      const name = text(data, 'name');
      const c = listas(ctx.character);
      c.ignorados = c.ignorados.filter((n) => fold(n) !== fold(name.trim()));
      ctx.server.store.save();
      ctx.send('friends', registroAmigos(ctx));
    }),

    // Anywhere, not only at the arena master: this server has none.
    pvp_set: enMundo((ctx, data) => {
      const on = flag(data, 'on');
      const eid = ctx.jugador.eid;
      const e = ctx.vista?.mundo.entidades.get(eid);
      if (e) e.base.campos.pvp = on;
      ctx.send('pvp', { id: eid, on });
      ctx.jugador.difundir('pvp', { id: eid, on });
    }),

    achievements_get: enMundo((ctx) => ctx.send('achievements', registroLogros(ctx.character))),

    title_set: enMundo((ctx, data) => {
      const id = text(data, 'id');
      const l = Object.hasOwn(LOGROS, id) ? LOGROS[id] : null;
      if (id !== '' && (!l?.title || !logrosDe(ctx.character)[id])) return fallo(ctx, 'title', 'locked');
      ctx.character.titulo = id;
      ctx.server.store.save();
      ctx.apariencia = { ...(ctx.apariencia ?? { guild: '' }), title: l?.title ?? '' };
      const e = ctx.vista?.mundo.entidades.get(ctx.jugador.eid);
      if (e) e.base.campos.title = ctx.apariencia.title;
      const rec = { id: ctx.jugador.eid, equip: structuredClone(ctx.character.equip), hp_max: e?.hpMax ?? 100,
        title: ctx.apariencia.title, guild: ctx.apariencia.guild };
      ctx.send('appearance', rec);
      ctx.jugador.difundir('appearance', rec);
      ctx.send('achievements', registroLogros(ctx.character));
    }),
  };
}

module.exports = { handlers, poblar, alEntrar, LOGROS, MARCADO, CUANDO, BOT_SWITCHES: ['invitar', 'comerciar',
  'amistad', 'gremio', 'charla', 'pvp', 'marcado'] };
