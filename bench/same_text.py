#!/usr/bin/env python3
"""Fails unless two trees hold the same files with the same text, whatever their encoding.

    same_text.py TREE_A TREE_B

A file is read as UTF-8 where its bytes are valid UTF-8 and as code page 932 otherwise; then
the charset a page declares and numeric character references (which a code page 932 page
writes for what it cannot hold) are taken as what they stand for. This is the check that a
site saved in UTF-8 (make_site.py --utf8) gives the pages of the same site in code page 932.
The list of the files written (.diarygen-files) is taken by its names: the records after them
(sizes, times, inodes, hashes) are those of other files.
"""

import os
import re
import sys

CHARSET = re.compile(r'charset="(?:Shift_JIS|utf-8)"', re.IGNORECASE)
REFERENCE = re.compile(r"&#([0-9]+);")


def text_of(path):
    with open(path, "rb") as f:
        data = f.read()
    if os.path.basename(path) == ".diarygen-files":
        lines = data.split(b"\n")
        data = b"\n".join([lines[0][:-1]] + [line.split(b"\t")[0] for line in lines[1:]])
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("cp932")
    text = CHARSET.sub('charset=""', text)
    return REFERENCE.sub(lambda m: chr(int(m.group(1))), text)


def files_below(tree):
    return sorted(os.path.relpath(os.path.join(folder, name), tree)
                  for folder, _, names in os.walk(tree) for name in names)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    a, b = argv[1], argv[2]
    names = files_below(a)
    if names != files_below(b):
        sys.exit(f"{a} and {b} hold different files")
    differing = [n for n in names if text_of(os.path.join(a, n)) != text_of(os.path.join(b, n))]
    if differing:
        sys.exit(f"{len(differing)} of {len(names)} files differ in text, the first: {differing[0]}")
    print(f"same text in all {len(names)} files")


if __name__ == "__main__":
    main(sys.argv)
