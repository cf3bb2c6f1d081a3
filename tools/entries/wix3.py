"""The WiX v3 kit, which wixl and WiX 3 read.

Rovendal.wxi      the Binary and every action, for authors who sequence by hand
Rovendal.wxs      the same as a WiX 3 fragment (candle/light)
Rovendal.Binary.wxi, Rovendal.<Name>.wxi, Rovendal.Unscheduled.wxi
                  the scheduled forms: the Binary once, one include per action
                  group carrying its actions and their InstallExecuteSequence
                  rows, and the actions no group schedules.  wixl
                  merges the rows of several includes into one table; it has
                  no CustomActionRef, and refuses <?ifndef?> of an undefined
                  variable, so the Binary is an include of its own.
"""
from . import actions as acts

NAMESPACE = "http://schemas.microsoft.com/wix/2006/wi"
BINARY = '    <Binary Id="Rovendal" SourceFile="$(var.RovendalDll)"/>'


def custom_action(a):
    # Every action says its impersonation: left unset, wixl marks an immediate
    # action "no impersonation" (2049) and a type-51 action likewise (2099).
    if a.form == "data":
        return '    <CustomAction Id="%s" Property="%s" Value="%s" Impersonate="yes"/>' % (a.id, a.target, a.value)
    return ('    <CustomAction Id="%s" BinaryKey="Rovendal" DllEntry="%s" Execute="%s" Impersonate="%s" '
            'Return="check"/>' % (a.id, a.dll_entry, a.execute, "yes" if a.impersonate else "no"))


def declarations(actions):
    """The actions, each entry's first one after a comment on the entry."""
    out = []
    for i, a in enumerate(actions):
        if i == 0 or actions[i - 1].entry is not a.entry:
            out.append("    <!-- %s: %s -->" % (a.entry.name, acts.note(a.entry)))
        out.append(custom_action(a))
    return out


def wxs_include(entries):
    # wixl (msitools) takes Binary and CustomAction only inside Product, so the
    # actions ship as an include file that both wixl and WiX 3 expand in place.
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
           '<Include xmlns="%s">' % NAMESPACE,
           BINARY]
    out += declarations(acts.declared(entries))
    out.append("</Include>")
    return "\n".join(out) + "\n"


def wxs_fragment():
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!-- Rovendal.dll's custom actions as a WiX 3 fragment: add this file to candle",
        "     and light beside Rovendal.wxi, then <CustomActionRef Id=\"Rovendal_...\"/> or",
        "     schedule an action by its id. (wixl takes Rovendal.wxi directly.) -->",
        '<Wix xmlns="%s">' % NAMESPACE,
        "  <Fragment>",
        "    <?include Rovendal.wxi?>",
        "  </Fragment>",
        "</Wix>"]) + "\n"


def include(comment, body):
    return "\n".join(['<?xml version="1.0" encoding="utf-8"?>'] + comment +
                     ["     Made by tools/gen_entries.py from src/frame/entries.list. -->",
                      '<Include xmlns="%s">' % NAMESPACE] + body + ["</Include>"]) + "\n"


def binary_include():
    return include(["<!-- The Binary of Rovendal.dll, once, for the scheduled includes",
                    "     (Rovendal.<Name>.wxi, Rovendal.Unscheduled.wxi): include it first.",
                    "     The variable RovendalDll names the DLL (wixl -D RovendalDll=...,",
                    "     candle -dRovendalDll=...).  Not with Rovendal.wxi, which has its own."], [BINARY])


def sequence_row(a):
    row = '        <Custom Action="%s" Sequence="%d"' % (a.id, a.sequence)
    if a.condition is None:
        return row + "/>"
    return row + ">%s</Custom>" % acts.xml_text(a.condition)


def group_include(g):
    rows = sorted(g.actions, key=lambda a: a.sequence)
    comment = ["<!-- %s, scheduled: %s" % (g.name, ", ".join("%s at %d" % (a.id, a.sequence) for a in rows)),
               "     with their conditions.  Include it once inside your Product, after",
               "     Rovendal.Binary.wxi; nothing else to sequence."]
    if any(a.form == "rollback" for a in g.actions):
        comment.append("     wixl builds the rollback immediate: set its type after it (README),")
        comment.append("       msibuild pkg.msi -q \"UPDATE CustomAction SET Type=3329 WHERE Action='%s'\""
                       % next(a.id for a in g.actions if a.form == "rollback"))
    body = declarations(g.actions)
    body.append("    <InstallExecuteSequence>")
    body += [sequence_row(a) for a in rows]
    body.append("    </InstallExecuteSequence>")
    return include(comment, body)


def unscheduled_include(entries):
    comment = ["<!-- The custom actions no scheduled include brings: the detections, and",
               "     the immediate forms of the machine changes.  Include it inside your",
               "     Product after Rovendal.Binary.wxi, beside the scheduled includes, and",
               "     schedule the ones you need by Sequence number, a detection before",
               "     CostFinalize (1000) when a feature or component condition reads what",
               "     it writes:",
               '       <Custom Action="Rovendal_IsDotNetInstalled" Sequence="990"/>']
    return include(comment, declarations(acts.unscheduled(entries)))


def files(entries):
    out = {"Rovendal.wxi": wxs_include(entries), "Rovendal.wxs": wxs_fragment(),
           "Rovendal.Binary.wxi": binary_include(), "Rovendal.Unscheduled.wxi": unscheduled_include(entries)}
    for g in acts.groups(entries):
        out["Rovendal.%s.wxi" % g.name] = group_include(g)
    return out
