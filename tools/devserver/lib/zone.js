'use strict';
// The development zone: the hub town "ciudad", and the enter_zone record that puts a character in
// it. Every real is wrapped so that it reaches the client as a float64 even when it is whole.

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
});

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
function enterZoneRecord(character, epoch = 1) {
  const r = real;
  return {
    zone: HUB.zone,
    name: HUB.name,
    kind: HUB.kind,
    veteran: false,
    size: HUB.size.map(r),
    terrain: HUB.terrain,
    level_range: HUB.levelRange,
    eid: entityIdOf(character),
    epoch,
    pos: HUB.spawn.map(r),
    yaw: r(HUB.yaw),
    tuning: { speed: r(HUB.speed) },
    char: characterRecord(character),
    skills: content.skillsOf(character.class),
    basic: content.BASIC[character.class] ?? '',
    potion_cd: r(HUB.potionCd),
    catalog: content.catalog(),
    effects: content.effects(),
    portals: HUB.portals.map((p) => ({ pos: p.pos.map(r), to: p.to, name: p.name, closed: p.closed })),
    dungeon: {},
  };
}

module.exports = { HUB, enterZoneRecord, entityIdOf };
