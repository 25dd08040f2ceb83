#!/usr/bin/env python3
"""Reads listings back with Python's own parsers, independent of the
program's. Each FILE holds what `list --format FORMAT --fields number,title,
author,publisher,genre,year,edition,pages` wrote; for each, a line "# FILE"
is printed, then a line a book with each text's bytes in hex:
NUMBER|TITLE|AUTHOR|PUBLISHER|GENRE|YEAR|EDITION|PAGES, or a line
"error: ..." when the listing does not parse. Many files a run, since
Python takes a while to start.

Usage: read_listing.py FORMAT FILE [FORMAT FILE ...]   (csv, tsv, json, jsonl)
"""
import csv
import io
import json
import re
import sys

FIELDS = ["number", "title", "author", "publisher", "genre", "year", "edition", "pages"]
TEXTS = {"title", "author", "publisher", "genre"}
HEADINGS = ["Number", "Title", "Author", "Publisher", "Genre", "Year", "Edition", "Pages"]


def line_of(values):
    """values: bytes for the texts, ints for the numbers."""
    return "|".join(values[f].hex() if f in TEXTS else str(values[f]) for f in FIELDS)


def from_rows(rows):
    if not rows or rows[0] != HEADINGS:
        raise ValueError(f"the heading is {rows[0] if rows else None}")
    out = []
    for row in rows[1:]:
        if len(row) != len(FIELDS):
            raise ValueError(f"a row of {len(row)} fields: {row!r}")
        out.append(line_of({f: (v if f in TEXTS else int(v)) for f, v in zip(FIELDS, row)}))
    return out


def tsv_field(text):
    escapes = {b"t": b"\t", b"n": b"\n", b"r": b"\r", b"\\": b"\\"}
    return re.sub(rb"\\(.)", lambda m: escapes[m.group(1)], text, flags=re.S)


def from_json_object(book):
    if sorted(set(book) - {"escaped"}) != sorted(FIELDS):
        raise ValueError(f"an object with the members {sorted(book)}")
    escaped = set(book.get("escaped", []))
    values = {}
    for f in FIELDS:
        if f not in TEXTS:
            values[f] = book[f]
        elif f in escaped:
            # A text that is not UTF-8: its stray bytes as \xNN, its
            # backslashes doubled, the rest as UTF-8.
            raw = book[f].encode("utf-8")
            values[f] = re.sub(rb"\\(\\|x([0-9A-F]{2}))",
                               lambda m: b"\\" if m.group(1) == b"\\" else bytes([int(m.group(2), 16)]),
                               raw)
        else:
            values[f] = book[f].encode("utf-8")
    return line_of(values)


def read(kind, data):
    if kind == "csv":
        # latin-1 maps each byte to one character, so bytes come back as read.
        rows = list(csv.reader(io.StringIO(data.decode("latin-1"), newline="")))
        rows = [[f.encode("latin-1") for f in row] for row in rows]
        rows[0] = [f.decode() for f in rows[0]]
        lines = from_rows(rows)
    elif kind == "tsv":
        if not data.endswith(b"\n"):
            raise ValueError("the last line has no line end")
        rows = [[tsv_field(f) for f in line.split(b"\t")] for line in data[:-1].split(b"\n")]
        rows[0] = [f.decode() for f in rows[0]]
        lines = from_rows(rows)
    elif kind == "json":
        lines = [from_json_object(b) for b in json.loads(data.decode("utf-8"))]
    elif kind == "jsonl":
        lines = [from_json_object(json.loads(line.decode("utf-8")))
                 for line in data.split(b"\n") if line]
    else:
        raise ValueError(f"no format {kind}")
    return lines


def main():
    arguments = sys.argv[1:]
    for kind, path in zip(arguments[::2], arguments[1::2]):
        print(f"# {path}")
        try:
            for line in read(kind, open(path, "rb").read()):
                print(line)
        except (ValueError, KeyError, IndexError, UnicodeDecodeError) as error:
            print(f"error: {error!r}")


if __name__ == "__main__":
    main()
