#!/usr/bin/env node
'use strict';
// Writes the development bodies and weapons under a folder (the repository's assets/ by default):
//   node tools/assets/generar.js [folder]
// The same run always writes the same bytes.
const fs = require('fs');
const path = require('path');
const { humanoide } = require('./lib/humanoide');
const { jugadores, VECINOS, CRIATURAS_HUMANAS } = require('./lib/personajes');
const { biblioteca } = require('./lib/animaciones');
const criaturas = require('./lib/criaturas');
const { ARMAS } = require('./lib/armas');
const { PROPS } = require('./lib/props');

// Every generated file, relative to assets/, with the function that makes its bytes.
function archivos() {
  const lista = [];
  for (const d of [...jugadores(), ...VECINOS, ...CRIATURAS_HUMANAS]) {
    lista.push([d.archivo, () => humanoide(path.basename(d.archivo, '.glb'), d)]);
  }
  lista.push(['animaciones/humanoide.res', biblioteca]);
  lista.push(['criaturas/lobo.glb', criaturas.lobo]);
  lista.push(['animaciones/lobo.res', criaturas.loboBiblioteca]);
  lista.push(['criaturas/pilar_forja.glb', criaturas.pilarForja]);
  lista.push(['criaturas/dron.glb', criaturas.dron]);
  for (const [nombre, hacer] of ARMAS) lista.push([`armas/${nombre}.glb`, hacer]);
  for (const a of require('./lib/piedra_paso').ARCHIVOS) lista.push(a);
  for (const [nombre, hacer] of PROPS) lista.push([`props/${nombre}.glb`, hacer]);
  for (const [nombre, hacer] of require('./lib/escenario').ESCENARIO) lista.push([`props/${nombre}.glb`, hacer]);
  return lista;
}

async function generar(destino) {
  const escritos = [];
  for (const [rel, hacer] of archivos()) {
    const bytes = await hacer();
    const ruta = path.join(destino, rel);
    fs.mkdirSync(path.dirname(ruta), { recursive: true });
    fs.writeFileSync(ruta, bytes);
    escritos.push(rel);
  }
  return escritos;
}

module.exports = { archivos, generar };

if (require.main === module) {
  const destino = process.argv[2] || path.join(__dirname, '..', '..', 'assets');
  generar(destino).then(
    (escritos) => console.log(`[Assets] Wrote ${escritos.length} files under ${destino}.`),
    (e) => {
      console.error(`[Assets] Generation failed: ${e.message}.`);
      process.exit(1);
    },
  );
}
