#!/usr/bin/env python3
"""Checks the shape of the source tree against the layer table cmake/Layers.cmake, the one the
build gives each target its include path from: no #include points where its unit may not look,
a header shows only what its unit shows its users (PUBLIC), the table names no use that nothing
includes, and no two units (a header with its source file) include each other, directly or
round a ring.

    check_layers.py SOURCE_DIR          exit 0 clean, 1 with every finding listed

The compiler stops an include written from the root that points elsewhere; this check also
sees relative includes (which the compiler resolves beside the file, past the include path),
a header that would break its users, and the rings. A cycle between units fails unless ALLOWED
lists it with its reason.
"""
import os
import re
import sys

TABLE = "cmake/Layers.cmake"
ROW = re.compile(r"^\s*rpt_layer\(([^)]*)\)", re.M)
KEYWORDS = ("PUBLIC", "PRIVATE", "HEADER")


def read_table(root):
    """The rows of the layer table: (unit, folder, public uses, private uses, headers, any)."""
    with open(os.path.join(root, TABLE), encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    rows = []
    for body in ROW.findall(text):
        words = body.split()
        lists = {k: [] for k in KEYWORDS}
        key, any_ = None, False
        for w in words[2:]:
            if w in KEYWORDS:
                key = w
            elif w == "ANY":
                any_ = True
            elif key is None:
                raise SystemExit(f"{TABLE}: {words[0]}: {w} before PUBLIC, PRIVATE or HEADER")
            else:
                lists[key].append(w)
        rows.append((words[0], words[1], lists["PUBLIC"], lists["PRIVATE"], lists["HEADER"],
                     any_))
    return rows



# Rings of units left as they are, each with why: the sorted units of the ring.
ALLOWED = {
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp")


class Layers:
    """The table, with what each unit sees and what it shows."""

    def __init__(self, rows):
        self.folders = [(name, folder) for name, folder, *_ in rows]
        self.public = {name: pub for name, _, pub, _, _, _ in rows}
        self.uses = {name: pub + priv for name, _, pub, priv, _, _ in rows}
        self.headers = {name: set(h) for name, _, _, _, h, _ in rows}
        self.any = {name for name, *_, any_ in rows if any_}
        for name, uses in self.uses.items():
            for u in uses:
                if u not in self.public:
                    raise SystemExit(f"{TABLE}: {name} uses {u}, which is no unit of the table")

    def unit_of(self, path):
        best = None
        for name, folder in self.folders:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best[1]):
                    best = (name, folder)
        return best[0] if best else None

    def shown(self, name):
        """A unit and what it shows its users: its PUBLIC uses and theirs in turn."""
        seen, todo = set(), [name]
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(self.public.get(n, ()))
        return seen

    def seen(self, name):
        """What a unit's own sources see: itself, its uses and what those show."""
        out = {name}
        for u in self.uses.get(name, ()):
            out |= self.shown(u)
        return out


def scan(root, layers):
    """Every source file under a unit's folder, with the project files it includes, each as
    (file, written from the root)."""
    files = {}
    for top in sorted({f.split("/")[0] for _, f in layers.folders}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d != "data" or top != "tests")
            for fn in sorted(filenames):
                if fn.endswith(SOURCES):
                    full = os.path.join(dirpath, fn)
                    files[os.path.relpath(full, root)] = full
    graph = {}
    for rel, full in files.items():
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        targets = []
        for inc in INCLUDE.findall(text):
            here = os.path.normpath(os.path.join(os.path.dirname(rel), inc))
            if "/" in inc and inc in files:
                targets.append((inc, True))
            elif here in files:
                targets.append((here, False))
            elif inc in files:
                targets.append((inc, True))
            # Anything else is generated (moc, rcc) or a test's own include folder.
        graph[rel] = targets
    return graph


def unit_of(path):
    return os.path.splitext(path)[0]


def cycles(graph):
    """The rings of units (strongly connected, more than one unit), each sorted."""
    units = {}
    for src, targets in graph.items():
        u = unit_of(src)
        units.setdefault(u, set())
        for t, _ in targets:
            if unit_of(t) != u:
                units[u].add(unit_of(t))
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        # Iterative Tarjan: the include graph is deep enough to matter for recursion.
        work = [(v, iter(sorted(units.get(v, ()))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(units.get(w, ())))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                ring = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    ring.append(w)
                    if w == node:
                        break
                if len(ring) > 1:
                    found.append(tuple(sorted(ring)))

    for u in sorted(units):
        if u not in index:
            visit(u)
    return sorted(found)


def include_findings(graph, layers):
    """Includes that point where their unit may not look, or that its users could not follow."""
    problems, reached = [], {}
    for src in sorted(graph):
        lib = layers.unit_of(src)
        if lib is None or lib in layers.any:
            continue
        seen, shown = layers.seen(lib), layers.shown(lib)
        for target, from_root in graph[src]:
            tlib = layers.unit_of(target)
            if not from_root:
                problems.append(f"{src} includes {target} relative to itself: write it from the "
                                f"root, so that the include path decides")
            if tlib == lib:
                continue
            reached.setdefault(lib, []).append((src, tlib))
            if target in layers.headers.get(lib, ()):
                continue
            if tlib not in seen:
                problems.append(f"{src} ({lib}) includes {target} ({tlib}), which it may not")
            elif src.endswith((".h", ".hpp")) and tlib not in shown:
                problems.append(f"{src} ({lib}) includes {target}, but {lib} does not show "
                                f"{tlib} to its users, who could not compile the header: make "
                                f"the use that brings it PUBLIC")
    return problems, reached


def table_findings(layers, reached):
    """Uses the table names that nothing needs: each use is reached by an include, each PUBLIC
    one by a header's."""
    problems = []
    for lib, uses in sorted(layers.uses.items()):
        if lib in layers.any:
            continue
        hits = reached.get(lib, [])
        for u in uses:
            covered = layers.shown(u)
            if not any(t in covered for _, t in hits):
                problems.append(f"{TABLE}: {lib} uses {u}, but includes nothing it shows")
            elif u in layers.public[lib] and not any(
                    t in covered for s, t in hits if s.endswith((".h", ".hpp"))):
                problems.append(f"{TABLE}: {lib} uses {u} PUBLIC, but no header of it needs "
                                f"that (make it PRIVATE)")
    return problems


README_ROW = re.compile(r"^\| `([\w-]+)` \(`[^`]+`\) \| ([^|]*) \| ([^|]*) \|$", re.M)


def readme_findings(root, layers):
    """README's Layout table says what the layer table says, row by row of a library."""
    path = os.path.join(root, "README.md")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text[text.find("\n## Layout\n"):]
    text = text[:text.find("\n## ", 1)]
    problems = []
    for name, pub, priv in README_ROW.findall(text):
        if name not in layers.public:
            problems.append(f"README.md: {name} is no unit of {TABLE}")
            continue
        said = (re.findall(r"`([\w-]+)`", pub), re.findall(r"`([\w-]+)`", priv))
        table = (layers.public[name], layers.uses[name][len(layers.public[name]):])
        if said != table:
            problems.append(f"README.md: {name} shows {said[0]} and uses {said[1]}, "
                            f"but {TABLE} says {table[0]} and {table[1]}")
    return problems


def main(root):
    layers = Layers(read_table(root))
    graph = scan(root, layers)
    problems, reached = include_findings(graph, layers)
    problems += table_findings(layers, reached)
    problems += readme_findings(root, layers)
    used = set()
    for ring in cycles(graph):
        if ring in ALLOWED:
            used.add(ring)
            continue
        problems.append("include cycle: " + " <-> ".join(ring))
    for key in sorted(set(ALLOWED) - used, key=str):
        problems.append(f"allowed but no longer found (take it out of ALLOWED): {key}")
    for p in problems:
        print(p)
    print(f"{len(graph)} files, {sum(map(len, graph.values()))} project includes, "
          f"{len(problems)} findings")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
