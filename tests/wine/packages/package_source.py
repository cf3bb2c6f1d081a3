#!/usr/bin/env python3
"""Makes a test package's WiX source from its template: the files the package
installs, whose names may be build data, and the build's own values.

    package_source.py CATALOGUE TEMPLATE OUT.wxs PAYLOAD_DIR [NAME=VALUE ...]

In the template:
- @NAME@ is replaced by a NAME=VALUE argument's value, @CAT_LABEL@ by the
  build data's value of LABEL (a product code, a set or profile name);
- <RovendalPayload Files="REL;REL..."/> becomes the folders and components
  below the enclosing folder that install each REL (a path relative to it,
  {LABEL} standing for build data), and <RovendalPayloadRefs/> their
  ComponentRefs.
Each payload file is written below PAYLOAD_DIR with a last-write time long
past, so a test sees whether an action stamped it after the copy, and named
from OUT's folder, where wixl runs (it takes no absolute source paths).
"""
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import gen_catalogue  # noqa: E402

LONG_PAST = 981172800  # 2001-02-03 04:00 UTC


def guid(*parts):
    h = hashlib.sha1("/".join(parts).encode()).hexdigest().upper()
    return "{0E5A7C00-%s-4%s-8%s-%s}" % (h[0:4], h[4:7], h[7:10], h[10:22])


def payload(files, catalogue, package, payload_dir, base, indent):
    """The WiX folders and components for the files, and their ComponentRefs."""
    tree = {}
    paths = []
    for rel in files:
        rel = re.sub(r"\{(\w+)\}", lambda m: catalogue[m.group(1)], rel.strip())
        paths.append(rel)
        node = tree
        for part in rel.split("\\")[:-1]:
            node = node.setdefault(part, {})
        node.setdefault(None, []).append(rel)
    refs = []
    lines = []

    def emit(node, depth, where):
        pad = " " * (indent + 2 * depth)
        for rel in node.get(None, []):
            n = len(refs) + 1
            source = os.path.join(payload_dir, package, *rel.split("\\"))
            os.makedirs(os.path.dirname(source), exist_ok=True)
            with open(source, "w") as f:
                f.write(rel + "\n")
            os.utime(source, (LONG_PAST, LONG_PAST))
            lines.append('%s<Component Id="Payload%d" Guid="%s">' % (pad, n, guid(package, rel)))
            lines.append('%s  <File Id="Payload%d" Name="%s" Source="%s" KeyPath="yes"/>' %
                         (pad, n, rel.split("\\")[-1], os.path.relpath(source, base)))
            lines.append("%s</Component>" % pad)
            refs.append('<ComponentRef Id="Payload%d"/>' % n)
        for name, child in node.items():
            if name is None:
                continue
            folder = where + "\\" + name
            lines.append('%s<Directory Id="PayloadDir%s" Name="%s">' %
                         (pad, hashlib.sha1(folder.encode()).hexdigest()[:10].upper(), name))
            emit(child, depth + 1, folder)
            lines.append("%s</Directory>" % pad)

    emit(tree, 0, "")
    return "\n".join(lines), refs


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[3].strip())
        return 2
    catalogue_path, template, out, payload_dir = argv[:4]
    values = dict(a.split("=", 1) for a in argv[4:])
    catalogue = gen_catalogue.parse(catalogue_path)
    package = os.path.basename(out).split(".")[0]
    text = open(template, encoding="utf-8").read()
    text = re.sub(r"@CAT_(\w+)@", lambda m: catalogue[m.group(1)], text)
    text = re.sub(r"@(\w+)@", lambda m: values[m.group(1)], text)

    refs = []

    def expand(m):
        indent = len(m.group(1))
        xml, these = payload(m.group(2).split(";"), catalogue, package, payload_dir, os.path.dirname(os.path.abspath(out)), indent)
        refs.extend(these)
        return xml

    text = re.sub(r'^( *)<RovendalPayload Files="([^"]*)"/>$', expand, text, flags=re.M)
    text = re.sub(r"^( *)<RovendalPayloadRefs/>$", lambda m: "\n".join(m.group(1) + r for r in refs),
                  text, flags=re.M)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
