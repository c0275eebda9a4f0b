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
    [['--zone', 'bosque'], { zone: 'bosque' }],
    [['--zone=campos', '--leave-seconds', '0'], { zone: 'campos', leaveSeconds: 0 }],
    [['--leave-seconds=2.5'], { leaveSeconds: 2.5 }],
    [['--inject', 'speed@2=0.5,root@4.5=1.5, correct@6=2,teleport@8,speed@9=0'], { inject: [
      { tipo: 'speed', t: 2, valor: 0.5 },
      { tipo: 'root', t: 4.5, valor: 1.5 },
      { tipo: 'correct', t: 6, valor: 2 },
      { tipo: 'teleport', t: 8 },
      { tipo: 'speed', t: 9, valor: 0 },
    ] }],
    [['--no-entities', '--snapshot-hz', '10'], { noEntities: true, snapshotHz: 10 }],
    [['--snapshot-faults', 'late@3=200,dup@5, swap@4,stall@2.5=1.5'], { snapshotFaults: [
      { tipo: 'late', n: 3, valor: 200 },
      { tipo: 'dup', n: 5 },
      { tipo: 'swap', n: 4 },
      { tipo: 'stall', t: 2.5, valor: 1.5 },
    ] }],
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
    ['--zone', 'mazmorra'],
    ['--leave-seconds', '-1'],
    ['--leave-seconds', 'pronto'],
    ['--leave-seconds', '3601'],
    ['--inject', ''],
    ['--inject', 'speed@2'], // a change needs its value
    ['--inject', 'teleport@2=1'], // and a teleport has none
    ['--inject', 'root@1=0'],
    ['--inject', 'correct@-1=2'],
    ['--inject', 'speed@1=0.5,fly@2=1'], // one wrong entry drops the whole list
    ['--snapshot-hz', '0'],
    ['--snapshot-hz', '61'], // above the world's tick
    ['--snapshot-faults', 'dup@0'],
    ['--snapshot-faults', 'swap@1.5'], // every Nth: a whole N
    ['--snapshot-faults', 'late@2'], // a delay needs its milliseconds
    ['--snapshot-faults', 'late@2=2.5'],
    ['--snapshot-faults', 'dup@2=1'],
    ['--snapshot-faults', 'stall@1=0'],
    ['--snapshot-faults', 'dup@2,jitter@3'],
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
