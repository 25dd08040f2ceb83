#!/usr/bin/env python3
"""The data rows of an export as Python's own readers see them, for the
corpus test: one JSON object a row, with the line the row starts on (or
its place among a JSON export's books), its title and first author, and
whether each is valid UTF-8.

Usage: corpus_rows.py FILE TITLE-COLUMN AUTHOR-COLUMN
"""
import csv
import io
import json
import sys


def text_of(raw):
    """The text, and whether its bytes were UTF-8."""
    try:
        return raw.encode("utf-8", "surrogateescape").decode("utf-8"), True
    except UnicodeDecodeError:
        return raw, False


def main():
    path, title_column, author_column = sys.argv[1:4]
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    out = []
    if data.lstrip().startswith(b"{"):
        books = json.loads(data.decode("utf-8"))
        for place, book in enumerate(books.values(), start=1):
            out.append({"line": place, "title": book.get(title_column, ""),
                        "author": book.get(author_column, ""), "utf8": True})
    else:
        text = data.decode("utf-8", "surrogateescape")
        header_line = text.split("\n", 1)[0]
        tabs = header_line.count("\t") > header_line.count(",")
        # LibraryThing's tab-separated export never quotes.
        reader = csv.reader(io.StringIO(text, newline=""), delimiter="\t" if tabs else ",",
                            quoting=csv.QUOTE_NONE if tabs else csv.QUOTE_MINIMAL)
        header = next(reader)
        names = [name.strip().strip("'").strip().lower() for name in header]
        ended = reader.line_num
        lines = text.split("\n")
        for row in reader:
            start = ended + 1
            while start <= len(lines) and lines[start - 1].strip("\r") == "":
                start += 1
            ended = reader.line_num
            if not any(field.strip() for field in row):
                continue
            cells = dict(zip(names, row))
            title, title_ok = text_of(cells.get(title_column.lower(), ""))
            author, author_ok = text_of(cells.get(author_column.lower(), ""))
            out.append({"line": start, "title": title, "author": author,
                        "utf8": title_ok and author_ok})
    json.dump(out, sys.stdout)


main()
