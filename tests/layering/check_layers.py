#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a higher layer.

A layer may include its own headers and those of the layers below it. The few
calls upward that the design needs go through named seams: a lower layer owns
a small hook header that the higher layer installs into, so including that
header is never upward. The desktop host sits beside the core (it may use all
of it, nothing in the core may use it). Usage: check_layers.py SRC_DIR
"""
import os
import re
import sys

# Bottom up: the one place the layer order is written.
LAYERS = ["platform", "host", "util", "data", "routing", "positioning", "engine",
          "sim", "mapview", "ar", "app", "jni"]
# The desktop host may include every layer up to and including this one.
DESKTOP_SEES_UP_TO = "app"

# Headers any layer may include: hooks a higher layer installs.
SEAM_HEADERS = {
    "engine/MapViewSeam.h",   # the map view tells the engine its overview flag and running scene
    "routing/StepFreeSeam.h",  # the engine tells the routing graph its step-free flag
}
# (including file, header): the store builds and owns the routing graph (one library).
SEAM_INCLUDES = {
    ("data/DataManager.cpp", "routing/VertexMap.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative):
    """The layer of a path relative to src/, or None for a relative include."""
    if relative.startswith("host/desktop/"):
        return "desktop"
    head = relative.split("/", 1)[0]
    return head if head in LAYERS else None


def rank(layer):
    if layer == "desktop":
        return len(LAYERS)
    return LAYERS.index(layer)


def allowed(source_layer, header_layer):
    if source_layer == "desktop":
        return header_layer == "desktop" or rank(header_layer) <= rank(DESKTOP_SEES_UP_TO)
    if header_layer == "desktop":
        return False
    return rank(header_layer) <= rank(source_layer)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "src"
    failures = []
    checked = 0
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            source_layer = layer_of(relative)
            if source_layer is None:
                failures.append(f"{relative}: not inside a known layer ({', '.join(LAYERS)})")
                continue
            checked += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    header_layer = layer_of(header)
                    if header_layer is None or allowed(source_layer, header_layer):
                        continue
                    if header in SEAM_HEADERS or (relative, header) in SEAM_INCLUDES:
                        continue
                    failures.append(f"{relative}:{number}: {source_layer} includes \"{header}\" "
                                    f"of the higher layer {header_layer}")
    for failure in failures:
        print(failure)
    if not checked:
        print(f"no sources found under {src}")
        return 1
    if failures:
        print(f"{len(failures)} include(s) break the layer order: " + " < ".join(LAYERS))
        return 1
    print(f"{checked} files keep the layer order: " + " < ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
