'use strict';
// Serves the update folder over HTTP with single byte ranges (206). For tests it can misbehave:
// ignore ranges (200 with the whole file), send a 206 one byte short, never answer, or flip a
// byte of chosen files.

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

// opts: {dir, host, port, ignoreRanges, shortBody, stall, tamper: [relative paths]}.
function createServer(opts) {
  const root = path.resolve(opts.dir);
  const behaviour = {
    ignoreRanges: !!opts.ignoreRanges,
    shortBody: !!opts.shortBody,
    stall: !!opts.stall,
    tamper: new Set(opts.tamper || []),
  };
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405).end();
      return;
    }
    if (behaviour.stall) return; // the client's time limit must end it
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = path.resolve(root, rel);
    if (rel.includes('\0') || (file !== root && !file.startsWith(root + path.sep))) {
      res.writeHead(403).end();
      return;
    }
    let size;
    try {
      const st = fs.statSync(file);
      if (!st.isFile()) throw new Error('not a file');
      size = st.size;
    } catch {
      res.writeHead(404).end();
      return;
    }
    // Bodies are streamed from the file; a tampered one (tests only) is read whole and changed.
    let tampered = null;
    if (behaviour.tamper.has(rel) && size > 0) {
      tampered = fs.readFileSync(file);
      tampered[tampered.length >> 1] ^= 0x01;
    }
    const send = (start, end, headers, status) => {
      res.writeHead(status, { 'Content-Length': end - start + 1, ...headers });
      if (req.method === 'HEAD' || end < start) return res.end();
      if (tampered) return res.end(tampered.subarray(start, end + 1));
      fs.createReadStream(file, { start, end, highWaterMark: 1 << 20 }).on('error', () => res.destroy()).pipe(res);
    };
    const range = req.headers.range;
    const m = range && !behaviour.ignoreRanges ? /^bytes=(\d+)-(\d*)$/.exec(range.trim()) : null;
    if (range && !behaviour.ignoreRanges && !m) {
      res.writeHead(416, { 'Content-Range': `bytes */${size}` }).end();
      return;
    }
    if (m) {
      const start = Number(m[1]);
      const end = Math.min(m[2] === '' ? size - 1 : Number(m[2]), size - 1);
      if (start >= size || end < start) {
        res.writeHead(416, { 'Content-Range': `bytes */${size}` }).end();
        return;
      }
      // A short answer: a complete 206 whose body lacks the range's last byte.
      const last = behaviour.shortBody ? end - 1 : end;
      send(start, last, { 'Content-Range': `bytes ${start}-${end}/${size}`, 'Accept-Ranges': 'bytes' }, 206);
      return;
    }
    send(0, size - 1, { 'Accept-Ranges': behaviour.ignoreRanges ? 'none' : 'bytes' }, 200);
  });
  server.behaviour = behaviour;
  return server;
}

// Resolves with the listening server once it listens.
function listen(opts) {
  const server = createServer(opts);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(opts.port ?? 27011, opts.host ?? '127.0.0.1', () => resolve(server));
  });
}

module.exports = { createServer, listen };
