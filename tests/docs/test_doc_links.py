#!/usr/bin/env python3
"""Every relative link in the README and the documents under docs/ leads to a
file or folder of the source tree, so a section moved to a document of its own
leaves no link behind it.

usage: test_doc_links.py SOURCE_DIR
"""
import glob
import os
import re
import sys
import tempfile

# [text](target) and [text](target "title"); images alike.
LINK_RE = re.compile(r"\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
FENCE_RE = re.compile(r"^(```|~~~).*?^\1", re.M | re.S)


def broken_links(path):
    """(line number, target) of each relative link whose file is missing."""
    text = open(path, encoding="utf-8").read()
    # Code blocks hold commands and XML, not links.
    text = FENCE_RE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    out = []
    for m in LINK_RE.finditer(text):
        target = m.group(1)
        if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I) or target.startswith("#"):
            continue  # a web address, mail, or a place in the same page
        file_part = target.split("#", 1)[0]
        if not os.path.exists(os.path.join(os.path.dirname(path), file_part)):
            out.append((text.count("\n", 0, m.start()) + 1, target))
    return out


def main(source):
    pages = [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    failed = 0
    for page in pages:
        for line, target in broken_links(page):
            print("FAIL %s:%d: the link %s leads nowhere" % (os.path.relpath(page, source), line, target))
            failed += 1
    # The check itself: a page beside a real file, linking it, a missing one
    # and one inside a code block, finds exactly the missing one.
    with tempfile.TemporaryDirectory() as tmp:
        open(os.path.join(tmp, "there.md"), "w").write("x\n")
        page = os.path.join(tmp, "page.md")
        open(page, "w").write("[a](there.md#part) [b](gone.md) [c](https://example.com/x)\n"
                              "```\n[d](also-gone.md)\n```\n")
        if broken_links(page) != [(1, "gone.md")]:
            print("FAIL the link check misreads a page: %r" % broken_links(page))
            failed += 1
    print("document links: %d page(s), %d failed" % (len(pages), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
