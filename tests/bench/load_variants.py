#!/usr/bin/env python3
"""Copies of a DLL that differ from it in one part of what its load costs, for
the load rows of scripts/bench.sh (tests/bench/load_host.cpp):

  NAME-aligned.dll  every section's data at a page offset in the file (file
                    alignment 4096): Wine maps such a section from the file
                    instead of reading it into fresh memory at every load
  NAME-noentry.dll  no entry point: the loader calls nothing in it

and, for the counts of tests/bench/load_counts.cpp:

  NAME-trimmed.dll          without the tables a one-export floor has none
                            of (exception, resource and relocation tables)
                            and the sections that hold them
  NAME-trimmed-aligned.dll  that copy page-aligned as well: the steps from
                            the library to it, to floor-imports.dll (the
                            floor with the library's imports) and to the
                            floor add up to the library's excess
  NAME-writable-imports.dll its import address table in a writable section:
                            bound without the loader lifting a read-only
                            table's protection and putting it back

    load_variants.py OUT_DIR DLL...

All are for timing loads only: nothing in them is called.
"""
import os
import struct
import sys

PAGE = 0x1000
EXCEPTION, RESOURCE, CERTIFICATE, BASE_RELOCATION, DEBUG, IAT = 3, 2, 4, 5, 6, 12
WRITABLE = 0x80000000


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


def sections(data):
    _, _, table, count = headers(data)
    for i in range(count):
        at = table + 40 * i
        virtual_size, virtual_at = struct.unpack_from("<II", data, at + 8)
        yield at, virtual_at, max(virtual_size, struct.unpack_from("<I", data, at + 16)[0])


def writable_imports(data):
    _, dirs, _, _ = headers(data)
    (iat,) = struct.unpack_from("<I", data, dirs + 8 * IAT)
    out = bytearray(data)
    for at, start, size in sections(data):
        if start <= iat < start + size:
            (flags,) = struct.unpack_from("<I", out, at + 36)
            struct.pack_into("<I", out, at + 36, flags | WRITABLE)
            return bytes(out)
    sys.exit("load_variants.py: no section holds the import address table")


def without_floorless_tables(data):
    """The exception, resource and relocation tables cleared from the header
    and their sections dropped. Those must be the image's last sections, as
    lld lays them out: a table in a section the image keeps is refused, and a
    trailing section is dropped whole once it holds one of them."""
    opt, dirs, _, count = headers(data)
    out = bytearray(data)
    ranges = []
    for d in (EXCEPTION, RESOURCE, BASE_RELOCATION):
        at, size = struct.unpack_from("<II", data, dirs + 8 * d)
        if size:
            ranges.append((at, at + size))
        struct.pack_into("<II", out, dirs + 8 * d, 0, 0)
    listed = list(sections(data))
    keep = count
    while keep > 0 and any(lo >= listed[keep - 1][1] and hi <= listed[keep - 1][1] + listed[keep - 1][2]
                           for lo, hi in ranges):
        keep -= 1
    dropped = listed[keep:]
    for lo, hi in ranges:
        if not any(start <= lo and hi <= start + size for _, start, size in dropped):
            sys.exit("load_variants.py: a table to drop shares a section the image keeps")
    at, start, size = listed[keep - 1]
    struct.pack_into("<H", out, opt - 18, keep)  # NumberOfSections
    struct.pack_into("<I", out, opt + 56, -(-(start + size) // PAGE) * PAGE)  # SizeOfImage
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
        trimmed = without_floorless_tables(data)
        copies = (("aligned", page_aligned), ("noentry", without_entry), ("trimmed", lambda d: trimmed),
                  ("trimmed-aligned", lambda d: page_aligned(trimmed)), ("writable-imports", writable_imports))
        for suffix, make in copies:
            with open(os.path.join(out_dir, "%s-%s.dll" % (stem, suffix)), "wb") as f:
                f.write(make(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
