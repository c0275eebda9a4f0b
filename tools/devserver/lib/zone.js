'use strict';
// The development zones: the hub town "ciudad", the open field "bosque" and the farther field
// "campos" behind it, joined by portals, with their waystones; and the enter_zone record that puts
// a character in one. Every real is wrapped so that it reaches the client as a float64 even when it is whole.

const { real } = require('./codec');
const content = require('./content');

const HUB = Object.freeze({
  zone: 'ciudad',
  name: 'Tolvane',
  kind: 'ciudad',
  terrain: 'ciudad',
  size: [160, 160],
  levelRange: '1-10',
  spawn: [0, 0, 8], // x, y, z in metres; the town square, south of the centre
  yaw: 0,
  speed: 6,
  potionCd: 12,
  portals: [
    { pos: [0, -60], to: 'bosque', name: 'Bosque de Tolvane', closed: false },
    { pos: [60, 0], to: 'cantera', name: 'Cantera', closed: true },
  ],
  // The NPCs of lib/entidades.js stand at the same places, keyed "piedra_" + id.
  waystones: [{ id: 'plaza', name: 'Plaza de Tolvane', pos: [0, 16] }],
});

// The open field behind the hub's north portal, where skills can be cast (the hub is a town,
// where they cannot).
const BOSQUE = Object.freeze({
  zone: 'bosque',
  name: 'Bosque de Tolvane',
  kind: 'abierta',
  terrain: 'bosque',
  size: [200, 200],
  levelRange: '3-12',
  spawn: [0, 0, 0],
  yaw: 0,
  speed: 6,
  potionCd: 12,
  portals: [
    { pos: [0, 80], to: 'ciudad', name: 'Tolvane', closed: false },
    { pos: [80, 0], to: 'campos', name: 'Campos de Brezo', closed: false },
  ],
  waystones: [{ id: 'claro', name: 'Claro del bosque', pos: [4, 10] }],
});

// A second field, east of the first through its portal: hills, lakes and a few creatures.
const CAMPOS = Object.freeze({
  zone: 'campos',
  name: 'Campos de Brezo',
  kind: 'abierta',
  terrain: 'campos',
  size: [240, 240],
  levelRange: '6-14',
  spawn: [0, 0, 0],
  yaw: 0,
  speed: 6,
  potionCd: 12,
  portals: [{ pos: [-90, 0], to: 'bosque', name: 'Bosque de Tolvane', closed: false }],
  waystones: [{ id: 'cruce', name: 'Cruce de los campos', pos: [-20, 20] }],
});

const ZONES = Object.freeze({ ciudad: HUB, bosque: BOSQUE, campos: CAMPOS });

// Entity ids of players sit above those of creatures and props, which a later zone will hand out.
const PLAYER_EID_BASE = 100000;

function entityIdOf(character) {
  return PLAYER_EID_BASE + character.id;
}

// The own character as the world scene, the HUD and the local player read it.
function characterRecord(character) {
  return {
    id: character.id,
    name: character.name,
    class: character.class,
    level: character.level,
    xp: character.xp,
    gold: character.gold,
    pvp: false,
    admin: false,
    title: '',
    equip: character.equip,
    look: { genero: character.look.genero },
    guides: [],
  };
}

// epoch: a number the server bumps each time it places the player anew; inputs carry it back.
// pos: [x, y, z] where the player stands, the zone's spawn unless it arrives by portal or waystone.
function enterZoneRecord(character, epoch = 1, zona = HUB, pos = zona.spawn) {
  const r = real;
  return {
    zone: zona.zone,
    name: zona.name,
    kind: zona.kind,
    veteran: false,
    size: zona.size.map(r),
    terrain: zona.terrain,
    level_range: zona.levelRange,
    eid: entityIdOf(character),
    epoch,
    pos: pos.map(r),
    yaw: r(zona.yaw),
    tuning: { speed: r(zona.speed) },
    char: characterRecord(character),
    skills: content.skillsOf(character.class),
    basic: content.BASIC[character.class] ?? '',
    potion_cd: r(zona.potionCd),
    catalog: content.catalog(),
    effects: content.effects(),
    portals: zona.portals.map((p) => ({ pos: p.pos.map(r), to: p.to, name: p.name, closed: p.closed })),
    dungeon: {},
  };
}

module.exports = { HUB, BOSQUE, CAMPOS, ZONES, enterZoneRecord, entityIdOf };
