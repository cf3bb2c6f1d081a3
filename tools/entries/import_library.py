"""The import library's definitions: each C name bound to its decorated export."""


def import_def(entries, width):
    # dlltool: "C symbol == name the DLL exports"; on i686 the C symbol of a
    # __stdcall function carries its @N (dlltool adds the leading underscore).
    out = ["; Import library of Rovendal.dll: each C name to its decorated export.",
           "LIBRARY Rovendal.dll", "EXPORTS"]
    for e in entries:
        symbol = "%s@%d" % (e.name, e.bytes) if width == 32 else e.name
        out.append("    %s == %s" % (symbol, e.export))
    return "\n".join(out) + "\n"


def files(entries):
    return {"Rovendal-import32.def": import_def(entries, 32), "Rovendal-import64.def": import_def(entries, 64)}
