'use strict';
// The numbers of a fight: who a skill's shape reaches, how hard it hits (seeded critical hits),
// experience and levels. Pure functions over plain entities ({x, z, muerto}), so the tests can
// check a shape without a world.

const { Real } = require('./codec');

// A creature's body reaches this far past its centre: a hit at the range's edge still lands.
const CUERPO = 0.8;
// A hit with no target takes the creature nearest the aimed point, within this distance of it.
const APUNTE = 1.5;
// Half the width of a line skill.
const ANCHO_LINEA = 1.0;
const CRITICO = 0.15; // chance
const MULT_CRITICO = 2;
// Damage grows this much a level above the first.
const POR_NIVEL = 0.08;
const NIVEL_MAX = 30;

function numero(v, porDefecto) {
  const n = v instanceof Real ? v.value : v;
  return typeof n === 'number' && Number.isFinite(n) ? n : porDefecto;
}

const lejos = (e, x, z) => Math.hypot(e.x - x, e.z - z);

// The entities of `candidatos` (living ones only) that skill `h` reaches when cast from `desde`
// ([x, z]) at `punto` ([x, z]; the landing for a jump) with `objetivo` (an entity id, 0 for none).
// Single-target shapes give at most one; the others every entity inside the shape.
function alcanzados(h, desde, punto, objetivo, candidatos) {
  const vivos = candidatos.filter((e) => !e.muerto);
  const [cx, cz] = desde;
  const [px, pz] = punto;
  const alcance = numero(h.alcance, 0);
  const radio = numero(h.radio, 0);
  switch (h.forma) {
    case 'golpe':
    case 'proyectil': {
      const enRango = (e) => lejos(e, cx, cz) <= alcance + CUERPO;
      const elegido = vivos.find((e) => e.id === objetivo);
      if (elegido) return enRango(elegido) ? [elegido] : [];
      let mejor = null;
      for (const e of vivos) {
        const d = lejos(e, px, pz);
        if (d <= APUNTE && enRango(e) && (mejor === null || d < lejos(mejor, px, pz))) mejor = e;
      }
      return mejor ? [mejor] : [];
    }
    case 'area_punto':
      return vivos.filter((e) => lejos(e, px, pz) <= radio + CUERPO);
    case 'zona':
      return h.donde === 'propia' ? vivos.filter((e) => lejos(e, cx, cz) <= radio + CUERPO)
        : vivos.filter((e) => lejos(e, px, pz) <= radio + CUERPO);
    case 'salto':
      // Only a jump with a blast radius hits, around where it lands.
      return radio > 0 ? vivos.filter((e) => lejos(e, px, pz) <= radio + CUERPO) : [];
    case 'cono':
    case 'abanico': {
      const rumbo = Math.atan2(pz - cz, px - cx);
      const medio = (numero(h.angulo, 60) * Math.PI) / 360;
      return vivos.filter((e) => {
        const d = lejos(e, cx, cz);
        if (d > alcance + CUERPO) return false;
        if (d < 1e-6) return true;
        let a = Math.atan2(e.z - cz, e.x - cx) - rumbo;
        a = Math.atan2(Math.sin(a), Math.cos(a));
        return Math.abs(a) <= medio;
      });
    }
    case 'linea': {
      const dx = px - cx;
      const dz = pz - cz;
      const largo = Math.hypot(dx, dz);
      if (largo < 1e-6) return [];
      const [ux, uz] = [dx / largo, dz / largo];
      return vivos.filter((e) => {
        const t = (e.x - cx) * ux + (e.z - cz) * uz;
        const lado = Math.abs((e.z - cz) * ux - (e.x - cx) * uz);
        return t >= 0 && t <= alcance + CUERPO && lado <= ANCHO_LINEA + CUERPO / 2;
      });
    }
    default:
      return [];
  }
}

// One hit of `base` damage by a caster of `nivel`: {amount, crit}; `tirada` is a draw in [0, 1).
function golpe(base, nivel, tirada) {
  const crit = tirada < CRITICO;
  const bruto = base * (1 + POR_NIVEL * (Math.max(1, nivel) - 1));
  return { amount: Math.max(1, Math.round(bruto * (crit ? MULT_CRITICO : 1))), crit };
}

// Experience that completes `nivel`; 0 at the highest level.
function xpSiguiente(nivel) {
  return nivel >= NIVEL_MAX ? 0 : 100 * nivel;
}

function hpMaxDe(nivel) {
  return 100 + 12 * (Math.max(1, nivel) - 1);
}

// Experience a kill of a creature of `nivel` gives.
function xpDe(nivel) {
  return 10 * Math.max(1, nivel);
}

// Adds `xp` to a character ({level, xp}); the levels it reached, in order.
function ganarXp(character, xp) {
  const niveles = [];
  character.xp += xp;
  while (character.level < NIVEL_MAX && character.xp >= xpSiguiente(character.level)) {
    character.xp -= xpSiguiente(character.level);
    character.level++;
    niveles.push(character.level);
  }
  if (character.level >= NIVEL_MAX) character.xp = 0;
  return niveles;
}

module.exports = {
  alcanzados, golpe, xpSiguiente, hpMaxDe, xpDe, ganarXp, numero,
  CUERPO, APUNTE, ANCHO_LINEA, CRITICO, MULT_CRITICO, NIVEL_MAX,
};
