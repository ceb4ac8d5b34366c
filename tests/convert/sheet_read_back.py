#!/usr/bin/python3
# Reads back what tavdoc writes of Sheet files, as other programs read it,
# and prints it line by line for the tests to compare; every text as the
# hex of its UTF-8 bytes ("-" for an empty one).
#   sheet_read_back.py csv FILE...   Python's csv module: per file "file",
#                                    then per record "record" and the fields
#   sheet_read_back.py html FILE...  html5lib, as a browser reads the page
#                                    (its declared character set): per file
#                                    "file", "error CODE" per parse error,
#                                    "title TEXT", and per table "table",
#                                    per row "row", per cell "cell TAG TEXT
#                                    TITLE STYLE"
#   sheet_read_back.py xlsx FILE...  the cells of a workbook's first sheet:
#                                    per file "file", per cell "cell REF
#                                    TYPE VALUE" (TYPE as the file says it:
#                                    n number, s or str or inlineStr text,
#                                    b boolean, e error)
import csv
import sys
import zipfile
import xml.etree.ElementTree as ElementTree

import html5lib


def hexed(text):
    return text.encode("utf-8").hex() if text else "-"


def read_csv(path):
    print("file")
    with open(path, newline="", encoding="utf-8") as stream:
        for record in csv.reader(stream, strict=True):
            print("record " + " ".join(hexed(field) for field in record))


def text_of(element):
    return "".join(element.itertext())


def read_html(path):
    print("file")
    parser = html5lib.HTMLParser(namespaceHTMLElements=False)
    with open(path, "rb") as page:
        tree = parser.parse(page.read())
    for position, code, data in parser.errors:
        print("error " + code)
    title = tree.find("head/title")
    print("title " + hexed(text_of(title) if title is not None else ""))
    for table in tree.iter("table"):
        print("table")
        for row in table.iter("tr"):
            print("row")
            for cell in row:
                if cell.tag not in ("td", "th"):
                    continue
                print("cell %s %s %s %s" % (cell.tag, hexed(text_of(cell)),
                                            hexed(cell.get("title", "")),
                                            hexed(cell.get("style", ""))))


MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def read_xlsx(path):
    print("file")
    with zipfile.ZipFile(path) as book:
        names = book.namelist()
        shared = []
        if "xl/sharedStrings.xml" in names:
            for item in ElementTree.fromstring(book.read("xl/sharedStrings.xml")).iter(MAIN + "si"):
                shared.append("".join(t.text or "" for t in item.iter(MAIN + "t")))
        sheet = ElementTree.fromstring(book.read("xl/worksheets/sheet1.xml"))
        for cell in sheet.iter(MAIN + "c"):
            kind = cell.get("t", "n")
            value = cell.find(MAIN + "v")
            text = value.text if value is not None and value.text is not None else ""
            if kind == "s":
                text = shared[int(text)]
            elif kind == "inlineStr":
                text = "".join(t.text or "" for t in cell.iter(MAIN + "t"))
            print("cell %s %s %s" % (cell.get("r"), kind, hexed(text)))


def main():
    readers = {"csv": read_csv, "html": read_html, "xlsx": read_xlsx}
    reader = readers[sys.argv[1]]
    for path in sys.argv[2:]:
        reader(path)


if __name__ == "__main__":
    main()
