#!/usr/bin/env bash
# Builds one libFuzzer target (fuzz/NAME_fuzz.cpp) with clang and sanitizers in build-fuzz, then
# runs it for SECONDS over its seed frames from tests/fixtures/NAME/ and those fuzz/NAME_seeds.py
# writes, if there is one. Fails on a crash, a leak, a sanitizer report or an oversized
# allocation; a crashing input is left in build-fuzz/.
#   tools/fuzz.sh msgpack 60
# Needs clang and libFuzzer's runtime (Debian: clang, libclang-rt-dev; tools/setup.sh has both).
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: tools/fuzz.sh NAME [SECONDS]" >&2
  exit 2
fi
name="$1"
seconds="${2:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# TOLVANE_FUZZ_BUILD picks another build folder (one per checkout user, say).
build="${TOLVANE_FUZZ_BUILD:-$root/build-fuzz}"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF >/dev/null
cmake --build "$build" --target "${name}_fuzz"

# The corpus grows across runs; the seeds are copied in each time (scripts beside them are not).
corpus="$build/corpus/$name"
mkdir -p "$corpus"
for seed in "$root/tests/fixtures/$name"/*; do
  case "$seed" in *.js) continue ;; esac
  [ -f "$seed" ] && cp -f "$seed" "$corpus/"
done
if [ -f "$root/fuzz/${name}_seeds.py" ]; then
  python3 "$root/fuzz/${name}_seeds.py" "$corpus"
fi

cd "$build"
# -malloc_limit_mb: a frame of a few kilobytes must never ask for hundreds of megabytes.
exec "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -malloc_limit_mb=256 -print_final_stats=1 "$corpus"
