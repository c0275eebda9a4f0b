#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test (headless). From a fresh clone:
#   tools/test.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
# Formatting drift fails before anything is built (tools/format.sh rewrites the files).
"$root/tools/format.sh" --check
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel "$(nproc)"
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
# The codec against a minute of generated frames (clang, sanitizers; its own build folder).
"$root/tools/fuzz.sh" msgpack 60
# The terrain reader and the zone map loader, half a minute each, the same way.
"$root/tools/fuzz.sh" terreno 30
"$root/tools/fuzz.sh" mapa 30
