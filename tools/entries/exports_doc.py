"""docs/exports.md: the export reference, a document of its own made whole from
the entry list (the README links to it), with each entry's registry keys taken
from the library's own constants and its profile files from the build data."""
import os
import re
import sys

from .entry_list import ListError

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_catalogue  # noqa: E402

PATH = "docs/exports.md"
HEAD = """# Exports

Every export of Rovendal.dll, made from the entry list
[`src/frame/entries.list`](../src/frame/entries.list) by
`tools/gen_entries.py --update-readme` (a test fails when they differ): edit the
list, not this file. Back to the [README](../README.md).

"Reads" and "Writes" are installer properties (those of its immediate form); "Form"
is how a package runs a custom action: "immediate" in the user's session, "deferred"
inside the installation script as the system, from the data named (the README's
"Data of a deferred action"); "Changes" is what the entry changes on the machine;
"May block" is how long it may keep the installation waiting.
"""
KEYS_SOURCE = "src/frame/catalogue.cpp"
DATA_FILE = "data/catalogue.txt"
# const char kName[] = "PATH"; one a line, as the library spells them.
KEY_RE = re.compile(r'^const char (k\w+)\[\] = "((?:[^"\\]|\\.)*)";$', re.M)
# {HKLM:kName}, {HKCR:kName\sub\key} and {PROFILES} in an entry's keys and files.
PLACE_RE = re.compile(r"\{(?:(HKLM|HKCR):(k\w+)([^}]*)|(PROFILES))\}")
PLACES_HEAD = """
## Keys and files

The registry keys and files each entry reads or writes itself; an entry not named
here asks only the installer or Windows. The PE32 reads and writes a key below
`HKLM\\SOFTWARE` in the 32-bit view: on 64-bit Windows `HKLM\\SOFTWARE\\Quenrow\\Presvia`
is `HKLM\\SOFTWARE\\Wow6432Node\\Quenrow\\Presvia`, where 32-bit installers write it; the
64-bit twin reaches the key as written. `HKCR` is the classes the process sees: as the
system (a deferred action) the machine's, `HKLM\\Software\\Classes`. A folder value
named is read from the key before it; the files and folders after it lie below that
folder. The profile files are build data ([`data/catalogue.txt`](../data/catalogue.txt)).

"""


def registry_keys(source):
    """{constant name: key path} from the library's key constants."""
    return {name: path.replace("\\\\", "\\") for name, path in KEY_RE.findall(source)}


def places_line(e, keys, profiles):
    def place(m):
        if m.group(4):
            return ", ".join("`%s`" % p for p in profiles)
        root, name, below = m.group(1), m.group(2), m.group(3)
        if name not in keys:
            raise ListError(e.line, "%s: no key constant %s in %s" % (e.name, name, KEYS_SOURCE))
        path = "%s\\%s%s" % (root, keys[name], below)
        view = " (32-bit view)" if root == "HKLM" and keys[name].upper().startswith("SOFTWARE\\") else ""
        return "`%s`%s" % (path, view)
    text = PLACE_RE.sub(place, e.places)
    if "{" in text or "}" in text:
        raise ListError(e.line, "%s: keys and files hold an unknown {...} name" % e.name)
    return "- `%s`: %s." % (e.export, text)


def places_block(entries, current):
    keys = registry_keys(current(KEYS_SOURCE))
    try:
        data = gen_catalogue.parse_text(current(DATA_FILE))
    except gen_catalogue.DataError as err:
        raise ListError(0, "%s:%d: %s" % (DATA_FILE, err.line, err.reason))
    profiles = [data[label] for label in gen_catalogue.PROFILES]
    return PLACES_HEAD + "\n".join(places_line(e, keys, profiles) for e in entries if e.places) + "\n"


# What holds for every entry, after the table.
NOTES = """
## What every entry does alike

The closing entries never end a process and never say whether the window went.
When titles are read, a window whose thread does not answer within 1 s is known
by the caption Windows keeps for it (read without asking the window, at most 254
characters, as the answer would be), so a busy Holtrun is still found and asked
to close. A product name too long for the 256-character prompt is shortened by whole
characters (a null pointer shows as an empty name).

Text results stay valid until the same entry is called again; each entry has its own
storage, so calling one never changes a text the other handed back.

A product counts as installed when the installer reports it installed for this user
(5) or for another user (2); advertised products do not count. The Presvia edition
ladder asks PV_L6A, PV_L6B, PV_L3A–C, PV_L5, PV_L2A–C, PV_L4, PV_L1A, PV_L1B in this
order and stops at the first installed (so MERIDO of either generation beats KASTEL,
which beats LIRA). Version checks read the *product* version of the program's version
resource; `_CheckAppVersion@4` alone reads the file-version text through the installer. Custom actions never
fail an installation: they always return 0 and write nothing on a negative finding.

Composed paths (a folder value with a relative part) that do not fit the 260-character
path limit are never cut short: that folder or file is left alone. The entries that
append a relative part directly to a folder value (`_HideProjectDirectories@4`,
`_HidePVElementsDirectories@4`, `_HideElementDirectories@4`, `_RemoveBinFile@4`)
take only a value that ends in a backslash, as the installer's folder values do:
`C:\\Product` with `Projects\\` appended would be the sibling `C:\\ProductProjects\\`,
so such a value changes nothing (a content library's own value in that state ends
`_HideElementDirectories@4`, which does not fall back to `InstallDir`).
`_PowerPointShellExtInstall@4` adds a missing backslash itself, and
`_ModifyFileTime@4` appends a part that starts with one.
"""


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


def exports_block(entries, current):
    by_name = {e.name: e for e in entries}
    out = [HEAD,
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
    return "\n".join(out) + "\n" + places_block(entries, current) + NOTES


def documents(entries, current):
    """{path below the source tree: its wanted text}; current(path) reads one."""
    return {PATH: exports_block(entries, current)}
