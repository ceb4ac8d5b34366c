#!/usr/bin/python3
# Reads HTML pages that an RTF reader made of the converter's RTF (LibreOffice's
# converter, or unrtf --html) with html5lib and prints for each page, in the
# order given: a line "page"; "text" and the hex of the body's text without
# blanks, in windows-1252 ("?" for what that cannot hold); and "runs" and the
# body's letters and digits, each stretch of them drawn alike preceded by its
# attributes in brackets ("[b]" bold, "[i]" italic, "[u]" underlined, in that
# order, "[]" none). An attribute is what the nearest element that says
# anything of it says: B, STRONG, I, EM and U elements, and the font-weight,
# font-style and text-decoration of a STYLE attribute.
import re
import sys

import html5lib

TAGS = {"b": ("b", True), "strong": ("b", True), "i": ("i", True), "em": ("i", True),
        "u": ("u", True)}


def said(element):
    """What the element says of each attribute."""
    says = {}
    tag = element.tag if isinstance(element.tag, str) else ""
    if tag in TAGS:
        name, on = TAGS[tag]
        says[name] = on
    style = element.attrib.get("style", "")
    for prop, value in re.findall(r"([a-z-]+)\s*:\s*([^;]+)", style):
        value = value.strip()
        if prop == "font-weight":
            says["b"] = value in ("bold", "bolder") or (value.isdigit() and int(value) >= 600)
        elif prop == "font-style":
            says["i"] = value in ("italic", "oblique")
        elif prop == "text-decoration" or prop == "text-decoration-line":
            says["u"] = "underline" in value
    return says


def report(path):
    with open(path, "rb") as page:
        tree = html5lib.parse(page.read(), namespaceHTMLElements=False)
    body = tree.find("body")
    parents = {child: parent for parent in tree.iter() for child in parent}
    text = []
    runs = []
    last = None

    def walk(element):
        nonlocal last
        for piece, owner in pieces(element):
            chain = []
            node = owner
            while node is not None:
                chain.append(node)
                node = parents.get(node)
            attributes = {}
            for node in chain:
                for name, on in said(node).items():
                    attributes.setdefault(name, on)
            marks = "".join(name for name in "biu" if attributes.get(name))
            for c in piece:
                if c.isspace() or c == "\xa0":
                    continue
                text.append(c)
                if c.isascii() and c.isalnum():
                    if marks != last:
                        runs.append("[" + marks + "]")
                        last = marks
                    runs.append(c)

    def pieces(element):
        if element.text:
            yield element.text, element
        for child in element:
            if isinstance(child.tag, str) and child.tag not in ("script", "style", "head", "title"):
                yield from pieces(child)
            if child.tail:
                yield child.tail, element

    if body is not None:
        walk(body)
    print("page")
    print("text " + "".join(text).encode("cp1252", errors="replace").hex())
    print("runs " + "".join(runs))


def main():
    for path in sys.argv[1:]:
        report(path)


if __name__ == "__main__":
    main()
