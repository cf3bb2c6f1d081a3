#!/usr/bin/env python3
"""What a setup author takes from a build must carry the data file's
placeholders, never the Wine tests' own sites: fails when a file holds a
loopback address (127.x.x.x, localhost, [::1]) in 8-bit or UTF-16 text.

    check_placeholder_data.py FILE...

One line per file, "ok" or "FAIL FILE: ...", exit code 1 on any FAIL.
"""
import os
import re
import sys

LOOPBACK = re.compile(rb"127\.\d{1,3}\.\d{1,3}\.\d{1,3}|localhost|\[::1\]", re.I)


def loopback_texts(data):
    found = [m.group().decode("ascii") for m in LOOPBACK.finditer(data)]
    # UTF-16LE: every other byte, from either start.
    for start in (0, 1):
        half = data[start::2]
        zeros = data[start + 1::2]
        for m in LOOPBACK.finditer(half):
            if all(b == 0 for b in zeros[m.start():m.end()]):
                found.append(m.group().decode("ascii") + " (UTF-16)")
    return sorted(set(found))


def main(paths):
    if not paths:
        print(__doc__.strip().splitlines()[4].strip())
        return 2
    failed = 0
    for path in paths:
        with open(path, "rb") as f:
            found = loopback_texts(f.read())
        name = os.path.basename(path)
        if found:
            failed += 1
            print("FAIL %s: holds a loopback address: %s" % (path, ", ".join(found)))
        else:
            print("ok %s: no loopback address" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
