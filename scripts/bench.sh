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
  sizes="1k 10k 100k"
  # The 1M venue (generation, loading and igraph at that size take many minutes) only on request.
  [ "${VELM_BENCH_1M:-0}" = 1 ] && sizes="$sizes 1m"
  for size in $sizes; do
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

# Timings on one pinned core (VELM_BENCH_CPU, the last one by default): the
# machine may be shared, so the figures to quote are same-run medians and ratios.
PIN=()
if command -v taskset >/dev/null; then
  PIN=(taskset -c "${VELM_BENCH_CPU:-$(($(nproc) - 1))}")
fi

status=0
for program in "$BUILD"/bench/bench_*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  if ! "${PIN[@]}" "$program" --benchmark_out="$OUT/$name.json" --benchmark_out_format=json --benchmark_counters_tabular=true; then
    echo "$name failed"; status=1
  fi
done

if [ -f "$OUT/bench_route.json" ]; then
  echo "== a first route request's memory, each venue in a fresh process"
  : > "$OUT/route_cold.jsonl"
  venues="1k 10k 100k grid"
  [ -n "${VELM_BENCH_VENUE_1M:-}" ] && venues="$venues 1m"
  for v in $venues; do
    VELM_BENCH_DUMP= "${PIN[@]}" "$BUILD/bench/bench_route" --cold-memory "$v" >> "$OUT/route_cold.jsonl" 2>/dev/null || echo "cold memory run failed for $v"
  done
  echo "== NetworkX shortest_simple_paths (k = 3, the same request graphs and pairs)"
  python3 "$HERE/bench/networkx_peer.py" "$OUT" > "$OUT/networkx.json" || { echo "networkx peer failed"; status=1; }
  echo "== route search"
  python3 "$HERE/bench/route_report.py" "$OUT/bench_route.json" "$OUT/networkx.json" "$OUT/route_cold.jsonl" | tee "$OUT/route_report.md"
fi
exit $status
