#!/usr/bin/env python3
"""check_pe.py must fail on a DLL with known faults, naming each of them and
nothing that is right.

    test_check_pe.py FAULTY.dll EXPECTED.def [check_pe.py options...]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Each fault and the words its line must hold.
FAULTS = {
    "a missing export": ["export _Missing@0 is missing"],
    "an undecorated alias": ["unexpected export Good", "undecorated alias of _Good@4"],
    "a cdecl function under an @4 name": ["_Wrong@4", "removes 0 bytes, the name declares 4"],
    "no version resource": ["no version resource"],
    "an import newer than the floor": ["ADVAPI32.dll!RegDeleteTreeA", "needs Windows Vista",
                                       "floor Windows 2000"],
    "an import from a DLL outside the five": ["imports msi.dll (MsiQueryProductStateA)",
                                              "not one of the five system DLLs"],
    "an import from the C runtime": ["msvcrt.dll!strlen", "C runtime is back"],
    "the same import missing from the floor table": ["msvcrt.dll!strlen", "does not list"],
    "a TLS section": ["a .tls section", "C runtime is back"],
    "a constructor table": ["a .CRT section", "C runtime is back"],
    "DWARF unwind tables": ["a .eh_frame section", "C runtime is back"],
    "a constructor nothing runs": ["links a .ctors entry from faulty.c", "nothing runs it"],
    "a destructor nothing runs": ["links a .dtors entry from faulty.c", "nothing runs it"],
    # Linked as today's GNU toolchain links, the fixture has none of the
    # mitigations a Microsoft-built image has.
    "no load configuration": ["load configuration: absent"],
    "no SafeSEH table": ["SafeSEH: absent", "any address in the image passes as a handler"],
    "no stack cookie": ["stack cookies (GS): absent"],
    "no Control Flow Guard": ["Control Flow Guard:", "not marked CF-guarded", "no CFG function table"],
    # Linked at the base Microsoft's linker and lld give an x86 DLL.
    "a toolchain-default image base": ["image base 0x10000000 is the x86 DLL default"],
}
RIGHT = ["_Good@4", "_TwoTexts@8", "_Forwarding@4", "_DeletesTree@4", "_MeasuresText@4", "_QueriesProduct@4"]


def main():
    dll, expected_def = sys.argv[1], sys.argv[2]
    cmd = [sys.executable, os.path.join(HERE, "check_pe.py"), dll, expected_def] + sys.argv[3:]
    run = subprocess.run(cmd, capture_output=True, text=True)
    # The mitigation table is printed whatever is found: the findings are the
    # FAIL lines.
    lines = [line for line in run.stdout.splitlines() if line.startswith("FAIL")]
    problems = []
    if run.returncode == 0:
        problems.append("check_pe.py passed a DLL with %d faults" % len(FAULTS))
    for fault, words in FAULTS.items():
        if not any(all(w in line for w in words) for line in lines):
            problems.append("not reported: %s" % fault)
    for name in RIGHT:
        for line in lines:
            if name + ":" in line or "export %s " % name in line:
                problems.append("reported although right: %s" % line)
    if len(lines) != len(FAULTS):
        problems.append("%d lines for %d faults" % (len(lines), len(FAULTS)))
    for p in problems:
        print("FAIL " + p)
    if problems:
        print("check_pe.py said:\n  " + "\n  ".join(run.stdout.splitlines() + run.stderr.splitlines()))
        return 1
    print("ok check_pe.py reports each of the %d faults and nothing else" % len(FAULTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
