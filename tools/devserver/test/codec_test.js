'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');

const codec = require('../lib/codec');

const hex = (bytes) => Buffer.from(bytes).toString('hex');

test('events pack as a two-key map, reals always as float64', () => {
  // The heartbeat's exact bytes are what the client's own codec produces for it.
  assert.equal(hex(codec.encodeEvent('heartbeat', {})), '82a56576656e74a9686561727462656174a46461746180');

  const cases = [
    [codec.real(1), 'cb3ff0000000000000'],
    [codec.real(0), 'cb0000000000000000'],
    [1, '01'],
    [300, 'cd012c'],
    [-33, 'd0df'],
    [1.5, 'cb3ff8000000000000'],
    [[codec.real(1), 2], '92cb3ff000000000000002'],
  ];
  for (const [value, expected] of cases) assert.equal(hex(codec.encode(value)), expected, JSON.stringify(value));

  // Optional keys left undefined are not written at all.
  assert.equal(hex(codec.encode({ a: 1, b: undefined })), '81a16101');
});

test('client frames decode to {event, data} or a reason', () => {
  const cases = [
    ['event with data', codec.encodeEvent('login', { username: 'ana' }), { event: 'login', data: { username: 'ana' } }],
    ['data not a map reads as empty', codec.encode({ event: 'logout', data: [1] }), { event: 'logout', data: {} }],
    ['no data', codec.encode({ event: 'char_list' }), { event: 'char_list', data: {} }],
    ['empty frame', new Uint8Array(0), { error: 'malformed' }],
    ['unused type byte', Uint8Array.of(0xc1), { error: 'malformed' }],
    ['truncated text', Uint8Array.of(0xa5, 0x65, 0x76), { error: 'malformed' }],
    ['huge count, no body', Uint8Array.of(0xdd, 0xff, 0xff, 0xff, 0xff), { error: 'malformed' }],
    ['trailing bytes', Uint8Array.of(...codec.encode({ event: 'x' }), 0x01), { error: 'malformed' }],
    ['map key __proto__', Uint8Array.of(0x81, 0xa9, ...Buffer.from('__proto__'), 0x01), { error: 'malformed' }],
    ['array', codec.encode([1, 2]), { error: 'not_a_map' }],
    ['number', codec.encode(7), { error: 'not_a_map' }],
    ['no event', codec.encode({ data: {} }), { error: 'no_event' }],
    ['event not text', codec.encode({ event: 5, data: {} }), { error: 'no_event' }],
    ['empty event', codec.encode({ event: '', data: {} }), { error: 'no_event' }],
  ];
  for (const [name, bytes, expected] of cases) assert.deepEqual(codec.decodeEvent(bytes), expected, name);
});
