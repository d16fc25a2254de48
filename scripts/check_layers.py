#!/usr/bin/env python3
"""Checks the shape of the source tree: no #include points up a layer, and no two units
(a header with its source file) include each other, directly or round a ring.

    check_layers.py SOURCE_DIR          exit 0 clean, 1 with every finding listed

The layers and what each library may include are the table LIBRARIES below (README's
"Layout" says the same in words); CMakeLists.txt links each library to the same ones.
An include that the table does not allow, or a cycle between units, fails unless ALLOWED
lists it with its reason.
"""
import os
import re
import sys

# Each library: its folder (longest folder wins), and the libraries it may include besides
# itself. Lowest layer first. What a library may include, it may include of theirs too.
LIBRARIES = [
    ("platform_os",       "platform/os",        []),
    ("platform_text",     "platform/text",      ["platform_os"]),
    ("platform_vcl",      "platform/vcl",       ["platform_text"]),
    ("platform_report",   "platform/report",    ["platform_vcl"]),
    ("platform_data",     "platform/data",      ["platform_os"]),
    # The framework's headless data side: connections, broker, server list, cores, users.
    ("framework_data",    "framework/data",     ["platform_data", "platform_text"]),
    # The visual framework; it starts the data side's server-list step with the first window.
    ("framework",         "framework",          ["platform_report", "platform_data",
                                                 "framework_data"]),
    # The data side's widget parts sit over the visual framework.
    ("framework_data_gui",      "framework/data/gui",      ["framework"]),
    ("framework_data_controls", "framework/data/controls", ["framework"]),
    ("app_core",          "app/core",           ["platform_text"]),
    ("reports",           "reports",            ["app_core", "platform_report"]),
    ("app",               "app/gui",            ["reports", "framework"]),
    ("app_cli",           "app/cli",            ["app_core"]),
    ("app_cli_pdf",       "app/cli_pdf",        ["app_cli", "reports"]),
    ("app_programs",      "app/rpt1106",        ["app"]),
    ("app_programs",      "app/rpt1106-cli",    ["app_cli"]),
    ("app_programs",      "app/rpt1106-cli-pdf", ["app_cli_pdf"]),
    ("register",          "register",           ["app_core", "framework_data"]),
    ("register_cli",      "register/cli",       ["register", "app_cli"]),
    ("register_gui",      "register/gui",       ["register", "reports",
                                                 "framework_data_controls",
                                                 "framework_data_gui"]),
    ("register_programs", "register/rpt1106-cli-register", ["register_cli"]),
    ("register_programs", "register/rpt1106-register",     ["register_gui"]),
    ("tests",             "tests",              ["*"]),
    ("bench",             "bench",              ["*"]),
]

# Findings left as they are, each with why. Upward includes: (including file, included file).
# Cycles: the sorted units of the ring.
ALLOWED = {
    ("app/rpt1106-cli/main.cpp", "register/cli/RegisterCommandTable.h"):
        "rpt1106-cli is the one front program for the file and the register commands: it takes "
        "only the register commands' names and help texts (constants, nothing linked) so that it "
        "answers --help and hands the command over without loading the database libraries",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp")


def library_of(path):
    best = None
    for name, folder, _ in LIBRARIES:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best[1]):
                best = (name, folder)
    return best[0] if best else None


def allowed_closure():
    direct = {}
    for name, _, uses in LIBRARIES:
        direct.setdefault(name, set()).update(uses)
    closure = {}
    for name in direct:
        seen, todo = {name}, list(direct[name])
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(direct.get(n, ()))
        closure[name] = seen
    return closure


def scan(root):
    """Every source file under a library folder, with the project files it includes."""
    files = {}
    for top in sorted({f.split("/")[0] for _, f, _ in LIBRARIES}):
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
            if here in files:
                targets.append(here)
            elif inc in files:
                targets.append(inc)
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
        for t in targets:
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


def main(root):
    graph = scan(root)
    closure = allowed_closure()
    problems, used = [], set()
    for src in sorted(graph):
        lib = library_of(src)
        may = closure.get(lib, set())
        for target in graph[src]:
            tlib = library_of(target)
            if "*" in may or tlib in may:
                continue
            key = (src, target)
            if key in ALLOWED:
                used.add(key)
                continue
            problems.append(f"{src} ({lib}) includes {target} ({tlib}), which it may not")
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
