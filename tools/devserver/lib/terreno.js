'use strict';
// The zone ground exactly as the client reads it (world/scenery/terreno.cpp): the "QZT1" file of
// vertex heights and walk cells, or flat ground of the zone's size. Movement and jump landings
// run on these answers, so every comparison and every rounding follows the client's code; the
// file's 32-bit floats are widened to doubles the way C++ widens them.

const fs = require('node:fs');
const path = require('node:path');

const CARPETA = path.join(__dirname, '..', '..', '..', 'assets', 'terrenos');
const MAGIA = 'QZT1';
const CABECERA = 24;
// The client's limits: a side a texture can hold, and a vertex count it agrees to allocate.
const LADO_MAX = 16384;
const VERTICES_MAX = 4096 * 4096;
const CLAVE = /^[A-Za-z0-9_-]+$/;

class Terreno {
  // Flat ground of size tam [x, z] centred on the origin; tam is held in 32 bits like the client's.
  constructor(tam = [0, 0]) {
    const bueno = Array.isArray(tam) && tam.length >= 2 && tam.every((v) => Number.isFinite(v) && v >= 0);
    this.nombre = '';
    this.plano = true;
    this.nx = 0;
    this.nz = 0;
    this.celda = 1;
    this.ox = 0;
    this.oz = 0;
    this.size = bueno ? [Math.fround(tam[0]), Math.fround(tam[1])] : [0, 0];
    this._h = new Float32Array(0);
    this._c = new Uint8Array(0);
  }

  // Never null: the terrain of the bytes, or flat ground (and one warning) when they are unsound.
  static desdeBytes(datos, clave, tam, warn = () => {}, ruta = clave) {
    const t = new Terreno(tam);
    if (clave === '') return t;
    if (!t._leer(datos)) {
      warn(`terrain ${ruta} unreadable: flat ground`);
      return new Terreno(tam);
    }
    t.nombre = clave;
    return t;
  }

  // "assets/terrenos/<clave>.qzt" (or dir/<clave>.qzt); an empty key is flat ground, silently.
  static cargar(clave, tam, warn = () => {}, dir = CARPETA) {
    if (clave === '') return new Terreno(tam);
    const ruta = path.join(dir, `${clave}.qzt`);
    let datos = new Uint8Array(0);
    if (CLAVE.test(clave)) {
      try {
        datos = fs.readFileSync(ruta);
      } catch {
        // read as an unsound file below
      }
    }
    return Terreno.desdeBytes(datos, clave, tam, warn, ruta);
  }

  _leer(datos) {
    if (!(datos instanceof Uint8Array) || datos.length < CABECERA) return false;
    if (String.fromCharCode(datos[0], datos[1], datos[2], datos[3]) !== MAGIA) return false;
    const v = new DataView(datos.buffer, datos.byteOffset, datos.byteLength);
    const nx = v.getInt32(4, true);
    const nz = v.getInt32(8, true);
    const celda = v.getFloat32(12, true);
    const ox = v.getFloat32(16, true);
    const oz = v.getFloat32(20, true);
    if (nx < 2 || nz < 2 || nx > LADO_MAX || nz > LADO_MAX || nx * nz > VERTICES_MAX) return false;
    if (!Number.isFinite(celda) || !(celda > 0) || !Number.isFinite(ox) || !Number.isFinite(oz)) return false;
    const vertices = nx * nz;
    const celdas = (nx - 1) * (nz - 1);
    if (datos.length < CABECERA + 4 * vertices + celdas) return false;
    const h = new Float32Array(vertices);
    for (let n = 0; n < vertices; n++) {
      h[n] = v.getFloat32(CABECERA + 4 * n, true);
      if (!Number.isFinite(h[n])) return false;
    }
    this.plano = false;
    this.nx = nx;
    this.nz = nz;
    this.celda = celda;
    this.ox = ox;
    this.oz = oz;
    this._h = h;
    this._c = datos.slice(CABECERA + 4 * vertices, CABECERA + 4 * vertices + celdas);
    this.size = [Math.fround((nx - 1) * celda), Math.fround((nz - 1) * celda)];
    return true;
  }

  _alt(i, k) {
    return this._h[k * this.nx + i];
  }

  // Bilinear height; outside the grid the height of the nearest edge point; 0 when flat.
  altura(x, z) {
    if (this.plano) return 0;
    const fxMax = this.nx - 1.001;
    const fzMax = this.nz - 1.001;
    let fx = (x - this.ox) / this.celda;
    let fz = (z - this.oz) / this.celda;
    fx = fx > 0 ? (fx < fxMax ? fx : fxMax) : 0;
    fz = fz > 0 ? (fz < fzMax ? fz : fzMax) : 0;
    const i = Math.trunc(fx);
    const k = Math.trunc(fz);
    const tx = fx - i;
    const tz = fz - k;
    const h00 = this._alt(i, k);
    const h10 = this._alt(i + 1, k);
    const h01 = this._alt(i, k + 1);
    const h11 = this._alt(i + 1, k + 1);
    const a = h00 + (h10 - h00) * tx;
    const b = h01 + (h11 - h01) * tx;
    return a + (b - a) * tz;
  }

  caminable(x, z) {
    if (this.plano) {
      const mx = this.size[0] / 2;
      const mz = this.size[1] / 2;
      return -mx < x && x < mx && -mz < z && z < mz;
    }
    const fx = Math.floor((x - this.ox) / this.celda);
    const fz = Math.floor((z - this.oz) / this.celda);
    if (!(fx >= 0 && fx < this.nx - 1 && fz >= 0 && fz < this.nz - 1)) return false;
    return this._c[fz * (this.nx - 1) + fx] === 1;
  }

  // Walk-mask index of the cell under the point, without a bounds test.
  indice(x, z) {
    return Math.floor((z - this.oz) / this.celda) * (this.nx - 1) + Math.floor((x - this.ox) / this.celda);
  }

  // Walkable cells reached from (x, z) by edge steps inside the box, as a Set of cell indices;
  // null on flat ground (no restriction), empty when the start is outside the box or blocked.
  region(x, z, x0, z0, x1, z1) {
    if (this.plano) return null;
    const celda = (v, o) => Math.floor((v - o) / this.celda);
    const fuera = new Set();
    const vals = [celda(x0, this.ox), celda(x1, this.ox), celda(z0, this.oz), celda(z1, this.oz)];
    const si = celda(x, this.ox);
    const sk = celda(z, this.oz);
    if (![...vals, si, sk].every(Number.isFinite)) return fuera;
    const i0 = Math.max(0, vals[0]);
    const i1 = Math.min(this.nx - 2, vals[1]);
    const k0 = Math.max(0, vals[2]);
    const k1 = Math.min(this.nz - 2, vals[3]);
    if (si < i0 || si > i1 || sk < k0 || sk > k1) return fuera;
    const ancho = this.nx - 1;
    if (this._c[sk * ancho + si] !== 1) return fuera;
    const encontradas = new Set([sk * ancho + si]);
    const pila = [[si, sk]];
    while (pila.length > 0) {
      const [i, k] = pila.pop();
      for (const [vi, vk] of [[i + 1, k], [i - 1, k], [i, k + 1], [i, k - 1]]) {
        if (vi < i0 || vi > i1 || vk < k0 || vk > k1) continue;
        const n = vk * ancho + vi;
        if (encontradas.has(n) || this._c[n] !== 1) continue;
        encontradas.add(n);
        pila.push([vi, vk]);
      }
    }
    return encontradas;
  }
}

module.exports = { Terreno, CARPETA };
