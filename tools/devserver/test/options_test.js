'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const { DEFAULTS, parseArgs } = require('../lib/options');

test('switches parse, with a value as the next word or after "="', () => {
  const cases = [
    [[], {}],
    [['--port', '4000', '--host', '127.0.0.2'], { port: 4000, host: '127.0.0.2' }],
    [['--port=0'], { port: 0 }],
    [['--data', 'some/dir'], { dataDir: path.resolve('some/dir') }],
    [['--protocol', '26'], { protocol: 26 }],
    [['--reject', 'banned_ip'], { reject: 'banned_ip' }],
    [['--reject', ''], { reject: '' }],
    [['--reject=', '--log'], { reject: '', log: true }],
    [['--reject', '--malformed'], { reject: '', malformed: true }], // a bare --reject has no reason
    [['--close-after', '3', '--down-after=250'], { closeAfter: 3, downAfter: 250 }],
    [['--down'], { down: true }],
  ];
  for (const [argv, expected] of cases) {
    const { options, warnings } = parseArgs(argv);
    assert.deepEqual(options, { ...DEFAULTS, ...expected }, argv.join(' '));
    assert.deepEqual(warnings, [], argv.join(' '));
  }
});

test('bad switches keep the defaults and say why', () => {
  const cases = [
    ['--port', 'abc'],
    ['--port', '70000'],
    ['--port'],
    ['--close-after', '0'],
    ['--down-after', '-5'],
    ['--protocol', '2.5'],
    ['--host', ''],
    ['--nonsense'],
    ['stray'],
    ['--log=yes'],
  ];
  for (const argv of cases) {
    const { options, warnings } = parseArgs(argv);
    assert.equal(warnings.length, 1, argv.join(' '));
    const { log, ...rest } = options;
    const { log: defaultLog, ...defaults } = DEFAULTS;
    assert.deepEqual(rest, defaults, argv.join(' '));
    assert.equal(log, argv[0] === '--log=yes' ? true : defaultLog);
  }
});
