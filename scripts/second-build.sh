#!/usr/bin/env bash
# The release packages of the current commit built a second time, as a
# stranger would build them: a fresh clone in another folder, compiled anew
# without a compiler cache. scripts/check-packages.sh compares its
# SHA256SUMS with the first build's: the packages are reproducible only if
# the two are equal.
#   scripts/second-build.sh OUT_DIR    (the clone in OUT_DIR/src, the build
#                                       in OUT_DIR/build, the packages in
#                                       OUT_DIR/dist)
# It builds the commit, not the work tree: with uncommitted changes the two
# builds would differ for that reason alone, so it refuses (exit 3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# = 1 ] || { echo "usage: second-build.sh OUT_DIR" >&2; exit 2; }
out="$1"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "second-build.sh: the tree has uncommitted changes, and the clone builds the commit" >&2
  exit 3
fi
rm -rf "$out/src" "$out/build" "$out/dist"
mkdir -p "$out"
git clone -q --no-checkout "$root" "$out/src"
git -C "$out/src" checkout -q "$(git -C "$root" rev-parse HEAD)"
# Compiled anew: no cache may stand in for the compiler.
CCACHE_DISABLE=1 VZ_BUILD="$out/build" VZ_DIST="$out/dist" "$out/src/scripts/package.sh" >/dev/null
