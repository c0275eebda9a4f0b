'use strict';
// Small writing helpers over @gltf-transform/core: boxes grouped into one primitive per colour,
// skins with optional bone frames (global rest rotations; identity when none are given), and
// clips sampled from functions of time, written so that they mean the same motion whatever the
// frames are.
const { Document, NodeIO } = require('@gltf-transform/core');

const GRADO = Math.PI / 180;

// Rotation applied in the parent's frame: z first, then y, then x (angles in degrees).
function quat(x = 0, y = 0, z = 0) {
  const q = (ax, a) => {
    const s = Math.sin((a * GRADO) / 2);
    return [ax[0] * s, ax[1] * s, ax[2] * s, Math.cos((a * GRADO) / 2)];
  };
  return mul(q([1, 0, 0], x), mul(q([0, 1, 0], y), q([0, 0, 1], z)));
}

function mul(a, b) {
  return [
    a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
    a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
    a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
    a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2],
  ];
}

// Rounded to a fixed grid so that the bytes never depend on the last bit of a sine.
function redondear(v) {
  return Math.round(v * 1e5) / 1e5 + 0; // + 0 turns -0 into 0
}

function normalizar(q) {
  const n = Math.hypot(q[0], q[1], q[2], q[3]);
  return q.map((c) => c / n);
}

const IDENTIDAD = [0, 0, 0, 1];
const conjugado = (q) => [-q[0], -q[1], -q[2], q[3]];

// Turns the vector `v` by the unit quaternion `q`.
function girar(q, v) {
  const r = mul(mul(q, [v[0], v[1], v[2], 0]), conjugado(q));
  return [r[0], r[1], r[2]];
}

// The unit quaternion of the rotation whose columns are the axes `x`, `y`, `z` (orthonormal,
// right-handed).
function deEjes(x, y, z) {
  const t = x[0] + y[1] + z[2];
  let q;
  if (t > 0) {
    const s = Math.sqrt(t + 1) * 2;
    q = [(y[2] - z[1]) / s, (z[0] - x[2]) / s, (x[1] - y[0]) / s, s / 4];
  } else if (x[0] > y[1] && x[0] > z[2]) {
    const s = Math.sqrt(1 + x[0] - y[1] - z[2]) * 2;
    q = [s / 4, (y[0] + x[1]) / s, (z[0] + x[2]) / s, (y[2] - z[1]) / s];
  } else if (y[1] > z[2]) {
    const s = Math.sqrt(1 + y[1] - x[0] - z[2]) * 2;
    q = [(y[0] + x[1]) / s, s / 4, (z[1] + y[2]) / s, (z[0] - x[2]) / s];
  } else {
    const s = Math.sqrt(1 + z[2] - x[0] - y[1]) * 2;
    q = [(z[0] + x[2]) / s, (z[1] + y[2]) / s, s / 4, (x[1] - y[0]) / s];
  }
  return normalizar(q[3] < 0 ? q.map((c) => -c) : q);
}

// A rigid box part: `hueso` is the bone it follows, `centro` and `medida` in metres at rest,
// `estrecha` scales the top face ([x, z]) for tapered limbs and skirts.
function caja(partes, hueso, centro, medida, color, estrecha = [1, 1]) {
  partes.push({ hueso, centro, medida, color, estrecha });
}

function geometriaCaja(p) {
  const [cx, cy, cz] = p.centro;
  const [hx, hy, hz] = p.medida.map((m) => m / 2);
  const esquina = (sx, sy, sz) => {
    const t = sy > 0 ? p.estrecha : [1, 1];
    return [cx + sx * hx * t[0], cy + sy * hy, cz + sz * hz * t[1]];
  };
  // Each face: its outward axis and four corners counter-clockwise seen from outside.
  const caras = [
    [[1, 0, 0], [[1, -1, 1], [1, -1, -1], [1, 1, -1], [1, 1, 1]]],
    [[-1, 0, 0], [[-1, -1, -1], [-1, -1, 1], [-1, 1, 1], [-1, 1, -1]]],
    [[0, 1, 0], [[-1, 1, 1], [1, 1, 1], [1, 1, -1], [-1, 1, -1]]],
    [[0, -1, 0], [[-1, -1, -1], [1, -1, -1], [1, -1, 1], [-1, -1, 1]]],
    [[0, 0, 1], [[-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]]],
    [[0, 0, -1], [[1, -1, -1], [-1, -1, -1], [-1, 1, -1], [1, 1, -1]]],
  ];
  const pos = [];
  const nor = [];
  for (const [, esquinas] of caras) {
    const v = esquinas.map((e) => esquina(...e));
    // Flat normal from the actual (possibly tapered) face.
    const a = v[1].map((c, i) => c - v[0][i]);
    const b = v[3].map((c, i) => c - v[0][i]);
    let n = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    const l = Math.hypot(...n) || 1;
    n = n.map((c) => c / l);
    for (const e of v) {
      pos.push(...e.map(redondear));
      nor.push(...n.map(redondear));
    }
  }
  return { pos, nor };
}

class Modelo {
  constructor() {
    this.doc = new Document();
    this.buffer = this.doc.createBuffer();
    this.escena = this.doc.createScene('Escena');
    this.materiales = new Map();
  }

  acc(tipo, array) {
    return this.doc.createAccessor().setType(tipo).setArray(array).setBuffer(this.buffer);
  }

  material(color) {
    const clave = color.join(',');
    if (!this.materiales.has(clave)) {
      const m = this.doc
        .createMaterial('color_' + this.materiales.size)
        .setBaseColorFactor([...color, 1])
        .setMetallicFactor(0)
        .setRoughnessFactor(0.85);
      this.materiales.set(clave, m);
    }
    return this.materiales.get(clave);
  }

  // Skeleton from [name, parent name or null, rest position relative to the parent, in the
  // model's axes]; `marcos` maps a bone to its global rest rotation (identity when absent). The
  // joints hang under a node named "Skeleton3D" and the skin has that name too: the animation
  // tracks address the skeleton by it, whichever of the two an importer names its skeleton after.
  esqueleto(huesos, marcos = new Map()) {
    const raiz = this.doc.createNode('Skeleton3D');
    this.escena.addChild(raiz);
    this.huesos = new Map();
    this.global = new Map();
    this.marco = new Map();
    this.reposo = new Map();
    for (const [nombre, padre, pos] of huesos) {
      const a = marcos.get(nombre) || IDENTIDAD;
      const ap = padre ? this.marco.get(padre) : IDENTIDAD;
      const inv = conjugado(ap);
      // In the parent's frame: the offset and the rotation from the parent's frame to ours.
      const local = girar(inv, pos);
      const n = this.doc.createNode(nombre).setTranslation(local.map(redondear));
      if (a !== IDENTIDAD || ap !== IDENTIDAD) n.setRotation(normalizar(mul(inv, a)).map(redondear));
      const g = padre ? this.global.get(padre).map((c, i) => c + pos[i]) : pos;
      (padre ? this.huesos.get(padre) : raiz).addChild(n);
      this.huesos.set(nombre, n);
      this.global.set(nombre, g);
      this.marco.set(nombre, a);
      this.reposo.set(nombre, pos);
    }
    const ibm = [];
    for (const [nombre] of huesos) {
      // The inverse of the global rest: the rotation's transpose, then minus the turned origin.
      const g = this.global.get(nombre);
      const inv = conjugado(this.marco.get(nombre));
      const ex = girar(inv, [1, 0, 0]);
      const ey = girar(inv, [0, 1, 0]);
      const ez = girar(inv, [0, 0, 1]);
      const t = girar(inv, g).map((c) => -c);
      ibm.push(...ex, 0, ...ey, 0, ...ez, 0, ...t, 1);
    }
    this.skin = this.doc.createSkin('Skeleton3D').setSkeleton(this.huesos.get(huesos[0][0]));
    for (const [nombre] of huesos) this.skin.addJoint(this.huesos.get(nombre));
    this.skin.setInverseBindMatrices(this.acc('MAT4', new Float32Array(ibm.map(redondear))));
    this.orden = huesos.map((h) => h[0]);
    this.padre = new Map(huesos.map(([n, p]) => [n, p]));
    this.hijo = new Map();
    for (const [n, p] of huesos) if (p && !this.hijo.has(p)) this.hijo.set(p, n);
    this.raiz = raiz;
    return raiz;
  }

  // One mesh of box parts, one primitive per colour; skinned when a skeleton exists.
  malla(nombre, partes) {
    const mesh = this.doc.createMesh(nombre);
    const porColor = new Map();
    for (const p of partes) {
      const clave = p.color.join(',');
      if (!porColor.has(clave)) porColor.set(clave, []);
      porColor.get(clave).push(p);
    }
    for (const grupo of porColor.values()) {
      const pos = [];
      const nor = [];
      const jun = [];
      const pes = [];
      const idx = [];
      for (const p of grupo) {
        const base = pos.length / 3;
        const g = geometriaCaja(p);
        pos.push(...g.pos);
        nor.push(...g.nor);
        const j = this.skin ? this.orden.indexOf(p.hueso) : 0;
        if (this.skin && j < 0) throw new Error('unknown bone ' + p.hueso);
        for (let i = 0; i < 24; i++) {
          const mezcla = this.skin ? this.mezcla(p.hueso, g.pos.slice(i * 3, i * 3 + 3)) : -1;
          if (mezcla >= 0) {
            jun.push(j, mezcla, 0, 0);
            pes.push(0.5, 0.5, 0, 0);
          } else {
            jun.push(j, 0, 0, 0);
            pes.push(1, 0, 0, 0);
          }
        }
        for (let f = 0; f < 6; f++) {
          const o = base + f * 4;
          idx.push(o, o + 1, o + 2, o, o + 2, o + 3);
        }
      }
      const prim = this.doc
        .createPrimitive()
        .setAttribute('POSITION', this.acc('VEC3', new Float32Array(pos)))
        .setAttribute('NORMAL', this.acc('VEC3', new Float32Array(nor)))
        .setIndices(this.acc('SCALAR', new Uint16Array(idx)))
        .setMaterial(this.material(grupo[0].color));
      if (this.skin) {
        prim.setAttribute('JOINTS_0', this.acc('VEC4', new Uint8Array(jun)));
        prim.setAttribute('WEIGHTS_0', this.acc('VEC4', new Float32Array(pes)));
      }
      mesh.addPrimitive(prim);
    }
    const n = this.doc.createNode(nombre).setMesh(mesh);
    if (this.skin) n.setSkin(this.skin);
    // A skinned mesh sits at the scene root: joint transforms alone place its vertices.
    this.escena.addChild(n);
    return n;
  }

  // The joint index a vertex shares half its weight with, or -1: vertices at the root end of a
  // bent bone follow its parent halfway, so elbows, knees and the spine bend without cracks.
  mezcla(hueso, v) {
    if (!this.doblan || !this.doblan.has(hueso)) return -1;
    const padre = this.padre.get(hueso);
    const hijo = this.hijo.get(hueso);
    if (!padre || !hijo) return -1;
    const o = this.global.get(hueso);
    const d = this.global.get(hijo).map((c, i) => c - o[i]);
    const l = Math.hypot(...d);
    const a = ((v[0] - o[0]) * d[0] + (v[1] - o[1]) * d[1] + (v[2] - o[2]) * d[2]) / l;
    return a < 0.03 && a > -0.08 ? this.orden.indexOf(padre) : -1;
  }

  // A clip: `pose(t)` gives {bone: [x, y, z] degrees} and optionally `_pos` {bone: [x, y, z]}
  // offsets added to the rest position, both as if every frame were the identity: the rotation q
  // of a bone with frame A under a parent with frame P is written as P^-1 q A and an offset as
  // P^-1 offset, so the motion is the same on any frames. Bones never moved get no track.
  clip(nombre, duracion, claves, pose, opciones = {}) {
    const tiempos = [];
    for (let i = 0; i <= claves; i++) tiempos.push(redondear((duracion * i) / claves));
    const poses = tiempos.map((t) => pose(t / duracion, t));
    if (opciones.bucle) poses[poses.length - 1] = poses[0];
    const anim = this.doc.createAnimation(nombre);
    const entrada = this.acc('SCALAR', new Float32Array(tiempos));
    const pista = (hueso, ruta, valores, tipo) => {
      const s = this.doc
        .createAnimationSampler()
        .setInput(entrada)
        .setOutput(this.acc(tipo, new Float32Array(valores)))
        .setInterpolation('LINEAR');
      anim.addSampler(s);
      anim.addChannel(
        this.doc.createAnimationChannel().setTargetNode(this.huesos.get(hueso)).setTargetPath(ruta).setSampler(s),
      );
    };
    const delPadre = (hueso) => {
      const p = this.padre.get(hueso);
      return conjugado(p ? this.marco.get(p) : IDENTIDAD);
    };
    for (const hueso of this.orden) {
      if (!poses.some((p) => p[hueso])) continue;
      const inv = delPadre(hueso);
      const a = this.marco.get(hueso);
      const valores = [];
      let antes = null;
      for (const p of poses) {
        let q = normalizar(mul(mul(inv, quat(...(p[hueso] || [0, 0, 0]))), a));
        // Neighbouring keys on the same side of the sphere, so a blend takes the short way.
        if (antes && q.reduce((s, c, i) => s + c * antes[i], 0) < 0) q = q.map((c) => -c);
        antes = q;
        valores.push(...q.map(redondear));
      }
      pista(hueso, 'rotation', valores, 'VEC4');
    }
    for (const hueso of this.orden) {
      if (!poses.some((p) => p._pos && p._pos[hueso])) continue;
      const inv = delPadre(hueso);
      const rest = this.reposo.get(hueso);
      const valores = [];
      for (const p of poses) {
        const d = (p._pos && p._pos[hueso]) || [0, 0, 0];
        valores.push(...girar(inv, rest.map((c, i) => c + d[i])).map(redondear));
      }
      pista(hueso, 'translation', valores, 'VEC3');
    }
    return anim;
  }

  async glb() {
    const io = new NodeIO();
    return io.writeBinary(this.doc);
  }
}

// Seeded generator (mulberry32): the same seed gives the same variations on every run.
function azar(semilla) {
  let a = semilla >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

module.exports = { Modelo, caja, quat, azar, mul, girar, deEjes };
