"""The kit for WiX 4 and later (v4 namespace): wix4/Rovendal.wxi and wix4/Rovendal.wxs.

The same actions as the WiX 3 kit (tools/entries/actions.py makes both), in
the form WiX 4+ reads: BinaryRef for BinaryKey, conditions as attributes, no
Bitness (WiX allows it on script actions only).  wixl must never read these
files: given the v4 namespace it drops every DLL action without a word.

wix4/Rovendal.wxi  the Binary and every action, to include and sequence by hand
wix4/Rovendal.wxs  fragments: the Binary; per action group its actions with
                   their InstallExecuteSequence rows, so <CustomActionRef> of
                   any of them brings the group, rows and conditions; every
                   other action alone, to schedule by hand.
"""
from . import actions as acts

NAMESPACE = "http://wixtoolset.org/schemas/v4/wxs"
BINARY = '<Binary Id="Rovendal" SourceFile="$(var.RovendalDll)"/>'


def custom_action(a, indent):
    if a.form == "data":
        return indent + '<CustomAction Id="%s" Property="%s" Value="%s" Impersonate="yes"/>' % (a.id, a.target, a.value)
    return (indent + '<CustomAction Id="%s" BinaryRef="Rovendal" DllEntry="%s" Execute="%s" Impersonate="%s" '
            'Return="check"/>' % (a.id, a.dll_entry, a.execute, "yes" if a.impersonate else "no"))


def declarations(actions, indent):
    """The actions, each entry's first one after a comment on the entry."""
    out = []
    for i, a in enumerate(actions):
        if i == 0 or actions[i - 1].entry is not a.entry:
            out.append(indent + "<!-- %s: %s -->" % (a.entry.name, acts.note(a.entry)))
        out.append(custom_action(a, indent))
    return out


def sequence_row(a, indent):
    row = indent + '<Custom Action="%s" Sequence="%d"' % (a.id, a.sequence)
    if a.condition is not None:
        row += ' Condition="%s"' % acts.xml_attribute(a.condition)
    return row + "/>"


def wxs_include(entries):
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Rovendal.dll's custom actions for WiX 4 and later, to sequence by hand.",
           "     Include it inside your Package (<?include Rovendal.wxi?>) and schedule the",
           "     actions you need, their conditions as attributes, for instance",
           '       <Custom Action="Rovendal_GetPresviaVersion" Sequence="990"/>',
           '       <Custom Action="Rovendal_HideProjectDirectories_Deferred" Sequence="6504" Condition="NOT Installed"/>',
           "     or take the scheduled fragments of Rovendal.wxs instead (not both).  The",
           "     variable RovendalDll names the DLL (wix build -d RovendalDll=...).  The",
           "     forms are the WiX 3 kit's: Rovendal_Name immediate (type 1),",
           "     Rovendal_Name_Data (51), Rovendal_Name_Deferred (3073) and",
           "     Rovendal_Name_Rollback (3329).  Not for wixl, which drops these actions.",
           "     Made by tools/gen_entries.py from src/frame/entries.list. -->",
           '<Include xmlns="%s">' % NAMESPACE,
           "    " + BINARY]
    out += declarations(acts.declared(entries), "    ")
    out.append("</Include>")
    return "\n".join(out) + "\n"


def wxs_fragments(entries):
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Rovendal.dll's custom actions for WiX 4 and later, each action group in",
           "     a fragment with its schedule.  Add this file to the build",
           "       wix build -arch x86 -d RovendalDll=Rovendal.dll pkg.wxs Rovendal.wxs",
           "     and name one action of a group in your Package:",
           '       <CustomActionRef Id="Rovendal_HideProjectDirectories_Deferred"/>',
           "     brings its data action, both sequence rows and their conditions.  The",
           "     other actions have a fragment each: a <Custom Action=...> row of your own",
           "     brings one.  Not with Rovendal.wxi, which declares the same actions.",
           "     Made by tools/gen_entries.py from src/frame/entries.list. -->",
           '<Wix xmlns="%s">' % NAMESPACE,
           "  <Fragment>",
           "    " + BINARY,
           "  </Fragment>"]
    for g in acts.groups(entries):
        out.append("  <Fragment>")
        out += declarations(g.actions, "    ")
        out.append("    <InstallExecuteSequence>")
        out += [sequence_row(a, "      ") for a in sorted(g.actions, key=lambda a: a.sequence)]
        out.append("    </InstallExecuteSequence>")
        out.append("  </Fragment>")
    for a in acts.unscheduled(entries):
        out.append("  <Fragment>")
        out += declarations([a], "    ")
        out.append("  </Fragment>")
    out.append("</Wix>")
    return "\n".join(out) + "\n"


def files(entries):
    return {"wix4/Rovendal.wxi": wxs_include(entries), "wix4/Rovendal.wxs": wxs_fragments(entries)}
