#!/usr/bin/env python3
"""The README's NSIS example, as written: taken from the README, saved as a
script in a folder of its own (not the repository's), built by makensis with
the build folder named on its command line as the README shows, and the
installer run silently under Wine, where a call that fails would stop it at
its message box.

    readme_example.py README.md MAKENSIS KIT_DIR WORK_DIR WINE_EXEC BITS
"""
import os
import re
import shutil
import subprocess
import sys


def main(readme, makensis, kit, work, wine_exec, bits):
    text = open(readme, encoding="utf-8").read()
    section = text[text.index("### From NSIS"):]
    script = re.search(r"^```nsis\n(.*?)^```$", section, re.S | re.M).group(1)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "setup.nsi"), "w", encoding="utf-8") as f:
        f.write(script)
    # From another folder than the script's, as an author's build would run it.
    built = subprocess.run([makensis, "-V2", "-DROVENDAL_KIT=" + os.path.abspath(kit),
                            os.path.join(work, "setup.nsi")], cwd="/", capture_output=True, text=True)
    installer = os.path.join(work, "setup.exe")
    if built.returncode != 0 or not os.path.exists(installer):
        print("FAIL makensis: exit %d\n%s%s" % (built.returncode, built.stdout, built.stderr))
        return 1
    print("ok the README's example builds from its own folder")
    try:
        ran = subprocess.run([wine_exec, bits, installer, "/S"], capture_output=True, text=True, timeout=180)
    except subprocess.TimeoutExpired:
        print("FAIL the installer did not end: stopped at a message box, a call failed")
        return 1
    if ran.returncode != 0:
        print("FAIL the installer ended with %d" % ran.returncode)
        return 1
    print("ok the installer calls both entries and ends")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 7:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
