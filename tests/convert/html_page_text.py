#!/usr/bin/python3
# Parses HTML pages from the converter with html5lib, as a browser would
# that takes UTF-8 unless the page says otherwise, and prints for each page,
# in the order given, what the tests compare with the document: a line
# "page", then the character set the page was read in, the parse errors
# (but those of the doctype, which names a version older than the parser
# knows) as their codes with line and column, the names of all elements and
# attributes met, and the text of the title and of the body, each as the
# hex of its windows-1252 bytes ("?" for what that cannot hold). One run
# reads every page named.
import sys

import html5lib


def as_hex(text):
    return text.encode("cp1252", errors="replace").hex()


def report(path):
    parser = html5lib.HTMLParser(namespaceHTMLElements=False)
    with open(path, "rb") as page:
        tree = parser.parse(page.read(), likely_encoding="utf-8")
    errors = ["%s@%d:%d" % (code, line, column) for (line, column), code, _ in parser.errors
              if "doctype" not in code]
    tags = sorted({element.tag for element in tree.iter() if isinstance(element.tag, str)})
    attributes = sorted({name for element in tree.iter() for name in element.attrib})
    title = tree.find("head/title")
    body = tree.find("body")
    print("page")
    print("encoding " + parser.documentEncoding)
    print("errors " + " ".join(errors))
    print("tags " + " ".join(tags))
    print("attributes " + " ".join(attributes))
    print("title " + as_hex("".join(title.itertext()) if title is not None else ""))
    print("body " + as_hex("".join(body.itertext()) if body is not None else ""))


def main():
    for path in sys.argv[1:]:
        report(path)


if __name__ == "__main__":
    main()
