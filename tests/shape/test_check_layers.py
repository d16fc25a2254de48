#!/usr/bin/env python3
"""The layer check on a small tree of its own: each case writes one file (or one table) into a
clean fixture and expects the finding it must give, or none."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import check_layers  # noqa: E402

TABLE = """
rpt_layer(low    low)
rpt_layer(mid    mid   PUBLIC low)
rpt_layer(side   side  PRIVATE low)
rpt_layer(top    top   PRIVATE mid side HEADER top/inner/Only.h)
rpt_layer(inner  top/inner)
"""
FILES = {
    "low/Low.h": "",
    "mid/Mid.h": '#include "low/Low.h"\n',
    "side/Side.h": "",
    "side/Side.cpp": '#include "side/Side.h"\n#include "low/Low.h"\n',
    "top/Top.cpp": '#include "mid/Mid.h"\n#include "side/Side.h"\n#include "top/inner/Only.h"\n',
    "top/inner/Only.h": "",
    "top/inner/Other.h": "",
}

# name | files written over the fixture | a piece of the one finding expected ("" for none)
CASES = [
    ("clean", {}, ""),
    ("upward", {"low/Up.cpp": '#include "mid/Mid.h"\n'},
     "low/Up.cpp (low) includes mid/Mid.h (mid), which it may not"),
    ("shown by a public use", {"top/More.cpp": '#include "low/Low.h"\n'}, ""),
    ("unit inside the folder", {"top/Far.cpp": '#include "top/inner/Other.h"\n'},
     "top/Far.cpp (top) includes top/inner/Other.h (inner), which it may not"),
    ("header needs a private use", {"side/Side.h": '#include "low/Low.h"\n'},
     "side/Side.h (side) includes low/Low.h, but side does not show low"),
    ("relative include", {"top/Rel.cpp": '#include "../mid/Mid.h"\n'}, "relative to itself"),
    ("public use no header needs",
     {"cmake/Layers.cmake": TABLE.replace("side  PRIVATE low", "side  PUBLIC low")},
     "side uses low PUBLIC, but no header of it needs"),
    ("use nothing includes",
     {"cmake/Layers.cmake": TABLE.replace("PRIVATE mid side", "PRIVATE mid side spare")
      + "rpt_layer(spare  spare)\n", "spare/Spare.h": ""},
     "top uses spare, but includes nothing it shows"),
    ("ring", {"low/Ring.h": '#include "low/Ring2.h"\n', "low/Ring2.h": '#include "low/Ring.h"\n'},
     "include cycle: low/Ring <-> low/Ring2"),
]


def findings(tree):
    layers = check_layers.Layers(check_layers.read_table(tree))
    graph = check_layers.scan(tree, layers)
    problems, reached = check_layers.include_findings(graph, layers)
    problems += check_layers.table_findings(layers, reached)
    problems += ["include cycle: " + " <-> ".join(r) for r in check_layers.cycles(graph)]
    return problems


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for name, changed, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tree:
                files = dict(FILES, **{"cmake/Layers.cmake": TABLE})
                files.update(changed)
                for rel, body in files.items():
                    os.makedirs(os.path.join(tree, os.path.dirname(rel)), exist_ok=True)
                    with open(os.path.join(tree, rel), "w", encoding="utf-8") as f:
                        f.write(body)
                got = findings(tree)
                if expected:
                    self.assertEqual(len(got), 1, got)
                    self.assertIn(expected, got[0])
                else:
                    self.assertEqual(got, [])


if __name__ == "__main__":
    unittest.main()
