#!/usr/bin/env bash
# Formats the project's C++ files with clang-format and the repository's .clang-format.
#   tools/format.sh                 rewrites every file in place
#   tools/format.sh --check         lists the files that drift and fails, writing nothing
#   tools/format.sh [--check] --changed
#                                   only the files changed against origin/main (or main),
#                                   uncommitted and new files included
# Another clang-format release formats some lines differently, so the version is pinned: the one
# tools/setup.sh installs (Debian's clang-format-14).
set -euo pipefail

want_major=14
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The folders that hold our C++; build folders, node_modules and anything else stay out.
folders=(engine core world screens app tests bench fuzz tools)

check=0
changed=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    --changed) changed=1 ;;
    -h | --help)
      sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "format: unknown option $arg (tools/format.sh [--check] [--changed])" >&2
      exit 2
      ;;
  esac
done

tool=""
for candidate in "clang-format-$want_major" clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then
    tool="$candidate"
    break
  fi
done
if [ -z "$tool" ]; then
  echo "format: clang-format-$want_major is missing (tools/setup.sh installs it)" >&2
  exit 1
fi
version="$("$tool" --version)"
if ! [[ "$version" =~ clang-format\ version\ ${want_major}\. ]]; then
  echo "format: need clang-format $want_major (what tools/setup.sh installs), found: $version" >&2
  exit 1
fi
if [ ! -f "$root/.clang-format" ]; then
  echo "format: $root/.clang-format is missing" >&2
  exit 1
fi

cd "$root"
is_cpp() {
  case "$1" in
    *.h | *.cpp) ;;
    *) return 1 ;;
  esac
  case "$1" in
    */*) ;;
    *) return 0 ;; # the top folder's own files
  esac
  local top="${1%%/*}" f
  for f in "${folders[@]}"; do
    [ "$top" = "$f" ] || continue
    case "/$1/" in
      */node_modules/* | */build/* | */build-*/*) return 1 ;;
    esac
    return 0
  done
  return 1
}

list_all() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked files and new ones git does not ignore (ignored build folders never show).
    git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp'
  else
    find . \( -name node_modules -o -name 'build' -o -name 'build-*' -o -name '.git' \) -prune \
      -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||'
  fi
}

list_changed() {
  local base=""
  for ref in origin/main main; do
    if git rev-parse --verify -q "$ref^{commit}" >/dev/null; then
      base="$ref"
      break
    fi
  done
  if [ -z "$base" ]; then
    echo "format: --changed needs origin/main or main" >&2
    exit 1
  fi
  local fork
  fork="$(git merge-base HEAD "$base")"
  # Against the working tree, so staged and unstaged edits count; deleted files do not.
  git diff --name-only --diff-filter=d "$fork" -- '*.h' '*.cpp'
  git ls-files --others --exclude-standard -- '*.h' '*.cpp'
}

files=()
while IFS= read -r f; do
  if [ -f "$f" ] && is_cpp "$f"; then files+=("$f"); fi
done < <(if [ "$changed" -eq 1 ]; then list_changed; else list_all; fi | sort -u)

if [ ${#files[@]} -eq 0 ]; then
  exit 0
fi

jobs="$(nproc 2>/dev/null || echo 4)"
if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" "$tool" -i --style=file
  exit 0
fi

# One file per call so the list names exactly the files that drift.
drift="$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$jobs" sh -c '"$0" --dry-run --Werror --style=file "$1" >/dev/null 2>&1 ||
    echo "$1"' "$tool" | sort)"
if [ -n "$drift" ]; then
  count="$(printf '%s\n' "$drift" | wc -l)"
  echo "format: $count file(s) drift from .clang-format (tools/format.sh rewrites them):" >&2
  printf '%s\n' "$drift" | sed 's/^/  /' >&2
  exit 1
fi
