'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');

const { startTestServer, spawnServer, tempDir, connect, Client, registered, PASSWORD } = require('../testing/harness');
const { decodeEvent } = require('../lib/codec');
const { MALFORMED_FRAMES } = require('../server');

test('--protocol announces another version', async (t) => {
  const server = await startTestServer({ protocol: 26 });
  t.after(() => server.stop());
  const client = await connect(server.url);
  t.after(() => client.close());
  assert.equal(client.welcome.protocol, 26);
});

test('--reject sends rejected after welcome, then closes; an empty reason sends no reason key', async (t) => {
  for (const [reject, expected] of [['server_full', { reason: 'server_full' }], ['', {}]]) {
    const server = await startTestServer({ reject });
    t.after(() => server.stop());
    const client = await Client.open(server.url);
    assert.equal((await client.next()).event, 'welcome');
    const refused = await client.next();
    assert.deepEqual([refused.event, refused.data], ['rejected', expected]);
    await client.closed;
    assert.equal(await client.nextFrame(), null);
  }
});

test('--malformed sends bad frames after welcome and the connection carries on', async (t) => {
  const server = await startTestServer({ malformed: true });
  t.after(() => server.stop());
  const client = await Client.open(server.url);
  t.after(() => client.close());
  assert.equal((await client.next()).event, 'welcome');
  const reasons = [];
  for (let i = 0; i < MALFORMED_FRAMES.length; i++) {
    const frame = await client.nextFrame();
    assert.equal(frame.isBinary, true);
    reasons.push(decodeEvent(frame.bytes).error);
  }
  assert.deepEqual(reasons, ['malformed', 'malformed', 'not_a_map', 'no_event']);
  const reply = await client.ask('login', { username: 'nadie', password: PASSWORD });
  assert.equal(reply.data.reason, 'bad_credentials');
});

test('--close-after closes each connection once the server has sent that many messages', async (t) => {
  const server = await startTestServer({ closeAfter: 2 });
  t.after(() => server.stop());
  const client = await connect(server.url); // message 1
  client.send('register', { username: 'marta', password: PASSWORD, email: 'marta@dev.test', terms: true });
  assert.equal((await client.next()).event, 'auth_ok'); // message 2
  assert.equal(await client.closed, 1000);
  assert.equal(await client.nextFrame(), null);
});

test('--down exits without listening', async () => {
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const p = probe.address().port;
      probe.close(() => resolve(p));
    });
  });
  const proc = spawnServer(['--down', '--port', String(port), '--data', tempDir()]);
  assert.equal(await proc.listening, null);
  assert.equal(await proc.exited, 0);
  const refused = await new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => resolve(false) || socket.destroy());
    socket.once('error', () => resolve(true));
  });
  assert.ok(refused);
});

test('--down-after drops every connection and exits', async () => {
  const proc = spawnServer(['--down-after', '1500', '--data', tempDir()]);
  const port = await proc.listening;
  const client = await connect(`ws://127.0.0.1:${port}`);
  assert.equal(await client.closed, 1006); // dropped, as by a crash: no closing handshake
  assert.equal(await proc.exited, 0);
});

test('--log prints each message both ways with passwords and tokens masked', async () => {
  const proc = spawnServer(['--log', '--data', tempDir()]);
  const port = await proc.listening;
  const url = `ws://127.0.0.1:${port}`;
  const { client, auth } = await registered(url, 'nuria');
  await client.ask('login_token', { token: auth.token });
  await client.close();
  await proc.stop();

  const log = proc.output();
  assert.ok(!log.includes(PASSWORD));
  assert.ok(!log.includes(auth.token));
  const lines = log.split('\n');
  const has = (re) => lines.some((l) => re.test(l));
  assert.ok(has(/-> welcome \{/));
  assert.ok(has(/<- register \{.*"password":"\*\*\*"/));
  assert.ok(has(/-> auth_ok \{.*"token":"\*\*\*"/));
  assert.ok(has(/<- login_token \{"token":"\*\*\*"\}/));
});
