"""entry_list.h: the entry macros the library and the test hosts compile."""
from .entry_list import CHANGES, DATA_CAPACITY, DATA_SEPARATOR, DATA_SPLIT, KINDS, c_text

# The C++ name of each change bit.
CHANGE_NAMES = {"files": "kChangesFiles", "registry": "kChangesRegistry", "windows": "kChangesWindows",
                "program": "kStartsProgram"}
CHANGE_NOTES = {"windows": "shows a message box or closes windows", "program": "starts a program"}


def entry_list_h(entries):
    out = ["// Made by tools/gen_entries.py from src/frame/entries.list: edit the list, not this file.",
           "#pragma once", "",
           "namespace rov {",
           "",
           "// How a host calls an entry: CA a custom action (the installer handle, result",
           "// 0); I16_n, I32_n and TXT_n plain entries taking n texts, with a 16-bit,",
           "// 32-bit or text result.",
           "enum class EntryKind { %s };" % ", ".join(KINDS),
           "",
           "// What an entry changes on the machine (bits; 0 is nothing).",
           "enum : unsigned {"]
    out += ["    %s = %du,%s" % (CHANGE_NAMES[w], bit, "  // " + CHANGE_NOTES[w] if w in CHANGE_NOTES else "")
            for w, bit in CHANGES.items() if bit]
    out += ["};",
           "",
           "}  // namespace rov",
           "",
           "// X(name, argument bytes, kind)",
           "#define ROV_ENTRIES(X) \\"]
    out += ["    X(%s, %d, %s) \\" % (e.name, e.bytes, e.kind) for e in entries]
    out += ["", "",
            "// X(name, bytes, kind, reads, writes, changes, blocks, deferred, data): reads,",
            "// writes and data are comma-separated property names, changes the bits of",
            "// rov::kChanges* above, blocks empty when the entry returns at once, deferred",
            "// true for a machine change run in the installation script as the system,",
            "// data the properties its deferred action's data carries.",
            "#define ROV_ENTRY_DETAILS(X) \\"]
    out += ["    X(%s, %d, %s, %s, %s, %du, %s, %s, %s) \\" % (
        e.name, e.bytes, e.kind, c_text(",".join(e.reads)), c_text(",".join(e.writes)), e.change_bits,
        c_text(e.blocks), "true" if e.deferred else "false", c_text(",".join(e.data))) for e in entries]
    out += ["", "",
            "// X(name, data fields): every custom action that reads installer properties,",
            "// with the property names its deferred action's data carries, each ended by",
            "// a NUL, the list by another (empty: the entry has no data).",
            "#define ROV_PROPERTY_READERS(X) \\"]
    # A property name starts with a letter or "_", so no "\\0" runs into an octal escape.
    out += ["    X(%s, \"%s\") \\" % (e.name, "".join(n + "\\0" for n in e.data))
            for e in entries if e.reads]
    out += ["", "", "// Characters a deferred action's data may hold, terminator excluded.",
            "#define ROV_DATA_CAPACITY %d" % DATA_CAPACITY,
            "// Between the data's fields, and between a field's name and its value.",
            "#define ROV_DATA_SEPARATOR '%s'" % DATA_SEPARATOR,
            "#define ROV_DATA_SPLIT '%s'" % DATA_SPLIT]
    return "\n".join(out) + "\n\n"


def files(entries):
    return {"entry_list.h": entry_list_h(entries)}
