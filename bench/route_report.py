#!/usr/bin/env python3
"""The route-search tables from bench_route's JSON output, the NetworkX
timings and the first-request memory lines: per venue and k the request's
median, p90 and max over its pairs, the ratios to one point-to-point Dijkstra
on the same request graph (of the medians, of the sums, and per pair), the
request as it was before the shared structure, igraph and NetworkX; then
re-routes, A* with landmark bounds as the first search, the request without
its first search's source weights, the structure build and a first request's
memory."""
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
    print("| venue | landmarks | tables build ms | tables MB | A* median / p90 / max ms | "
          "ties resolved as Dijkstra: median / p90 / max ms | Dijkstra median / p90 / max ms | "
          "A* / Dijkstra (ties resolved) | settled / Dijkstra's: pair median, of sums | "
          "other route of the same weight: A*, ties resolved (of pairs) | weight differs |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for v in order:
        for precision in ("", "single"):
            for count in ("4", "8", "16"):
                key = ("BM_AStarLandmarks", v, count) + ((precision,) if precision else ())
                a = runs.get(key)
                if not a:
                    continue
                print(f"| {v} | {count}{' (single)' if precision else ''} | {g(a, 'prep_ms'):.0f} | "
                      f"{g(a, 'table_MB'):.1f} | "
                      f"{g(a, 'median_ms'):.3f} / {g(a, 'p90_ms'):.3f} / {g(a, 'max_ms'):.3f} | "
                      f"{g(a, 'ties_median_ms'):.3f} / {g(a, 'ties_p90_ms'):.3f} / {g(a, 'ties_max_ms'):.3f} | "
                      f"{g(a, 'dijkstra_median_ms'):.3f} / {g(a, 'dijkstra_p90_ms'):.3f} / "
                      f"{g(a, 'dijkstra_max_ms'):.3f} | "
                      f"{g(a, 'ratio_of_medians'):.3f}x ({g(a, 'ties_ratio_of_medians'):.3f}x) | "
                      f"{g(a, 'settled_ratio_median'):.3f}, {g(a, 'settled_ratio_of_sums'):.3f} | "
                      f"{g(a, 'routes_differ'):.0f}, {g(a, 'ties_routes_differ'):.0f} ({g(a, 'pairs'):.0f}) | "
                      f"{g(a, 'weights_differ'):.0f} |")
    print()
    print("| venue | k | request median ms | without the first search's source weights: median / p90 ms | "
          "Dijkstra beside it median ms | without / Dijkstra |")
    print("|---|---|---|---|---|---|")
    for v in order:
        for k in ("3", "10"):
            w = runs.get(("BM_RequestWithoutSourceWeights", v, k))
            if not w:
                continue
            r = runs.get(("BM_Request", v, k))
            print(f"| {v} | {k} | {g(r, 'median_ms'):.2f} | {g(w, 'median_ms'):.2f} / {g(w, 'p90_ms'):.2f} | "
                  f"{g(w, 'beside_dijkstra_median_ms'):.2f} | {g(w, 'beside_ratio_of_medians'):.2f}x |")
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
