#!/usr/bin/env node
'use strict';
// Development game server: speaks the client's event protocol over WebSocket on 127.0.0.1:27010
// (accounts, characters, a hub town and two open fields with their entities, portals and waystones), with switches that
// make it misbehave on purpose for the client's connection tests. Run with --help for the switches.

const { WebSocketServer, WebSocket } = require('ws');

const codec = require('./lib/codec');
const { handlers, FieldError } = require('./lib/handlers');
const { DEFAULTS, USAGE, parseArgs } = require('./lib/options');
const { Store } = require('./lib/store');
const { registroDescartes } = require('./lib/descartes');

const SERVER_NAME = 'Tolvane (desarrollo)';
const MAX_PAYLOAD = 1 << 20;
const LOG_LINE_MAX = 400;
// Errors answered per connection; past that, bad frames are dropped silently.
const ERROR_REPLIES_MAX = 64;
// The client sends a heartbeat every 10 s; a connection silent for much longer is gone.
const IDLE_TIMEOUT_MS = 60 * 1000;
// The world's tick, the client's fixed physics rate; a stall longer than this many ticks is not
// caught up.
const TICK_HZ = 60;
const TICKS_SEGUIDOS_MAX = 4;

// Frames sent by --malformed, each wrong in its own way.
const MALFORMED_FRAMES = [
  Uint8Array.of(0xc1), // a type byte MessagePack never uses
  Uint8Array.of(0xa5, 0x65, 0x76), // a five-byte text cut after two bytes
  codec.encode([1, 2, 3]), // valid, but not a map
  codec.encode({ data: {} }), // a map without "event"
];

// Copy of a payload for the log: secrets masked, bytes summarised.
function masked(value, depth = 0) {
  if (value instanceof codec.Real) return value.value;
  if (ArrayBuffer.isView(value)) return `<${value.byteLength} bytes>`;
  if (value === null || typeof value !== 'object' || depth > 16) return value;
  if (Array.isArray(value)) return value.map((v) => masked(v, depth + 1));
  const out = {};
  for (const [k, v] of Object.entries(value)) {
    out[k] = k === 'password' || k === 'token' ? '***' : masked(v, depth + 1);
  }
  return out;
}

function clip(line) {
  return line.length > LOG_LINE_MAX ? `${line.slice(0, LOG_LINE_MAX)}…` : line;
}

// Starts listening; resolves to { port, host, close(), closed } once the socket is bound.
// options: those of lib/options.js plus print (one log line), authFailLimit, idleTimeoutMs, tickHz
// (world ticks a second; snapshots are taken on ticks, at most one a tick).
function startServer(userOptions = {}) {
  const options = { authFailLimit: 10, idleTimeoutMs: IDLE_TIMEOUT_MS, tickHz: TICK_HZ, ...DEFAULTS, ...userOptions };
  const print = options.print ?? ((line) => console.log(line));
  const warn = (msg) => print(`[devserver] warning: ${msg}`);

  const server = {
    options,
    store: new Store(options.dataDir, warn).load(),
    inWorld: new Map(), // character id -> connection
    authFailures: new Map(), // remote address -> times of failed sign-ins
    connections: new Set(),
    mundos: new Map(), // zone key -> lib/entidades.js Mundo, made when a character first enters it
    ticks: 0, // world ticks since start
    // The server clock of snapshots: milliseconds of world ticks, so it never runs backwards and
    // moves exactly as far as the entities did.
    ahora: () => Math.round((server.ticks * 1000) / options.tickHz),
  };
  let nextId = 1;

  function logLine(ctx, arrow, what) {
    if (options.log) print(clip(`[devserver] #${ctx.id} ${arrow} ${what}`));
  }

  function sendBytes(ctx, bytes, describe) {
    if (ctx.ws.readyState !== WebSocket.OPEN) return false;
    ctx.ws.send(bytes, { binary: true });
    ctx.sent++;
    logLine(ctx, '->', describe());
    if (options.closeAfter > 0 && ctx.sent >= options.closeAfter) ctx.ws.close(1000, 'close-after');
    return true;
  }

  // The one way a message leaves the server: {"event": event, "data": data} in one binary frame.
  function send(ws, event, data = {}) {
    const ctx = ws.ctx;
    let bytes;
    try {
      bytes = codec.encodeEvent(event, data);
    } catch (err) {
      warn(`cannot encode ${event}: ${err.message}`);
      return false;
    }
    return sendBytes(ctx, bytes, () => `${event} ${JSON.stringify(masked(data))}`);
  }

  function replyError(ctx, data) {
    if (ctx.errorsSent >= ERROR_REPLIES_MAX) return;
    ctx.errorsSent++;
    send(ctx.ws, 'error', data);
  }

  async function dispatch(ctx, event, data) {
    const handler = Object.hasOwn(handlers, event) ? handlers[event] : null;
    if (!handler) {
      // Once per name: the client may send an event we do not know yet sixty times a second.
      if (!ctx.unknownSeen.has(event)) {
        ctx.unknownSeen.add(event);
        replyError(ctx, { reason: 'unknown_event', event });
      }
      return;
    }
    ctx.event = event;
    try {
      await handler(ctx, data);
    } catch (err) {
      if (err instanceof FieldError) {
        ctx.descartar(`field:${event}:${err.field}`, `${event} dropped: bad field ${err.field}`);
        replyError(ctx, { reason: 'bad_field', event, field: err.field });
      } else {
        warn(`handler ${event} failed: ${err.stack ?? err}`);
        replyError(ctx, { reason: 'server_error', event });
      }
    }
  }

  // One tick of the zones' own entities and of every player in the world, then what each player
  // sees of the entities; a fault in one player's state leaves the others moving.
  function tickWorld() {
    server.ticks++;
    const eventos = new Map();
    for (const mundo of server.mundos.values()) {
      try {
        mundo.tick();
      } catch (err) {
        warn(`tick of zone ${mundo.zona.zone} failed: ${err.stack ?? err}`);
      }
      eventos.set(mundo, mundo.tomarEventos());
    }
    const tocaSnapshot = Math.floor((server.ticks * options.snapshotHz) / options.tickHz) >
      Math.floor(((server.ticks - 1) * options.snapshotHz) / options.tickHz);
    for (const ctx of server.inWorld.values()) {
      try {
        ctx.jugador?.tick();
        const vista = ctx.jugador ? ctx.vista : null;
        if (!vista) continue;
        for (const [id, event, data, para] of eventos.get(vista.mundo) ?? []) vista.evento(id, event, data, para);
        if (tocaSnapshot) {
          vista.repasar(ctx.jugador.x, ctx.jugador.z);
          vista.snapshot(server.ahora());
        }
      } catch (err) {
        warn(`tick of connection #${ctx.id} failed: ${err.stack ?? err}`);
        ctx.jugador = null;
        ctx.vista = null;
      }
    }
  }

  function onMessage(ctx, bytes, isBinary) {
    ctx.lastSeen = Date.now();
    if (ctx.rejected) return;
    if (!isBinary) {
      logLine(ctx, '<-', `(text frame, ${bytes.length} bytes)`);
      return replyError(ctx, { reason: 'text_frame' });
    }
    const message = codec.decodeEvent(bytes);
    if (message.error) {
      logLine(ctx, '<-', `(${message.error}, ${bytes.length} bytes)`);
      return replyError(ctx, { reason: message.error });
    }
    logLine(ctx, '<-', `${message.event} ${JSON.stringify(masked(message.data))}`);
    // One message at a time per connection, in arrival order, even when a handler awaits.
    ctx.queue = ctx.queue.then(() => dispatch(ctx, message.event, message.data));
  }

  function onConnection(ws, req) {
    const ctx = {
      id: nextId++,
      ws,
      server,
      address: req.socket.remoteAddress ?? '',
      sent: 0,
      errorsSent: 0,
      unknownSeen: new Set(),
      lastSeen: Date.now(),
      queue: Promise.resolve(),
      rejected: false,
      event: '',
      account: null,
      tokenDigest: null,
      character: null,
      epoch: 0,
      jugador: null, // lib/jugador.js, while a character is in the world
      vista: null, // lib/vista.js, what the character sees of the zone's entities
      cercanias: null, // lib/viaje.js, the portals and waystones the character is near
      luchador: null, // lib/luchador.js, the character's health, death and progress in the world
      alSalir: null, // takes the character out of the others' views
      send: (event, data) => send(ws, event, data),
      descartar: null,
      anotar: (line) => print(`[devserver] #${ctx.id} ${line}`),
      enterWorld(character) {
        ctx.character = character;
        ctx.epoch++;
        server.inWorld.set(character.id, ctx);
      },
      leaveWorld() {
        if (ctx.character) ctx.alDejarMundo?.();
        if (ctx.character && server.inWorld.get(ctx.character.id) === ctx) server.inWorld.delete(ctx.character.id);
        ctx.character = null;
        ctx.jugador = null;
        ctx.vista = null;
        ctx.cercanias = null;
        ctx.luchador = null;
        ctx.alSalir?.();
        ctx.alSalir = null;
      },
    };
    const descartes = registroDescartes(warn);
    ctx.descartar = (clave, line) => descartes(clave, `#${ctx.id} ${line}`);
    ws.ctx = ctx;
    server.connections.add(ctx);
    logLine(ctx, '--', `connected from ${ctx.address}`);

    ws.on('message', (bytes, isBinary) => onMessage(ctx, bytes, isBinary));
    ws.on('error', (err) => warn(`connection #${ctx.id}: ${err.message}`));
    ws.on('close', (code) => {
      ctx.leaveWorld();
      server.connections.delete(ctx);
      logLine(ctx, '--', `closed (${code})`);
    });

    send(ws, 'welcome', { id: ctx.id, server_name: SERVER_NAME, protocol: options.protocol });
    if (options.reject !== null) {
      ctx.rejected = true;
      send(ws, 'rejected', options.reject === '' ? {} : { reason: options.reject });
      ws.close(1008, 'rejected');
      return;
    }
    if (options.malformed) {
      for (const frame of MALFORMED_FRAMES) sendBytes(ctx, frame, () => `(malformed frame, ${frame.length} bytes)`);
    }
  }

  return new Promise((resolve, reject) => {
    const wss = new WebSocketServer({
      host: options.host,
      port: options.port,
      maxPayload: MAX_PAYLOAD,
      perMessageDeflate: false,
    });
    let resolveClosed;
    const closed = new Promise((r) => (resolveClosed = r));
    const timers = [];

    let closing = false;
    function close() {
      if (closing) return closed;
      closing = true;
      for (const t of timers) clearInterval(t);
      for (const ctx of server.connections) ctx.ws.terminate();
      wss.close(() => resolveClosed());
      return closed;
    }

    wss.once('error', reject);
    wss.on('connection', onConnection);
    wss.once('listening', () => {
      wss.off('error', reject);
      wss.on('error', (err) => warn(err.message));
      const sweep = setInterval(() => {
        const now = Date.now();
        for (const ctx of server.connections) {
          if (now - ctx.lastSeen > options.idleTimeoutMs) {
            warn(`connection #${ctx.id} silent for ${options.idleTimeoutMs} ms; dropped`);
            ctx.ws.terminate();
          }
        }
      }, Math.min(options.idleTimeoutMs, 15000));
      sweep.unref();
      timers.push(sweep);
      // Fixed ticks counted from the start, so the rate holds whatever the timer's own jitter.
      const start = performance.now();
      let ticks = 0;
      const world = setInterval(() => {
        const due = Math.floor(((performance.now() - start) * options.tickHz) / 1000);
        for (let n = 0; ticks < due && n < TICKS_SEGUIDOS_MAX; n++, ticks++) tickWorld();
        ticks = Math.max(ticks, due - TICKS_SEGUIDOS_MAX);
      }, Math.max(1, Math.floor(500 / options.tickHz)));
      world.unref();
      timers.push(world);
      if (options.downAfter > 0) timers.push(setTimeout(close, options.downAfter));
      resolve({ port: wss.address().port, host: options.host, server, close, closed, send });
    });
  });
}

async function main(argv) {
  const { options, warnings } = parseArgs(argv);
  for (const w of warnings) console.log(`[devserver] warning: ${w}`);
  if (options.help) {
    console.log(USAGE);
    return 0;
  }
  if (options.down) {
    console.log('[devserver] down: not listening');
    return 0;
  }
  let handle;
  try {
    handle = await startServer(options);
  } catch (err) {
    console.log(`[devserver] cannot listen on ${options.host}:${options.port}: ${err.message}`);
    return 1;
  }
  console.log(`[devserver] listening on ws://${handle.host}:${handle.port} (protocol ${options.protocol}, ` +
    `data ${options.dataDir})`);
  const stop = () => handle.close();
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
  await handle.closed;
  console.log('[devserver] stopped');
  return 0;
}

if (require.main === module) {
  main(process.argv.slice(2)).then((code) => process.exit(code));
}

module.exports = { startServer, main, SERVER_NAME, MALFORMED_FRAMES };
