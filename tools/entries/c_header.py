"""rovendal.h: the C header for setup authors' own hosts."""
from .entry_list import groups, plain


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


def files(entries):
    return {"rovendal.h": c_header(entries)}
