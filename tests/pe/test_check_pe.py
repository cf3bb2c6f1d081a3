#!/usr/bin/env python3
"""check_pe.py must fail on a DLL with known faults, naming each of them and
nothing that is right.

    test_check_pe.py [--fixture gnu|cfg] FAULTY.dll EXPECTED.def [check_pe.py options...]

gnu (the default): fixture/faulty.c, linked by the GNU toolchain; cfg:
fixture/cfg_faulty.c, linked as the library is, with the faults of its Control
Flow Guard table.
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

# Both faults of the CFG fixture are findings of one row, the table's.
CFG_FAULTS = {
    "a SafeSEH handler missing from the CFG function table":
        ["Control Flow Guard:", "handed to the system missing from the CFG function table",
         "(_fixture_handler), a SafeSEH handler"],
    "an entry off 16 bytes": ["Control Flow Guard:", "not on 16 bytes: 0x", "(_fixture_second)"],
}
CFG_RIGHT = ["_Good@4", "_fixture_first", "_fixture_guarded"]
FIXTURES = {"gnu": (FAULTS, RIGHT, len(FAULTS)), "cfg": (CFG_FAULTS, CFG_RIGHT, 1)}


def main():
    args = sys.argv[1:]
    fixture = "gnu"
    if args[:1] == ["--fixture"]:
        fixture, args = args[1], args[2:]
    faults, right, want_lines = FIXTURES[fixture]
    dll, expected_def = args[0], args[1]
    cmd = [sys.executable, os.path.join(HERE, "check_pe.py"), dll, expected_def] + args[2:]
    run = subprocess.run(cmd, capture_output=True, text=True)
    # The mitigation table is printed whatever is found: the findings are the
    # FAIL lines.
    lines = [line for line in run.stdout.splitlines() if line.startswith("FAIL")]
    problems = []
    if run.returncode == 0:
        problems.append("check_pe.py passed a DLL with %d faults" % len(faults))
    for fault, words in faults.items():
        if not any(all(w in line for w in words) for line in lines):
            problems.append("not reported: %s" % fault)
    for name in right:
        for line in lines:
            if name + ":" in line or "export %s " % name in line or "(%s)" % name in line:
                problems.append("reported although right: %s" % line)
    if len(lines) != want_lines:
        problems.append("%d lines for %d faults (%d expected)" % (len(lines), len(faults), want_lines))
    for p in problems:
        print("FAIL " + p)
    if problems:
        print("check_pe.py said:\n  " + "\n  ".join(run.stdout.splitlines() + run.stderr.splitlines()))
        return 1
    print("ok check_pe.py reports each of the %d faults of the %s fixture and nothing else" % (len(faults), fixture))
    return 0


if __name__ == "__main__":
    sys.exit(main())
