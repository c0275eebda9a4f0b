'use strict';
// The humanoid models: the eight player bodies (class x h/m), the townsfolk and NPC bodies and
// the creatures that run the shared library. Each entry: file (under assets/), proportions,
// colours and the pieces that give its silhouette.
const { caja } = require('./gltf');
const { R } = require('./humanoide');

const PIEL = [
  [0.87, 0.68, 0.53],
  [0.72, 0.52, 0.38],
  [0.55, 0.38, 0.26],
  [0.93, 0.78, 0.65],
];
const MUJER = { hombros: 0.86, cadera: 1.12, grosor: 0.88, torso: 0.96, piernas: 0.98 };
const HOMBRE = { hombros: 1.05, grosor: 1.04 };

// Pieces: every helper takes (partes, g) with g the bones' global rest positions.
const at = (g, n) => g.get(n);

function cabeza(g) {
  return at(g, R + 'Head');
}

function hombreras(color, tam = 0.17) {
  return (partes, g) => {
    for (const lado of ['Left', 'Right']) {
      const a = at(g, R + lado + 'Arm');
      caja(partes, R + lado + 'Arm', [a[0], a[1] + 0.04, a[2]], [tam, 0.08, tam], color);
    }
  };
}

function casco(color, cresta) {
  return (partes, g) => {
    const c = cabeza(g);
    caja(partes, R + 'Head', [0, c[1] + 0.17, -0.005], [0.22, 0.12, 0.24], color, [0.85, 0.85]);
    caja(partes, R + 'Head', [0, c[1] + 0.1, -0.1], [0.22, 0.12, 0.06], color);
    if (cresta) caja(partes, R + 'Head', [0, c[1] + 0.27, -0.03], [0.03, 0.08, 0.22], cresta);
  };
}

// The quiver's strap across the chest: the quiver itself is equipment, hung by the client only
// while a bow is worn, as the shield is for a guardian.
function correa(cuero) {
  return (partes, g) => {
    const s = at(g, R + 'Spine2');
    caja(partes, R + 'Spine2', [0, s[1] + 0.02, 0.105], [0.04, 0.3, 0.015], cuero);
  };
}

function capucha(color) {
  return (partes, g) => {
    const c = cabeza(g);
    caja(partes, R + 'Head', [0, c[1] + 0.12, -0.02], [0.27, 0.26, 0.27], color, [0.75, 0.8]);
    caja(partes, R + 'Head', [0, c[1] + 0.3, -0.06], [0.12, 0.1, 0.12], color, [0.3, 0.3]);
    caja(partes, R + 'Neck', [0, c[1] - 0.04, -0.02], [0.28, 0.08, 0.25], color);
  };
}

function mitra(color, adorno) {
  return (partes, g) => {
    const c = cabeza(g);
    caja(partes, R + 'Head', [0, c[1] + 0.32, 0], [0.2, 0.22, 0.14], color, [0.35, 0.5]);
    caja(partes, R + 'Head', [0, c[1] + 0.24, 0.072], [0.04, 0.12, 0.01], adorno);
  };
}

function sombrero(ala, copa, punta = false) {
  return (partes, g) => {
    const c = cabeza(g);
    caja(partes, R + 'Head', [0, c[1] + 0.2, 0], [0.42, 0.025, 0.42], ala);
    if (punta) caja(partes, R + 'Head', [0, c[1] + 0.34, -0.02], [0.2, 0.28, 0.2], copa, [0.1, 0.1]);
    else caja(partes, R + 'Head', [0, c[1] + 0.26, 0], [0.2, 0.1, 0.2], copa, [0.9, 0.9]);
  };
}

function capa(color, largo = 0.85) {
  return (partes, g) => {
    const s = at(g, R + 'Spine2');
    const arriba = s[1] + 0.17;
    caja(partes, R + 'Spine2', [0, arriba - largo / 2, -0.13], [0.4, largo, 0.03], color, [0.8, 1]);
  };
}

function tunica(color, largo = 0.6) {
  return (partes, g) => {
    const h = at(g, R + 'Hips');
    caja(partes, R + 'Hips', [0, h[1] - largo / 2 + 0.02, 0], [0.44, largo, 0.34], color, [0.7, 0.7]);
  };
}

function cinturon(color) {
  return (partes, g) => {
    const h = at(g, R + 'Hips');
    caja(partes, R + 'Hips', [0, h[1] + 0.06, 0], [0.33, 0.05, 0.23], color);
  };
}

function pelo_largo(color) {
  return (partes, g) => {
    const c = cabeza(g);
    caja(partes, R + 'Head', [0, c[1] + 0.02, -0.1], [0.2, 0.26, 0.06], color);
  };
}

function busto(color) {
  return (partes, g) => {
    const s = at(g, R + 'Spine2');
    caja(partes, R + 'Spine2', [0, s[1] + 0.02, 0.09], [0.22, 0.1, 0.06], color);
  };
}

function barba(color) {
  return (partes, g) => {
    const c = cabeza(g);
    caja(partes, R + 'Head', [0, c[1] + 0.01, 0.095], [0.16, 0.13, 0.05], color, [1, 1]);
  };
}

function mochila(color) {
  return (partes, g) => {
    const s = at(g, R + 'Spine1');
    caja(partes, R + 'Spine1', [0, s[1] + 0.08, -0.17], [0.26, 0.3, 0.14], color);
  };
}

function orejas(color) {
  return (partes, g) => {
    const c = cabeza(g);
    for (const s of [-1, 1]) caja(partes, R + 'Head', [s * 0.15, c[1] + 0.14, 0], [0.12, 0.04, 0.03], color, [0.3, 1]);
  };
}

function costillas(color) {
  return (partes, g) => {
    const s = at(g, R + 'Spine1');
    for (let i = 0; i < 3; i++) caja(partes, R + 'Spine2', [0, s[1] + 0.1 + i * 0.07, 0.02], [0.3, 0.025, 0.2], color);
  };
}

const junta = (...fs) => (partes, g, p) => fs.forEach((f) => f(partes, g, p));

const ACERO = [0.62, 0.64, 0.68];
const ORO = [0.86, 0.68, 0.22];
const CUERO = [0.42, 0.27, 0.15];
const OSCURO = [0.2, 0.16, 0.13];

// Classes: colours and pieces shared by both builds; `m` adds the woman's hair.
const CLASES = {
  guerrero: {
    colores: { torso: [0.55, 0.14, 0.12], mangas: ACERO, piernas: [0.3, 0.24, 0.2], botas: OSCURO, antebrazos: ACERO },
    piezas: junta(hombreras(ACERO), cinturon(CUERO)),
    pelo: [[0.3, 0.2, 0.1], [0.55, 0.3, 0.12]],
  },
  tirador: {
    colores: { torso: [0.22, 0.4, 0.2], mangas: [0.32, 0.26, 0.16], piernas: [0.36, 0.3, 0.2], botas: CUERO },
    piezas: junta(correa(CUERO), cinturon(CUERO)),
    pelo: [[0.2, 0.14, 0.08], [0.75, 0.6, 0.3]],
  },
  arcanista: {
    colores: { torso: [0.22, 0.2, 0.55], mangas: [0.22, 0.2, 0.55], piernas: [0.16, 0.14, 0.35], botas: OSCURO },
    piezas: junta(capucha([0.3, 0.27, 0.66]), capa([0.3, 0.27, 0.66], 1.05), tunica([0.22, 0.2, 0.55], 0.62), cinturon(ORO)),
    pelo: [null, null],
  },
  clerigo: {
    colores: { torso: [0.92, 0.9, 0.84], mangas: [0.92, 0.9, 0.84], piernas: [0.85, 0.82, 0.74], botas: [0.55, 0.45, 0.3] },
    piezas: junta(mitra([0.95, 0.93, 0.88], ORO), capa(ORO, 0.95), tunica([0.92, 0.9, 0.84], 0.7), cinturon(ORO)),
    pelo: [[0.5, 0.5, 0.5], [0.78, 0.62, 0.35]],
  },
};

function jugadores() {
  const lista = [];
  let i = 0;
  for (const [clase, d] of Object.entries(CLASES)) {
    for (const [g, base, pelo] of [
      ['h', HOMBRE, d.pelo[0]],
      ['m', MUJER, d.pelo[1]],
    ]) {
      const extra = g === 'm' ? [busto(d.colores.torso), ...(pelo ? [pelo_largo(pelo)] : [])] : [];
      lista.push({
        archivo: `personajes/${clase}_${g}.glb`,
        proporciones: clase === 'guerrero' && g === 'h' ? { ...base, hombros: 1.15, grosor: 1.12 } : base,
        colores: { piel: PIEL[i % PIEL.length], pelo, ...d.colores },
        piezas: junta(d.piezas, ...extra),
      });
      i++;
    }
  }
  return lista;
}

const VECINOS = [
  {
    archivo: 'personajes/kp_caballero.glb',
    proporciones: { hombros: 1.12, grosor: 1.1 },
    colores: { piel: PIEL[0], torso: [0.2, 0.3, 0.55], mangas: ACERO, antebrazos: ACERO, manos: ACERO, piernas: ACERO, botas: ACERO },
    piezas: junta(casco(ACERO, [0.75, 0.12, 0.1]), hombreras(ACERO, 0.19), cinturon(CUERO)),
  },
  {
    archivo: 'personajes/kp_druida.glb',
    proporciones: { hombros: 0.98, torso: 1.02 },
    colores: { piel: PIEL[1], pelo: [0.85, 0.85, 0.8], torso: [0.3, 0.42, 0.2], mangas: [0.3, 0.42, 0.2], piernas: [0.36, 0.28, 0.18], botas: CUERO },
    piezas: junta(tunica([0.36, 0.3, 0.18], 0.72), barba([0.85, 0.85, 0.8]), capa([0.24, 0.36, 0.16], 1.0), cinturon([0.5, 0.38, 0.2])),
  },
  {
    archivo: 'personajes/kp_explorador.glb',
    proporciones: { piernas: 1.03, grosor: 0.96 },
    colores: { piel: PIEL[2], pelo: OSCURO, torso: [0.62, 0.5, 0.32], mangas: [0.55, 0.45, 0.3], piernas: [0.3, 0.3, 0.26], botas: CUERO },
    piezas: junta(sombrero(CUERO, CUERO), mochila([0.45, 0.35, 0.2]), cinturon(CUERO)),
  },
  {
    archivo: 'personajes/kp_hechicera.glb',
    proporciones: MUJER,
    colores: { piel: PIEL[3], pelo: [0.12, 0.1, 0.1], torso: [0.45, 0.16, 0.5], mangas: [0.45, 0.16, 0.5], piernas: [0.3, 0.1, 0.34], botas: OSCURO },
    piezas: junta(sombrero([0.3, 0.1, 0.34], [0.3, 0.1, 0.34], true), tunica([0.45, 0.16, 0.5], 0.75), pelo_largo([0.12, 0.1, 0.1]), busto([0.45, 0.16, 0.5]), cinturon(ORO)),
  },
];

// Creatures on the public rig.
const CRIATURAS_HUMANAS = [
  {
    archivo: 'criaturas/esqueleto.glb',
    proporciones: { grosor: 0.55, hombros: 0.95, cabeza: 1.05 },
    colores: { piel: [0.88, 0.86, 0.78], ojos: [0.9, 0.2, 0.1], torso: [0.3, 0.28, 0.26], mangas: [0.88, 0.86, 0.78], piernas: [0.88, 0.86, 0.78], botas: [0.88, 0.86, 0.78] },
    piezas: junta(costillas([0.88, 0.86, 0.78]), hombreras([0.4, 0.3, 0.22], 0.12)),
  },
  {
    archivo: 'criaturas/goblin.glb',
    proporciones: { piernas: 0.72, torso: 0.85, brazos: 1.05, cabeza: 1.45, grosor: 1.0, hombros: 0.9 },
    colores: { piel: [0.38, 0.6, 0.25], ojos: [0.95, 0.85, 0.1], torso: [0.4, 0.3, 0.18], mangas: [0.38, 0.6, 0.25], piernas: [0.38, 0.6, 0.25], botas: [0.32, 0.5, 0.2] },
    piezas: junta(orejas([0.38, 0.6, 0.25]), tunica([0.4, 0.3, 0.18], 0.28), cinturon(CUERO)),
  },
];

module.exports = { jugadores, VECINOS, CRIATURAS_HUMANAS };
