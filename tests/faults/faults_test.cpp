// The fault sweep: each end-to-end command run by the fault-injection
// programs (kotomaru-faults, kotomaru-mkdict-faults) once for every call of
// the system interface it makes, that call failing: a read with EIO or
// moving half its bytes, a write with a full disk or moving half its bytes,
// any other call with EIO; the searches also with their files read rather
// than mapped, the reads failing. A run must end without a crash or a sanitizer
// report; one whose call failed must print exactly what the run without a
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
#include <vector>

#include "base/fileio.h"
#include "support/dictfixture.h"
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
// without a fault left it (or absent, for the work files in absent).
struct sweepcase {
    sweepcase(std::string p, std::vector<std::string> a)
        : program(std::move(p)), args(std::move(a)) {}
    std::string program;
    std::vector<std::string> args;
    std::string input = "/dev/null"; // standard input
    // Faults of every run, the one without a fault too (map:*:eio: the
    // files are read, never mapped).
    std::string always;
    std::function<void(const std::string &work)> prepare = [](const std::string &) {};
    std::set<std::string> finals, absent;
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
                op == "read"    ? std::vector<std::string>{"eio", "partial"}
                : op == "write" ? std::vector<std::string>{"enospc", "partial"}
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
            if (now != subtree(prepared_, name) && now != subtree(clean_.files, name) &&
                !(now.empty() && c_.absent.count(name)))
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
    tempdir t_;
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

// The dictionaries, written once for all the sweeps of the program.
struct dicts {
    tempdir main, kanji, inputs;
    std::string gaiji, terms;
    dicts() {
        writedict(main, maindict());
        writekanji(kanji, kanjidict());
        gaiji = inputs.write("gaiji.txt", "; substitutes of the user's own\nf4ae\t[\nf4af\t]\n");
        terms = inputs.write("terms.txt", "ai\n\nkai\nu*\n");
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
    c.absent = {"work1.tmp", "work2.tmp"};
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

void sweep(const std::string &name, sweepcase c) {
    sweeper s(std::move(c));
    s.sweep(name);
}

} // namespace

// A search with its files read rather than mapped (as where the system
// maps none).
sweepcase unmapped(sweepcase c) {
    c.always = "map:*:eio";
    return c;
}

TEST(faultsweep, exactsearch) {
    sweep("exact search", words({"-g" + dict().gaiji, "ai"}));
}
TEST(faultsweep, readfiles) {
    sweep("exact search, files read", unmapped(words({"ai"})));
    sweep("prefix search, files read", unmapped(words({"-v", "ka*"})));
    sweep("suffix search, files read", unmapped(words({"*i"})));
    sweep("position, files read", unmapped(words({"2.0"})));
    sweep("kanji search, files read", unmapped(kanji({"ai", "/12/3"})));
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
TEST(faultsweep, compiler) {
    sweep("compiler", compiler());
}
