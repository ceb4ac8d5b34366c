#!/usr/bin/python3
# Parses an HTML page from the converter with html5lib, as a browser would
# (windows-1252 when the page names no character set), and prints what the
# tests compare with the document: the names of all elements and attributes
# met, and the text of the title and of the body, each as the hex of its
# windows-1252 bytes ("?" for what that cannot hold).
import sys

import html5lib


def as_hex(text):
    return text.encode("cp1252", errors="replace").hex()


def main():
    with open(sys.argv[1], "rb") as page:
        tree = html5lib.parse(page.read(), override_encoding="windows-1252",
                              namespaceHTMLElements=False)
    tags = sorted({element.tag for element in tree.iter() if isinstance(element.tag, str)})
    attributes = sorted({name for element in tree.iter() for name in element.attrib})
    title = tree.find("head/title")
    body = tree.find("body")
    print("tags " + " ".join(tags))
    print("attributes " + " ".join(attributes))
    print("title " + as_hex("".join(title.itertext()) if title is not None else ""))
    print("body " + as_hex("".join(body.itertext()) if body is not None else ""))


if __name__ == "__main__":
    main()
