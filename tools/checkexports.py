#!/usr/bin/python3
# The three exports of a whole dictionary (by default the EDICT-built one of
# make realdict) read by the real readers, as make test does with the small
# dictionaries, with what --export writes as the oracle:
#   - StarDict: sdcv finds a spread of the entries (every 500th, and 食べる)
#     by reading and by written form, with the text of every export entry
#     that the word names, as kotomaru -cu shows them at their positions;
#   - dictd: dictd, started on a free loopback port with a configuration of
#     this script's and stopped at the end, serves the export, and dict
#     finds the same words with the same texts;
#   - Yomitan: unzip -t passes the zip, tests/files/yomitan/check.py --fast
#     (python3-fastjsonschema: python3-jsonschema takes minutes on the
#     whole zip) passes every file, and the counts of terms, kanji and
#     pictures are those that --export's entries and links give.
# Prints what it checked and how long each export took; status 1 on the
# first thing that is wrong.
# Usage: /usr/bin/python3 tools/checkexports.py BUILD-DIR [DICT-DIR]
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
dictdir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "realdict"))
kotomaru = os.path.abspath(os.path.join(build, "kotomaru"))
top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
env = dict(os.environ, LC_ALL="C.UTF-8", KOTOMARU="")
problems = 0


def fail(what):
    global problems
    problems += 1
    print("checkexports: " + what, file=sys.stderr)
    if problems >= 20:
        sys.exit(1)


def run(args, **kw):
    return subprocess.run(args, env=kw.pop("env", env), capture_output=True, timeout=600, **kw)


def exported(*opts):
    r = run([kotomaru, "-d", dictdir, "--export", *opts])
    if r.returncode != 0:
        sys.exit("checkexports: --export failed: " + r.stdout.decode(errors="replace")[-500:])
    return [json.loads(l) for l in r.stdout.decode().splitlines() if l.startswith('{"')]


# The headword line's reading and written forms, as the format's
# description has them: the reading before 【, the forms between 【 and 】
# parted by ・; a line without brackets is one form.
def blanks(s):
    return s.strip(" \t\u3000")


def head(text):
    line = text.split("\n", 1)[0].split("\r", 1)[0]
    if "【" not in line:
        return "", [blanks(line)] if blanks(line) else []
    reading, rest = line.split("【", 1)
    forms = []
    for f in rest.split("】", 1)[0].split("・"):
        f = blanks(f)
        if f and f not in forms:
            forms.append(f)
    return blanks(reading), forms


entries = [e for e in exported() if "text" in e]
kanji = [e for e in exported("-m2") if "text" in e]
print(f"checkexports: {dictdir}: {len(entries)} entries, {len(kanji)} kanji")

# Every word of the export's entries and the texts it leads to, in the
# export's order.
words = {}
for n, e in enumerate(entries):
    reading, forms = head(e["text"])
    for w in [reading] + forms:
        if w and n not in words.setdefault(w, []):
            words[w].append(n)
picked = sorted({n for n in range(0, len(entries), 500)} |
                {n for n in words.get("食べる", [])})


def wordsof(n):
    reading, forms = head(entries[n]["text"])
    return [w for w in [reading] + forms if w]


def want(w):
    return "\n\n".join(entries[n]["text"].rstrip("\n") for n in words[w])


work = tempfile.mkdtemp(prefix="checkexports.")
os.chmod(work, 0o755)  # dictd reads the database as its own user
for fmt, out in (("stardict", "sd"), ("dictd", "dd"), ("yomitan", "y.zip")):
    start = time.monotonic()
    r = run([kotomaru, "-d", dictdir, f"--export={fmt}", f"--output={work}/{out}"])
    took = time.monotonic() - start
    if r.returncode != 0:
        sys.exit(f"checkexports: --export={fmt}: status {r.returncode}: {r.stdout.decode()}")
    print(f"checkexports: --export={fmt}: {took:.2f} s")
title = "言丸本文"

# The positions' texts as kotomaru -cu shows them are the export's.
for n in picked[:50]:
    shown = run([kotomaru, "-d", dictdir, "-cu", entries[n]["position"]]).stdout.decode()
    if shown.rstrip("\n") != entries[n]["text"].rstrip("\n"):
        fail(f"{entries[n]['position']}: -cu shows another text than --export")

# StarDict through sdcv.
home = os.path.join(work, "home")
os.makedirs(home)
sdenv = dict(env, HOME=home, XDG_CACHE_HOME=home + "/cache")
looked = 0
for n in picked:
    for w in wordsof(n):
        if "\0" in w or len(w.encode()) > 255:
            continue
        r = run(["/usr/bin/sdcv", "--data-dir", work + "/sd", "-x", "-n", "-e", "-j", "-0", "-1",
                 "-u", title, w], env=sdenv)
        found = json.loads(r.stdout.decode() or "[]")
        texts = [f["definition"].lstrip("\n") for f in found]
        looked += 1
        if texts != [want(w)]:
            fail(f"sdcv {w}: {texts[:1]!r:.200} for {want(w)!r:.200}")
print(f"checkexports: sdcv found {looked} words of {len(picked)} entries")

# dictd through dict.
s = socket.socket()
s.bind(("127.0.0.1", 0))
port = s.getsockname()[1]
s.close()
run_dir = os.path.join(work, "run")
os.makedirs(run_dir)
os.chmod(run_dir, 0o777)
conf = os.path.join(work, "dictd.conf")
with open(conf, "w") as f:
    f.write(f"global {{\n    listen_to 127.0.0.1\n    port {port}\n"
            f"    pid_file {run_dir}/dictd.pid\n    log_file {run_dir}/dictd.log\n}}\n"
            f"database kotomaru {{\n    data {work}/dd/dd.dict.dz\n"
            f"    index {work}/dd/dd.index\n}}\n")
server = subprocess.Popen(["/usr/sbin/dictd", "-c", conf, "-d", "nodetach", "--locale",
                           "C.UTF-8"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.05)
    asked = 0
    for n in picked:
        for w in wordsof(n):
            r = run(["/usr/bin/dict", "-h", "127.0.0.1", "-p", str(port), "-d", "kotomaru", w],
                    env=dict(env, HOME="/nonexistent"))
            got, cur = [], None
            for line in r.stdout.decode().split("\n"):
                if line == f"From {title} [kotomaru]:":
                    cur = []
                    got.append(cur)
                elif cur is not None and not (not cur and not line):
                    cur.append(line[2:])
            got = ["\n".join(t).rstrip("\n") for t in got]
            # A word in lowercase may name more entries (dictd folds case).
            lw = [m for m in words if m.lower() == w.lower()]
            texts = [entries[m]["text"].rstrip("\n")
                     for m in sorted({m for v in lw for m in words[v]})]
            asked += 1
            if sorted(got) != sorted(texts):
                fail(f"dict {w}: {got[:1]!r:.200} for {texts[:1]!r:.200}")
    print(f"checkexports: dict found {asked} words of {len(picked)} entries")
finally:
    server.terminate()
    server.wait()

# Yomitan through unzip and the schemas.
r = run(["/usr/bin/unzip", "-t", work + "/y.zip"])
if r.returncode != 0 or b"No errors detected" not in r.stdout:
    fail("unzip -t: " + r.stdout.decode()[-300:])
r = run(["/usr/bin/python3", os.path.join(top, "tests/files/yomitan/check.py"), "--fast",
         work + "/y.zip"])
if r.returncode != 0:
    fail("check.py: " + r.stderr.decode()[-1000:])
else:
    counts = json.loads(r.stdout)
    terms = 0
    for e in entries:
        reading, forms = head(e["text"])
        terms += len(forms) or (1 if reading else 0)
    magic = [b"\x89PNG\r\n\x1a\n", b"\xff\xd8\xff", b"GIF87a", b"GIF89a", b"BM"]
    pictures = set()
    for e in entries:
        for link in e["links"]:
            with open(link["file"], "rb") as f:
                b = f.read(16)
            if any(b.startswith(m) for m in magic) or (b[:4] == b"RIFF" and b[8:12] == b"WEBP"):
                pictures.add(os.path.join(os.path.basename(os.path.dirname(link["file"])),
                                          os.path.basename(link["file"])))
    wanted = {"terms": terms, "kanji": len(kanji), "images": len(pictures)}
    for k, v in wanted.items():
        if counts[k] != v:
            fail(f"the zip has {counts[k]} {k}, --export gives {v}")
    print(f"checkexports: the zip passes, with {counts['terms']} terms, {counts['kanji']} kanji, "
          f"{counts['images']} pictures, as --export gives")

subprocess.run(["rm", "-rf", work])
if problems:
    sys.exit(1)
print("checkexports: all checks passed")
