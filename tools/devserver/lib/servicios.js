'use strict';
// The NPC services of the development server and the player's belongings: the bag and the worn
// items, the bank, quests (a kill quest fed by the zone's fights), the merchant, the smith, the
// group board, the waystone dialog and gathering; and the notices they give. Every refusal is an
// `item_fail` {action, reason}. What a character owns is kept with it in the accounts file.

const content = require('./content');
const objetos = require('./objetos');
const { real } = require('./codec');
const { Entidad, caminableCerca } = require('./entidades');
const ganchos = require('./ganchos');

const TICK_HZ = 60;
// Reach of a service on the ground plane: the client talks from 3.5 m and closes its windows
// beyond 8 m.
const ALCANCE_NPC = 6;
// The client gathers from 2 m.
const ALCANCE_NODO = 4;
const RECOLECTA_S = 3;
// A gathered node gives nothing for a while.
const NODO_AGOTADO_S = 20;
const NODO_DA = Object.freeze({ chatarra: 'chatarra_oxidada', hierro: 'mena_hierro', veta: 'mena_hierro' });
const XP_POR_TIRADA = 10;
const XP_NIVEL = 50; // smithing experience a level needs, times the level
const COSTE_TIRADA = 20;
const PASIVAS = Object.freeze(['refinado', 'ojo', 'economia', 'favor']);

// A banker for the town, which the zone list of lib/entidades.js does not have.
const BANQUERO = Object.freeze({ zone: 'ciudad', key: 'banquero', name: 'Banquero', model: 'kp_explorador',
  at: [-14, 6] });

const clon = (v) => structuredClone(v);
const bases = () => content.catalog().bases;

// The character's belongings, made on first use with the class weapon worn; with --kit (options
// given) once the goods of objetos.mochilaInicial and some gold too. The bag itself is the
// character's `items`, which the fights fill with loot; `items` here reads and writes it.
function estado(character, options = {}) {
  if (!Array.isArray(character.items)) character.items = [];
  let b = character.bolsa;
  const nueva = !b;
  if (nueva) {
    b = { equip: {}, banco: [], misiones: {}, hechas: [],
      herreria: { level: 1, xp: 0, points: 0, passives: {}, tiradas: 0 } };
    character.bolsa = b;
  }
  if (!Object.getOwnPropertyDescriptor(b, 'items')?.get) {
    Object.defineProperty(b, 'items', { get: () => character.items, set: (v) => (character.items = v),
      enumerable: false, configurable: true });
  }
  if (nueva) {
    const arma = objetos.ARMA_INICIAL[character.class];
    if (arma) b.equip.arma = { id: nuevoId(b), base: arma, rareza: 0, nivel: 1, stats: { danio: 8 } };
  }
  if (options.kit && !b.kit) {
    b.kit = true;
    for (const o of objetos.mochilaInicial(character.class)) anadir(b, o, o.n ?? 1);
    character.gold = Math.max(character.gold ?? 0, objetos.ORO_INICIAL);
  }
  return b;
}

// Ids are unique among the bag, the worn items and the bank.
function nuevoId(b) {
  const todos = [...b.items, ...Object.values(b.equip), ...b.banco];
  return todos.reduce((m, o) => Math.max(m, o.id ?? 0), 0) + 1;
}

function celdaLibre(b) {
  const usadas = new Set(b.items.map((o) => o.pos));
  for (let pos = 0; pos < objetos.MOCHILA_MAX; pos++) if (!usadas.has(pos)) return pos;
  return -1;
}

function contar(b, base) {
  return b.items.filter((o) => o.base === base).reduce((n, o) => n + (o.n ?? 1), 0);
}

// Adds n of a base (or one whole item record) to the bag: stacks merge; false when it is full.
function anadir(b, cosa, n = 1) {
  const base = typeof cosa === 'string' ? cosa : cosa.base;
  if (bases()[base]?.apilable) {
    const pila = b.items.find((o) => o.base === base);
    if (pila) {
      pila.n = (pila.n ?? 1) + n;
      return true;
    }
  }
  const pos = celdaLibre(b);
  if (pos < 0) return false;
  const o = typeof cosa === 'string' ? { base, n } : { ...clon(cosa) };
  if (!bases()[base]?.apilable) delete o.n;
  o.id = nuevoId(b);
  o.pos = pos;
  delete o.price;
  b.items.push(o);
  return true;
}

function gastar(b, base, n) {
  for (const o of b.items.filter((x) => x.base === base)) {
    const toma = Math.min(n, o.n ?? 1);
    o.n = (o.n ?? 1) - toma;
    n -= toma;
  }
  b.items = b.items.filter((o) => o.base !== base || o.n > 0);
}

function herreria(b, npc = 0) {
  const h = b.herreria;
  return {
    npc,
    level: h.level,
    xp: h.xp,
    xp_next: XP_NIVEL * h.level,
    points: h.points,
    roll_cost: COSTE_TIRADA,
    chances: [[real(0.5), real(0.25), real(0.1), real(0.02)]],
    upgrade_refined: 3,
    upgrade_essences: [1, 1, 1, 1],
    passives: { ...h.passives },
  };
}

function inventario(ctx) {
  const b = estado(ctx.character);
  return {
    bar: ctx.jugador?.bar ?? content.barOf(ctx.character.class),
    items: clon(b.items),
    equip: clon(b.equip),
    max: objetos.MOCHILA_MAX,
    level: ctx.character.level,
    smith: herreria(b),
  };
}

function registroBanco(b, npc) {
  return { npc, items: b.banco.map((o) => { const c = clon(o); delete c.pos; return c; }), max: objetos.BANCO_MAX,
    page: objetos.BANCO_MAX, pages: 1, cost: 0, rows: 0, max_rows: 0 };
}

// Quests: the entry as the dialog and the tracker read it.
function entrada(m, propia) {
  const e = { id: m.id, nombre: m.nombre, texto: m.texto, respuesta: m.respuesta, objetivo: { ...m.objetivo },
    progreso: propia?.progreso ?? 0, estado: propia?.estado ?? 'disponible', recompensa: { ...m.recompensa },
    diaria: m.diaria ?? false, historia: false };
  return e;
}

function ofertas(b) {
  return objetos.MISIONES.filter((m) => !b.misiones[m.id] && (m.diaria || !b.hechas.includes(m.id)));
}

// Marks over the quest givers in the player's zone: "?" for a quest to hand in, "!" for one on offer.
function marcas(ctx, b) {
  const marks = {};
  const mundo = ctx.vista?.mundo;
  if (!mundo) return marks;
  const lista = Object.values(b.misiones).some((p) => p.estado === 'lista');
  const marca = lista ? '?' : ofertas(b).length > 0 ? '!' : '';
  if (marca === '') return marks;
  for (const e of mundo.entidades.values()) {
    if (e.kind === 'npc' && e.base.campos?.role === 'misiones') marks[String(e.id)] = marca;
  }
  return marks;
}

function registroMisiones(ctx) {
  const b = estado(ctx.character);
  const active = objetos.MISIONES.filter((m) => b.misiones[m.id]).map((m) => entrada(m, b.misiones[m.id]));
  return { active, marks: marcas(ctx, b) };
}

// The notice record: a template with its values, or a plain text; both are Spanish source texts.
function aviso(ctx, level, texto, args) {
  ctx.send('notice', args ? { level, tpl: texto, args } : { level, text: texto });
}

function guardar(ctx) {
  ctx.server.store.save();
}

// The NPC with entity id `id` in the player's view of the zone, within reach: {e} or {reason}.
function npcCerca(ctx, id) {
  const mundo = ctx.vista?.mundo;
  const e = mundo?.entidades.get(id);
  if (!e || e.kind !== 'npc') return { reason: 'gone' };
  if (Math.hypot(e.x - ctx.jugador.x, e.z - ctx.jugador.z) > ALCANCE_NPC) return { reason: 'range' };
  return { e };
}

// The nearest NPC of a role within reach, or null.
function servicioCerca(ctx, role) {
  const mundo = ctx.vista?.mundo;
  if (!mundo || !ctx.jugador) return null;
  let mejor = null;
  let d0 = ALCANCE_NPC;
  for (const e of mundo.entidades.values()) {
    if (e.kind !== 'npc' || e.base.campos?.role !== role) continue;
    const d = Math.hypot(e.x - ctx.jugador.x, e.z - ctx.jugador.z);
    if (d <= d0) [mejor, d0] = [e, d];
  }
  return mejor;
}

// The service NPC that a request names by "npc" (or, when it names none, the nearest of the role).
function servicio(ctx, npc, role) {
  if (npc === 0) return servicioCerca(ctx, role);
  const { e } = npcCerca(ctx, npc);
  return e && e.base.campos?.role === role ? e : null;
}

// Worn visuals follow the equipment: the character's own record and what others see.
function vestir(ctx) {
  const b = estado(ctx.character);
  const visual = {};
  for (const [slot, o] of Object.entries(b.equip)) {
    const v = bases()[o.base]?.visual ?? '';
    if (v !== '') visual[slot] = [v, o.rareza ?? 0];
  }
  ctx.character.equip = visual;
  const ap = ctx.apariencia ?? { title: '', guild: '' };
  const e = ctx.vista?.mundo.entidades.get(ctx.jugador?.eid);
  const hpMax = e?.hpMax ?? 100;
  if (e) Object.assign(e.base.campos, { equip: clon(visual), title: ap.title, guild: ap.guild });
  const rec = { id: ctx.jugador.eid, equip: clon(visual), hp_max: hpMax, title: ap.title, guild: ap.guild };
  ctx.send('appearance', rec);
  ctx.jugador.difundir('appearance', rec);
}

// Each new zone: the town's banker, and the kill feed of the quests (a creature's last hit).
function poblar(mundo, server) {
  if (mundo.zona.zone === BANQUERO.zone && mundo.entidades.size > 0) {
    const [x, z] = caminableCerca(mundo.suelo, BANQUERO.at[0], BANQUERO.at[1]);
    const campos = { role: 'banco', key: BANQUERO.key, model: BANQUERO.model, anim: 'reposo' };
    const id = ++mundo.ultimoId;
    mundo.entidades.set(id, new Entidad(id, 'npc', x, z, { name: BANQUERO.name, level: 1, hp: 1, campos }));
  }
  ganchos.enganchar(mundo).oyentes.push((id, event, data) => {
    if (event !== 'damage' || data.hp !== 0 || data.immune || mundo.entidades.get(id)?.kind !== 'mob') return;
    for (const ctx of server.inWorld.values()) {
      if (ctx.jugador?.eid === data.by && ctx.vista?.mundo === mundo) cazado(ctx, mundo.entidades.get(id));
    }
  });
}

function cazado(ctx, presa) {
  const b = estado(ctx.character);
  const kind = presa?.base.campos?.model ?? '';
  let cambio = false;
  for (const m of objetos.MISIONES) {
    const p = b.misiones[m.id];
    if (!p || p.estado === 'lista' || (m.presa !== null && m.presa !== kind)) continue;
    p.progreso++;
    cambio = true;
    if (p.progreso >= m.objetivo.n) {
      p.estado = 'lista';
      aviso(ctx, 'quest', 'Misión lista para entregar: {nombre}', { nombre: m.nombre });
    }
  }
  if (!cambio) return;
  guardar(ctx);
  ctx.send('quests', registroMisiones(ctx));
}

// On the world tick after a placement in a zone with entities (so that the zone's own records
// come first, as a countdown's cancel does): the quests with their NPC marks and the entry
// notices. A zone without entities has no quest givers and gets neither.
function alEntrar(ctx, zona) {
  const mundo = ctx.vista?.mundo;
  if (!mundo) return;
  const jugador = ctx.jugador;
  ganchos.programar(mundo, 1, () => {
    if (ctx.jugador !== jugador) return;
    ctx.send('quests', registroMisiones(ctx));
    if (zona.kind === 'ciudad' && !ctx.seraHablo) {
      ctx.seraHablo = true;
      aviso(ctx, 'sera', 'Habla con la capitana de la guardia: tiene trabajo para ti.');
    }
    aviso(ctx, 'info', 'Has llegado a {zona}.', { zona: zona.name });
  });
}

function dialogo(ctx, e) {
  const b = estado(ctx.character);
  const role = e.base.campos?.role ?? '';
  const base = { id: e.id, name: e.base.name ?? '', role };
  switch (role) {
    case 'misiones':
      return { ...base, text: 'Hay trabajo de sobra fuera de las murallas.',
        offer: ofertas(b).map((m) => entrada(m)),
        active: objetos.MISIONES.filter((m) => b.misiones[m.id]?.estado === 'activa')
          .map((m) => entrada(m, b.misiones[m.id])),
        turn_in: objetos.MISIONES.filter((m) => b.misiones[m.id]?.estado === 'lista')
          .map((m) => entrada(m, b.misiones[m.id])) };
    case 'comerciante':
      return { ...base, text: 'Mira lo que tengo. Todo de primera.', shop: clon(objetos.TIENDA) };
    case 'herrero':
      return { id: e.id, forge: herreria(b, e.id) };
    case 'banco':
      return { id: e.id, bank: registroBanco(b, e.id) };
    case 'tablon':
      return { id: e.id, board: { size: 5, max_level: 30, random: ['cripta'], dungeons: clon(objetos.MAZMORRAS),
        group: ctx.grupo?.miembros.length ?? 1, leader: !ctx.grupo || ctx.grupo.lider.ctx === ctx } };
    case 'piedra':
      return { id: e.id, waystone: ctx.cercanias.registro() };
    default:
      return base;
  }
}

// The handlers of this module, merged into lib/handlers.js's table; `h` gives its field readers.
function handlers(h) {
  const { text, integer, signedIn } = h;
  const enMundo = (fn) => signedIn((ctx, data) => (ctx.jugador ? fn(ctx, data) : undefined));
  const fallo = (ctx, action, reason) => ctx.send('item_fail', { action, reason });
  // The bag, and the vitals with the gold (the fights' stats record) when there are fights.
  const aviseBolsa = (ctx) => {
    guardar(ctx);
    ctx.send('inventory', inventario(ctx));
    ctx.jugador.luchador?.stats();
  };

  return {
    npc_talk: enMundo((ctx, data) => {
      const { e, reason } = npcCerca(ctx, integer(data, 'id'));
      if (!e) return fallo(ctx, 'npc', reason);
      ctx.send('npc_dialog', dialogo(ctx, e));
    }),

    quest_accept: enMundo((ctx, data) => {
      const npc = integer(data, 'npc');
      const id = text(data, 'id');
      const b = estado(ctx.character);
      const giver = servicio(ctx, npc, 'misiones');
      const m = ofertas(b).find((q) => q.id === id);
      if (!giver || !m) return fallo(ctx, 'quest', 'not_available');
      b.misiones[id] = { progreso: 0, estado: 'activa' };
      guardar(ctx);
      ctx.send('quests', registroMisiones(ctx));
      aviso(ctx, 'quest', 'Nueva misión: {nombre}', { nombre: m.nombre });
    }),

    quest_turnin: enMundo((ctx, data) => {
      const id = text(data, 'id');
      const b = estado(ctx.character);
      const m = objetos.MISIONES.find((q) => q.id === id);
      if (!servicio(ctx, integer(data, 'npc'), 'misiones') || !m || !b.misiones[id]) {
        return fallo(ctx, 'quest', 'not_available');
      }
      if (b.misiones[id].estado !== 'lista') return fallo(ctx, 'quest', 'not_ready');
      const r = m.recompensa;
      const premio = { base: 'anillo_cobre', rareza: r.rareza, nivel: 5, stats: { critico: 2 } };
      if (r.rareza !== undefined && !anadir(b, premio)) return fallo(ctx, 'quest', 'full');
      delete b.misiones[id];
      if (!b.hechas.includes(id)) b.hechas.push(id);
      ctx.character.gold += r.oro ?? 0;
      ctx.character.xp += r.xp ?? 0;
      aviseBolsa(ctx);
      ctx.send('quests', registroMisiones(ctx));
      aviso(ctx, 'quest', 'Misión entregada: {nombre}', { nombre: m.nombre });
      ctx.logro?.('primera_mision');
    }),

    buy: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const id = integer(data, 'id');
      if (!servicio(ctx, integer(data, 'npc'), 'comerciante')) return fallo(ctx, 'buy', 'need_npc');
      const oferta = objetos.TIENDA.find((o) => o.id === id);
      if (!oferta) return fallo(ctx, 'buy', 'bad_item');
      if (ctx.character.gold < oferta.price) return fallo(ctx, 'buy', 'gold');
      if (!anadir(b, oferta, oferta.n ?? 1)) return fallo(ctx, 'buy', 'full');
      ctx.character.gold -= oferta.price;
      aviseBolsa(ctx);
    }),

    sell: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const id = integer(data, 'id');
      if (!servicioCerca(ctx, 'comerciante')) return fallo(ctx, 'sell', 'need_merchant');
      const o = b.items.find((x) => x.id === id);
      if (!o) return fallo(ctx, 'sell', 'bad_item');
      b.items = b.items.filter((x) => x !== o);
      ctx.character.gold += 5 * ((o.rareza ?? 0) + 1) * (o.n ?? 1);
      aviseBolsa(ctx);
    }),

    equip: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const o = b.items.find((x) => x.id === integer(data, 'id'));
      if (!o) return fallo(ctx, 'equip', 'bad_item');
      const base = bases()[o.base] ?? {};
      const ranuras = objetos.RANURAS[base.ranura] ?? [];
      const pedida = text(data, 'slot');
      if (ranuras.length === 0 || (pedida !== '' && !ranuras.includes(pedida))) return fallo(ctx, 'equip', 'bad_slot');
      if ((base.clases ?? []).length > 0 && !base.clases.includes(ctx.character.class)) {
        return fallo(ctx, 'equip', 'wrong_class');
      }
      if (Math.max(1, (o.nivel ?? 1) - 2) > ctx.character.level) return fallo(ctx, 'equip', 'level');
      const slot = pedida || ranuras.find((s) => !b.equip[s]) || ranuras[0];
      const viejo = b.equip[slot];
      b.items = b.items.filter((x) => x !== o);
      if (viejo) b.items.push({ ...viejo, pos: o.pos });
      b.equip[slot] = { ...o };
      delete b.equip[slot].pos;
      aviseBolsa(ctx);
      vestir(ctx);
    }),

    unequip: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const slot = text(data, 'slot');
      const o = Object.hasOwn(b.equip, slot) ? b.equip[slot] : null;
      if (!o) return fallo(ctx, 'unequip', 'bad_slot');
      const pedida = integer(data, 'pos');
      const libre = Object.hasOwn(data, 'pos') && pedida >= 0 && pedida < objetos.MOCHILA_MAX &&
        !b.items.some((x) => x.pos === pedida) ? pedida : celdaLibre(b);
      if (libre < 0) return fallo(ctx, 'unequip', 'full');
      delete b.equip[slot];
      b.items.push({ ...o, pos: libre });
      aviseBolsa(ctx);
      vestir(ctx);
    }),

    bank_deposit: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const banquero = servicioCerca(ctx, 'banco');
      if (!banquero) return fallo(ctx, 'bank', 'need_banker');
      const o = b.items.find((x) => x.id === integer(data, 'id'));
      if (!o) return fallo(ctx, 'bank', 'bad_item');
      if (b.banco.length >= objetos.BANCO_MAX) return fallo(ctx, 'bank', 'bank_full');
      b.items = b.items.filter((x) => x !== o);
      b.banco.push({ ...o });
      ctx.send('bank', registroBanco(b, banquero.id));
      aviseBolsa(ctx);
    }),

    bank_withdraw: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const banquero = servicioCerca(ctx, 'banco');
      if (!banquero) return fallo(ctx, 'bank', 'need_banker');
      const o = b.banco.find((x) => x.id === integer(data, 'id'));
      if (!o) return fallo(ctx, 'bank', 'bad_item');
      const pos = celdaLibre(b);
      if (pos < 0) return fallo(ctx, 'bank', 'full');
      b.banco = b.banco.filter((x) => x !== o);
      b.items.push({ ...o, pos });
      ctx.send('bank', registroBanco(b, banquero.id));
      aviseBolsa(ctx);
    }),

    // Refining turns ore into bars, with an essence now and then (every fifth roll an epic one,
    // starting with the first; every second a lesser one), and smithing experience. The world
    // scene's smoke option sends 0 rolls: that is one roll here.
    smith_refine: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const herrero = servicio(ctx, integer(data, 'npc'), 'herrero');
      if (!herrero) return fallo(ctx, 'smith', 'need_smith');
      const tiers = objetos.forja().tiers;
      const tier = integer(data, 'tier');
      if (tier < 0 || tier >= tiers.length) return fallo(ctx, 'smith', 'bad_item');
      const rolls = Math.min(50, Math.max(1, integer(data, 'rolls')));
      const [, mena, lingote] = tiers[tier];
      const coste = COSTE_TIRADA * rolls;
      if (contar(b, mena) < coste) return fallo(ctx, 'smith', 'materials');
      const [pocoComun, , epica] = objetos.forja().essences;
      const essences = {};
      const h0 = b.herreria;
      for (let n = 0; n < rolls; n++) {
        h0.tiradas++;
        const esencia = h0.tiradas % 5 === 1 ? epica : h0.tiradas % 2 === 0 ? pocoComun : null;
        if (esencia) essences[esencia] = (essences[esencia] ?? 0) + 1;
      }
      gastar(b, mena, coste);
      anadir(b, lingote, rolls);
      for (const [k, n] of Object.entries(essences)) anadir(b, k, n);
      h0.xp += XP_POR_TIRADA * rolls;
      let levelUp = 0;
      while (h0.xp >= XP_NIVEL * h0.level) {
        h0.xp -= XP_NIVEL * h0.level;
        h0.level++;
        h0.points++;
        levelUp++;
      }
      ctx.send('smith_result', { action: 'refine', smith: herreria(b, herrero.id), level_up: levelUp,
        refined: { [lingote]: rolls }, essences, spent: { [mena]: coste } });
      aviseBolsa(ctx);
    }),

    smith_upgrade: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const herrero = servicio(ctx, integer(data, 'npc'), 'herrero');
      if (!herrero) return fallo(ctx, 'smith', 'need_smith');
      const id = integer(data, 'id');
      const puesto = Object.values(b.equip).find((x) => x.id === id);
      const o = b.items.find((x) => x.id === id && !bases()[x.base]?.apilable) ?? puesto;
      if (!o) return fallo(ctx, 'smith', 'bad_item');
      const r = o.rareza ?? 0;
      if (r >= 4) return fallo(ctx, 'smith', 'max_rarity');
      const s = herreria(b);
      const lingote = objetos.forja().tiers[0][2];
      const esencia = objetos.forja().essences[r];
      if (contar(b, lingote) < s.upgrade_refined || contar(b, esencia) < s.upgrade_essences[r]) {
        return fallo(ctx, 'smith', 'materials');
      }
      gastar(b, lingote, s.upgrade_refined);
      gastar(b, esencia, s.upgrade_essences[r]);
      o.rareza = r + 1;
      ctx.send('smith_result', { action: 'upgrade', id, smith: herreria(b, herrero.id), level_up: 0,
        spent: { [lingote]: s.upgrade_refined, [esencia]: s.upgrade_essences[r] } });
      aviseBolsa(ctx);
      if (puesto) vestir(ctx);
    }),

    smith_salvage: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const herrero = servicio(ctx, integer(data, 'npc'), 'herrero');
      if (!herrero) return fallo(ctx, 'smith', 'need_smith');
      const o = b.items.find((x) => x.id === integer(data, 'id') && !bases()[x.base]?.apilable);
      if (!o) return fallo(ctx, 'smith', 'bad_item');
      const lingote = objetos.forja().tiers[0][2];
      const n = objetos.forja().salvage[Math.min(4, Math.max(0, o.rareza ?? 0))];
      b.items = b.items.filter((x) => x !== o);
      anadir(b, lingote, n);
      ctx.send('smith_result', { action: 'salvage', smith: herreria(b, herrero.id), level_up: 0,
        gave: { [lingote]: n }, spent: {} });
      aviseBolsa(ctx);
    }),

    smith_passive: enMundo((ctx, data) => {
      const b = estado(ctx.character);
      const herrero = servicio(ctx, integer(data, 'npc'), 'herrero');
      if (!herrero) return fallo(ctx, 'smith', 'need_smith');
      const key = text(data, 'key');
      if (!PASIVAS.includes(key)) return fallo(ctx, 'smith', 'bad_skill');
      if (b.herreria.points < 1) return fallo(ctx, 'smith', 'no_points');
      b.herreria.points--;
      b.herreria.passives[key] = (b.herreria.passives[key] ?? 0) + 1;
      guardar(ctx);
      ctx.send('smith_result', { action: 'passive', smith: herreria(b, herrero.id), level_up: 0 });
    }),

    // The board lists dungeons this server does not have: signing up is refused at the board
    // ("none"), and there is never a queue to leave.
    lfg_join: enMundo((ctx) => {
      if (!servicioCerca(ctx, 'tablon')) return fallo(ctx, 'lfg', 'range');
      if (ctx.grupo && ctx.grupo.lider.ctx !== ctx) return fallo(ctx, 'lfg', 'not_leader');
      fallo(ctx, 'lfg', 'none');
    }),

    lfg_leave: enMundo((ctx) => fallo(ctx, 'lfg', 'not_queued')),

    // Gathering a node takes a few seconds of world time; walking away ends it with nothing, and a
    // gathered node rests a while ("cooldown"). A second start replaces the first.
    gather: enMundo((ctx, data) => {
      const mundo = ctx.vista?.mundo;
      const nodo = mundo?.entidades.get(integer(data, 'id'));
      if (!nodo || nodo.kind !== 'node') return fallo(ctx, 'gather', 'gone');
      const jugador = ctx.jugador;
      if (Math.hypot(nodo.x - jugador.x, nodo.z - jugador.z) > ALCANCE_NODO) return fallo(ctx, 'gather', 'range');
      if ((nodo.agotadoHasta ?? 0) > mundo.ticks) return fallo(ctx, 'gather', 'cooldown');
      ganchos.cancelar(mundo, ctx.recolecta);
      const inicio = { id: jugador.eid, node: nodo.id, state: 'start', t: real(RECOLECTA_S) };
      ctx.send('gather', inicio);
      jugador.difundir('gather', inicio);
      ctx.recolecta = ganchos.programar(mundo, RECOLECTA_S * TICK_HZ, () => {
        ctx.recolecta = null;
        if (ctx.jugador !== jugador) return; // gone from the zone meanwhile
        const lejos = Math.hypot(nodo.x - jugador.x, nodo.z - jugador.z) > ALCANCE_NODO;
        const fin = { id: jugador.eid, node: nodo.id, state: lejos ? 'cancel' : 'done' };
        ctx.send('gather', fin);
        jugador.difundir('gather', fin);
        if (lejos) return;
        nodo.agotadoHasta = mundo.ticks + NODO_AGOTADO_S * TICK_HZ;
        const base = NODO_DA[nodo.base.campos?.type] ?? 'chatarra_oxidada';
        if (!anadir(estado(ctx.character), base, 2)) return fallo(ctx, 'gather', 'full');
        aviseBolsa(ctx);
        aviso(ctx, 'aviso', 'Has conseguido {objeto}', { objeto: bases()[base]?.nombre ?? base });
      });
    }),
  };
}

module.exports = { handlers, poblar, alEntrar, inventario, registroMisiones, estado, anadir, nuevoId, BANQUERO,
  ALCANCE_NPC };
