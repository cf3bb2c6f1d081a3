#!/usr/bin/env python3
"""The WiX 3 kit (which wixl builds and the Wine tests install) and the WiX 4+
kit (which no compiler here reads) declare the same actions, scheduled the
same way: every action has the same entry, type bits, impersonation, return,
data formula, sequence number and condition in both, each WiX 3 scheduled
include holds the same actions as one WiX 4+ fragment, and no WiX 3 idiom is
left in a v4 file.  The two worked examples take the same groups and schedule
the same rows of their own.

Then each planted difference (a changed type, condition, sequence number, an
idiom of WiX 3 in a v4 file) must make the check fail: the check is only
trusted when it is seen to catch them.

usage: test_wix_forms.py GENERATED_DIR EXAMPLE.wxs EXAMPLE.v4.wxs
"""
import glob
import os
import re
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET

V3 = "http://schemas.microsoft.com/wix/2006/wi"
V4 = "http://wixtoolset.org/schemas/v4/wxs"
EXECUTE_BITS = {"immediate": 0, "deferred": 1024, "rollback": 1024 | 256, "commit": 1024 | 512}
RETURN_BITS = {"check": 0, "ignore": 64, "asyncWait": 128, "asyncNoWait": 192}


def local(tag):
    return tag.split("}", 1)[-1]


def namespace(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def parse(path, faults):
    # wixl and WiX expand <?include?> themselves; ElementTree leaves the
    # processing instructions out, which is what the check wants.
    try:
        return ET.parse(path).getroot()
    except ET.ParseError as err:
        faults.append("%s: not well-formed: %s" % (path, err))
        return None


class Action:
    """What a CustomAction element makes of its row in the CustomAction table."""

    def __init__(self, element, where, binary_attribute, faults):
        a = element.attrib
        self.id = a.get("Id")
        self.where = where
        if "Property" in a:
            self.source, self.entry, self.data = 51, a["Property"], a.get("Value")
        else:
            self.source, self.entry, self.data = 1, a.get("DllEntry"), None
            if a.get(binary_attribute) != "Rovendal":
                faults.append("%s: %s takes no %s=\"Rovendal\"" % (where, self.id, binary_attribute))
        # wixl reads an unset Impersonate as "no" where WiX reads "yes": both kits say it.
        if "Impersonate" not in a:
            faults.append("%s: %s leaves its impersonation unset" % (where, self.id))
        self.impersonate = a.get("Impersonate", "yes")
        self.execute = a.get("Execute", "immediate")
        self.returns = a.get("Return", "check")
        self.type = (self.source | EXECUTE_BITS.get(self.execute, -1) | RETURN_BITS.get(self.returns, -1) |
                     (2048 if self.impersonate == "no" else 0))

    def facts(self):
        return {"entry": self.entry, "type": self.type, "impersonation": self.impersonate,
                "return": self.returns, "data formula": self.data}


def wix3_idioms(root, path, faults):
    """A v4 file that still speaks WiX 3; WiX 4+ refuses it or drops what it says."""
    if namespace(root.tag) != V4:
        faults.append("%s: namespace %r, not the v4 one" % (path, namespace(root.tag)))
    for el in root.iter():
        name = local(el.tag)
        if "BinaryKey" in el.attrib:
            faults.append("%s: %s %s keeps BinaryKey (BinaryRef in WiX 4+)" % (path, name, el.get("Id", "")))
        if name == "Product":
            faults.append("%s: a Product element (Package in WiX 4+)" % path)
        if name == "Condition":
            faults.append("%s: a Condition element (a Condition attribute in WiX 4+)" % path)
        if el.get("Id") == "TARGETDIR":
            faults.append("%s: TARGETDIR (StandardDirectory in WiX 4+)" % path)
        if "Bitness" in el.attrib and name == "CustomAction":
            faults.append("%s: Bitness on %s (script actions only)" % (path, el.get("Id")))
        if name in ("Custom", "Level", "Publish", "Feature", "Component") and (el.text or "").strip():
            faults.append("%s: %s %s holds condition text %r (an attribute in WiX 4+)"
                          % (path, name, el.get("Action", el.get("Id", "")), el.text.strip()))


def rows(root, path, v4, faults):
    """{action: (sequence, condition)} of the InstallExecuteSequence rows under root."""
    out = {}
    for seq in root.iter():
        if local(seq.tag) != "InstallExecuteSequence":
            continue
        for custom in seq:
            if local(custom.tag) != "Custom":
                continue
            action = custom.get("Action")
            text = (custom.text or "").strip() or None
            condition = custom.get("Condition") if v4 else text
            if action in out:
                faults.append("%s: %s scheduled twice" % (path, action))
            out[action] = (custom.get("Sequence"), condition)
    return out


def actions_under(root, where, v4, faults):
    binary = "BinaryRef" if v4 else "BinaryKey"
    return [Action(el, where, binary, faults) for el in root.iter() if local(el.tag) == "CustomAction"]


def compare(label, left, right, faults):
    """left and right: {action id: facts}; every fact the same in both."""
    for ident in sorted(set(left) | set(right)):
        if ident not in left or ident not in right:
            faults.append("%s: %s only in the %s form" % (label, ident, "WiX 3" if ident in left else "WiX 4+"))
            continue
        for fact, value in left[ident].items():
            if right[ident][fact] != value:
                faults.append("%s: %s has %s %r in WiX 3, %r in WiX 4+" % (label, ident, fact, value,
                                                                         right[ident][fact]))


def check_kit(gen):
    faults = []
    v3_all = parse(os.path.join(gen, "Rovendal.wxi"), faults)
    v4_all = parse(os.path.join(gen, "wix4", "Rovendal.wxi"), faults)
    v4_frag = parse(os.path.join(gen, "wix4", "Rovendal.wxs"), faults)
    if None in (v3_all, v4_all, v4_frag):
        return faults
    if namespace(v3_all.tag) != V3:
        faults.append("Rovendal.wxi: namespace %r, not WiX 3's" % namespace(v3_all.tag))
    for root, name in ((v4_all, "wix4/Rovendal.wxi"), (v4_frag, "wix4/Rovendal.wxs")):
        wix3_idioms(root, name, faults)

    def table(actions):
        out = {}
        for a in actions:
            if a.id in out:
                faults.append("%s: %s declared twice" % (a.where, a.id))
            out[a.id] = a.facts()
        return out

    # The by-hand includes: the same actions, the same facts.
    compare("Rovendal.wxi / wix4/Rovendal.wxi", table(actions_under(v3_all, "Rovendal.wxi", False, faults)),
            table(actions_under(v4_all, "wix4/Rovendal.wxi", True, faults)), faults)

    # The scheduled forms: each WiX 3 include is one WiX 4+ fragment.
    v3_groups = {}
    v3_actions, v3_rows = [], {}
    for path in sorted(glob.glob(os.path.join(gen, "Rovendal.*.wxi"))):
        name = os.path.basename(path)
        root = parse(path, faults)
        if root is None or name == "Rovendal.Binary.wxi":
            continue
        if namespace(root.tag) != V3:
            faults.append("%s: namespace %r, not WiX 3's" % (name, namespace(root.tag)))
        found = actions_under(root, name, False, faults)
        v3_actions += found
        own = rows(root, name, False, faults)
        for action in own:
            if action in v3_rows:
                faults.append("%s: %s is scheduled by another include too" % (name, action))
            if action not in {a.id for a in found}:
                faults.append("%s: schedules %s, which it does not declare" % (name, action))
        v3_rows.update(own)
        if own:
            v3_groups[frozenset(a.id for a in found)] = name
    v4_actions, v4_rows, v4_groups = [], {}, {}
    for fragment in v4_frag:
        if local(fragment.tag) != "Fragment":
            continue
        found = actions_under(fragment, "wix4/Rovendal.wxs", True, faults)
        v4_actions += found
        own = rows(fragment, "wix4/Rovendal.wxs", True, faults)
        for action in own:
            if action in v4_rows:
                faults.append("wix4/Rovendal.wxs: %s is scheduled by two fragments" % action)
            if action not in {a.id for a in found}:
                faults.append("wix4/Rovendal.wxs: a fragment schedules %s without declaring it" % action)
        v4_rows.update(own)
        if own:
            v4_groups[frozenset(a.id for a in found)] = True
    compare("scheduled includes / wix4/Rovendal.wxs", table(v3_actions), table(v4_actions), faults)
    compare("scheduled includes / wix4/Rovendal.wxi", table(v3_actions),
            table(actions_under(v4_all, "wix4/Rovendal.wxi", True, [])), faults)
    for group, name in sorted(v3_groups.items(), key=lambda g: g[1]):
        if group not in v4_groups:
            faults.append("%s: no WiX 4+ fragment holds exactly its actions %s" % (name, ", ".join(sorted(group))))
    if len(v3_groups) != len(v4_groups):
        faults.append("%d scheduled WiX 3 includes, %d scheduled WiX 4+ fragments" % (len(v3_groups), len(v4_groups)))
    compare("sequence rows", {a: {"sequence number": s, "condition": c} for a, (s, c) in v3_rows.items()},
            {a: {"sequence number": s, "condition": c} for a, (s, c) in v4_rows.items()}, faults)
    for label, table_rows in (("WiX 3", v3_rows), ("WiX 4+", v4_rows)):
        numbers = {}
        for action, (number, _) in table_rows.items():
            if number in numbers:
                faults.append("%s: %s and %s share sequence number %s" % (label, numbers[number], action, number))
            numbers[number] = action
    return faults


def example_forms(v3_path, v4_path, gen):
    """The two examples take the same groups and schedule the same rows of their own."""
    faults = []
    v3, v4 = parse(v3_path, faults), parse(v4_path, faults)
    if v3 is None or v4 is None:
        return faults
    wix3_idioms(v4, os.path.basename(v4_path), faults)
    text = open(v3_path, encoding="utf-8").read()
    included = set(re.findall(r"<\?include Rovendal\.(\w+)\.wxi\?>", text)) - {"Binary", "Unscheduled"}
    v4_frag = parse(os.path.join(gen, "wix4", "Rovendal.wxs"), faults)
    group_of = {}
    for fragment in v4_frag if v4_frag is not None else []:
        for a in actions_under(fragment, "", True, []):
            if rows(fragment, "", True, []):
                group_of[a.id] = a.id.split("_")[1]
    referenced = {el.get("Id") for el in v4.iter() if local(el.tag) == "CustomActionRef"}
    unknown = referenced - set(group_of)
    if unknown:
        faults.append("%s: CustomActionRef to %s, no scheduled fragment's action" % (v4_path, ", ".join(sorted(unknown))))
    taken = {group_of[r] for r in referenced if r in group_of}
    if taken != included:
        faults.append("the examples take different groups: WiX 3 %s, WiX 4+ %s" % (sorted(included), sorted(taken)))
    compare("the examples' own rows", {a: {"sequence number": s, "condition": c}
                                       for a, (s, c) in rows(v3, v3_path, False, faults).items()},
            {a: {"sequence number": s, "condition": c} for a, (s, c) in rows(v4, v4_path, True, faults).items()},
            faults)
    return faults


# Each: the file below the generated folder, the text planted in place of the
# first occurrence of another, and words the check must report.
PLANTS = [
    ("changed type", "wix4/Rovendal.wxs",
     'DllEntry="_HideProjectDirectories@4" Execute="deferred"', 'DllEntry="_HideProjectDirectories@4" Execute="rollback"',
     "has type 3073 in WiX 3, 3329 in WiX 4+"),
    ("changed condition", "wix4/Rovendal.wxs",
     'Condition="REMOVE=&quot;ALL&quot; AND NOT UPGRADINGPRODUCTCODE"', 'Condition="REMOVE=&quot;ALL&quot;"',
     "Rovendal_PowerPointShellExtUninstall_Deferred has condition"),
    ("changed sequence number", "Rovendal.HideProjectDirectories.wxi", 'Sequence="6504"', 'Sequence="6501"',
     "share sequence number 6501"),
    ("changed impersonation", "wix4/Rovendal.wxi",
     'DllEntry="_GetPresviaVersion@4" Execute="immediate" Impersonate="yes"',
     'DllEntry="_GetPresviaVersion@4" Execute="immediate" Impersonate="no"', "has impersonation 'yes' in WiX 3"),
    ("changed data formula", "wix4/Rovendal.wxs", "*ProductVersion=[ProductVersion]", "*ProductVersion=[ProductCode]",
     "has data formula"),
    ("BinaryKey in a v4 file", "wix4/Rovendal.wxs", 'BinaryRef="Rovendal"', 'BinaryKey="Rovendal"', "keeps BinaryKey"),
    ("condition text in a v4 file", "wix4/Rovendal.wxs",
     '<Custom Action="Rovendal_ModifyFileTime_Deferred" Sequence="6507" Condition="NOT Installed"/>',
     '<Custom Action="Rovendal_ModifyFileTime_Deferred" Sequence="6507">NOT Installed</Custom>',
     "holds condition text"),
    ("an action left out of its group", "wix4/Rovendal.wxs",
     '<Custom Action="Rovendal_PowerPointShellExtInstall_Rollback" Sequence="6502" Condition="NOT Installed"/>', "",
     "Rovendal_PowerPointShellExtInstall_Rollback only in the WiX 3 form"),
]
EXAMPLE_PLANTS = [
    ("TARGETDIR in the v4 example", '<StandardDirectory Id="ProgramFilesFolder">',
     '<StandardDirectory Id="TARGETDIR">', "TARGETDIR"),
    ("Product in the v4 example", '<Media Id="1"', '<Product Id="Leftover"/><Media Id="1"', "a Product element"),
]


def main(gen, example, example_v4):
    failed = 0
    faults = check_kit(gen) + example_forms(example, example_v4, gen)
    for f in faults:
        print("FAIL %s" % f)
    failed += len(faults)
    with tempfile.TemporaryDirectory() as tmp:
        for name, path, old, new, words in PLANTS:
            copy = os.path.join(tmp, name.replace(" ", "_"))
            shutil.copytree(gen, copy)
            target = os.path.join(copy, path)
            text = open(target, encoding="utf-8").read()
            if old not in text:
                print("FAIL planted %s: %r is not in %s" % (name, old, path))
                failed += 1
                continue
            open(target, "w", encoding="utf-8").write(text.replace(old, new, 1))
            found = check_kit(copy)
            if not any(words in f for f in found):
                print("FAIL planted %s went unseen (%s)" % (name, "; ".join(found) or "no fault"))
                failed += 1
        for name, old, new, words in EXAMPLE_PLANTS:
            text = open(example_v4, encoding="utf-8").read()
            planted = os.path.join(tmp, "example.v4.wxs")
            open(planted, "w", encoding="utf-8").write(text.replace(old, new, 1))
            found = example_forms(example, planted, gen)
            if old not in text or not any(words in f for f in found):
                print("FAIL planted %s went unseen (%s)" % (name, "; ".join(found) or "no fault"))
                failed += 1
    print("WiX forms: %d fault(s), %d planted difference(s) tried" % (failed, len(PLANTS) + len(EXAMPLE_PLANTS)))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:4]))
