#!/usr/bin/env python3
"""The route-search table from bench_route's JSON output (and the NetworkX
timings): median and max per size and k, and the ratios to one point-to-point
Dijkstra, to igraph and to NetworkX measured in the same run."""
import json
import sys

SIZES = {"0": "1k", "1": "10k", "2": "100k"}


def load(path):
    with open(path) as f:
        return json.load(f)


def main(bench_json, networkx_json=None):
    runs = {}
    errors = []
    for b in load(bench_json)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        if b.get("error_occurred"):
            errors.append(f"{b['name']}: {b.get('error_message', 'error')}")
            continue
        parts = b["name"].split("/")
        name, args = parts[0], [p for p in parts[1:] if not p.startswith("iterations")]
        runs[(name, tuple(args))] = b
    nxt = {}
    if networkx_json:
        try:
            nxt = load(networkx_json)
        except (OSError, ValueError):
            nxt = {}

    def ms(b, key):
        return b.get(key, float("nan")) if b else float("nan")

    print("| venue | k | route median ms | route max ms | Dijkstra median ms | route / Dijkstra | "
          "igraph median ms | igraph max ms | igraph / route | NetworkX / route |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for s, size in SIZES.items():
        dij = runs.get(("BM_Dijkstra", (s,)))
        for k in ("3", "10"):
            route = runs.get(("BM_Route", (s, k)))
            ig = runs.get(("BM_Igraph", (s, k)))
            if not route:
                continue
            rm, rx, dm = ms(route, "median_ms"), ms(route, "max_ms"), ms(dij, "median_ms")
            im, ix = ms(ig, "median_ms"), ms(ig, "max_ms")
            nx_cell = "-"
            if k == "3" and size in nxt:
                nx_cell = f"{nxt[size]['seconds'] * 1000 / rm:.0f}x" + ("" if nxt[size]["match"] else " (weights differ!)")
            print(f"| {size} | {k} | {rm:.2f} | {rx:.2f} | {dm:.2f} | {rm / dm:.2f}x | {im:.1f} | {ix:.1f} | "
                  f"{im / rm:.0f}x | {nx_cell} |")
    print()
    # Only the first cold run (the largest venue) starts without reusable arrays left by earlier requests.
    print("| venue | graph build median ms | max ms | first request peak MB (build + k = 10) |")
    print("|---|---|---|---|")
    for s, size in SIZES.items():
        b = runs.get(("BM_GraphBuild", (s,)))
        cold = runs.get(("BM_RouteColdMemory", (s,)))
        if b:
            peak = f"{ms(cold, 'peak_MB'):.1f}" if size == "100k" else "(arrays reused)"
            print(f"| {size} | {ms(b, 'median_ms'):.2f} | {ms(b, 'max_ms'):.2f} | {peak} |")
    for e in errors:
        print("ERROR", e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
