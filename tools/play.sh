#!/usr/bin/env bash
# Sets up what is missing, builds the client, starts the development servers and plays:
#   tools/play.sh [client options...]
# Options after the script's name go to the client (after its "--"), e.g. --idioma=en.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$root/build}"  # another build folder, e.g. a helper's own
"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tolvane

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -f "$root/tools/devserver/server.js" ]; then
  # Characters enter the field, whose portal leads to the hub town.
  node "$root/tools/devserver/server.js" --data "$build/devserver-data" --zone bosque &
  pids+=($!)
fi

# The development update service: packs built from the repository's assets and its resource
# groups, so a first run really checks, downloads and mounts them. The client asks it once, at
# start, so it has to be listening first.
update_log="$build/update-service.log"
node "$root/tools/update/update.js" dev --out "$build/update-www" --port 27011 >"$update_log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  grep -q '^\[update\] development update on' "$update_log" && break
  if ! kill -0 "${pids[-1]}" 2>/dev/null; then
    echo "play: the update service did not start:" >&2
    cat "$update_log" >&2
    exit 1
  fi
  sleep 0.1
done

# The user's own options come first: an --actualizaciones among them wins.
client_args=(-- "$@" --actualizaciones=http://127.0.0.1:27011/)
# A window when there is somewhere to show one.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/tolvane" "${client_args[@]}"
  exit
fi

# Headless, frames are not paced by a screen, so a frame count says nothing about time: the run
# lasts until the login screen has its connection (or 60 s), then ends.
echo "play: no display; running headless until the login screen connects"
client_log="$build/play-headless.log"
: >"$client_log"
"$build/tolvane" --headless "${client_args[@]}" > >(tee "$client_log") 2>&1 &
client=$!
for _ in $(seq 1 600); do
  grep -q '^\[GameClient\] \(Conectado a\|Sin reintentos\)' "$client_log" && break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.1
done
# SIGTERM ends a headless run as closing its window would.
kill -TERM "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
