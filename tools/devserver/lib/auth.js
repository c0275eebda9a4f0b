'use strict';
// Password hashes and login tokens. Passwords are kept only as scrypt hashes with a random salt;
// tokens are random and kept only as SHA-256 digests, so the accounts file reveals neither.

const crypto = require('node:crypto');

const SCRYPT = Object.freeze({ N: 16384, r: 8, p: 1, keylen: 32 });
const SALT_BYTES = 16;
const TOKEN_BYTES = 32;

function scrypt(password, salt, params) {
  return new Promise((resolve, reject) => {
    crypto.scrypt(password, salt, params.keylen, { N: params.N, r: params.r, p: params.p }, (err, key) =>
      err ? reject(err) : resolve(key));
  });
}

// Returns the record stored with the account: { salt, hash, N, r, p } as hex and numbers.
async function hashPassword(password) {
  const salt = crypto.randomBytes(SALT_BYTES);
  const key = await scrypt(String(password), salt, SCRYPT);
  return { salt: salt.toString('hex'), hash: key.toString('hex'), N: SCRYPT.N, r: SCRYPT.r, p: SCRYPT.p };
}

// False for a wrong password and for a stored record that does not hold together.
async function verifyPassword(password, record) {
  if (!record || typeof record.salt !== 'string' || typeof record.hash !== 'string') return false;
  const params = { N: record.N, r: record.r, p: record.p, keylen: record.hash.length / 2 };
  if (![params.N, params.r, params.p].every(Number.isSafeInteger) || !Number.isInteger(params.keylen) ||
      params.keylen < 16 || params.keylen > 64) {
    return false;
  }
  const expected = Buffer.from(record.hash, 'hex');
  if (expected.length !== params.keylen) return false;
  try {
    const key = await scrypt(String(password), Buffer.from(record.salt, 'hex'), params);
    return crypto.timingSafeEqual(key, expected);
  } catch {
    return false;
  }
}

function newToken() {
  return crypto.randomBytes(TOKEN_BYTES).toString('base64url');
}

function tokenDigest(token) {
  return crypto.createHash('sha256').update(String(token)).digest('hex');
}

module.exports = { hashPassword, verifyPassword, newToken, tokenDigest };
