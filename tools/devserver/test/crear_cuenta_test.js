'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { tempDir, startTestServer, connect, PASSWORD } = require('../testing/harness');

const SCRIPT = path.join(__dirname, '..', 'crear_cuenta.js');

function run(...args) {
  const r = spawnSync(process.execPath, [SCRIPT, ...args], { encoding: 'utf8' });
  return { code: r.status, out: r.stdout, err: r.stderr };
}

test('crear_cuenta makes an account the server signs in with, and refuses what register refuses', async (t) => {
  const dataDir = tempDir();
  const made = run('pepe_dev', PASSWORD, '--data', dataDir);
  assert.equal(made.code, 0, made.err);
  assert.match(made.out, /account 'pepe_dev' created/);
  const file = path.join(dataDir, 'accounts.json');
  const before = fs.readFileSync(file, 'utf8');
  assert.ok(!before.includes(PASSWORD));

  const cases = [
    [['PEPE_DEV', PASSWORD, `--data=${dataDir}`], 1, /already exists/], // names compare ignoring case
    [['pe', PASSWORD, '--data', dataDir], 2, /bad user name/],
    [['pepe dos', PASSWORD, '--data', dataDir], 2, /bad user name/],
    [['pepa_dev', 'corta', '--data', dataDir], 2, /password/],
    [['pepa_dev', '--data', dataDir], 2, /usage/],
    [['pepa_dev', PASSWORD, '--data'], 2, /--data/],
  ];
  for (const [args, code, message] of cases) {
    const r = run(...args);
    assert.equal(r.code, code, args.join(' '));
    assert.match(r.err, message, args.join(' '));
  }
  assert.equal(fs.readFileSync(file, 'utf8'), before, 'a refusal leaves the file as it was');

  const server = await startTestServer({ dataDir });
  t.after(() => server.stop());
  const client = await connect(server.url);
  t.after(() => client.close());
  const ok = await client.ask('login', { username: 'pepe_dev', password: PASSWORD });
  assert.equal(ok.event, 'auth_ok');
  assert.equal(ok.data.username, 'pepe_dev');
  const wrong = await client.ask('login', { username: 'pepe_dev', password: 'otra-contraseña' });
  assert.equal(wrong.data.reason, 'bad_credentials');
});
