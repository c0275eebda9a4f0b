'use strict';
// One character placed in a zone, as the server keeps it: the authoritative position, moved at
// the server's tick by the client's own step (lib/movimiento.js) from the inputs the client sends,
// and the casts, checked and refused the way the client's reconciliation expects.
//
// Inputs and casts wait in one queue, in arrival order, so a cast is judged from the position of
// the input the client had sent just before it. Time is the player's own input clock, counted in
// inputs (60 a second): cooldowns, roots and the test injections then fall on the same input on
// every run, whatever the network does.

const movimiento = require('./movimiento');
const { Real, real } = require('./codec');

const INPUT_HZ = 60;
// Queue items taken per player and tick: a client that stalled catches up within a few ticks,
// and a flood cannot make a tick slow for everybody else.
const POR_TICK = 8;
const COLA_MAX = 240;
// A sequence this far past the last accepted one is a broken counter, not a burst.
const SALTO_SEQ_MAX = 3600;
// The client times cooldowns with its own clock, a tick or two apart from its input count.
const CD_HOLGURA = 6; // inputs
// A jump landing this close to the client's is taken as the client's, to the last bit.
const SALTO_TOLERANCIA = 0.01;
// The client pulls a ground aim to 0.98 of the range from where it stands.
const ALCANCE_HOLGURA = 0.05;
// Where a correction pushes the player, tried in this order.
const EMPUJES = [[1, 0], [-1, 0], [0, 1], [0, -1]];

function numero(v, porDefecto) {
  const n = v instanceof Real ? v.value : v;
  return typeof n === 'number' && Number.isFinite(n) ? n : porDefecto;
}

function punto(v) {
  return Array.isArray(v) && v.length === 2 && v.every(Number.isFinite) ? [v[0], v[1]] : null;
}

// Skills aimed at a point on the ground, whose point must lie within range.
function apuntaAlSuelo(h) {
  return h.forma === 'area_punto' || (h.forma === 'zona' && h.donde !== 'propia');
}

class Jugador {
  // zona: a zone of lib/zone.js; suelo: its Terreno; skills and bar: the records the client got;
  // inyecciones: [{tipo, t, valor}] of --inject; send(event, data); descartar(clave, texto) logs a
  // dropped message; anotar(texto) logs an event worth seeing.
  // difundir(event, data), when given, passes accepted casts on to the players around.
  // pos: [x, z] where it is placed (the zone's spawn by default). alMoverse(x, z) is called after
  // every tick that applied an input or moved the player; alSalir() once a countdown to leave has
  // run out. Once placed among entities, the connection sets luchador (lib/luchador.js), which
  // decides what a cast hits and whether the player is dead (no moves, no casts).
  constructor({ eid, epoch, zona, suelo, skills, bar, inyecciones = [], send, descartar, anotar, difundir, pos,
    alMoverse, alSalir }) {
    this.eid = eid;
    this.epoch = epoch;
    this.zona = zona;
    this.suelo = suelo;
    this.skills = skills;
    this.bar = bar;
    this.send = send;
    this.descartar = descartar ?? (() => {});
    this.anotar = anotar ?? (() => {});
    this.difundir = difundir ?? (() => {});
    this.alMoverse = alMoverse ?? (() => {});
    this.alSalir = alSalir ?? (() => {});
    this.luchador = null;
    [this.x, this.z] = pos ?? [zona.spawn[0], zona.spawn[2]];
    this.seq = 0; // last applied input
    this.aceptado = 0; // last queued input
    this.cola = [];
    this.mult = 1;
    this.multLibre = 1; // the pace when not rooted, which a root gives back
    this.raizHasta = 0; // input that ends the root; 0: not rooted
    this.listo = new Map(); // skill key -> input number from which it is ready
    this.vuelo = 0; // input number at which the last jump's flight ends
    this.salidaHasta = 0; // input at which the countdown to leave runs out; 0: none
    this.pendientes = inyecciones
      .map((i) => ({ ...i, seq: Math.max(1, Math.round(i.t * INPUT_HZ)) }))
      .sort((a, b) => a.seq - b.seq);
  }

  // Queues one input; false (and a log line) when it is dropped.
  recibirInput(seq, ep, mv, dt) {
    if (ep !== this.epoch) return this._descarte('epoch', `input ${seq} of placement ${ep}, not ${this.epoch}`);
    if (seq <= this.aceptado) return this._descarte('repeated', `input ${seq}, not after ${this.aceptado}`);
    if (seq > this.aceptado + SALTO_SEQ_MAX) return this._descarte('far', `input ${seq}, far past ${this.aceptado}`);
    if (this.cola.length >= COLA_MAX) return this._descarte('flood', `input ${seq}, queue full`);
    this.aceptado = seq;
    this.cola.push({ seq, mv, dt });
    return true;
  }

  recibirCast(slot, target, point) {
    if (this.cola.length >= COLA_MAX) return this._descarte('flood', `cast ${slot}, queue full`);
    this.cola.push({ cast: true, slot, target, point });
    return true;
  }

  // One server tick: queued items in order, then move_ack with the last applied input. A countdown
  // that runs out stops the tick there: what is still queued belongs to a player who has left.
  tick() {
    const [x0, z0] = [this.x, this.z];
    let aplicados = 0;
    let sale = false;
    for (let n = 0; n < POR_TICK && this.cola.length > 0 && !sale; n++) {
      const item = this.cola.shift();
      if (item.cast) {
        this._lanzar(item);
      } else {
        this._mover(item);
        aplicados++;
        sale = this.salidaHasta > 0 && this.seq >= this.salidaHasta;
      }
    }
    if (aplicados > 0) this.send('move_ack', { seq: this.seq, pos: this._pos() });
    // A jump moves the player without an input of its own.
    if (!sale && (aplicados > 0 || this.x !== x0 || this.z !== z0)) this.alMoverse(this.x, this.z);
    if (sale) {
      this.salidaHasta = 0;
      this.alSalir();
    }
    return aplicados;
  }

  // Starts the countdown to leave: it runs out after `inputs` more applied inputs, so a client
  // that stops sending them stays (as its cooldowns stay).
  empezarSalida(inputs) {
    this.salidaHasta = this.seq + Math.max(1, inputs);
  }

  // Stops a running countdown; false when there was none.
  cancelarSalida() {
    const habia = this.salidaHasta > 0;
    this.salidaHasta = 0;
    return habia;
  }

  get saliendo() {
    return this.salidaHasta > 0;
  }

  get muerto() {
    return this.luchador?.muerto ?? false;
  }

  // Seconds left of every running cooldown (skills and "potion"), as the stats record has them.
  cdRestantes() {
    const cd = {};
    for (const [clave, listo] of this.listo) if (listo > this.seq) cd[clave] = real((listo - this.seq) / INPUT_HZ);
    return cd;
  }

  listoPara(clave) {
    return this.seq + CD_HOLGURA >= (this.listo.get(clave) ?? 0);
  }

  empezarEspera(clave, segundos) {
    this.listo.set(clave, this.seq + segundos * INPUT_HZ);
  }

  // Puts the player at (x, z) at once; the client resets there and replays its later inputs.
  teleportar(x, z) {
    this.x = x;
    this.z = z;
    this.send('teleport', { pos: this._pos(), seq: this.seq });
  }

  _descarte(clave, texto) {
    this.descartar(clave, `dropped ${texto}`);
    return false;
  }

  _pos() {
    return [real(this.x), real(this.suelo.altura(this.x, this.z)), real(this.z)];
  }

  _mover({ seq, mv, dt }) {
    // The dead lie where they fell; their inputs still count for the clock.
    if (!this.muerto) [this.x, this.z] = movimiento.aplicar(this.x, this.z, mv[0], mv[1], dt, this.zona.speed * this.mult, this.suelo);
    this.seq = seq;
    if (this.raizHasta > 0 && seq >= this.raizHasta) {
      this.raizHasta = 0;
      this._ritmo(this.multLibre, 0);
    }
    while (this.pendientes.length > 0 && this.pendientes[0].seq <= seq) this._inyectar(this.pendientes.shift());
  }

  // A new multiplier, for the inputs after the last applied one; the client replays by this stamp.
  _ritmo(mult, raiz) {
    this.mult = mult;
    this.send('speed', { mult: real(mult), stacks: mult > 0 && mult < 1 ? 1 : 0, seq: this.seq, root: real(raiz) });
  }

  _inyectar({ tipo, valor }) {
    this.anotar(`injected ${tipo}${valor === undefined ? '' : ` ${valor}`} after input ${this.seq}`);
    switch (tipo) {
      case 'speed':
        // During a root the new pace waits for the root to end.
        this.multLibre = valor;
        if (this.raizHasta === 0) this._ritmo(valor, 0);
        return;
      case 'root':
        this.raizHasta = Math.max(this.raizHasta, this.seq + Math.max(1, Math.round(valor * INPUT_HZ)));
        this._ritmo(0, valor);
        return;
      case 'correct': {
        // The next move_ack carries the pushed position; the client glides or snaps to it.
        const empuje = EMPUJES.find(([dx, dz]) => this.suelo.caminable(this.x + dx * valor, this.z + dz * valor));
        if (!empuje) return this.anotar(`no walkable ground ${valor} m around; correction skipped`);
        this.x += empuje[0] * valor;
        this.z += empuje[1] * valor;
        return;
      }
      case 'teleport':
        this.x = this.zona.spawn[0];
        this.z = this.zona.spawn[2];
        this.send('teleport', { pos: this._pos(), seq: this.seq });
    }
  }

  _lanzar({ slot, target, point }) {
    const rechazar = (reason, extra = {}) => this.send('cast_fail', { reason, slot, ...extra });
    const clave = Object.hasOwn(this.bar, slot) ? this.bar[slot] : '';
    const h = clave !== '' && Object.hasOwn(this.skills, clave) ? this.skills[clave] : null;
    if (this.zona.kind === 'ciudad') return rechazar('safe_zone');
    if (this.muerto) return rechazar('dead');
    if (!h) return rechazar('no_skill');
    const salto = h.forma === 'salto';
    const ahora = this.seq;
    const listo = this.listo.get(clave) ?? 0;
    if (ahora + CD_HOLGURA < listo) return rechazar('cooldown', { left: real((listo - ahora) / INPUT_HZ) });
    if (salto && ahora < this.vuelo) return rechazar('busy');
    const p = punto(point);
    if (!p) return rechazar('bad_point');

    const desde = [this.x, this.z];
    const fx = { by: this.eid, skill: clave, shape: h.forma ?? '' };
    if (salto) {
      if (this.mult <= 0) return rechazar('rooted');
      const destino = movimiento.destinoSalto(this.suelo, this.x, this.z, p[0], p[1], numero(h.alcance, 8.0));
      if (!destino) return rechazar('blocked');
      if (Math.hypot(destino[0] - p[0], destino[1] - p[1]) <= SALTO_TOLERANCIA) {
        [this.x, this.z] = p;
      } else {
        // The client predicted another landing: it takes this one and replays from it.
        [this.x, this.z] = destino;
        this.send('teleport', { pos: this._pos(), jump: true, seq: this.seq });
      }
      const dura = numero(h.dura, 0.0);
      this.vuelo = ahora + dura * INPUT_HZ;
      this.listo.set(clave, ahora + numero(h.cd, 6.0) * INPUT_HZ);
      Object.assign(fx, { from: desde.map(real), dur: real(dura), style: h.estilo ?? '', r: real(numero(h.radio, 3.0)) });
    } else {
      if (apuntaAlSuelo(h) && Math.hypot(p[0] - this.x, p[1] - this.z) > numero(h.alcance, 10.0) + ALCANCE_HOLGURA) {
        return rechazar('range');
      }
      this.listo.set(clave, ahora + numero(h.cd, 0.5) * INPUT_HZ);
    }
    const [px, pz] = salto ? [this.x, this.z] : p;
    fx.yaw = real(movimiento.rumbo(px - desde[0], pz - desde[1], 0));
    fx.point = [real(px), real(pz)];
    const efecto = this.luchador?.lanzar(clave, h, desde, [px, pz], target) ?? { hits: [], aplicar() {} };
    fx.hits = efecto.hits;
    this.send('cast_fx', fx);
    this.difundir('cast_fx', fx);
    efecto.aplicar();
  }
}

module.exports = { Jugador, INPUT_HZ, POR_TICK, COLA_MAX, SALTO_SEQ_MAX, CD_HOLGURA };
