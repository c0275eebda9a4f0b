'use strict';
// The shared humanoid library: the public rig at hip height 1 (position tracks are in hip heights,
// so one library drives skeletons of any size) and every clip the bodies ask for, keyed from
// poses. Angles in degrees; rotation order z, then y, then x in the parent's frame, written as if
// every bone frame were the identity (the model's axes; Modelo.clip turns them into the rig's
// frames). At rest the arms point sideways (T pose): an arm's z lowers it, its x swings it
// forward (negative) or back.
const { Modelo } = require('./gltf');
const { huesos, marcos, PROPORCIONES, R } = require('./humanoide');

const N = {
  H: R + 'Hips', S: R + 'Spine', S1: R + 'Spine1', S2: R + 'Spine2', N: R + 'Neck', C: R + 'Head',
  hL: R + 'LeftShoulder', hR: R + 'RightShoulder', aL: R + 'LeftArm', aR: R + 'RightArm',
  fL: R + 'LeftForeArm', fR: R + 'RightForeArm', mL: R + 'LeftHand', mR: R + 'RightHand',
  pL: R + 'LeftUpLeg', pR: R + 'RightUpLeg', rL: R + 'LeftLeg', rR: R + 'RightLeg',
  tL: R + 'LeftFoot', tR: R + 'RightFoot',
};

// Pose helpers, in short names. brazo: `baja` lowers the arm from the T pose, `avanza` swings it
// forward, `codo` bends the elbow forward, `gira` sweeps it horizontally toward the front.
function brazo(o, lado, baja, avanza = 0, codo = 0, gira = 0) {
  const s = lado === 'L' ? 1 : -1;
  o['a' + lado] = [-avanza, -s * gira, -s * baja];
  o['f' + lado] = [0, -s * codo, 0];
  return o;
}

function pierna(o, lado, avanza = 0, rodilla = 0, abre = 0) {
  const s = lado === 'L' ? 1 : -1;
  o['p' + lado] = [-avanza, 0, s * abre];
  o['r' + lado] = [rodilla, 0, 0];
  o['t' + lado] = [avanza - rodilla, 0, 0];
  return o;
}

// Arms down at the sides, a soft elbow.
function base(extra = {}) {
  const o = {};
  brazo(o, 'L', 74, 0, 10);
  brazo(o, 'R', 74, 0, 10);
  return Object.assign(o, extra);
}

// Converts a short-name pose (with `y`, `z` hip offsets and `x` side offset) into bone names.
function largo(o) {
  const r = { _pos: {} };
  for (const [k, v] of Object.entries(o)) if (N[k]) r[N[k]] = v;
  if (o.y || o.z || o.x) r._pos[N.H] = [o.x || 0, o.y || 0, o.z || 0];
  return r;
}

const suave = (t) => t * t * (3 - 2 * t);

// Interpolates key poses [[t, pose], ...] (t in 0..1) with an eased blend per segment.
function claves(lista) {
  return (t) => {
    let i = 0;
    while (i < lista.length - 2 && t > lista[i + 1][0]) i++;
    const [t0, a] = lista[i];
    const [t1, b] = lista[i + 1];
    const u = suave(Math.min(1, Math.max(0, (t - t0) / (t1 - t0 || 1))));
    const o = {};
    for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) {
      const va = a[k] ?? (Array.isArray(b[k]) ? [0, 0, 0] : 0);
      const vb = b[k] ?? (Array.isArray(a[k]) ? [0, 0, 0] : 0);
      o[k] = Array.isArray(va) ? va.map((c, j) => c + (vb[j] - c) * u) : va + (vb - va) * u;
    }
    return largo(o);
  };
}

// ---- Cycles -------------------------------------------------------------------------------------

function marcha({ piernas, rodilla, brazos, codo, inclina, bote, giro, paso = 0, brazosFijos = null }) {
  return (t) => {
    const w = 2 * Math.PI * t;
    const o = brazosFijos ? { ...brazosFijos } : {};
    for (const [lado, fase] of [
      ['L', 0],
      ['R', Math.PI],
    ]) {
      const a = Math.sin(w + fase);
      const levanta = Math.max(0, Math.cos(w + fase));
      pierna(o, lado, piernas * a, rodilla * 0.2 + rodilla * levanta, 2);
      if (!brazosFijos) brazo(o, lado, 74, -brazos * a, codo + codo * 0.3 * Math.max(0, -a));
    }
    o.S = [inclina, -giro * 0.6 * Math.sin(w), 0];
    o.S2 = [paso, giro * 0.8 * Math.sin(w), 0];
    o.H = [0, giro * Math.sin(w), 0];
    // Lowest when the legs are spread, highest as they pass.
    o.y = -bote * (0.5 - 0.5 * Math.cos(2 * w));
    o.C = [-inclina * 0.6, 0, 0];
    return largo(o);
  };
}

function respira({ amplitud = 2, brazos = null, piernas = null, y = 0, extra = () => ({}) } = {}) {
  return (t) => {
    const w = 2 * Math.PI * t;
    const o = brazos ? brazos(w) : base();
    if (piernas) Object.assign(o, piernas);
    o.S2 = [amplitud * Math.sin(w), 0, 0];
    o.C = [-amplitud * 0.5 * Math.sin(w), 0, 0];
    o.y = y - 0.006 * (1 - Math.cos(w));
    Object.assign(o, extra(w));
    return largo(o);
  };
}

// A braced stance; `l` spreads the feet.
const postura = (l = 14) => pierna(pierna({}, 'L', 8, 10, l * 0.5), 'R', -8, 12, l * 0.5);

// ---- Key-posed clips ----------------------------------------------------------------------------

const B = base();
const b = (extra) => base(extra);
const de = (...fs) => Object.assign({}, ...fs);

// A one-handed slash from the right shoulder down across the body.
function tajo(fuerza = 1) {
  const arriba = de(brazo(b(), 'R', -45, -20, 60), { S: [-5, -30 * fuerza, 0], C: [0, 20, 0] }, postura());
  const abajo = de(brazo(b(), 'R', 70, 70, 5, 20), { S: [20, 35 * fuerza, 0], y: -0.06 }, postura(16));
  return [[0, B], [0.3, arriba], [0.5, abajo], [0.65, abajo], [1, B]];
}

// A horizontal sweep of the right arm from behind across the front.
function barrido() {
  const atras = de(brazo(b(), 'R', 10, 0, 30, -40), { S: [5, -45, 0] }, postura());
  const delante = de(brazo(b(), 'R', 10, 0, 5, 120), { S: [10, 45, 0], y: -0.05 }, postura(18));
  return [[0, B], [0.3, atras], [0.52, delante], [0.68, delante], [1, B]];
}

// Both arms overhead, then a slam to the ground.
function golpeAbajo() {
  const arriba = de(brazo(brazo(b(), 'L', -80, -10, 20), 'R', -80, -10, 20), { S: [-15, 0, 0], y: 0.02 });
  const abajo = de(brazo(brazo(b(), 'L', 80, 60, 10), 'R', 80, 60, 10), { S: [30, 0, 0], S1: [10, 0, 0], y: -0.16 },
    pierna(pierna({}, 'L', 30, 60, 10), 'R', -10, 40, 10));
  return [[0, B], [0.35, arriba], [0.55, abajo], [0.7, abajo], [1, B]];
}

function saltoAtaque() {
  const agacha = de(b({ S: [20, 0, 0], y: -0.15 }), pierna(pierna({}, 'L', 40, 80), 'R', 40, 80));
  const alto = de(brazo(brazo(b(), 'L', -80, 0, 20), 'R', -80, 0, 20), { S: [-10, 0, 0], y: 0.45, z: 0.2 },
    pierna(pierna({}, 'L', 50, 90), 'R', 10, 60));
  const cae = de(brazo(brazo(b(), 'L', 80, 70), 'R', 80, 70), { S: [35, 0, 0], y: -0.18, z: 0.35 },
    pierna(pierna({}, 'L', 40, 80), 'R', -20, 60));
  return [[0, B], [0.08, agacha], [0.26, alto], [0.45, cae], [0.62, cae], [1, B]];
}

function brinco() {
  const agacha = de(b({ S: [18, 0, 0], y: -0.14 }), pierna(pierna({}, 'L', 35, 70), 'R', 35, 70));
  const sube = de(brazo(brazo(b(), 'L', -30, 20), 'R', -30, 20), { y: 0.1 }, pierna(pierna({}, 'L', 0, 5), 'R', 0, 5));
  const alto = de(brazo(brazo(b(), 'L', 20, 10, 30), 'R', 20, 10, 30), { y: 0.4 }, pierna(pierna({}, 'L', 45, 90), 'R', 35, 80));
  const cae = de(b({ S: [15, 0, 0], y: -0.12 }), pierna(pierna({}, 'L', 35, 65), 'R', 30, 60));
  return [[0, B], [0.15, agacha], [0.22, sube], [0.36, alto], [0.5, sube], [0.62, cae], [1, B]];
}

function grito(fuerza = 1) {
  const abre = de(brazo(brazo(b(), 'L', 35, -25, 70), 'R', 35, -25, 70), { S2: [-15 * fuerza, 0, 0], C: [-20 * fuerza, 0, 0], y: -0.04 }, postura(20));
  return [[0, B], [0.25, abre], [0.75, abre], [1, B]];
}

function rugido() {
  const abre = de(brazo(brazo(b(), 'L', 15, -20, 50), 'R', 15, -20, 50), { S: [25, 0, 0], S2: [10, 0, 0], C: [-35, 0, 0], y: -0.1 }, postura(24));
  const toma = de(brazo(brazo(b(), 'L', 80, 0, 90), 'R', 80, 0, 90), { S: [-10, 0, 0] }, postura(20));
  return [[0, B], [0.2, toma], [0.4, abre], [0.8, abre], [1, B]];
}

// Bow: the left arm holds forward, the right hand draws to the cheek.
function arco(tensa = 0.3) {
  // The chest turns right so that the bow arm points ahead.
  const apunta = de(brazo(brazo(b(), 'L', 0, 0, 0, 30), 'R', 0, 0, 150, 90), { S: [0, -60, 0], C: [0, 55, 0] }, postura(18));
  const suelta = de(brazo(brazo(b(), 'L', 0, 0, 0, 30), 'R', 5, 0, 20, 10), { S: [0, -60, 0], C: [0, 55, 0] }, postura(18));
  return [[0, B], [tensa, apunta], [0.6, apunta], [0.7, suelta], [1, B]];
}

function rifle() {
  const apunta = de(brazo(brazo(b(), 'L', 88, 85, 10), 'R', 80, 40, 90), { S: [0, 30, 0], C: [0, -25, 0] }, postura(18));
  const retroceso = de(apunta, { S2: [-10, 0, 0], aR: [-30, 0, 80] });
  return [[0, B], [0.3, apunta], [0.45, retroceso], [0.6, apunta], [1, B]];
}

// Spells: a right-hand thrust, an overhand throw, both hands, areas, a block, a summoning.
function conjuro() {
  const carga = de(brazo(b(), 'R', 80, 20, 120), { S: [0, -20, 0] }, postura());
  const lanza = de(brazo(b(), 'R', 90, 90, 0), { S: [10, 20, 0] }, postura(16));
  return [[0, B], [0.3, carga], [0.5, lanza], [0.7, lanza], [1, B]];
}

function lanzar() {
  const atras = de(brazo(b(), 'R', -50, -40, 90), { S: [-10, -35, 0] }, postura());
  const suelta = de(brazo(b(), 'R', 60, 80, 10), { S: [20, 30, 0], y: -0.04 }, postura(16));
  return [[0, B], [0.32, atras], [0.5, suelta], [0.62, suelta], [1, B]];
}

function dosManos() {
  const carga = de(brazo(brazo(b(), 'L', 80, 10, 120), 'R', 80, 10, 120), { S: [-5, 0, 0] }, postura());
  const empuja = de(brazo(brazo(b(), 'L', 90, 90, 0, 10), 'R', 90, 90, 0, 10), { S: [12, 0, 0] }, postura(18));
  return [[0, B], [0.3, carga], [0.48, empuja], [0.7, empuja], [1, B]];
}

function area(alto = false) {
  const arriba = de(brazo(brazo(b(), 'L', -75, 0, 10), 'R', -75, 0, 10), { S2: [-12, 0, 0], C: [-25, 0, 0] }, postura());
  const abre = alto
    ? de(brazo(brazo(b(), 'L', -40, 0, 0), 'R', -40, 0, 0), { S2: [-18, 0, 0], C: [-30, 0, 0], y: 0.02 }, postura(20))
    : de(brazo(brazo(b(), 'L', 40, -10, 0), 'R', 40, -10, 0), { S: [15, 0, 0], y: -0.1 }, pierna(pierna({}, 'L', 20, 40, 16), 'R', -10, 35, 16));
  return [[0, B], [0.3, arriba], [0.55, abre], [0.75, abre], [1, B]];
}

function bloqueo() {
  const cruza = de(brazo(brazo(b(), 'L', 70, 60, 120, 30), 'R', 70, 60, 120, 30), { S: [-8, 0, 0], C: [10, 0, 0], y: -0.05 }, postura(18));
  return [[0, B], [0.25, cruza], [0.8, cruza], [1, B]];
}

function invocar() {
  const bajo = de(brazo(brazo(b(), 'L', 60, 30, 60), 'R', 60, 30, 60), { S: [15, 0, 0], y: -0.06 }, postura());
  const alto = de(brazo(brazo(b(), 'L', -60, 40, 20), 'R', -60, 40, 20), { S2: [-15, 0, 0], C: [-30, 0, 0] }, postura());
  return [[0, B], [0.25, bajo], [0.6, alto], [0.8, alto], [1, B]];
}

function comboEspada() {
  const [, , [, c1]] = tajo();
  const arribaL = de(brazo(b(), 'R', 20, 20, 70, 120), { S: [5, 40, 0] }, postura());
  const revés = de(brazo(b(), 'R', 20, 10, 10, -40), { S: [10, -40, 0] }, postura(18));
  const estoque = de(brazo(b(), 'R', 90, 90, 0, 10), { S: [20, 10, 0], y: -0.1, z: 0.15 }, pierna(pierna({}, 'L', 40, 50, 8), 'R', -25, 15, 8));
  return [[0, B], [0.2, c1], [0.32, arribaL], [0.46, revés], [0.6, de(brazo(b(), 'R', 80, 30, 120), postura())], [0.72, estoque], [0.82, estoque], [1, B]];
}

function comboMaza() {
  const [, , , [, abajo]] = golpeAbajo();
  const [, , [, arriba]] = golpeAbajo();
  return [[0, B], [0.2, arriba], [0.35, abajo], [0.5, arriba], [0.68, abajo], [0.8, abajo], [1, B]];
}

function punetazo() {
  const guardia = de(brazo(brazo(b(), 'L', 80, 50, 130), 'R', 80, 50, 130), postura(18));
  const directo = de(guardia, brazo({}, 'R', 88, 90, 5), { S: [8, 30, 0], z: 0.05 });
  return [[0, B], [0.2, guardia], [0.42, directo], [0.55, directo], [0.7, guardia], [1, B]];
}

function antorcha() {
  const alza = de(brazo(b(), 'R', -30, 60, 60), { S: [-8, -15, 0] }, postura());
  const baja = de(brazo(b(), 'R', 60, 80, 10, 30), { S: [22, 25, 0], y: -0.06 }, postura(16));
  return [[0, B], [0.3, alza], [0.5, baja], [0.66, baja], [1, B]];
}

function golpe() {
  const alza = de(brazo(brazo(b(), 'L', 30, 30, 60), 'R', 30, 30, 60), { S: [-8, 0, 0] });
  const pega = de(brazo(brazo(b(), 'L', 80, 80, 10), 'R', 80, 80, 10), { S: [20, 0, 0], y: -0.05 });
  return [[0, B], [0.3, alza], [0.5, pega], [0.65, pega], [1, B]];
}

function senalar() {
  const apunta = de(brazo(b(), 'R', 90, 90, 0, 10), { S: [0, 15, 0], C: [0, 10, 0] });
  return [[0, B], [0.25, apunta], [0.75, apunta], [1, B]];
}

function saludar() {
  const a = de(brazo(b(), 'R', -60, 20, 70), { C: [0, 10, -5] });
  const c = de(brazo(b(), 'R', -60, 20, 30), { C: [0, 10, 5] });
  return [[0, B], [0.2, a], [0.35, c], [0.5, a], [0.65, c], [0.8, a], [1, B]];
}

// Deaths end lying on the ground: `dir` -1 backwards, 1 forwards, 0 on the side.
function muerte(dir, lento = false, brazos = (o) => o) {
  const golpeado = dir < 0 ? de(b({ S2: [-20, 0, 0], C: [-25, 0, 0], y: -0.05 })) : de(b({ S: [20, 0, 0], y: -0.05 }));
  const rodillas = de(brazos(b({ S: [dir >= 0 ? 25 : -10, 0, 0], y: -0.45 })), pierna(pierna({}, 'L', 70, 120), 'R', 70, 120));
  const suelo =
    dir === 0
      ? de(brazo(brazo(b(), 'L', 85, 20, 30), 'R', -90, 0, 10), { H: [0, 0, 85], y: -0.8, x: 0.15 }, pierna(pierna({}, 'L', 40, 60), 'R', 10, 20))
      : dir < 0
        ? de(brazo(brazo(b(), 'L', 20, 0, 10), 'R', 30, 0, 20), { H: [-88, 0, 0], y: -0.87, z: -0.3, C: [-10, 25, 0] }, pierna(pierna({}, 'L', 5, 10, 10), 'R', 15, 30, 8))
        : de(brazo(brazo(b(), 'L', -20, 0, 20), 'R', -10, 0, 30), { H: [88, 0, 0], y: -0.87, z: 0.35, C: [-20, -30, 0] }, pierna(pierna({}, 'L', 3, 5, 8), 'R', 3, 8, 6));
  if (lento) return [[0, B], [0.12, golpeado], [0.45, rodillas], [0.6, rodillas], [0.85, suelo], [1, suelo]];
  return [[0, B], [0.15, golpeado], [0.4, rodillas], [0.7, suelo], [1, suelo]];
}

// ---- The library ---------------------------------------------------------------------------------

// [name, seconds, loops, pose function]; clip sets reuse the base motions with their own holds.
function clips() {
  const espadaBrazos = (w) => brazo(brazo(base(), 'L', 72, 5, 15), 'R', 70, 30 + 2 * Math.sin(w), 55);
  const magiaBrazos = (w) => brazo(brazo(base(), 'L', 75, 30, 80 + 5 * Math.sin(w)), 'R', 75, 30, 80 + 5 * Math.sin(w + 1));
  const arcoBrazos = () => brazo(brazo(base(), 'L', 72, 20, 30), 'R', 74, 0, 15);
  const andar = { piernas: 24, rodilla: 40, brazos: 20, codo: 12, inclina: 3, bote: 0.06, giro: 6 };
  const correr = { piernas: 42, rodilla: 95, brazos: 40, codo: 80, inclina: 14, bote: 0.08, giro: 10 };
  const conBrazos = (f) => ({ brazosFijos: f(0) });
  const lista = [
    ['reposo', 3, true, respira()],
    ['reposo_espada', 3, true, respira({ brazos: espadaBrazos, piernas: postura(16), y: -0.03 })],
    ['espada_reposo', 3, true, respira({ brazos: espadaBrazos, piernas: postura(16), y: -0.03 })],
    ['arco_reposo', 3, true, respira({ brazos: arcoBrazos, piernas: postura(12) })],
    ['magia_reposo', 3, true, respira({ brazos: magiaBrazos, amplitud: 3 })],
    ['andar', 1.0, true, marcha(andar)],
    ['andar_2', 1.2, true, marcha({ ...andar, piernas: 20, inclina: 10, brazos: 10 })],
    ['espada_andar', 1.0, true, marcha({ ...andar, ...conBrazos(espadaBrazos) })],
    ['magia_andar', 1.0, true, marcha({ ...andar, ...conBrazos(magiaBrazos) })],
    ['correr', 0.7, true, marcha(correr)],
    ['espada_correr', 0.7, true, marcha({ ...correr, brazosFijos: brazo(brazo(base(), 'L', 70, 10, 70), 'R', 70, 40, 60) })],
    ['magia_correr', 0.7, true, marcha({ ...correr, ...conBrazos(magiaBrazos) })],
    ['volar', 2, true, respira({ brazos: (w) => brazo(brazo(base(), 'L', 40 + 8 * Math.sin(w), -10, 20), 'R', 40 + 8 * Math.sin(w), -10, 20), piernas: pierna(pierna({}, 'L', 10, 30), 'R', -5, 45), amplitud: 4 })],
    ['hablar', 2.4, true, respira({ extra: (w) => de(brazo(brazo({}, 'L', 74, 15 + 15 * Math.sin(w), 60), 'R', 70, 25 + 20 * Math.sin(2 * w + 1), 70), { C: [6 * Math.sin(3 * w), 10 * Math.sin(w), 0] }) })],
    ['mirar', 4, true, respira({ extra: (w) => ({ C: [0, 45 * Math.sin(w), 0], N: [0, 15 * Math.sin(w), 0], S1: [0, 12 * Math.sin(w), 0] }) })],
    ['consola', 2, true, respira({ brazos: (w) => brazo(brazo(base(), 'L', 80, 45, 70 + 8 * Math.sin(4 * w)), 'R', 80, 45, 70 + 8 * Math.sin(4 * w + 2)), extra: () => ({ C: [15, 0, 0], S: [8, 0, 0] }) })],
    ['tajo', 0.9, false, claves(tajo())],
    ['espada_tajo', 0.9, false, claves(tajo(1.3))],
    ['golpe_horizontal', 1.0, false, claves(barrido())],
    ['espada_tajo2', 1.0, false, claves(barrido())],
    ['golpe_abajo', 1.1, false, claves(golpeAbajo())],
    ['espada_golpe', 1.1, false, claves(golpeAbajo())],
    ['salto_ataque', 1.4, false, claves(saltoAtaque())],
    ['espada_salto', 1.4, false, claves(saltoAtaque())],
    ['brinco', 1.2, false, claves(brinco())],
    ['grito', 1.4, false, claves(grito())],
    ['espada_grito', 1.4, false, claves(grito(1.2))],
    ['rugido', 1.8, false, claves(rugido())],
    ['disparo', 1.0, false, claves(arco())],
    ['arco_ataque', 1.0, false, claves(arco())],
    ['arco_tensar', 1.6, false, claves(arco(0.5))],
    ['rifle_ataque', 0.9, false, claves(rifle())],
    ['conjuro', 1.0, false, claves(conjuro())],
    ['magia_ataque', 1.0, false, claves(conjuro())],
    ['magia_lanzar', 1.0, false, claves(lanzar())],
    ['magia_ataque2', 1.0, false, claves(dosManos())],
    ['magia_area', 1.3, false, claves(area())],
    ['magia_area2', 1.5, false, claves(area(true))],
    ['magia_bloqueo', 1.2, false, claves(bloqueo())],
    ['magia_invocar', 1.5, false, claves(invocar())],
    ['combo_espada', 1.6, false, claves(comboEspada())],
    ['combo_maza', 1.6, false, claves(comboMaza())],
    ['punetazo', 0.9, false, claves(punetazo())],
    ['antorcha', 1.0, false, claves(antorcha())],
    ['golpe', 0.8, false, claves(golpe())],
    ['senalar', 1.8, false, claves(senalar())],
    ['saludar', 1.8, false, claves(saludar())],
    ['morir', 1.6, false, claves(muerte(-1))],
    ['morir_2', 1.6, false, claves(muerte(1))],
    ['morir_3', 1.6, false, claves(muerte(0))],
    ['morir_jefe', 3.0, false, claves(muerte(1, true))],
    ['espada_morir', 1.6, false, claves(muerte(1, false, (o) => brazo(o, 'R', 70, 30, 55)))],
    ['arco_morir', 1.6, false, claves(muerte(-1, false, (o) => brazo(o, 'L', 72, 20, 30)))],
    ['rifle_morir', 1.6, false, claves(muerte(0, false, (o) => brazo(o, 'L', 88, 60, 40)))],
    ['magia_morir', 2.2, false, claves(muerte(0, true, (o) => brazo(brazo(o, 'L', 60, 40, 60), 'R', 60, 40, 60)))],
  ];
  return lista;
}

// Keys per second: cycles are smooth at 16, one-shots read well at 15.
async function biblioteca() {
  const m = new Modelo();
  const alto = huesos(PROPORCIONES)[0][2][1];
  const lista = huesos(PROPORCIONES).map(([n, p, pos]) => [n, p, pos.map((c) => c / alto)]);
  m.esqueleto(lista, marcos(lista));
  for (const [nombre, dur, bucle, pose] of clips()) {
    const n = bucle ? 16 : Math.max(8, Math.round(dur * 15));
    m.clip(nombre, dur, n, (t) => pose(t), { bucle });
  }
  return m.glb();
}

module.exports = { biblioteca, clips };
