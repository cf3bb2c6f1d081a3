#!/usr/bin/env python3
"""Import libraries of system DLLs that lld accepts in an image with SafeSEH.

mingw-w64's own import libraries are made by GNU dlltool, whose objects carry
no @feat.00 symbol: lld then refuses them in an image with a SafeSEH table, as
it refuses any object that does not declare its exception handlers. This makes
the same libraries again with llvm-dlltool, from the functions the mingw-w64
ones import (their __imp_ symbols, decorated as the i686 ones are).

    import_libs.py NM DLLTOOL MACHINE MINGW_LIB_DIR OUT_DIR DLL...

MACHINE is llvm-dlltool's: i386 or i386:x86-64.  Writes OUT_DIR/libDLL.a.
"""
import os
import subprocess
import sys


def main():
    nm, dlltool, machine, mingw_lib, out = sys.argv[1:6]
    os.makedirs(out, exist_ok=True)
    # i686 symbols carry C's leading underscore: __imp__Name@N names Name@N.
    prefix = "__imp__" if machine == "i386" else "__imp_"
    for dll in sys.argv[6:]:
        listing = subprocess.run([nm, "--defined-only", os.path.join(mingw_lib, "lib%s.a" % dll)],
                                 check=True, capture_output=True, text=True).stdout
        names = sorted({line.split()[-1][len(prefix):] for line in listing.splitlines()
                        if line.split() and line.split()[-1].startswith(prefix)})
        if not names:
            sys.exit("import_libs.py: no imports found in lib%s.a" % dll)
        definition = os.path.join(out, "%s.def" % dll)
        with open(definition, "w") as f:
            f.write("LIBRARY %s.dll\nEXPORTS\n" % dll)
            f.writelines(name + "\n" for name in names)
        # -k: the DLL exports the i686 stdcall functions under their bare names.
        subprocess.run([dlltool, "-m", machine, "-k", "-d", definition,
                        "-l", os.path.join(out, "lib%s.a" % dll)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
