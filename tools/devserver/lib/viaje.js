'use strict';
// Ways from one place to another: the portals between zones, the waystones a character discovers
// and travels to, and where it lands when it arrives by either. What the player is near is judged
// on the server's position of it, after every tick that moved it.

const zone = require('./zone');
const { caminableCerca } = require('./entidades');

// A portal asks the player whether to cross once it is this close, and lets it cross from a
// little farther, so a prompt answered while drifting is still honoured.
const RADIO_AVISO = 2.5;
const RADIO_CRUCE = 4;
// Coming this close to a waystone discovers it; the player then stands "at" it.
const RADIO_PIEDRA = 4;
// Arrivals stand this far from the portal or stone they arrive by, toward the zone's spawn:
// beside a portal, out of its prompt, so nobody is sent straight back.
const LLEGADA_PORTAL = 5;
const LLEGADA_PIEDRA = 2.5;

const distancia = (x, z, p) => Math.hypot(p[0] - x, p[1] - z);

// The waystone of this id in any zone, with its zone; null when there is none.
function piedra(id) {
  for (const zona of Object.values(zone.ZONES)) {
    const p = zona.waystones.find((w) => w.id === id);
    if (p) return { zona, piedra: p };
  }
  return null;
}

// The walkable point `metros` from `desde` toward the zone's spawn, as [x, z].
function junto(zona, suelo, desde, metros) {
  const dx = zona.spawn[0] - desde[0];
  const dz = zona.spawn[2] - desde[1];
  const d = Math.hypot(dx, dz);
  const [ux, uz] = d > 1e-6 ? [dx / d, dz / d] : [0, 1];
  return caminableCerca(suelo, desde[0] + ux * metros, desde[1] + uz * metros);
}

// Where a character coming from zone `de` stands in `zona`: beside the portal leading back, or at
// the spawn when there is none.
function llegadaPorPortal(zona, de, suelo) {
  const vuelta = zona.portals.find((p) => p.to === de);
  return vuelta ? junto(zona, suelo, vuelta.pos, LLEGADA_PORTAL) : [zona.spawn[0], zona.spawn[2]];
}

function llegadaAPiedra(zona, p, suelo) {
  return junto(zona, suelo, p.pos, LLEGADA_PIEDRA);
}

// The open portal of the zone to `to` within crossing reach of (x, z): {portal} when there is
// one, else {reason} with the refusal the client shows ("closed" for a closed one in reach).
function cruce(zona, x, z, to) {
  const cerca = zona.portals.filter((p) => p.to === to && distancia(x, z, p.pos) <= RADIO_CRUCE);
  const abierto = cerca.find((p) => !p.closed);
  if (abierto) return { portal: abierto };
  return { reason: cerca.length > 0 ? 'closed' : 'range' };
}

// The waystones record: every waystone of every zone, in zone order, with the character's own.
function registroPiedras(conocidas, at = '') {
  const list = [];
  for (const zona of Object.values(zone.ZONES)) {
    for (const p of zona.waystones) {
      list.push({ id: p.id, zone: zona.zone, zone_name: zona.name, name: p.name, known: conocidas.has(p.id) });
    }
  }
  return { list, price: 0, at, allowed: true, open: false };
}

// What one placed player is near: the portals whose prompt it has had (again only once it has
// left their radius) and the waystone it stands at.
class Cercanias {
  // conocidas: the Set of the character's discovered waystone ids, which this adds to;
  // descubrir(id) is called for each new one (to keep it); send(event, data).
  constructor({ zona, conocidas, send, descubrir = () => {} }) {
    this.zona = zona;
    this.conocidas = conocidas;
    this.send = send;
    this.descubrir = descubrir;
    this.avisados = new Set(); // portals within RADIO_AVISO
    this.at = '';
  }

  // Takes in the place where the player was put, without prompts: one placed on a portal must
  // step off it before it is asked. Waystones are discovered all the same.
  empezar(x, z) {
    for (const p of this.zona.portals) if (distancia(x, z, p.pos) <= RADIO_AVISO) this.avisados.add(p);
    this._piedras(x, z);
  }

  // After a move: a prompt for each open portal newly in reach, and the waystones record again
  // when a waystone was discovered or the one the player stands at changed.
  repasar(x, z) {
    for (const p of this.zona.portals) {
      if (distancia(x, z, p.pos) > RADIO_AVISO) {
        this.avisados.delete(p);
      } else if (!this.avisados.has(p)) {
        this.avisados.add(p);
        if (!p.closed) this.send('portal_prompt', { to: p.to, name: p.name });
      }
    }
    if (this._piedras(x, z)) this.send('waystones', this.registro());
  }

  registro() {
    return registroPiedras(this.conocidas, this.at);
  }

  // True when what the record says changed.
  _piedras(x, z) {
    let cambio = false;
    let at = '';
    for (const p of this.zona.waystones) {
      if (distancia(x, z, p.pos) > RADIO_PIEDRA) continue;
      if (at === '') at = p.id;
      if (this.conocidas.has(p.id)) continue;
      this.conocidas.add(p.id);
      this.descubrir(p.id);
      cambio = true;
    }
    cambio ||= at !== this.at;
    this.at = at;
    return cambio;
  }
}

module.exports = {
  Cercanias, piedra, cruce, llegadaPorPortal, llegadaAPiedra, registroPiedras,
  RADIO_AVISO, RADIO_CRUCE, RADIO_PIEDRA, LLEGADA_PORTAL,
};
