#!/usr/bin/env python3
"""Copies of a DLL that differ from it in one part of what its load costs, for
the load rows of scripts/bench.sh (tests/bench/load_host.cpp):

  NAME-aligned.dll  every section's data at a page offset in the file (file
                    alignment 4096): Wine maps such a section from the file
                    instead of reading it into fresh memory at every load
  NAME-noentry.dll  no entry point: the loader calls nothing in it

    load_variants.py OUT_DIR DLL...

Both are for timing loads only: nothing in them is called.
"""
import os
import struct
import sys

PAGE = 0x1000
CERTIFICATE, DEBUG = 4, 6


def headers(data):
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    (count,) = struct.unpack_from("<H", data, pe + 6)
    (optional_size,) = struct.unpack_from("<H", data, pe + 20)
    opt = pe + 24
    (magic,) = struct.unpack_from("<H", data, opt)
    dirs = opt + (96 if magic == 0x10B else 112)
    return opt, dirs, opt + optional_size, count


def page_aligned(data):
    opt, dirs, table, count = headers(data)
    for d in (CERTIFICATE, DEBUG):
        if struct.unpack_from("<II", data, dirs + 8 * d) != (0, 0):
            sys.exit("load_variants.py: data directory %d holds file offsets: not rewritten" % d)
    (header_size,) = struct.unpack_from("<I", data, opt + 60)
    out = bytearray(data[:header_size].ljust(PAGE, b"\0"))
    for i in range(count):
        at = table + 40 * i
        raw_size, raw_at = struct.unpack_from("<II", data, at + 16)
        if raw_size == 0:
            continue
        new_size = -(-raw_size // PAGE) * PAGE
        struct.pack_into("<II", out, at + 16, new_size, len(out))
        out += data[raw_at:raw_at + raw_size].ljust(new_size, b"\0")
    struct.pack_into("<I", out, opt + 36, PAGE)  # FileAlignment
    struct.pack_into("<I", out, opt + 60, PAGE)  # SizeOfHeaders
    return bytes(out)


def without_entry(data):
    opt, _, _, _ = headers(data)
    out = bytearray(data)
    struct.pack_into("<I", out, opt + 16, 0)  # AddressOfEntryPoint
    return bytes(out)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for path in sys.argv[2:]:
        data = open(path, "rb").read()
        stem = os.path.splitext(os.path.basename(path))[0]
        for suffix, make in (("aligned", page_aligned), ("noentry", without_entry)):
            with open(os.path.join(out_dir, "%s-%s.dll" % (stem, suffix)), "wb") as f:
                f.write(make(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
