'use strict';
// Game content of the development server: the four classes, their starter equipment and skills,
// the item catalog and the effect names. Small on purpose: enough for every screen to have
// something real to show, not a balanced game.

const { real } = require('./codec');
const objetos = require('./objetos');

const CLASSES = Object.freeze(['guardian', 'tirador', 'arcanista', 'clerigo']);

const MAX_CHARACTERS = 4;

// Visual equipment of a new character: slot -> [visual key, rarity].
const STARTER = Object.freeze({
  guardian: { arma: ['espada', 0] },
  tirador: { arma: ['arco', 0] },
  arcanista: { arma: ['baston', 0] },
  clerigo: { arma: ['cetro', 0] },
});

const BASIC = Object.freeze({
  guardian: 'espadazo',
  tirador: 'disparo',
  arcanista: 'chispa_mana',
  clerigo: 'juicio',
});

// Skill records as the local player and the skill book read them. Built per call: the client
// stamps each record, and a fresh copy keeps one connection's record from leaking into another.
function skillsOf(klass) {
  const r = real;
  switch (klass) {
    case 'guardian':
      return {
        espadazo: { nombre: 'Espadazo', nivel: 1, forma: 'golpe', alcance: r(2.5), cd: r(0.8) },
        golpe_escudo: { nombre: 'Golpe de escudo', nivel: 1, forma: 'cono', alcance: r(3), angulo: r(90), cd: r(6) },
        torbellino: { nombre: 'Torbellino', nivel: 1, forma: 'zona', donde: 'propia', alcance: r(0), radio: r(4),
          cd: r(10) },
        embate: { nombre: 'Embate', nivel: 1, forma: 'salto', alcance: r(8), cd: r(8), dura: r(0.55),
          estilo: 'impacto', radio: r(3) },
        grito_guerra: { nombre: 'Grito de guerra', nivel: 1, forma: 'buff', grupo: r(12), cd: r(20) },
      };
    case 'tirador':
      return {
        disparo: { nombre: 'Disparo', nivel: 1, forma: 'proyectil', alcance: r(14), cd: r(0.7) },
        flecha_perforante: { nombre: 'Flecha perforante', nivel: 1, forma: 'linea', alcance: r(16), cd: r(5) },
        abanico_dagas: { nombre: 'Abanico de flechas', nivel: 1, forma: 'abanico', alcance: r(12), angulo: r(50), n: 5,
          cd: r(7) },
        salto: { nombre: 'Salto atrás', nivel: 1, forma: 'salto', alcance: r(7), cd: r(9), dura: r(0.4),
          estilo: 'brinco' },
        ojo_halcon: { nombre: 'Ojo de halcón', nivel: 1, forma: 'buff', cd: r(25) },
      };
    case 'arcanista':
      return {
        chispa_mana: { nombre: 'Chispa de maná', nivel: 1, forma: 'proyectil', alcance: r(12), cd: r(0.8) },
        meteoro: { nombre: 'Meteoro', nivel: 1, forma: 'area_punto', alcance: r(10), radio: r(3), cd: r(8),
          mueve: true },
        nova_escarcha: { nombre: 'Nova de escarcha', nivel: 1, forma: 'zona', donde: 'propia', alcance: r(0),
          radio: r(5), cd: r(12) },
        parpadeo: { nombre: 'Parpadeo', nivel: 1, forma: 'salto', alcance: r(9), cd: r(10), dura: r(0.15),
          estilo: 'teleport' },
        escudo_arcano: { nombre: 'Escudo arcano', nivel: 1, forma: 'buff', cd: r(18) },
      };
    case 'clerigo':
      return {
        juicio: { nombre: 'Juicio', nivel: 1, forma: 'proyectil', alcance: r(11), cd: r(0.9) },
        consagracion: { nombre: 'Consagración', nivel: 1, forma: 'zona', donde: 'propia', alcance: r(0), radio: r(4),
          cd: r(10) },
        luz_sagrada: { nombre: 'Luz sagrada', nivel: 1, forma: 'area_punto', alcance: r(10), radio: r(2.5),
          cd: r(6) },
        sanacion: { nombre: 'Sanación', nivel: 1, forma: 'buff', grupo: r(10), cd: r(12) },
        escudo_fe: { nombre: 'Escudo de fe', nivel: 1, forma: 'buff', grupo: r(10), cd: r(20) },
      };
    default:
      return {};
  }
}

// The action bar a new character starts with: the basic attack on the left button, the other
// skills on keys 1 to 4 in the order of skillsOf, and the class's jump again on 5, the key the
// client's jump demonstration casts.
function barOf(klass) {
  const skills = skillsOf(klass);
  const [basic, ...rest] = Object.keys(skills);
  const bar = {};
  if (basic !== undefined) bar.lmb = basic;
  rest.forEach((key, n) => (bar[String(n + 1)] = key));
  const salto = rest.find((key) => skills[key].forma === 'salto');
  if (salto !== undefined) bar['5'] = salto;
  return bar;
}

// Effects named by skills, set bonuses and status events.
function effects() {
  return {
    sangrado: { nombre: 'Sangrado', texto: 'daño cada segundo' },
    ralentizado: { nombre: 'Ralentizado', texto: 'se mueve más despacio' },
    aturdido: { nombre: 'Aturdido', texto: 'no puede actuar' },
    escudo: { nombre: 'Escudo', texto: 'absorbe daño' },
  };
}

function catalog() {
  const r = real;
  return {
    bases: {
      espada_hierro: { nombre: 'Espada de hierro', ranura: 'arma', visual: 'espada', clases: ['guardian'] },
      arco_corto: { nombre: 'Arco corto', ranura: 'arma', visual: 'arco', clases: ['tirador'] },
      baston_roble: { nombre: 'Bastón de roble', ranura: 'arma', visual: 'baston', clases: ['arcanista'] },
      cetro_novicio: { nombre: 'Cetro de novicio', ranura: 'arma', visual: 'cetro', clases: ['clerigo'] },
      yelmo_cuero: { nombre: 'Yelmo de cuero', ranura: 'cabeza', visual: 'yelmo' },
      peto_cuero: { nombre: 'Peto de cuero', ranura: 'pecho', visual: 'peto' },
      botas_cuero: { nombre: 'Botas de cuero', ranura: 'pies', visual: 'botas' },
      anillo_cobre: { nombre: 'Anillo de cobre', ranura: 'anillo', visual: 'anillo' },
      pocion_vida: { nombre: 'Poción de vida', ranura: 'consumible', visual: 'pocion', apilable: true },
      llave_cofre: { nombre: 'Llave de cofre', ranura: 'consumible', visual: 'llave', apilable: true },
      chatarra_oxidada: { nombre: 'Chatarra oxidada', ranura: 'mena', visual: 'mena', apilable: true },
      ...structuredClone(objetos.BASES),
    },
    sets: {
      vigia: {
        nombre: 'Vigía',
        de: 'del',
        bonos: {
          2: { stat: 'vida', n: r(1.5) },
          3: { effect: 'escudo' },
          4: { hit: 'sangrado', dura: r(4), cd: r(10) },
        },
      },
    },
    set_pieces: {
      yelmo_cuero: { pieza: 'Yelmo' },
      peto_cuero: { pieza: 'Peto' },
      botas_cuero: { pieza: 'Botas' },
    },
    rarities: [
      ['comun', 'Común', '#d9d9d9'],
      ['poco_comun', 'Poco común', '#5fd35f'],
      ['raro', 'Raro', '#4f8cff'],
      ['epico', 'Épico', '#b05cff'],
      ['legendario', 'Legendario', '#ff9a2e'],
    ],
    attrs: {
      danio: 'Daño',
      armadura: 'Armadura',
      vida: 'Vida',
      fuerza: 'Fuerza',
      destreza: 'Destreza',
      intelecto: 'Intelecto',
      critico: 'Crítico',
      vel_ataque: 'Velocidad de ataque',
      robo_vida: 'Robo de vida',
    },
    percent: ['critico', 'vel_ataque', 'robo_vida'],
    flat: ['robo_vida'],
    special: ['robo_vida'],
    grow: r(0.18),
    attr_base: { vida: r(20), armadura: r(6), fuerza: r(4), destreza: r(4), intelecto: r(4), critico: r(1.5) },
    sell: [2, r(1.5), [r(1), r(1.5), r(2.5), r(4), r(6)]],
    slots: ['arma', 'cabeza', 'pecho', 'espalda', 'manos', 'pies', 'amuleto', 'anillo1', 'anillo2', 'cinturon'],
    forge: objetos.forja(),
  };
}

// What each skill does on the server, apart from its shape: base damage to every creature it hits
// ("dano") or hit points it gives back to the caster and the players of its group ("cura"). A skill
// missing here (the buffs) only shows.
const PODER = Object.freeze({
  espadazo: { dano: 30 },
  golpe_escudo: { dano: 24 },
  torbellino: { dano: 20 },
  embate: { dano: 26 },
  disparo: { dano: 26 },
  flecha_perforante: { dano: 34 },
  abanico_dagas: { dano: 18 },
  chispa_mana: { dano: 28 },
  meteoro: { dano: 45 },
  nova_escarcha: { dano: 22 },
  juicio: { dano: 24 },
  consagracion: { dano: 18 },
  luz_sagrada: { dano: 30 },
  sanacion: { cura: 60 },
});

// A new character's bag: a few health potions, for the Q slot and the potion button.
function starterItems() {
  return [{ id: 1, base: 'pocion_vida', rareza: 0, nivel: 1, n: 5, pos: 0 }];
}

// What a creature may leave besides its gold: one of these, drawn by the zone's seeded generator.
const BOTIN = Object.freeze([
  { base: 'pocion_vida', n: 2 },
  { base: 'espada_hierro', rareza: 1, stats: { danio: 14 } },
  { base: 'yelmo_cuero', rareza: 2, stats: { armadura: 9 }, set: 'vigia' },
  { base: 'botas_cuero', rareza: 0, stats: { armadura: 4 } },
  { base: 'anillo_cobre', rareza: 3, stats: { critico: 2.5 } },
  { base: 'llave_cofre', n: 1 },
]);

module.exports = { CLASSES, MAX_CHARACTERS, STARTER, BASIC, PODER, BOTIN, skillsOf, barOf, effects, catalog,
  starterItems };
