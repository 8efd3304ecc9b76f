#!/usr/bin/python3
# Checks a Yomitan dictionary zip as a reader takes it: every file name safe,
# index.json and each bank valid against the schemas beside this script
# (written from the format's published description), the banks numbered
# from 1 without a gap, every picture the terms show stored in the zip and a
# picture by its first bytes, every tag named by a term or kanji in a tag
# bank. Prints the counts as one JSON object on success; says what is wrong
# on standard error, with status 1, otherwise.
# Usage: check.py [--fast] ZIP   (Debian's python3 with python3-jsonschema;
# --fast: with python3-fastjsonschema, which says only the first fault of
# each file and checks a whole dictionary's zip in seconds, not minutes)
import json
import os
import re
import sys
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
problems = []
fast = len(sys.argv) > 1 and sys.argv[1] == "--fast"
if fast:
    del sys.argv[1]
    import fastjsonschema
else:
    import jsonschema


class fastvalidator:
    """fastjsonschema's check with the errors of jsonschema's validator."""

    class error:
        def __init__(self, e):
            self.absolute_path = [p for p in e.path[1:]]
            self.message = e.message

    def __init__(self, schema):
        self.check = fastjsonschema.compile(schema)

    def iter_errors(self, doc):
        try:
            self.check(doc)
        except fastjsonschema.JsonSchemaException as e:
            yield self.error(e)


def schema(name):
    with open(os.path.join(here, name), encoding="utf-8") as f:
        s = json.load(f)
    return fastvalidator(s) if fast else jsonschema.Draft7Validator(s)


schemas = {
    "index": schema("index.schema.json"),
    "term_bank": schema("term-bank.schema.json"),
    "kanji_bank": schema("kanji-bank.schema.json"),
    "tag_bank": schema("tag-bank.schema.json"),
}
picturemagic = [b"\x89PNG\r\n\x1a\n", b"\xff\xd8\xff", b"GIF87a", b"GIF89a", b"BM"]


def picture(head):
    return any(head.startswith(m) for m in picturemagic) or (
        head[:4] == b"RIFF" and head[8:12] == b"WEBP")


def images(content, out):
    """The paths of the img elements of structured content."""
    if isinstance(content, list):
        for c in content:
            images(c, out)
    elif isinstance(content, dict):
        if content.get("tag") == "img":
            out.append(content["path"])
        images(content.get("content"), out)


z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad:
    problems.append(f"{bad}: its CRC is wrong")
names = z.namelist()
if len(set(names)) != len(names):
    problems.append("a name is in the zip twice")
banks = {}
data = {}
for n in names:
    if n.startswith("/") or "\\" in n or any(p in ("", ".", "..") for p in n.split("/")):
        problems.append(f"{n}: not a safe name")
    m = re.fullmatch(r"(term_bank|kanji_bank|tag_bank|term_meta_bank|kanji_meta_bank)_([1-9][0-9]*)\.json", n)
    if n == "index.json" or m:
        kind = "index" if n == "index.json" else m.group(1)
        try:
            doc = json.loads(z.read(n).decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            problems.append(f"{n}: not JSON in UTF-8: {e}")
            continue
        if kind in schemas:
            for e in schemas[kind].iter_errors(doc):
                problems.append(f"{n}: {'/'.join(map(str, e.absolute_path))}: {e.message}")
        if m:
            banks.setdefault(kind, []).append(int(m.group(2)))
        data.setdefault(kind, []).append(doc)
if "index" not in data:
    problems.append("no index.json")
for kind, numbers in banks.items():
    if sorted(numbers) != list(range(1, len(numbers) + 1)):
        problems.append(f"the {kind} files are not numbered 1 to {len(numbers)}")

terms = [row for bank in data.get("term_bank", []) for row in bank if isinstance(row, list)]
kanji = [row for bank in data.get("kanji_bank", []) for row in bank if isinstance(row, list)]
tags = {row[0] for bank in data.get("tag_bank", []) for row in bank if isinstance(row, list)}
shown = set()
for row in terms:
    for d in row[5] if len(row) > 5 and isinstance(row[5], list) else []:
        if isinstance(d, dict) and d.get("type") == "image":
            shown.add(d.get("path"))
        elif isinstance(d, dict) and d.get("type") == "structured-content":
            paths = []
            images(d.get("content"), paths)
            shown.update(paths)
    for t in (row[2] or "").split() + row[7].split() if len(row) == 8 else []:
        if t not in tags:
            problems.append(f"the tag {t} of {row[0]} is in no tag bank")
for row in kanji:
    for t in row[3].split() + list(row[5].keys()) if len(row) == 6 else []:
        if t not in tags:
            problems.append(f"the tag {t} of {row[0]} is in no tag bank")
for p in sorted(shown):
    if p not in names:
        problems.append(f"{p}: shown but not in the zip")
    elif not picture(z.read(p)[:16]):
        problems.append(f"{p}: no picture")
stored = [n for n in names if not n.endswith(".json")]
for n in stored:
    if n not in shown:
        problems.append(f"{n}: stored but shown by no term")

if problems:
    for p in problems:
        print(p, file=sys.stderr)
    sys.exit(1)
print(json.dumps({"terms": len(terms), "kanji": len(kanji), "images": len(stored),
                  "tags": len(tags)}))
