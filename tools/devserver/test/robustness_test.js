'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');

const { startTestServer, connect, registered, PASSWORD } = require('../testing/harness');
const codec = require('../lib/codec');

test('bad client frames get an error reason and the connection goes on working', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const { client } = await registered(server.url, 'olga');
  t.after(() => client.close());

  const cases = [
    ['not MessagePack', Uint8Array.of(0xc1, 0x00), { reason: 'malformed' }],
    ['truncated', Uint8Array.of(0x82, 0xa5), { reason: 'malformed' }],
    ['a non-map', codec.encode(['login']), { reason: 'not_a_map' }],
    ['a map without event', codec.encode({ data: { id: 1 } }), { reason: 'no_event' }],
    ['unknown event', codec.encodeEvent('fly', {}), { reason: 'unknown_event', event: 'fly' }],
    ['wrong field kind', codec.encodeEvent('login', { username: 5 }),
      { reason: 'bad_field', event: 'login', field: 'username' }],
    ['wrong nested kind', codec.encodeEvent('char_create', { name: 'Olga', class: 'guardian', look: 1 }),
      { reason: 'bad_field', event: 'char_create', field: 'look' }],
    ['id not an integer', codec.encodeEvent('char_enter', { id: 1.5 }),
      { reason: 'bad_field', event: 'char_enter', field: 'id' }],
  ];
  for (const [name, bytes, expected] of cases) {
    client.sendRaw(bytes);
    const reply = await client.next();
    assert.deepEqual([reply.event, reply.data], ['error', expected], name);
  }
  client.sendRaw('{"event":"login"}', false);
  assert.deepEqual((await client.next()).data, { reason: 'text_frame' });

  // An unknown event is reported once per connection, not on every repeat.
  client.send('fly');
  client.send('heartbeat');
  const reply = await client.ask('char_list');
  assert.equal(reply.event, 'char_list');
  assert.deepEqual(reply.keys, ['event', 'data']);
});

test('an oversized frame closes only that connection', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const big = await connect(server.url);
  big.sendRaw(codec.encodeEvent('chat', { text: 'x'.repeat(2 << 20) }));
  assert.equal(await big.closed, 1009);

  const client = await connect(server.url);
  t.after(() => client.close());
  assert.equal((await client.ask('login', { username: 'nadie', password: PASSWORD })).data.reason, 'bad_credentials');
});
