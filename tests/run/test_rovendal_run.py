#!/usr/bin/env python3
"""rovendal-run under Wine: one custom action on a staged registry value, one
plain entry of each result width, the report, what machine-changing entries
changed, its help and list, the properties it refuses or warns about, a
custom action run as the installation script runs it (its data taken or not
its own, property writes refused), and the errors a support engineer meets
(unknown entry, no DLL, a file that is no DLL, a DLL of the other width).

usage: test_rovendal_run.py WINE_EXEC ROVENDAL_RUN_EXE [32|64]

Runs inside `scripts/wine-env.sh run` (WINEPREFIX set); each program goes
through WINE_EXEC in the width given (64 unless told), and staged keys land
in the registry view of that width.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

UNKNOWN_PRODUCT = "{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}"
VANTYX_KEY = r"HKLM\SOFTWARE\Quenrow\Vantyx Key"


def main(wine_exec, run_exe, bits):
    def wine(*args):
        p = subprocess.run([wine_exec, bits] + list(args), capture_output=True, text=True, timeout=120)
        return p.returncode, p.stdout.replace("\r", ""), p.stderr.replace("\r", "")

    def reg(*args):  # in the view the library of this width reads
        p = subprocess.run([wine_exec, "64", "reg"] + list(args) + ["/reg:" + bits], capture_output=True, timeout=120)
        return p.returncode

    def run(*args):
        return wine(run_exe, *args)

    failures = []

    def expect(what, got, code, out_re, err_re=None):
        rc, out, err = got
        wrong = []
        if rc != code:
            wrong.append("exit %d, expected %d" % (rc, code))
        if out_re and not re.search(out_re, out, re.M):
            wrong.append("output lacks /%s/" % out_re)
        if err_re:
            lines = [l for l in err.splitlines() if l.startswith("rovendal-run:")]
            if len(lines) != 1 or not re.search(err_re, lines[0]):
                wrong.append("error output is not one line matching /%s/" % err_re)
        print("%s %s" % ("FAIL" if wrong else "ok", what))
        if wrong:
            failures.append(what)
            print("  " + "; ".join(wrong))
            print("  stdout: " + out.strip().replace("\n", "\n          "))
            print("  stderr: " + err.strip().replace("\n", "\n          "))

    # A custom action in its own session: a given property, a staged finding.
    reg("add", VANTYX_KEY, "/v", "JackMode", "/d", "PAL", "/f")
    try:
        expect("custom action: reads the staged value, writes its property",
               run("VANTYX2TypeSelected"), 0,
               r'^  QKPRODUCT \(written\): before unset, after "PAL"$')
    finally:
        reg("delete", VANTYX_KEY, "/f")
    expect("custom action: a property given on the command line is set and shown",
           run("_GetProductInstallState@4", "QKAPPLICATION=CLA_NONE"), 0,
           r'^  QKAPPLICATION \(read\): before "CLA_NONE", after "CLA_NONE"$\n'
           r'^  QK_INSTALLED \(written\): before unset, after unset$')
    expect("custom action: texts are refused", run("GetPresviaVersion", "PAL"), 2, None, r"NAME=VALUE")
    leftovers = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "**", "rvr*.tmp"), recursive=True)
    print("%s no session package left behind" % ("FAIL" if leftovers else "ok"))
    if leftovers:
        failures.append("leftovers: %s" % leftovers)

    # Plain entries, one of each result width.
    expect("16-bit result", run("GetMarquelInstallState"), 0, r"^_GetMarquelInstallState@0: 16-bit 0$")
    expect("32-bit result with a text", run("TarnwickInstalled", UNKNOWN_PRODUCT), 0,
           r"^_TarnwickInstalled@4: 32-bit 0$")
    program_files = r"C:\\Program Files" if bits == "64" else r"C:\\Program Files \(x86\)"
    expect("text result", run("GetProgramFilesDir"), 0, r'^_GetProgramFilesDir@0: text "%s"$' % program_files)
    expect("a missing text is refused", run("VANTYXFeatureCheck", UNKNOWN_PRODUCT), 2, None, r"takes 2 text")

    # The report: what changes nothing runs, the rest is named and left alone.
    rc, out, err = got = run("--report")
    expect("report: DirectX found on this machine", got, 0, r'^_IsDX9Installed@4: QKDirectX = "9"$')
    expect("report: an entry that makes a folder is not run", got, 0,
           r"^_GetUserAppDir@4: not run: changes files")
    expect("report: an entry that may wait on the network is not run", got, 0,
           r"^_CheckInternetConnection@4: not run: may block")

    # Properties: one no entry knows is refused by name (a misspelling would
    # otherwise be set and ignored); one only other entries use is a warning.
    expect("a property no entry knows is refused", run("GetProductInstallState", "QKAPPLICATIONX=CLA_MARQUEL"), 2,
           None, r"no entry reads or writes a property named QKAPPLICATIONX")
    expect("a property in the wrong case is refused with the right one",
           run("GetProductInstallState", "qkapplication=CLA_MARQUEL"), 2, None, r"case-sensitive: QKAPPLICATION\?")
    expect("a property this entry does not read is set with a warning",
           run("GetPresviaVersion", "QKAPPLICATION=CLA_MARQUEL"), 0,
           r'^  QKAPPLICATION \(given\): before "CLA_MARQUEL"', r"warning: _GetPresviaVersion@4 does not read QKAPPLICATION")

    # Help and list.
    expect("--help prints the usage", run("--help"), 0,
           r"^usage: rovendal-run .*ENTRY(.|\n)*%s" % ("32-bit rovendal-run" if bits == "64" else "is 32-bit"))
    got = run("--list")
    expect("--list explains the kinds", got, 0, r"^Kinds: CA +custom action: takes the installer handle(.|\n)*^ +TXT_n ")
    expect("--list says what an entry changes", got, 0, r"^_GetUserAppDir@4 +TXT_1 +changes files$")

    # What a machine-changing entry changed: two folders hidden, then none
    # (already hidden), keys removed, a value written.
    projects = os.path.join(os.environ["WINEPREFIX"], "drive_c", "rovendal-run-check")
    for name in ("A", "B"):
        os.makedirs(os.path.join(projects, "Projects", name), exist_ok=True)
    try:
        install_dir = "INSTALLDIR=C:\\rovendal-run-check\\"
        got = run("HideProjectDirectories", install_dir)
        for name in ("A", "B"):  # each, in whatever order the listing gives them
            expect("hiding two folders names %s" % name, got, 0,
                   r"^  changed: folder C:\\rovendal-run-check\\Projects\\%s: normal -> hidden$" % name)
        expect("hiding folders already hidden changes nothing", run("HideProjectDirectories", install_dir), 0,
               r"^  changed: nothing$")
    finally:
        shutil.rmtree(projects, ignore_errors=True)

    # Run as the installation script runs it: from its data alone.
    for name in ("A", "B"):
        os.makedirs(os.path.join(projects, "Projects", name), exist_ok=True)
    try:
        folder = "C:\\rovendal-run-check\\"
        own = "CustomActionData=HideProjectDirectories*INSTALLDIR=" + folder
        got = run("--deferred", "HideProjectDirectories", own)
        expect("deferred: its own data is taken", got, 0,
               r'^_HideProjectDirectories@4: deferred custom action, returned 0$(.|\n)*'
               r'^  data: its own, taken: INSTALLDIR = "C:\\rovendal-run-check\\"$')
        expect("deferred: the folder named by the data is hidden", got, 0,
               r"^  changed: folder C:\\rovendal-run-check\\Projects\\A: normal -> hidden$")
        for data, verdict in (
                ("HideElementDirectories*INSTALLDIR=" + folder,
                 r'not its own \(it names "HideElementDirectories"\): the entry read the installation\'s '
                 r"properties as its immediate form does: INSTALLDIR$\n^  unreadable deferred: INSTALLDIR"),
                ("", r"not its own \(empty\)"),
                ("HideProjectDirectories*INSTALLDIR=" + folder + "*INSTALLDIR=" + folder,
                 r"names the entry but gives no value \(INSTALLDIR is given twice\)"),
                ("HideProjectDirectories*INSTALLDIR",
                 r'names the entry but gives no value \(the field "INSTALLDIR" is not NAME=value\)'),
                ("HideProjectDirectories", r"names the entry but gives no value \(the field INSTALLDIR is missing\)"),
                ("HideElementDirectories*INSTALLDIR=C:\\" + "x" * 1100,
                 r"gives no value \(longer than 1024 characters, whatever it names\)")):
            shutil.rmtree(projects, ignore_errors=True)
            os.makedirs(os.path.join(projects, "Projects", "A"))
            shown = data[:48] + "..." if len(data) > 60 else data
            expect("deferred: data %r is not taken and nothing changes" % shown,
                   run("--deferred", "HideProjectDirectories", "CustomActionData=" + data), 0,
                   r"^  data: %s(.|\n)*^  changed: nothing$" % verdict)
        # Immediate, the same data is taken too: what Wine hands an action.
        expect("immediate: CustomActionData is accepted and taken", run("HideProjectDirectories", own), 0,
               r'^  data: its own, taken: INSTALLDIR = "C:\\rovendal-run-check\\"$')
    finally:
        shutil.rmtree(projects, ignore_errors=True)
    reg("add", r"HKCR\Holtrun.Project\shell\Open\command", "/ve", "/d", "holtrun.exe", "/f")
    expect("removed keys are named, deepest first", run("DeleteHoltrunRegKey"), 0,
           r"^  changed: removed key HKCR\\Holtrun.Project\\shell\\Open\\command$\n"
           r"^  changed: removed key HKCR\\Holtrun.Project\\shell\\Open$")
    update_key = r"SOFTWARE\Wise Solutions\WiseUpdate\Apps\Rovendal Run"
    reg("add", "HKLM\\" + update_key, "/f")
    try:
        expect("a value written is named with its value", run("SetWiseUpdateLastCheckWSE", update_key), 0,
               r"^  changed: wrote HKLM\\SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\Rovendal Run\\LastCheck = "
               r"[0-9]+ \(REG_DWORD\)$")
    finally:
        reg("delete", "HKLM\\" + update_key, "/f")

    # Run deferred, a property other than the three it can read is refused
    # with the data that would carry it; a property written is refused and shown.
    expect("deferred: a property it cannot read is refused",
           run("--deferred", "HideProjectDirectories", "INSTALLDIR=C:\\x\\"), 2, None,
           r"reads only CustomActionData, ProductCode and UserSID, not INSTALLDIR; give it in the data: "
           r"CustomActionData=HideProjectDirectories\*INSTALLDIR=\.\.\.$")
    expect("deferred: a plain entry is refused", run("--deferred", "GetMarquelInstallState"), 2, None,
           r"--deferred runs one custom action")
    reg("add", VANTYX_KEY, "/v", "JackMode", "/d", "PAL", "/f")
    try:
        expect("deferred: a property write is refused and shown", run("--deferred", "VANTYX2TypeSelected"), 0,
               r'^  refused: set QKPRODUCT = "PAL" \(a deferred action sets no property\)$',
               r"warning: a package runs _VANTYX2TypeSelected@4 immediate")
    finally:
        reg("delete", VANTYX_KEY, "/f")

    # The errors.
    expect("unknown entry", run("NoSuchEntry"), 2, None, r"no entry named NoSuchEntry")
    expect("missing DLL", run("--dll", r"C:\nowhere\Rovendal.dll", "GetMarquelInstallState"), 2, None,
           r"no DLL at C:\\nowhere\\Rovendal\.dll")
    other = {"64": (r"C:\windows\syswow64\msi.dll", "32"), "32": (r"C:\windows\sysnative\msi.dll", "64")}[bits]
    expect("DLL of the other width", run("--dll", other[0], "GetMarquelInstallState"), 2,
           None, r"is a %s-bit DLL; this rovendal-run is %s-bit" % (other[1], bits))
    # MZ and a header offset so near 4 GiB that adding the signature's length wraps.
    fake = os.path.join(os.environ["WINEPREFIX"], "drive_c", "rovendal-run-fake.dll")
    with open(fake, "wb") as f:
        f.write(b"MZ" + bytes(58) + bytes.fromhex("faffffff") + bytes(512 - 64))
    try:
        expect("a file with a header offset past its end is not a DLL",
               run("--dll", r"C:\rovendal-run-fake.dll", "GetMarquelInstallState"), 2, None,
               r"C:\\rovendal-run-fake\.dll is not a Windows DLL")
    finally:
        os.remove(fake)

    print("rovendal-run: %d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["32"], ["64"]):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else "64"))
