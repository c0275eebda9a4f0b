#!/usr/bin/env node
'use strict';
// Makes an account in the development server's accounts file, because the client's login screen
// cannot register one yet:
//   node tools/devserver/crear_cuenta.js USER PASSWORD [--data DIR]
// DIR is the server's --data folder (tools/devserver/data; tools/play.sh uses build/devserver-data).
// The server reads the file when it starts and rewrites it whole, so run this while it is stopped.
// The rules are those of "register": 3 to 32 letters, digits or "_", a password of 8 to 128.

const path = require('node:path');

const auth = require('./lib/auth');
const { DEFAULTS } = require('./lib/options');
const { USERNAME, PASSWORD_MIN, PASSWORD_MAX } = require('./lib/handlers');
const { Store } = require('./lib/store');

const USAGE = 'usage: node crear_cuenta.js USER PASSWORD [--data DIR]';

// Returns { username, password, dataDir } or { error }.
function parse(argv) {
  const words = [];
  let dataDir = DEFAULTS.dataDir;
  for (let i = 0; i < argv.length; i++) {
    const m = /^--data(?:=(.*))?$/s.exec(argv[i]);
    if (!m) {
      words.push(argv[i]);
      continue;
    }
    const value = m[1] ?? argv[++i];
    if (value === undefined || value.trim() === '') return { error: '--data needs a folder' };
    dataDir = path.resolve(value);
  }
  if (words.length !== 2) return { error: USAGE };
  const [username, password] = [words[0].trim(), words[1]];
  if (!USERNAME.test(username)) return { error: `bad user name '${username}': 3 to 32 of A-Z, a-z, 0-9, _` };
  const length = [...password].length;
  if (length < PASSWORD_MIN || length > PASSWORD_MAX) {
    return { error: `the password needs ${PASSWORD_MIN} to ${PASSWORD_MAX} characters` };
  }
  return { username, password, dataDir };
}

// Resolves to the exit code; messages go through out and err.
async function main(argv, out = console.log, err = console.error) {
  const args = parse(argv);
  if (args.error) {
    err(`[crear_cuenta] ${args.error}`);
    return 2;
  }
  const store = new Store(args.dataDir, (w) => err(`[crear_cuenta] warning: ${w}`)).load();
  if (store.accountByName(args.username)) {
    err(`[crear_cuenta] the account '${args.username}' already exists in ${store.file}`);
    return 1;
  }
  const password = await auth.hashPassword(args.password);
  const before = store.accounts.length;
  store.addAccount({ username: args.username, email: '', password });
  // addAccount saves; a file that could not be written was warned about.
  const saved = new Store(args.dataDir).load().accounts.length === before + 1;
  if (!saved) return 1;
  out(`[crear_cuenta] account '${args.username}' created in ${store.file}`);
  return 0;
}

if (require.main === module) {
  main(process.argv.slice(2)).then((code) => {
    process.exitCode = code;
  });
}

module.exports = { main };
