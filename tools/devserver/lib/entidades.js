'use strict';
// The server's own entities of a zone: creatures that wander on the walk grid, NPCs of every
// role, gather nodes, chests, loot and a few players driven by the server, who walk, jump and
// change their weapon. One Mundo per zone, shared by every connection in it; each connection sees
// it through its own view (lib/vista.js).
//
// Everything is seeded and stepped by the world's tick, never by the wall clock, so a test sees
// the same moves on every run.

const movimiento = require('./movimiento');
const content = require('./content');
const { real } = require('./codec');

const TICK_S = 1 / 60; // the world tick of server.js
// Entity ids of the zone's own entities; players' own ids start at zone.PLAYER_EID_BASE.
const EID_BASE = 1000;

// Snapshot row flags.
const F_MOVIENDO = 1;
const F_MUERTO = 2;

// Creature kinds the client has models for (tools/assets/README.md); `bite` is the damage of one
// bite. The drone shrugs off every hit for a moment after one lands (`immune`, seconds).
const CRIATURAS = Object.freeze({
  esqueleto: { name: 'Esqueleto', type: 'no_muerto', level: 4, hp: 120, speed: 1.6, bite: 8 },
  goblin: { name: 'Goblin', type: 'goblin', level: 3, hp: 90, speed: 2.2, bite: 6 },
  lobo: { name: 'Lobo', type: 'bestia', level: 5, hp: 110, speed: 3.0, bite: 10 },
  pilar_forja: { name: 'Pilar de la forja', type: 'constructo', level: 8, hp: 600, speed: 0, boss: true, scale: 1.3,
    bite: 18 },
  dron: { name: 'Dron', type: 'mecanico', level: 6, hp: 80, speed: 2.4, bite: 9, immune: 0.75 },
});

// NPC roles: the client picks body, plate colour and dialog by role.
const NPCS = Object.freeze({
  comerciante: { name: 'Comerciante', model: 'kp_explorador' },
  misiones: { name: 'Capitana de la guardia', model: 'kp_caballero' },
  herrero: { name: 'Herrero', model: 'guerrero_h' },
  piedra: { name: 'Piedra de paso', model: '' },
  tablon: { name: 'Tablón de grupos', model: '' },
});

const RECURSOS = Object.freeze({
  chatarra: { name: 'Montón de chatarra' },
  hierro: { name: 'Veta de hierro' },
  veta: { name: 'Veta de mineral' },
});

const COFRE = { name: 'Cofre' };
// Every so often a server player opens a chest, which is put back closed later.
const COFRE_CADA = 20 * 60; // ticks
const COFRE_REPONER = 30 * 60;
const MONEDAS = { name: 'Oro' };

// Weapons the server's players cycle through: [visual, rarity].
const ARMAS = Object.freeze({
  guardian: [['espada', 0], ['hacha', 2], ['espada', 4]],
  tirador: [['arco', 1], ['rifle', 3], ['arco', 4]],
  arcanista: [['baston', 0], ['orbe', 2], ['orbe', 4]],
  clerigo: [['cetro', 1], ['libro', 3], ['cetro', 4]],
});

// Where each zone's entities stand (x, z in metres). Proper names of players are not translated.
const POBLACION = Object.freeze({
  ciudad: {
    npcs: [
      { role: 'comerciante', key: 'comerciante_plaza', at: [-6, 4] },
      { role: 'misiones', key: 'capitana', at: [6, 4] },
      { role: 'herrero', key: 'herrero', at: [-14, -6] },
      { role: 'piedra', key: 'piedra_plaza', at: [0, 16] },
      { role: 'tablon', key: 'tablon', at: [10, 14] },
    ],
    jugadores: [
      { quien: 'Brisa', class: 'clerigo', genero: 1, level: 9, ruta: [[-10, 0], [10, 0], [10, 20], [-10, 20]] },
      { quien: 'Tomás', class: 'guardian', genero: 0, level: 7, guild: 'FORJA',
        ruta: [[-20, -10], [0, -20], [20, -10]] },
    ],
  },
  bosque: {
    criaturas: [
      { kind: 'esqueleto', at: [18, -12] },
      { kind: 'esqueleto', at: [24, -6] },
      { kind: 'goblin', at: [-16, -14] },
      { kind: 'goblin', at: [-22, -8] },
      { kind: 'lobo', at: [12, 20] },
      { kind: 'lobo', at: [18, 26] },
      { kind: 'pilar_forja', at: [-30, 30] },
      { kind: 'dron', at: [-12, 24] },
      { kind: 'esqueleto', at: [60, -60] }, // far out, to come into view on the way
    ],
    npcs: [
      { role: 'piedra', key: 'piedra_claro', at: [4, 10] },
      { role: 'comerciante', key: 'buhonero', at: [-6, 10] },
    ],
    recursos: [
      { type: 'chatarra', at: [8, -6] },
      { type: 'hierro', at: [-8, -6] },
      { type: 'veta', at: [0, -14] },
    ],
    cofres: [
      { rarity: 0, at: [-10, 4] },
      { rarity: 1, at: [-5, 5] },
      { rarity: 2, at: [0, 6] },
      { rarity: 3, at: [5, 5] },
      { rarity: 4, at: [10, 4] },
      { rarity: 2, at: [14, 0], opened: true },
    ],
    botin: [
      { at: [3, -3] }, // coins
      { at: [-3, -3], item: { base: 'espada_hierro', rareza: 1, nivel: 4, stats: { danio: 14 } } },
      { at: [6, -8], item: { base: 'yelmo_cuero', rareza: 3, nivel: 6, stats: { armadura: 9 }, set: 'vigia' } },
      { at: [-6, -9], item: { base: 'anillo_cobre', rareza: 4, nivel: 8, stats: { critico: real(2.5) } } },
      { at: [0, -5], item: { base: 'pocion_vida', n: 3 } },
    ],
    jugadores: [
      { quien: 'Alda', class: 'tirador', genero: 1, level: 11, title: 'Veterano', pvp: true,
        ruta: [[-12, -20], [12, -20], [12, 12], [-12, 12]] },
      { quien: 'Rurik', class: 'guardian', genero: 0, level: 10, guild: 'LOBOS', guilds: ['LOBOS', 'FORJA'],
        ruta: [[20, 0], [30, 14], [20, 28]] },
      { quien: 'Nerea', class: 'arcanista', genero: 1, level: 12, admin: true, ruta: [[-20, 16], [-30, 0], [-16, -4]] },
    ],
  },
  // The far field: a few creatures on the way from its portal, and its waystone.
  campos: {
    criaturas: [
      { kind: 'lobo', at: [-62, 8] },
      { kind: 'lobo', at: [-66, -6] },
      { kind: 'goblin', at: [-36, -24] },
      { kind: 'esqueleto', at: [24, 28] },
      { kind: 'dron', at: [-30, 34] },
    ],
    npcs: [{ role: 'piedra', key: 'piedra_cruce', at: [-20, 20] }],
  },
});

// Small seeded generator (mulberry32): the same zone gives the same moves on every run.
function generador(semilla) {
  let a = semilla >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The nearest walkable point to (x, z), searched ring by ring; the point itself when none is.
function caminableCerca(suelo, x, z) {
  if (suelo.caminable(x, z)) return [x, z];
  for (let r = 0.5; r <= 12; r += 0.5) {
    for (let n = 0; n < 16; n++) {
      const a = (n / 16) * 2 * Math.PI;
      const px = x + r * Math.cos(a);
      const pz = z + r * Math.sin(a);
      if (suelo.caminable(px, pz)) return [px, pz];
    }
  }
  return [x, z];
}

const grados = (rad) => {
  const g = Math.round((rad * 180) / Math.PI) % 360;
  return g < 0 ? g + 360 : g;
};

class Entidad {
  constructor(id, kind, x, z, base) {
    this.id = id;
    this.kind = kind;
    this.x = x;
    this.z = z;
    this.yaw = 0;
    this.moviendo = false;
    this.muerto = false;
    this.hp = base.hp ?? 1;
    this.hpMax = base.hp ?? 1;
    this.base = base; // kind-dependent spawn fields
  }

  // The entity_spawn record as of now.
  registro(suelo) {
    return {
      id: this.id,
      kind: this.kind,
      name: this.base.name ?? '',
      level: this.base.level ?? 1,
      hp: this.hp,
      hp_max: this.hpMax,
      pos: [real(this.x), real(suelo.altura(this.x, this.z)), real(this.z)],
      yaw: real(this.yaw),
      dead: this.muerto,
      ...this.base.campos,
    };
  }

  // One snapshot row: id, x and z in centimetres, yaw in degrees, flags, health percent.
  fila() {
    const flags = (this.moviendo ? F_MOVIENDO : 0) | (this.muerto ? F_MUERTO : 0);
    const pct = this.muerto ? 0 : Math.round((100 * this.hp) / Math.max(1, this.hpMax));
    return [this.id, Math.round(this.x * 100), Math.round(this.z * 100), grados(this.yaw), flags, pct];
  }

  tick() {}
}

// A step of `velocidad` m/s toward (tx, tz) with the client's own movement step; true when it
// moved at all.
function pasoHacia(e, suelo, tx, tz, velocidad) {
  const dx = tx - e.x;
  const dz = tz - e.z;
  const d = Math.hypot(dx, dz);
  if (d < 1e-6) return false;
  // The last step lands on the target rather than past it.
  const v = Math.min(velocidad, d / TICK_S);
  const [nx, nz] = movimiento.aplicar(e.x, e.z, dx / d, dz / d, TICK_S, v, suelo);
  const movido = nx !== e.x || nz !== e.z;
  if (movido) e.yaw = movimiento.rumbo(nx - e.x, nz - e.z, e.yaw);
  e.x = nx;
  e.z = nz;
  return movido;
}

// Creatures wander around their home: a pause, then a walk to a walkable point nearby. A living
// player who comes within AVISO (or hits one) is chased at the same pace and bitten from
// MORDISCO; one led farther than CORREA from home is given up, and the creature walks back.
const RADIO_PASEO = 8;
const ATASCO_TICKS = 30;
const AVISO = 8;
const CORREA = 22;
const MORDISCO = 1.8;
const MORDISCO_CADA = 90; // ticks
const PRIMER_MORDISCO = 30; // ticks after noticing
// A dead creature's body lies this long; a fresh one stands at its home a while after.
const CADAVER = 3 * 60;
const REAPARECE = 8 * 60;
// What a kill leaves: a gold pile and a box, a step from the body either side. Dropped loot that
// nobody takes goes after a while; the zone's own comes back after it is taken.
const BOTIN_DURA = 120 * 60;
const BOTIN_REPONER = 60 * 60;
const ORO_BASE = 5;
const ORO_POR_NIVEL = 2;
// A living connected player this close to a gold pile takes it.
const CONTACTO = 1.2;

class Criatura extends Entidad {
  constructor(id, x, z, clave, aleatorio, reglas = {}) {
    const c = CRIATURAS[clave];
    const hp = reglas.debiles ? 1 : c.hp;
    super(id, 'mob', x, z, {
      name: c.name,
      level: c.level,
      hp,
      campos: { model: clave, scale: real(c.scale ?? 1), boss: c.boss ?? false, type: c.type },
    });
    this.clave = clave;
    this.velocidad = c.speed;
    this.mordisco = c.bite;
    this.inmune = Math.round((c.immune ?? 0) * 60);
    this.inmuneHasta = 0;
    this.casa = [x, z];
    this.aleatorio = aleatorio;
    this.espera = Math.floor(aleatorio() * 120);
    this.destino = null;
    this.atasco = 0;
    this.presa = null; // id of the player it chases
    this.volviendo = false;
    this.enfriar = 0;
    this.yaw = aleatorio() * 2 * Math.PI - Math.PI;
  }

  // Takes a hit of `amount` from `by`; true when it kills. During its immune moment a hit does
  // nothing but say so.
  herir(amount, by, mundo, crit = false) {
    if (this.muerto) return false;
    if (mundo.ticks < this.inmuneHasta) {
      mundo.emitir(this.id, 'damage', { id: this.id, hp: this.hp, amount: 0, crit: false, immune: true, by });
      return false;
    }
    this.hp = Math.max(0, this.hp - amount);
    mundo.emitir(this.id, 'damage', { id: this.id, hp: this.hp, amount, crit, by });
    if (this.inmune > 0) this.inmuneHasta = mundo.ticks + this.inmune;
    const quien = mundo.entidades.get(by);
    if (this.hp > 0) {
      if (quien?.kind === 'player' && !quien.muerto && this.presa === null) this._perseguir(quien);
      return false;
    }
    this.muerto = true;
    this.moviendo = false;
    this.destino = null;
    this.presa = null;
    mundo.morir(this, quien);
    return true;
  }

  _perseguir(e) {
    this.presa = e.id;
    this.volviendo = false;
    this.destino = null;
    this.enfriar = PRIMER_MORDISCO;
  }

  _volver() {
    this.presa = null;
    this.volviendo = true;
    this.destino = [...this.casa];
    this.atasco = 0;
  }

  // The nearest living player within AVISO, or null.
  _buscar(mundo) {
    let mejor = null;
    let d0 = AVISO;
    for (const e of mundo.entidades.values()) {
      if (e.kind !== 'player' || e.muerto || typeof e.herir !== 'function') continue;
      const d = Math.hypot(e.x - this.x, e.z - this.z);
      if (d <= d0) [mejor, d0] = [e, d];
    }
    return mejor;
  }

  _morder(presa, mundo) {
    this.enfriar = MORDISCO_CADA;
    this.yaw = movimiento.rumbo(presa.x - this.x, presa.z - this.z, this.yaw);
    mundo.emitir(this.id, 'cast_fx', { by: this.id, skill: 'mordisco', shape: 'golpe', yaw: real(this.yaw),
      point: [real(presa.x), real(presa.z)], hits: [presa.id] });
    const reglas = mundo.reglas;
    const amount = reglas.letales ? presa.hpMax : reglas.debiles ? 1 : this.mordisco;
    presa.herir(amount, this.id, mundo, false);
  }

  tick(mundo) {
    const { suelo } = mundo;
    this.moviendo = false;
    if (this.muerto) return;
    if (this.enfriar > 0) this.enfriar--;
    let presa = this.presa === null ? null : mundo.entidades.get(this.presa) ?? null;
    if (this.presa !== null && (!presa || presa.muerto ||
        Math.hypot(presa.x - this.casa[0], presa.z - this.casa[1]) > CORREA)) {
      this._volver();
      presa = null;
    }
    if (presa === null && !this.volviendo) {
      presa = this._buscar(mundo);
      if (presa) this._perseguir(presa);
    }
    if (presa) {
      const d = Math.hypot(presa.x - this.x, presa.z - this.z);
      if (d <= MORDISCO) {
        if (this.enfriar === 0) this._morder(presa, mundo);
        return;
      }
      if (this.velocidad > 0) this.moviendo = pasoHacia(this, suelo, presa.x, presa.z, this.velocidad);
      return;
    }
    if (this.velocidad <= 0) return;
    if (this.destino === null) {
      if (this.espera-- > 0) return;
      const a = this.aleatorio() * 2 * Math.PI;
      const r = RADIO_PASEO * Math.sqrt(this.aleatorio());
      const tx = this.casa[0] + r * Math.cos(a);
      const tz = this.casa[1] + r * Math.sin(a);
      if (!suelo.caminable(tx, tz)) return; // another draw next tick
      this.destino = [tx, tz];
      this.atasco = 0;
    }
    const movido = pasoHacia(this, suelo, this.destino[0], this.destino[1], this.velocidad);
    this.moviendo = movido;
    this.atasco = movido ? 0 : this.atasco + 1;
    if (Math.hypot(this.destino[0] - this.x, this.destino[1] - this.z) < 0.05 || this.atasco > ATASCO_TICKS) {
      this.destino = null;
      this.volviendo = false;
      this.espera = 60 + Math.floor(this.aleatorio() * 180);
    }
  }
}

// A player the server drives: walks its route, jumps every few seconds and changes its weapon.
const VELOCIDAD_JUGADOR = 4;
const SALTO_CADA = 9 * 60; // ticks
const ARMA_CADA = 12 * 60;
const ATAQUE_CADA = 4 * 60;
const ATAQUE_ALCANCE = 14;
// Hits that kill a creature.
const GOLPES = 3;
// Kills stop raising a level here, so a long session keeps sensible plates.
const NIVEL_MAX = 30;
// A server player killed by creatures gets up at the start of its route after this long.
const JUGADOR_REVIVE = 10 * 60;

class JugadorServidor extends Entidad {
  constructor(id, p, suelo, enCiudad, desfase) {
    const armas = ARMAS[p.class] ?? [['espada', 0]];
    const [x, z] = caminableCerca(suelo, p.ruta[0][0], p.ruta[0][1]);
    super(id, 'player', x, z, {
      name: p.quien,
      level: p.level,
      hp: 200 + 20 * p.level,
      campos: {},
    });
    this.p = p;
    this.armas = armas;
    this.arma = 0;
    this.ruta = p.ruta.map(([rx, rz]) => caminableCerca(suelo, rx, rz));
    this.siguiente = 1 % this.ruta.length;
    this.atasco = 0;
    this.saltaCiudad = !enCiudad; // casts are refused in a town, so nobody jumps there
    this.reloj = desfase;
    const skills = content.skillsOf(p.class);
    this.salto = Object.entries(skills).find(([, h]) => h.forma === 'salto') ?? null;
    this._campos();
  }

  _campos() {
    this.base.campos = {
      class: this.p.class,
      look: { genero: this.p.genero },
      equip: { arma: [...this.armas[this.arma]] },
      guild: this.p.guild ?? '',
      title: this.p.title ?? '',
      admin: this.p.admin ?? false,
      pvp: this.p.pvp ?? false,
    };
  }

  herir(amount, by, mundo, crit = false) {
    if (this.muerto) return false;
    this.hp = Math.max(0, this.hp - amount);
    mundo.emitir(this.id, 'damage', { id: this.id, hp: this.hp, amount, crit, by });
    if (this.hp > 0) return false;
    this.muerto = true;
    this.moviendo = false;
    this.revive = JUGADOR_REVIVE;
    mundo.emitir(this.id, 'death', { id: this.id });
    return true;
  }

  curar(amount, mundo) {
    const n = Math.min(Math.max(0, Math.round(amount)), this.hpMax - this.hp);
    this.hp += n;
    mundo.emitir(this.id, 'heal', { id: this.id, hp: this.hp, amount: n });
    return n;
  }

  tick(mundo) {
    const { suelo, emitir } = mundo;
    if (this.muerto) {
      if (--this.revive > 0) return;
      [this.x, this.z] = this.ruta[0];
      this.siguiente = 1 % this.ruta.length;
      this.muerto = false;
      this.hp = this.hpMax;
      emitir(this.id, 'respawn', { id: this.id, hp: this.hp, hp_max: this.hpMax });
      return;
    }
    this.reloj++;
    const [tx, tz] = this.ruta[this.siguiente];
    if (this.saltaCiudad && this.salto && this.reloj % SALTO_CADA === 0) {
      if (this._saltar(suelo, tx, tz, emitir)) return;
    }
    if (this.saltaCiudad && this.reloj % ATAQUE_CADA === 0) this._atacar(mundo);
    if (this.reloj % ARMA_CADA === 0) {
      this.arma = (this.arma + 1) % this.armas.length;
      // A guild member shows another tag on every change, to exercise the plate.
      if (this.p.guilds) this.p.guild = this.p.guilds[(this.reloj / ARMA_CADA) % this.p.guilds.length];
      this._campos();
      emitir(this.id, 'appearance', { id: this.id, equip: { arma: [...this.armas[this.arma]] }, hp_max: this.hpMax,
        title: this.p.title ?? '', guild: this.p.guild ?? '' });
    }
    const movido = pasoHacia(this, suelo, tx, tz, VELOCIDAD_JUGADOR);
    this.moviendo = movido;
    this.atasco = movido ? 0 : this.atasco + 1;
    if (Math.hypot(tx - this.x, tz - this.z) < 0.05 || this.atasco > ATASCO_TICKS) {
      this.siguiente = (this.siguiente + 1) % this.ruta.length;
      this.atasco = 0;
    }
  }

  // The class's basic attack on the nearest living creature within ATAQUE_ALCANCE, whatever the
  // skill's own reach; a kill is worth a level, up to NIVEL_MAX.
  _atacar(mundo) {
    let presa = null;
    let mejor = ATAQUE_ALCANCE;
    for (const e of mundo.entidades.values()) {
      if (!(e instanceof Criatura) || e.muerto) continue;
      const d = Math.hypot(e.x - this.x, e.z - this.z);
      if (d <= mejor) [presa, mejor] = [e, d];
    }
    if (!presa) return;
    const clave = content.BASIC[this.p.class] ?? '';
    const h = content.skillsOf(this.p.class)[clave] ?? {};
    this.yaw = movimiento.rumbo(presa.x - this.x, presa.z - this.z, this.yaw);
    mundo.emitir(this.id, 'cast_fx', { by: this.id, skill: clave, shape: h.forma ?? '', yaw: real(this.yaw),
      point: [real(presa.x), real(presa.z)], hits: [presa.id] });
    if (!presa.herir(Math.ceil(presa.hpMax / GOLPES), this.id, mundo) || this.base.level >= NIVEL_MAX) return;
    this.base.level++;
    mundo.emitir(this.id, 'level_up', { id: this.id, level: this.base.level, point: false, skills: [] });
  }

  // A jump toward the next waypoint, announced as the client's own jumps are (cast_fx "salto");
  // the position lands at once, the client flies the arc.
  _saltar(suelo, tx, tz, emitir) {
    const [clave, h] = this.salto;
    const alcance = h.alcance.value;
    const destino = movimiento.destinoSalto(suelo, this.x, this.z, tx, tz, alcance);
    if (!destino) return false;
    const desde = [this.x, this.z];
    this.yaw = movimiento.rumbo(destino[0] - this.x, destino[1] - this.z, this.yaw);
    [this.x, this.z] = destino;
    this.moviendo = false;
    emitir(this.id, 'cast_fx', {
      by: this.id,
      skill: clave,
      shape: 'salto',
      yaw: real(this.yaw),
      point: destino.map(real),
      hits: [],
      from: desde.map(real),
      dur: real(h.dura?.value ?? 0.4),
      style: h.estilo ?? '',
      r: real(h.radio?.value ?? 3.0),
    });
    return true;
  }
}

// A connected player as the others see it: its position is the server's own for that player
// (lib/jugador.js), read every tick.
class JugadorConectado extends Entidad {
  constructor(jugador, character) {
    super(jugador.eid, 'player', jugador.x, jugador.z, {
      name: character.name,
      level: character.level,
      hp: 100,
      campos: {
        class: character.class,
        look: { genero: character.look?.genero ?? 0 },
        equip: structuredClone(character.equip ?? {}),
        guild: '',
        title: '',
        admin: false,
        pvp: false,
      },
    });
    this.jugador = jugador;
  }

  // Hit points, level and death are the connection's (lib/luchador.js), read where they are.
  get muerto() {
    return this.jugador.luchador?.muerto ?? false;
  }

  set muerto(_) {}

  get hp() {
    return this.jugador.luchador?.hp ?? 100;
  }

  set hp(_) {}

  get hpMax() {
    return this.jugador.luchador?.hpMax ?? 100;
  }

  set hpMax(_) {}

  registro(suelo) {
    this.base.level = this.jugador.luchador?.character.level ?? this.base.level;
    return super.registro(suelo);
  }

  herir(amount, by, mundo, crit = false) {
    return this.jugador.luchador?.herir(amount, by, mundo, crit) ?? false;
  }

  curar(amount) {
    return this.jugador.luchador?.curar(amount) ?? 0;
  }

  tick() {
    const { x, z } = this.jugador;
    this.moviendo = x !== this.x || z !== this.z;
    if (this.moviendo) this.yaw = movimiento.rumbo(x - this.x, z - this.z, this.yaw);
    this.x = x;
    this.z = z;
  }
}

class Mundo {
  // zona: a zone of lib/zone.js; suelo: its Terreno; poblacion: what stands where, as in
  // POBLACION (the zone's own by default). An entry of an unknown kind, role or type, or without
  // a finite place, is left out with a warning.
  // reglas: the test switches {debiles, letales} (weak creatures: 1 hit point and bites of 1;
  // deadly ones: a bite takes the whole health).
  constructor(zona, suelo, { semilla = 1, poblacion = POBLACION[zona.zone] ?? {}, warn = () => {}, reglas = {} } = {}) {
    this.zona = zona;
    this.suelo = suelo;
    this.reglas = reglas;
    this.entidades = new Map();
    this.eventos = [];
    this.ticks = 0;
    this.reponer = new Map(); // opened chest id -> tick at which a closed one takes its place
    this.agenda = []; // [{cuando, hacer}] in the order they were set
    this.emitir = this.emitir.bind(this);
    const aleatorio = generador(semilla);
    this.aleatorio = aleatorio;
    let id = EID_BASE;
    const poner = (e) => this.entidades.set(e.id, e);
    const lugar = ([x, z]) => caminableCerca(suelo, x, z);
    // The entries of one list that can be placed and whose `clave` is in `tabla` (when given).
    const validas = (lista, que, clave, tabla) =>
      (lista ?? []).filter((e) => {
        const at = que === 'player' ? e.ruta?.[0] : e.at;
        const bien = Array.isArray(at) && at.length === 2 && at.every(Number.isFinite) &&
          (tabla === undefined || Object.hasOwn(tabla, e[clave]));
        if (!bien) warn(`zone ${zona.zone}: ${que} ${JSON.stringify(e[clave] ?? at ?? null)} left out`);
        return bien;
      });
    const pob = poblacion;

    for (const c of validas(pob.criaturas, 'creature', 'kind', CRIATURAS)) {
      const [x, z] = lugar(c.at);
      poner(new Criatura(++id, x, z, c.kind, generador(Math.floor(aleatorio() * 2 ** 32)), reglas));
    }
    for (const n of validas(pob.npcs, 'npc', 'role', NPCS)) {
      const r = NPCS[n.role];
      const campos = { role: n.role, key: n.key, model: r.model, anim: 'reposo' };
      const [x, z] = lugar(n.at);
      poner(new Entidad(++id, 'npc', x, z, { name: r.name, level: 1, hp: 1, campos }));
    }
    for (const n of validas(pob.recursos, 'node', 'type', RECURSOS)) {
      const [x, z] = lugar(n.at);
      poner(new Entidad(++id, 'node', x, z, { name: RECURSOS[n.type].name, hp: 1, campos: { type: n.type } }));
    }
    for (const c of validas(pob.cofres, 'chest', 'rarity', [0, 1, 2, 3, 4])) {
      const [x, z] = lugar(c.at);
      const campos = { rarity: c.rarity, opened: c.opened ?? false };
      poner(new Entidad(++id, 'chest', x, z, { name: COFRE.name, hp: 1, campos }));
    }
    const bases = content.catalog().bases;
    for (const b of validas(pob.botin, 'loot', 'item')) {
      const [x, z] = lugar(b.at);
      const name = b.item ? bases[b.item.base]?.nombre ?? '' : MONEDAS.name;
      const campos = b.item ? { item: { ...b.item } } : {};
      const botin = new Entidad(++id, 'loot', x, z, { name, hp: 1, campos });
      botin.reponer = true;
      poner(botin);
    }
    validas(pob.jugadores, 'player', 'class', content.STARTER).forEach((p, n) => {
      poner(new JugadorServidor(++id, structuredClone(p), suelo, zona.kind === 'ciudad', n * 150));
    });
    this.ultimoId = id;
  }

  // One world tick; events about entities wait in `eventos` as [id, event, data].
  tick() {
    this.ticks++;
    for (const e of [...this.entidades.values()]) e.tick(this);
    this._oroAlPaso();
    const hechas = this.agenda.filter((a) => a.cuando <= this.ticks);
    if (hechas.length > 0) this.agenda = this.agenda.filter((a) => a.cuando > this.ticks);
    for (const a of hechas) a.hacer();
    if (this.ticks % COFRE_CADA === 0) this._abrirCofre();
    for (const [id, cuando] of this.reponer) {
      if (cuando > this.ticks) continue;
      this.reponer.delete(id);
      this._reponerCofre(id);
    }
  }

  // A server player opens the first closed chest (the nearest player is the opener); it is put
  // back closed, under a new id, a while later.
  _abrirCofre() {
    const cofre = [...this.entidades.values()].find((e) => e.kind === 'chest' && !e.base.campos.opened);
    const jugadores = [...this.entidades.values()].filter((e) => e instanceof JugadorServidor);
    if (!cofre || jugadores.length === 0) return;
    const d = (e) => Math.hypot(e.x - cofre.x, e.z - cofre.z);
    const quien = jugadores.reduce((a, b) => (d(b) < d(a) ? b : a));
    cofre.base.campos.opened = true;
    this.emitir(cofre.id, 'chest', { id: cofre.id, state: 'opened', by: quien.id });
    this.reponer.set(cofre.id, this.ticks + COFRE_REPONER);
  }

  _reponerCofre(id) {
    const viejo = this.entidades.get(id);
    if (!viejo) return;
    this.entidades.delete(id);
    const campos = { ...viejo.base.campos, opened: false };
    const nuevo = new Entidad(++this.ultimoId, 'chest', viejo.x, viejo.z, { ...viejo.base, campos });
    this.entidades.set(nuevo.id, nuevo);
  }

  tomarEventos() {
    return this.eventos.splice(0);
  }

  // Runs `hacer` on the tick `ticks` from now.
  programar(ticks, hacer) {
    this.agenda.push({ cuando: this.ticks + Math.max(1, Math.round(ticks)), hacer });
  }

  // A creature died at the hands of `quien` (an entity or undefined): everybody who sees it is told,
  // the killer gains from it, it leaves its loot, its body goes soon and a fresh one stands at its
  // home later.
  morir(c, quien) {
    this.emitir(c.id, 'death', { id: c.id });
    quien?.jugador?.luchador?.matar(c.base.level);
    const oro = ORO_BASE + ORO_POR_NIVEL * c.base.level;
    this._soltar(c.x + 0.8, c.z, null, oro);
    const b = content.BOTIN[Math.floor(this.aleatorio() * content.BOTIN.length)];
    const item = { base: b.base, rareza: b.rareza ?? 0, nivel: c.base.level, ...(b.n ? { n: b.n } : {}) };
    if (b.stats) item.stats = Object.fromEntries(Object.entries(b.stats).map(([k, v]) => [k, Number.isInteger(v) ? v : real(v)]));
    if (b.set) item.set = b.set;
    this._soltar(c.x - 0.8, c.z, item, 0);
    this.programar(CADAVER, () => this.quitar(c.id));
    this.programar(REAPARECE, () => {
      const [x, z] = c.casa;
      const nueva = new Criatura(++this.ultimoId, x, z, c.clave, generador(Math.floor(this.aleatorio() * 2 ** 32)),
        this.reglas);
      this.entidades.set(nueva.id, nueva);
    });
  }

  _soltar(x, z, item, oro) {
    const [px, pz] = caminableCerca(this.suelo, x, z);
    const bases = content.catalog().bases;
    const name = item ? bases[item.base]?.nombre ?? '' : MONEDAS.name;
    const e = new Entidad(++this.ultimoId, 'loot', px, pz, { name, hp: 1, campos: item ? { item } : {} });
    e.oro = oro;
    this.entidades.set(e.id, e);
    this.programar(BOTIN_DURA, () => this.quitar(e.id));
    return e;
  }

  // Takes an entity out of the zone; those who saw it get its entity_despawn now.
  quitar(id) {
    if (!this.entidades.delete(id)) return;
    this.emitir(id, 'entity_despawn', { id });
  }

  // Loot `botin` taken by the player of `luchador` (lib/luchador.js); false when the bag is full.
  recoger(luchador, botin) {
    const item = botin.base.campos.item;
    if (item) {
      if (!luchador.tomar(item)) return false;
    } else {
      luchador.tomarOro(botin.oro ?? ORO_BASE);
    }
    this.quitar(botin.id);
    if (botin.reponer) {
      this.programar(BOTIN_REPONER, () => {
        const otro = new Entidad(++this.ultimoId, 'loot', botin.x, botin.z, { ...botin.base, campos: { ...botin.base.campos } });
        otro.reponer = true;
        this.entidades.set(otro.id, otro);
      });
    }
    return true;
  }

  // Gold piles go to the living connected player who walks onto them.
  _oroAlPaso() {
    for (const p of this.entidades.values()) {
      if (!(p instanceof JugadorConectado) || p.muerto || !p.jugador.luchador) continue;
      for (const b of [...this.entidades.values()]) {
        if (b.kind !== 'loot' || b.base.campos.item || Math.hypot(b.x - p.x, b.z - p.z) > CONTACTO) continue;
        this.recoger(p.jugador.luchador, b);
      }
    }
  }

  // A connected player joins the others' views; `emitir` passes its own events (casts) on to them.
  entrar(jugador, character) {
    this.entidades.set(jugador.eid, new JugadorConectado(jugador, character));
  }

  salir(eid) {
    if (this.entidades.get(eid) instanceof JugadorConectado) this.entidades.delete(eid);
  }

  // An event about entity `id` for everybody who sees it.
  emitir(id, event, data) {
    this.eventos.push([id, event, data]);
  }

  // An event for the connected player of entity `eid` alone, in the same order as the others.
  emitirA(eid, event, data) {
    this.eventos.push([eid, event, data, eid]);
  }
}

module.exports = {
  Mundo, Entidad, Criatura, JugadorServidor, JugadorConectado, CRIATURAS, NPCS, RECURSOS, POBLACION, EID_BASE,
  F_MOVIENDO, F_MUERTO, GOLPES, AVISO, CORREA, MORDISCO, MORDISCO_CADA, PRIMER_MORDISCO, CADAVER, REAPARECE, CONTACTO,
  JUGADOR_REVIVE, generador, caminableCerca,
};
