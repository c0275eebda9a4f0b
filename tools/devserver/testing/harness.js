'use strict';
// Test harness of the development server: a server on a free port over a temporary data folder,
// in this process or as a child process, and a client that reads its events in order. Kept out
// of test/ so that the test runner does not take it for a test file.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { WebSocket } = require('ws');
const { Decoder } = require('@msgpack/msgpack');

const { startServer } = require('../server');
const codec = require('../lib/codec');

// Only a guard against a hung test, never a measured time.
const WAIT_MS = 5000;
const SERVER_JS = path.join(__dirname, '..', 'server.js');

// Temporary data folders live until the test process ends, so a test may restart a server on one.
const tempDirs = [];
process.once('exit', () => {
  for (const dir of tempDirs) fs.rmSync(dir, { recursive: true, force: true });
});

function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'devserver-test-'));
  tempDirs.push(dir);
  return dir;
}

// In-process server; its log lines are kept in `lines`. Call stop() when done. The zones are
// empty of entities unless a test asks for them (noEntities: false), so that a test reading
// replies in order does not meet a snapshot between them; char_leave leaves at once unless a test
// asks for the countdown (leaveSeconds).
async function startTestServer(options = {}) {
  const dataDir = options.dataDir ?? tempDir();
  const lines = [];
  const handle = await startServer({ port: 0, dataDir, print: (l) => lines.push(l), noEntities: true, leaveSeconds: 0,
    ...options });
  return {
    ...handle,
    dataDir,
    lines,
    url: `ws://127.0.0.1:${handle.port}`,
    stop: () => handle.close(),
  };
}

// Child-process server for the switches that act on the process itself.
function spawnServer(args) {
  const child = spawn(process.execPath, [SERVER_JS, '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  const listening = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`server did not start:\n${output}`)), WAIT_MS);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const m = /listening on ws:\/\/[^:]+:(\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    exited.then(() => {
      clearTimeout(timer);
      resolve(null);
    });
  });
  return {
    child,
    listening,
    exited,
    output: () => output,
    stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

const rawDecoder = new Decoder();

// A client that queues every frame it gets; next() takes them in order.
class Client {
  static async open(url) {
    const client = new Client(url);
    await client.opened;
    return client;
  }

  constructor(url) {
    this.ws = new WebSocket(url);
    this.frames = [];
    this.waiters = [];
    this.closeCode = null;
    this.opened = new Promise((resolve, reject) => {
      this.ws.once('open', resolve);
      this.ws.once('error', reject);
    });
    this.closed = new Promise((resolve) => {
      this.ws.once('close', (code) => {
        this.closeCode = code;
        this._wake();
        resolve(code);
      });
    });
    this.ws.on('message', (bytes, isBinary) => {
      this.frames.push({ bytes: new Uint8Array(bytes), isBinary });
      this._wake();
    });
  }

  _wake() {
    for (const w of this.waiters.splice(0)) w();
  }

  // The next raw frame { bytes, isBinary }, or null once the socket has closed.
  async nextFrame() {
    const deadline = Date.now() + WAIT_MS;
    while (this.frames.length === 0) {
      if (this.closeCode !== null) return null;
      const left = deadline - Date.now();
      if (left <= 0) throw new Error('no frame from the server');
      await new Promise((resolve) => {
        const t = setTimeout(resolve, left);
        this.waiters.push(() => {
          clearTimeout(t);
          resolve();
        });
      });
    }
    return this.frames.shift();
  }

  // The next message decoded as {event, data}; throws on a frame that is not one.
  async next() {
    const frame = await this.nextFrame();
    if (frame === null) throw new Error('connection closed');
    const value = rawDecoder.decode(frame.bytes);
    return { event: value.event, data: value.data, bytes: frame.bytes, keys: Object.keys(value) };
  }

  // Skips messages until one of this event arrives.
  async expect(event) {
    for (;;) {
      const msg = await this.next();
      if (msg.event === event) return msg.data;
      if (msg.event === 'error') throw new Error(`error while waiting for ${event}: ${JSON.stringify(msg.data)}`);
    }
  }

  send(event, data = {}) {
    this.ws.send(codec.encodeEvent(event, data), { binary: true });
  }

  sendRaw(bytes, binary = true) {
    this.ws.send(bytes, { binary });
  }

  // Sends and returns the next message.
  async ask(event, data = {}) {
    this.send(event, data);
    return this.next();
  }

  close() {
    this.ws.close();
    return this.closed;
  }
}

// Opens a client and consumes the welcome.
async function connect(url) {
  const client = await Client.open(url);
  client.welcome = await client.expect('welcome');
  return client;
}

const PASSWORD = 'contraseña-larga';

// Registers an account and returns its signed-in client and the auth_ok record.
async function registered(url, username, extra = {}) {
  const client = await connect(url);
  const reply = await client.ask('register', {
    username,
    password: PASSWORD,
    remember: true,
    email: `${username}@dev.test`,
    terms: true,
    ...extra,
  });
  if (reply.event !== 'auth_ok') throw new Error(`register refused: ${JSON.stringify(reply.data)}`);
  return { client, auth: reply.data };
}

module.exports = { tempDir, startTestServer, spawnServer, Client, connect, registered, PASSWORD };
