'use strict';
// What the NPC services of the development server deal in: the bases they add to the catalog,
// the smithing table, the starting bag, the merchant's goods and the quests. Data only; the rules
// are in lib/servicios.js.

const { real } = require('./codec');

// Bases added to the catalog of lib/content.js: the smith's ore, bars and essences.
const BASES = Object.freeze({
  mena_hierro: { nombre: 'Mena de hierro', ranura: 'mena', visual: 'mena', apilable: true },
  lingote_hierro: { nombre: 'Lingote de hierro', ranura: 'material', visual: 'lingote', apilable: true },
  esencia_poco_comun: { nombre: 'Esencia poco común', ranura: 'esencia', visual: 'esencia', apilable: true },
  esencia_rara: { nombre: 'Esencia rara', ranura: 'esencia', visual: 'esencia', apilable: true },
  esencia_epica: { nombre: 'Esencia épica', ranura: 'esencia', visual: 'esencia', apilable: true },
  esencia_legendaria: { nombre: 'Esencia legendaria', ranura: 'esencia', visual: 'esencia', apilable: true },
});

// The catalog's smithing table: one tier, its ore and its bar; the essence of each rarity 1 to 4.
function forja() {
  return {
    tiers: [[1, 'mena_hierro', 'lingote_hierro']],
    essences: ['esencia_poco_comun', 'esencia_rara', 'esencia_epica', 'esencia_legendaria'],
    salvage: [1, 5, 10, 15, 25],
  };
}

// Equipment slot of each catalog "ranura" that one can wear; the rest (potions, ore) cannot be.
const RANURAS = Object.freeze({
  arma: ['arma'],
  cabeza: ['cabeza'],
  pecho: ['pecho'],
  pies: ['pies'],
  anillo: ['anillo1', 'anillo2'],
});

// The class weapon of the starting bag, worn from the start.
const ARMA_INICIAL = Object.freeze({
  guardian: 'espada_hierro',
  tirador: 'arco_corto',
  arcanista: 'baston_roble',
  clerigo: 'cetro_novicio',
});

// Another class's weapon, carried so that "wrong_class" can be tried.
const ARMA_AJENA = Object.freeze({
  guardian: 'arco_corto',
  tirador: 'baston_roble',
  arcanista: 'cetro_novicio',
  clerigo: 'espada_hierro',
});

const ORO_INICIAL = 250;
const MOCHILA_MAX = 30;
const BANCO_MAX = 24;

// The bag a character starts with, in cell order (ids are handed out by lib/servicios.js). The
// helmet comes first: a client that wears the first wearable item it carries starts there.
function mochilaInicial(klass) {
  return [
    { base: 'yelmo_cuero', rareza: 1, nivel: 2, stats: { armadura: 4 } },
    { base: 'pocion_vida', n: 3 },
    { base: 'mena_hierro', n: 60 },
    { base: ARMA_AJENA[klass] ?? 'arco_corto', rareza: 0, nivel: 1, stats: { danio: 6 } },
    { base: 'anillo_cobre', rareza: 2, nivel: 20, stats: { critico: real(1.5) } }, // too high a level
    { base: 'botas_cuero', rareza: 0, nivel: 1, stats: { armadura: 2 } },
  ];
}

// The merchant's goods: shop entries carry their own ids, which `buy` names.
const TIENDA = Object.freeze([
  { id: 1, base: 'pocion_vida', n: 1, price: 10 },
  { id: 2, base: 'llave_cofre', n: 1, price: 25 },
  { id: 3, base: 'peto_cuero', rareza: 1, nivel: 3, stats: { armadura: 6 }, price: 60 },
  { id: 4, base: 'anillo_cobre', rareza: 4, nivel: 8, stats: { critico: 4 }, price: 5000 },
]);

// Quests of the quest giver (role "misiones"). `presa` is the creature kind a kill counts for,
// null for any creature.
const MISIONES = Object.freeze([
  {
    id: 'limpieza',
    nombre: 'Limpieza del bosque',
    texto: 'Las criaturas del bosque se acercan demasiado al camino. Acaba con tres.',
    respuesta: 'Buen trabajo. El camino vuelve a ser seguro.',
    objetivo: { tipo: 'matar', nombre: 'Criaturas del bosque', n: 3 },
    recompensa: { xp: 120, oro: 40 },
    presa: null,
  },
  {
    id: 'huesos',
    nombre: 'Huesos inquietos',
    texto: 'Los esqueletos del bosque no descansan. Devuélvelos a la tierra.',
    respuesta: 'Que descansen de una vez.',
    objetivo: { tipo: 'matar', nombre: 'Esqueleto', n: 2 },
    recompensa: { xp: 80, oro: 25, rareza: 2 },
    diaria: true,
    presa: 'esqueleto',
  },
]);

// The group board's dungeons.
const MAZMORRAS = Object.freeze([
  { id: 'cripta', name: 'Cripta olvidada', levels: '5-12', zone: 'Bosque de Tolvane', why: '', veteran_why: 'veteran' },
  { id: 'forja', name: 'Forja profunda', levels: '12-20', zone: 'Campos de Brezo', why: 'level',
    veteran_why: 'veteran' },
]);

module.exports = {
  BASES, RANURAS, ARMA_INICIAL, ORO_INICIAL, MOCHILA_MAX, BANCO_MAX, TIENDA, MISIONES, MAZMORRAS,
  forja, mochilaInicial,
};
