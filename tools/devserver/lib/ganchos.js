'use strict';
// Hooks on a zone's Mundo for the services and social play: listeners of the events it emits and
// work to run after its ticks, added to the instance so that the entity code stays as it is.
// Everything runs on world ticks, so a test sees the same order on every run.

function enganchar(mundo) {
  if (mundo.ganchos) return mundo.ganchos;
  const g = { oyentes: [], cadaTick: [], tareas: [] };
  const emitir = mundo.emitir;
  mundo.emitir = (id, event, data) => {
    emitir(id, event, data);
    for (const f of g.oyentes) f(id, event, data);
  };
  const tick = mundo.tick.bind(mundo);
  mundo.tick = () => {
    tick();
    for (const f of g.cadaTick) f(mundo.ticks);
    const vencidas = g.tareas.filter((t) => t.cuando <= mundo.ticks);
    g.tareas = g.tareas.filter((t) => t.cuando > mundo.ticks);
    for (const t of vencidas) t.fn();
  };
  mundo.ganchos = g;
  return g;
}

// Runs fn after `ticks` more world ticks of the zone; returns a handle for cancelar.
function programar(mundo, ticks, fn) {
  const tarea = { cuando: mundo.ticks + Math.max(1, Math.round(ticks)), fn };
  enganchar(mundo).tareas.push(tarea);
  return tarea;
}

function cancelar(mundo, tarea) {
  if (!mundo?.ganchos || !tarea) return;
  mundo.ganchos.tareas = mundo.ganchos.tareas.filter((t) => t !== tarea);
}

module.exports = { enganchar, programar, cancelar };
