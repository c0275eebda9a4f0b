'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');

const { zip } = require('../lib/zip');
const { ensureKeys } = require('../lib/keys');
const { buildUpdate, GRUPOS } = require('../lib/packs');
const { listen } = require('../lib/server');

const PAQUETE_VALIDO = /^(windows|android)\/[a-z]+-[0-9a-f]{16}\.pck$/;

const made = [];
function tmp() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-update-'));
  made.push(dir);
  return dir;
}
test.after(() => {
  for (const dir of made) fs.rmSync(dir, { recursive: true, force: true });
});

function fuente(dir, extra = {}) {
  for (const g of ['codigo', ...GRUPOS]) {
    fs.mkdirSync(path.join(dir, g, g), { recursive: true });
    fs.writeFileSync(path.join(dir, g, g, 'dato.txt'), extra[g] ?? g);
  }
  fs.writeFileSync(path.join(dir, 'codigo', 'version.json'), JSON.stringify({ version: '0.3.0', build: 3, base: 1 }));
}

function get(port, rel, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: rel, headers }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
  });
}

const python = spawnSync('python3', ['--version']).status === 0;

test('packs are zip archives another reader accepts, with the same bytes every time', { skip: !python && 'no python3' }, () => {
  const dir = tmp();
  const data = zip([
    { name: 'a.txt', data: Buffer.from('hola') },
    { name: 'sub/b.bin', data: crypto.randomBytes(70000) },
    { name: 'vacío.txt', data: Buffer.alloc(0) },
  ]);
  fs.writeFileSync(path.join(dir, 'p.zip'), data);
  const out = execFileSync('python3', ['-c',
    'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; print("|".join(i.filename+":"+str(i.file_size) for i in z.infolist()))',
    path.join(dir, 'p.zip')]).toString().trim();
  assert.equal(out, 'a.txt:4|sub/b.bin:70000|vacío.txt:0');
  const again = zip([{ name: 'a.txt', data: Buffer.from('hola') }]);
  assert.deepEqual(again, zip([{ name: 'a.txt', data: Buffer.from('hola') }]));
});

test('the development key is made once, its private half owner-only', () => {
  const dir = path.join(tmp(), 'keys');
  const a = ensureKeys(dir);
  const b = ensureKeys(dir);
  assert.equal(a.privateKey, b.privateKey);
  assert.equal(fs.statSync(path.join(dir, 'private.pem')).mode & 0o777, 0o600);
  const key = crypto.createPublicKey(a.publicKey);
  assert.equal(key.asymmetricKeyDetails.modulusLength, 3072);
});

test('build writes every group for both platforms, a digest-named pack each, and a signed manifest', () => {
  const src = tmp();
  const out = tmp();
  const keys = ensureKeys(path.join(tmp(), 'keys'));
  fuente(src);
  const m = buildUpdate({ src, out, build: 7, version: '0.7.0', baseMinima: 2, privateKey: keys.privateKey });
  assert.equal(m.build, 7);
  assert.equal(m.base_minima, 2);
  for (const plataforma of ['windows', 'android']) {
    const paquetes = m.plataformas[plataforma].paquetes;
    assert.deepEqual(Object.keys(paquetes), ['codigo', ...GRUPOS]);
    for (const [grupo, e] of Object.entries(paquetes)) {
      assert.match(e.pck, PAQUETE_VALIDO);
      assert.ok(path.basename(e.pck).startsWith(`${grupo}-`));
      assert.ok(e.pck.startsWith(`${plataforma}/`));
      const data = fs.readFileSync(path.join(out, e.pck));
      assert.equal(e.tamano, data.length);
      assert.equal(e.sha256, crypto.createHash('sha256').update(data).digest('hex'));
      assert.equal(path.basename(e.pck), `${grupo}-${e.sha256.slice(0, 16)}.pck`);
    }
  }
  const text = fs.readFileSync(path.join(out, 'manifest.json'));
  const sig = Buffer.from(fs.readFileSync(path.join(out, 'manifest.json.sig'), 'utf8').trim(), 'base64');
  const verify = (data) => crypto.verify('sha256', data, { key: keys.publicKey, padding: crypto.constants.RSA_PKCS1_PADDING }, sig);
  assert.ok(verify(text));
  const tampered = Buffer.from(text);
  tampered[5] ^= 1;
  assert.ok(!verify(tampered));

  // Changed content, changed name; an empty or missing group folder is an error.
  const out2 = tmp();
  fs.writeFileSync(path.join(src, 'mundo', 'mundo', 'dato.txt'), 'otro');
  const m2 = buildUpdate({ src, out: out2, build: 8, privateKey: keys.privateKey });
  assert.notEqual(m2.plataformas.windows.paquetes.mundo.pck, m.plataformas.windows.paquetes.mundo.pck);
  assert.equal(m2.plataformas.windows.paquetes.equipo.pck, m.plataformas.windows.paquetes.equipo.pck);
  fs.rmSync(path.join(src, 'equipo'), { recursive: true });
  assert.throws(() => buildUpdate({ src, out: out2, build: 8, privateKey: keys.privateKey }), /missing group folder/);
});

test('the server answers ranges, whole files and refuses paths outside its folder', async () => {
  const dir = tmp();
  fs.mkdirSync(path.join(dir, 'windows'));
  const data = crypto.randomBytes(1000);
  fs.writeFileSync(path.join(dir, 'windows', 'p.pck'), data);
  fs.writeFileSync(path.join(path.dirname(dir), 'secreto.txt'), 'no');
  const server = await listen({ dir, port: 0 });
  const port = server.address().port;
  try {
    const cases = [
      { name: 'whole', rel: '/windows/p.pck', headers: {}, status: 200, body: data },
      { name: 'range', rel: '/windows/p.pck', headers: { Range: 'bytes=10-19' }, status: 206, body: data.subarray(10, 20) },
      { name: 'range past the end is clipped', rel: '/windows/p.pck', headers: { Range: 'bytes=990-5000' }, status: 206, body: data.subarray(990) },
      { name: 'range from beyond the end', rel: '/windows/p.pck', headers: { Range: 'bytes=1000-1001' }, status: 416 },
      { name: 'several ranges', rel: '/windows/p.pck', headers: { Range: 'bytes=0-1,5-6' }, status: 416 },
      { name: 'missing', rel: '/windows/q.pck', headers: {}, status: 404 },
      { name: 'a folder', rel: '/windows', headers: {}, status: 404 },
      { name: 'a folder, with its slash', rel: '/windows/', headers: {}, status: 404 },
      { name: 'climbing out', rel: '/../secreto.txt', headers: {}, status: 'refused' },
      { name: 'climbing out, encoded', rel: '/%2e%2e/secreto.txt', headers: {}, status: 'refused' },
      { name: 'climbing out, encoded slash', rel: '/..%2fsecreto.txt', headers: {}, status: 'refused' },
    ];
    for (const c of cases) {
      const r = await get(port, c.rel, c.headers);
      if (c.status === 'refused') assert.ok(r.status === 403 || r.status === 404, c.name);
      else assert.equal(r.status, c.status, c.name);
      if (c.body) assert.deepEqual(r.body, c.body, c.name);
    }
    const r = await get(port, '/windows/p.pck', { Range: 'bytes=10-19' });
    assert.equal(r.headers['content-range'], 'bytes 10-19/1000');
  } finally {
    server.close();
  }
});

test('for tests the server can ignore ranges, answer short, tamper or stall', async () => {
  const dir = tmp();
  const data = crypto.randomBytes(100);
  fs.writeFileSync(path.join(dir, 'p.pck'), data);
  const server = await listen({ dir, port: 0 });
  const port = server.address().port;
  try {
    server.behaviour.ignoreRanges = true;
    let r = await get(port, '/p.pck', { Range: 'bytes=10-19' });
    assert.equal(r.status, 200);
    assert.equal(r.headers['accept-ranges'], 'none');
    assert.deepEqual(r.body, data);
    server.behaviour.ignoreRanges = false;

    server.behaviour.shortBody = true;
    r = await get(port, '/p.pck', { Range: 'bytes=10-19' });
    assert.equal(r.status, 206);
    assert.equal(r.headers['content-range'], 'bytes 10-19/100');
    assert.deepEqual(r.body, data.subarray(10, 19));
    r = await get(port, '/p.pck', { Range: 'bytes=7-7' });
    assert.equal(r.status, 206);
    assert.equal(r.body.length, 0);
    server.behaviour.shortBody = false;

    // One byte in the middle of the file changes, whichever part of it is asked for.
    server.behaviour.tamper.add('p.pck');
    const changed = Buffer.from(data);
    changed[50] ^= 0x01;
    for (const [range, want] of [[null, changed], ['bytes=40-59', changed.subarray(40, 60)], ['bytes=0-9', data.subarray(0, 10)]]) {
      r = await get(port, '/p.pck', range ? { Range: range } : {});
      assert.deepEqual(r.body, want, range ?? 'whole');
    }
    server.behaviour.tamper.clear();

    server.behaviour.stall = true;
    const answered = await Promise.race([
      get(port, '/p.pck').then(() => true, () => true),
      new Promise((resolve) => setTimeout(() => resolve(false), 300)),
    ]);
    assert.equal(answered, false);
  } finally {
    server.closeAllConnections();
    server.close();
  }
});

test('the command line builds from a folder and takes the build from its version.json', () => {
  const src = tmp();
  const out = tmp();
  fuente(src);
  const keys = path.join(tmp(), 'keys');
  const script = path.join(__dirname, '..', 'update.js');
  execFileSync(process.execPath, [script, 'build', '--src', src, '--out', out, '--keys', keys]);
  const m = JSON.parse(fs.readFileSync(path.join(out, 'manifest.json'), 'utf8'));
  assert.equal(m.build, 3);
  assert.equal(m.version, '0.3.0');
  const bad = spawnSync(process.execPath, [script, 'build', '--src', src, '--out', out, '--keys', keys, '--build', 'x']);
  assert.notEqual(bad.status, 0);
  assert.match(bad.stderr.toString(), /--build must be a whole number/);
});
