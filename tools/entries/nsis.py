"""Rovendal.nsh: one NSIS macro per plain entry."""
from .entry_list import ListError, groups, plain

# How a plain entry's result reaches an NSIS variable: the System plug-in's
# type, and how the 32-bit value it hands back is cut to the entry's width.
NSIS_RESULTS = {
    "short": ("i", "signed16"),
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
            out.append("!macroend")
    out += ["", "!endif ; ROVENDAL_NSH"]
    return "\n".join(out) + "\n"


def files(entries):
    return {"Rovendal.nsh": nsis_include(entries)}
