#!/usr/bin/env bash
# Runs every benchmark program of a build and the Python peers, then prints
# the route-search table with its ratios.   usage: scripts/bench.sh BUILD_DIR
set -euo pipefail
BUILD=${1:-build/release}
HERE=$(cd "$(dirname "$0")/.." && pwd)
OUT="$BUILD/bench-results"
mkdir -p "$OUT"

# Venues of about 1k, 10k and 100k nodes from the generator, when it was built;
# otherwise the route benchmark synthesises venue-like grids itself.
GEN="$BUILD/tools/venuegen/venuegen"
if [ -x "$GEN" ]; then
  for size in 1k 10k 100k; do
    file="$OUT/venue_$size.json"
    [ -s "$file" ] || "$GEN" --scale "$size" --out "$file" --quiet
    var="VELM_BENCH_VENUE_$(echo "$size" | tr a-z A-Z)"
    export "$var=$file"
  done
else
  echo "(no venue generator in $BUILD: synthetic venues)"
fi
export VELM_BENCH_DUMP="$OUT"
# The generated sample tiles and images, served over loopback by the tile benchmark.
export VELM_BENCH_TILES_DIR="$BUILD/data/sample"

status=0
for program in "$BUILD"/bench/bench_*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  if ! "$program" --benchmark_out="$OUT/$name.json" --benchmark_out_format=json --benchmark_counters_tabular=true; then
    echo "$name failed"; status=1
  fi
done

if [ -f "$OUT/bench_route.json" ]; then
  echo "== NetworkX shortest_simple_paths (k = 3, once per size)"
  python3 "$HERE/bench/networkx_peer.py" "$OUT" > "$OUT/networkx.json" || { echo "networkx peer failed"; status=1; }
  echo "== route search"
  python3 "$HERE/bench/route_report.py" "$OUT/bench_route.json" "$OUT/networkx.json" | tee "$OUT/route_report.md"
fi
exit $status
