#!/usr/bin/python3
# Writes src/core/color_map_tables.cpp, the colour maps' published tables, from the copies
# Debian's python3-matplotlib installs (matplotlib/_cm_listed.py and matplotlib/_cm.py):
#   scripts/setup.sh python3-matplotlib
#   /usr/bin/python3 scripts/make-color-maps.py > src/core/color_map_tables.cpp
import ast
import pathlib

import matplotlib

folder = pathlib.Path(matplotlib.__file__).parent


def table(module, name):
    """The literal assigned to `name` in one of matplotlib's modules, read without running it."""
    tree = ast.parse((folder / module).read_text())
    for node in tree.body:
        if isinstance(node, ast.Assign) and getattr(node.targets[0], "id", None) == name:
            return ast.literal_eval(node.value)
    raise SystemExit(f"{name} not found in {module}")


def listed(name):
    return table("_cm_listed.py", f"_{name}_data")


def coolwarm():
    data = table("_cm.py", "_coolwarm_data")
    return [[data[c][k][1] for c in ("red", "green", "blue")] for k in range(len(data["red"]))]


maps = [
    ("viridis", listed("viridis"),
     "viridis by Stefan van der Walt and Nathaniel Smith (2015), the 256 entries of the BIDS colormap "
     "repository's table as matplotlib ships it (_cm_listed.py)"),
    ("cividis", listed("cividis"),
     "cividis by Jamie Nunez, Christopher Anderton and Ryan Renslow, PLOS ONE 13(7) e0199239 (2018), "
     "the 256 entries of its table as matplotlib ships it (_cm_listed.py)"),
    ("inferno", listed("inferno"),
     "inferno by Stefan van der Walt and Nathaniel Smith (2015), the 256 entries of the BIDS colormap "
     "repository's table as matplotlib ships it (_cm_listed.py)"),
    ("coolwarm", coolwarm(),
     "Kenneth Moreland's cool to warm diverging map, \"Diverging Color Maps for Scientific Visualization\" "
     "(ISVC 2009), the 33 entries of CoolWarmFloat33.csv as matplotlib ships them (_cm.py)"),
    ("grey", [[0.0, 0.0, 0.0], [1.0, 1.0, 1.0]], "black to white, linear in each channel"),
]

print("// The colour maps' tables, written by scripts/make-color-maps.py: do not edit by hand.")
print('#include "core/color_maps.h"\n')
for name, entries, source in maps:
    print(f"// {source}")
    print(f"static const float {name.upper()}_ENTRIES[][3] = {{")
    for r, g, b in entries:
        print(f"    {{{r:.6f}f, {g:.6f}f, {b:.6f}f}},")
    print("};\n")
print("const ColorMap colorMaps[COLOR_MAP_COUNT] = {")
for name, entries, source in maps:
    print(f'    {{"{name}", {len(entries)}, {name.upper()}_ENTRIES}},')
print("};")
