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
  Rovendal.Binary.wxi    the scheduled forms for wixl and WiX 3: the Binary once,
  Rovendal.<Name>.wxi    one include per action group with its sequence rows,
  Rovendal.Unscheduled.wxi and the actions no group schedules
  wix4/Rovendal.wxi      the kit for WiX 4 and later (v4 namespace): every action,
  wix4/Rovendal.wxs      and the fragments that carry their schedule
  Rovendal.nsh           NSIS include: one macro per plain entry
  entries.cmake          the exported names and custom actions as CMake lists
Each file comes from its own module in tools/entries (entry_list.py reads and
checks the list; every other module there with files(entries) is one artifact,
so adding an artifact is adding a module).  A file whose content would not
change is left alone, so the build does not redo what depends on it.  A fault in the list stops with "file:line: reason".

The documents made from the list sit in the source tree beside README.md: the
export reference docs/exports.md, whole (each entry's registry keys spelled by
the key constants of src/frame/catalogue.cpp, its profile files by the build
data data/catalogue.txt), and the README's table of the
scheduled forms between "<!-- schedule:begin -->" and "<!-- schedule:end -->";
--check-readme fails when they differ from what the list says, --update-readme
rewrites them.
"""

import importlib
import os
import pkgutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # the source tree stays clean

import entries as artifact_modules  # noqa: E402
from entries.entry_list import ListError, read_list  # noqa: E402

DEFAULT_LIST = os.path.join(HERE, "..", "src", "frame", "entries.list")
DEFAULT_README = os.path.join(HERE, "..", "README.md")


def modules(function):
    """Every module of tools/entries that has the named function, by name."""
    for info in sorted(pkgutil.iter_modules(artifact_modules.__path__), key=lambda m: m.name):
        module = importlib.import_module("entries." + info.name)
        if hasattr(module, function):
            yield getattr(module, function)


def documents(entries, current):
    """{path below the source tree: wanted text} of the documents made from the
    list (the README's scheduled forms, docs/exports.md)."""
    out = {}
    for make in modules("documents"):
        out.update(make(entries, current))
    return out


def artifacts(entries):
    """{path below OUT_DIR: content} from every artifact module in tools/entries."""
    files = {}
    for make in modules("files"):
        for name, content in make(entries).items():
            if name in files:
                raise ListError(0, "two artifacts write %s" % name)
            files[name] = content
    return files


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
        root = os.path.dirname(os.path.abspath(readme))

        def current(name):
            with open(os.path.join(root, name), encoding="utf-8") as f:
                return f.read()
        try:
            wanted = documents(entries, current)
        except (ListError, OSError) as err:
            print("%s: error: %s" % (readme, err), file=sys.stderr)
            return 1
        stale = 0
        for name, text in wanted.items():
            path = os.path.join(root, name)
            if argv[0] == "--update-readme":
                write_if_changed(path, text)
                continue
            try:
                same = current(name) == text
            except FileNotFoundError:
                same = False
            if not same:
                print("%s: error: differs from %s; run tools/gen_entries.py --update-readme" % (path, list_path),
                      file=sys.stderr)
                stale += 1
        return 1 if stale else 0

    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[0]
    os.makedirs(out, exist_ok=True)
    try:
        files = artifacts(entries)
    except ListError as err:
        print("%s:%d: error: %s" % (list_path, err.line, err), file=sys.stderr)
        return 1
    for name, content in files.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_if_changed(path, content)
    # A group's include left from an earlier list would still be picked up
    # beside the others: the scheduled includes are exactly the groups of now.
    for name in os.listdir(out):
        if name.startswith("Rovendal.") and name.endswith(".wxi") and name not in files:
            os.remove(os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
