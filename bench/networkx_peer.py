#!/usr/bin/env python3
"""Times NetworkX's shortest_simple_paths (k = 3) on the request graphs and
pairs bench_route dumped (each venue's graph, then per pair the arcs the
request leaves out and the position's legs) and checks its weights against
ours. Prints JSON: {venue: {"median_s": s, "max_s": s, "pairs": n, "match": bool}}.
Large venues run the first VELM_BENCH_NX_PAIRS pairs (1 by default: NetworkX takes from seconds to minutes per pair there)."""
import itertools
import json
import os
import statistics
import sys
import time

import networkx as nx


def read_pairs(path):
    pairs, cur = [], None
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "pair":
                cur = {"s": int(parts[1]), "t": int(parts[2]), "drop": [], "add": [], "ours": []}
                pairs.append(cur)
            elif parts[0] == "-":
                cur["drop"].append((int(parts[1]), int(parts[2])))
            elif parts[0] == "+":
                cur["add"].append((int(parts[1]), int(parts[2]), float(parts[3])))
            elif parts[0] == "=":
                cur["ours"] = [float(x) for x in parts[1:]]
    return pairs


def main(folder):
    result = {}
    names = [n[len("route_"):-len(".edges")] for n in sorted(os.listdir(folder))
             if n.startswith("route_") and n.endswith(".edges")]
    for name in names:
        edges = os.path.join(folder, f"route_{name}.edges")
        pairs_file = os.path.join(folder, f"route_{name}.pairs")
        if not os.path.exists(pairs_file):
            continue
        g = nx.DiGraph()
        with open(edges) as f:
            for line in f:
                u, v, w = line.split()
                g.add_edge(int(u), int(v), weight=float(w))
        pairs = read_pairs(pairs_file)
        if g.number_of_nodes() > 20000:
            pairs = pairs[: int(os.environ.get("VELM_BENCH_NX_PAIRS", "1"))]
        times, match = [], True
        for p in pairs:
            h = g.copy()
            for u, v in p["drop"]:
                if h.has_edge(u, v):
                    h.remove_edge(u, v)
            for u, v, w in p["add"]:
                h.add_edge(u, v, weight=w)
            t0 = time.perf_counter()
            found = list(itertools.islice(nx.shortest_simple_paths(h, p["s"], p["t"], weight="weight"), 3))
            times.append(time.perf_counter() - t0)
            theirs = [sum(h[a][b]["weight"] for a, b in zip(q, q[1:])) for q in found]
            ours = p["ours"]
            match = match and len(theirs) == len(ours) and all(
                abs(a - b) <= 1e-9 * max(1.0, abs(a)) for a, b in zip(theirs, ours))
        if times:
            result[name] = {"median_s": statistics.median(times), "max_s": max(times), "pairs": len(times),
                            "match": match}
            print(f"{name}: {len(times)} pairs, median {statistics.median(times) * 1000:.1f} ms, weights "
                  f"{'match' if match else 'DIFFER'}", file=sys.stderr)
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
