#!/usr/bin/env python3
"""The source of floor-imports.dll: the floor library (floor.c) importing every
function Rovendal.dll imports, from the same system libraries, instead of one
from each. Against the floor it is what binding the library's imports costs;
read from the built library (by the PE checks' reader), so it follows every
import added or dropped.

    floor_imports.py DLL OUT.c
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pe"))
from check_pe import PE  # noqa: E402


def main():
    imports = PE(sys.argv[1]).imports()
    found = [(dll, function) for dll, functions in imports.items() for function in functions]
    for dll, function in found:
        if function.startswith("#"):
            sys.exit("floor_imports.py: %s imports by ordinal" % dll)
    with open(sys.argv[2], "w") as out:
        out.write("/* Made by tests/bench/floor_imports.py from %s's import table. */\n" % os.path.basename(sys.argv[1]))
        out.write("#define FLOOR_IMPORTS \\\n")
        out.write("".join("    FLOOR_IMPORT(%s) /* %s */ \\\n" % (function, dll) for dll, function in found))
        out.write("\n#include \"floor.c\"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
