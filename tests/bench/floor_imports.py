#!/usr/bin/env python3
"""The source of floor-imports.dll: the floor library (floor.c) importing every
function Rovendal.dll imports, from the same system libraries, instead of one
from each. Against the floor it is what binding the library's imports costs;
read from the built library, so it follows every import added or dropped.

    floor_imports.py DLL OUT.c
"""
import struct
import sys


def imports(data):
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    (count,) = struct.unpack_from("<H", data, pe + 6)
    (optional_size,) = struct.unpack_from("<H", data, pe + 20)
    opt = pe + 24
    wide = struct.unpack_from("<H", data, opt)[0] == 0x20B
    dirs = opt + (112 if wide else 96)
    table = opt + optional_size
    spans = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(count)]

    def at(rva):
        for size, start, raw_size, raw_at in spans:
            if start <= rva < start + max(size, raw_size):
                return raw_at + rva - start
        sys.exit("floor_imports.py: address 0x%x lies in no section" % rva)

    def text(rva):
        offset = at(rva)
        return data[offset:data.index(b"\0", offset)].decode()

    (directory,) = struct.unpack_from("<I", data, dirs + 8)
    found = []
    while True:
        lookup, _, _, name, first = struct.unpack_from("<IIIII", data, at(directory))
        if name == 0:
            return found
        thunk = at(lookup or first)
        while True:
            (entry,) = struct.unpack_from("<Q" if wide else "<I", data, thunk)
            if entry == 0:
                break
            if entry >> (63 if wide else 31):
                sys.exit("floor_imports.py: %s imports by ordinal" % text(name))
            found.append((text(name), text(entry + 2)))
            thunk += 8 if wide else 4
        directory += 20


def main():
    found = imports(open(sys.argv[1], "rb").read())
    with open(sys.argv[2], "w") as out:
        out.write("/* Made by tests/bench/floor_imports.py from %s's import table. */\n" % sys.argv[1].split("/")[-1])
        out.write("#define FLOOR_IMPORTS \\\n")
        out.write("".join("    FLOOR_IMPORT(%s) /* %s */ \\\n" % (function, dll) for dll, function in found))
        out.write("\n#include \"floor.c\"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
