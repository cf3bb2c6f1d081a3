#!/usr/bin/env python3
"""The build-data checker against broken copies of the shipped data file.

usage: test_gen_catalogue.py GENERATOR DATA_FILE
Each case edits one line of the shipped file and expects the generator to fail
naming that line (or the file, for a missing label) and the reason.
"""
import os
import re
import subprocess
import sys
import tempfile

generator, data_file = sys.argv[1], sys.argv[2]
with open(data_file) as f:
    lines = f.read().splitlines()


def line_of(label):
    for i, line in enumerate(lines):
        if re.match(r"^%s\s*=" % re.escape(label), line):
            return i
    raise SystemExit("label %s not in %s" % (label, data_file))


def replaced(label, new_line):
    out = list(lines)
    i = line_of(label)
    if new_line is None:
        del out[i]
    else:
        out[i] = new_line
    return out, i + 1


def case_repeat():
    out = list(lines)
    out.append(lines[line_of("MQ_C")])
    return out, len(out)


def unsorted_run():
    out = list(lines)
    a, b = line_of("SET16"), line_of("SET17")
    va, vb = out[a].split("=", 1)[1], out[b].split("=", 1)[1]
    out[a], out[b] = "SET16 =" + vb, "SET17 =" + va
    return out, b + 1


first_code = lines[line_of("PV_L6A")].split("=", 1)[1].strip()
CASES = [
    ("ships clean", lambda: (lines, None), None),
    ("unknown label", lambda: replaced("PV_X1", "PV_X9 = {0E5A7C00-0000-4000-8000-0000000009FF}"), "unknown label 'PV_X9'"),
    ("missing label", lambda: (replaced("WC_VANTYX", None)[0], None), "missing label: WC_VANTYX"),
    ("repeated label", case_repeat, "repeated"),
    ("GUID without braces", lambda: replaced("MQ_C", "MQ_C = 0E5A7C00-0000-4000-8000-000000000199"), "braced GUID"),
    ("GUID with a short group", lambda: replaced("DISC_I", "DISC_I = {0E5A7C00-000-4000-8000-000000000399}"), "braced GUID"),
    ("GUID not hex", lambda: replaced("VX2", "VX2 = {0E5A7C00-0000-4000-8000-00000000019G}"), "braced GUID"),
    ("two equal GUIDs", lambda: replaced("WC_MARQUEL", "WC_MARQUEL = " + first_code.lower()), "same GUID as PV_L6A"),
    ("set name with a slash", lambda: replaced("SET03", "SET03 = Set/A03"), "letters, digits"),
    ("set run out of order", unsorted_run, "not in alphabetical order"),
    ("site without scheme", lambda: replaced("SITE_MAKER", "SITE_MAKER = www.quenrow.example"), "no scheme"),
    ("site ending in a slash", lambda: replaced("SITE_DISTRIBUTOR", "SITE_DISTRIBUTOR = http://d.example/"), "ends in a slash"),
    ("site with another scheme", lambda: replaced("SITE_MAKER", "SITE_MAKER = ftp://www.quenrow.example"), "http:// or https://"),
    ("site with an upper-case scheme", lambda: replaced("SITE_MAKER", "SITE_MAKER = HTTP://www.quenrow.example"), "http:// or https://"),
    ("site with a path", lambda: replaced("SITE_DISTRIBUTOR", "SITE_DISTRIBUTOR = https://d.example/jp"), "no path"),
    ("site with a user name", lambda: replaced("SITE_MAKER", "SITE_MAKER = http://me@www.quenrow.example"), "no path"),
    ("site with a blank", lambda: replaced("SITE_MAKER", "SITE_MAKER = http://www.quen row.example"), "no path"),
    ("site with a query", lambda: replaced("SITE_MAKER", "SITE_MAKER = http://www.quenrow.example?x"), "no path"),
    ("site too long", lambda: replaced("SITE_MAKER", "SITE_MAKER = http://" + "a" * 190 + ".example"), "longer than 200"),
    ("update host with a scheme", lambda: replaced("UPDATE_HOST", "UPDATE_HOST = http://u.example"), "bare host name"),
    ("update host too long", lambda: replaced("UPDATE_HOST", "UPDATE_HOST = " + "u" * 64 + ".example"), "longer than a host name"),
    ("line without equals", lambda: replaced("PROFILE2", "PROFILE2 Dialup.rpx"), "expected 'LABEL = value'"),
    ("profile climbing out", lambda: replaced("PROFILE1", r"PROFILE1 = PublishingProfiles\..\..\x.rpjf"), "'..' part"),
    ("profile with a drive", lambda: replaced("PROFILE3", r"PROFILE3 = C:\x.rpx"), "relative to the profile folder"),
    ("profile from the root", lambda: replaced("PROFILE4", r"PROFILE4 = \x.rpx"), "relative to the profile folder"),
    ("profile with a slash", lambda: replaced("PROFILE5", "PROFILE5 = Live/x.rpx"), "plain names joined"),
    ("profile with an empty part", lambda: replaced("PROFILE2", r"PROFILE2 = Live\\x.rpx"), "plain names joined"),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for name, make, reason in CASES:
        content, line = make()
        path = os.path.join(tmp, "data.txt")
        with open(path, "w") as f:
            f.write("\n".join(content) + "\n")
        run = subprocess.run([sys.executable, generator, path, os.path.join(tmp, "out")],
                             capture_output=True, text=True)
        if reason is None:
            ok = run.returncode == 0
        else:
            where = "%s:%d:" % (path, line) if line else "%s:" % path
            ok = run.returncode != 0 and run.stderr.startswith(where) and reason in run.stderr
        print("%s  %s%s" % ("ok  " if ok else "FAIL", name, "" if ok else "\n      got: " + run.stderr.strip()))
        failures += not ok
sys.exit(1 if failures else 0)
