#!/usr/bin/env bash
# Builds krel and krelx from the commit named in tests/identity/baseline
# (the last revision whose output is the reference) and compares them with
# the programs of a build directory over every source and mode
# (check_identity.py):
#   tests/identity/run.sh <build-dir> [check_identity.py options]
# Needs the repository's history (a clone, not an exported tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
new=$(cd "$1" && pwd)
shift
commit=$(sed -n '1p' "$root/tests/identity/baseline")
base="$root/build-identity-base"
if [ ! -x "$base/build/krelx" ] || [ "$(cat "$base/commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$base"
  mkdir -p "$base/src"
  git -C "$root" archive "$commit" | tar -x -C "$base/src"
  cmake -S "$base/src" -B "$base/build" -DCMAKE_BUILD_TYPE=Release -DKREL_TESTS=OFF >/dev/null
  cmake --build "$base/build" -j"$(nproc)" --target krel krelx >/dev/null
  echo "$commit" >"$base/commit"
fi
echo "reference: krel and krelx of $commit"
python3 "$root/tests/identity/check_identity.py" --base "$base/build" --new "$new" "$@"
