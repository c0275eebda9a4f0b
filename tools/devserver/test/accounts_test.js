'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { startTestServer, connect, registered, PASSWORD } = require('../testing/harness');

const accountsFile = (dir) => path.join(dir, 'accounts.json');

test('welcome announces the client id, the server name and protocol 27 in a binary frame', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const a = await connect(server.url);
  const b = await connect(server.url);
  t.after(() => Promise.all([a.close(), b.close()]));

  assert.equal(a.welcome.protocol, 27);
  assert.equal(typeof a.welcome.server_name, 'string');
  assert.ok(a.welcome.server_name.length > 0);
  assert.ok(Number.isInteger(a.welcome.id));
  assert.notEqual(a.welcome.id, b.welcome.id);
});

test('register, password login, token login and logout', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());

  const { client, auth } = await registered(server.url, 'ana_01');
  t.after(() => client.close());
  assert.equal(auth.username, 'ana_01');
  assert.ok(Number.isInteger(auth.account_id) && auth.account_id > 0);
  assert.equal(typeof auth.token, 'string');
  assert.ok(auth.token.length >= 32);

  // The file keeps neither the password nor the token, only their digests.
  const stored = fs.readFileSync(accountsFile(server.dataDir), 'utf8');
  assert.ok(!stored.includes(PASSWORD));
  assert.ok(!stored.includes(auth.token));
  assert.equal(JSON.parse(stored).accounts[0].username, 'ana_01');
  assert.equal(fs.statSync(accountsFile(server.dataDir)).mode & 0o777, 0o600);
  assert.deepEqual(fs.readdirSync(server.dataDir), ['accounts.json']); // no temp file left behind

  const other = await connect(server.url);
  t.after(() => other.close());
  const cases = [
    [{ username: 'ana_01', password: PASSWORD, remember: false }, 'auth_ok'],
    [{ username: 'ANA_01', password: PASSWORD }, 'auth_ok'], // names compare ignoring case
    [{ username: ' ana_01 ', password: PASSWORD }, 'auth_ok'],
    [{ username: 'ana_01', password: 'wrong-password' }, 'bad_credentials'],
    [{ username: 'nobody', password: PASSWORD }, 'bad_credentials'],
    [{}, 'bad_credentials'],
  ];
  for (const [data, expected] of cases) {
    const reply = await other.ask('login', data);
    assert.equal(reply.data.reason ?? reply.event, expected, JSON.stringify(data));
    if (reply.event === 'auth_ok') {
      assert.equal(reply.data.account_id, auth.account_id);
      assert.equal('token' in reply.data, data.remember === true);
    }
  }

  // A token login signs in without handing out a new token.
  let reply = await other.ask('login_token', { token: auth.token });
  assert.equal(reply.event, 'auth_ok');
  assert.equal(reply.data.username, 'ana_01');
  assert.equal('token' in reply.data, false);
  reply = await other.ask('login_token', { token: 'not-a-token' });
  assert.deepEqual(reply.data, { reason: 'bad_token' });

  // Signing out revokes the token it signed in with.
  other.send('logout');
  reply = await other.ask('login_token', { token: auth.token });
  assert.deepEqual(reply.data, { reason: 'bad_token' });
});

test('registration refusals carry the codes the login screen maps', async (t) => {
  const server = await startTestServer();
  t.after(() => server.stop());
  const { client: first } = await registered(server.url, 'berta', { email: 'berta@dev.test' });
  await first.close();

  const client = await connect(server.url);
  t.after(() => client.close());
  const good = { username: 'carla', password: PASSWORD, email: 'carla@dev.test', terms: true, remember: true };
  const cases = [
    [{ username: 'ab' }, 'bad_username'],
    [{ username: 'a'.repeat(33) }, 'bad_username'],
    [{ username: 'con espacio' }, 'bad_username'],
    [{ username: '' }, 'bad_username'],
    [{ email: 'sin-arroba' }, 'bad_email'],
    [{ email: 'a@b' }, 'bad_email'],
    [{ password: 'corta' }, 'weak_password'],
    [{ password: 'x'.repeat(129) }, 'long_password'],
    [{ terms: false }, 'terms_required'],
    [{ username: 'BERTA' }, 'taken'],
    [{ email: 'Berta@Dev.Test' }, 'email_taken'],
  ];
  for (const [change, reason] of cases) {
    const reply = await client.ask('register', { ...good, ...change });
    assert.deepEqual([reply.event, reply.data], ['auth_error', { reason }], JSON.stringify(change));
  }
  const reply = await client.ask('register', good);
  assert.equal(reply.event, 'auth_ok');
});

test('repeated failures are rate limited; accounts survive a restart; a banned account is refused', async (t) => {
  const first = await startTestServer({ authFailLimit: 3 });
  const { client, auth } = await registered(first.url, 'dario');
  for (let i = 0; i < 3; i++) {
    const reply = await client.ask('login', { username: 'dario', password: 'wrong-password' });
    assert.equal(reply.data.reason, 'bad_credentials');
  }
  const limited = await client.ask('login', { username: 'dario', password: PASSWORD });
  assert.equal(limited.data.reason, 'rate_limited');
  await client.close();
  await first.stop();

  const file = accountsFile(first.dataDir);
  const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
  doc.accounts[0].banned = true;
  fs.writeFileSync(file, JSON.stringify(doc));

  const second = await startTestServer({ dataDir: first.dataDir });
  t.after(() => second.stop());
  const again = await connect(second.url);
  t.after(() => again.close());
  const signIns = [['login', { username: 'dario', password: PASSWORD }], ['login_token', { token: auth.token }]];
  for (const [event, data] of signIns) {
    const reply = await again.ask(event, data);
    assert.deepEqual([reply.event, reply.data], ['auth_error', { reason: 'banned' }], event);
  }
  // A wrong password still says only that the credentials are wrong.
  const wrong = await again.ask('login', { username: 'dario', password: 'wrong-password' });
  assert.equal(wrong.data.reason, 'bad_credentials');
});

test('a broken accounts file is set aside and the server starts empty', async (t) => {
  const server0 = await startTestServer();
  const dir = server0.dataDir;
  await server0.stop();
  fs.writeFileSync(accountsFile(dir), '{ not json');

  const server = await startTestServer({ dataDir: dir });
  t.after(() => server.stop());
  assert.ok(server.lines.some((l) => l.includes('warning') && l.includes('accounts.json.bad')));
  assert.equal(fs.readFileSync(accountsFile(dir) + '.bad', 'utf8'), '{ not json');
  const { client } = await registered(server.url, 'elena');
  await client.close();
  assert.equal(JSON.parse(fs.readFileSync(accountsFile(dir), 'utf8')).accounts.length, 1);
});

test('a token comes only when asked to remember; once limited, every way to sign in is refused', async (t) => {
  const server = await startTestServer({ authFailLimit: 2 });
  t.after(() => server.stop());
  const client = await connect(server.url);
  t.after(() => client.close());
  const base = { password: PASSWORD, email: '', terms: true };
  for (const [name, remember] of [['flor', false], ['gala', true], ['hugo', undefined]]) {
    const data = { ...base, username: name, email: `${name}@dev.test` };
    if (remember !== undefined) data.remember = remember;
    const reply = await client.ask('register', data);
    assert.equal(reply.event, 'auth_ok', name);
    assert.equal('token' in reply.data, remember === true, name);
  }
  const auth = (await client.ask('login', { username: 'gala', password: PASSWORD, remember: true })).data;
  assert.equal(typeof auth.token, 'string');

  // A stale token and a wrong password both count as failures.
  assert.equal((await client.ask('login_token', { token: 'caducado' })).data.reason, 'bad_token');
  assert.equal((await client.ask('login', { username: 'gala', password: 'wrong-password' })).data.reason, 'bad_credentials');
  const attempts = [
    ['login', { username: 'gala', password: PASSWORD }],
    ['login_token', { token: auth.token }],
    ['register', { ...base, username: 'ines', email: 'ines@dev.test' }],
  ];
  for (const [event, data] of attempts) {
    const reply = await client.ask(event, data);
    assert.deepEqual([reply.event, reply.data], ['auth_error', { reason: 'rate_limited' }], event);
  }
});
