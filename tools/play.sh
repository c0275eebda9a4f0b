#!/usr/bin/env bash
# Sets up what is missing, builds the client, starts the development servers and plays:
#   tools/play.sh [client options...]
# Options after the script's name go to the client (after its "--"), e.g. --idioma=en.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel "$(nproc)" --target tolvane

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -f "$root/tools/devserver/server.js" ]; then
  node "$root/tools/devserver/server.js" --data "$root/build/devserver-data" &
  pids+=($!)
fi

engine_args=()
# No window system yet on this build: run headless for a few frames.
engine_args+=(--headless --quit-after=120)
"$root/build/tolvane" "${engine_args[@]}" -- "$@"
