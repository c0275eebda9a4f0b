'use strict';
// Command line of the development server. Bad values fall back to the defaults with a warning:
// a typo in a test script should show up in its output, not stop the server.

const path = require('node:path');

const DEFAULTS = Object.freeze({
  port: 27010,
  host: '127.0.0.1',
  dataDir: path.join(__dirname, '..', 'data'),
  protocol: 27,
  reject: null, // null: accept; a string (possibly empty): refuse every connection
  malformed: false,
  closeAfter: 0, // 0: never
  down: false,
  downAfter: 0, // ms; 0: never
  log: false,
  zone: 'ciudad',
  leaveSeconds: 5, // the countdown of char_leave, in seconds of the player's inputs; 0: at once
  inject: Object.freeze([]), // [{tipo, t, valor}], see parseInject
  noEntities: false,
  snapshotHz: 30,
  snapshotFaults: Object.freeze([]), // [{tipo, n | t, valor}], see parseFaults
  weakCreatures: false,
  deadlyCreatures: false,
  levelPerKill: false,
  autoRevive: false,
  bots: Object.freeze([]), // what the server's players do of their own accord, see BOTS
  kit: false, // every character gets the services' test goods and gold once
  help: false,
});

const ZONES = Object.keys(require('./zone').ZONES);

// What --inject can do to a player, and whether it needs a value (a multiplier, seconds, metres).
const INJECTIONS = Object.freeze({ speed: 'mult', root: 'seconds', correct: 'metres', teleport: null });

// Faults --snapshot-faults can put in each connection's snapshot stream: every Nth snapshot
// sent late (by MS of server time), twice, or after the next one; or none for a while.
const FAULTS = Object.freeze({ late: 'ms', dup: null, swap: null, stall: 'seconds' });

// What --bots makes the server's players do: invite each player who enters a zone to their party,
// ask to trade, ask to be friends, invite to their guild, talk in the zone chat, flip their PvP
// flag, and wear markup in their names, tags and lines.
const BOTS = Object.freeze(['invitar', 'comerciar', 'amistad', 'gremio', 'charla', 'pvp', 'marcado']);

const USAGE = `usage: node server.js [options]
  --port N           port to listen on (27010; 0 picks a free one)
  --host ADDR        address to listen on (127.0.0.1)
  --data DIR         folder of the accounts file (tools/devserver/data)
  --protocol N       protocol version announced in welcome (27)
  --reject [REASON]  send "rejected" right after welcome (no reason key when empty)
  --malformed        send a few malformed frames after welcome
  --close-after N    close each connection once the server has sent it N messages
  --down             exit at once without listening
  --down-after MS    drop every connection and exit MS milliseconds after start
  --log              print one line per message, secrets masked
  --zone ZONE        where characters enter: ciudad (a town, no casts), bosque or campos (open
                     fields)
  --leave-seconds N  countdown of char_leave in seconds of the player's inputs (5; 0 leaves at once)
  --inject LIST      at chosen times of each player's inputs, comma-separated:
                     speed@S=MULT, root@S=SECONDS, correct@S=METRES, teleport@S
                     (S: seconds of inputs since entering, input number S x 60)
  --no-entities      no creatures, NPCs, nodes, chests, loot or other players, no snapshots
  --snapshot-hz N    snapshots a second (30; 1 to 60)
  --snapshot-faults LIST
                     faults of each connection's snapshots, comma-separated: late@N=MS,
                     dup@N, swap@N (every Nth snapshot MS ms late, twice, after the next one),
                     stall@S=SECONDS (none from S seconds after entering, for SECONDS)
  --weak-creatures   creatures of 1 hit point whose bites take 1
  --deadly-creatures a creature's bite takes the whole health
  --level-per-kill   every kill gives the experience of a whole level
  --auto-revive      a dead player is revived on the spot by the server after 3 s
  --kit              every character gets, once, goods to try the services with and 250 gold
  --bots LIST        what the server's players do, comma-separated: invitar, comerciar,
                     amistad, gremio (ask each entering player to party, trade, be friends, join
                     the guild), charla (zone chat), pvp (flip a PvP flag), marcado (markup in
                     names, tags and chat)
  --help             this text`;

// Switches that take a value; the value may follow as the next word or after "=".
const VALUED = new Set(['port', 'host', 'data', 'protocol', 'reject', 'close-after', 'down-after', 'zone', 'inject',
  'snapshot-hz', 'snapshot-faults', 'leave-seconds', 'bots']);
const FLAGS = new Set(['malformed', 'down', 'log', 'help', 'no-entities', 'weak-creatures', 'deadly-creatures',
  'level-per-kill', 'auto-revive', 'kit']);

function parseInteger(text, min, max) {
  if (typeof text !== 'string' || !/^-?\d+$/.test(text.trim())) return null;
  const n = Number(text.trim());
  return Number.isSafeInteger(n) && n >= min && n <= max ? n : null;
}

// Returns { options, warnings }; never throws.
function parseArgs(argv) {
  const options = { ...DEFAULTS };
  const warnings = [];
  const args = Array.isArray(argv) ? argv.map(String) : [];

  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    const m = /^--([a-z-]+)(?:=(.*))?$/s.exec(arg);
    if (!m) {
      warnings.push(`ignoring argument '${arg}'`);
      continue;
    }
    const name = m[1];
    let value = m[2];
    if (FLAGS.has(name)) {
      if (value !== undefined) warnings.push(`--${name} takes no value; '${value}' ignored`);
      options[camel(name)] = true;
      continue;
    }
    if (!VALUED.has(name)) {
      warnings.push(`unknown switch --${name}`);
      continue;
    }
    if (value === undefined) {
      const next = args[i + 1];
      if (next !== undefined && !next.startsWith('--')) {
        value = next;
        i++;
      }
    }
    applyValue(options, warnings, name, value);
  }
  return { options, warnings };
}

// "speed@2=0.5,root@4=1.5" -> [{tipo: 'speed', t: 2, valor: 0.5}, {tipo: 'root', t: 4, valor: 1.5}];
// null when any entry is wrong.
function parseInject(text) {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const list = [];
  for (const entry of text.split(',')) {
    const m = /^\s*([a-z]+)@([0-9]+(?:\.[0-9]+)?)(?:=(-?[0-9]+(?:\.[0-9]+)?))?\s*$/.exec(entry);
    if (!m || !Object.hasOwn(INJECTIONS, m[1])) return null;
    const [, tipo, t, valor] = m;
    const needs = INJECTIONS[tipo];
    if ((needs === null) !== (valor === undefined)) return null;
    const item = { tipo, t: Number(t) };
    if (needs !== null) {
      item.valor = Number(valor);
      // A multiplier may be 0 (a root without an end); durations and distances must be positive.
      if (!(needs === 'mult' ? item.valor >= 0 : item.valor > 0)) return null;
    }
    list.push(item);
  }
  return list;
}

// "late@3=200,dup@5,stall@2=1.5" -> [{tipo: 'late', n: 3, valor: 200}, {tipo: 'dup', n: 5},
// {tipo: 'stall', t: 2, valor: 1.5}]; null when any entry is wrong.
function parseFaults(text) {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const list = [];
  for (const entry of text.split(',')) {
    const m = /^\s*([a-z]+)@([0-9]+(?:\.[0-9]+)?)(?:=([0-9]+(?:\.[0-9]+)?))?\s*$/.exec(entry);
    if (!m || !Object.hasOwn(FAULTS, m[1])) return null;
    const [, tipo, a, valor] = m;
    const needs = FAULTS[tipo];
    if ((needs === null) !== (valor === undefined)) return null;
    const item = { tipo };
    if (tipo === 'stall') {
      item.t = Number(a);
    } else {
      item.n = Number(a);
      if (!Number.isSafeInteger(item.n) || item.n < 1) return null;
    }
    if (needs !== null) {
      item.valor = Number(valor);
      if (!(item.valor > 0) || (needs === 'ms' && !Number.isSafeInteger(item.valor))) return null;
    }
    list.push(item);
  }
  return list;
}

function camel(name) {
  return name === 'data' ? 'dataDir' : name.replace(/-([a-z])/g, (_, c) => c.toUpperCase());
}

function applyValue(options, warnings, name, value) {
  const bad = () =>
    warnings.push(`bad value for --${name}: '${value ?? ''}'; using ${JSON.stringify(DEFAULTS[camel(name)])}`);
  switch (name) {
    case 'reject':
      // A bare --reject refuses without a reason key, like an empty one.
      options.reject = value ?? '';
      return;
    case 'host':
    case 'data':
      if (value === undefined || value.trim() === '') return bad();
      options[camel(name)] = name === 'data' ? path.resolve(value) : value.trim();
      return;
    case 'zone':
      if (!ZONES.includes(value)) return bad();
      options.zone = value;
      return;
    case 'inject': {
      const list = parseInject(value);
      if (list === null) return bad();
      options.inject = list;
      return;
    }
    case 'bots': {
      const list = typeof value === 'string' ? value.split(',').map((b) => b.trim()) : [];
      if (list.length === 0 || !list.every((b) => BOTS.includes(b))) return bad();
      options.bots = [...new Set(list)];
      return;
    }
    case 'snapshot-faults': {
      const list = parseFaults(value);
      if (list === null) return bad();
      options.snapshotFaults = list;
      return;
    }
    case 'leave-seconds': {
      // Seconds of inputs, counted in whole inputs (60 a second) by the player's own clock.
      const n = typeof value === 'string' && /^\s*\d+(?:\.\d+)?\s*$/.test(value) ? Number(value) : NaN;
      if (!(n >= 0 && n <= 3600)) return bad();
      options.leaveSeconds = n;
      return;
    }
    case 'snapshot-hz': {
      const n = parseInteger(value, 1, 60);
      if (n === null) return bad();
      options.snapshotHz = n;
      return;
    }
    case 'port': {
      const n = parseInteger(value, 0, 65535);
      if (n === null) return bad();
      options.port = n;
      return;
    }
    case 'protocol': {
      const n = parseInteger(value, -2147483648, 2147483647);
      if (n === null) return bad();
      options.protocol = n;
      return;
    }
    case 'close-after':
    case 'down-after': {
      const n = parseInteger(value, 1, 2147483647);
      if (n === null) return bad();
      options[camel(name)] = n;
      return;
    }
  }
}

module.exports = { DEFAULTS, USAGE, ZONES, BOTS, parseArgs, parseInject, parseFaults };
