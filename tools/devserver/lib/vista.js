'use strict';
// What one connection sees of its zone's entities: entity_spawn when one comes within range,
// entity_despawn when it goes out of it, events about entities in view, and the snapshot rows of
// those in view, with the test faults of --snapshot-faults applied to the snapshot stream.

// Entities come into view within ALCANCE metres and leave it beyond OLVIDO, so one walking along
// the edge does not spawn and despawn on every step.
const ALCANCE = 40;
const OLVIDO = 48;

class Vista {
  // mundo: lib/entidades.js Mundo; send(event, data); fallos: the list of --snapshot-faults;
  // t0: the server time (ms) at which the connection entered, that stalls count from.
  // propio: the viewer's own entity id, never spawned to it nor in its rows.
  constructor({ mundo, send, fallos = [], t0 = 0, propio = 0 }) {
    this.mundo = mundo;
    this.propio = propio;
    this.send = send;
    this.fallos = fallos;
    this.t0 = t0;
    this.vistos = new Set();
    this.cuenta = 0; // snapshots taken since entering, faults or not
    this.retenido = null; // a snapshot of swap@N waiting for the next one
    this.tarde = []; // snapshots of late@N=MS: [{snap, hasta}], oldest first
  }

  // Spawns and despawns for a viewer at (x, z).
  repasar(x, z) {
    const suelo = this.mundo.suelo;
    for (const id of [...this.vistos]) {
      const e = this.mundo.entidades.get(id);
      if (e && Math.hypot(e.x - x, e.z - z) <= OLVIDO) continue;
      this.vistos.delete(id);
      this.send('entity_despawn', { id });
    }
    for (const e of this.mundo.entidades.values()) {
      if (e.id === this.propio || this.vistos.has(e.id) || Math.hypot(e.x - x, e.z - z) > ALCANCE) continue;
      this.vistos.add(e.id);
      this.send('entity_spawn', e.registro(suelo));
    }
  }

  // An event about one entity, sent only while it is in view; one addressed to a player (`para`)
  // goes to that player's own view alone. An entity taken out of the zone leaves the view with
  // its entity_despawn.
  evento(id, event, data, para) {
    if (para !== undefined) {
      if (para === this.propio) this.send(event, data);
      return;
    }
    if (!this.vistos.has(id)) return;
    this.send(event, data);
    if (event === 'entity_despawn') this.vistos.delete(id);
  }

  // The snapshot of server time t (ms): the rows of every entity in view.
  snapshot(t) {
    const e = [];
    for (const id of this.vistos) {
      const ent = this.mundo.entidades.get(id);
      if (ent) e.push(...ent.fila());
    }
    this._emitir({ t, e });
  }

  _emitir(snap) {
    const k = ++this.cuenta;
    const salen = [];
    const cae = (tipo) => this.fallos.find((f) => f.tipo === tipo && k % f.n === 0);
    const parado = this.fallos.some(
      (f) => f.tipo === 'stall' && snap.t - this.t0 >= f.t * 1000 && snap.t - this.t0 < (f.t + f.valor) * 1000);
    const tarde = cae('late');
    if (parado) {
      // A stalled stream sends nothing; held snapshots wait for it to resume.
    } else if (tarde) {
      this.tarde.push({ snap, hasta: snap.t + tarde.valor });
    } else if (cae('swap') && this.retenido === null) {
      this.retenido = snap;
    } else {
      salen.push(snap);
      if (this.retenido !== null) salen.push(this.retenido);
      this.retenido = null;
      if (cae('dup')) salen.push(snap);
    }
    if (!parado) {
      while (this.tarde.length > 0 && this.tarde[0].hasta <= snap.t) salen.push(this.tarde.shift().snap);
    }
    for (const s of salen) this.send('snapshot', s);
  }
}

module.exports = { Vista, ALCANCE, OLVIDO };
