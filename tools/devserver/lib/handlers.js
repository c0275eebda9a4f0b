'use strict';
// The event table: handlers[eventName] = (ctx, data) => ..., one small function per client event.
// ctx is the connection (see server.js): ctx.send(event, data), ctx.account, ctx.character,
// ctx.server (store, options, who is in the world). A handler may be async; the server runs one
// connection's messages one after another, in arrival order.

const auth = require('./auth');
const content = require('./content');
const { isMap } = require('./codec');
const { fold } = require('./store');
const zone = require('./zone');
const movimiento = require('./movimiento');
const { Terreno } = require('./terreno');
const { Jugador, INPUT_HZ } = require('./jugador');
const { Mundo } = require('./entidades');
const { Luchador } = require('./luchador');
const { Vista } = require('./vista');
const viaje = require('./viaje');
const servicios = require('./servicios');
const social = require('./social');

// Each zone's ground, read once: the walk cells the client predicts on.
const grounds = new Map();
function groundOf(ctx, zona) {
  const warn = (msg) => (ctx.server.options.print ?? console.log)(`[devserver] warning: ${msg}`);
  if (!grounds.has(zona.zone)) grounds.set(zona.zone, Terreno.cargar(zona.terrain, zona.size, warn));
  return grounds.get(zona.zone);
}

// Each zone's entities, one per server, made when a character first enters the zone.
function mundoOf(ctx, zona) {
  const mundos = ctx.server.mundos;
  if (!mundos.has(zona.zone)) {
    const warn = (msg) => (ctx.server.options.print ?? console.log)(`[devserver] warning: ${msg}`);
    const semilla = Object.keys(zone.ZONES).indexOf(zona.zone) + 1;
    const o = ctx.server.options;
    const reglas = { debiles: o.weakCreatures, letales: o.deadlyCreatures };
    const mundo = new Mundo(zona, groundOf(ctx, zona), { semilla, warn, reglas });
    servicios.poblar(mundo, ctx.server);
    social.poblar(mundo, ctx.server);
    mundos.set(zona.zone, mundo);
  }
  return mundos.get(zona.zone);
}

function zoneOf(ctx) {
  return zone.ZONES[ctx.server.options.zone] ?? zone.HUB;
}

// Places the entered character in `zona` at [x, z] (its spawn when null) under the connection's
// current epoch: the zone record, the bag and the waystones, then the zone's entities around it.
function colocar(ctx, zona, pos = null) {
  const character = ctx.character;
  const options = ctx.server.options;
  const suelo = groundOf(ctx, zona);
  const [x, z] = pos ?? [zona.spawn[0], zona.spawn[2]];
  const skills = content.skillsOf(character.class);
  const bar = content.barOf(character.class);
  const conocidas = new Set(character.piedras ?? []);
  const cercanias = new viaje.Cercanias({
    zona,
    conocidas,
    send: ctx.send,
    descubrir: () => {
      character.piedras = [...conocidas];
      ctx.server.store.save();
    },
  });
  const jugador = new Jugador({
    eid: zone.entityIdOf(character),
    epoch: ctx.epoch,
    zona,
    suelo,
    skills,
    bar,
    pos: [x, z],
    inyecciones: options.inject,
    send: ctx.send,
    descartar: ctx.descartar,
    anotar: ctx.anotar,
    alMoverse: (px, pz) => cercanias.repasar(px, pz),
    alSalir: () => {
      ctx.leaveWorld();
      charList(ctx);
    },
  });
  ctx.jugador = jugador;
  ctx.cercanias = cercanias;
  cercanias.empezar(x, z);
  servicios.estado(character, options);
  // The spawn goes out as the zone gives it; an arrival stands on the ground where it lands.
  const donde = pos ? [x, suelo.altura(x, z), z] : zona.spawn;
  ctx.send('enter_zone', zone.enterZoneRecord(character, ctx.epoch, zona, donde));
  // The action bar comes with the bag, as on every later change of either.
  ctx.send('inventory', servicios.inventario(ctx));
  ctx.send('waystones', cercanias.registro());
  const mundo = options.noEntities ? null : mundoOf(ctx, zona);
  jugador.luchador = new Luchador({
    eid: jugador.eid,
    character,
    jugador,
    zona,
    mundo,
    send: ctx.send,
    reglas: { autoRevive: options.autoRevive, nivelPorMuerte: options.levelPerKill },
    ahora: () => ctx.server.ticks,
    guardar: () => ctx.server.store.save(),
    anotar: ctx.anotar,
    ciudad: zone.HUB.name,
  });
  jugador.luchador.heredar(ctx.luchador);
  // The fights' bag records are whole ones too: worn items and smithing with the bag.
  const luchador = jugador.luchador;
  luchador.inventario = () => luchador._propio('inventory', servicios.inventario(ctx));
  luchador.nuevoId = () => servicios.nuevoId(servicios.estado(character));
  ctx.luchador = jugador.luchador;
  if (mundo) {
    const eid = jugador.eid;
    ctx.vista = new Vista({ mundo, send: ctx.send, fallos: options.snapshotFaults, t0: ctx.server.ahora(),
      propio: eid });
    ctx.vista.repasar(jugador.x, jugador.z);
    mundo.entrar(jugador, character);
    jugador.difundir = (event, data) => mundo.emitir(eid, event, data);
    ctx.alSalir = () => mundo.salir(eid);
    // The vitals come with the fights, on the world's next tick, after the records above.
    jugador.luchador.stats();
  }
  servicios.alEntrar(ctx, zona);
  social.alEntrar(ctx);
}

// Moves the character in the world to [x, z] of another zone: out of the old one (the others see
// it go), placed anew under a new epoch. A countdown to leave ends here, and says so after the
// new zone record, where the new world scene shows it.
function cambiarDeZona(ctx, zona, pos) {
  const saliendo = ctx.jugador?.cancelarSalida() ?? false;
  ctx.alSalir?.();
  ctx.alSalir = null;
  ctx.vista = null;
  ctx.epoch++;
  ctx.anotar(`to zone ${zona.zone} at (${pos[0].toFixed(2)}, ${pos[1].toFixed(2)})`);
  colocar(ctx, zona, pos);
  if (saliendo) ctx.send('leave_state', { state: 'cancel', reason: 'zone' });
}

// A field present with the wrong kind; the server answers `error` {"reason": "bad_field"}.
class FieldError extends Error {
  constructor(field) {
    super(`bad field ${field}`);
    this.field = field;
  }
}

const has = (data, key) => Object.hasOwn(data, key) && data[key] !== null && data[key] !== undefined;

function text(data, key) {
  if (!has(data, key)) return '';
  if (typeof data[key] !== 'string') throw new FieldError(key);
  return data[key];
}

function flag(data, key) {
  if (!has(data, key)) return false;
  if (typeof data[key] !== 'boolean') throw new FieldError(key);
  return data[key];
}

function integer(data, key) {
  if (!has(data, key)) return 0;
  if (!Number.isSafeInteger(data[key])) throw new FieldError(key);
  return data[key];
}

function map(data, key) {
  if (!has(data, key)) return {};
  if (!isMap(data[key])) throw new FieldError(key);
  return data[key];
}

// Account and character rules. The client checks nothing, so every refusal is decided here.
const USERNAME = /^[A-Za-z0-9_]{3,32}$/;
const EMAIL = /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/;
const EMAIL_MAX = 254;
const PASSWORD_MIN = 8;
const PASSWORD_MAX = 128;
// Letters, optionally two runs of them joined by one space or hyphen.
const CHARACTER_NAME = /^\p{L}+(?:[ -]\p{L}+)?$/u;
const CHARACTER_NAME_MIN = 3;
const CHARACTER_NAME_MAX = 20;

const RATE_WINDOW_MS = 60 * 1000;

// Failed sign-ins per remote address within the last minute.
function rateLimited(ctx) {
  const now = Date.now();
  const list = (ctx.server.authFailures.get(ctx.address) ?? []).filter((t) => now - t < RATE_WINDOW_MS);
  ctx.server.authFailures.set(ctx.address, list);
  return list.length >= ctx.server.options.authFailLimit;
}

function recordFailure(ctx) {
  const list = ctx.server.authFailures.get(ctx.address) ?? [];
  list.push(Date.now());
  ctx.server.authFailures.set(ctx.address, list);
}

const authError = (ctx, reason) => ctx.send('auth_error', { reason });
const charError = (ctx, reason) => ctx.send('char_error', { reason });

function signIn(ctx, account, { remember, tokenDigest }) {
  ctx.leaveWorld();
  ctx.account = account;
  ctx.tokenDigest = tokenDigest ?? null;
  const data = { account_id: account.id, username: account.username };
  if (remember) {
    const token = auth.newToken();
    ctx.tokenDigest = auth.tokenDigest(token);
    ctx.server.store.addToken(account, ctx.tokenDigest);
    data.token = token;
  }
  ctx.send('auth_ok', data);
}

function characterSummary(c) {
  return { id: c.id, name: c.name, class: c.class, level: c.level, equip: c.equip, look: { genero: c.look.genero } };
}

function charList(ctx) {
  ctx.send('char_list', {
    chars: ctx.server.store.charactersOf(ctx.account.id).map(characterSummary),
    classes: [...content.CLASSES],
    starter: structuredClone(content.STARTER),
    max: content.MAX_CHARACTERS,
  });
}

function ownCharacter(ctx, id) {
  return ctx.server.store.charactersOf(ctx.account.id).find((c) => c.id === id) ?? null;
}

function validCharacterName(name) {
  const length = [...name].length;
  return length >= CHARACTER_NAME_MIN && length <= CHARACTER_NAME_MAX && CHARACTER_NAME.test(name);
}

// Wraps a handler that needs a signed-in account.
function signedIn(handler) {
  return (ctx, data) =>
    ctx.account ? handler(ctx, data) : ctx.send('error', { reason: 'not_signed_in', event: ctx.event });
}

const handlers = {
  heartbeat() {
    // Liveness is tracked for every message in server.js; nothing to answer.
  },

  async register(ctx, data) {
    const username = text(data, 'username').trim();
    const password = text(data, 'password');
    const email = text(data, 'email').trim();
    const terms = flag(data, 'terms');
    const remember = flag(data, 'remember');
    const store = ctx.server.store;

    if (rateLimited(ctx)) return authError(ctx, 'rate_limited');
    if (!USERNAME.test(username)) return authError(ctx, 'bad_username');
    if (email.length > EMAIL_MAX || !EMAIL.test(email)) return authError(ctx, 'bad_email');
    const length = [...password].length;
    if (length < PASSWORD_MIN) return authError(ctx, 'weak_password');
    if (length > PASSWORD_MAX) return authError(ctx, 'long_password');
    if (!terms) return authError(ctx, 'terms_required');
    if (store.accountByName(username)) return authError(ctx, 'taken');
    if (store.accountByEmail(email)) return authError(ctx, 'email_taken');

    const passwordRecord = await auth.hashPassword(password);
    // Another connection may have taken the name while the hash was computed.
    if (store.accountByName(username)) return authError(ctx, 'taken');
    if (store.accountByEmail(email)) return authError(ctx, 'email_taken');
    const account = store.addAccount({ username, email, password: passwordRecord });
    signIn(ctx, account, { remember });
  },

  async login(ctx, data) {
    const username = text(data, 'username').trim();
    const password = text(data, 'password');
    const remember = flag(data, 'remember');

    if (rateLimited(ctx)) return authError(ctx, 'rate_limited');
    const account = username === '' ? null : ctx.server.store.accountByName(username);
    const ok = account !== null && (await auth.verifyPassword(password, account.password));
    if (!ok) {
      recordFailure(ctx);
      return authError(ctx, 'bad_credentials');
    }
    if (account.banned) return authError(ctx, 'banned');
    signIn(ctx, account, { remember });
  },

  login_token(ctx, data) {
    const token = text(data, 'token');
    if (rateLimited(ctx)) return authError(ctx, 'rate_limited');
    const digest = auth.tokenDigest(token);
    const account = token === '' ? null : ctx.server.store.accountByToken(digest);
    if (!account) {
      recordFailure(ctx);
      return authError(ctx, 'bad_token');
    }
    if (account.banned) return authError(ctx, 'banned');
    // The stored token stays valid; auth_ok without "token" leaves the client's copy in place.
    signIn(ctx, account, { remember: false, tokenDigest: digest });
  },

  logout(ctx) {
    // Signing out ends the remembered session too: the client forgets its token, and so do we.
    if (ctx.tokenDigest) ctx.server.store.revokeToken(ctx.tokenDigest);
    ctx.leaveWorld();
    ctx.account = null;
    ctx.tokenDigest = null;
  },

  char_list: signedIn((ctx) => {
    ctx.leaveWorld();
    charList(ctx);
  }),

  char_create: signedIn((ctx, data) => {
    const name = text(data, 'name').trim().normalize('NFC');
    const klass = text(data, 'class');
    const look = map(data, 'look');
    const genero = has(look, 'genero') ? integer(look, 'genero') : 0;
    const store = ctx.server.store;

    if (store.charactersOf(ctx.account.id).length >= content.MAX_CHARACTERS) return charError(ctx, 'too_many');
    if (!validCharacterName(name)) return charError(ctx, 'bad_name');
    if (!content.CLASSES.includes(klass)) return charError(ctx, 'bad_class');
    if (store.characterByName(name)) return charError(ctx, 'name_taken');

    store.addCharacter({
      account: ctx.account.id,
      name,
      class: klass,
      level: 1,
      xp: 0,
      gold: 0,
      look: { genero: genero === 1 ? 1 : 0 },
      equip: structuredClone(content.STARTER[klass]),
      items: content.starterItems(),
    });
    charList(ctx);
  }),

  char_delete: signedIn((ctx, data) => {
    const id = integer(data, 'id');
    const name = text(data, 'name');
    const character = ownCharacter(ctx, id);
    // The name, when given, must match too: a stale list must not delete the wrong character.
    if (!character || (name !== '' && fold(name) !== fold(character.name))) return charError(ctx, 'not_found');
    if (ctx.server.inWorld.has(character.id)) return charError(ctx, 'busy');
    ctx.server.store.deleteCharacter(character.id);
    charList(ctx);
  }),

  char_enter: signedIn((ctx, data) => {
    const id = integer(data, 'id');
    const character = ownCharacter(ctx, id);
    if (!character) return charError(ctx, 'not_found');
    if (ctx.character || ctx.server.inWorld.has(character.id)) return charError(ctx, 'busy');
    ctx.enterWorld(character);
    colocar(ctx, zoneOf(ctx));
  }),

  // One fixed tick of the player's movement, queued for the server's tick (lib/jugador.js), which
  // applies it with the client's own step and acknowledges it. Wrong kinds, NaN and infinities are
  // bad fields; inputs of an earlier placement (epoch), repeated or far ahead are dropped there.
  input: signedIn((ctx, data) => {
    if (!ctx.jugador) return;
    const seq = integer(data, 'seq');
    const epoch = integer(data, 'ep');
    const mv = has(data, 'mv') ? data.mv : [0, 0];
    if (!Array.isArray(mv) || mv.length !== 2 || !mv.every(Number.isFinite)) throw new FieldError('mv');
    const dt = has(data, 'dt') ? data.dt : 0;
    if (!Number.isFinite(dt)) throw new FieldError('dt');
    ctx.jugador.recibirInput(seq, epoch, mv, dt);
  }),

  // A skill from the action bar, judged in the input order; a point that is not two numbers is
  // refused with "bad_point" rather than as a bad field, so the client can undo its cooldown.
  cast: signedIn((ctx, data) => {
    if (!ctx.jugador) return;
    const slot = text(data, 'slot');
    const target = integer(data, 'target');
    ctx.jugador.recibirCast(slot, target, has(data, 'point') ? data.point : null);
  }),

  // Leaving the world waits out a countdown of the player's own time (--leave-seconds; 0 leaves at
  // once), which the player may cancel; the server's tick ends it with char_list.
  char_leave: signedIn((ctx, data) => {
    const cancel = flag(data, 'cancel');
    const jugador = ctx.jugador;
    if (!ctx.character) return;
    if (cancel) {
      if (jugador?.cancelarSalida()) ctx.send('leave_state', { state: 'cancel', reason: 'player' });
      return;
    }
    const seconds = ctx.server.options.leaveSeconds;
    if (!jugador || seconds === 0) {
      ctx.leaveWorld();
      return charList(ctx);
    }
    if (jugador.saliendo) return;
    jugador.empezarSalida(Math.round(seconds * INPUT_HZ));
    ctx.send('leave_state', { state: 'wait', seconds });
  }),

  // Crossing a portal of this zone that the player stands at.
  portal_enter: signedIn((ctx, data) => {
    const to = text(data, 'to');
    const jugador = ctx.jugador;
    if (!jugador) return;
    if (jugador.muerto) return ctx.send('item_fail', { action: 'portal', reason: 'dead' });
    const { portal, reason } = viaje.cruce(jugador.zona, jugador.x, jugador.z, to);
    const destino = portal ? zone.ZONES[portal.to] : null;
    if (!destino) return ctx.send('item_fail', { action: 'portal', reason: reason ?? 'closed' });
    cambiarDeZona(ctx, destino, viaje.llegadaPorPortal(destino, jugador.zona.zone, groundOf(ctx, destino)));
  }),

  // Taking a loot box or a gold pile within reach; refusals are item_fail {"action": "pickup"}.
  pickup: signedIn((ctx, data) => {
    const id = integer(data, 'id');
    if (!ctx.luchador) return;
    const reason = ctx.luchador.recoger(id);
    if (reason !== '') ctx.send('item_fail', { action: 'pickup', reason });
  }),

  // The health potion of the bag, on its own cooldown.
  potion: signedIn((ctx) => {
    if (!ctx.luchador) return;
    const reason = ctx.luchador.beber();
    if (reason !== '') ctx.send('item_fail', { action: 'potion', reason });
  }),

  // Back from death: "here" for gold at most once an hour, "city" at the town's spawn for free.
  revive: signedIn((ctx, data) => {
    const mode = text(data, 'mode');
    const luchador = ctx.luchador;
    if (!luchador) return;
    const reason = luchador.pedirRevivir(mode);
    if (reason !== '') return ctx.send('item_fail', { action: 'revive', reason });
    if (mode !== 'city') return;
    if (ctx.jugador.zona === zone.HUB) {
      ctx.jugador.teleportar(zone.HUB.spawn[0], zone.HUB.spawn[2]);
      return ctx.send('stats', luchador.registro());
    }
    cambiarDeZona(ctx, zone.HUB, [zone.HUB.spawn[0], zone.HUB.spawn[2]]);
  }),

  // A journey to a discovered waystone: a teleport within the zone, a zone change to another.
  travel: signedIn((ctx, data) => {
    const id = text(data, 'id');
    const jugador = ctx.jugador;
    if (!jugador) return;
    const fail = (reason) => ctx.send('item_fail', { action: 'travel', reason });
    if (jugador.muerto) return fail('dead');
    const hallada = viaje.piedra(id);
    if (!hallada || !ctx.cercanias.conocidas.has(id)) return fail('unknown');
    if (ctx.cercanias.at === id) return fail('here');
    const pos = viaje.llegadaAPiedra(hallada.zona, hallada.piedra, groundOf(ctx, hallada.zona));
    if (hallada.zona !== jugador.zona) return cambiarDeZona(ctx, hallada.zona, pos);
    jugador.teleportar(pos[0], pos[1]);
    ctx.cercanias.repasar(jugador.x, jugador.z);
  }),
};

// The NPC services and social play, each in its own module.
const campos = { FieldError, text, flag, integer, map, signedIn };
Object.assign(handlers, servicios.handlers(campos), social.handlers(campos));

module.exports = { handlers, FieldError, USERNAME, PASSWORD_MIN, PASSWORD_MAX };
