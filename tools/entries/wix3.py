"""The WiX v3 kit, which wixl and WiX 3 read: Rovendal.wxi and Rovendal.wxs."""
from .entry_list import action_id, data_id, data_value, deferred_id, rollback_id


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


def files(entries):
    return {"Rovendal.wxi": wxs_include(entries), "Rovendal.wxs": wxs_fragment()}
