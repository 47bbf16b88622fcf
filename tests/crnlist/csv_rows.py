#!/usr/bin/env python3
"""Reads a CSV file as R's read.csv and pandas' read_csv read it without
options (Python's csv module, its default dialect, strict about quoting) and
prints its rows: the fields of a row separated by the unit separator 0x1F,
one row per line. Exits with 1 when the file is no valid CSV, or when a row
has another number of fields than the heading."""
import csv
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, strict=True))
for row in rows:
    if len(row) != len(rows[0]):
        sys.exit(f"row {row} has {len(row)} fields, the heading {len(rows[0])}")
    print("\x1f".join(row))
