#!/usr/bin/env python3
"""Fails unless every file and identifier that ARCHITECTURE.md names in backticks exists: a path
(with a "/" or a file extension) as a file or folder of the tree, searched below src/ when it is
not found from the root; a name of code (letters, digits, "_" and "::", with "()" or a test's
"Suite.Name" allowed) as a word of the sources. Texts that are not names (messages, options,
commands, placeholders) are left alone.
  check_architecture_names.py SOURCE_ROOT"""
import re
import sys
from pathlib import Path

SOURCES = ("src", "tests", "fuzz", "bench", "scripts")
CODE_SUFFIXES = {".h", ".cpp", ".py", ".sh", ".txt", ".md"}
# The files of a site, which the text names but the tree does not hold.
SITE_FILES = {"config.txt", "entry.html", "archive.html", "header.html", "rss.rdf", "index.html"}


def source_words(root):
    words = set()
    for folder in SOURCES:
        for path in Path(root, folder).rglob("*"):
            if path.is_file() and path.suffix in CODE_SUFFIXES | {".cmake"}:
                words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", path.read_text(errors="replace")))
    words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", Path(root, "CMakeLists.txt").read_text()))
    return words


def is_path(name):
    return "/" in name or Path(name).suffix in CODE_SUFFIXES


def path_exists(root, name):
    if Path(root, name).exists() or Path(root, "src", name).exists():
        return True
    return any(Path(root, "src").rglob(Path(name).name))


def main():
    root = Path(sys.argv[1])
    text = Path(root, "ARCHITECTURE.md").read_text()
    words = source_words(root)
    missing = []
    checked = 0
    for name in sorted(set(re.findall(r"`([^`\n]+)`", text))):
        if " " in name or name.startswith(("-", "<", "std::")) or name in SITE_FILES:
            continue  # a message, an option, a placeholder or the standard library
        if is_path(name):
            checked += 1
            if not path_exists(root, name.split(":")[0]):
                missing.append(name)
            continue
        bare = re.sub(r"\(\)$", "", name)
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*((::|\.)[A-Za-z_][A-Za-z0-9_]*)*", bare):
            continue
        checked += 1
        if not all(part in words for part in re.split(r"::|\.", bare)):
            missing.append(name)
    for name in missing:
        print(f"ARCHITECTURE.md names {name}, which the tree does not hold")
    print(f"architecture names: {checked - len(missing)} found, {len(missing)} missing")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
