'use strict';
// Builds the update folder: one pack per group and platform from a source folder, the manifest
// with their sizes and digests, and its signature.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { zip } = require('./zip');
const { sign } = require('./keys');

const CODIGO = 'codigo';
const GRUPOS = ['criaturas', 'equipo', 'personajes', 'mundo'];
const PLATAFORMAS = ['windows', 'android'];

// Every file under dir, as [{name, data}] with slash-separated names, sorted for stable bytes.
function collect(dir) {
  const out = [];
  const walk = (rel) => {
    const entries = fs.readdirSync(path.join(dir, rel), { withFileTypes: true });
    entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const e of entries) {
      const r = rel ? `${rel}/${e.name}` : e.name;
      if (e.isDirectory()) walk(r);
      else if (e.isFile()) out.push({ name: r, data: fs.readFileSync(path.join(dir, r)) });
    }
  };
  walk('');
  return out;
}

const sha256 = (buf) => crypto.createHash('sha256').update(buf).digest('hex');

// opts: {src, out, build, version, baseMinima, privateKey}. src holds one folder per group
// (codigo, criaturas, equipo, personajes, mundo). Returns the manifest object.
function buildUpdate(opts) {
  const { src, out, privateKey } = opts;
  if (!Number.isInteger(opts.build) || opts.build < 0) throw new Error('build must be a whole number');
  const manifest = {
    build: opts.build,
    version: String(opts.version ?? opts.build),
    base_minima: opts.baseMinima ?? 0,
    plataformas: {},
  };
  const packs = {};
  for (const grupo of [CODIGO, ...GRUPOS]) {
    const dir = path.join(src, grupo);
    if (!fs.statSync(dir, { throwIfNoEntry: false })?.isDirectory()) throw new Error(`missing group folder ${dir}`);
    const files = collect(dir);
    if (files.length === 0) throw new Error(`group folder ${dir} is empty`);
    packs[grupo] = zip(files);
  }
  for (const plataforma of PLATAFORMAS) {
    fs.mkdirSync(path.join(out, plataforma), { recursive: true });
    const paquetes = {};
    for (const [grupo, data] of Object.entries(packs)) {
      const digest = sha256(data);
      const rel = `${plataforma}/${grupo}-${digest.slice(0, 16)}.pck`;
      fs.writeFileSync(path.join(out, rel), data);
      paquetes[grupo] = { pck: rel, sha256: digest, tamano: data.length, id: digest.slice(0, 16) };
    }
    manifest.plataformas[plataforma] = { paquetes };
  }
  const text = Buffer.from(JSON.stringify(manifest, null, 2) + '\n');
  fs.writeFileSync(path.join(out, 'manifest.json'), text);
  fs.writeFileSync(path.join(out, 'manifest.json.sig'), sign(text, privateKey) + '\n');
  return manifest;
}

module.exports = { buildUpdate, collect, CODIGO, GRUPOS, PLATAFORMAS };
