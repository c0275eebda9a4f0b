'use strict';
// Accounts and characters of the development server, kept in one JSON file under the data
// folder. Every change rewrites the whole file atomically (temp file + rename), so a crash leaves
// either the old file or the new one, never half of one.

const fs = require('node:fs');
const path = require('node:path');

const { starterItems } = require('./content');

const FILE_NAME = 'accounts.json';
const TOKEN_LIFETIME_MS = 30 * 24 * 3600 * 1000;
const TOKENS_PER_ACCOUNT = 8;

const isId = (v) => Number.isSafeInteger(v) && v > 0;
const isText = (v) => typeof v === 'string';
const isCount = (v) => Number.isSafeInteger(v) && v >= 0;
const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const fold = (s) => s.normalize('NFC').toLocaleLowerCase('es');

class Store {
  constructor(dir, warn = () => {}) {
    this.dir = dir;
    this.file = path.join(dir, FILE_NAME);
    this._warn = warn;
    this.accounts = [];
    this.characters = [];
    this._nextAccount = 1;
    this._nextCharacter = 1;
    this._writes = 0;
  }

  // Reads the file; a missing file is an empty store, a broken one is set aside with a warning.
  load() {
    let text;
    try {
      text = fs.readFileSync(this.file, 'utf8');
    } catch (err) {
      if (err.code !== 'ENOENT') this._warn(`cannot read ${this.file} (${err.code}); starting empty`);
      return this;
    }
    let doc;
    try {
      doc = JSON.parse(text);
    } catch {
      doc = null;
    }
    if (!isPlainObject(doc)) {
      const aside = `${this.file}.bad`;
      this._warn(`${this.file} is not a valid accounts file; moved to ${aside}, starting empty`);
      try {
        fs.renameSync(this.file, aside);
      } catch {
        // Left in place: the next save replaces it.
      }
      return this;
    }
    const owners = new Set();
    this.accounts = (Array.isArray(doc.accounts) ? doc.accounts : []).filter((a) => this._validAccount(a, owners));
    const seen = new Set();
    this.characters = (Array.isArray(doc.characters) ? doc.characters : [])
      .filter((c) => this._validCharacter(c, owners, seen));
    this._nextAccount = Math.max(isId(doc.next_account) ? doc.next_account : 1,
      ...this.accounts.map((a) => a.id + 1));
    this._nextCharacter = Math.max(isId(doc.next_character) ? doc.next_character : 1,
      ...this.characters.map((c) => c.id + 1));
    return this;
  }

  _validAccount(a, ids) {
    const ok = isPlainObject(a) && isId(a.id) && !ids.has(a.id) && isText(a.username) && a.username !== '' &&
      isText(a.email) && isPlainObject(a.password);
    if (!ok) {
      this._warn('dropping a malformed account record');
      return false;
    }
    ids.add(a.id);
    a.banned = a.banned === true;
    a.tokens = (Array.isArray(a.tokens) ? a.tokens : [])
      .filter((t) => isPlainObject(t) && isText(t.digest) && Number.isFinite(t.created));
    return true;
  }

  _validCharacter(c, owners, ids) {
    const ok = isPlainObject(c) && isId(c.id) && !ids.has(c.id) && owners.has(c.account) && isText(c.name) &&
      c.name !== '' && isText(c.class);
    if (!ok) {
      this._warn('dropping a malformed character record');
      return false;
    }
    ids.add(c.id);
    c.level = isId(c.level) ? c.level : 1;
    c.xp = isCount(c.xp) ? c.xp : 0;
    c.gold = isCount(c.gold) ? c.gold : 0;
    c.look = { genero: isPlainObject(c.look) && c.look.genero === 1 ? 1 : 0 };
    c.equip = isPlainObject(c.equip) ? c.equip : {};
    // Ids of the waystones the character discovered.
    c.piedras = Array.isArray(c.piedras) ? [...new Set(c.piedras.filter(isText))] : [];
    // The bag; a character kept before there was one starts with the new characters' potions.
    c.items = Array.isArray(c.items) ? c.items.filter(isPlainObject) : starterItems();
    return true;
  }

  save() {
    const doc = {
      version: 1,
      next_account: this._nextAccount,
      next_character: this._nextCharacter,
      accounts: this.accounts,
      characters: this.characters,
    };
    const tmp = `${this.file}.${process.pid}.${++this._writes}.tmp`;
    try {
      fs.mkdirSync(this.dir, { recursive: true });
      // Owner-only from creation: the file holds password hashes and token digests.
      const fd = fs.openSync(tmp, 'w', 0o600);
      try {
        fs.writeFileSync(fd, JSON.stringify(doc, null, 2) + '\n');
        fs.fsyncSync(fd);
      } finally {
        fs.closeSync(fd);
      }
      fs.renameSync(tmp, this.file);
      return true;
    } catch (err) {
      this._warn(`cannot write ${this.file}: ${err.message}`);
      try {
        fs.unlinkSync(tmp);
      } catch {
        // Nothing was left behind.
      }
      return false;
    }
  }

  // Accounts

  accountById(id) {
    return this.accounts.find((a) => a.id === id) ?? null;
  }

  accountByName(username) {
    const key = fold(username);
    return this.accounts.find((a) => fold(a.username) === key) ?? null;
  }

  accountByEmail(email) {
    const key = fold(email);
    return this.accounts.find((a) => a.email !== '' && fold(a.email) === key) ?? null;
  }

  addAccount({ username, email, password }) {
    const account = { id: this._nextAccount++, username, email, password, tokens: [], banned: false,
      created: Date.now() };
    this.accounts.push(account);
    this.save();
    return account;
  }

  addToken(account, digest) {
    account.tokens.push({ digest, created: Date.now() });
    account.tokens = account.tokens.slice(-TOKENS_PER_ACCOUNT);
    this.save();
  }

  // The account whose live token has this digest, or null. Expired tokens are dropped on the way.
  accountByToken(digest) {
    const now = Date.now();
    for (const account of this.accounts) {
      const live = account.tokens.filter((t) => now - t.created < TOKEN_LIFETIME_MS);
      if (live.length !== account.tokens.length) {
        account.tokens = live;
        this.save();
      }
      if (live.some((t) => t.digest === digest)) return account;
    }
    return null;
  }

  revokeToken(digest) {
    for (const account of this.accounts) {
      const kept = account.tokens.filter((t) => t.digest !== digest);
      if (kept.length !== account.tokens.length) {
        account.tokens = kept;
        this.save();
      }
    }
  }

  // Characters

  charactersOf(accountId) {
    return this.characters.filter((c) => c.account === accountId);
  }

  characterByName(name) {
    const key = fold(name);
    return this.characters.find((c) => fold(c.name) === key) ?? null;
  }

  addCharacter(fields) {
    const character = { id: this._nextCharacter++, ...fields, created: Date.now() };
    this.characters.push(character);
    this.save();
    return character;
  }

  deleteCharacter(id) {
    const before = this.characters.length;
    this.characters = this.characters.filter((c) => c.id !== id);
    if (this.characters.length !== before) this.save();
    return this.characters.length !== before;
  }
}

module.exports = { Store, FILE_NAME, fold };
