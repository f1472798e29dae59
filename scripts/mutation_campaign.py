#!/usr/bin/env python3
"""Structured mutants of a venue document through the command-line tool.

Each mutant is the venue with one to three seeded mutations (members deleted,
kinds swapped, huge/negative/NaN-like numbers, dangling and repeated ids, deep
nesting, long and invalid strings). Every mutant goes through
`venue info --load`, `venue check`, `route` and `navigate`, each under a time
limit and a memory cap. A run is a crash when the process dies by a signal or a
sanitizer report, a hang when it passes the time limit; any other exit code is
a defined result. The same --seed and --n give the same mutants.

Mutants that crash or hang are kept in the work directory with the command
that showed it, and a summary (counts, worst time, peak memory) is printed;
the exit status is 1 when anything crashed or hung.
"""

import argparse
import concurrent.futures
import copy
import json
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import time

# Sanitizer reports get their own exit codes, so they are never mistaken for an
# ordinary failure (exit 1) of the tool.
ASAN_EXIT = 86
UBSAN_EXIT = 87

HUGE_NUMBERS = [1e308, -1e308, 1e38, -1e38, 1e39, 3.5e38, 1e12, -1.0, -86401.0, 0.0, 1e-320, 5e-324,
                2147483647, -2147483648, 2147483648, 9223372036854775807, -9223372036854775808,
                18446744073709551615, 1e7 + 1, -1e7 - 1]
# Text that is not a JSON number where one is expected, or not JSON at all.
NAN_LIKE_TEXT = ["NaN", "Infinity", "-Infinity", "1e400", "-1e400", "nan", "0x10", "1e", "--1", "+1"]
ID_KEYS = ["id", "map_id", "start_node_id", "end_node_id", "path_type_id", "node_ids", "poi_category_ids",
           "poi_ids", "device_group_id", "map_device_type_id", "language_id", "date_group_id", "brand_id",
           "reference_id"]
DEEP_KEYS = ["sub_areas", "sub_categories"]


def containers(value, path=()):
    """Every (path, container) below value; path is a tuple of keys and indexes."""
    out = [(path, value)]
    if isinstance(value, dict):
        for k, v in value.items():
            if isinstance(v, (dict, list)):
                out.extend(containers(v, path + (k,)))
    elif isinstance(value, list):
        for i, v in enumerate(value):
            if isinstance(v, (dict, list)):
                out.extend(containers(v, path + (i,)))
    return out


def lookup(doc, path):
    node = doc
    for p in path:
        try:
            node = node[p]
        except (KeyError, IndexError, TypeError):
            return None
    return node


class Mutator:
    def __init__(self, doc, rng):
        self.doc = doc
        self.rng = rng
        self.raw = []  # (placeholder, raw text) substituted after serialisation
        self.notes = []

    def pick_container(self, kind=None):
        for _ in range(50):
            # Mostly the records themselves (a section, a record, its lists), now and
            # then anything deeper, so that outline points do not crowd out the rest.
            pool = self.shallow if self.rng.random() < 0.8 else self.paths
            path = self.rng.choice(pool)
            node = lookup(self.doc, path)
            if node is None or (kind and not isinstance(node, kind)) or not node:
                continue
            return path, node
        return None, None

    def pick_slot(self, want=None):
        """A (container, key) whose value satisfies want(value)."""
        for _ in range(80):
            path, node = self.pick_container()
            if node is None:
                continue
            keys = list(node.keys()) if isinstance(node, dict) else list(range(len(node)))
            if not keys:
                continue
            key = self.rng.choice(keys)
            if want is None or want(node[key]):
                return node, key, path
        return None, None, None

    def placeholder(self, text):
        token = "@@RAW%d@@" % len(self.raw)
        self.raw.append(('"%s"' % token, text))
        return token

    def delete_member(self):
        node, key, path = self.pick_slot()
        if node is None:
            return
        if isinstance(node, dict):
            del node[key]
        else:
            node.pop(key)
        self.notes.append("delete %s/%s" % ("/".join(map(str, path)), key))

    def swap_kind(self):
        node, key, path = self.pick_slot()
        if node is None:
            return
        replacements = [None, True, 0, -1, "text", "", [], {}, [1, 2], {"id": 1}, 3.5]
        node[key] = self.rng.choice(replacements)
        self.notes.append("swap kind %s/%s" % ("/".join(map(str, path)), key))

    def strange_number(self):
        is_number = lambda v: isinstance(v, (int, float)) and not isinstance(v, bool)
        node, key, path = self.pick_slot(is_number)
        if node is None:
            return
        if self.rng.random() < 0.25:
            node[key] = self.placeholder(self.rng.choice(NAN_LIKE_TEXT))
        else:
            node[key] = self.rng.choice(HUGE_NUMBERS)
        self.notes.append("number %s/%s" % ("/".join(map(str, path)), key))

    def dangling_id(self):
        for _ in range(80):
            path, node = self.pick_container(dict)
            if node is None:
                continue
            keys = [k for k in node if k in ID_KEYS]
            if not keys:
                continue
            key = self.rng.choice(keys)
            bad = self.rng.choice([987654, -1, 0, 2147483647, -999])
            node[key] = [bad] if isinstance(node[key], list) else bad
            self.notes.append("dangling %s/%s" % ("/".join(map(str, path)), key))
            return

    def repeated_id(self):
        path, node = self.pick_container(list)
        if node is None:
            return
        item = copy.deepcopy(self.rng.choice(node))
        for _ in range(self.rng.choice([1, 2, 50])):
            node.insert(self.rng.randrange(len(node) + 1), copy.deepcopy(item))
        self.notes.append("repeat in %s" % "/".join(map(str, path)))

    def deep_nesting(self):
        depth = self.rng.choice([40, 70, 300, 600, 5000, 100000])
        if self.rng.random() < 0.5:
            # Nested records of the kinds the loader reads as trees.
            key = self.rng.choice(DEEP_KEYS)
            top = "areas" if key == "sub_areas" else "poi_categories"
            inner = "[]"
            for i in range(depth):
                inner = '[{"id":%d,"map_id":28,"%s":%s}]' % (900000 + i, key, inner)
            self.doc[top] = self.placeholder(inner)
        else:
            node, key, path = self.pick_slot()
            if node is None:
                return
            node[key] = self.placeholder("[" * depth + "1" + "]" * depth)
        self.notes.append("nesting %d" % depth)

    def odd_string(self):
        node, key, path = self.pick_slot(lambda v: isinstance(v, str))
        if node is None:
            return
        choice = self.rng.randrange(6)
        if choice == 0:
            node[key] = "x" * self.rng.choice([4096, 100000, 2000000])
        elif choice == 1:
            node[key] = self.placeholder('"\\u0000a\\u0000"')
        elif choice == 2:
            node[key] = self.placeholder('"\\ud800"')  # a lone surrogate
        elif choice == 3:
            node[key] = self.placeholder('"\xff\xfe\xc3"')  # invalid UTF-8 (bytes written below)
        elif choice == 4:
            node[key] = "../../../../etc/passwd,;%s%n"
        else:
            node[key] = self.placeholder('"unterminated')
        self.notes.append("string %s/%s" % ("/".join(map(str, path)), key))

    OPERATORS = ["delete_member", "swap_kind", "strange_number", "dangling_id", "repeated_id", "deep_nesting",
                 "odd_string"]

    def mutate(self, paths):
        self.paths = paths
        self.shallow = [p for p in paths if len(p) <= 3]
        for _ in range(self.rng.choice([1, 1, 2, 3])):
            getattr(self, self.rng.choice(self.OPERATORS))()

    def text(self):
        out = json.dumps(self.doc, ensure_ascii=False, separators=(",", ":"))
        for token, raw in self.raw:
            out = out.replace(token, raw, 1)
        return out.encode("utf-8", "surrogateescape").replace("\xff\xfe\xc3".encode("utf-8"), b"\xff\xfe\xc3")


def run_one(velm, args, timeout, memory_mb, cwd):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ("exitcode=%d:detect_leaks=0:allocator_may_return_null=1:malloc_limit_mb=%d:"
                           "hard_rss_limit_mb=%d:detect_stack_use_after_return=0" % (ASAN_EXIT, memory_mb, memory_mb))
    env["UBSAN_OPTIONS"] = "exitcode=%d:halt_on_error=1:print_stacktrace=1" % UBSAN_EXIT
    env.pop("VELM_VERBOSE", None)
    start = time.monotonic()
    proc = subprocess.Popen([velm] + args, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            start_new_session=True)
    try:
        _, err = proc.communicate(timeout=timeout)
        hung = False
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        _, err = proc.communicate()
        hung = True
    elapsed = time.monotonic() - start
    return proc.returncode, hung, elapsed, err.decode("utf-8", "replace")


def campaign_case(index, seed, original, paths, pois, velm, work, timeout, memory_mb):
    rng = random.Random("%d/%d" % (seed, index))
    doc = json.loads(original)
    m = Mutator(doc, rng)
    m.mutate(paths)
    case_dir = os.path.join(work, "m%04d" % index)
    os.makedirs(case_dir, exist_ok=True)
    venue = os.path.join(case_dir, "venue.json")
    with open(venue, "wb") as f:
        f.write(m.text())
    a, b = rng.sample(pois, 2)
    commands = [
        ("venue info --load", ["venue", "info", "--load", venue]),
        ("venue check", ["venue", "check", venue]),
        ("route", ["route", "--venue", venue, "--from-poi", str(a), "--to-poi", str(b), "--k", "3"]),
        ("navigate", ["navigate", "--venue", venue, "--from-poi", str(a), "--to-poi", str(b)]),
    ]
    results = []
    for name, args in commands:
        code, hung, elapsed, err = run_one(velm, args, timeout, memory_mb, case_dir)
        results.append({"command": name, "args": args, "code": code, "hung": hung, "seconds": elapsed,
                        "crashed": not hung and (code < 0 or code in (ASAN_EXIT, UBSAN_EXIT) or code > 2),
                        "stderr": err[-4000:]})
    bad = [r for r in results if r["crashed"] or r["hung"]]
    if bad:
        with open(os.path.join(case_dir, "report.json"), "w") as f:
            json.dump({"mutations": m.notes, "results": bad}, f, indent=1)
    else:
        shutil.rmtree(case_dir, ignore_errors=True)
    return index, m.notes, results


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--velm", required=True, help="the velm binary (the sanitizer build)")
    ap.add_argument("--venue", required=True, help="the venue document to mutate")
    ap.add_argument("--n", type=int, default=20, help="how many mutants")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="index of the first mutant")
    ap.add_argument("--work", default="build/campaign", help="where mutants that fail are kept")
    ap.add_argument("--timeout", type=float, default=120.0, help="seconds per command")
    ap.add_argument("--memory-mb", type=int, default=3072, help="memory cap per command")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    opts = ap.parse_args()

    with open(opts.venue, "r", encoding="utf-8") as f:
        original = f.read()
    base = json.loads(original)
    paths = [p for p, _ in containers(base)]
    pois = [p["id"] for p in base.get("pois", []) if isinstance(p, dict) and isinstance(p.get("id"), int)]
    if len(pois) < 2:
        sys.exit("the venue needs two POIs")
    work = os.path.abspath(opts.work)
    opts.velm = os.path.abspath(opts.velm)
    os.makedirs(work, exist_ok=True)

    started = time.monotonic()
    totals = {}
    bad_cases = []
    worst = (0.0, None)
    with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        futures = [pool.submit(campaign_case, i, opts.seed, original, paths, pois, opts.velm, work, opts.timeout,
                               opts.memory_mb) for i in range(opts.first, opts.first + opts.n)]
        for future in concurrent.futures.as_completed(futures):
            index, notes, results = future.result()
            for r in results:
                t = totals.setdefault(r["command"], {"runs": 0, "crashes": 0, "hangs": 0, "exit": {}})
                t["runs"] += 1
                t["crashes"] += 1 if r["crashed"] else 0
                t["hangs"] += 1 if r["hung"] else 0
                t["exit"][r["code"]] = t["exit"].get(r["code"], 0) + 1
                if r["seconds"] > worst[0]:
                    worst = (r["seconds"], "m%04d %s" % (index, r["command"]))
                if r["crashed"] or r["hung"]:
                    bad_cases.append((index, r["command"], "hang" if r["hung"] else "exit %d" % r["code"], notes))
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    print("mutation campaign: %d mutants (seed %d, from %d), %.0f s with %d jobs" %
          (opts.n, opts.seed, opts.first, time.monotonic() - started, opts.jobs))
    for name in ["venue info --load", "venue check", "route", "navigate"]:
        t = totals.get(name, {"runs": 0, "crashes": 0, "hangs": 0, "exit": {}})
        exits = ", ".join("exit %s: %d" % (k, v) for k, v in sorted(t["exit"].items(), key=lambda kv: str(kv[0])))
        print("  %-18s %5d runs, %d crashes, %d hangs (%s)" % (name, t["runs"], t["crashes"], t["hangs"], exits))
    print("  slowest run: %.1f s (%s); peak memory of any run: %.0f MB" % (worst[0], worst[1], peak))
    for index, command, what, notes in sorted(bad_cases):
        print("  m%04d %s: %s after %s" % (index, command, what, "; ".join(notes)))
    if bad_cases:
        print("  kept in %s" % work)
    return 1 if bad_cases else 0


if __name__ == "__main__":
    sys.exit(main())
