#!/usr/bin/env python3
"""Writes the table of HTML's named character references (the names that end with ";", each
with the one or two code points it stands for) as C++ source, sorted by name, from Python's
html.entities, which holds the list of the HTML standard.

   make_html_entities.py OUTPUT
"""
import html.entities
import sys


def main(output):
    rows = []
    # Sorted by the name without its ";", as the program looks names up.
    for name, text in sorted(html.entities.html5.items(), key=lambda item: item[0][:-1]):
        if not name.endswith(";"):
            continue  # the legacy forms without ";" are no references in XML
        codes = [ord(c) for c in text]
        if not 1 <= len(codes) <= 2 or not name[:-1].isascii() or not name[:-1].isalnum():
            sys.exit(f"unexpected entity {name!r} = {codes}")
        codes += [0] * (2 - len(codes))
        rows.append(f'    {{"{name[:-1]}", 0x{codes[0]:X}, 0x{codes[1]:X}}},')
    if len(rows) < 2000:
        sys.exit(f"only {len(rows)} entities: html.entities looks incomplete")
    with open(output, "w", encoding="ascii") as f:
        f.write("// Written by cmake/make_html_entities.py from Python's html.entities.\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
