"""The entry list, read and checked: every generated artifact starts here.

read_list(path) gives the entries in list order, or raises ListError with the
line at fault.  The names every artifact shares (an action's ids, its data
formula) live here too, so no two artifacts spell them differently.
"""
import re

# kind: (argument bytes, C result type, number of texts, README result words)
KINDS = {
    "CA": (4, "unsigned int", 0, "0"),
    "I16_0": (0, "short", 0, "16-bit"),
    "I16_1": (4, "short", 1, "16-bit"),
    "I32_0": (0, "int", 0, "32-bit"),
    "I32_1": (4, "int", 1, "32-bit"),
    "I32_2": (8, "int", 2, "32-bit"),
    "TXT_0": (0, "const char*", 0, "text"),
    "TXT_1": (4, "const char*", 1, "text"),
}
# What an entry changes, as bits (entry_list.h makes them C++ constants).
CHANGES = {"nothing": 0, "files": 1, "registry": 2, "windows": 4, "program": 8}
SCHEDULES = ("any", "before-files", "after-files")
FORM_RE = re.compile(r"^(immediate|deferred)(?: (with|undoing) (.+))?$")
# Windows hands a deferred action this property itself: it is never in the data.
DIRECT_PROPERTIES = ("ProductCode",)
# A deferred action's data: its entry's name, then NAME=value fields.  The
# library reads it with these same separators and capacity (entry_list.h).
DATA_SEPARATOR = "*"
DATA_SPLIT = "="
DATA_CAPACITY = 1024
NAME_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
PROPERTY_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_.]*$")


class ListError(Exception):
    def __init__(self, line, reason):
        super().__init__(reason)
        self.line = line


class Entry:
    def __init__(self, line, group, fields):
        (self.name, self.kind, reads, writes, changes, blocks, schedule, form, self.arguments,
         self.finding) = fields[:10]
        places = fields[10] if len(fields) > 10 else "-"
        self.places = "" if places == "-" else places
        self.line = line
        self.group = group
        if not NAME_RE.match(self.name):
            raise ListError(line, "entry name %r is not a C identifier" % self.name)
        if self.kind not in KINDS:
            raise ListError(line, "kind %r is not one of %s" % (self.kind, ", ".join(KINDS)))
        self.bytes, self.c_result, self.texts, self.result_words = KINDS[self.kind]
        self.reads = self._properties(reads)
        self.writes = self._properties(writes)
        if self.kind != "CA" and (self.reads or self.writes):
            raise ListError(line, "a plain entry has no installer properties to read or write")
        words = [w.strip() for w in changes.split(",")]
        if any(w not in CHANGES for w in words) or ("nothing" in words and len(words) > 1):
            raise ListError(line, "changes %r: say nothing, or any of files, registry, windows, program" % changes)
        self.changes = words
        self.blocks = "" if blocks == "-" else blocks
        parts = schedule.split()
        if not parts or parts[0] not in SCHEDULES or parts[1:] not in ([], ["elevated"]):
            raise ListError(line, "schedule %r: any, before-files or after-files, then optionally elevated" % schedule)
        self.schedule = parts[0]
        self.elevated = len(parts) > 1
        self._form(form)
        if (self.arguments == "-") != (self.texts == 0):
            raise ListError(line, "arguments: describe the %d text(s) of kind %s, or - when it takes none"
                            % (self.texts, self.kind))
        if not self.finding or self.finding == "-":
            raise ListError(line, "say what the entry hands back")
        for text in (self.arguments, self.finding, self.blocks, self.places):
            if "|" in text or "*/" in text or "--" in text:
                raise ListError(line, "texts may not hold |, */ or --")

    def _form(self, form):
        self.deferred = False
        self.data = []
        self.undoes = None
        if self.kind != "CA":
            if form != "-":
                raise ListError(self.line, "form: a plain entry runs in its script host: say -")
            return
        m = FORM_RE.match(form)
        if not m or (m.group(1) == "immediate" and m.group(2)):
            raise ListError(self.line, "form %r: immediate, deferred, deferred with PROP, PROP or deferred undoing NAME"
                            % form)
        self.deferred = m.group(1) == "deferred"
        if m.group(2) == "with":
            self.data = self._properties(m.group(3))
            for n in self.data:
                if n not in self.reads or n in DIRECT_PROPERTIES:
                    raise ListError(self.line, "data property %r: only properties the entry reads, not %s"
                                    % (n, ", ".join(DIRECT_PROPERTIES)))
            if len(set(self.data)) != len(self.data):
                raise ListError(self.line, "data property named twice")
            if len(self.data) > 32:
                raise ListError(self.line, "at most 32 data properties (the library counts them in 32 bits)")
        elif m.group(2) == "undoing":
            self.undoes = m.group(3)

    def _properties(self, field):
        if field == "-":
            return []
        names = [n.strip() for n in field.split(",")]
        for n in names:
            if not PROPERTY_RE.match(n):
                raise ListError(self.line, "property %r is not a property name" % n)
        return names

    @property
    def export(self):
        return "_%s@%d" % (self.name, self.bytes)

    @property
    def change_bits(self):
        return sum(CHANGES[w] for w in self.changes)

    @property
    def harmless(self):
        """Changes nothing and returns at once: safe to run anywhere, any time."""
        return self.changes == ["nothing"] and not self.blocks


def read_list(path):
    entries = []
    group = None
    seen = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("## "):
                group = line[3:].strip()
                continue
            if not line.strip() or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split(" | ")]
            if len(fields) not in (10, 11):
                raise ListError(number, "expected 10 fields separated by \" | \" (11 with its keys and files), "
                                        "found %d" % len(fields))
            if group is None:
                raise ListError(number, "an entry before the first \"## source file\" line")
            e = Entry(number, group, fields)
            if e.name in seen:
                raise ListError(number, "%s is already listed on line %d" % (e.name, seen[e.name]))
            seen[e.name] = number
            entries.append(e)
    if not entries:
        raise ListError(0, "the list names no entry")
    for e in entries:
        if e.undoes is not None:
            target = next((d for d in entries if d.name == e.undoes), None)
            if target is None or not target.deferred or target.undoes is not None:
                raise ListError(e.line, "undoing %r: name a deferred custom action listed here" % e.undoes)
    return entries


def groups(entries):
    out = []
    for e in entries:
        if not out or out[-1][0] != e.group:
            out.append((e.group, []))
        out[-1][1].append(e)
    return out


def c_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def plain(s):
    """README wording without Markdown marks, for comments."""
    return s.replace("`", "")


def action_id(e):
    return "Rovendal_" + e.name


def deferred_id(e):
    return action_id(e) + "_Deferred"


def data_id(e):
    return action_id(e) + "_Data"


def rollback_id(e):
    """The rollback action that undoes e, made from the entry that undoes it."""
    return action_id(e) + "_Rollback"


def data_value(e):
    """The formatted text a type-51 action makes e's deferred data from."""
    return DATA_SEPARATOR.join([e.name] + ["%s%s[%s]" % (n, DATA_SPLIT, n) for n in e.data])
