#!/usr/bin/env python3
"""Times NetworkX's shortest_simple_paths (k = 3) once per venue size on the
graphs and source/target pairs bench_route dumped, and checks its weights
against ours. Prints JSON: {size: {"seconds": s, "match": bool}}."""
import itertools
import json
import os
import sys
import time

import networkx as nx


def main(folder):
    result = {}
    for size in ("1k", "10k", "100k"):
        edges = os.path.join(folder, f"route_{size}.edges")
        pairs = os.path.join(folder, f"route_{size}.pairs")
        if not (os.path.exists(edges) and os.path.exists(pairs)):
            continue
        g = nx.DiGraph()
        with open(edges) as f:
            for line in f:
                u, v, w = line.split()
                g.add_edge(int(u), int(v), weight=float(w))
        with open(pairs) as f:
            first = f.readline().split()
        s, t = int(first[0]), int(first[1])
        ours = [float(x) for x in first[2:]]
        t0 = time.perf_counter()
        found = list(itertools.islice(nx.shortest_simple_paths(g, s, t, weight="weight"), 3))
        seconds = time.perf_counter() - t0
        theirs = [sum(g[a][b]["weight"] for a, b in zip(p, p[1:])) for p in found]
        match = len(theirs) == len(ours) and all(abs(a - b) <= 1e-9 * max(1.0, abs(a)) for a, b in zip(theirs, ours))
        result[size] = {"seconds": seconds, "match": match}
        print(f"{size}: {seconds * 1000:.1f} ms, weights {'match' if match else 'DIFFER'}", file=sys.stderr)
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
