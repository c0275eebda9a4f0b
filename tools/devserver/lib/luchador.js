'use strict';
// A connected character's side of a fight: hit points, death and revival, experience, levels,
// gold and the bag. The position and the casts' timing stay with lib/jugador.js; this resolves
// what a cast does and keeps the client told (`stats` after every change of its vitals).
//
// Records about the player go out through the zone's event queue when it has one, so they reach
// the client in the order the world made them (a kill's `death` before its `xp`).

const content = require('./content');
const combate = require('./combate');
const { real } = require('./codec');
const { generador } = require('./entidades');

const INPUT_HZ = 60;
const BOLSA = 30; // cells of the bag
// A pickup is honoured from a little farther than the client walks to (1.8 m).
const RECOGER = 2.5;
// Reviving on the spot: once an hour, for gold by level.
const REVIVIR_CD = 3600; // seconds of world time
const PRECIO_POR_NIVEL = 5;
// --auto-revive brings a dead player back on the spot after this long.
const AUTO_REVIVIR = 3; // seconds
// The health potion gives back this share of the maximum.
const POCION = 0.45;

class Luchador {
  // character: the stored character (level, xp, gold, items); jugador: its lib/jugador.js player;
  // mundo: the zone's lib/entidades.js Mundo, null without entities; send(event, data) to this
  // client; reglas: {autoRevive}; ahora(): world ticks; guardar(): keeps the character;
  // anotar(line) logs; ciudad: the town's name for the death screen.
  constructor({ eid, character, jugador, zona, mundo = null, send, reglas = {}, ahora = () => 0, guardar = () => {},
    anotar = () => {}, ciudad = '' }) {
    this.eid = eid;
    this.character = character;
    this.jugador = jugador;
    this.zona = zona;
    this.mundo = mundo;
    this.send = send;
    this.reglas = reglas;
    this.ahora = ahora;
    this.guardar = guardar;
    this.anotar = anotar;
    this.ciudad = ciudad;
    this.hp = this.hpMax;
    this.muerto = false;
    this.dados = generador(eid);
    this.revivirListo = 0; // world tick from which reviving on the spot is allowed again
  }

  // A zone change places the player anew: its health and the revive's hourly limit go with it.
  heredar(antes) {
    if (!antes || antes.character !== this.character) return;
    this.hp = Math.min(antes.hp, this.hpMax);
    this.revivirListo = antes.revivirListo;
  }

  get hpMax() {
    return combate.hpMaxDe(this.character.level);
  }

  // To this client only, in the world's order.
  _propio(event, data) {
    if (this.mundo) this.mundo.emitirA(this.eid, event, data);
    else this.send(event, data);
  }

  // To everybody who sees this player, this client too.
  _todos(event, data) {
    this.mundo?.emitir(this.eid, event, data);
    this._propio(event, data);
  }

  registro() {
    const c = this.character;
    return { hp: this.hp, hp_max: this.hpMax, level: c.level, xp: c.xp, xp_next: combate.xpSiguiente(c.level),
      gold: c.gold, cd: this.jugador.cdRestantes(), buffs: {} };
  }

  stats() {
    this._propio('stats', this.registro());
  }

  inventario() {
    this._propio('inventory', { bar: this.jugador.bar, items: this.character.items });
  }

  // A hit of `amount` from entity `by`; true when it kills.
  herir(amount, by, _mundo, crit = false) {
    if (this.muerto) return false;
    const n = Math.max(0, Math.round(combate.numero(amount, 0)));
    this.hp = Math.max(0, this.hp - n);
    this._todos('damage', { id: this.eid, hp: this.hp, amount: n, crit, by });
    this.stats();
    if (this.hp > 0) return false;
    this._morir(by);
    return true;
  }

  // Gives back up to `amount` hit points; what it gave.
  curar(amount) {
    if (this.muerto) return 0;
    const n = Math.min(Math.max(0, Math.round(amount)), this.hpMax - this.hp);
    this.hp += n;
    this._todos('heal', { id: this.eid, hp: this.hp, amount: n });
    this.stats();
    return n;
  }

  _opciones() {
    const falta = Math.max(0, (this.revivirListo - this.ahora()) / INPUT_HZ);
    return { price: PRECIO_POR_NIVEL * this.character.level, cd: real(falta), city: this.ciudad };
  }

  _morir(by) {
    this.muerto = true;
    this.anotar(`died (killed by ${by})`);
    this.mundo?.emitir(this.eid, 'death', { id: this.eid });
    this._propio('death', { id: this.eid, revive: this._opciones() });
    if (this.reglas.autoRevive && this.mundo) {
      this.mundo.programar(AUTO_REVIVIR * INPUT_HZ, () => {
        // Only while this placement lasts: a player who left, or came back anew, is not revived.
        if (this.muerto && this.mundo.entidades.get(this.eid)?.jugador === this.jugador) this.revivir();
      });
    }
  }

  // Back to life, whole, where the player is: `respawn` to everybody who sees it, this client
  // first and at once (a revive in the town changes zone right after).
  revivir() {
    this.muerto = false;
    this.hp = this.hpMax;
    const r = { id: this.eid, hp: this.hp, hp_max: this.hpMax };
    this.send('respawn', r);
    this.mundo?.emitir(this.eid, 'respawn', r);
    this.anotar('revived');
  }

  // The `revive` request: the refusal's reason, or '' once revived ("city" then needs the caller
  // to take the player to the town).
  pedirRevivir(modo) {
    if (!this.muerto) return 'alive';
    if (modo === 'city') {
      this.revivir();
      return '';
    }
    if (modo !== 'here') return 'bad_mode';
    const { price } = this._opciones();
    if (this.ahora() < this.revivirListo) return 'cooldown';
    if (this.character.gold < price) return 'gold';
    this.character.gold -= price;
    this.revivirListo = this.ahora() + REVIVIR_CD * INPUT_HZ;
    this.guardar();
    this.revivir();
    this.send('stats', this.registro());
    return '';
  }

  // What an accepted cast does: the ids it reaches (for cast_fx "hits") and a function that deals
  // its damage or healing, called once the cast_fx is out.
  lanzar(clave, h, desde, punto, objetivo) {
    const poder = content.PODER[clave] ?? {};
    const mundo = this.mundo;
    if (!mundo) return { hits: [], aplicar() {} };
    if (poder.cura !== undefined) {
      const grupo = combate.numero(h.grupo, 0);
      const cerca = [...mundo.entidades.values()].filter((e) => e.kind === 'player' && !e.muerto &&
        typeof e.curar === 'function' && Math.hypot(e.x - desde[0], e.z - desde[1]) <= grupo);
      return { hits: cerca.map((e) => e.id), aplicar: () => cerca.forEach((e) => e.curar(poder.cura, mundo)) };
    }
    if (poder.dano === undefined) return { hits: [], aplicar() {} };
    const criaturas = [...mundo.entidades.values()].filter((e) => e.kind === 'mob');
    const blancos = combate.alcanzados(h, desde, punto, objetivo, criaturas);
    return {
      hits: blancos.map((e) => e.id),
      aplicar: () => {
        for (const e of blancos) {
          const { amount, crit } = combate.golpe(poder.dano, this.character.level, this.dados());
          e.herir(amount, this.eid, mundo, crit);
        }
      },
    };
  }

  // A creature of level `nivel` this player killed: experience, maybe levels.
  matar(nivel) {
    const c = this.character;
    const siguiente = combate.xpSiguiente(c.level);
    const xp = this.reglas.nivelPorMuerte ? Math.max(0, siguiente - c.xp) : combate.xpDe(nivel);
    this._propio('xp', { amount: xp });
    const niveles = combate.ganarXp(c, xp);
    for (const level of niveles) {
      const skills = Object.entries(content.skillsOf(c.class)).filter(([, s]) => s.nivel === level).map(([k]) => k);
      this._todos('level_up', { id: this.eid, level, point: true, skills });
    }
    if (niveles.length > 0) {
      this.hp = this.hpMax;
      this.anotar(`reached level ${c.level}`);
    }
    this.guardar();
    this.stats();
  }

  tomarOro(n) {
    this.character.gold += n;
    this.guardar();
    this._propio('loot', { gold: n });
    this.stats();
  }

  // Puts `item` ({base, rareza, nivel, n, stats}) in the bag, on a stack of its base when it
  // stacks; false when there is no room.
  tomar(item) {
    const items = this.character.items;
    const apila = content.catalog().bases[item.base]?.apilable === true;
    const pila = apila ? items.find((i) => i.base === item.base) : null;
    if (pila) {
      pila.n = (pila.n ?? 1) + (item.n ?? 1);
    } else {
      const usadas = new Set(items.map((i) => i.pos));
      let pos = 0;
      while (usadas.has(pos)) pos++;
      if (pos >= BOLSA) return false;
      // The services hand out ids unique among the worn and banked items too (nuevoId).
      const id = this.nuevoId ? this.nuevoId() : items.reduce((m, i) => Math.max(m, i.id ?? 0), 0) + 1;
      // A shallow copy: the stats hold wire reals, which a deep clone would turn into maps.
      const copia = { ...item, id, pos };
      if (item.stats) copia.stats = { ...item.stats };
      if (apila) copia.n = item.n ?? 1;
      items.push(copia);
    }
    this.guardar();
    this._propio('loot', { item });
    this.inventario();
    return true;
  }

  // The `pickup` request for entity `id`: the refusal's reason, or '' once taken.
  recoger(id) {
    if (this.muerto) return 'dead';
    const botin = this.mundo?.entidades.get(id);
    if (!botin || botin.kind !== 'loot') return 'gone';
    if (Math.hypot(botin.x - this.jugador.x, botin.z - this.jugador.z) > RECOGER) return 'range';
    return this.mundo.recoger(this, botin) ? '' : 'full';
  }

  // The `potion` request: the refusal's reason, or '' once drunk.
  beber() {
    if (this.muerto) return 'dead';
    const items = this.character.items;
    const pocion = items.find((i) => i.base === 'pocion_vida' && (i.n ?? 1) > 0);
    if (!pocion) return 'no_potions';
    if (!this.jugador.listoPara('potion')) return 'cooldown';
    this.jugador.empezarEspera('potion', this.zona.potionCd ?? 12);
    pocion.n = (pocion.n ?? 1) - 1;
    if (pocion.n <= 0) items.splice(items.indexOf(pocion), 1);
    this.guardar();
    this.curar(Math.round(POCION * this.hpMax));
    this.inventario();
    return '';
  }
}

module.exports = { Luchador, BOLSA, RECOGER, REVIVIR_CD, PRECIO_POR_NIVEL, AUTO_REVIVIR, POCION };
