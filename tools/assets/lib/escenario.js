'use strict';
// Scenery props the zone maps place from "props/": town walls, crystals, standing stones, mana
// plants, a brazier, the smithy with its anvil sword, and the development towns' houses,
// fountain, market stalls, street lamps, trees and rocks. Static, flat-shaded low-poly solids
// (boxes, prisms, cones, lumpy balls) with positions, normals, metre UVs and one named
// metal-roughness material per finish; seeded variation only, so every run writes the same
// bytes. Models stand on the origin and face +z. The maps scale each model's box to the prop's
// size, so sizes here set proportions, except the smithy, whose box is a cube: its embers and
// anvil sit where the forge dressing puts its fire and sword.
const { Modelo, quat, azar, girar } = require('./gltf');

const redondear = (v) => Math.round(v * 1e5) / 1e5 + 0;
const suma = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const resta = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const punto = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

// A finish: base colour, metalness, roughness and an optional own glow.
const tinte = (nombre, color, metal = 0, rugosidad = 0.85, emision = null) => ({ nombre, color, metal, rugosidad, emision });

const PIEDRA = tinte('piedra', [0.56, 0.54, 0.5], 0, 0.92);
const PIEDRA_OSCURA = tinte('piedra_oscura', [0.4, 0.39, 0.37], 0, 0.95);
const PIEDRA_CLARA = tinte('piedra_clara', [0.66, 0.63, 0.58], 0, 0.9);
const LOSA = tinte('losa', [0.48, 0.47, 0.45], 0, 0.9);
const MADERA = tinte('madera', [0.42, 0.27, 0.14], 0, 0.8);
const MADERA_OSCURA = tinte('madera_oscura', [0.27, 0.17, 0.09], 0, 0.85);
const MADERA_CLARA = tinte('madera_clara', [0.6, 0.44, 0.26], 0, 0.8);
const YESO = tinte('yeso', [0.86, 0.8, 0.68], 0, 0.95);
const YESO_ROSA = tinte('yeso_rosa', [0.84, 0.66, 0.56], 0, 0.95);
const TEJA = tinte('teja', [0.58, 0.26, 0.17], 0, 0.8);
const PIZARRA = tinte('pizarra', [0.3, 0.31, 0.34], 0, 0.7);
const VENTANA = tinte('ventana', [0.17, 0.18, 0.2], 0, 0.3);
const HIERRO = tinte('hierro', [0.24, 0.24, 0.25], 0.5, 0.6);
const ACERO = tinte('acero', [0.62, 0.63, 0.66], 0.6, 0.4);
const LATON = tinte('laton', [0.78, 0.6, 0.26], 0.6, 0.4);
const CUERO = tinte('cuero', [0.33, 0.19, 0.1], 0, 0.7);
const CARBON = tinte('carbon', [0.07, 0.065, 0.06], 0, 1);
const BRASA = tinte('brasa', [1.0, 0.45, 0.1], 0, 0.9, [1.0, 0.38, 0.06]);
const LUZ = tinte('luz', [1.0, 0.86, 0.55], 0, 0.5, [1.0, 0.78, 0.4]);
const AGUA = tinte('agua', [0.3, 0.42, 0.46], 0, 0.08);
const HOJA = tinte('hoja', [0.27, 0.45, 0.2], 0, 0.85);
const HOJA_OSCURA = tinte('hoja_oscura', [0.16, 0.32, 0.17], 0, 0.85);
const HOJA_CLARA = tinte('hoja_clara', [0.5, 0.62, 0.26], 0, 0.85);
const CORTEZA = tinte('corteza', [0.33, 0.23, 0.15], 0, 0.95);
const CORTEZA_BLANCA = tinte('corteza_blanca', [0.82, 0.8, 0.74], 0, 0.9);
const MUSGO = tinte('musgo', [0.3, 0.38, 0.22], 0, 0.95);
const TELA_ROJA = tinte('tela_roja', [0.7, 0.18, 0.14], 0, 0.9);
const TELA_CREMA = tinte('tela_crema', [0.9, 0.84, 0.7], 0, 0.9);
const TELA_VERDE = tinte('tela_verde', [0.22, 0.45, 0.28], 0, 0.9);
const TELA_OCRE = tinte('tela_ocre', [0.85, 0.64, 0.22], 0, 0.9);
const FRUTA_ROJA = tinte('fruta_roja', [0.75, 0.15, 0.1], 0, 0.6);
const FRUTA_NARANJA = tinte('fruta_naranja', [0.92, 0.52, 0.12], 0, 0.6);
const FRUTA_VERDE = tinte('fruta_verde', [0.45, 0.65, 0.2], 0, 0.6);
// Markedly blue (blue well above red and green), so the veil's crystal finish lights them.
const CRISTAL_AZUL = tinte('cristal_azul', [0.28, 0.58, 0.96], 0, 0.15, [0.08, 0.2, 0.4]);
const CRISTAL_VIOLETA = tinte('cristal_violeta', [0.5, 0.32, 0.95], 0, 0.15, [0.18, 0.1, 0.4]);
const CRISTAL_CELESTE = tinte('cristal_celeste', [0.42, 0.7, 1.0], 0, 0.15, [0.12, 0.24, 0.4]);
const RUNA = tinte('runa', [0.2, 0.5, 0.98], 0, 0.4, [0.1, 0.3, 0.6]);
const PETALO = tinte('petalo', [0.38, 0.42, 1.0], 0, 0.6, [0.1, 0.12, 0.4]);
const POLEN = tinte('polen', [0.62, 0.8, 1.0], 0, 0.5, [0.3, 0.4, 0.6]);
const SOMBRERO = tinte('sombrero', [0.18, 0.42, 0.92], 0, 0.55, [0.05, 0.14, 0.36]);
const PIE_SETA = tinte('pie_seta', [0.84, 0.84, 0.78], 0, 0.8);

// Points of a shape turned by `giro` (degrees, as quat) about its anchor and moved to `centro`.
function colocar(puntos, centro, giro) {
  const q = giro ? quat(...giro) : null;
  return puntos.map((p) => suma(centro, q ? girar(q, p) : p));
}

// One mesh in the making: flat polygons grouped into one primitive per finish.
class Malla {
  constructor(nombre) {
    this.nombre = nombre;
    this.grupos = new Map();
  }

  // A flat convex polygon; `dentro` is a point inside the solid it bounds, so the face is turned
  // to look away from it whatever order the corners came in.
  poligono(t, puntos, dentro) {
    let n = [0, 0, 0];
    for (let i = 0; i < puntos.length; i++) {
      const a = puntos[i];
      const b = puntos[(i + 1) % puntos.length];
      n = suma(n, [(a[1] - b[1]) * (a[2] + b[2]), (a[2] - b[2]) * (a[0] + b[0]), (a[0] - b[0]) * (a[1] + b[1])]);
    }
    const l = Math.hypot(...n);
    if (l < 1e-9) return;
    n = n.map((c) => c / l);
    const medio = puntos.reduce((s, p) => suma(s, p), [0, 0, 0]).map((c) => c / puntos.length);
    if (dentro && punto(n, resta(medio, dentro)) < 0) {
      puntos = [...puntos].reverse();
      n = n.map((c) => -c);
    }
    if (!this.grupos.has(t.nombre)) this.grupos.set(t.nombre, { t, pos: [], nor: [], uv: [], idx: [], vistos: new Map() });
    const g = this.grupos.get(t.nombre);
    // Texture coordinates in metres, projected along the face's main axis.
    const [ax, ay, az] = n.map(Math.abs);
    const uv = (p) => (ay >= ax && ay >= az ? [p[0], p[2]] : ax >= az ? [p[2], -p[1]] : [p[0], -p[1]]);
    const indice = (p) => {
      const v = [...p.map(redondear), ...n.map(redondear), ...uv(p).map(redondear)];
      const clave = v.join(',');
      if (!g.vistos.has(clave)) {
        g.vistos.set(clave, g.pos.length / 3);
        g.pos.push(...v.slice(0, 3));
        g.nor.push(...v.slice(3, 6));
        g.uv.push(...v.slice(6));
      }
      return g.vistos.get(clave);
    };
    const i = puntos.map(indice);
    for (let k = 1; k + 1 < i.length; k++) g.idx.push(i[0], i[k], i[k + 1]);
  }

  // A hexahedron from its eight corners, indexed by the bits (x, y, z) of (±1, ±1, ±1).
  bloque(t, e) {
    const c = e.reduce((s, p) => suma(s, p), [0, 0, 0]).map((v) => v / 8);
    const k = (x, y, z) => e[(x > 0 ? 1 : 0) + (y > 0 ? 2 : 0) + (z > 0 ? 4 : 0)];
    const caras = [
      [[1, -1, 1], [1, -1, -1], [1, 1, -1], [1, 1, 1]],
      [[-1, -1, -1], [-1, -1, 1], [-1, 1, 1], [-1, 1, -1]],
      [[-1, 1, 1], [1, 1, 1], [1, 1, -1], [-1, 1, -1]],
      [[-1, -1, -1], [1, -1, -1], [1, -1, 1], [-1, -1, 1]],
      [[-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]],
      [[1, -1, -1], [-1, -1, -1], [-1, 1, -1], [1, 1, -1]],
    ];
    for (const cara of caras) this.poligono(t, cara.map((b) => k(...b)), c);
    return this;
  }

  // A box of size `medida` centred on `centro`; `estrecha` scales its top face ([x, z]).
  caja(t, centro, medida, { estrecha = [1, 1], giro = null } = {}) {
    const e = [];
    for (let i = 0; i < 8; i++) {
      const s = [i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1];
      const f = s[1] > 0 ? estrecha : [1, 1];
      e.push([(s[0] * medida[0] * f[0]) / 2, (s[1] * medida[1]) / 2, (s[2] * medida[2] * f[1]) / 2]);
    }
    return this.bloque(t, colocar(e, centro, giro));
  }

  // An upright prism (or frustum, or cone when `arriba` is 0) of `lados` sides standing on `base`;
  // `fondo` stretches it along z, `giro` turns it about its base centre.
  prisma(t, base, radio, alto, lados, { arriba = 1, fondo = 1, giro = null, fase = 0 } = {}) {
    const anillo = (y, r) => {
      const p = [];
      for (let i = 0; i < lados; i++) {
        const a = fase + (i / lados) * 2 * Math.PI;
        p.push([r * Math.cos(a), y, r * fondo * Math.sin(a)]);
      }
      return colocar(p, base, giro);
    };
    const bajo = anillo(0, radio);
    const dentro = colocar([[0, alto / 2, 0]], base, giro)[0];
    if (arriba <= 0) {
      const cima = colocar([[0, alto, 0]], base, giro)[0];
      for (let i = 0; i < lados; i++) this.poligono(t, [bajo[i], bajo[(i + 1) % lados], cima], dentro);
    } else {
      const alto_ = anillo(alto, radio * arriba);
      for (let i = 0; i < lados; i++) {
        const j = (i + 1) % lados;
        this.poligono(t, [bajo[i], bajo[j], alto_[j], alto_[i]], dentro);
      }
      this.poligono(t, alto_, dentro);
    }
    this.poligono(t, bajo, dentro);
    return this;
  }

  // A crystal: a prism with a pointed tip, tilted by `giro` about its foot.
  cristal(t, base, radio, alto, lados, giro, punta = 0.3) {
    const cuerpo = alto * (1 - punta);
    this.prisma(t, base, radio, cuerpo, lados, { giro, arriba: 0.9 });
    const cima = colocar([[0, cuerpo, 0]], base, giro)[0];
    return this.prisma(t, cima, radio * 0.9, alto - cuerpo, lados, { giro, arriba: 0 });
  }

  // A lumpy ball: a latitude-longitude solid whose corners each move in or out by up to
  // `bulto` of the radius, cut flat at y = `suelo` when given (the
  // corners below it are pressed onto that plane, which closes the base).
  bola(t, centro, radios, lados, anillos, { r = null, bulto = 0, suelo = null } = {}) {
    const fila = [];
    const tirar = (v) => (r ? 1 + bulto * (2 * r() - 1) : 1) * v;
    const polo = (s) => {
      const f = tirar(1);
      return [centro[0], centro[1] + s * radios[1] * f, centro[2]];
    };
    const norte = polo(1);
    const sur = polo(-1);
    for (let j = 1; j < anillos; j++) {
      const v = (j / anillos) * Math.PI;
      const anillo = [];
      for (let i = 0; i < lados; i++) {
        const u = (i / lados) * 2 * Math.PI;
        const f = tirar(1);
        anillo.push([
          centro[0] + radios[0] * f * Math.sin(v) * Math.cos(u),
          centro[1] + radios[1] * f * Math.cos(v),
          centro[2] + radios[2] * f * Math.sin(v) * Math.sin(u),
        ]);
      }
      fila.push(anillo);
    }
    const plano = (p) => (suelo === null ? p : [p[0], Math.max(p[1], suelo), p[2]]);
    const cara = (pts) => this.poligono(t, pts.map(plano), centro);
    for (let i = 0; i < lados; i++) {
      const k = (i + 1) % lados;
      cara([norte, fila[0][k], fila[0][i]]);
      for (let j = 0; j + 1 < fila.length; j++) {
        cara([fila[j][i], fila[j][k], fila[j + 1][k]]);
        cara([fila[j][i], fila[j + 1][k], fila[j + 1][i]]);
      }
      cara([sur, fila[fila.length - 1][i], fila[fila.length - 1][k]]);
    }
    return this;
  }

  // A ring of `lados` blocks between the radii `dentro` and `fuera`, from `y` up `alto`.
  anillo(t, centro, dentro, fuera, y, alto, lados) {
    for (let i = 0; i < lados; i++) {
      const e = [];
      for (let k = 0; k < 8; k++) {
        const a = ((i + (k & 1)) / lados) * 2 * Math.PI;
        const r = k & 4 ? fuera : dentro;
        e.push([centro[0] + r * Math.cos(a), centro[1] + y + (k & 2 ? alto : 0), centro[2] + r * Math.sin(a)]);
      }
      this.bloque(t, e);
    }
    return this;
  }

  // Two sloping slabs `grueso` thick over a gable: eaves `fondo` / 2 either side of the ridge at
  // z = centro z, the ridge `alto` above the eaves at y = centro y, along x over `ancho`.
  faldones(t, centro, ancho, alto, fondo, grueso) {
    const [x, y, z] = centro;
    for (const s of [1, -1]) {
      const e = [];
      for (let k = 0; k < 8; k++) {
        const alero = k & 4 ? 1 : 0;
        e.push([x + (k & 1 ? 1 : -1) * (ancho / 2), y + (alero ? 0 : alto) + (k & 2 ? grueso : 0), z + s * (alero ? fondo / 2 : 0)]);
      }
      this.bloque(t, e);
    }
    return this;
  }

  // A gable roof standing on the rectangle `ancho` (x) × `fondo` (z) centred below `centro`:
  // the ridge runs along x, `alto` above the eaves.
  tejado(t, centro, ancho, alto, fondo) {
    const [x, y, z] = centro;
    const [a, f] = [ancho / 2, fondo / 2];
    const p = [[-a, 0, -f], [a, 0, -f], [a, 0, f], [-a, 0, f], [-a, alto, 0], [a, alto, 0]].map((v) => [v[0] + x, v[1] + y, v[2] + z]);
    const dentro = [x, y + alto / 3, z];
    this.poligono(t, [p[0], p[1], p[2], p[3]], dentro);
    this.poligono(t, [p[3], p[2], p[5], p[4]], dentro);
    this.poligono(t, [p[1], p[0], p[4], p[5]], dentro);
    this.poligono(t, [p[0], p[3], p[4]], dentro);
    this.poligono(t, [p[2], p[1], p[5]], dentro);
    return this;
  }
}

// A model in the making: named meshes, one node each at the model's root.
class Escena {
  constructor() {
    this.m = new Modelo();
    this.mallas = [];
    this.materiales = new Map();
  }

  malla(nombre) {
    const m = new Malla(nombre);
    this.mallas.push(m);
    return m;
  }

  material(t) {
    if (!this.materiales.has(t.nombre)) {
      const mat = this.m.doc
        .createMaterial(t.nombre)
        .setBaseColorFactor([...t.color, 1])
        .setMetallicFactor(t.metal)
        .setRoughnessFactor(t.rugosidad);
      if (t.emision) mat.setEmissiveFactor(t.emision);
      this.materiales.set(t.nombre, mat);
    }
    return this.materiales.get(t.nombre);
  }

  async glb() {
    const { doc } = this.m;
    for (const malla of this.mallas) {
      if (malla.grupos.size === 0) continue;
      const mesh = doc.createMesh(malla.nombre);
      for (const g of malla.grupos.values()) {
        mesh.addPrimitive(
          doc
            .createPrimitive()
            .setAttribute('POSITION', this.m.acc('VEC3', new Float32Array(g.pos)))
            .setAttribute('NORMAL', this.m.acc('VEC3', new Float32Array(g.nor)))
            .setAttribute('TEXCOORD_0', this.m.acc('VEC2', new Float32Array(g.uv)))
            .setIndices(this.m.acc('SCALAR', new Uint16Array(g.idx)))
            .setMaterial(this.material(g.t)),
        );
      }
      this.m.escena.addChild(doc.createNode(malla.nombre).setMesh(mesh));
    }
    return this.m.glb();
  }
}


// Seeded helpers: `entre(a, b)` from one generator per model, so models never share a sequence.
function dado(semilla) {
  const r = azar(semilla);
  return { r, entre: (a, b) => a + (b - a) * r() };
}

// The turn that tips +y by `grados` toward the ground direction (dx, dz).
const inclinar = (grados, dx, dz, guinada = 0) => [grados * dz, guinada, -grados * dx];

// ---- Town walls: courses of grey stone the veil's rock detail dresses; merlons on top. ----

// Stones standing a little proud of a face at z = `cara(y)` (sign `s`), for the wall's texture.
function sillares(m, e, s, ancho, y0, y1, cara, n) {
  for (let i = 0; i < n; i++) {
    const w = e.entre(0.35, 0.8);
    const h = e.entre(0.22, 0.4);
    const x = e.entre(-ancho / 2 + w / 2, ancho / 2 - w / 2);
    const y = e.entre(y0 + h, y1 - h);
    m.caja(i % 2 ? PIEDRA_CLARA : PIEDRA_OSCURA, [x, y, s * (cara(y) + 0.01)], [w, h, 0.06]);
  }
}

async function murallaTramo() {
  const esc = new Escena();
  const e = dado(0x7a11);
  const m = esc.malla('muro');
  m.caja(PIEDRA_OSCURA, [0, 0.3, 0], [6, 0.6, 1.6], { estrecha: [1, 0.94] });
  m.caja(PIEDRA, [0, 1.9, 0], [6, 2.6, 1.4], { estrecha: [1, 0.93] });
  m.caja(PIEDRA_CLARA, [0, 3.3, 0], [6, 0.2, 1.46]);
  const cara = (y) => 0.7 - (0.049 * (y - 0.6)) / 2.6;
  for (const s of [1, -1]) sillares(m, e, s, 6, 0.6, 3.2, cara, 7);
  const almenas = esc.malla('almenas');
  for (let i = 0; i < 5; i++) {
    for (const s of [1, -1]) almenas.caja(PIEDRA, [-2.4 + 1.2 * i, 3.7, s * 0.56], [0.7, 0.6, 0.3]);
  }
  const musgo = esc.malla('musgo');
  for (let i = 0; i < 3; i++) musgo.caja(MUSGO, [e.entre(-2.4, 2.4), 0.62, 0.73], [e.entre(0.5, 1.0), 0.06, 0.14]);
  return esc.glb();
}

async function murallaEsquina() {
  const esc = new Escena();
  const e = dado(0x7a12);
  const m = esc.malla('torre');
  m.caja(PIEDRA_OSCURA, [0, 0.35, 0], [2.6, 0.7, 2.6], { estrecha: [0.96, 0.96] });
  m.caja(PIEDRA, [0, 2.35, 0], [2.4, 3.3, 2.4]);
  m.caja(PIEDRA_CLARA, [0, 4.1, 0], [2.6, 0.2, 2.6]);
  for (const s of [1, -1]) {
    sillares(m, e, s, 2.4, 0.7, 4.0, () => 1.2, 3);
    // The same on the sides: stones on the x faces.
    for (let i = 0; i < 3; i++) {
      const w = e.entre(0.35, 0.7);
      m.caja(i % 2 ? PIEDRA_CLARA : PIEDRA_OSCURA, [s * 1.21, e.entre(1.0, 3.7), e.entre(-0.8, 0.8)], [0.06, 0.3, w]);
    }
  }
  const almenas = esc.malla('almenas');
  for (const s of [1, -1]) {
    for (const p of [-0.9, 0, 0.9]) almenas.caja(PIEDRA, [p, 4.6, s * 1.15], [0.5, 0.8, 0.3]);
    for (const p of [-0.45, 0.45]) almenas.caja(PIEDRA, [s * 1.15, 4.6, p], [0.3, 0.8, 0.4]);
  }
  const troneras = esc.malla('troneras');
  for (const s of [1, -1]) {
    troneras.caja(VENTANA, [0, 2.7, s * 1.21], [0.14, 0.7, 0.04]);
    troneras.caja(VENTANA, [s * 1.21, 2.7, 0], [0.04, 0.7, 0.14]);
  }
  return esc.glb();
}

async function murallaPuerta() {
  const esc = new Escena();
  const e = dado(0x7a13);
  const m = esc.malla('puerta');
  for (const s of [1, -1]) {
    m.caja(PIEDRA_OSCURA, [s * 2.6, 0.35, 0], [1.8, 0.7, 2.0]);
    m.caja(PIEDRA, [s * 2.6, 2.85, 0], [1.8, 4.3, 1.8]);
    for (let i = 0; i < 3; i++) m.caja(PIEDRA_CLARA, [s * e.entre(2.0, 3.2), e.entre(1.0, 4.6), 0.91], [0.45, 0.28, 0.06]);
  }
  m.caja(PIEDRA, [0, 4.35, 0], [3.4, 1.3, 1.6]);
  m.caja(PIEDRA_CLARA, [0, 5.06, 0], [7, 0.12, 1.9]);
  // The arch: voussoirs round a half circle springing from the jambs, with the corners filled.
  const arco = esc.malla('arco');
  // Their inner faces touch the circle of the jambs' width, and they stand a little proud of it.
  for (let i = 0; i < 9; i++) {
    const a = ((i + 0.5) / 9) * Math.PI;
    arco.caja(PIEDRA_CLARA, [1.91 * Math.cos(a), 2.0 + 1.91 * Math.sin(a), 0], [0.42, 0.64, 1.9], { giro: [0, 0, (a * 180) / Math.PI] });
  }
  for (const s of [1, -1]) arco.caja(PIEDRA, [s * 1.45, 3.52, 0], [0.5, 0.45, 1.6]);
  const almenas = esc.malla('almenas');
  for (let i = 0; i < 6; i++) for (const s of [1, -1]) almenas.caja(PIEDRA, [-3.0 + 1.2 * i, 5.31, s * 0.78], [0.6, 0.5, 0.3]);
  // The gate's two leaves stand open against the jambs, on the town side (−z).
  const hojas = esc.malla('batientes');
  for (const s of [1, -1]) {
    hojas.caja(MADERA, [s * 1.6, 1.6, -0.25], [0.12, 3.1, 1.25]);
    for (const y of [0.6, 1.6, 2.6]) hojas.caja(HIERRO, [s * 1.53, y, -0.25], [0.03, 0.12, 1.27]);
  }
  return esc.glb();
}

// ---- Crystals, the standing stone and the mana plants: their blue parts glow in the veil. ----

// A cluster of crystals on a rock: `piezas` as [radius, height, distance, tilt] around the middle.
async function racimo(semilla, color, piezas, roca) {
  const esc = new Escena();
  const e = dado(semilla);
  esc.malla('roca').bola(PIEDRA_OSCURA, [0, 0.12, 0], roca, 7, 4, { r: e.r, bulto: 0.15, suelo: 0 });
  const c = esc.malla('cristales');
  piezas.forEach(([radio, alto, lejos, tilt], i) => {
    const a = (i / piezas.length) * 2 * Math.PI + e.entre(-0.3, 0.3);
    const [dx, dz] = [Math.cos(a), Math.sin(a)];
    const grados = tilt + e.entre(-5, 5);
    const giro = inclinar(grados, dx, dz, e.entre(0, 60));
    // Raised by what the tilt sinks of its foot: rooted in the rock, never below the ground.
    const pie = 0.02 + radio * Math.sin((Math.abs(grados) * Math.PI) / 180);
    c.cristal(color, [lejos * dx, pie, lejos * dz], radio, alto, 6, giro, e.entre(0.25, 0.35));
  });
  return esc.glb();
}

const cristalA = () =>
  racimo(0xc41a, CRISTAL_AZUL, [[0.22, 1.6, 0, 0], [0.14, 1.0, 0.32, 22], [0.12, 0.8, 0.3, 30], [0.15, 1.1, 0.34, 18], [0.1, 0.6, 0.36, 38], [0.12, 0.75, 0.28, 26]], [0.62, 0.3, 0.55]);
const cristalB = () =>
  racimo(0xc41b, CRISTAL_VIOLETA, [[0.28, 2.2, 0, 4], [0.15, 1.1, 0.38, 24], [0.12, 0.8, 0.4, 34], [0.14, 0.95, 0.36, 28]], [0.7, 0.34, 0.62]);
const cristalC = () =>
  racimo(0xc41c, CRISTAL_CELESTE, [[0.16, 0.9, 0.1, 10], [0.12, 0.7, 0.45, 45], [0.13, 0.75, 0.5, 50], [0.1, 0.55, 0.48, 55], [0.12, 0.65, 0.42, 40], [0.11, 0.6, 0.5, 52], [0.1, 0.5, 0.46, 48]], [0.5, 0.2, 0.45]);

// A tall dressed stone, runes carved down its front and back, a few stones at its foot.
async function menhir() {
  const esc = new Escena();
  const e = dado(0x3e11);
  esc.malla('piedra')
    .caja(PIEDRA, [0, 1.4, 0], [1.0, 2.8, 0.62], { estrecha: [0.72, 0.8] })
    .caja(PIEDRA, [0, 3.0, 0], [0.72, 0.4, 0.5], { estrecha: [0.35, 0.6] });
  const runas = esc.malla('runas');
  const cara = (y) => 0.31 - (0.062 * y) / 2.8;
  const ancho = (y) => 0.5 - (0.14 * y) / 2.8;
  for (const s of [1, -1]) {
    for (let y = 0.7; y < 2.5; y += 0.36) {
      const w = ancho(y) * 0.7;
      runas.caja(RUNA, [0, y, s * (cara(y) + 0.004)], [w, 0.045, 0.03]);
      const x = e.entre(-w / 2, w / 2);
      runas.caja(RUNA, [x, y + 0.1, s * (cara(y + 0.1) + 0.004)], [0.045, 0.16, 0.03]);
    }
    runas.caja(RUNA, [0, 1.6, s * (cara(1.6) + 0.004)], [0.05, 1.9, 0.03]);
  }
  const pie = esc.malla('pie');
  for (let i = 0; i < 5; i++) {
    const a = (i / 5) * 2 * Math.PI + e.entre(-0.3, 0.3);
    const r = e.entre(0.16, 0.26);
    pie.bola(i % 2 ? PIEDRA_OSCURA : MUSGO, [0.72 * Math.cos(a), 0.05, 0.55 * Math.sin(a)], [r, r * 0.7, r], 5, 3, { r: e.r, bulto: 0.2, suelo: 0 });
  }
  return esc.glb();
}

// A clump of three blue-petalled flowers on green stems, leaves at their feet.
async function florMana() {
  const esc = new Escena();
  const e = dado(0xf10a);
  const tallo = esc.malla('tallos');
  const flor = esc.malla('flores');
  for (const [x, z, alto, tam] of [[0, 0, 0.5, 1], [0.16, 0.1, 0.36, 0.8], [-0.12, 0.14, 0.3, 0.7]]) {
    tallo.prisma(HOJA, [x, 0, z], 0.014, alto, 5);
    for (let k = 0; k < 3; k++) {
      const giro = [0, k * 120 + e.entre(0, 40), 28];
      const c = suma([x, 0.03, z], girar(quat(...giro), [0.07, 0, 0]));
      tallo.caja(HOJA_OSCURA, c, [0.15, 0.012, 0.05], { giro, estrecha: [0.3, 1] });
    }
    const cabeza = [x, alto, z];
    for (let k = 0; k < 5; k++) {
      const giro = [0, k * 72 + e.entre(-8, 8), 32];
      const c = suma(cabeza, girar(quat(...giro), [0.055 * tam, 0, 0]));
      flor.caja(PETALO, c, [0.11 * tam, 0.012, 0.055 * tam], { giro });
    }
    flor.bola(POLEN, suma(cabeza, [0, 0.02, 0]), [0.025 * tam, 0.02 * tam, 0.025 * tam], 5, 3);
  }
  return esc.glb();
}

// Three blue-capped mushrooms of falling sizes, pale spots on their caps.
async function setaMana() {
  const esc = new Escena();
  const e = dado(0x5e7a);
  const pie = esc.malla('pies');
  const sombrero = esc.malla('sombreros');
  for (const [x, z, t] of [[0, 0, 1], [0.28, 0.12, 0.6], [-0.2, 0.22, 0.45]]) {
    const alto = 0.34 * t;
    pie.prisma(PIE_SETA, [x, 0, z], 0.06 * t, alto, 7, { arriba: 0.75 });
    const y = alto - 0.03 * t;
    sombrero.prisma(SOMBRERO, [x, y, z], 0.22 * t, 0.08 * t, 8, { arriba: 0.78 });
    sombrero.prisma(SOMBRERO, [x, y + 0.08 * t, z], 0.172 * t, 0.1 * t, 8, { arriba: 0 });
    for (let k = 0; k < 4; k++) {
      const a = (k / 4) * 2 * Math.PI + e.entre(0, 1);
      const d = 0.13 * t;
      sombrero.caja(POLEN, [x + d * Math.cos(a), y + 0.1 * t, z + d * Math.sin(a)], [0.035 * t, 0.02 * t, 0.035 * t], { giro: [0, (a * 180) / Math.PI, 0] });
    }
  }
  return esc.glb();
}

// An iron bowl of coals on three splayed legs (the map's fires burn over it).
async function brasero() {
  const esc = new Escena();
  const e = dado(0xb4a5);
  const hierro = esc.malla('brasero');
  for (let k = 0; k < 3; k++) {
    const a = (k / 3) * 2 * Math.PI + Math.PI / 2;
    const [dx, dz] = [Math.cos(a), Math.sin(a)];
    hierro.caja(HIERRO, [0.26 * dx, 0.345, 0.26 * dz], [0.05, 0.64, 0.05], { giro: inclinar(-11, dx, dz) });
    hierro.caja(HIERRO, [0.33 * dx, 0.02, 0.33 * dz], [0.1, 0.04, 0.1]);
  }
  hierro.prisma(HIERRO, [0, 0.6, 0], 0.2, 0.24, 8, { arriba: 1.6 });
  hierro.anillo(LATON, [0, 0, 0], 0.3, 0.36, 0.82, 0.04, 8);
  const brasas = esc.malla('brasas');
  brasas.bola(CARBON, [0, 0.8, 0], [0.3, 0.05, 0.3], 7, 3, { r: e.r, bulto: 0.1 });
  for (let k = 0; k < 6; k++) {
    const a = (k / 6) * 2 * Math.PI + e.entre(0, 0.5);
    const d = e.entre(0.05, 0.2);
    brasas.caja(k % 2 ? BRASA : CARBON, [d * Math.cos(a), 0.85, d * Math.sin(a)], [0.09, 0.05, 0.08], { giro: [e.entre(-20, 20), e.entre(0, 90), e.entre(-20, 20)] });
  }
  return esc.glb();
}

// ---- The smithy: a 4 m cube. The forge dressing puts its fire and sword at fixed points of the
// normalised model, so the embers and the anvil are placed from those points times the side. ----

const LADO = 4;
const BRASAS = [-0.29, 0.185, 0.025];
const BRASAS_RADIO = 0.09;
const YUNQUE = [0.146, 0.213, -0.016];

async function tallerHerrero() {
  const esc = new Escena();
  const [fx, fy, fz] = BRASAS.map((c) => c * LADO);
  const [ax, ay, az] = YUNQUE.map((c) => c * LADO);
  const media = BRASAS_RADIO * LADO; // half the ember bed's side
  const e = dado(0x7a1e);

  // The shed: a stone floor filling the square, a stone and plank back wall, a stone side wall
  // behind the forge, posts and a beam in front, and a lean-to roof falling toward the open front.
  const cobertizo = esc.malla('cobertizo');
  cobertizo.caja(LOSA, [0, 0.05, 0], [LADO, 0.1, LADO]);
  cobertizo.caja(PIEDRA, [0, 0.7, -1.88], [LADO, 1.2, 0.24]);
  cobertizo.caja(MADERA, [0, 2.35, -1.9], [3.9, 2.1, 0.16]);
  cobertizo.caja(PIEDRA, [-1.88, 1.55, -0.55], [0.24, 2.9, 2.9]);
  for (const [x, z] of [[1.85, 1.85], [-1.85, 1.85], [1.85, -1.72]]) cobertizo.caja(MADERA_OSCURA, [x, 1.55, z], [0.2, 2.9, 0.2]);
  cobertizo.caja(MADERA_OSCURA, [0, 3.0, 1.85], [3.9, 0.2, 0.2]);
  cobertizo.caja(MADERA_OSCURA, [1.85, 3.15, 0], [0.2, 0.16, 3.9]);
  const tejado = esc.malla('tejado');
  const techo = (z) => 3.1 + (0.45 * (LADO / 2 - z)) / LADO;
  const e8 = [];
  for (let k = 0; k < 8; k++) {
    const z = k & 4 ? LADO / 2 : -LADO / 2;
    e8.push([k & 1 ? LADO / 2 : -LADO / 2, techo(z) + (k & 2 ? 0.12 : 0), z]);
  }
  tejado.bloque(TEJA, e8);

  // The forge: a stone hearth with a raised rim round the ember bed, a hood and a chimney that
  // tops the cube.
  const fragua = esc.malla('fragua');
  const base = fy - 0.06;
  fragua.caja(PIEDRA_OSCURA, [fx, (0.1 + base) / 2, fz], [2 * media + 0.4, base - 0.1, 2 * media + 0.48]);
  for (const s of [1, -1]) {
    fragua.caja(PIEDRA, [fx, base + 0.06, fz + s * (media + 0.12)], [2 * media + 0.4, 0.12, 0.24]);
    fragua.caja(PIEDRA, [fx + s * (media + 0.1), base + 0.06, fz], [0.2, 0.12, 2 * media]);
  }
  fragua.caja(PIEDRA, [fx, 1.9, fz - 0.1], [1.15, 0.7, 1.05], { estrecha: [0.48, 0.52] });
  fragua.caja(PIEDRA_OSCURA, [fx, 1.52, fz - 0.1], [1.2, 0.06, 1.1]);
  fragua.caja(PIEDRA, [fx, 3.09, fz - 0.1], [0.55, 1.7, 0.55]);
  fragua.caja(PIEDRA_OSCURA, [fx, LADO - 0.06, fz - 0.1], [0.65, 0.12, 0.65]);

  // The embers: a square bed of coals, glowing lumps laid symmetrically so their top and centre
  // are the fire's point.
  const brasas = esc.malla('brasas');
  brasas.caja(CARBON, [fx, fy - 0.035, fz], [2 * media, 0.05, 2 * media]);
  brasas.caja(BRASA, [fx, fy - 0.02, fz], [0.22, 0.04, 0.22]);
  for (let k = 0; k < 6; k++) {
    const a = (k / 6) * 2 * Math.PI;
    brasas.caja(BRASA, [fx + 0.22 * Math.cos(a), fy - 0.02, fz + 0.22 * Math.sin(a)], [0.1, 0.04, 0.1], { giro: [0, 30 + k * 60, 0] });
  }

  // Bellows behind the hearth, a coal heap at its side.
  const fuelle = esc.malla('fuelle');
  fuelle.caja(CUERO, [fx, 0.62, -1.2], [0.6, 0.26, 0.8], { estrecha: [1, 0.35] });
  fuelle.caja(MADERA, [fx, 0.47, -1.2], [0.64, 0.04, 0.84]);
  fuelle.caja(MADERA_OSCURA, [fx, 0.3, -1.2], [0.1, 0.36, 0.1]);
  fuelle.bola(CARBON, [-1.45, 0.1, 1.35], [0.34, 0.26, 0.3], 6, 3, { r: e.r, bulto: 0.15, suelo: 0.1 });

  // The anvil on its stump: the face's middle top is the anvil point; horn and heel are the same
  // length either side, both lower than the face, so the sword lies on the face alone.
  const tocon = esc.malla('tocon');
  tocon.prisma(MADERA_OSCURA, [ax, 0.1, az], 0.26, 0.42, 8, { fase: Math.PI / 8 });
  const yunque = esc.malla('yunque');
  yunque.caja(HIERRO, [ax, 0.56, az], [0.34, 0.08, 0.26], { estrecha: [0.8, 0.8] });
  yunque.caja(HIERRO, [ax, 0.66, az], [0.18, 0.12, 0.14]);
  yunque.caja(HIERRO, [ax, 0.76, az], [0.4, 0.08, 0.18]);
  yunque.caja(ACERO, [ax, ay - 0.026, az], [0.32, 0.052, 0.17]);
  const cuerno = [];
  for (let k = 0; k < 8; k++) {
    const lejos = k & 1;
    const x = ax + (lejos ? 0.36 : 0.16);
    const y = lejos ? (k & 2 ? 0.81 : 0.795) : k & 2 ? ay - 0.03 : 0.74;
    const z = az + (k & 4 ? 1 : -1) * (lejos ? 0.01 : 0.07);
    cuerno.push([x, y, z]);
  }
  yunque.bloque(HIERRO, cuerno);
  yunque.caja(HIERRO, [ax - 0.26, 0.78, az], [0.2, 0.06, 0.14], { estrecha: [1, 0.8] });

  // A quench trough by the anvil, a bench and a tool rack at the back.
  const taller = esc.malla('banco');
  taller.caja(MADERA, [1.45, 0.4, 0.95], [0.55, 0.6, 0.95]);
  taller.caja(AGUA, [1.45, 0.68, 0.95], [0.45, 0.02, 0.85]);
  taller.caja(MADERA_CLARA, [0.9, 0.92, -1.5], [1.5, 0.08, 0.5]);
  for (const x of [0.25, 1.55]) for (const z of [-1.3, -1.7]) taller.caja(MADERA_OSCURA, [x, 0.5, z], [0.08, 0.8, 0.08]);
  taller.caja(MADERA_OSCURA, [0.9, 1.7, -1.78], [1.4, 0.08, 0.06]);
  const herramientas = esc.malla('herramientas');
  for (let i = 0; i < 4; i++) {
    const x = 0.4 + i * 0.33;
    herramientas.caja(HIERRO, [x, 1.45, -1.76], [0.03, 0.5, 0.03]);
    herramientas.caja(i % 2 ? HIERRO : MADERA, [x, 1.18, -1.76], [0.1 + 0.04 * (i % 2), 0.07, 0.05]);
  }
  herramientas.caja(MADERA, [1.0, 0.98, -1.45], [0.3, 0.03, 0.03]);
  herramientas.caja(HIERRO, [1.18, 0.99, -1.45], [0.06, 0.05, 0.1]);
  return esc.glb();
}

// The sword the forge dressing lays on the anvil: along +z from the pommel at the origin to the
// tip at 0.9, the blade from 0.16 (where the hot glow starts) with its edge line on x = 0, lying
// flat with its underside just below the origin's height, where the dressing lifts it onto the face.
async function espadaYunque() {
  const esc = new Escena();
  const y = -0.022;
  esc.malla('pomo').caja(LATON, [0, y, 0.02], [0.05, 0.05, 0.04]);
  esc.malla('empunadura').prisma(CUERO, [0, y, 0.04], 0.017, 0.09, 6, { giro: [90, 0, 0] });
  esc.malla('guarda').caja(HIERRO, [0, y, 0.145], [0.2, 0.036, 0.03]);
  const hoja = esc.malla('hoja');
  // Half widths and half thicknesses at either end of each stretch.
  const tramo = (z0, z1, w0, w1, g0, g1) => {
    const e = [];
    for (let k = 0; k < 8; k++) {
      const lejos = k & 4;
      e.push([(k & 1 ? 1 : -1) * (lejos ? w1 : w0), y + (k & 2 ? 1 : -1) * (lejos ? g1 : g0), lejos ? z1 : z0]);
    }
    hoja.bloque(ACERO, e);
  };
  tramo(0.16, 0.34, 0.034, 0.032, 0.007, 0.007);
  tramo(0.34, 0.5, 0.032, 0.03, 0.007, 0.0065);
  tramo(0.5, 0.84, 0.03, 0.026, 0.0065, 0.006);
  tramo(0.84, 0.9, 0.026, 0.002, 0.006, 0.002);
  return esc.glb();
}

// ---- The development towns: houses, a fountain, market stalls, street lamps, trees, rocks. ----

// Walls `ancho` × `fondo` from y0 to y1 with a gable roof whose ridge runs along x: the gable
// ends in the wall's own finish, sloping slabs overhanging by `alero`.
function casco(m, muro, teja, centro, ancho, fondo, y0, y1, alto, alero) {
  const [x, , z] = centro;
  m.caja(muro, [x, (y0 + y1) / 2, z], [ancho, y1 - y0, fondo]);
  m.tejado(muro, [x, y1, z], ancho, alto, fondo);
  const f = fondo / 2 + alero;
  const pendiente = alto / (fondo / 2);
  m.faldones(teja, [x, y1 - alero * pendiente, z], ancho + 2 * alero, f * pendiente, 2 * f, 0.12);
}

// Window panes with a frame, on the face z = `z` (sign by `s`) or, with `lado`, on x = `z`.
function ventana(m, c, s, lado = false) {
  const [a, b] = lado ? [[0.06, 0.8, 0.7], [0.08, 0.95, 0.86]] : [[0.7, 0.8, 0.06], [0.86, 0.95, 0.08]];
  m.caja(MADERA_OSCURA, c, b);
  const d = lado ? [s * 0.02, 0, 0] : [0, 0, s * 0.02];
  m.caja(VENTANA, suma(c, d), a);
}

// A plastered cottage: stone footing, dark timber frame, tiled gable roof and a chimney.
async function casaA() {
  const esc = new Escena();
  const m = esc.malla('casa');
  m.caja(PIEDRA, [0, 0.25, 0], [5.1, 0.5, 4.1]);
  casco(m, YESO, TEJA, [0, 0, 0], 5, 4, 0.5, 3.0, 1.5, 0.4);
  const vigas = esc.malla('vigas');
  for (const sx of [1, -1]) for (const sz of [1, -1]) vigas.caja(MADERA_OSCURA, [sx * 2.46, 1.75, sz * 1.96], [0.16, 2.5, 0.16]);
  for (const s of [1, -1]) {
    vigas.caja(MADERA_OSCURA, [0, 2.92, s * 2.03], [5.0, 0.16, 0.1]);
    vigas.caja(MADERA_OSCURA, [0, 1.8, s * 2.03], [5.0, 0.12, 0.1]);
    vigas.caja(MADERA_OSCURA, [s * 2.53, 2.92, 0], [0.1, 0.16, 4.0]);
  }
  const huecos = esc.malla('huecos');
  huecos.caja(MADERA, [0, 1.45, 2.04], [1.0, 1.9, 0.08]);
  huecos.caja(LATON, [0.35, 1.4, 2.09], [0.06, 0.06, 0.04]);
  for (const x of [-1.55, 1.55]) ventana(huecos, [x, 2.2, 2.05], 1);
  ventana(huecos, [0, 2.0, -2.05], -1);
  for (const s of [1, -1]) ventana(huecos, [s * 2.55, 2.0, 0], s, true);
  esc.malla('chimenea').caja(PIEDRA, [1.5, 4.05, -0.9], [0.5, 1.7, 0.5]).caja(PIEDRA_OSCURA, [1.5, 4.95, -0.9], [0.6, 0.1, 0.6]);
  return esc.glb();
}

// A stone ground floor with a jettied plastered upper floor and a slate roof.
async function casaB() {
  const esc = new Escena();
  const m = esc.malla('casa');
  m.caja(PIEDRA, [0, 1.5, 0], [6, 3, 5]);
  m.caja(MADERA_OSCURA, [0, 3.08, 0], [6.5, 0.16, 5.5]);
  casco(m, YESO_ROSA, PIZARRA, [0, 0, 0], 6.4, 5.4, 3.16, 5.5, 2.0, 0.45);
  const huecos = esc.malla('huecos');
  huecos.caja(MADERA_OSCURA, [0, 1.2, 2.54], [1.2, 2.2, 0.1]);
  huecos.caja(PIEDRA_CLARA, [0, 2.4, 2.54], [1.5, 0.2, 0.14]);
  for (const x of [-2.0, 2.0]) ventana(huecos, [x, 1.6, 2.54], 1);
  for (const x of [-2.0, 0, 2.0]) ventana(huecos, [x, 4.3, 2.74], 1);
  for (const x of [-1.5, 1.5]) ventana(huecos, [x, 4.3, -2.74], -1);
  for (const s of [1, -1]) ventana(huecos, [s * 3.24, 4.3, 0], s, true);
  esc.malla('chimenea').caja(PIEDRA, [-2.4, 6.6, 0.8], [0.6, 2.4, 0.6]).caja(PIEDRA_OSCURA, [-2.4, 7.85, 0.8], [0.7, 0.1, 0.7]);
  return esc.glb();
}

// A small house with a plank lean-to on its right and a roofed porch over the door.
async function casaC() {
  const esc = new Escena();
  const m = esc.malla('casa');
  m.caja(PIEDRA_OSCURA, [0, 0.2, 0], [4.1, 0.4, 4.6]);
  casco(m, YESO, TEJA, [0, 0, 0], 4, 4.5, 0.4, 3.4, 1.6, 0.35);
  const cobertizo = esc.malla('cobertizo');
  cobertizo.caja(MADERA, [2.9, 1.1, -0.4], [1.8, 2.2, 3.2]);
  const e8 = [];
  for (let k = 0; k < 8; k++) {
    const x = k & 1 ? 3.95 : 2.0;
    e8.push([x, 2.6 - (k & 1 ? 0.6 : 0) + (k & 2 ? 0.1 : 0), k & 4 ? 1.3 : -2.1]);
  }
  cobertizo.bloque(MADERA_OSCURA, e8);
  cobertizo.caja(MADERA_OSCURA, [2.9, 0.9, 1.21], [0.8, 1.7, 0.06]);
  const porche = esc.malla('porche');
  for (const x of [-0.8, 0.8]) porche.caja(MADERA_OSCURA, [x, 1.35, 3.05], [0.14, 2.7, 0.14]);
  porche.caja(MADERA_OSCURA, [0, 2.74, 3.05], [1.9, 0.12, 0.16]);
  const e9 = [];
  for (let k = 0; k < 8; k++) e9.push([(k & 1 ? 1 : -1) * 1.05, 2.8 + (k & 4 ? 0 : 0.35) + (k & 2 ? 0.08 : 0), k & 4 ? 3.25 : 2.25]);
  porche.bloque(TEJA, e9);
  porche.caja(MADERA, [0, 1.45, 2.29], [1.0, 1.9, 0.08]);
  for (const x of [-1.3, 1.3]) ventana(porche, [x, 2.0, 2.3], 1);
  ventana(porche, [-2.05, 2.0, 0], -1, true);
  return esc.glb();
}

// An octagonal basin with a low step round it and a column carrying a small bowl that spills.
async function fuente() {
  const esc = new Escena();
  const m = esc.malla('pila');
  m.prisma(LOSA, [0, 0, 0], 2.2, 0.1, 8, { fase: Math.PI / 8 });
  m.anillo(PIEDRA, [0, 0, 0], 1.55, 1.85, 0.1, 0.55, 8);
  m.anillo(PIEDRA_CLARA, [0, 0, 0], 1.5, 1.92, 0.65, 0.08, 8);
  m.prisma(PIEDRA_OSCURA, [0, 0.1, 0], 1.6, 0.1, 8);
  m.prisma(PIEDRA_CLARA, [0, 0.1, 0], 0.3, 0.3, 8, { fase: Math.PI / 8 });
  m.prisma(PIEDRA_CLARA, [0, 0.4, 0], 0.18, 1.1, 8, { arriba: 0.8, fase: Math.PI / 8 });
  m.prisma(PIEDRA, [0, 1.45, 0], 0.22, 0.25, 8, { arriba: 2.8, fase: Math.PI / 8 });
  m.prisma(PIEDRA_CLARA, [0, 1.7, 0], 0.1, 0.35, 6, { arriba: 0.5 });
  m.bola(PIEDRA_CLARA, [0, 2.12, 0], [0.1, 0.1, 0.1], 6, 4);
  const agua = esc.malla('agua');
  agua.prisma(AGUA, [0, 0.2, 0], 1.56, 0.3, 8);
  agua.prisma(AGUA, [0, 1.6, 0], 0.56, 0.06, 8, { fase: Math.PI / 8 });
  // Four spouts of falling water from the bowl's lip into the basin.
  for (let k = 0; k < 4; k++) {
    const a = (k / 4) * 2 * Math.PI;
    agua.caja(AGUA, [0.58 * Math.cos(a), 1.05, 0.58 * Math.sin(a)], [0.05, 1.1, 0.05]);
  }
  return esc.glb();
}

// A market stall: posts, a counter with goods, a striped awning sloping to the front.
async function puesto(semilla, rayas, mercancia) {
  const esc = new Escena();
  const e = dado(semilla);
  const armazon = esc.malla('armazon');
  for (const s of [1, -1]) {
    armazon.caja(MADERA_OSCURA, [s * 1.45, 1.1, 0.95], [0.1, 2.2, 0.1]);
    armazon.caja(MADERA_OSCURA, [s * 1.45, 1.3, -0.95], [0.1, 2.6, 0.1]);
  }
  armazon.caja(MADERA_CLARA, [0, 0.88, 0.5], [2.9, 0.08, 0.85]);
  armazon.caja(MADERA, [0, 0.44, 0.9], [2.9, 0.8, 0.05]);
  armazon.caja(MADERA, [0, 0.44, -0.9], [2.9, 0.8, 0.05]);
  const toldo = esc.malla('toldo');
  const n = 6;
  for (let i = 0; i < n; i++) {
    const x0 = -1.55 + (3.1 * i) / n;
    const x1 = x0 + 3.1 / n;
    const e8 = [];
    for (let k = 0; k < 8; k++) {
      const frente = k & 4;
      e8.push([k & 1 ? x1 : x0, (frente ? 2.2 : 2.65) + (k & 2 ? 0.04 : 0), frente ? 1.2 : -1.05]);
    }
    toldo.bloque(rayas[i % 2], e8);
    toldo.caja(rayas[i % 2], [(x0 + x1) / 2, 2.07, 1.2], [3.1 / n, 0.26, 0.03], { estrecha: [0.8, 1] });
  }
  mercancia(esc.malla('mercancia'), e);
  return esc.glb();
}

// Crates of fruit on the counter.
function frutas(m, e) {
  const tonos = [FRUTA_ROJA, FRUTA_NARANJA, FRUTA_VERDE];
  [-0.9, 0, 0.9].forEach((x, i) => {
    m.caja(MADERA, [x, 1.0, 0.5], [0.7, 0.16, 0.55]);
    for (let k = 0; k < 4; k++) {
      const c = [x + (k % 2 ? 0.15 : -0.15) + e.entre(-0.03, 0.03), 1.13, 0.5 + (k < 2 ? 0.12 : -0.12)];
      m.bola(tonos[i], c, [0.1, 0.09, 0.1], 5, 3, { r: e.r, bulto: 0.1 });
    }
  });
}

// Bolts of cloth on the counter, barrels and a sack beside the stall.
function telas(m, e) {
  [TELA_ROJA, TELA_CREMA, TELA_VERDE, TELA_OCRE].forEach((t, i) => {
    m.prisma(t, [-1.05 + i * 0.7, 1.02, 0.15], 0.1, 0.7, 6, { giro: [90, 0, 0] });
  });
  for (const x of [1.95, 2.0]) {
    m.prisma(MADERA, [x, 0, x > 1.97 ? -0.55 : 0.3], 0.3, 0.8, 8, { arriba: 0.9 });
  }
  m.bola(TELA_CREMA, [-2.0, 0, 0.4], [0.3, 0.45, 0.28], 6, 4, { r: e.r, bulto: 0.1, suelo: 0 });
}

const puestoA = () => puesto(0x9e51, [TELA_ROJA, TELA_CREMA], frutas);
const puestoB = () => puesto(0x9e52, [TELA_VERDE, TELA_OCRE], telas);

// A street lamp: a stone foot, an iron post and a glazed lantern under a pointed cap.
async function farol() {
  const esc = new Escena();
  const m = esc.malla('farol');
  m.prisma(PIEDRA, [0, 0, 0], 0.24, 0.3, 6, { arriba: 0.8 });
  m.prisma(HIERRO, [0, 0.3, 0], 0.055, 2.7, 6);
  m.prisma(HIERRO, [0, 0.5, 0], 0.08, 0.1, 6);
  m.caja(HIERRO, [0, 3.02, 0], [0.32, 0.04, 0.32]);
  for (const sx of [1, -1]) for (const sz of [1, -1]) m.caja(HIERRO, [sx * 0.13, 3.22, sz * 0.13], [0.03, 0.36, 0.03]);
  m.prisma(HIERRO, [0, 3.4, 0], 0.25, 0.24, 4, { arriba: 0, fase: Math.PI / 4 });
  m.bola(HIERRO, [0, 3.68, 0], [0.04, 0.04, 0.04], 4, 3);
  esc.malla('luz').caja(LUZ, [0, 3.22, 0], [0.22, 0.36, 0.22]);
  return esc.glb();
}

// A broad oak: a stout trunk forking into two limbs under four lumpy crowns.
async function arbolRoble() {
  const esc = new Escena();
  const e = dado(0xa4b1);
  const tronco = esc.malla('tronco');
  tronco.prisma(CORTEZA, [0, 0, 0], 0.34, 2.6, 6, { arriba: 0.65 });
  for (const s of [1, -1]) tronco.prisma(CORTEZA, [s * 0.05, 2.2, 0], 0.16, 1.5, 5, { arriba: 0.5, giro: inclinar(35, s, 0.2) });
  for (let k = 0; k < 4; k++) {
    const a = (k / 4) * 2 * Math.PI + 0.4;
    tronco.caja(CORTEZA, [0.38 * Math.cos(a), 0.17, 0.38 * Math.sin(a)], [0.5, 0.22, 0.16], { giro: [0, (-a * 180) / Math.PI, 12], estrecha: [0.6, 0.8] });
  }
  const copa = esc.malla('copa');
  for (const [x, y, z, r, t] of [[0, 4.2, 0, 1.8, HOJA], [-1.1, 3.6, 0.4, 1.3, HOJA_OSCURA], [1.1, 3.7, -0.3, 1.35, HOJA_OSCURA], [0.2, 3.5, 1.1, 1.2, HOJA]]) {
    copa.bola(t, [x, y, z], [r, r * 0.8, r], 7, 5, { r: e.r, bulto: 0.16 });
  }
  return esc.glb();
}

// A pine: a short trunk under four stacked cones.
async function arbolPino() {
  const esc = new Escena();
  esc.malla('tronco').prisma(CORTEZA, [0, 0, 0], 0.24, 1.6, 6, { arriba: 0.7 });
  const copa = esc.malla('copa');
  [[1.0, 1.9, 2.0], [2.1, 1.5, 1.8], [3.1, 1.15, 1.6], [4.0, 0.75, 1.5]].forEach(([y, r, alto], i) => {
    copa.prisma(HOJA_OSCURA, [0, y, 0], r, alto, 8, { arriba: 0, fase: i * 0.4 });
  });
  return esc.glb();
}

// A birch: a slender white trunk marked with dark bands and a tall pale crown.
async function arbolAbedul() {
  const esc = new Escena();
  const e = dado(0xa4b3);
  const tronco = esc.malla('tronco');
  tronco.prisma(CORTEZA_BLANCA, [0, 0, 0], 0.17, 3.6, 5, { arriba: 0.45 });
  for (let i = 0; i < 6; i++) {
    const y = 0.4 + i * 0.5 + e.entre(-0.1, 0.1);
    const r = 0.17 * (1 - (0.55 * y) / 3.6);
    tronco.prisma(CORTEZA, [0, y, 0], r + 0.006, 0.06, 5, { fase: e.entre(0, 1) });
  }
  const copa = esc.malla('copa');
  for (const [x, y, z, r] of [[0, 4.0, 0, 1.0], [0.5, 3.2, 0.2, 0.7], [-0.45, 3.4, -0.25, 0.7]]) {
    copa.bola(HOJA_CLARA, [x, y, z], [r, r * 1.5, r], 6, 5, { r: e.r, bulto: 0.15 });
  }
  return esc.glb();
}

// Boulders: one rounded, a cluster of three, and a tall standing slab.
async function rocas(semilla, piezas) {
  const esc = new Escena();
  const e = dado(semilla);
  const m = esc.malla('roca');
  for (const [c, radios, t] of piezas) m.bola(t, c, radios, 7, 5, { r: e.r, bulto: 0.2, suelo: 0 });
  const musgo = esc.malla('musgo');
  const [c, radios] = piezas[0];
  musgo.bola(MUSGO, [c[0], c[1] + radios[1] * 0.75, c[2]], [radios[0] * 0.55, radios[1] * 0.3, radios[2] * 0.55], 6, 3, { r: e.r, bulto: 0.2 });
  return esc.glb();
}

const rocaA = () => rocas(0x40ca, [[[0, 0.25, 0], [1.0, 0.65, 0.8], PIEDRA]]);
const rocaB = () =>
  rocas(0x40cb, [
    [[0, 0.2, 0], [0.8, 0.55, 0.7], PIEDRA_OSCURA],
    [[0.8, 0.1, 0.45], [0.5, 0.35, 0.45], PIEDRA],
    [[-0.65, 0.05, 0.5], [0.35, 0.25, 0.3], PIEDRA],
  ]);
const rocaC = () => rocas(0x40cc, [[[0, 0.5, 0], [0.65, 1.3, 0.5], PIEDRA_CLARA]]);

// Model key → maker; written as "props/<key>.glb".
const ESCENARIO = [
  ['muralla_tramo', murallaTramo],
  ['muralla_esquina', murallaEsquina],
  ['muralla_puerta', murallaPuerta],
  ['cristal_a', cristalA],
  ['cristal_b', cristalB],
  ['cristal_c', cristalC],
  ['menhir', menhir],
  ['flor_mana', florMana],
  ['seta_mana', setaMana],
  ['brasero', brasero],
  ['taller_herrero', tallerHerrero],
  ['espada_yunque', espadaYunque],
  ['casa_a', casaA],
  ['casa_b', casaB],
  ['casa_c', casaC],
  ['fuente', fuente],
  ['puesto_a', puestoA],
  ['puesto_b', puestoB],
  ['farol', farol],
  ['arbol_roble', arbolRoble],
  ['arbol_pino', arbolPino],
  ['arbol_abedul', arbolAbedul],
  ['roca_a', rocaA],
  ['roca_b', rocaB],
  ['roca_c', rocaC],
];

module.exports = { ESCENARIO, BRASAS, BRASAS_RADIO, YUNQUE };
