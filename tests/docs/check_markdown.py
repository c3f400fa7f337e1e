#!/usr/bin/env python3
"""Every Markdown page of the project renders as meant, read by a CommonMark parser (cmark):
no code block swallows text after a fence that was meant to close it or runs to the end of
the page, and every link to a file of the tree reaches one.

check_markdown.py SOURCE_DIR: prints one line per fault and exits 1 when there is one."""
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

NS = "{http://commonmark.org/xml/1.0}"
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")


def faults(page, root):
    source = page.read_text(encoding="utf-8")
    xml = subprocess.run(["cmark", "--to", "xml"], input=source, capture_output=True, text=True, check=True).stdout
    tree = ElementTree.fromstring(xml)
    name = page.relative_to(root)
    for block in tree.iter(NS + "code_block"):
        for line in (block.text or "").splitlines():
            if FENCE.match(line):
                yield f"{name}: a code block holds the fence line {line!r}: a fence closed on a line with text?"
    # A fence left open runs to the end of the page: the last block's text ends the page.
    opened = None
    for number, line in enumerate(source.splitlines(), 1):
        fence = FENCE.match(line)
        if not fence:
            continue
        marker = fence.group(1)
        if opened is None:
            opened = (marker, number)
        elif marker[0] == opened[0][0] and len(marker) >= len(opened[0]) and line.strip() == marker:
            opened = None
    if opened is not None:
        yield f"{name}:{opened[1]}: a code fence is never closed"
    for link in tree.iter(NS + "link"):
        target = link.get("destination", "")
        if re.match(r"^[a-z]+:", target) or target.startswith("#") or not target:
            continue
        if not (page.parent / target.split("#")[0]).exists():
            yield f"{name}: the link to {target} reaches no file"


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    pages = [p for p in root.rglob("*.md") if not any(part.startswith("build") or part.startswith(".")
                                                        for part in p.relative_to(root).parts)]
    found = [fault for page in sorted(pages) for fault in faults(page, root)]
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
