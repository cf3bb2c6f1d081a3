#!/usr/bin/env python3
"""Reads a package's InstallExecuteSequence and CustomAction tables back (as
`msiinfo export` prints them) and holds each scheduled action to the rules of
the Windows Installer and of the README's scheduling section.  Wine forgives
most of these faults (a data action after its deferred action still feeds
it), so a package is only known right when its tables are read.

    package_tables.py --kit Rovendal.wxi --entries entries.list PKG.msi... [-- CMD ARG...]

Every fault is one line "FAIL PKG: ..." and the exit code is 1.  When every
package is right and a command follows "--", that command runs in its place
(the installation test that uses the packages).

The rules, for the scheduled actions:
- types: the kit's actions have the kit's type (immediate 1, data 51, deferred
  3073, rollback 3329: wixl builds no rollback, msibuild sets it); any other
  action is one of these four;
- deferred and rollback actions lie in the script, after InstallInitialize and
  before InstallFinalize;
- a data action (type 51 naming an in-script action) comes after
  CostFinalize and before the action it feeds, and a kit deferred action that
  reads properties has its data action scheduled;
- a kit machine change runs after the file copy and the registry writes
  (InstallFiles, WriteRegistryValues), one that must run before the copy
  (`before-files` in the entry list) before InstallFiles; the immediate form
  of one that needs the files is not put after InstallFiles, where it would
  still run before the copy;
- a rollback action comes just before the action it undoes (no other
  in-script action between them);
- an action writing a property that a feature or component condition reads
  runs before CostFinalize, where the installer evaluates those conditions.
"""
import os
import re
import subprocess
import sys

IMMEDIATE, DATA, DEFERRED, ROLLBACK = 1, 51, 3073, 3329
KNOWN_TYPES = {IMMEDIATE: "immediate", DATA: "data", DEFERRED: "deferred", ROLLBACK: "rollback"}
IN_SCRIPT = (DEFERRED, ROLLBACK)


def kit_actions(wxi_path):
    """{action id: (expected type, DllEntry or None, data property or None)} from the include."""
    text = open(wxi_path, encoding="utf-8").read()
    kit = {}
    for element in re.findall(r"<CustomAction\b([^>]*)/>", text):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', element))
        if "Property" in attrs:
            kind = DATA if attrs.get("Impersonate") == "yes" else None
        else:
            kind = {("immediate", "yes"): IMMEDIATE, ("deferred", "no"): DEFERRED,
                    ("rollback", "no"): ROLLBACK}.get((attrs.get("Execute"), attrs.get("Impersonate")))
        kit[attrs["Id"]] = (kind, attrs.get("DllEntry"), attrs.get("Property"))
    return kit


def entry_facts(list_path):
    """{'_Name@4': (properties written, schedule field)} for the custom-action entries."""
    facts = {}
    for line in open(list_path, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        fields = [f.strip() for f in line.split(" | ")]
        if len(fields) < 7 or fields[1] != "CA":
            continue
        writes = [] if fields[3] == "-" else [w.strip() for w in fields[3].split(",")]
        facts["_%s@4" % fields[0]] = (writes, fields[6])
    return facts


def export(msiinfo, package, table):
    """The rows of one table as lists of texts; [] when the package lacks it."""
    tables = subprocess.run([msiinfo, "tables", package], capture_output=True, text=True, check=True).stdout.split()
    if table not in tables:
        return []
    out = subprocess.run([msiinfo, "export", package, table], capture_output=True, text=True, check=True).stdout
    # Three lines of column names, column types and the table's key.
    return [line.split("\t") for line in out.splitlines()[3:] if line]


def names_in(condition):
    return set(re.findall(r"[A-Za-z_][A-Za-z0-9_.]*", condition))


def check(package, kit, facts, msiinfo):
    faults = []
    sequence = {row[0]: (int(row[2]), row[1]) for row in export(msiinfo, package, "InstallExecuteSequence")}
    actions = {row[0]: (int(row[1]), row[2], row[3]) for row in export(msiinfo, package, "CustomAction")}
    seq = {name: number for name, (number, _) in sequence.items()}
    scheduled = [a for a in actions if a in seq]

    def entry_of(action):
        kind, source, target = actions[action]
        return target if kind != DATA and source in ("Rovendal",) else None

    for a in scheduled:
        kind = actions[a][0]
        if a in kit:
            want = kit[a][0]
            if kind != want:
                faults.append("%s has type %d, the kit's %s form is %s" %
                              (a, kind, KNOWN_TYPES.get(want, "?"), want))
        elif kind not in KNOWN_TYPES:
            faults.append("%s has type %d, none of immediate 1, data 51, deferred 3073, rollback 3329" % (a, kind))

    start, end = seq.get("InstallInitialize"), seq.get("InstallFinalize")
    for a in scheduled:
        if actions[a][0] in IN_SCRIPT and (start is None or end is None or not start < seq[a] < end):
            faults.append("%s (%s) at %d is outside the script (InstallInitialize %s .. InstallFinalize %s)" %
                          (a, KNOWN_TYPES[actions[a][0]], seq[a], start, end))

    fed = {}
    for a in scheduled:
        kind, target_action, _ = actions[a]
        if kind != DATA or target_action not in seq or actions.get(target_action, (0,))[0] not in IN_SCRIPT:
            continue
        fed.setdefault(target_action, []).append(a)
        if not seq.get("CostFinalize", 0) < seq[a] < seq[target_action]:
            faults.append("data action %s at %d must come after CostFinalize (%s) and before %s at %d" %
                          (a, seq[a], seq.get("CostFinalize"), target_action, seq[target_action]))
    for a in scheduled:
        if a in kit and kit[a][0] == DEFERRED:
            wants_data = any(k[2] == a for k in kit.values())
            if wants_data and a not in fed:
                faults.append("%s is scheduled without a data action setting its CustomActionData" % a)

    for a in scheduled:
        if a not in kit or kit[a][0] != DEFERRED:
            continue
        schedule = facts.get(kit[a][1], ([], ""))[1]
        if "before-files" in schedule:
            if "InstallFiles" in seq and seq[a] > seq["InstallFiles"]:
                faults.append("%s at %d must run before the file copy (InstallFiles %d)" %
                              (a, seq[a], seq["InstallFiles"]))
        elif "after-files" in schedule:
            for standard in ("InstallFiles", "WriteRegistryValues"):
                if standard in seq and seq[a] < seq[standard]:
                    faults.append("%s at %d must run after %s (%d)" % (a, seq[a], standard, seq[standard]))

    # The immediate form of a machine change, where the README once put it:
    # after InstallFiles, it still runs before the copy (InstallFiles only
    # writes the copy into the script).
    for a in scheduled:
        if a not in kit or kit[a][0] != IMMEDIATE or "InstallFiles" not in seq:
            continue
        schedule = facts.get(kit[a][1], ([], ""))[1]
        if "after-files" in schedule and seq["InstallFiles"] < seq[a] < (end or 0):
            faults.append("%s at %d is immediate: it runs while the script is written, before the file copy "
                          "it follows; %s_Deferred runs after it" % (a, seq[a], a))

    in_script = sorted((seq[a], a) for a in scheduled if actions[a][0] in IN_SCRIPT)
    for a in scheduled:
        if a not in kit or kit[a][0] != ROLLBACK or not a.endswith("_Rollback"):
            continue
        undone = a[: -len("_Rollback")] + "_Deferred"
        later = [name for number, name in in_script if number > seq[a]]
        if not later or later[0] != undone:
            faults.append("rollback %s at %d must come just before %s, found %s next" %
                          (a, seq[a], undone, later[0] if later else "nothing"))

    conditions = [row[2] for row in export(msiinfo, package, "Condition")]
    conditions += [row[4] for row in export(msiinfo, package, "Component") if len(row) > 4]
    read = set().union(*[names_in(c) for c in conditions]) if conditions else set()
    cost_finalize = seq.get("CostFinalize")
    for a in scheduled:
        entry = entry_of(a)
        if entry is None or cost_finalize is None:
            continue
        for prop in facts.get(entry, ([], ""))[0]:
            if prop in read and seq[a] > cost_finalize:
                faults.append("%s writes %s, which a feature or component condition reads, at %d: after "
                              "CostFinalize (%d) evaluated the condition" % (a, prop, seq[a], cost_finalize))
    return faults


def main(argv):
    rest = []
    if "--" in argv:
        at = argv.index("--")
        argv, rest = argv[:at], argv[at + 1:]
    kit_path = entries_path = None
    msiinfo = "msiinfo"
    packages = []
    i = 0
    while i < len(argv):
        if argv[i] in ("--kit", "--entries", "--msiinfo") and i + 1 < len(argv):
            value = argv[i + 1]
            if argv[i] == "--kit":
                kit_path = value
            elif argv[i] == "--entries":
                entries_path = value
            else:
                msiinfo = value
            i += 2
        else:
            packages.append(argv[i])
            i += 1
    if not kit_path or not entries_path or not packages:
        print("usage: package_tables.py --kit Rovendal.wxi --entries entries.list PKG.msi... [-- CMD ARG...]")
        return 2
    kit, facts = kit_actions(kit_path), entry_facts(entries_path)
    failed = 0
    for package in packages:
        for fault in check(package, kit, facts, msiinfo):
            print("FAIL %s: %s" % (os.path.basename(package), fault))
            failed += 1
    if failed:
        return 1
    print("tables: %d package(s) scheduled as the README says" % len(packages))
    sys.stdout.flush()
    if rest:
        os.execvp(rest[0], rest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
