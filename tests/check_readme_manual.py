#!/usr/bin/env python3
"""Fails unless what the README says in its sections on the encodings and on the safeguards
stands in the manual word for word: each paragraph and each list
item of those sections, with its markup taken away, must be found in the rendered manual.
  check_readme_manual.py README MANUAL"""
import re
import subprocess
import sys

SECTIONS = ["Encodings", "Safeguards"]


def words(text):
    """text with its markup and line breaks taken away, as the manual renders it"""
    text = text.replace("`", "")
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    # The manual renders roff hyphens and minus signs as these.
    for dash in ("\u2010", "\u2011", "\u2212"):
        text = text.replace(dash, "-")
    return " ".join(text.split())


def readme_items(readme, name):
    found = re.search(r"^## " + re.escape(name) + r"\n(.*?)(?=^## |\Z)", readme, re.S | re.M)
    if not found:
        sys.exit(f"README has no section '{name}'")
    items = []
    for paragraph in re.split(r"\n\s*\n", found.group(1).strip()):
        # A list item starts with "- "; the lines after it continue it.
        for item in re.split(r"^- ", paragraph, flags=re.M):
            if item.strip():
                items.append(words(item))
    return items


def main():
    readme = open(sys.argv[1], encoding="utf-8").read()
    rendered = subprocess.run(
        ["mandoc", "-T", "utf8", "-O", "width=1000", sys.argv[2]],
        check=True, capture_output=True).stdout.decode("utf-8")
    # Bold and underline are overstruck characters.
    manual = words(re.sub(".\b", "", rendered))
    # The one sentence that names the other document.
    manual = manual.replace("(the README says the same)", "(the manual says the same)")
    missing = [item for name in SECTIONS for item in readme_items(readme, name)
               if item not in manual]
    for item in missing:
        print(f"not in the manual: {item}")
    checked = sum(len(readme_items(readme, name)) for name in SECTIONS)
    print(f"readme and manual: {checked - len(missing)} passed, {len(missing)} failed")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
