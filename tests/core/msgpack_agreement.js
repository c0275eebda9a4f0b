// Cross-check of the client's MessagePack codec against @msgpack/msgpack.
//   node msgpack_agreement.js <path of @msgpack/msgpack> <folder>
// Reads <folder>/ours.msgpack (the client's encoding) and <folder>/cases.json (a codec-free
// description of the same values), checks that the decoded bytes are the described values, and
// writes <folder>/reencoded.msgpack (what it decoded, encoded again) and <folder>/theirs.msgpack
// (its own encoding of the description). Exits non-zero with a reason on any difference.
"use strict";

const fs = require("fs");
const path = require("path");

const [modulePath, folder] = process.argv.slice(2);
const msgpack = require(modulePath);

// Integers outside 32 bits need 8 bytes on the wire; BigInt makes the library write them so,
// and read 8-byte integers back without rounding.
const OPTIONS = { useBigInt64: true, forceFloat32: false };

function build(d) {
  if (d === null || typeof d === "boolean") return d;
  if ("i" in d) {
    const n = BigInt(d.i);
    return n >= -0x80000000n && n <= 0xffffffffn ? Number(n) : n;
  }
  if ("f" in d) return Number(d.f);
  if ("s" in d) return d.s;
  if ("b" in d) return Uint8Array.from(Buffer.from(d.b, "hex"));
  if ("a" in d) return d.a.map(build);
  if ("m" in d) {
    const out = {};
    for (const [k, v] of d.m) out[build(k)] = build(v);
    return out;
  }
  throw new Error("unknown description " + JSON.stringify(d).slice(0, 80));
}

function kind(v) {
  if (v === null) return "null";
  if (v instanceof Uint8Array) return "bytes";
  if (Array.isArray(v)) return "array";
  return typeof v;
}

// Where a and b differ (kinds, values, key order), or null.
function difference(a, b, at) {
  if (kind(a) !== kind(b)) return `${at}: ${kind(a)} vs ${kind(b)}`;
  switch (kind(a)) {
    case "bytes":
    case "array":
      if (a.length !== b.length) return `${at}: length ${a.length} vs ${b.length}`;
      for (let i = 0; i < a.length; i++) {
        const d = kind(a) === "bytes" ? (a[i] === b[i] ? null : `${at}[${i}]`) : difference(a[i], b[i], `${at}[${i}]`);
        if (d) return d;
      }
      return null;
    case "object": {
      const ka = Object.keys(a);
      const kb = Object.keys(b);
      if (ka.join("\u0000") !== kb.join("\u0000")) return `${at}: keys ${ka.slice(0, 5)} vs ${kb.slice(0, 5)}`;
      for (const k of ka) {
        const d = difference(a[k], b[k], `${at}.${k}`);
        if (d) return d;
      }
      return null;
    }
    default:
      return a === b ? null : `${at}: ${String(a).slice(0, 40)} vs ${String(b).slice(0, 40)}`;
  }
}

function write(name, bytes) {
  fs.writeFileSync(path.join(folder, name), Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength));
}

const ours = fs.readFileSync(path.join(folder, "ours.msgpack"));
const expected = build(JSON.parse(fs.readFileSync(path.join(folder, "cases.json"), "utf8")));
const decoded = msgpack.decode(ours, OPTIONS);

const diff = difference(decoded, expected, "$");
if (diff) {
  console.error("decoded client bytes differ from the description at " + diff);
  process.exit(1);
}
write("reencoded.msgpack", msgpack.encode(decoded, OPTIONS));
write("theirs.msgpack", msgpack.encode(expected, OPTIONS));
