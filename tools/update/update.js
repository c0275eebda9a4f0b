#!/usr/bin/env node
'use strict';
// The development update service.
//   node update.js keygen [--keys DIR]
//       makes the development key pair (keys/ by default) unless it exists; prints the public key's path
//   node update.js build --src DIR --out DIR [--build N] [--version TEXT] [--base-minima N] [--keys DIR]
//       packs every group folder of DIR, writes manifest.json and signs it (build defaults to the
//       one in <src>/codigo/version.json)
//   node update.js serve --dir DIR [--port 27011] [--host 127.0.0.1] [--ignore-ranges] [--short-body]
//                        [--stall] [--tamper REL]...
//       serves the update folder with byte ranges
//   node update.js dev [--out DIR] [--port 27011]
//       builds an update from the repository (the code pack from assets/, the resource groups from
//       contenido/) at the packaged build, so nothing restarts, and serves it

const fs = require('node:fs');
const path = require('node:path');
const { ensureKeys, paths, DEFAULT_DIR } = require('./lib/keys');
const { buildUpdate } = require('./lib/packs');
// The server needs the npm packages; keygen and build do not.
const listen = (opts) => require('./lib/server').listen(opts);

function parse(argv) {
  const out = { _: [], tamper: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (!a.startsWith('--')) {
      out._.push(a);
      continue;
    }
    const [k, inline] = a.slice(2).split(/=(.*)/s);
    const flag = ['ignore-ranges', 'short-body', 'stall'].includes(k);
    const v = flag ? true : inline !== undefined ? inline : argv[++i];
    if (k === 'tamper') out.tamper.push(v);
    else out[k] = v;
  }
  return out;
}

function wholeNumber(text, name) {
  const n = Number(text);
  if (!Number.isInteger(n) || n < 0) throw new Error(`--${name} must be a whole number`);
  return n;
}

async function main(argv) {
  const args = parse(argv);
  const cmd = args._[0];
  const keys = args.keys ? path.resolve(args.keys) : DEFAULT_DIR;
  if (cmd === 'keygen') {
    ensureKeys(keys);
    console.log(paths(keys).pub);
  } else if (cmd === 'build') {
    if (!args.src || !args.out) throw new Error('build needs --src and --out');
    let build = args.build !== undefined ? wholeNumber(args.build, 'build') : undefined;
    let version = args.version;
    const local = path.join(args.src, 'codigo', 'version.json');
    if ((build === undefined || version === undefined) && fs.existsSync(local)) {
      const v = JSON.parse(fs.readFileSync(local, 'utf8'));
      if (build === undefined) build = v.build;
      if (version === undefined) version = v.version;
    }
    const manifest = buildUpdate({
      src: args.src,
      out: args.out,
      build: build ?? 0,
      version,
      baseMinima: args['base-minima'] !== undefined ? wholeNumber(args['base-minima'], 'base-minima') : 0,
      privateKey: ensureKeys(keys).privateKey,
    });
    console.log(`[update] build ${manifest.build} written to ${path.resolve(args.out)}`);
  } else if (cmd === 'serve') {
    if (!args.dir) throw new Error('serve needs --dir');
    const port = args.port !== undefined ? wholeNumber(args.port, 'port') : 27011;
    const host = args.host ?? '127.0.0.1';
    const server = await listen({
      dir: args.dir,
      port,
      host,
      ignoreRanges: args['ignore-ranges'],
      shortBody: args['short-body'],
      stall: args.stall,
      tamper: args.tamper,
    });
    console.log(`[update] serving ${path.resolve(args.dir)} on http://${host}:${server.address().port}/`);
  } else if (cmd === 'dev') {
    const repo = path.join(__dirname, '..', '..');
    const out = path.resolve(args.out ?? path.join(repo, 'build', 'update-www'));
    const src = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'tolvane-update-src-'));
    try {
      const codigo = path.join(src, 'codigo');
      fs.mkdirSync(codigo, { recursive: true });
      fs.copyFileSync(path.join(repo, 'assets', 'version.json'), path.join(codigo, 'version.json'));
      fs.cpSync(path.join(repo, 'assets', 'traducciones'), path.join(codigo, 'traducciones'), { recursive: true });
      fs.cpSync(path.join(__dirname, 'contenido'), src, { recursive: true });
      const local = JSON.parse(fs.readFileSync(path.join(codigo, 'version.json'), 'utf8'));
      fs.rmSync(out, { recursive: true, force: true });
      buildUpdate({ src, out, build: local.build, version: local.version, baseMinima: 0, privateKey: ensureKeys(keys).privateKey });
    } finally {
      fs.rmSync(src, { recursive: true, force: true });
    }
    const port = args.port !== undefined ? wholeNumber(args.port, 'port') : 27011;
    const server = await listen({ dir: out, port, host: '127.0.0.1' });
    console.log(`[update] development update on http://127.0.0.1:${server.address().port}/`);
  } else {
    throw new Error('usage: update.js keygen | build | serve (see the file header)');
  }
}

main(process.argv.slice(2)).catch((e) => {
  console.error(`[update] ${e.message}`);
  process.exit(1);
});
