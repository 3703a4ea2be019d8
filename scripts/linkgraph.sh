#!/usr/bin/env bash
# Prints the cycles of the targets' link graph, as CMake sees it (every
# target_link_libraries edge, INTERFACE libraries included). None is
# expected: the script exits 1 when it finds one.
# Usage: scripts/linkgraph.sh [build folder]   (default: build, configured)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${1:-build}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

cmake -S . -B "$BUILD_DIR" --graphviz="$OUT/links.dot" >/dev/null

python3 - "$OUT/links.dot" <<'PY'
import re
import sys

names, edges = {}, {}
with open(sys.argv[1]) as dot:
    for line in dot:
        node = re.match(r'\s*"(\w+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
        if node:
            names[node.group(1)] = node.group(2)
            continue
        edge = re.match(r'\s*"(\w+)"\s*->\s*"(\w+)"', line)
        if edge:
            edges.setdefault(edge.group(1), set()).add(edge.group(2))

# Strongly connected components (Tarjan, without recursion): a component of
# more than one target, or a target that links itself, is a cycle.
index, low, on_stack, stack, cycles = {}, {}, set(), [], []
for root in names:
    if root in index:
        continue
    work = [(root, iter(sorted(edges.get(root, ()))))]
    index[root] = low[root] = len(index)
    stack.append(root)
    on_stack.add(root)
    while work:
        node, children = work[-1]
        child = next(children, None)
        if child is not None:
            if child not in index:
                index[child] = low[child] = len(index)
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(sorted(edges.get(child, ())))))
            elif child in on_stack:
                low[node] = min(low[node], index[child])
            continue
        work.pop()
        if work:
            low[work[-1][0]] = min(low[work[-1][0]], low[node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1 or node in edges.get(node, ()):
                cycles.append(sorted(names[m] for m in component))

edge_count = sum(len(targets) for targets in edges.values())
print(f"{len(names)} targets, {edge_count} link edges")
for cycle in cycles:
    print("cycle: " + " <-> ".join(cycle))
if cycles:
    sys.exit(1)
print("no cycle")
PY
