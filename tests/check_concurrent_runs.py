#!/usr/bin/env python3
"""Runs of the real binary that meet on one site, each a process of its own:

    check_concurrent_runs.py DIARYGEN_BINARY

- two and then four first builds started at once, three times each, leave the pages and the
  config.txt of one build alone (one category numbering), and a run that waits says so;
- config.txt edited while a run writes pages keeps the edit, with the run's new categories added,
  and the next run builds from it.

The site is the benchmark's synthetic one (bench/make_site.py). Exits non-zero on any failure.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
ENTRIES = 600
DEADLINE = 300


def fail(message):
    raise SystemExit(f"check_concurrent_runs: {message}")


def make_site(folder):
    subprocess.run([sys.executable, str(ROOT / "bench/make_site.py"), str(ENTRIES), str(folder)],
                   check=True, stdout=subprocess.DEVNULL)


def start(binary, site, pipe=False):
    """A run in site, its output to a file of its own (a pipe that no one reads while the run
    holds the lock would stop it) or, with pipe, to a pipe."""
    output = subprocess.PIPE if pipe else tempfile.TemporaryFile()
    process = subprocess.Popen([binary, "--no-wait"], cwd=site, stdin=subprocess.DEVNULL,
                               stdout=output, stderr=subprocess.STDOUT,
                               env=dict(os.environ, TZ="JST-9", LC_ALL="C.UTF-8"))
    process.output_file = None if pipe else output
    return process


def finish(process):
    if process.output_file is None:
        output, _ = process.communicate(timeout=DEADLINE)
    else:
        process.wait(timeout=DEADLINE)
        process.output_file.seek(0)
        output = process.output_file.read()
        process.output_file.close()
    return process.returncode, output.decode("utf-8", "replace")


def listed_names(list_bytes):
    """A list of the files written without the records of its second version, whose sizes,
    times and inodes no two sites share."""
    lines = list_bytes.split(b"\n")
    if lines[0] != b"diarygen-files 2":
        return list_bytes
    return b"\n".join([b"diarygen-files 1"] + [line.split(b"\t")[0] for line in lines[1:]])


def tree(site):
    """The output folder and config.txt, by path below the site, with their bytes (the list of
    the files written by its names)."""
    files = {"config.txt": (site / "config.txt").read_bytes()}
    for path in sorted((site / "out").rglob("*")):
        if path.is_file():
            data = path.read_bytes()
            files[str(path.relative_to(site))] = (listed_names(data)
                                                  if path.name == ".diarygen-files" else data)
    return files


def check_runs_at_once(binary, work, expected):
    waited = 0
    for count in (2, 4):
        for trial in range(3):
            site = work / f"together-{count}-{trial}"
            shutil.copytree(work / "fresh", site)
            processes = [start(binary, site) for _ in range(count)]
            results = [finish(p) for p in processes]
            for status, output in results:
                if status != 0:
                    fail(f"{count} runs at once: a run ended with {status}: {output[-500:]}")
            waited += sum("waiting for the run of another diarygen on this site (process " in o
                          for _, o in results)
            got = tree(site)
            if got != expected:
                differing = [name for name in set(got) | set(expected)
                             if got.get(name) != expected.get(name)]
                fail(f"{count} runs at once left files no single run writes: {differing[:10]}")
            if (site / ".diarygen-lock").exists():
                fail("the lock file is left after the runs")
    if waited == 0:
        fail("no run said that it waited for another")
    return waited


def check_edit_during_run(binary, work):
    site = work / "edited"
    shutil.copytree(work / "fresh", site)
    config = site / "config.txt"
    process = start(binary, site, pipe=True)
    # The run has read config.txt once it writes pages.
    for raw in process.stdout:
        if raw.startswith(b"write ") and raw.rstrip().endswith(b".html"):
            break
    else:
        fail("the run wrote no page")
    text = config.read_bytes().decode("cp932")
    items = re.search(r"<category>(.*?)</category>", text, re.S).group(1).strip()
    edited = re.sub(r"<category>.*?</category>",
                    lambda _: "<category>\r\n\t\t<item>by hand</item>" +
                    (f"\r\n\t\t{items}" if items else "") + "\r\n\t</category>", text, flags=re.S)
    edited = re.sub(r"<site_name>.*?</site_name>", "<site_name>Edited name</site_name>", edited)
    if edited == text:
        fail("the config.txt of the site has nothing to edit")
    config.write_bytes(edited.encode("cp932"))
    status, output = finish(process)
    output = raw.decode("utf-8", "replace") + output
    if status != 0:
        fail(f"the run ended with {status}: {output[-500:]}")
    if "config.txt changed while the run went on: the change is kept" not in output:
        fail(f"the run did not say that it kept the edit: {output[-500:]}")
    kept = config.read_bytes().decode("cp932")
    if "<site_name>Edited name</site_name>" not in kept:
        fail("the edited setting was lost")
    items = re.findall(r"<item>(.*?)</item>", kept)
    if items[0] != "by hand" or len(items) != len(set(items)) or len(items) < 3:
        fail(f"the category list is not the edit's with the run's added: {items}")
    # The next run builds from the edit and leaves config.txt as it is.
    again = subprocess.run([binary, "--no-wait"], cwd=site, stdin=subprocess.DEVNULL,
                           capture_output=True, env=dict(os.environ, TZ="JST-9"))
    if again.returncode != 0 or b"skip config.txt" not in again.stdout:
        fail(f"the run after the edit: {again.stdout[-300:]!r}")
    index = (site / "out/index.html").read_bytes().decode("cp932")
    if "Edited name" not in index:
        fail("the next run did not build from the edited config.txt")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        make_site(work / "fresh")
        alone = work / "alone"
        shutil.copytree(work / "fresh", alone)
        status, output = finish(start(binary, alone))
        if status != 0:
            fail(f"a run alone ended with {status}: {output[-500:]}")
        started = time.monotonic()
        waited = check_runs_at_once(binary, work, tree(alone))
        check_edit_during_run(binary, work)
        print(f"concurrent runs: 2 and 4 runs at once, 3 times each, left one build's files"
              f" ({waited} runs waited); an edit of config.txt during a run was kept"
              f" ({time.monotonic() - started:.1f} s)")


if __name__ == "__main__":
    main()
