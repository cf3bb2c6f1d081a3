"""entries.cmake: the exported names and action ids as CMake lists, for the build and its tests."""
from . import actions as acts
from .entry_list import action_id, data_id, deferred_id, rollback_id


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
            setlist("ROVENDAL_ROLLBACK_ACTION_IDS", [rollback_id(d) for d in ca for e in ca if e.undoes == d.name]) +
            setlist("ROVENDAL_WIX_INCLUDES", ["Rovendal.wxi", "Rovendal.Binary.wxi", "Rovendal.Unscheduled.wxi"] +
                    ["Rovendal.%s.wxi" % g.name for g in acts.groups(entries)]) +
            setlist("ROVENDAL_WIX4_FILES", ["wix4/Rovendal.wxi", "wix4/Rovendal.wxs"]))


def files(entries):
    return {"entries.cmake": cmake_lists(entries)}
