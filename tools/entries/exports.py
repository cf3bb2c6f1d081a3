"""The module-definition files the DLL is linked with: exactly the decorated names."""
from .entry_list import groups


def def_file(entries, width):
    out = ["; Exports of Rovendal.dll: exactly these decorated names, nothing else.",
           "; Made by tools/gen_entries.py from src/frame/entries.list.",
           "LIBRARY Rovendal.dll", "EXPORTS"]
    for group, members in groups(entries):
        out.append("    ; " + group)
        for e in members:
            symbol = "%s@%d" % (e.name, e.bytes) if width == 32 else e.name
            out.append("    %s = %s" % (e.export, symbol))
    return "\n".join(out) + "\n"


def files(entries):
    return {"Rovendal.def": def_file(entries, 32), "Rovendal64.def": def_file(entries, 64)}
