"""The custom actions a package declares, and where the scheduled ones run.

Every WiX artifact takes its actions from here, so the WiX 3 and WiX 4+ files
cannot disagree on an id, an entry, a type or a place.  The sequence numbers
are written once, in SEQUENCE below; the generator refuses a number used twice
or one that breaks the installer's order.
"""
from .entry_list import ListError, action_id, data_id, data_value, deferred_id, rollback_id

# The standard actions a scheduled action is placed between.
COST_FINALIZE = 1000
INSTALL_VALIDATE = 1400
INSTALL_INITIALIZE = 1500
INSTALL_FILES = 4000
WRITE_REGISTRY_VALUES = 5000
INSTALL_FINALIZE = 6600

# Each scheduled action's number in InstallExecuteSequence, one number per
# action: the data actions after CostFinalize, the closing entry before
# InstallValidate (which looks for files in use), the cached package's removal
# before the file copy, the verbs' removal, rollback and writing (the rollback
# just before the action it undoes), the other machine changes after the file
# copy and the registry writes, the pages once the files are there.
SEQUENCE = {
    "Rovendal_HideProjectDirectories_Data": 1001,
    "Rovendal_RemoveBinFile_Data": 1002,
    "Rovendal_PowerPointShellExtInstall_Data": 1003,
    "Rovendal_SetWiseUpdateLastCheck_Data": 1004,
    "Rovendal_CloseApplication": 1399,
    "Rovendal_RemoveBinFile_Deferred": 3900,
    "Rovendal_PowerPointShellExtUninstall_Deferred": 6501,
    "Rovendal_PowerPointShellExtInstall_Rollback": 6502,
    "Rovendal_PowerPointShellExtInstall_Deferred": 6503,
    "Rovendal_HideProjectDirectories_Deferred": 6504,
    "Rovendal_HidePVElementsDirectories_Deferred": 6505,
    "Rovendal_HideElementDirectories_Deferred": 6506,
    "Rovendal_ModifyFileTime_Deferred": 6507,
    "Rovendal_DeleteHoltrunRegKey_Deferred": 6508,
    "Rovendal_SetWiseUpdateLastCheck_Deferred": 6509,
    "Rovendal_EditWiseUpdateForPV2ThemePack_Deferred": 6510,
    "Rovendal_ViewNewPVUserInfo": 6601,
    "Rovendal_ViewNewUserInfoUpgrade": 6602,
    "Rovendal_ViewNewUserInfoLiranova": 6603,
    "Rovendal_ViewNewUserInfoGeneral": 6604,
    "Rovendal_LaunchDirectXRedirect": 6605,
    "Rovendal_RunDefrag": 6606,
}

# The conditions: work done at the first installation, the verbs' removal at
# the product's own removal (not when a newer version removes this one on its
# way in, which then still needs them), and a page only where the user watches.
FIRST_INSTALL = "NOT Installed"
REMOVAL = 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE'
WATCHED = "NOT Installed AND UILevel >= 4"

# Type bits of the Windows Installer's CustomAction table.
DLL_FROM_BINARY = 1
SET_PROPERTY = 51
IN_SCRIPT = 1024
ROLLBACK = 256
NO_IMPERSONATE = 2048


class Action:
    """One CustomAction: form is immediate, data, deferred or rollback."""

    def __init__(self, entry, form, ident, dll_entry=None, target=None, value=None):
        self.entry = entry
        self.form = form
        self.id = ident
        self.dll_entry = dll_entry  # the export a DLL action calls
        self.target = target        # a data action: the deferred action whose data it sets
        self.value = value          # a data action: its formatted text
        self.sequence = None
        self.condition = None

    @property
    def execute(self):
        return {"deferred": "deferred", "rollback": "rollback"}.get(self.form, "immediate")

    @property
    def impersonate(self):
        return self.form in ("immediate", "data")

    @property
    def type_bits(self):
        base = SET_PROPERTY if self.form == "data" else DLL_FROM_BINARY
        if self.form in ("deferred", "rollback"):
            base |= IN_SCRIPT | NO_IMPERSONATE
        if self.form == "rollback":
            base |= ROLLBACK
        return base


class Group:
    """The actions of one entry that a package takes together, scheduled."""

    def __init__(self, entry, actions):
        self.entry = entry
        self.name = entry.name
        self.actions = actions


def declared(entries):
    """Every action in the order the kit declares it: per custom action its
    immediate form, then its data, deferred and rollback forms."""
    undone_by = {e.undoes: e for e in entries if e.undoes}
    out = []
    for e in entries:
        if e.kind != "CA":
            continue
        out.append(Action(e, "immediate", action_id(e), dll_entry=e.export))
        if not e.deferred:
            continue
        if e.data:
            out.append(Action(e, "data", data_id(e), target=deferred_id(e), value=data_value(e)))
        out.append(Action(e, "deferred", deferred_id(e), dll_entry=e.export))
        undo = undone_by.get(e.name)
        if undo is not None:
            # A rollback action's data would be its own: the undoing entry reads none.
            out.append(Action(e, "rollback", rollback_id(e), dll_entry=undo.export))
    return out


def scheduled_forms(e):
    """The forms of e that have one right place, or none: a machine change
    runs deferred (with its data and rollback); an immediate action bound to
    the file copy (closing a program before it, a page after it) runs so;
    a detection's place depends on what reads its finding."""
    if e.kind != "CA":
        return ()
    if e.deferred:
        return ("data", "deferred", "rollback")
    if e.schedule != "any":
        return ("immediate",)
    return ()


def condition(action, by_id):
    e = action.entry
    if action.form == "data":
        return condition(by_id[action.target], by_id)
    if action.form == "rollback":
        return condition(by_id[deferred_id(e)], by_id)
    if action.form == "deferred":
        return REMOVAL if e.undoes else FIRST_INSTALL
    if e.schedule == "after-files":
        return WATCHED
    return None


def groups(entries):
    """The scheduled action groups, each action with its number and condition."""
    actions = declared(entries)
    by_id = {a.id: a for a in actions}
    out = []
    for e in entries:
        forms = scheduled_forms(e)
        members = [a for a in actions if a.entry is e and a.form in forms]
        if not members:
            continue
        for a in members:
            if a.id not in SEQUENCE:
                raise ListError(e.line, "%s has no sequence number in tools/entries/actions.py" % a.id)
            a.sequence = SEQUENCE[a.id]
            a.condition = condition(a, by_id)
        out.append(Group(e, members))
    check_places(out, by_id)
    return out


def check_places(groups_, by_id):
    scheduled = [a for g in groups_ for a in g.actions]
    names = {a.id for a in scheduled}
    for ident, action in by_id.items():
        if ident in SEQUENCE and ident not in names:
            raise ListError(action.entry.line, "tools/entries/actions.py numbers %s, which has no place of its own"
                            % ident)
    seen = {}
    for a in scheduled:
        if a.sequence in seen:
            raise ListError(a.entry.line, "%s and %s share sequence number %d" % (seen[a.sequence], a.id, a.sequence))
        seen[a.sequence] = a.id
    script = sorted((a.sequence, a.id) for a in scheduled if a.form in ("deferred", "rollback"))
    for a in scheduled:
        n, e = a.sequence, a.entry
        if a.form == "data":
            ok = COST_FINALIZE < n < by_id[a.target].sequence
            where = "after CostFinalize and before %s" % a.target
        elif a.form == "rollback":
            later = [ident for number, ident in script if number > n]
            ok = bool(later) and later[0] == deferred_id(e)
            where = "just before %s" % deferred_id(e)
        elif a.form == "deferred" and e.schedule == "before-files":
            ok = INSTALL_INITIALIZE < n < INSTALL_FILES
            where = "between InstallInitialize and InstallFiles"
        elif a.form == "deferred" and e.schedule == "after-files":
            ok = WRITE_REGISTRY_VALUES < n < INSTALL_FINALIZE
            where = "after WriteRegistryValues, before InstallFinalize"
        elif a.form == "deferred":
            ok = INSTALL_INITIALIZE < n < INSTALL_FINALIZE
            where = "in the script"
        elif e.schedule == "before-files":
            ok = COST_FINALIZE < n < INSTALL_VALIDATE
            where = "after CostFinalize, before InstallValidate"
        else:
            ok = n > INSTALL_FINALIZE
            where = "after InstallFinalize"
        if not ok:
            raise ListError(e.line, "%s at %d: it runs %s" % (a.id, n, where))


def note(e):
    """What a custom action's comment in a kit file says of it."""
    words = ["reads " + (", ".join(e.reads) or "no property"),
             "writes " + (", ".join(e.writes) or "no property")]
    if e.changes != ["nothing"]:
        words.append("changes " + ", ".join(e.changes))
    if e.blocks:
        words.append("may block " + e.blocks)
    if e.deferred:
        where = {"before-files": "after InstallInitialize, before InstallFiles"}.get(
            e.schedule, "after InstallFiles and WriteRegistryValues")
        words.append("run %s deferred, %s" % (deferred_id(e), where))
    elif e.schedule != "any":
        # An immediate action runs while the script is written, before any file is copied.
        words.append("run %s InstallFinalize" % e.schedule.split("-")[0])
    if e.elevated:
        words.append("needs elevation")
    return "; ".join(words)


def unscheduled(entries):
    """The actions no group schedules (the detections, and the immediate forms
    of the machine changes), which an author places by hand beside the groups."""
    grouped = {a.id for g in groups(entries) for a in g.actions}
    return [a for a in declared(entries) if a.id not in grouped]


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def xml_attribute(s):
    return xml_text(s).replace('"', "&quot;")
