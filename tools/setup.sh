#!/usr/bin/env bash
# Installs the Debian packages the client, its tools and its tests need: only what is missing,
# quietly when everything is already there. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libsdl2-dev libepoxy-dev libglm-dev libtinygltf-dev libstb-dev
  libfreetype-dev fonts-dejavu-core libvorbis-dev
  libboost-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmsgpack-cxx-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils imagemagick
  curl ca-certificates
  clang-format-14  # tools/format.sh checks for this release
  sox libsox-fmt-base  # tools/gen_sounds
  python3  # tools/terrain (standard library only)
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node may come from outside Debian's packages; only install Debian's when there is none.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The development tools' npm packages, pinned by their lock files; installed again when the lock
# file is newer than the installed tree (npm keeps its own copy in node_modules/).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for dir in "$here"/devserver "$here"/update "$here"/assets; do
  [ -f "$dir/package-lock.json" ] || continue
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
    [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --silent --no-audit --no-fund >/dev/null)
  fi
done

# The development update key pair (tools/update/keys/, ignored by git): the client's development
# build embeds its public half.
node "$here/update/update.js" keygen >/dev/null
