'use strict';
// Wire codec: one MessagePack map {"event", "data"} per binary WebSocket message, through
// @msgpack/msgpack so the client's own codec is checked against an independent one.
//
// JavaScript has one number type, but the client keeps integers and reals apart. Whole numbers
// go out as integers; a value that the client reads as a real (positions, speeds, cooldowns) is
// wrapped with real() so that it always goes out as a float64, even when it is whole.

const { Encoder, Decoder } = require('@msgpack/msgpack');

class Real {
  constructor(value) {
    this.value = Number(value);
  }
  toJSON() {
    return this.value;
  }
}

function real(value) {
  return new Real(value);
}

class WireEncoder extends Encoder {
  doEncode(object, depth) {
    if (object instanceof Real) {
      // forceFloat32 is off, so this is always CB + 8 bytes.
      this.encodeNumberAsFloat(object.value);
      return;
    }
    super.doEncode(object, depth);
  }
}

const encoder = new WireEncoder({ ignoreUndefined: true });
// Limits well above anything the client sends; the socket's own payload limit comes first.
const decoder = new Decoder({
  maxStrLength: 1 << 20,
  maxBinLength: 1 << 20,
  maxArrayLength: 1 << 16,
  maxMapLength: 1 << 16,
  maxExtLength: 1 << 16,
});

function encode(value) {
  return encoder.encode(value);
}

function encodeEvent(event, data) {
  return encode({ event, data: data ?? {} });
}

function isMap(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) && !ArrayBuffer.isView(value) &&
    Object.getPrototypeOf(value) === Object.prototype;
}

// Decodes one client frame. Returns { event, data } or { error } with a short reason code;
// never throws. A "data" that is not a map reads as an empty map, as the client does.
function decodeEvent(bytes) {
  let value;
  try {
    value = decoder.decode(bytes);
  } catch {
    return { error: 'malformed' };
  }
  if (!isMap(value)) return { error: 'not_a_map' };
  const event = Object.hasOwn(value, 'event') ? value.event : undefined;
  if (typeof event !== 'string' || event === '') return { error: 'no_event' };
  const data = Object.hasOwn(value, 'data') && isMap(value.data) ? value.data : {};
  return { event, data };
}

module.exports = { Real, real, encode, encodeEvent, decodeEvent, isMap };
