'use strict';
// Serves the update folder over HTTP with `send`, which answers single byte ranges with 206 and
// keeps every request inside the folder. For tests it can misbehave: ignore ranges (200 with the
// whole file), send a 206 one byte short, never answer, or flip a byte of chosen files.

const http = require('node:http');
const path = require('node:path');

let send;
try {
  send = require('send');
} catch {
  throw new Error('the npm package "send" is missing: run tools/setup.sh (npm ci in tools/update)');
}

const SINGLE_RANGE = /^bytes=(\d+)-(\d*)$/;

function clearHeaders(res) {
  for (const name of res.getHeaderNames()) res.removeHeader(name);
}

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
    let pathname;
    try {
      pathname = new URL(req.url, 'http://x').pathname;
    } catch {
      res.writeHead(400).end();
      return;
    }
    let rel = null;
    try {
      rel = decodeURIComponent(pathname).replace(/^\/+/, '');
    } catch {
      // send refuses the same path with 400
    }
    const tampering = rel !== null && behaviour.tamper.has(rel);
    let size = 0;
    let honestRange = null; // what a short answer claims to hold

    const answer = (status, headers = {}) => {
      clearHeaders(res);
      res.writeHead(status, headers).end();
    };
    // send hands its options on to the file's read stream: 1 MiB reads, not 64 KiB ones, keep a
    // pack's ranges coming at the loopback's pace.
    send(req, pathname, { root, index: false, acceptRanges: !behaviour.ignoreRanges, highWaterMark: 1 << 20 })
      .on('error', (err) => {
        if (res.writableEnded) return; // answered in 'file' below
        if (res.headersSent) return res.destroy(); // the file failed halfway: cut the body
        answer(err.status || 500, err.headers);
      })
      .on('directory', () => answer(404))
      .on('headers', () => {
        if (behaviour.ignoreRanges) res.setHeader('Accept-Ranges', 'none');
      })
      .on('file', (file, stat) => {
        // send has not read the Range header yet: what it is told here is what it answers.
        size = stat.size;
        const range = req.headers.range;
        if (!range || behaviour.ignoreRanges) return;
        if (range.includes(',')) return answer(416, { 'Content-Range': `bytes */${size}` });
        const m = behaviour.shortBody && SINGLE_RANGE.exec(range.trim());
        if (!m) return;
        const start = Number(m[1]);
        const end = Math.min(m[2] === '' ? size - 1 : Number(m[2]), size - 1);
        if (start > end) return; // send answers 416
        honestRange = `bytes ${start}-${end}/${size}`;
        if (start === end) return answer(206, { 'Content-Range': honestRange, 'Content-Length': 0 });
        req.headers.range = `bytes=${start}-${end - 1}`;
      })
      .on('stream', (body) => {
        // Headers are not out yet: the short answer still names the whole range.
        const sent = /^bytes (\d+)-/.exec(res.getHeader('Content-Range') || '');
        if (honestRange) res.setHeader('Content-Range', honestRange);
        if (!tampering || size === 0) return;
        const target = size >> 1;
        let pos = sent ? Number(sent[1]) : 0;
        // Registered before send pipes the file out, so each chunk is changed before it leaves.
        body.on('data', (chunk) => {
          const i = target - pos;
          if (i >= 0 && i < chunk.length) chunk[i] ^= 0x01;
          pos += chunk.length;
        });
      })
      .pipe(res);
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
