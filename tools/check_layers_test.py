#!/usr/bin/env python3
"""The layer check on small made-up trees: what it lets through and what it names."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

TABLE = """\
engine/core:
engine/io: engine/core
core: engine/io
<SDL.h>: engine/io
"""

TREE = {
    "engine/core/a.h": "#pragma once\n#include <vector>\n",
    "engine/io/b.h": '#pragma once\n#include "engine/core/a.h"\n',
    "core/c.h": "#pragma once\n",
    "core/c.cpp": '#include "c.h"\n#include "engine/io/b.h"\n#include "nlohmann/json.hpp"\n',
    # A build folder's generated files are not the project's.
    "build/CMakeCache.txt": "",
    "build/gen/x.h": '#include "engine/io/b.h"\n',
}

UPWARD = {"engine/core/bad.h": '#pragma once\n#include "engine/io/b.h"\n'}

# (what, extra files, extra table lines put first, exit code, text the output must hold)
CASES = [
    ("a clean tree passes", {}, "", 0, ""),
    ("what a used folder uses may be included", {"core/d.cpp": '#include "engine/core/a.h"\n'},
     "", 0, ""),
    ("an include of a higher layer fails", UPWARD, "", 1, "engine/core/bad.h:2: engine/core"),
    ("an exception lets it through", UPWARD, "allow engine/core/bad.h -> engine/io/b.h\n", 0, ""),
    ("an exception that matches nothing is only noted", {},
     "allow engine/core/a.h -> engine/io/b.h\n", 0, "matches no include"),
    ("a library's header outside its owners fails", {"core/e.cpp": "#include <SDL.h>\n"}, "", 1,
     "core/e.cpp:1: core may not include <SDL.h>"),
    ("a header kept to its folder fails elsewhere", {"core/g.cpp": '#include "engine/io/b.h"\n'},
     '"engine/io/b.h": engine/io\n', 1, 'core/g.cpp:1: core may not include "engine/io/b.h"'),
    ("a folder with no rank fails", {"ui/f.cpp": '#include "core/c.h"\n'}, "", 1, "ui/f.cpp:1:"),
    ("a rank looser than its library's links fails",
     {"engine/CMakeLists.txt": "tolvane_module(engine_core core)\ntolvane_module(engine_io io)\n"},
     "", 1, "engine/io may use engine/core, but its library does not link it"),
    ("a rank naming a later one is refused", {}, "engine/gfx: core\n", 2, "not ranked above"),
]


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for what, files, table_head, code, text in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                for rel, content in {**TREE, **files, "tools/check_layers.txt":
                                     table_head + TABLE}.items():
                    os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                    with open(os.path.join(root, rel), "w") as f:
                        f.write(content)
                run = subprocess.run([sys.executable, SCRIPT, "--root", root],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                self.assertIn(text, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
