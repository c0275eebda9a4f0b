'use strict';
// Log lines for dropped client messages. A broken or hostile client may send thousands a second,
// so each kind of drop is logged on its 1st, 10th, 100th, ... occurrence, with the count.

function registroDescartes(warn) {
  const cuentas = new Map();
  return function descartar(clave, texto) {
    const n = (cuentas.get(clave) ?? 0) + 1;
    cuentas.set(clave, n);
    if (String(n).replace(/0+$/, '') === '1') warn(`${texto} (${n} so far)`);
    return n;
  };
}

module.exports = { registroDescartes };
