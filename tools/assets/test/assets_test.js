'use strict';
// Regenerates every development body into a temporary folder: the bytes must equal the committed
// files, every file must pass the glTF validator, and the libraries must hold the clips and bones
// the bodies ask for.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const validator = require('gltf-validator');
const { NodeIO } = require('@gltf-transform/core');
const { generar } = require('../generar');

const ASSETS = path.join(__dirname, '..', '..', '..', 'assets');
let tmp;
let escritos;

test.before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-assets-'));
  escritos = await generar(tmp);
});
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

test('the generator writes the committed bytes', () => {
  for (const rel of escritos) {
    const hecho = fs.readFileSync(path.join(tmp, rel));
    const guardado = path.join(ASSETS, rel);
    assert.ok(fs.existsSync(guardado), `${rel} is not committed (run node tools/assets/generar.js)`);
    assert.ok(hecho.equals(fs.readFileSync(guardado)), `${rel} differs from the committed file`);
  }
});

test('every generated file passes the glTF validator', async () => {
  for (const rel of escritos) {
    const informe = await validator.validateBytes(new Uint8Array(fs.readFileSync(path.join(tmp, rel))), {
      uri: rel,
      maxIssues: 20,
    });
    const errores = informe.issues.messages.filter((m) => m.severity === 0);
    assert.strictEqual(informe.issues.numErrors, 0, `${rel}: ${JSON.stringify(errores)}`);
  }
});

async function leer(rel) {
  return new NodeIO().read(path.join(tmp, rel));
}

// Clip names the bodies play from the shared library.
const CLIPS_HUMANOIDE = [
  'golpe_horizontal', 'golpe_abajo', 'salto_ataque', 'grito', 'magia_area', 'magia_lanzar', 'magia_ataque2',
  'magia_area2', 'magia_bloqueo', 'magia_invocar', 'combo_espada', 'magia_ataque', 'rugido', 'conjuro',
  'reposo', 'reposo_espada', 'andar', 'correr', 'tajo', 'disparo', 'brinco', 'morir', 'morir_2', 'morir_3',
  'morir_jefe', 'espada_reposo', 'espada_andar', 'espada_correr', 'espada_tajo', 'espada_tajo2', 'espada_golpe',
  'espada_salto', 'espada_grito', 'espada_morir', 'arco_reposo', 'arco_ataque', 'arco_tensar', 'arco_morir',
  'rifle_ataque', 'rifle_morir', 'magia_reposo', 'magia_andar', 'magia_correr', 'magia_morir', 'punetazo',
  'antorcha', 'combo_maza', 'senalar', 'golpe', 'mirar', 'saludar', 'hablar',
];
const BUCLE = ['reposo', 'reposo_espada', 'andar', 'andar_2', 'correr', 'volar', 'hablar', 'mirar', 'consola',
  'espada_reposo', 'espada_andar', 'espada_correr', 'arco_reposo', 'magia_reposo', 'magia_andar', 'magia_correr'];

// A looping clip ends on the pose it starts with, so the seam does not jump.
function cierraElBucle(anim) {
  for (const c of anim.listChannels()) {
    const v = c.getSampler().getOutput().getArray();
    const n = c.getTargetPath() === 'rotation' ? 4 : 3;
    for (let i = 0; i < n; i++) if (Math.abs(v[i] - v[v.length - n + i]) > 1e-4) return false;
  }
  return true;
}

const huesos = (doc) => doc.getRoot().listSkins()[0].listJoints().map((j) => j.getName());

test('libraries hold the clips the bodies play, looping where they loop', async () => {
  for (const [rel, nombres] of [
    ['animaciones/humanoide.res', CLIPS_HUMANOIDE],
    ['animaciones/lobo.res', ['reposo', 'andar', 'correr', 'mordisco', 'morir']],
  ]) {
    const doc = await leer(rel);
    assert.strictEqual(doc.getRoot().listMeshes().length, 0, `${rel} holds meshes`);
    assert.strictEqual(doc.getRoot().listSkins()[0].getName(), 'Skeleton3D');
    const anims = new Map(doc.getRoot().listAnimations().map((a) => [a.getName(), a]));
    for (const n of nombres) assert.ok(anims.has(n), `${rel} lacks the clip ${n}`);
    for (const [n, a] of anims) {
      assert.ok(a.listChannels().length > 0, `${rel}: ${n} moves nothing`);
      if (BUCLE.includes(n)) assert.ok(cierraElBucle(a), `${rel}: ${n} does not close its loop`);
    }
  }
});

test('the shared library moves the hips only, in hip heights', async () => {
  const doc = await leer('animaciones/humanoide.res');
  const hips = doc.getRoot().listNodes().find((n) => n.getName() === 'mixamorig_Hips');
  assert.deepStrictEqual(hips.getTranslation(), [0, 1, 0]);
  for (const a of doc.getRoot().listAnimations()) {
    for (const c of a.listChannels().filter((c) => c.getTargetPath() === 'translation')) {
      assert.strictEqual(c.getTargetNode(), hips, `${a.getName()} moves ${c.getTargetNode().getName()}`);
      const v = c.getSampler().getOutput().getArray();
      // A fall ends near the ground; a leap stays under one hip height up.
      for (let i = 1; i < v.length; i += 3) assert.ok(v[i] > 0.05 && v[i] < 2, `${a.getName()}: hips at ${v[i]}`);
    }
  }
});

test('humanoid bodies are on the public rig, with closing hands and the library bones', async () => {
  const rig = huesos(await leer('animaciones/humanoide.res'));
  const dedos = ['dedos1', 'dedos2', 'pulgar'].flatMap((d) => [d + '.R', d + '.L']);
  const humanos = escritos.filter((r) => r.startsWith('personajes/') || ['criaturas/esqueleto.glb', 'criaturas/goblin.glb'].includes(r));
  assert.strictEqual(humanos.filter((r) => r.startsWith('personajes/')).length, 12);
  for (const rel of humanos) {
    const doc = await leer(rel);
    const nombres = huesos(doc);
    for (const n of ['mixamorig_Hips', 'mixamorig_RightHand', 'mixamorig_LeftHand', 'mixamorig_Head', ...dedos]) {
      assert.ok(nombres.includes(n), `${rel} lacks the bone ${n}`);
    }
    assert.deepStrictEqual(nombres, rig, `${rel}: bones differ from the library's`);
    assert.strictEqual(doc.getRoot().listSkins()[0].getName(), 'Skeleton3D');
    const hips = doc.getRoot().listNodes().find((n) => n.getName() === 'mixamorig_Hips');
    assert.ok(hips.getTranslation()[1] > 0.5, `${rel}: hips below half a metre`);
    assert.strictEqual(hips.getParentNode().getName(), 'Skeleton3D', `${rel}: the joints' node`);
  }
});

test('weapons stand along +y and are static', async () => {
  const armas = escritos.filter((r) => r.startsWith('armas/'));
  for (const n of ['espada_basica', 'espada_rara', 'arco_basica', 'arco_rara', 'carcaj_basica', 'libro_basica', 'orbe_basica']) {
    assert.ok(armas.includes(`armas/${n}.glb`), `no ${n}`);
  }
  for (const rel of armas) {
    const doc = await leer(rel);
    assert.strictEqual(doc.getRoot().listSkins().length, 0, `${rel} has a skin`);
    const pos = doc.getRoot().listMeshes().flatMap((m) => m.listPrimitives().map((p) => p.getAttribute('POSITION')));
    const lado = [0, 1, 2].map((i) => Math.max(...pos.map((a) => a.getMax([])[i])) - Math.min(...pos.map((a) => a.getMin([])[i])));
    if (!rel.includes('libro') && !rel.includes('orbe')) assert.ok(lado[1] > lado[0] && lado[1] > lado[2], `${rel}: not upright`);
  }
});

// Global rest rotations of a file's joints, from the nodes' local rotations.
function globales(doc, rotacionDe = (n) => n.getRotation()) {
  const { mul } = require('../lib/gltf');
  const g = new Map();
  const visitar = (n, padre) => {
    const q = mul(padre, rotacionDe(n));
    g.set(n.getName(), q);
    for (const h of n.listChildren()) visitar(h, q);
  };
  const hips = doc.getRoot().listNodes().find((n) => n.getName() === 'mixamorig_Hips');
  visitar(hips, [0, 0, 0, 1]);
  return g;
}

const cerca = (a, b, tol, que) => a.forEach((c, i) => assert.ok(Math.abs(c - b[i]) < tol, `${que}: ${a} vs ${b}`));

test('public-rig bones point +y at their first child, hands with +z toward the thumb', async () => {
  const { girar, quat } = require('../lib/gltf');
  const sobre = (eje, grados) => {
    const a = (grados * Math.PI) / 360;
    return [...eje.map((c) => c * Math.sin(a)), Math.cos(a)];
  };
  for (const rel of ['animaciones/humanoide.res', 'personajes/guerrero_h.glb', 'criaturas/goblin.glb']) {
    const doc = await leer(rel);
    const g = globales(doc);
    for (const n of doc.getRoot().listNodes()) {
      const hijo = n.listChildren()[0];
      if (!g.has(n.getName()) || !hijo) continue;
      const t = girar(g.get(n.getName()), hijo.getTranslation());
      const l = Math.hypot(...t);
      cerca(girar(g.get(n.getName()), [0, 1, 0]), t.map((c) => c / l), 1e-4, `${rel} ${n.getName()}`);
    }
    // Palm down in the T pose: the right hand's back (+x) faces up, the left's palm (+x) down.
    for (const [hueso, x] of [['mixamorig_RightHand', [0, 1, 0]], ['mixamorig_LeftHand', [0, -1, 0]]]) {
      cerca(girar(g.get(hueso), [0, 0, 1]), [0, 0, 1], 1e-4, `${rel} ${hueso} z`);
      cerca(girar(g.get(hueso), [1, 0, 0]), x, 1e-4, `${rel} ${hueso} x`);
    }
    // The body's fist: fingers turn about the hand's z tilted 10 degrees about its x, the thumb
    // about its y. Palm down, both fold under the hand.
    for (const [l, s] of [['R', 1], ['L', -1]]) {
      const h = g.get(`mixamorig_${l === 'R' ? 'Right' : 'Left'}Hand`);
      const dedos = girar(h, girar(quat(10, 0, 0), [0, 0, 1]));
      const punta = girar(sobre(dedos, 70 * s), [-s * 0.04, 0, 0]); // the right hand is on -x
      const pulgar = girar(sobre(girar(h, [0, 1, 0]), -45 * s), [-s * 0.02, 0, 0.015]);
      assert.ok(punta[1] < -0.03 && pulgar[1] < -0.008, `${rel}: the ${l} fist opens upward`);
    }
    cerca(girar(g.get('mixamorig_Spine'), [0, 0, 1]), [0, 0, 1], 1e-4, `${rel} spine`);
    cerca(girar(g.get('mixamorig_LeftUpLeg'), [0, 0, 1]), [0, 0, 1], 1e-4, `${rel} leg`);
  }
});

test('a clip moves each bone the same way it would with identity frames', async () => {
  const { Modelo, mul } = require('../lib/gltf');
  const { huesos, marcos, PROPORCIONES } = require('../lib/humanoide');
  const { clips } = require('../lib/animaciones');
  const lista = huesos(PROPORCIONES);
  const elegidos = clips().filter(([n]) => ['andar', 'morir_3', 'arco_ataque'].includes(n));
  const hacer = (conMarcos) => {
    const m = new Modelo();
    m.esqueleto(lista, conMarcos ? marcos(lista) : new Map());
    for (const [nombre, dur, , pose] of elegidos) m.clip(nombre, dur, 8, pose);
    return m.doc;
  };
  const [plano, rig] = [hacer(false), hacer(true)];
  const reposo = globales(rig);
  // The pose at key k: every track's value, the rest where a bone has none.
  const pose = (doc, clip, k) => {
    const valor = new Map();
    const anim = doc.getRoot().listAnimations().find((a) => a.getName() === clip);
    for (const c of anim.listChannels().filter((c) => c.getTargetPath() === 'rotation')) {
      valor.set(c.getTargetNode(), Array.from(c.getSampler().getOutput().getArray().slice(4 * k, 4 * k + 4)));
    }
    return globales(doc, (n) => valor.get(n) || n.getRotation());
  };
  for (const [clip] of elegidos) {
    for (const k of [0, 3, 6]) {
      const a = pose(plano, clip, k);
      const b = pose(rig, clip, k);
      for (const [hueso, q] of b) {
        // Same world turn: identity-frame global times the bone's frame, up to the sign.
        const esperado = mul(a.get(hueso), reposo.get(hueso));
        const signo = Math.sign(esperado.reduce((s, c, i) => s + c * q[i], 0)) || 1;
        cerca(q, esperado.map((c) => c * signo), 2e-4, `${clip}@${k} ${hueso}`);
      }
    }
  }
});
