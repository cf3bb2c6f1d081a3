#!/usr/bin/env python3
"""Checks the build-data file and compiles it into constant tables.

usage: gen_catalogue.py DATA_FILE OUT_DIR [LABEL=VALUE ...]

Writes OUT_DIR/catalogue_data.h and OUT_DIR/catalogue_data.cpp. Any fault in
the data file stops the build with "file:line: reason" on stderr, so a maker
swapping in real data sees at once which line is wrong. LABEL=VALUE arguments
replace single values after the file is read (the Wine test build points the
maker's site at a loopback listener this way); they are checked like the file.
"""
import os
import re
import sys

PRODUCTS = ("PV_L6A PV_L6B PV_L5 PV_L4 PV_L3A PV_L3B PV_L3C PV_L2A PV_L2B PV_L2C "
            "PV_L1A PV_L1B PV_X1 PV_X2 PV_DEMO1 PV_DEMO2 VX_K1 VX_K2 VX2 VX_E1 "
            "VX_E2 VX_E3 VX_E4 VX_E5 MQ_A MQ_B MQ_C HR_HD ZV_FREE").split()
WINDOW_CLASSES = "WC_PRESVIA WC_VANTYX WC_MARQUEL".split()
DISCS = "DISC_W DISC_I DISC_P DISC_S DISC_CW DISC_CQ DISC_CS".split()
SET_RUNS = (14, 12, 12, 12)
SETS = ["SET%02d" % i for i in range(1, sum(SET_RUNS) + 1)]
PROFILES = ["PROFILE%d" % i for i in range(1, 6)]
SITES = ["SITE_MAKER", "SITE_DISTRIBUTOR"]
HOSTS = ["UPDATE_HOST"]

GUID_LABELS = PRODUCTS + WINDOW_CLASSES + DISCS
ALL_LABELS = GUID_LABELS + SETS + PROFILES + SITES + HOSTS

GUID_RE = re.compile(r"^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$")
SET_RE = re.compile(r"^[A-Za-z0-9 ]+$")
HOST_PATTERN = r"[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*"
HOST_RE = re.compile("^%s$" % HOST_PATTERN)
# Scheme, host and an optional port: page paths are appended to it, and an
# address handed to explorer.exe as its one parameter must hold no blank.
SITE_RE = re.compile(r"^https?://%s(:[0-9]{1,5})?$" % HOST_PATTERN)
# Page addresses are the site plus a path of at most 30 characters, built in a
# buffer of 260 characters.
SITE_MAX = 200
FILE_NAME_BAD = re.compile(r'[\\/:*?"<>|\x00-\x1f]')


class DataError(Exception):
    def __init__(self, line, reason):
        super().__init__(reason)
        self.line = line
        self.reason = reason


def check_relative_path(label, value, line):
    """A path below the profile folder: folder names joined by backslashes, never leaving it."""
    if value.startswith(("\\", "/")) or re.match(r"^[A-Za-z]:", value):
        raise DataError(line, "%s: '%s' must be relative to the profile folder (no drive, no leading separator)"
                        % (label, value))
    for part in value.split("\\"):
        if part in (".", ".."):
            raise DataError(line, "%s: '%s' holds a '%s' part; each part is a folder or file name" % (label, value, part))
        if not part or FILE_NAME_BAD.search(part) or part.strip() != part:
            raise DataError(line, "%s: '%s' is not a relative path of plain names joined by backslashes"
                            % (label, value))


def check_value(label, value, line):
    if label in GUID_LABELS:
        if not GUID_RE.match(value):
            raise DataError(line, "%s: '%s' is not a braced GUID of the form {8-4-4-4-12 hex digits}" % (label, value))
    elif label in SETS:
        if not SET_RE.match(value) or value.strip() != value:
            raise DataError(line, "%s: a set name holds only letters, digits and inner blanks, not '%s'" % (label, value))
    elif label in PROFILES:
        check_relative_path(label, value, line)
    elif label in SITES:
        if "://" not in value:
            raise DataError(line, "%s: '%s' has no scheme (such as http://)" % (label, value))
        if value.endswith("/"):
            raise DataError(line, "%s: '%s' ends in a slash; pages append their own path" % (label, value))
        if not value.startswith(("http://", "https://")):
            raise DataError(line, "%s: '%s' must begin with http:// or https://" % (label, value))
        if not SITE_RE.match(value):
            raise DataError(line, "%s: '%s' is not a site address (http://host or https://host, "
                                  "optionally :port, no path)" % (label, value))
        if len(value) > SITE_MAX:
            raise DataError(line, "%s: the address is longer than %d characters" % (label, SITE_MAX))
    elif label in HOSTS:
        if "://" in value or "/" in value:
            raise DataError(line, "%s: '%s' must be a bare host name, without scheme or path" % (label, value))
        if not HOST_RE.match(value):
            raise DataError(line, "%s: '%s' is not a host name" % (label, value))
        if len(value) > 253 or any(len(part) > 63 for part in value.split(".")):
            raise DataError(line, "%s: '%s' is longer than a host name may be (253 characters, "
                                  "63 between dots)" % (label, value))


def parse(path, overrides=()):
    with open(path, encoding="ascii", errors="strict") as f:
        try:
            text = f.read()
        except UnicodeDecodeError as e:
            raise DataError(0, "the file must be plain ASCII text (%s)" % e)
    return parse_text(text, overrides)


def parse_text(text, overrides=()):
    """The checked values of a data file's text, by label."""
    values, lines = {}, {}
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if "=" not in line:
            raise DataError(number, "expected 'LABEL = value'")
        label, value = (part.strip() for part in line.split("=", 1))
        if not label:
            raise DataError(number, "the label is missing")
        if label not in ALL_LABELS:
            raise DataError(number, "unknown label '%s'" % label)
        if label in values:
            raise DataError(number, "label '%s' is repeated (first on line %d)" % (label, lines[label]))
        if not value:
            raise DataError(number, "label '%s' has no value" % label)
        check_value(label, value, number)
        values[label], lines[label] = value, number
    for override in overrides:
        label, _, value = override.partition("=")
        label, value = label.strip(), value.strip()
        if label not in ALL_LABELS:
            raise DataError(0, "override of unknown label '%s'" % label)
        check_value(label, value, 0)
        values[label] = value
    missing = [l for l in ALL_LABELS if l not in values]
    if missing:
        raise DataError(0, "missing label%s: %s" % ("s" if len(missing) > 1 else "", ", ".join(missing)))

    seen = {}
    for label in GUID_LABELS:
        key = values[label].upper()
        if key in seen:
            raise DataError(lines[label], "%s has the same GUID as %s (line %d)" % (label, seen[key], lines[seen[key]]))
        seen[key] = label

    start = 0
    for run, count in enumerate(SET_RUNS, 1):
        names = SETS[start:start + count]
        for a, b in zip(names, names[1:]):
            if values[a].lower() >= values[b].lower():
                raise DataError(lines[b], "set run %d (%s to %s) is not in alphabetical order: '%s' follows '%s'"
                                % (run, names[0], names[-1], values[b], values[a]))
        start += count
    return values


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(values, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    header = ["// Generated from the build-data file by tools/gen_catalogue.py. Do not edit.",
              "#pragma once", "", "namespace cat {", ""]
    header.append("enum Product : unsigned char { %s, kProductCount };" % ", ".join(PRODUCTS))
    header.append("enum WindowClass : unsigned char { %s, kWindowClassCount };" % ", ".join(WINDOW_CLASSES))
    header.append("enum Disc : unsigned char { %s, kDiscCount };" % ", ".join(DISCS))
    header += ["", "const unsigned kVirtualSetCount = %d;" % len(SETS),
               "const unsigned kVirtualSetRuns[] = { %s };" % ", ".join(str(r) for r in SET_RUNS),
               "const unsigned kProfileFileCount = %d;" % len(PROFILES), "",
               "// Labels as the build-data file spells them, for messages and tests.",
               "extern const char* const kProductLabel[kProductCount];",
               "extern const char* const kProductCode[kProductCount];",
               "extern const char* const kWindowClassName[kWindowClassCount];",
               "extern const char* const kDiscGuid[kDiscCount];",
               "extern const char* const kVirtualSet[kVirtualSetCount];",
               "extern const char* const kProfileFile[kProfileFileCount];",
               "extern const char kMakerSite[];",
               "extern const char kDistributorSite[];",
               "extern const char kUpdateHost[];", "", "}  // namespace cat", ""]

    def table(ctype, name, labels):
        body = ",\n".join("    %s" % c_string(values[l]) for l in labels)
        return ["const char* const %s[] = {" % name, body, "};", ""]

    source = ["// Generated from the build-data file by tools/gen_catalogue.py. Do not edit.",
              '#include "catalogue_data.h"', "", "namespace cat {", ""]
    source += ["const char* const kProductLabel[] = {",
               ",\n".join("    %s" % c_string(l) for l in PRODUCTS), "};", ""]
    source += table("", "kProductCode", PRODUCTS)
    source += table("", "kWindowClassName", WINDOW_CLASSES)
    source += table("", "kDiscGuid", DISCS)
    source += table("", "kVirtualSet", SETS)
    source += table("", "kProfileFile", PROFILES)
    source += ["const char kMakerSite[] = %s;" % c_string(values["SITE_MAKER"]),
               "const char kDistributorSite[] = %s;" % c_string(values["SITE_DISTRIBUTOR"]),
               "const char kUpdateHost[] = %s;" % c_string(values["UPDATE_HOST"]), "", "}  // namespace cat", ""]

    # Rewrite only on change, so a touched data file with equal content rebuilds nothing.
    for name, lines in (("catalogue_data.h", header), ("catalogue_data.cpp", source)):
        path = os.path.join(out_dir, name)
        text = "\n".join(lines)
        old = None
        if os.path.exists(path):
            with open(path) as f:
                old = f.read()
        if old != text:
            with open(path, "w") as f:
                f.write(text)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    data_file, out_dir = argv[1], argv[2]
    try:
        values = parse(data_file, [a for a in argv[3:] if a])
    except OSError as e:
        print("%s: cannot read the build-data file: %s" % (data_file, e.strerror), file=sys.stderr)
        return 1
    except DataError as e:
        where = "%s:%d" % (data_file, e.line) if e.line else data_file
        print("%s: error: %s" % (where, e.reason), file=sys.stderr)
        return 1
    write(values, out_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
