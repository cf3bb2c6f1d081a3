"""The README's table of the scheduled forms, spliced between its markers in
the scheduling section."""
from . import actions as acts
from .entry_list import ListError

PATH = "README.md"
SCHEDULE_BEGIN = "<!-- schedule:begin -->"
SCHEDULE_END = "<!-- schedule:end -->"


def schedule_block(entries):
    out = [SCHEDULE_BEGIN,
           "| Group: `Rovendal.<Name>.wxi`, or a fragment of `wix4/Rovendal.wxs` | Its actions at their numbers | Condition |",
           "|---|---|---|"]
    for g in acts.groups(entries):
        rows = sorted(g.actions, key=lambda a: a.sequence)
        conditions = sorted({a.condition or "none" for a in rows})
        out.append("| `%s` | %s | %s |" % (g.name, ", ".join("`%s` %d" % (a.id, a.sequence) for a in rows),
                                          ", ".join("`%s`" % c if c != "none" else c for c in conditions)))
    out.append(SCHEDULE_END)
    return "\n".join(out)


def splice(text, begin, end, block):
    if text.count(begin) != 1 or text.count(end) != 1:
        raise ListError(0, "the README needs one %s line and one %s line" % (begin, end))
    head, rest = text.split(begin, 1)
    tail = rest.split(end, 1)[1]
    return head + block + tail


def documents(entries, current):
    """{path below the source tree: its wanted text}; current(path) reads one."""
    return {PATH: splice(current(PATH), SCHEDULE_BEGIN, SCHEDULE_END, schedule_block(entries))}
