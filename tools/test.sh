#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test (headless). From a fresh clone:
#   tools/test.sh
# Each stage prints its wall time at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

times=()
stage() {
  local name="$1" start=$SECONDS
  shift
  echo "== test.sh: $name"
  "$@"
  times+=("$(printf '%-13s %4ds' "$name" $((SECONDS - start)))")
}

# Three build folders and the fuzzers take about 12 GB; a full disk shows up as a failed link.
echo "== test.sh: $(df -h --output=avail "$root" | tail -1 | tr -d ' ') free on the build disk"
stage setup "$root/tools/setup.sh"
# Which folder may include which (tools/check_layers.txt): cheap, so before the build.
stage layers python3 "$root/tools/check_layers.py"
# Formatting drift fails before anything is built (tools/format.sh rewrites the files).
stage format "$root/tools/format.sh" --check

build_and_test() (
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    >/dev/null
  cmake --build "$root/build" --parallel "$jobs"
  cd "$root/build"
  ctest --output-on-failure --parallel "$jobs" --timeout 600
)
stage build build_and_test

# The same tests once more with ASan and UBSan, in their own build folder (no benchmarks). The
# options go to the test discovery at build time too. The node and python tests have no C++ in
# them and run in the build above only.
sanitize_and_test() (
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${launcher[@]}" -DTOLVANE_SANITIZE=ON -DTOLVANE_BENCH=OFF >/dev/null
  cmake --build "$root/build-asan" --parallel "$jobs"
  cd "$root/build-asan"
  ctest --output-on-failure --parallel "$jobs" --timeout 600 -E '_gl$|_node$|^terrain_tool$|^include_layers'
  # The window tests without the leak check: Mesa's driver leaks a little per context, and SDL
  # unloads it before the check runs, so those reports have no library name a suppression could
  # match (their addresses fall inside whatever was loaded there afterwards, our code included).
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 \
    ctest --output-on-failure --parallel "$jobs" --timeout 600 -R '_gl$'
)
stage sanitize sanitize_and_test

# The codec against a minute of generated frames (clang, sanitizers; its own build folder).
stage fuzz-msgpack "$root/tools/fuzz.sh" msgpack 60
# The terrain reader and the zone map loader, half a minute each, the same way.
stage fuzz-terreno "$root/tools/fuzz.sh" terreno 30
stage fuzz-mapa "$root/tools/fuzz.sh" mapa 30

printf 'test.sh: %s\n' "${times[@]}"
