#!/usr/bin/env python3
"""package_tables.py must pass the packages as built and fail each one
changed into a fault the Windows Installer would not forgive, naming it.

    test_package_tables.py KIT.wxi ENTRIES.list CHANGES.msi EXAMPLE.msi

Each fault is made on a copy with msibuild, one SQL statement or two.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SEQ = "UPDATE InstallExecuteSequence SET Sequence=%d WHERE Action='%s'"
TYPE = "UPDATE CustomAction SET Type=%d WHERE Action='%s'"

# (fault, package, SQL statements, words the checker's line must hold)
FAULTS = [
    ("data action after its deferred action (Wine would still feed it)", "changes",
     [SEQ % (6520, "Rovendal_HideProjectDirectories_Data")],
     ["data action Rovendal_HideProjectDirectories_Data at 6520", "before Rovendal_HideProjectDirectories_Deferred"]),
    ("data action before CostFinalize, folders unresolved", "changes",
     [SEQ % (990, "Rovendal_SetWiseUpdateLastCheck_Data")],
     ["Rovendal_SetWiseUpdateLastCheck_Data at 990 must come after CostFinalize"]),
    ("deferred action after InstallFinalize", "changes",
     [SEQ % (6601, "Rovendal_ModifyFileTime_Deferred")],
     ["Rovendal_ModifyFileTime_Deferred (deferred) at 6601 is outside the script"]),
    ("machine change before the file copy", "changes",
     [SEQ % (3950, "Rovendal_HideElementDirectories_Deferred")],
     ["Rovendal_HideElementDirectories_Deferred at 3950 must run after InstallFiles"]),
    ("cached package removed after the file copy", "changes",
     [SEQ % (6511, "Rovendal_RemoveBinFile_Deferred")],
     ["Rovendal_RemoveBinFile_Deferred at 6511 must run before the file copy"]),
    ("rollback left as wixl builds it", "changes",
     [TYPE % (2049, "Rovendal_PowerPointShellExtInstall_Rollback")],
     ["Rovendal_PowerPointShellExtInstall_Rollback has type 2049", "rollback form is 3329"]),
    ("rollback after the action it undoes", "changes",
     [SEQ % (6515, "Rovendal_PowerPointShellExtInstall_Rollback")],
     ["rollback Rovendal_PowerPointShellExtInstall_Rollback at 6515 must come just before "
      "Rovendal_PowerPointShellExtInstall_Deferred"]),
    ("machine change built immediate, without impersonation (wixl with Execute and Impersonate unset)", "changes",
     [TYPE % (2049, "Rovendal_DeleteHoltrunRegKey_Deferred")],
     ["Rovendal_DeleteHoltrunRegKey_Deferred has type 2049, the kit's deferred form is 3073"]),
    ("immediate form after the file copy, as the README once said", "changes",
     ["INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) "
      "VALUES ('Rovendal_HideProjectDirectories', 'NOT Installed', 4001)"],
     ["Rovendal_HideProjectDirectories at 4001 is immediate", "before the file copy"]),
    ("deferred action without its data", "changes",
     ["DELETE FROM InstallExecuteSequence WHERE Action='Rovendal_RemoveBinFile_Data'"],
     ["Rovendal_RemoveBinFile_Deferred is scheduled without a data action"]),
    ("detection after CostFinalize, where the feature condition was already read", "example",
     [SEQ % (1002, "Rovendal_IsDotNetInstalled")],
     ["Rovendal_IsDotNetInstalled writes QKDotNet", "after CostFinalize"]),
    ("detection after CostFinalize, where a component condition was already read", "example",
     [SEQ % (1002, "Rovendal_IsDotNetInstalled"), "DELETE FROM Condition WHERE Feature_='Tools'",
      "UPDATE Component SET Condition='QKDotNet' WHERE Component='Tools'"],
     ["Rovendal_IsDotNetInstalled writes QKDotNet", "after CostFinalize"]),
]


def run(checker_args, package):
    out = subprocess.run([sys.executable, os.path.join(HERE, "package_tables.py")] + checker_args + [package],
                         capture_output=True, text=True)
    return out.returncode, out.stdout + out.stderr


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[3].strip())
        return 2
    kit, entries, changes, example = argv
    checker_args = ["--kit", kit, "--entries", entries]
    packages = {"changes": changes, "example": example}
    failed = 0
    for name, package in packages.items():
        code, out = run(checker_args, package)
        if code != 0:
            print("FAIL the %s package as built is refused:\n%s" % (name, out))
            failed += 1
    with tempfile.TemporaryDirectory() as scratch:
        for fault, which, statements, words in FAULTS:
            copy = os.path.join(scratch, "fault.msi")
            shutil.copyfile(packages[which], copy)
            for sql in statements:
                subprocess.run(["msibuild", copy, "-q", sql], check=True)
            code, out = run(checker_args, copy)
            missing = [w for w in words if w not in out]
            if code != 1 or missing:
                print("FAIL %s: exit %d, missing %s in:\n%s" % (fault, code, missing, out))
                failed += 1
            else:
                print("ok %s: %s" % (fault, out.strip().splitlines()[0]))
    print("package tables: %d faults seen, %d wrong" % (len(FAULTS), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
