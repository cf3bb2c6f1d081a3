#!/usr/bin/env python3
"""The entry list's generator: it refuses a broken line with its line number,
makes decorated names whose byte count follows the kind, gives the WiX include
each custom action's form with its impersonation stated, and notices a README
whose export table has drifted from the list.

usage: test_gen_entries.py GEN_ENTRIES.py ENTRIES.list README.md
"""
import os
import shutil
import subprocess
import sys
import tempfile

GOOD = "GetThing | CA | QKAPPLICATION | QKTHING | nothing | - | any | immediate | - | `QKTHING` = \"1\""
# A machine change with its data and the entry that undoes it (named as two
# shipped entries, whose actions have their sequence numbers).
CHANGE = ("PowerPointShellExtInstall | CA | INSTALLDIR, ProductVersion, ProductCode | - | files | - | after-files | "
          "deferred with INSTALLDIR, ProductVersion | - | x")
UNDO = "PowerPointShellExtUninstall | CA | - | - | files | - | any | deferred undoing PowerPointShellExtInstall | - | x"

BROKEN = [
    ("unknown kind", "GetThing | I64_0 | - | - | nothing | - | any | - | - | 1", "kind 'I64_0'"),
    ("too few fields", "GetThing | CA | - | - | nothing | - | any | immediate | `QKTHING`", "expected 10 fields"),
    ("plain entry with properties", "GetThing | I32_0 | QKAPPLICATION | - | nothing | - | any | - | - | 1",
     "a plain entry has no installer properties"),
    ("unknown change", "GetThing | CA | - | - | disks | - | any | immediate | - | x", "changes 'disks'"),
    ("nothing and something", "GetThing | CA | - | - | nothing, files | - | any | immediate | - | x",
     "changes 'nothing, files'"),
    ("bad schedule", "GetThing | CA | - | - | files | - | sometimes | immediate | - | x", "schedule 'sometimes'"),
    ("texts not described", "GetThing | I32_1 | - | - | nothing | - | any | - | - | 1", "arguments"),
    ("texts described for none", "GetThing | I32_0 | - | - | nothing | - | any | - | a path | 1", "arguments"),
    ("bad property name", "GetThing | CA | QK THING | - | nothing | - | any | immediate | - | x",
     "property 'QK THING'"),
    ("repeated entry", GOOD + "\n" + GOOD, "already listed on line 2"),
    ("custom action without form", "GetThing | CA | - | - | nothing | - | any | - | - | x", "form '-'"),
    ("plain entry with a form", "GetThing | I32_0 | - | - | nothing | - | any | deferred | - | 1", "form: a plain"),
    ("data it does not read", "SetThing | CA | INSTALLDIR | - | files | - | any | deferred with SourceDir | - | x",
     "data property 'SourceDir'"),
    ("ProductCode in the data", "SetThing | CA | ProductCode | - | files | - | any | deferred with ProductCode | - | x",
     "data property 'ProductCode'"),
    ("immediate with data", "SetThing | CA | INSTALLDIR | - | files | - | any | immediate with INSTALLDIR | - | x",
     "form 'immediate with INSTALLDIR'"),
    ("undoing what is not listed", UNDO, "undoing 'PowerPointShellExtInstall'"),
    ("machine change without its place", "SetThing | CA | - | - | files | - | any | deferred | - | x",
     "Rovendal_SetThing_Deferred has no sequence number"),
]


def run(gen, *args):
    return subprocess.run([sys.executable, gen] + list(args), capture_output=True, text=True)


def main(gen, entries, readme):
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "entries.list")
        for name, body, reason in BROKEN:
            with open(listing, "w") as f:
                f.write("## a/b.cpp\n" + body + "\n")
            p = run(gen, "--list", listing, os.path.join(tmp, "out"))
            if p.returncode == 0 or "entries.list:" not in p.stderr or reason not in p.stderr:
                print("FAIL %s: accepted or badly reported: %s" % (name, p.stderr.strip()))
                failed += 1

        # Bytes follow the kind, in the .def and the import definitions alike.
        with open(listing, "w") as f:
            f.write("## a/b.cpp\n%s\n%s\n%s\nPair | I32_2 | - | - | nothing | - | any | - | x, y | 1\n"
                    % (GOOD, CHANGE, UNDO))
        out = os.path.join(tmp, "out")
        if run(gen, "--list", listing, out).returncode != 0:
            print("FAIL a good list was refused")
            failed += 1
        else:
            text = open(os.path.join(out, "Rovendal.def")).read()
            imports = open(os.path.join(out, "Rovendal-import32.def")).read()
            for want, where in (("_GetThing@4 = GetThing@4", text), ("_Pair@8 = Pair@8", text),
                                ("Pair@8 == _Pair@8", imports)):
                if want not in where:
                    print("FAIL %r missing from the generated definitions" % want)
                    failed += 1
            # Each action states its impersonation (unset, wixl marks immediate and
            # type-51 actions "no impersonation"); the machine change runs deferred
            # as the system from its data, and its undoing entry is its rollback.
            kit = open(os.path.join(out, "Rovendal.wxi")).read()
            for want in (
                    '<CustomAction Id="Rovendal_GetThing" BinaryKey="Rovendal" DllEntry="_GetThing@4" '
                    'Execute="immediate" Impersonate="yes"',
                    '<CustomAction Id="Rovendal_PowerPointShellExtInstall" BinaryKey="Rovendal" DllEntry="_PowerPointShellExtInstall@4" '
                    'Execute="immediate" Impersonate="yes"',
                    '<CustomAction Id="Rovendal_PowerPointShellExtInstall_Data" Property="Rovendal_PowerPointShellExtInstall_Deferred" '
                    'Value="PowerPointShellExtInstall*INSTALLDIR=[INSTALLDIR]*ProductVersion=[ProductVersion]" Impersonate="yes"/>',
                    '<CustomAction Id="Rovendal_PowerPointShellExtInstall_Deferred" BinaryKey="Rovendal" DllEntry="_PowerPointShellExtInstall@4" '
                    'Execute="deferred" Impersonate="no"',
                    '<CustomAction Id="Rovendal_PowerPointShellExtInstall_Rollback" BinaryKey="Rovendal" DllEntry="_PowerPointShellExtUninstall@4" '
                    'Execute="rollback" Impersonate="no"',
                    '<CustomAction Id="Rovendal_PowerPointShellExtUninstall_Deferred" BinaryKey="Rovendal" DllEntry="_PowerPointShellExtUninstall@4" '
                    'Execute="deferred" Impersonate="no"'):
                if want not in kit:
                    print("FAIL %r missing from the WiX include" % want)
                    failed += 1
            for unwanted in ("Rovendal_GetThing_Deferred", "Rovendal_PowerPointShellExtUninstall_Data", "Rovendal_GetThing_Data"):
                if unwanted in kit:
                    print("FAIL the WiX include declares %s" % unwanted)
                    failed += 1
            if kit.count("<CustomAction ") != kit.count('Impersonate="'):
                print("FAIL an action of the WiX include leaves its impersonation unset")
                failed += 1
            header = open(os.path.join(out, "entry_list.h")).read()
            if 'X(PowerPointShellExtInstall, "INSTALLDIR\\0ProductVersion\\0")' not in header:
                print("FAIL the library's table lacks PowerPointShellExtInstall's data fields")
                failed += 1

        # The shipped README matches the shipped list; an edited list does not.
        if run(gen, "--list", entries, "--check-readme", readme).returncode != 0:
            print("FAIL the README's export table differs from the list")
            failed += 1
        grown = os.path.join(tmp, "grown.list")
        shutil.copy(entries, grown)
        with open(grown, "a") as f:
            f.write(GOOD + "\n")
        p = run(gen, "--list", grown, "--check-readme", readme)
        if p.returncode == 0 or "--update-readme" not in p.stderr:
            print("FAIL a README without a new entry passed the check")
            failed += 1

        # An entry's keys and files in the export reference: a key by the
        # library's constant, with its view; the profile files from the build
        # data; a constant the library lacks stops the update.
        root = os.path.join(tmp, "tree")
        source = os.path.dirname(os.path.abspath(readme))
        for part in ("README.md", "docs/exports.md", "src/frame/catalogue.cpp", "data/catalogue.txt"):
            os.makedirs(os.path.dirname(os.path.join(root, part)), exist_ok=True)
            shutil.copy(os.path.join(source, part), os.path.join(root, part))
        for places, wanted in (
                ("{HKLM:kPresviaKey}, value `InstallDir`; {PROFILES}",
                 "- `_GetThing@4`: `HKLM\\SOFTWARE\\Quenrow\\Presvia` (32-bit view), value `InstallDir`; "
                 "`PublishingProfiles\\Placeholder Publishing.rpjf`, "),
                ("{HKCR:kHoltrunProjectShellKey\\Open}", "- `_GetThing@4`: `HKCR\\Holtrun.Project\\shell\\Open`.")):
            shutil.copy(entries, grown)
            with open(grown, "a") as f:
                f.write(GOOD + " | " + places + "\n")
            p = run(gen, "--list", grown, "--update-readme", os.path.join(root, "README.md"))
            doc = open(os.path.join(root, "docs", "exports.md"), encoding="utf-8").read()
            if p.returncode != 0 or wanted not in doc:
                print("FAIL keys and files %r: not written as %r (%s)" % (places, wanted, p.stderr.strip()))
                failed += 1
        shutil.copy(entries, grown)
        with open(grown, "a") as f:
            f.write(GOOD + " | {HKLM:kNoSuchKey}\n")
        p = run(gen, "--list", grown, "--update-readme", os.path.join(root, "README.md"))
        if p.returncode == 0 or "kNoSuchKey" not in p.stderr:
            print("FAIL a key constant the library lacks was accepted: %s" % p.stderr.strip())
            failed += 1
    print("entry list checks: %d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
