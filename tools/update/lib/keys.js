'use strict';
// The development signing key: an RSA 3072 pair made on first use in an ignored folder. The
// private half never leaves that folder and is readable by its owner only.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const DEFAULT_DIR = path.join(__dirname, '..', 'keys');

function paths(dir = DEFAULT_DIR) {
  return { priv: path.join(dir, 'private.pem'), pub: path.join(dir, 'public.pem') };
}

// Makes the pair when either half is missing; returns the two PEM texts.
function ensureKeys(dir = DEFAULT_DIR) {
  const p = paths(dir);
  if (!fs.existsSync(p.priv) || !fs.existsSync(p.pub)) {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    const { privateKey, publicKey } = crypto.generateKeyPairSync('rsa', {
      modulusLength: 3072,
      publicKeyEncoding: { type: 'spki', format: 'pem' },
      privateKeyEncoding: { type: 'pkcs8', format: 'pem' },
    });
    // Created owner-only before anything is written to it.
    const fd = fs.openSync(p.priv, 'w', 0o600);
    fs.writeSync(fd, privateKey);
    fs.closeSync(fd);
    fs.writeFileSync(p.pub, publicKey);
  }
  return { privateKey: fs.readFileSync(p.priv, 'utf8'), publicKey: fs.readFileSync(p.pub, 'utf8') };
}

// RSASSA-PKCS1-v1_5 over SHA-256 of the exact bytes, as base64.
function sign(data, privateKey) {
  return crypto.sign('sha256', data, { key: privateKey, padding: crypto.constants.RSA_PKCS1_PADDING }).toString('base64');
}

module.exports = { ensureKeys, sign, paths, DEFAULT_DIR };
