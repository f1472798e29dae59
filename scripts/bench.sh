#!/usr/bin/env bash
# Runs every benchmark program of a build: scripts/bench.sh <build dir>
set -euo pipefail
build=${1:?usage: scripts/bench.sh <build dir>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The loader is measured on a generated venue of ~100k nodes when the generator is built.
if [ -x "$build/tools/venuegen/venuegen" ]; then
  "$build/tools/venuegen/venuegen" --scale 100k --out "$work/venue100k.json" --quiet
  export VELM_BENCH_VENUE="$work/venue100k.json"
fi

status=0
for bench in "$build"/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
exit $status
