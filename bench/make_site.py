#!/usr/bin/env python3
"""Writes a deterministic synthetic diary site for the benchmark.

    make_site.py N FOLDER          a site of N entries in FOLDER (made or emptied)
    make_site.py N FOLDER --tricky the same, with format sequences ("$&", "$`", "\\U"...)
                                   and placeholders sprinkled into names, titles and bodies,
                                   for comparing two builds (bench/compare.sh)
    make_site.py --long-entry LINES FOLDER
                                   a site of one entry of LINES lines (at least 12): the
                                   cost of a long entry
    make_site.py N FOLDER --categories C
                                   the same, its entries in C categories (40 unless said):
                                   the cost of many category pages
    make_site.py --add-newest FOLDER
                                   adds one entry, newer than every other and in a month
                                   of its own, to a site made by one of the forms above,
                                   in that site's encoding (the one of its config.txt)

Each form of making a site also takes --utf8: the very same site saved in UTF-8 instead, the
templates declaring charset utf-8 instead of Shift_JIS, so that its pages differ from those of
the code page 932 site only by their encoding. A site of N entries also takes --mixed: every
other entry saved in the other encoding, as the entries of a site whose writer moved to an editor
that saves in another one are.

The site has config.txt, the four templates, src/ with the entries in one folder per year
over ten years, and out/ with its category/ and month/ folders. Every text file is code page
932 (or UTF-8) with CR LF line ends. The same arguments always give the same bytes.
"""

import argparse
import os
import random
import shutil
import sys
from datetime import datetime, timedelta

FIRST_DAY = datetime(2015, 1, 1)
YEARS = 10
NEWEST_TIME = datetime(2025, 2, 14, 21, 30, 0)
LONG_ENTRY_TIME = datetime(2020, 6, 1, 9, 0, 0)

# Python's codec name and the charset the page templates declare, by the encoding of the site.
CP932 = ("cp932", "Shift_JIS")
UTF8 = ("utf-8", "utf-8")

CATEGORIES = [
    "日記", "travel", "料理", "books", "散歩", "写真", "仕事", "music", "映画", "programming",
    "季節", "garden", "買い物", "family", "健康", "running", "雑記", "coffee", "電車", "cats",
    "読書メモ", "weather", "旅行記", "tools", "美術館", "notes", "お菓子", "cycling", "語学",
    "linux", "港町", "festival", "温泉", "podcast", "祭り", "design", "自転車", "history",
    "図書館", "sea",
]

JAPANESE = [
    "朝から雨が降っていたので、駅まで傘をさして歩いた。",
    "港のそばの市場で、季節の野菜と魚を買った。",
    "夕方になると海の色が少しずつ変わっていく。",
    "久しぶりに古い友人から手紙が届いた。",
    "図書館で借りた本を、窓際の席で最後まで読んだ。",
    "坂の上の喫茶店は、今日も静かだった。",
    "電車を二本乗り継いで、隣の町まで出かけた。",
    "夜は冷えたので、温かいスープを作った。",
    "庭の木に小さな花が咲き始めている。",
    "仕事の合間に、机の上を片付けた。",
    "灯台までの道は思っていたより長かった。",
    "新しい万年筆で、日記を書いてみる。",
    "週末は家族と一緒に、川沿いを散歩した。",
    "明日の予定を確かめてから、早めに寝ることにした。",
    "写真を整理していたら、昔の旅行のことを思い出した。",
    "パン屋の前を通ると、焼きたての匂いがした。",
]

ENGLISH = [
    "The ferry left on time and the sea was calm all the way.",
    "I finally fixed the squeaky door of the kitchen cupboard.",
    "A long walk along the harbour, then tea at the usual place.",
    "Read two chapters before the train reached the last station.",
    "The market was busy; the fishmonger had squid for a change.",
    "Spent the afternoon sorting old photographs into albums.",
    "Wind from the north, clear sky, and the first frost on the car.",
    "Tried a new recipe with miso and butter; it worked rather well.",
    "Notes for next week: call the plumber, return the library books.",
    "The bookshop near the station is closing at the end of the month.",
]

RAW_BLOCKS = [
    ['<figure class="photo">', '<img src="{img}" alt="" width="640" height="480">',
     '<figcaption>{caption}</figcaption>', '</figure>'],
    ['<pre class="code">', 'for f in *.txt; do', '  wc -l "$$f"', 'done', '</pre>'],
    ['<blockquote>', '<p>{caption}</p>', '</blockquote>'],
    ['<table class="log">', '<tr><th>時刻</th><th>距離</th></tr>',
     '<tr><td>07:10</td><td>5.2 km</td></tr>', '<tr><td>18:45</td><td>3.8 km</td></tr>',
     '</table>'],
]

NAMES = [
    "港町の朝", "雨の日", "A quiet Sunday", "市場へ", "Notes from the train", "夕方の散歩",
    "新しい本", "Kitchen experiments", "灯台まで", "週末の記録", "Letters", "冬のスープ",
    "Harbour lights", "庭の花", "写真の整理", "A walk by the river",
]

# The parts the entry and archive templates share.
PAGE_HEAD = """<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="{charset}">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="author" content="<%author>">
<title><%title> - <%site_name></title>
<link rel="stylesheet" href="<%home_addr>style.css">
<link rel="alternate" type="application/rss+xml" title="<%site_name>" href="<%rss>">
</head>
<body>
<header class="site">
<p class="site-name"><a href="<%home_addr>index.html"><%site_name></a></p>
<p class="site-author">written by <%author></p>
<nav class="global"><a href="<%home_addr>index.html">ホーム</a> | <a href="<%rss>">RSS</a></nav>
</header>
<div class="layout">
<main>
"""

SIDE_LISTS = """</main>
<aside class="side">
<section>
<h2>カテゴリー</h2>
<ul class="categories"><%category_li></ul>
</section>
<section>
<h2>月別アーカイブ</h2>
<ul class="months"><%month_li></ul>
</section>
<section>
<h2>新しい記事</h2>
<ul class="newest"><%new_li></ul>
</section>
"""

FEED_BOX = """<section>
<p class="feed"><a href="<%rss>">RSS 1.0 feed</a></p>
</section>
"""

PAGE_END = """</aside>
</div>
<footer class="site"><p>&copy; <%author> &middot; <a href="<%home_addr>"><%site_name></a></p></footer>
</body>
</html>
"""

ENTRY_TEMPLATE = PAGE_HEAD + """<article class="entry">
<%header>
<div class="entry-body">
<%entry_body></div>
</article>
<nav class="pager">
<ul>
<%newer_li>
<%older_li>
</ul>
</nav>
""" + SIDE_LISTS + FEED_BOX + PAGE_END

ARCHIVE_TEMPLATE = PAGE_HEAD + """<h1 class="archive-title"><%title></h1>
<div class="archive">
<%entry></div>
<nav class="pager">
<ul>
<%newer_li>
<%older_li>
</ul>
</nav>
""" + SIDE_LISTS + PAGE_END

HEADER_TEMPLATE = """<div class="entry-header">
<h2 class="entry-name"><%entry_name></h2>
<p class="entry-time"><%entry_time></p>
<ul class="entry-categories"><%entry_category></ul>
</div>
"""

FEED_TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<rdf:RDF xmlns="http://purl.org/rss/1.0/" xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:dc="http://purl.org/dc/elements/1.1/" xml:lang="ja">
<channel rdf:about="<%rss>">
<title><%site_name></title>
<link><%home_addr></link>
<description>港町の小さな日記 / a small diary from a harbour town</description>
<items>
<rdf:Seq>
<%rdf_li>
</rdf:Seq>
</items>
</channel>
<%rdf_item>
</rdf:RDF>
"""

CONFIG = """<config>
\t<in>src</in>
\t<out>out</out>
\t<index>auto</index>
\t<home_addr>http://diary.example.org/</home_addr>
\t<site_name>港町日記 Harbour Diary</site_name>
\t<author>Aoi Minato</author>
\t<rss>index.rdf</rss>
\t<newli_size>10</newli_size>
\t<category></category>
</config>"""


def write_text(path, text, encoding):
    with open(path, "w", encoding=encoding[0], newline="\r\n") as f:
        f.write(text)


def site_encoding(folder):
    # The configuration holds Japanese text, whose code page 932 bytes are not valid UTF-8.
    with open(os.path.join(folder, "config.txt"), "rb") as f:
        config = f.read()
    try:
        config.decode("utf-8")
        return UTF8
    except UnicodeDecodeError:
        return CP932


def category_weights(count=len(CATEGORIES)):
    """The names of count categories (the forty above, then numbered ones) with cumulative
    weights, Zipf-like: the first about forty times as common as the fortieth."""
    names = CATEGORIES[:count] + [f"{CATEGORIES[k % len(CATEGORIES)]} {k}"
                                  for k in range(len(CATEGORIES), count)]
    total, cumulative = 0.0, []
    for k in range(count):
        total += 1.0 / (k + 1) if count <= len(CATEGORIES) else 1.0 / (k % len(CATEGORIES) + 1)
        cumulative.append(total)
    return names, cumulative


def pick_categories(rng, weights):
    names, cumulative = weights
    count = min(rng.choice((1, 1, 1, 2, 2, 3)), len(names))
    chosen = []
    while len(chosen) < count:
        name = rng.choices(names, cum_weights=cumulative)[0]
        if name not in chosen:
            chosen.append(name)
    return chosen


TRICKY = ["$&", "$`", "$'", "$$", "$1", "$0", "${^MATCH}", "$PREMATCH", "$+{x}", "\\U",
          "\\L", "\\E", "\\u", "\\n", "\\t", "\\x41", "\\", "<%title>", "<%entry_body>",
          "<%header>", "<%newer_li>", "<%entry_time>", "<%", "%>", "<%site_name>", "\\x{e9}",
          "\\x{2603}"]


def sprinkle(rng, text, tricky):
    if not tricky or rng.random() < 0.7:
        return text
    at = rng.randrange(len(text) + 1)
    return text[:at] + rng.choice(TRICKY) + text[at:]


def paragraph(rng, tricky=False):
    lines = []
    for _ in range(rng.randint(1, 4)):
        if rng.random() < 0.6:
            lines.append("".join(rng.sample(JAPANESE, rng.randint(1, 3))))
        else:
            lines.append(" ".join(rng.sample(ENGLISH, rng.randint(1, 2))))
    if rng.random() < 0.1:
        lines[-1] += ' <a href="http://example.com/">link</a> &amp; more'
    if rng.random() < 0.02:
        lines[-1] += " The ticket was $$12 (\\\\ included)."
    return ["%p"] + [sprinkle(rng, line, tricky) for line in lines] + ["%p"]


def raw_block(rng, serial):
    block = rng.choice(RAW_BLOCKS)
    caption = rng.choice(JAPANESE)
    return ["%"] + [line.format(img=f"img/{serial:06d}.jpg", caption=caption)
                    for line in block] + ["%"]


def entry_text(rng, when, serial, weights, tricky=False):
    lines = ["%entry_name", sprinkle(rng, f"{rng.choice(NAMES)} {serial}", tricky),
             "%entry_time", when.strftime("%Y.%m.%d.%H.%M.%S")]
    for name in pick_categories(rng, weights):
        lines += ["%entry_category", name]
    if rng.random() < 0.3:
        lines += ["%title", sprinkle(rng, f"{rng.choice(NAMES)} ({when.month}/{when.day})",
                                     tricky)]
    if rng.random() < 0.1:
        lines += ["%rss", rng.choice(ENGLISH)]
    paragraphs = rng.randint(3, 6)
    raw_at = rng.randrange(paragraphs) if rng.random() < 0.25 else -1
    for k in range(paragraphs):
        lines += paragraph(rng, tricky)
        if k == raw_at:
            lines += raw_block(rng, serial)
    return "\n".join(lines) + "\n"


def entry_file(src, when, serial):
    return os.path.join(src, f"{when.year:04d}",
                        f"{when:%m%d-%H%M}-{serial:06d}.txt")


def start_site(folder, encoding):
    """Writes config.txt and the templates into an emptied FOLDER, with src/ and out/."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    for sub in ("src", "out/category", "out/month"):
        os.makedirs(os.path.join(folder, sub))
    charset = encoding[1]
    write_text(os.path.join(folder, "config.txt"), CONFIG, encoding)
    write_text(os.path.join(folder, "entry.html"), ENTRY_TEMPLATE.replace("{charset}", charset),
               encoding)
    write_text(os.path.join(folder, "archive.html"),
               ARCHIVE_TEMPLATE.replace("{charset}", charset), encoding)
    write_text(os.path.join(folder, "header.html"), HEADER_TEMPLATE, encoding)
    write_text(os.path.join(folder, "rss.rdf"), FEED_TEMPLATE, encoding)
    return os.path.join(folder, "src")


def make_site(n, folder, tricky=False, encoding=CP932, categories=len(CATEGORIES), mixed=False):
    rng = random.Random(8_000_000 + n)
    weights = category_weights(categories)
    src = start_site(folder, encoding)
    last_day = datetime(FIRST_DAY.year + YEARS, 1, 1)
    span_minutes = int((last_day - FIRST_DAY).total_seconds() // 60)
    minutes = sorted(rng.sample(range(span_minutes), n))
    for year in range(FIRST_DAY.year, FIRST_DAY.year + YEARS):
        os.makedirs(os.path.join(src, f"{year:04d}"))
    other = CP932 if encoding == UTF8 else UTF8
    for serial, minute in enumerate(minutes):
        when = FIRST_DAY + timedelta(minutes=minute)
        write_text(entry_file(src, when, serial), entry_text(rng, when, serial, weights, tricky),
                   other if mixed and serial % 2 == 1 else encoding)


def long_entry_text(rng, lines):
    """An entry of exactly LINES lines: paragraphs and raw blocks, then one paragraph that
    takes the lines left."""
    text = ["%entry_name", "長い記録 A long entry", "%entry_time",
            LONG_ENTRY_TIME.strftime("%Y.%m.%d.%H.%M.%S")]
    for name in CATEGORIES[:3]:
        text += ["%entry_category", name]
    closing = 2  # the last paragraph's own %p lines
    while True:
        block = raw_block(rng, 0) if rng.random() < 0.1 else paragraph(rng)
        if len(text) + len(block) + closing > lines:
            break
        text += block
    left = lines - len(text) - closing
    text += ["%p"] + [rng.choice(JAPANESE) for _ in range(left)] + ["%p"]
    return "\n".join(text) + "\n"


def make_long_entry_site(lines, folder, encoding=CP932):
    src = start_site(folder, encoding)
    os.makedirs(os.path.join(src, f"{LONG_ENTRY_TIME.year:04d}"))
    write_text(entry_file(src, LONG_ENTRY_TIME, 0),
               long_entry_text(random.Random(9_000_000 + lines), lines), encoding)


def add_newest(folder):
    rng = random.Random(8)
    src = os.path.join(folder, "src")
    os.makedirs(os.path.join(src, f"{NEWEST_TIME.year:04d}"), exist_ok=True)
    write_text(entry_file(src, NEWEST_TIME, 999_999),
               entry_text(rng, NEWEST_TIME, 999_999, category_weights()), site_encoding(folder))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--add-newest", action="store_true")
    parser.add_argument("--long-entry", type=int, metavar="LINES")
    parser.add_argument("--tricky", action="store_true")
    parser.add_argument("--utf8", action="store_true")
    parser.add_argument("--mixed", action="store_true")
    parser.add_argument("--categories", type=int, default=len(CATEGORIES), metavar="C")
    parser.add_argument("place", nargs="+", metavar="[N] FOLDER")
    args = parser.parse_intermixed_args(argv[1:])
    encoding = UTF8 if args.utf8 else CP932
    if args.add_newest and len(args.place) == 1 and not (args.tricky or args.utf8 or args.mixed):
        add_newest(args.place[0])
    elif args.long_entry is not None and len(args.place) == 1 and not (args.tricky or args.mixed):
        if args.long_entry < 12:
            parser.error("a long entry has at least 12 lines")
        make_long_entry_site(args.long_entry, args.place[0], encoding)
    elif len(args.place) == 2 and args.place[0].isdigit() and not args.add_newest:
        if args.categories < 1:
            parser.error("a site has at least one category")
        make_site(int(args.place[0]), args.place[1], args.tricky, encoding, args.categories,
                  args.mixed)
    else:
        parser.error("see make_site.py -h for its forms")


if __name__ == "__main__":
    main(sys.argv)
