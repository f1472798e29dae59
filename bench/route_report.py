#!/usr/bin/env python3
"""The route-search tables from bench_route's JSON output, the NetworkX
timings and the first-request memory lines: per venue and k the request's
median, p90 and max over its pairs, the ratios to one point-to-point Dijkstra
on the same request graph (of the medians, of the sums, and per pair), the
request as it was before the shared structure, igraph and NetworkX; then
re-routes, the structure build and a first request's memory."""
import json
import sys


def load(path):
    with open(path) as f:
        return json.load(f)


def main(bench_json, networkx_json=None, cold_lines=None):
    runs, errors, order = {}, [], []
    for b in load(bench_json)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        parts = [p for p in b["name"].split("/") if not p.startswith("iterations")]
        if b.get("error_occurred"):
            errors.append(f"{b['name']}: {b.get('error_message', 'error')}")
            continue
        runs[tuple(parts)] = b
        if len(parts) > 1 and parts[1] not in order:
            order.append(parts[1])
    nxt = {}
    if networkx_json:
        try:
            nxt = load(networkx_json)
        except (OSError, ValueError):
            nxt = {}

    def g(b, key):
        return b.get(key, float("nan")) if b else float("nan")

    print("| venue | k | pairs | request median / p90 / max ms | Dijkstra median ms | ratio of medians | ratio of sums | "
          "per-pair ratio median / p90 / max | Dijkstra beside each request: median ms, ratio of medians | "
          "before (own graph) median ms | igraph median ms (pairs) | igraph / request | NetworkX / request |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for v in order:
        dij = runs.get(("BM_Dijkstra", v))
        for k in ("3", "10"):
            r = runs.get(("BM_Request", v, k))
            if not r:
                continue
            own = runs.get(("BM_RequestOwnGraph", v, k))
            ig = runs.get(("BM_Igraph", v, k))
            rm = g(r, "median_ms")
            nx_cell = "-"
            if k == "3" and v in nxt:
                nx_cell = f"{nxt[v]['median_s'] * 1000 / rm:.0f}x ({nxt[v]['pairs']} pairs)" + (
                    "" if nxt[v]["match"] else " (weights differ!)")
            print(f"| {v} | {k} | {g(r, 'pairs'):.0f} | {rm:.2f} / {g(r, 'p90_ms'):.2f} / {g(r, 'max_ms'):.2f} | "
                  f"{g(dij, 'median_ms'):.2f} | {g(r, 'ratio_of_medians'):.2f}x | {g(r, 'ratio_of_sums'):.2f}x | "
                  f"{g(r, 'pair_ratio_median'):.2f} / {g(r, 'pair_ratio_p90'):.2f} / {g(r, 'pair_ratio_max'):.1f} | "
                  f"{g(r, 'beside_dijkstra_median_ms'):.2f}, {g(r, 'beside_ratio_of_medians'):.2f}x | "
                  f"{g(own, 'median_ms'):.2f} | {g(ig, 'median_ms'):.1f} ({g(ig, 'pairs'):.0f}) | "
                  f"{g(ig, 'median_ms') / rm:.0f}x | {nx_cell} |")
    print()
    print("| venue | re-routes checked | later re-route median / p90 / max ms | Dijkstra median ms | later / Dijkstra | "
          "first re-route (builds the tree) median ms | first / Dijkstra |")
    print("|---|---|---|---|---|---|---|")
    for v in order:
        r = runs.get(("BM_Reroute", v))
        if r:
            print(f"| {v} | {g(r, 'checked'):.0f} | {g(r, 'later_median_ms'):.3f} / {g(r, 'later_p90_ms'):.3f} / "
                  f"{g(r, 'later_max_ms'):.3f} | {g(r, 'dijkstra_median_ms'):.3f} | {g(r, 'later_ratio'):.2f}x | "
                  f"{g(r, 'first_median_ms'):.2f} | {g(r, 'first_ratio'):.1f}x |")
    print()
    cold = {}
    if cold_lines:
        try:
            with open(cold_lines) as f:
                for line in f:
                    line = line.strip()
                    if line.startswith("{"):
                        c = json.loads(line)
                        cold[c["venue"]] = c
        except OSError:
            pass
    print("| venue | structure build median / max ms | structure MB | first request peak MB (k = 10, fresh process) | "
          "kept by the thread after it MB |")
    print("|---|---|---|---|---|")
    for v in order:
        b = runs.get(("BM_StructureBuild", v))
        c = cold.get(v, {})
        print(f"| {v} | {g(b, 'median_ms'):.2f} / {g(b, 'max_ms'):.2f} | {c.get('structure_MB', float('nan')):.1f} | "
              f"{c.get('first_request_peak_MB', float('nan')):.1f} | {c.get('kept_by_thread_MB', float('nan')):.1f} |")
    for e in errors:
        print("ERROR", e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
