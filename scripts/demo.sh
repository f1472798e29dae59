#!/usr/bin/env bash
# The main job on the bundled sample airport: plan a trip from a check-in row
# to a far gate, list the alternatives, walk the best one with mildly noisy
# position fixes and print the guidance, then the same trip step-free.
# Usage: scripts/demo.sh BUILD_DIR   (the output is the same on every run)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
velm="$build/tools/velm/velm"
venue="$here/data/sample/venue.json"
from=20   # Check-in Row A, terminal 1, L7
to=117    # Gate 31, far concourse, beyond security, immigration and the people mover

if [ ! -x "$velm" ]; then
  echo "demo: $velm is missing; run 'make build' first" >&2
  exit 1
fi

section() { printf '\n== %s\n\n' "$1"; }

# The sample's floor tiles and images on a loopback server for the run's views;
# a free port, so that demos running side by side never collide. Stopped on exit.
tileserver="$build/tools/tileserver/velm-tileserver"
served="$build/data/sample"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
tile_base=""
if [ -x "$tileserver" ] && [ -d "$served/tiles" ]; then
  "$tileserver" "$served" --port 0 >"$work/base" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/base" ] && break
    sleep 0.05
  done
  tile_base="$(head -n 1 "$work/base")"
  if [ -z "$tile_base" ]; then
    echo "demo: the tile server did not start: $(cat "$work/server.log")" >&2
    exit 1
  fi
fi
export VELM_SAMPLE_TILE_BASE="$tile_base"

section "The sample airport"
"$velm" venue info "$venue"

section "Routes from Check-in Row A to Gate 31 (three alternatives that really differ)"
"$velm" route --venue "$venue" --from-poi "$from" --to-poi "$to" --alternatives 3

section "Walking the best route, guidance in English (fixes with 0.8 m noise)"
"$velm" navigate --venue "$venue" --from-poi "$from" --to-poi "$to" --noise 0.8 --seed 7

section "The same walk, guidance in Traditional Chinese (zh-hk)"
"$velm" navigate --venue "$venue" --from-poi "$from" --to-poi "$to" --noise 0.8 --seed 7 --lang zh-hk

section "The same trip step-free: lifts instead of escalators and stairs"
"$velm" route --venue "$venue" --from-poi "$from" --to-poi "$to" --k 1 --step-free
"$velm" navigate --venue "$venue" --from-poi "$from" --to-poi "$to" --noise 0.8 --seed 7 --step-free

section "The map along the trip (frames drawn by the map scene)"
frames="$build/demo-frames"
mkdir -p "$frames"
"$velm" render --venue "$venue" --poi "$from" --route "$from:$to" --position 610.7,802,28 --mode follow \
  --scale 1.5 --out "$frames/1_start.png"
"$velm" render --venue "$venue" --floor 28 --route "$from:$to" --position 1418.5,793.5,28 --mode follow \
  --scale 1.5 --out "$frames/2_floor_change.png"
"$velm" render --venue "$venue" --poi "$to" --route "$from:$to" --position 1652,320,40 --mode follow \
  --scale 1.5 --out "$frames/3_arrival.png"
