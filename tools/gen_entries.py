#!/usr/bin/env python3
"""Checks the entry list and makes from it everything that names an entry.

usage: gen_entries.py [--list FILE] OUT_DIR
       gen_entries.py [--list FILE] --check-readme README.md
       gen_entries.py [--list FILE] --update-readme [README.md]

OUT_DIR receives:
  entry_list.h           ROV_ENTRIES(X) and ROV_ENTRY_DETAILS(X) for C++ code
  Rovendal.def           the i686 module-definition file (_Name@N = Name@N)
  Rovendal64.def         the x86-64 one (_Name@N = Name)
  Rovendal-import32.def  import-library definitions: C names to decorated exports
  Rovendal-import64.def
  rovendal.h             the C header for setup authors' own hosts
  Rovendal.wxi           WiX v3 include: the Binary and one CustomAction per custom action
  Rovendal.wxs           the same as a WiX 3 fragment (for candle/light)
  Rovendal.nsh           NSIS include: one macro per plain entry
  entries.cmake          the exported names and custom actions as CMake lists
A file whose content would not change is left alone, so the build does not redo
what depends on it.  A fault in the list stops with "file:line: reason".

The README's export table and scheduling advice lie between the lines
"<!-- entries:begin -->" and "<!-- entries:end -->"; --check-readme fails when
they differ from what the list says, --update-readme rewrites them.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LIST = os.path.join(HERE, "..", "src", "frame", "entries.list")
DEFAULT_README = os.path.join(HERE, "..", "README.md")

# kind: (argument bytes, C result type, number of texts, README result words)
KINDS = {
    "CA": (4, "unsigned int", 0, "0"),
    "I16_0": (0, "short", 0, "16-bit"),
    "I16_1": (4, "short", 1, "16-bit"),
    "I32_0": (0, "int", 0, "32-bit"),
    "I32_1": (4, "int", 1, "32-bit"),
    "I32_2": (8, "int", 2, "32-bit"),
    "TXT_0": (0, "const char*", 0, "text"),
    "TXT_1": (4, "const char*", 1, "text"),
}
# Bit values shared with src/host/entry_info.h.
CHANGES = {"nothing": 0, "files": 1, "registry": 2, "windows": 4, "program": 8}
SCHEDULES = ("any", "before-files", "after-files")
FORM_RE = re.compile(r"^(immediate|deferred)(?: (with|undoing) (.+))?$")
# Windows hands a deferred action this property itself: it is never in the data.
DIRECT_PROPERTIES = ("ProductCode",)
# A deferred action's data: its entry's name, then NAME=value fields (tools and
# src/frame/property.cpp share the format).
DATA_SEPARATOR = "*"
DATA_CAPACITY = 1024
NAME_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
PROPERTY_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_.]*$")
BEGIN = "<!-- entries:begin -->"
END = "<!-- entries:end -->"


class ListError(Exception):
    def __init__(self, line, reason):
        super().__init__(reason)
        self.line = line


class Entry:
    def __init__(self, line, group, fields):
        (self.name, self.kind, reads, writes, changes, blocks, schedule, form, self.arguments,
         self.finding) = fields
        self.line = line
        self.group = group
        if not NAME_RE.match(self.name):
            raise ListError(line, "entry name %r is not a C identifier" % self.name)
        if self.kind not in KINDS:
            raise ListError(line, "kind %r is not one of %s" % (self.kind, ", ".join(KINDS)))
        self.bytes, self.c_result, self.texts, self.result_words = KINDS[self.kind]
        self.reads = self._properties(reads)
        self.writes = self._properties(writes)
        if self.kind != "CA" and (self.reads or self.writes):
            raise ListError(line, "a plain entry has no installer properties to read or write")
        words = [w.strip() for w in changes.split(",")]
        if any(w not in CHANGES for w in words) or ("nothing" in words and len(words) > 1):
            raise ListError(line, "changes %r: say nothing, or any of files, registry, windows, program" % changes)
        self.changes = words
        self.blocks = "" if blocks == "-" else blocks
        parts = schedule.split()
        if not parts or parts[0] not in SCHEDULES or parts[1:] not in ([], ["elevated"]):
            raise ListError(line, "schedule %r: any, before-files or after-files, then optionally elevated" % schedule)
        self.schedule = parts[0]
        self.elevated = len(parts) > 1
        self._form(form)
        if (self.arguments == "-") != (self.texts == 0):
            raise ListError(line, "arguments: describe the %d text(s) of kind %s, or - when it takes none"
                            % (self.texts, self.kind))
        if not self.finding or self.finding == "-":
            raise ListError(line, "say what the entry hands back")
        for text in (self.arguments, self.finding, self.blocks):
            if "|" in text or "*/" in text or "--" in text:
                raise ListError(line, "texts may not hold |, */ or --")

    def _form(self, form):
        self.deferred = False
        self.data = []
        self.undoes = None
        if self.kind != "CA":
            if form != "-":
                raise ListError(self.line, "form: a plain entry runs in its script host: say -")
            return
        m = FORM_RE.match(form)
        if not m or (m.group(1) == "immediate" and m.group(2)):
            raise ListError(self.line, "form %r: immediate, deferred, deferred with PROP, PROP or deferred undoing NAME"
                            % form)
        self.deferred = m.group(1) == "deferred"
        if m.group(2) == "with":
            self.data = self._properties(m.group(3))
            for n in self.data:
                if n not in self.reads or n in DIRECT_PROPERTIES:
                    raise ListError(self.line, "data property %r: only properties the entry reads, not %s"
                                    % (n, ", ".join(DIRECT_PROPERTIES)))
            if len(set(self.data)) != len(self.data):
                raise ListError(self.line, "data property named twice")
            if len(self.data) > 32:
                raise ListError(self.line, "at most 32 data properties (the library counts them in 32 bits)")
        elif m.group(2) == "undoing":
            self.undoes = m.group(3)

    def _properties(self, field):
        if field == "-":
            return []
        names = [n.strip() for n in field.split(",")]
        for n in names:
            if not PROPERTY_RE.match(n):
                raise ListError(self.line, "property %r is not a property name" % n)
        return names

    @property
    def export(self):
        return "_%s@%d" % (self.name, self.bytes)

    @property
    def change_bits(self):
        return sum(CHANGES[w] for w in self.changes)

    @property
    def harmless(self):
        """Changes nothing and returns at once: safe to run anywhere, any time."""
        return self.changes == ["nothing"] and not self.blocks


def read_list(path):
    entries = []
    group = None
    seen = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("## "):
                group = line[3:].strip()
                continue
            if not line.strip() or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split(" | ")]
            if len(fields) != 10:
                raise ListError(number, "expected 10 fields separated by \" | \", found %d" % len(fields))
            if group is None:
                raise ListError(number, "an entry before the first \"## source file\" line")
            e = Entry(number, group, fields)
            if e.name in seen:
                raise ListError(number, "%s is already listed on line %d" % (e.name, seen[e.name]))
            seen[e.name] = number
            entries.append(e)
    if not entries:
        raise ListError(0, "the list names no entry")
    for e in entries:
        if e.undoes is not None:
            target = next((d for d in entries if d.name == e.undoes), None)
            if target is None or not target.deferred or target.undoes is not None:
                raise ListError(e.line, "undoing %r: name a deferred custom action listed here" % e.undoes)
    return entries


def groups(entries):
    out = []
    for e in entries:
        if not out or out[-1][0] != e.group:
            out.append((e.group, []))
        out[-1][1].append(e)
    return out


def c_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def plain(s):
    """README wording without Markdown marks, for comments."""
    return s.replace("`", "")


# --- generated files ----------------------------------------------------------

def entry_list_h(entries):
    out = ["// Made by tools/gen_entries.py from src/frame/entries.list: edit the list, not this file.",
           "#pragma once", "",
           "// X(name, argument bytes, kind)",
           "#define ROV_ENTRIES(X) \\"]
    out += ["    X(%s, %d, %s) \\" % (e.name, e.bytes, e.kind) for e in entries]
    out += ["", "",
            "// X(name, bytes, kind, reads, writes, changes, blocks, deferred, data): reads,",
            "// writes and data are comma-separated property names, changes the bits of",
            "// src/host/entry_info.h, blocks empty when the entry returns at once, deferred",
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
            "#define ROV_DATA_CAPACITY %d" % DATA_CAPACITY]
    return "\n".join(out) + "\n\n"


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


def import_def(entries, width):
    # dlltool: "C symbol == name the DLL exports"; on i686 the C symbol of a
    # __stdcall function carries its @N (dlltool adds the leading underscore).
    out = ["; Import library of Rovendal.dll: each C name to its decorated export.",
           "LIBRARY Rovendal.dll", "EXPORTS"]
    for e in entries:
        symbol = "%s@%d" % (e.name, e.bytes) if width == 32 else e.name
        out.append("    %s == %s" % (symbol, e.export))
    return "\n".join(out) + "\n"


def c_header(entries):
    out = ["/* Rovendal.dll: every export, for C and C++ hosts, 32- and 64-bit.",
           " *",
           " * Link with the import library that ships beside the DLL (Rovendal.lib for",
           " * MinGW and Microsoft linkers alike); the library binds each function to its",
           " * decorated export name (_Name@N).  Custom actions take the installer handle",
           " * (MSIHANDLE) and always return 0; plain entries take 8-bit texts in the",
           " * system code page.  A text result stays valid until the same entry is",
           " * called again.",
           " *",
           " * Made by tools/gen_entries.py from src/frame/entries.list. */",
           "#ifndef ROVENDAL_H",
           "#define ROVENDAL_H",
           "",
           "#ifdef __cplusplus",
           'extern "C" {',
           "#endif",
           "",
           "#if defined(_WIN32) && !defined(ROVENDAL_API)",
           "#define ROVENDAL_API __declspec(dllimport)",
           "#elif !defined(ROVENDAL_API)",
           "#define ROVENDAL_API",
           "#endif",
           "#if defined(_WIN32) && !defined(ROVENDAL_CALL)",
           "#define ROVENDAL_CALL __stdcall",
           "#elif !defined(ROVENDAL_CALL)",
           "#define ROVENDAL_CALL",
           "#endif",
           ""]
    for group, members in groups(entries):
        out.append("/* %s */" % group.split("/")[-1].replace(".cpp", "").replace("_", " "))
        for e in members:
            if e.kind == "CA":
                params = "unsigned long hInstall"
            elif e.texts == 0:
                params = "void"
            elif e.texts == 1:
                params = "const char* text"
            else:
                params = "const char* text1, const char* text2"
            note = []
            if e.reads:
                note.append("reads " + ", ".join(e.reads))
            if e.writes:
                note.append("writes " + ", ".join(e.writes))
            note.append("result: " + plain(e.finding) if e.kind != "CA" else plain(e.finding))
            out.append("/* %s */" % "; ".join(note))
            out.append("ROVENDAL_API %s ROVENDAL_CALL %s(%s);" % (e.c_result, e.name, params))
        out.append("")
    out += ["#ifdef __cplusplus", "}", "#endif", "", "#endif /* ROVENDAL_H */"]
    return "\n".join(out) + "\n"


def action_id(e):
    return "Rovendal_" + e.name


def deferred_id(e):
    return action_id(e) + "_Deferred"


def data_id(e):
    return action_id(e) + "_Data"


def rollback_id(e):
    """The rollback action that undoes e, made from the entry that undoes it."""
    return action_id(e) + "_Rollback"


def data_value(e):
    """The formatted text a type-51 action makes e's deferred data from."""
    return DATA_SEPARATOR.join([e.name] + ["%s=[%s]" % (n, n) for n in e.data])


def wxs_include(entries):
    # wixl (msitools) takes Binary and CustomAction only inside Product, so the
    # actions ship as an include file that both wixl and WiX 3 expand in place.
    # Every action says its impersonation: left unset, wixl marks an immediate
    # action "no impersonation" (2049) and a type-51 action likewise (2099).
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Rovendal.dll's custom actions, WiX v3 schema, for wixl and WiX 3 alike.",
           "     Include it inside your Product (<?include Rovendal.wxi?>) and schedule the",
           "     actions you need by id and Sequence number (wixl misplaces After= and",
           "     Before=), for instance",
           '       <Custom Action="Rovendal_GetPresviaVersion" Sequence="990"/>',
           "     The variable RovendalDll names the DLL (wixl -D RovendalDll=...,",
           "     candle -dRovendalDll=...).  Every action always returns success.",
           "       Rovendal_Name           immediate, in the user's session (type 1): reads and",
           "                               writes properties of the running installation",
           "       Rovendal_Name_Deferred  a machine change, inside the installation script,",
           "                               as the system (type 3073): after the files and",
           "                               registry values it works on, before InstallFinalize",
           "       Rovendal_Name_Data      sets that action's data from the properties it",
           "                               reads (type 51): after CostFinalize, before it",
           "       Rovendal_Name_Rollback  undoes Rovendal_Name_Deferred when the installation",
           "                               fails (type 3329): just before it; wixl builds it",
           "                               immediate, so set its type afterwards (README)",
           "     Made by tools/gen_entries.py from src/frame/entries.list. -->",
           '<Include xmlns="http://schemas.microsoft.com/wix/2006/wi">',
           '    <Binary Id="Rovendal" SourceFile="$(var.RovendalDll)"/>']
    undone_by = {e.undoes: e for e in entries if e.undoes}
    for e in entries:
        if e.kind != "CA":
            continue
        note = ["reads " + (", ".join(e.reads) or "no property"),
                "writes " + (", ".join(e.writes) or "no property")]
        if e.changes != ["nothing"]:
            note.append("changes " + ", ".join(e.changes))
        if e.blocks:
            note.append("may block " + e.blocks)
        if e.deferred:
            where = {"before-files": "after InstallInitialize, before InstallFiles"}.get(
                e.schedule, "after InstallFiles and WriteRegistryValues")
            note.append("run %s deferred, %s" % ("Rovendal_%s_Deferred" % e.name, where))
        elif e.schedule != "any":
            # An immediate action runs while the script is written, before any file is copied.
            note.append("run %s InstallFinalize" % e.schedule.split("-")[0])
        if e.elevated:
            note.append("needs elevation")
        out.append("    <!-- %s: %s -->" % (e.name, "; ".join(note)))
        out.append('    <CustomAction Id="%s" BinaryKey="Rovendal" DllEntry="%s" Execute="immediate" '
                   'Impersonate="yes" Return="check"/>' % (action_id(e), e.export))
        if not e.deferred:
            continue
        if e.data:
            out.append('    <CustomAction Id="%s" Property="%s" Value="%s" Impersonate="yes"/>'
                       % (data_id(e), deferred_id(e), data_value(e)))
        out.append('    <CustomAction Id="%s" BinaryKey="Rovendal" DllEntry="%s" Execute="deferred" '
                   'Impersonate="no" Return="check"/>' % (deferred_id(e), e.export))
        undo = undone_by.get(e.name)
        if undo is not None:
            # A rollback action's data would be its own: the undoing entry reads none.
            out.append('    <CustomAction Id="%s" BinaryKey="Rovendal" DllEntry="%s" Execute="rollback" '
                       'Impersonate="no" Return="check"/>' % (rollback_id(e), undo.export))
    out.append("</Include>")
    return "\n".join(out) + "\n"


def wxs_fragment():
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!-- Rovendal.dll's custom actions as a WiX 3 fragment: add this file to candle",
        "     and light beside Rovendal.wxi, then <CustomActionRef Id=\"Rovendal_...\"/> or",
        "     schedule an action by its id. (wixl takes Rovendal.wxi directly.) -->",
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        "  <Fragment>",
        "    <?include Rovendal.wxi?>",
        "  </Fragment>",
        "</Wix>"]) + "\n"


# --- NSIS include -------------------------------------------------------------

# How a plain entry's result reaches an NSIS variable: the System plug-in's
# type, and how the 32-bit value it hands back is cut to the entry's width.
NSIS_RESULTS = {
    "short": ("i", "signed16"),
    "unsigned short": ("i", "unsigned16"),
    "int": ("i", "whole"),
    "const char*": ("m", "text"),
}


def nsis_include(entries):
    # Texts are 8-bit ANSI in every installer: the System plug-in's `m` passes
    # them as they are in an ANSI installer and converts to and from the
    # system's ANSI code page in a Unicode one.  Each call loads the library,
    # calls it and unloads it (`?u`), as the script host the entries were made
    # for does; a result is popped into its variable at once, before any other
    # call can reuse the entry's text storage.
    out = ["; Rovendal.dll's plain entries for NSIS 3 scripts: x86-ansi and x86-unicode",
           "; installers call the PE32, amd64-unicode installers the 64-bit twin.",
           ";",
           ";   !include Rovendal.nsh",
           ";   Section",
           ";     !insertmacro Rovendal_Unpack              ; the DLL into $PLUGINSDIR",
           ";     !insertmacro Rovendal_GetUserAppDir $0 \"PERSONAL\"",
           ";     !insertmacro Rovendal_IsDotNetExists $1",
           ";   SectionEnd",
           ";",
           "; One macro per plain entry: Rovendal_<Name> RESULT [TEXT [TEXT]].  RESULT is any",
           "; variable; TEXT any text or variable.  Every call loads the DLL named by",
           "; ROVENDAL_DLL (default $PLUGINSDIR\\Rovendal.dll; define it before the",
           "; !include to use another path), calls the entry by its decorated name and",
           "; unloads the DLL again.  Results come back in the entry's width: a 16-bit",
           "; result from its low 16 bits (signed), a 32-bit result whole, a text copied",
           "; at once.  Texts go to the DLL as 8-bit text in the system's ANSI code page,",
           "; also from a Unicode installer, and a text result is converted back.",
           ";",
           "; When the DLL does not load or lacks the entry, RESULT is \"error\", the error",
           "; flag is set (IfErrors) and the installation's details say which; no code of",
           "; the DLL runs.  A successful call clears the error flag.",
           ";",
           "; Rovendal_Unpack puts the DLL named by ROVENDAL_SOURCE (default: the",
           "; Rovendal.dll beside this file, when makensis reads it) into the plug-ins",
           "; folder, which NSIS deletes when the installer ends.",
           ";",
           "; Made by tools/gen_entries.py from src/frame/entries.list.",
           "!ifndef ROVENDAL_NSH",
           "!define ROVENDAL_NSH",
           "",
           "!ifndef ROVENDAL_DLL",
           "  !define ROVENDAL_DLL \"$PLUGINSDIR\\Rovendal.dll\"",
           "!endif",
           "!ifndef ROVENDAL_SOURCE",
           "  !define ROVENDAL_SOURCE \"${__FILEDIR__}\\Rovendal.dll\"",
           "!endif",
           "",
           "!macro Rovendal_Unpack",
           "  InitPluginsDir",
           "  File \"/oname=$PLUGINSDIR\\Rovendal.dll\" \"${ROVENDAL_SOURCE}\"",
           "!macroend",
           "",
           "; The call itself; the texts are on the stack, the first on top.",
           "!macro _Rovendal_Call EXPORT PARAMS TYPE VAR",
           "  ClearErrors",
           "  System::Call '\"${ROVENDAL_DLL}\"::${EXPORT}(${PARAMS}) ${TYPE} .s ?u'",
           "  Pop ${VAR}",
           "  StrCmp ${VAR} \"error\" 0 +3",
           "    SetErrors",
           "    DetailPrint \"Rovendal: ${EXPORT} not called: ${ROVENDAL_DLL} did not load or lacks it\"",
           "!macroend",
           "",
           "; A 16-bit result arrives in 32 bits: only the low 16 count.",
           "!macro _Rovendal_Signed16 VAR",
           "  StrCmp ${VAR} \"error\" +3",
           "    IntOp ${VAR} ${VAR} << 16",
           "    IntOp ${VAR} ${VAR} >> 16",
           "!macroend",
           "!macro _Rovendal_Unsigned16 VAR",
           "  StrCmp ${VAR} \"error\" +2",
           "    IntOp ${VAR} ${VAR} & 0xFFFF",
           "!macroend"]
    for group, members in groups(entries):
        chosen = [e for e in members if e.kind != "CA"]
        if not chosen:
            continue
        out += ["", "; --- %s" % group.split("/")[-1].replace(".cpp", "").replace("_", " ")]
        for e in chosen:
            if e.c_result not in NSIS_RESULTS:
                raise ListError(e.line, "no NSIS form for a %s result" % e.c_result)
            kind, cut = NSIS_RESULTS[e.c_result]
            texts = ["TEXT%d" % (i + 1) for i in range(e.texts)] if e.texts > 1 else ["TEXT"] * e.texts
            note = ["%s(%s) -> %s" % (e.export, ", ".join(texts) or "", e.result_words)]
            if e.changes != ["nothing"]:
                note.append("changes " + ", ".join(e.changes))
            if e.blocks:
                note.append("may wait " + plain(e.blocks))
            if e.elevated:
                note.append("needs an elevated installer (RequestExecutionLevel admin)")
            out.append("; " + "; ".join(note))
            if e.arguments != "-":
                out.append(";   texts: " + plain(e.arguments))
            out.append(";   result: " + plain(e.finding))
            out.append("!macro Rovendal_%s VAR%s" % (e.name, "".join(" " + t for t in texts)))
            for t in reversed(texts):
                out.append("  Push \"${%s}\"" % t)
            out.append("  !insertmacro _Rovendal_Call %s \"%s\" %s ${VAR}" % (
                e.export, ", ".join(["m s"] * e.texts), kind))
            if cut == "signed16":
                out.append("  !insertmacro _Rovendal_Signed16 ${VAR}")
            elif cut == "unsigned16":
                out.append("  !insertmacro _Rovendal_Unsigned16 ${VAR}")
            out.append("!macroend")
    out += ["", "!endif ; ROVENDAL_NSH"]
    return "\n".join(out) + "\n"


def cmake_lists(entries):
    def setlist(name, values):
        return "set(%s %s)\n" % (name, " ".join(values))
    ca = [e for e in entries if e.kind == "CA"]
    return ("# Made by tools/gen_entries.py from src/frame/entries.list.\n" +
            setlist("ROVENDAL_EXPORT_NAMES", [e.export for e in entries]) +
            setlist("ROVENDAL_CA_EXPORTS", [e.export for e in ca]) +
            setlist("ROVENDAL_CA_ACTION_IDS", [action_id(e) for e in ca]) +
            setlist("ROVENDAL_DEFERRED_EXPORTS", [e.export for e in ca if e.deferred]) +
            setlist("ROVENDAL_DEFERRED_ACTION_IDS", [deferred_id(e) for e in ca if e.deferred]) +
            setlist("ROVENDAL_DATA_ACTION_IDS", [data_id(e) for e in ca if e.data]) +
            setlist("ROVENDAL_ROLLBACK_ACTION_IDS", [rollback_id(d) for d in ca for e in ca if e.undoes == d.name]))


# --- README -------------------------------------------------------------------

def style(e):
    if e.kind == "CA":
        return "custom action"
    return "plain"


def md_list(names):
    return ", ".join("`%s`" % n for n in names) if names else "—"


def form_words(e, by_name):
    if e.kind != "CA":
        return "—"
    if not e.deferred:
        return "immediate"
    if e.data:
        return "deferred, data %s" % md_list(e.data)
    if e.undoes:
        return "deferred; the rollback of `%s`" % by_name[e.undoes].export
    return "deferred"


def readme_block(entries):
    by_name = {e.name: e for e in entries}
    out = [BEGIN,
           "| Export | Arguments → result | Form | Reads | Writes | Changes | May block | What it hands back |",
           "|---|---|---|---|---|---|---|---|"]
    for e in entries:
        if e.kind == "CA":
            call = "installer handle → 0"
        else:
            args = "none" if e.texts == 0 else ("text: " if e.texts == 1 else "texts: ") + e.arguments
            call = "%s → %s" % (args, e.result_words)
        changes = "—" if e.changes == ["nothing"] else ", ".join(e.changes)
        out.append("| `%s` | %s | %s | %s | %s | %s | %s | %s |" % (
            e.export, call, form_words(e, by_name), md_list(e.reads), md_list(e.writes), changes,
            e.blocks or "—", e.finding))
    ca = [e for e in entries if e.kind == "CA"]
    out.append("")
    out.append("Forms (custom actions go in `InstallExecuteSequence`, by `Sequence=` number; every one also "
               "keeps its immediate form, `Rovendal_Name`, for packages built with it):")
    out.append("")
    for label, chosen in (
            ("Deferred, as the system (`Rovendal_Name_Deferred`), after the file copy and the registry "
             "writes (`InstallFiles`, `WriteRegistryValues`), before `InstallFinalize`",
             [e for e in ca if e.deferred and e.schedule != "before-files"]),
            ("Deferred, as the system, before the file copy (after `InstallInitialize`)",
             [e for e in ca if e.deferred and e.schedule == "before-files"]),
            ("Immediate, in the user's session, before `InstallFinalize` (while the script is written, "
             "before any file is copied)", [e for e in ca if not e.deferred and e.schedule == "before-files"]),
            ("Immediate, in the user's session, after `InstallFinalize` (the files are there)",
             [e for e in ca if not e.deferred and e.schedule == "after-files"]),
            ("Immediate, anywhere (in the UI sequence too); before `CostFinalize` when a feature or "
             "component condition reads what it writes", [e for e in ca if not e.deferred and e.schedule == "any"])):
        out.append("- %s: %s." % (label, md_list([e.export for e in chosen]) if chosen else "none"))
    data = ["`%s` (%s)" % (e.export, md_list(e.data)) for e in ca if e.data]
    out.append("- Their data, each set by `Rovendal_Name_Data` (type 51) after `CostFinalize` with a lower "
               "sequence number than its deferred action: %s." % ", ".join(data))
    for e in ca:
        if e.undoes:
            out.append("- Rollback: `%s` undoes `%s` as `Rovendal_%s_Rollback`, sequenced just before it."
                       % (e.export, by_name[e.undoes].export, e.undoes))
    out.append("")
    out.append("What else to plan for:")
    out.append("")
    for label, pick in (
            ("Need elevation (a custom action: a per-machine installation, where its deferred form runs "
             "as the system; a plain entry: an elevated script)",
             lambda e: e.elevated),
            ("Change the machine even in a quiet installation", lambda e: e.changes != ["nothing"]),
            ("May keep the installation waiting", lambda e: bool(e.blocks))):
        chosen = [e.export for e in entries if pick(e)]
        out.append("- %s: %s." % (label, md_list(chosen) if chosen else "none"))
    out.append("- Anywhere, any number of times (change nothing, return at once): %s." %
               md_list([e.export for e in entries if e.harmless]))
    out.append(END)
    return "\n".join(out)


def splice_readme(text, block):
    if text.count(BEGIN) != 1 or text.count(END) != 1:
        raise ListError(0, "the README needs one %s line and one %s line" % (BEGIN, END))
    head, rest = text.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    return head + block + tail


# --- main ---------------------------------------------------------------------

def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)


def main(argv):
    list_path = DEFAULT_LIST
    if len(argv) >= 2 and argv[0] == "--list":
        list_path = argv[1]
        argv = argv[2:]
    try:
        entries = read_list(list_path)
    except ListError as err:
        print("%s:%d: error: %s" % (list_path, err.line, err), file=sys.stderr)
        return 1

    if argv and argv[0] in ("--check-readme", "--update-readme"):
        readme = argv[1] if len(argv) > 1 else DEFAULT_README
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        try:
            wanted = splice_readme(text, readme_block(entries))
        except ListError as err:
            print("%s: error: %s" % (readme, err), file=sys.stderr)
            return 1
        if argv[0] == "--update-readme":
            write_if_changed(readme, wanted)
            return 0
        if wanted != text:
            print("%s: error: the export table differs from %s; run tools/gen_entries.py --update-readme"
                  % (readme, list_path), file=sys.stderr)
            return 1
        return 0

    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[0]
    os.makedirs(out, exist_ok=True)
    files = {
        "entry_list.h": entry_list_h(entries),
        "Rovendal.def": def_file(entries, 32),
        "Rovendal64.def": def_file(entries, 64),
        "Rovendal-import32.def": import_def(entries, 32),
        "Rovendal-import64.def": import_def(entries, 64),
        "rovendal.h": c_header(entries),
        "Rovendal.wxi": wxs_include(entries),
        "Rovendal.wxs": wxs_fragment(),
        "entries.cmake": cmake_lists(entries),
        "Rovendal.nsh": nsis_include(entries),
    }
    for name, content in files.items():
        write_if_changed(os.path.join(out, name), content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
