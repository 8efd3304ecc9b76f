// The fault sweep: each end-to-end command run by the fault-injection
// programs (kotomaru-faults, kotomaru-mkdict-faults) once for every call of
// the system interface it makes, that call failing: a read with EIO or
// moving half its bytes, a write with a full disk or moving half its bytes,
// a rename with EIO or as a call the system lacks, any other call with EIO;
// the searches of a session (which maps its files) also with their files
// read, the reads failing. A run must end without a crash or a sanitizer report; one whose
// call failed must print exactly what the run without a
// fault prints, or say so with a failure message and the failure status; a
// partial transfer must change nothing. Whatever the command writes under a
// final name is afterwards the file that was there or the complete new one,
// and no temporary stays, unless it was the removal that failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "support/dictfixture.h"
#include "support/exportfixture.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// A directory tree: each file by relative path with its bytes, each
// directory by its path and a slash.
using tree = std::map<std::string, std::string>;

tree readtree(const std::string &dir) {
    tree out;
    if (!fs::exists(dir)) return out;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        if (e.is_directory()) {
            out[rel + "/"] = "";
        } else {
            std::string bytes;
            loadfile(e.path().c_str(), bytes);
            out[rel] = bytes;
        }
    }
    return out;
}

// The part of a tree under one top-level name (a file or a directory).
tree subtree(const tree &t, const std::string &name) {
    tree out;
    for (const auto &[p, b] : t)
        if (p == name || p.compare(0, name.size() + 1, name + "/") == 0) out[p] = b;
    return out;
}

std::string toplevel(const std::string &path) {
    return path.substr(0, path.find('/'));
}

// The output without the time the suffix build says it took.
std::string untimed(std::string s) {
    const std::string from = "経過時間: ", to = "秒)";
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
        const size_t end = s.find(to, at);
        if (end != std::string::npos) s.erase(at + from.size(), end - at - from.size());
    }
    return s;
}

// What the fault injector wrote when the run ended.
struct faultlog {
    std::map<std::string, uint64_t> counts;
    bool fired = false;
    std::string op, kind;
    uint64_t at = 0;
};

faultlog readlog(const std::string &path) {
    faultlog l;
    std::ifstream in(path);
    std::string word;
    while (in >> word) {
        if (word == "fired") {
            l.fired = true;
            in >> l.op >> l.at >> l.kind;
        } else {
            in >> l.counts[word];
        }
    }
    return l;
}

// One command of the sweep. Each run gets a fresh working directory,
// which prepare fills; finals are the names there that the command
// writes in place, each to be left as prepare left it or as the run
// without a fault left it (a failed step keeps the work files it found).
struct sweepcase {
    sweepcase(std::string p, std::vector<std::string> a)
        : program(std::move(p)), args(std::move(a)) {}
    std::string program;
    std::vector<std::string> args;
    std::string input = "/dev/null"; // standard input
    // Faults of every run, the one without a fault too (map:*:eio: a
    // session's files are read, never mapped).
    std::string always;
    std::function<void(const std::string &work)> prepare = [](const std::string &) {};
    std::set<std::string> finals;
    // A directory that the command reads and no run may change (the
    // dictionary, the compiler's sources).
    std::string source;
    // Exit statuses that go with a failure message: 2, and for the suffix
    // build also 1 (a file it reads that does not open).
    std::set<int> failstatus = {2};
};

struct outcome {
    runresult r;
    faultlog log;
    tree files;
};

// Where the sweeps run: a file system in memory where the system has one,
// since each build syncs every file it puts in place (thousands of syncs in
// a sweep, which a disk makes slow and a memory file system free; the sweep
// checks what each run does, not how long the device takes).
std::string sweepbase() {
    static const std::string base = [] {
        struct stat st {};
        return stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0
                   ? std::string("/dev/shm")
                   : std::string("/tmp");
    }();
    return base;
}

double seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class sweeper {
  public:
    explicit sweeper(sweepcase c) : c_(std::move(c)) {}

    outcome run(const std::string &fault) {
        const std::string work = t_.path() + "/work", log = t_.path() + "/faultlog";
        fs::remove_all(work);
        fs::create_directories(work);
        fs::remove(log);
        c_.prepare(work);
        if (prepared_.empty()) prepared_ = readtree(work);
        runhow how;
        how.cwd = work;
        how.infile = c_.input;
        how.env["KOTOMARU_FAULTLOG"] = log;
        const std::string faults =
            c_.always.empty() || fault.empty() ? c_.always + fault : c_.always + "," + fault;
        if (!faults.empty()) how.env["KOTOMARU_FAULT"] = faults;
        outcome o;
        o.r = runwith(c_.program, c_.args, how);
        o.log = readlog(log);
        o.files = readtree(work);
        runs_++;
        return o;
    }

    // The run without a fault, then one run for every call it made and
    // every way that call can fail; each run that does not behave is a
    // failure of the test.
    void sweep(const std::string &name) {
        const double start = seconds();
        const tree source = readtree(c_.source);
        clean_ = run("");
        ASSERT_EQ(clean_.r.signal, 0) << clean_.r.err;
        ASSERT_EQ(clean_.r.status, 0) << clean_.r.out << clean_.r.err;
        ASSERT_FALSE(clean_.log.counts.empty()) << "no fault log: not the fault build?";
        uint64_t calls = 0;
        std::string counts;
        for (const auto &[op, n] : clean_.log.counts) {
            calls += n;
            if (n) counts += " " + op + " " + std::to_string(n);
            const std::vector<std::string> kinds =
                op == "read"     ? std::vector<std::string>{"eio", "partial"}
                : op == "write"  ? std::vector<std::string>{"enospc", "partial"}
                : op == "rename" ? std::vector<std::string>{"eio", "nosys"}
                                 : std::vector<std::string>{"eio"};
            for (uint64_t k = 1; k <= n; k++)
                for (const std::string &kind : kinds) {
                    const std::string fault = op + ":" + std::to_string(k) + ":" + kind;
                    const outcome o = run(fault);
                    const std::string why = check(o);
                    if (!why.empty())
                        ADD_FAILURE() << name << ", KOTOMARU_FAULT=" << fault << ": " << why
                                      << "\nstatus " << o.r.status << ", output:\n"
                                      << o.r.out << o.r.err;
                }
        }
        EXPECT_EQ(readtree(c_.source), source) << name << ": " << c_.source << " changed";
        const double secs = seconds() - start;
        std::cout << "sweep " << name << ": " << calls << " calls (" << counts.substr(1) << "), "
                  << runs_ << " runs, " << failed_ << " failed with a message, " << secs << " s\n";
    }

  private:
    // What is wrong with the outcome of a run with a fault; empty: nothing.
    std::string check(const outcome &o) {
        const std::string said = o.r.out + o.r.err;
        if (o.r.signal != 0) return "ended by signal " + std::to_string(o.r.signal);
        if (said.find("Sanitizer") != std::string::npos ||
            said.find("runtime error:") != std::string::npos)
            return "a sanitizer report";
        if (o.r.status < 0 || o.r.status == 125) return "no normal end";
        const bool same =
            untimed(o.r.out) == untimed(clean_.r.out) && o.r.status == clean_.r.status;
        if (!o.log.fired || o.log.kind == "partial") {
            // Nothing failed: the call did not come (a partial transfer of
            // one byte cannot be had) or a partial one was completed.
            if (!same) return "a run in which nothing failed differs from the one without a fault";
            if (o.files != clean_.files) return "its files differ from the run's without a fault";
            return {};
        }
        if (!same) {
            failed_++;
            if (!c_.failstatus.count(o.r.status)) return "not the failure status";
            // The failure is said: by a failure message of kotomaru's, or on
            // the compiler's standard error.
            if (c_.program == KOTOMARU_FAULTBIN ? wantstatus(o.r.out) != 2 : o.r.err.empty())
                return "no failure message";
        }
        // What is under each final name is the old file or the new one.
        for (const std::string &name : c_.finals) {
            const tree now = subtree(o.files, name);
            if (now != subtree(prepared_, name) && now != subtree(clean_.files, name))
                return name + " is neither the old one nor the new one";
        }
        // No temporary stays, unless its removal is what failed.
        const bool cleanupfailed = o.log.op == "remove" || o.log.op == "list" || o.log.op == "stat";
        for (const auto &[p, b] : o.files) {
            const std::string top = toplevel(p);
            if (!c_.finals.count(top) && subtree(prepared_, top).empty() && !cleanupfailed)
                return top + " left behind";
        }
        return {};
    }

    sweepcase c_;
    tempdir t_{sweepbase()};
    tree prepared_;
    outcome clean_;
    int runs_ = 0, failed_ = 0;
};

// The main dictionary: entries on three pages, with figures and a movie
// linked, keys for every kind of match, the suffix-match index.
fixdict maindict() {
    fixdict d;
    d.pages = {
        {
            {"あい", {"あい"}, "あい【愛】\nいとしく思う心。{DA:1}\n"},
            {"あお", {"あお"}, "あお【青】\n晴れた空の色。\n"},
        },
        {
            {"かい", {"かい"}, "かい【貝】\n海の生き物。{DB:1}\n"},
            {"かお", {"かお"}, "かお【顔】\n頭の前の面。\n"},
        },
        {
            {"うみ", {"うみ"}, "うみ【海】\n{DA:2}しおみずの広がり。\n"},
        },
    };
    d.tables = {{1, {"FIG1", "FIG2"}}, {2, {"MOV1"}}};
    d.media = {"multim/fractal/FIG1.fif", "multim/fractal/FIG2.fif", "multim/movie/MOV1.mov"};
    return d;
}

fixkanjidict kanjidict() {
    fixkanjidict d;
    d.kanji = {
        {"哀", {"あい", "あわれ"}, 9, 31},
        {"愛", {"あい", "いとしい"}, 13, 76},
        {"一", {"いち", "ひと"}, 1, 1, "一\nいち・ひと\n{DD:1}\n"},
        {"喜", {"き", "よろこぶ"}, 12, 31},
    };
    d.radstrokes = {{1, 1}, {31, 3}, {76, 4}};
    d.tables[3] = {"K0001"};
    d.media = {"multim/knj/K0001.mov"};
    return d;
}

// The dictionaries, written once for all the sweeps of the program; the
// main one again with its full-text index (and the kanji dictionary's
// text), built by the program.
struct dicts {
    tempdir main, kanji, inputs, exportmedia, fulltext;
    std::string gaiji, terms, searches, kanjiterms;
    dicts() {
        writedict(main, maindict());
        writekanji(kanji, kanjidict());
        exportfixture::writemedia(exportmedia.path());
        writedict(fulltext, maindict());
        writekanji(fulltext, kanjidict());
        tempdir work;
        // By this host's program, which the sweeps run (the program under
        // test may be a build without the full text, the Windows one).
        const runresult r = runprogram(
            KOTOMARU_FAULTBIN, {"-d" + fulltext.path(), "--build-fulltext"}, {}, work.path());
        if (r.status != 0) throw std::runtime_error("--build-fulltext: " + r.out);
        fs::rename(work.path() + "/db130000.db", fulltext.path() + "/index/db130000.db");
        gaiji = inputs.write("gaiji.txt", "; substitutes of the user's own\nf4ae\t[\nf4af\t]\n");
        terms = inputs.write("terms.txt", "ai\n\nkai\nu*\n");
        // A search of each kind, in one session (which maps its files).
        searches = inputs.write("searches.txt", "ai\nka*\n*i\n2.0\n");
        kanjiterms = inputs.write("kanji.txt", "ai\n/12/3\n");
    }
};
const dicts &dict() {
    static const dicts d;
    return d;
}

sweepcase words(std::vector<std::string> args) {
    args.insert(args.begin(), "-d" + dict().main.path());
    sweepcase c{KOTOMARU_FAULTBIN, args};
    c.source = dict().main.path();
    return c;
}

sweepcase kanji(std::vector<std::string> args) {
    args.insert(args.begin(), {"-d" + dict().kanji.path(), "-m2"});
    sweepcase c{KOTOMARU_FAULTBIN, args};
    c.source = dict().kanji.path();
    return c;
}

// The suffix build of the main dictionary in the working directory, which
// holds an older index; a step run alone finds there what the step before
// it leaves.
sweepcase suffixbuild(int step) {
    static const std::map<int, tree> before = [] {
        std::map<int, tree> m;
        tempdir t;
        for (int s = 1; s <= 2; s++) {
            const runresult r =
                runkotomaru({"-d" + dict().main.path(), "-f" + std::to_string(s)}, {}, t.path());
            if (r.status != 0) throw std::runtime_error("-f" + std::to_string(s) + ": " + r.out);
            m[s + 1] = readtree(t.path());
        }
        return m;
    }();
    sweepcase c{KOTOMARU_FAULTBIN,
                {"-d" + dict().main.path(), step ? "-f" + std::to_string(step) : "-f"}};
    c.prepare = [step](const std::string &work) {
        savefile((work + "/db110000.idx").c_str(), "an older index");
        if (before.count(step))
            for (const auto &[p, b] : before.at(step))
                if (p.find("work") == 0) savefile((work + "/" + p).c_str(), b);
    };
    c.source = dict().main.path();
    c.finals = {"db110000.idx", "work1.tmp", "work2.tmp"};
    c.failstatus = {1, 2};
    return c;
}

// The compiler on a small source with a figure and a movie, replacing an
// older dictionary (--force).
sweepcase compiler() {
    static const std::string src = [] {
        dict().inputs.write("media/maru.fif", "a figure");
        dict().inputs.write("media/kaze.mov", "a movie");
        return dict().inputs.write("src.txt", u8s(u8R"(@media media

@text 3
使い方

語を読みで引きます。

@entry ことば【言葉】
語。単語。

@entry まる【丸】
円い形。{fig:maru}

@entry かぜ【風】
空気の流れ。{movie:kaze}

@kanji 一【イチ・ひと】
@read イチ ひと
@strokes 1
@radical いち
数の一。
)"));
    }();
    sweepcase c{KOTOMARU_MKDICTFAULTBIN, {"-q", "--force", "--suffix", "-o", "dict", src}};
    c.prepare = [](const std::string &work) {
        fs::create_directories(work + "/dict/index");
        savefile((work + "/dict/index/db100000.idx").c_str(), "an older dictionary");
    };
    c.source = dict().inputs.path();
    c.finals = {"dict"};
    return c;
}

// The full-text build of that dictionary in the working directory, which
// holds an older index.
sweepcase fulltextbuild() {
    sweepcase c{KOTOMARU_FAULTBIN, {"-d" + dict().fulltext.path(), "--build-fulltext"}};
    c.prepare = [](const std::string &work) {
        savefile((work + "/db130000.db").c_str(), "an older index");
    };
    c.source = dict().fulltext.path();
    c.finals = {"db130000.db"};
    c.failstatus = {1, 2};
    return c;
}

// The export fixture in one format over an older export: a file, or a
// directory with a file in it.
sweepcase exportformat(const std::string &format) {
    sweepcase c{KOTOMARU_EXPORTFAULTBIN, {format, "out", dict().exportmedia.path()}};
    c.prepare = [format](const std::string &work) {
        if (format == "yomitan") {
            savefile((work + "/out").c_str(), "an older export");
        } else {
            fs::create_directories(work + "/out");
            savefile((work + "/out/old.txt").c_str(), "an older export");
        }
    };
    c.source = dict().exportmedia.path();
    c.finals = {"out"};
    return c;
}

// The program's own export to a format (--export=FORMAT) of the main
// dictionary, over an older export.
sweepcase exportto(const std::string &format) {
    sweepcase c = words({"--export=" + format, "--output=out"});
    c.prepare = exportformat(format).prepare;
    c.finals = {"out"};
    return c;
}

void sweep(const std::string &name, sweepcase c) {
    sweeper s(std::move(c));
    s.sweep(name);
}

// One run of a fault-injection program in a fresh directory that prepare
// fills, with the call named by fault failing (none when empty).
outcome runonce(const sweepcase &c, const std::string &fault) {
    tempdir t(sweepbase());
    const std::string work = t.path() + "/work", log = t.path() + "/faultlog";
    fs::create_directories(work);
    c.prepare(work);
    runhow how;
    how.cwd = work;
    how.env["KOTOMARU_FAULTLOG"] = log;
    if (!fault.empty()) how.env["KOTOMARU_FAULT"] = fault;
    outcome o;
    o.r = runwith(c.program, c.args, how);
    o.log = readlog(log);
    o.files = readtree(work);
    return o;
}

// Searches of every kind in one session fed from standard input, whose
// files are mapped, or with mapped false read (as where the system maps
// none: map:*:eio in every run).
sweepcase session(sweepcase c, const std::string &input, bool mapped) {
    c.input = input;
    if (!mapped) c.always = "map:*:eio";
    return c;
}

} // namespace

// Every file a build renames into place is synced, and its directory, before
// the rename, and the directory again after it: a sync that fails before
// leaves the old file under the name, one that fails after the new one, and
// either is a failure of the run.
TEST(durable, buildsyncsaroundtherename) {
    struct row {
        const char *name;
        sweepcase c;
        std::string final;
    } rows[] = {
        {"the suffix build", suffixbuild(0), "db110000.idx"},
        {"STEP1 alone", suffixbuild(1), "work1.tmp"},
        {"STEP2 alone", suffixbuild(2), "work2.tmp"},
        {"the spelling build", words({"--build-spelling"}), "db120000.idx"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const outcome clean = runonce(r.c, "");
        ASSERT_EQ(clean.r.status, 0) << clean.r.out;
        EXPECT_EQ(clean.log.counts.at("rename"), 1u);
        EXPECT_EQ(clean.log.counts.at("sync"), 3u) << "the file and its directory, the directory";
        tempdir start;
        r.c.prepare(start.path());
        const tree before = readtree(start.path());
        for (int k = 1; k <= 3; k++) {
            const outcome o = runonce(r.c, "sync:" + std::to_string(k) + ":eio");
            EXPECT_EQ(o.r.status, 2) << k;
            EXPECT_EQ(wantstatus(o.r.out), 2) << k << ": no failure message\n" << o.r.out;
            const tree now = subtree(o.files, r.final);
            const tree want = subtree(k < 3 ? before : clean.files, r.final);
            EXPECT_EQ(now, want) << k << (k < 3 ? ": not the old file" : ": not the new file");
            for (const auto &[p, b] : o.files)
                EXPECT_EQ(p.find(r.final + "."), std::string::npos) << k << ": " << p << " left";
        }
    }
}

// The compiler replaces a directory in one step where the system can swap
// two names, and where it cannot (the call refused) in two renames, with
// the same files; every file and directory it writes is synced before the
// swap, and the directory it stands in after: a sync that fails before
// leaves the old directory, the last one the new.
TEST(durable, compilerswapsitsdirectory) {
    const sweepcase c = compiler();
    tempdir start;
    c.prepare(start.path());
    const tree before = subtree(readtree(start.path()), "dict");
    const outcome clean = runonce(c, "");
    ASSERT_EQ(clean.r.status, 0) << clean.r.err;
    const tree built = subtree(clean.files, "dict");
    EXPECT_NE(built, before);
    EXPECT_EQ(clean.log.counts.at("rename"), 1u) << "one swap";
    const outcome twostep = runonce(c, "rename:1:nosys");
    EXPECT_EQ(twostep.r.status, 0) << twostep.r.err;
    EXPECT_EQ(twostep.log.counts.at("rename"), 3u) << "the swap refused, then aside and in";
    EXPECT_EQ(twostep.files, clean.files);

    const uint64_t syncs = clean.log.counts.at("sync");
    EXPECT_GT(syncs, 20u) << "each file, each directory, the parent before and after";
    for (uint64_t k = 1; k <= syncs; k++) {
        const outcome o = runonce(c, "sync:" + std::to_string(k) + ":eio");
        EXPECT_EQ(o.r.status, 2) << k;
        EXPECT_NE(o.r.err, "") << k;
        EXPECT_EQ(subtree(o.files, "dict"), k < syncs ? before : built) << k;
        for (const auto &[p, b] : o.files)
            EXPECT_EQ(toplevel(p), "dict") << k << ": " << p << " left";
    }
}

TEST(faultsweep, exactsearch) {
    sweep("exact search", words({"-g" + dict().gaiji, "ai"}));
}
TEST(faultsweep, mappedfiles) {
    sweep("searches in a session, files mapped", session(words({"-"}), dict().searches, true));
    sweep("kanji searches in a session, files mapped",
          session(kanji({"-"}), dict().kanjiterms, true));
}
TEST(faultsweep, readfiles) {
    sweep("searches in a session, files read", session(words({"-"}), dict().searches, false));
    sweep("kanji searches in a session, files read",
          session(kanji({"-"}), dict().kanjiterms, false));
}
TEST(faultsweep, prefixsearch) {
    sweep("prefix search", words({"-v", "ka*"}));
}
TEST(faultsweep, suffixsearch) {
    sweep("suffix search", words({"*i"}));
}
TEST(faultsweep, listings) {
    sweep("key list", words({"-x"}));
    sweep("headword list", words({"-l"}));
    sweep("suffix key list", words({"-r"}));
}
TEST(faultsweep, position) {
    sweep("position", words({"2.0"}));
}
TEST(faultsweep, fullprint) {
    sweep("full print", words({"-p"}));
}
TEST(faultsweep, headers) {
    sweep("header report", words({"-zh"}));
}
TEST(faultsweep, terms) {
    sweepcase c = words({"-"});
    c.input = dict().terms;
    sweep("terms from standard input", c);
}
TEST(faultsweep, json) {
    sweep("JSON", words({"--json", "a*"}));
}
TEST(faultsweep, exportall) {
    sweep("export", words({"--export"}));
}
TEST(faultsweep, kanjisearch) {
    sweep("kanji search", kanji({"ai", "/12/3"}));
    sweep("radical list", kanji({"-b"}));
}
TEST(faultsweep, suffixbuild) {
    sweep("suffix build", suffixbuild(0));
}
TEST(faultsweep, suffixsteps) {
    for (int step = 1; step <= 3; step++)
        sweep("suffix build step " + std::to_string(step), suffixbuild(step));
}
TEST(faultsweep, fulltext) {
    sweep("full-text build", fulltextbuild());
    sweepcase search{KOTOMARU_FAULTBIN,
                     {"-d" + dict().fulltext.path(), "--text", "-v", "晴れた空"}};
    search.source = dict().fulltext.path();
    sweep("full-text search", search);
    sweepcase kanji{KOTOMARU_FAULTBIN,
                    {"-d" + dict().fulltext.path(), "-m2", "--json", "--text", "-l", "i"}};
    kanji.source = dict().fulltext.path();
    sweep("full-text search of the kanji dictionary (a scan)", kanji);
}
TEST(faultsweep, patterns) {
    sweep("pattern by the suffix index", words({"-v", "?i"}));
    sweep("pattern by a scan", words({"-l", "*a*"}));
}
TEST(faultsweep, compiler) {
    sweep("compiler", compiler());
}
TEST(faultsweep, exportformats) {
    for (const char *format : {"yomitan", "stardict", "dictd"})
        sweep(std::string("export to ") + format, exportformat(format));
}
TEST(faultsweep, exportto) {
    for (const char *format : {"yomitan", "stardict", "dictd"})
        sweep(std::string("--export=") + format, exportto(format));
}
