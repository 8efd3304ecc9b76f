// Exit statuses of whole runs: 0 for a run without a failure message
// (finding nothing included), 1 for the usage text and its kin, 2 once any
// failure message was printed (every operation still runs) or standard
// output could not be written, 128 plus the signal's number for a run that
// a signal ended, after its cleanup.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "support/dictfixture.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace {

// A main dictionary and a small kanji dictionary in one directory.
struct statusdict {
    tempdir t;
    statusdict() {
        fixdict d;
        d.pages = {{{"あい", {"あい"}, "あい【愛】\nいつくしむこと\n"}},
                   {{"かき", {"かき"}, "かき【柿】\n秋の果物\n"}}};
        d.rawkeys["かきくけこ"] = {99}; // a record the list does not have
        writedict(t, d);
        fixkanjidict k;
        k.kanji = {{"一", {"いち"}, 1, 1}, {"亜", {"あ"}, 7, 7}};
        k.radstrokes = {{1, 1}, {7, 2}};
        writekanji(t, k);
    }
    std::string opt() const { return "-d" + t.path(); }
};

// A text long enough that the program is still writing it when a signal
// comes: 60 pages of kanji, printed with -p.
struct bigdict {
    tempdir t;
    bigdict() {
        fixdict d;
        std::string text;
        for (int i = 0; i < 7000; i++)
            text += "漢字";
        text += "\n";
        for (int p = 0; p < 60; p++)
            d.pages.push_back({{"かんじ", {"かんじ"}, text}});
        writedict(t, d);
    }
    std::string opt() const { return "-d" + t.path(); }
};

runhow incwd(const std::string &cwd) {
    runhow how;
    how.cwd = cwd;
    return how;
}
runhow signalled(int sig) {
    runhow how;
    how.signal = sig;
    return how;
}
runhow readonly(size_t n) {
    runhow how;
    how.readmax = n;
    return how;
}
runhow outto(const std::string &file) {
    runhow how;
    how.outfile = file;
    return how;
}

// Whether JIS output ends in the single-byte set: the last escape, if any,
// is a shift out.
bool endsunshifted(const std::string &out) {
    const size_t in = out.rfind("\x1b$"), back = out.rfind("\x1b(");
    return in == std::string::npos || (back != std::string::npos && back > in);
}

} // namespace

TEST(status, eachkindofrun) {
    statusdict d;
    tempdir g, cwd;
    const std::string good = g.write("good.txt", "f0b8\tkilogram\n");
    const std::string bad = g.write("bad.txt", "f0b8\tkilogram\ne0a1\tx\n");
    std::filesystem::create_directories(d.t.path() + "/nodat/data/dh01.dat");
    tempdir damaged;
    {
        fixdict f;
        f.pages = {{{"あい", {"あい"}, "あい\n"}}};
        writedict(damaged, f);
        damaged.write("list/d100000.lst", "xx");
    }
    const std::string o = d.opt();
    struct row {
        const char *name;
        std::vector<std::string> args;
        int status;
    } rows[] = {
        {"a search that finds", {o, "ai"}, 0},
        {"a search that finds nothing", {o, "zuzu", "zu*"}, 0},
        {"a kanji stroke count without kanji", {o, "-m2", "/2"}, 0},
        {"a position", {o, "1.0"}, 0},
        {"a key listing", {o, "-x"}, 0},
        {"the parameter report", {o, "-zp"}, 0},
        {"an external-character file", {o, "-g" + good, "ai"}, 0},
        {"--help", {"--help"}, 0},
        {"--version", {"--version"}, 0},

        {"the usage text", {}, 1},
        {"no search term", {o}, 1},
        {"no dictionary path", {"ai"}, 1},
        {"the menu list", {"-m"}, 1},
        {"the index list", {"-i9"}, 1},
        {"a malformed option", {o, "-w", "ai"}, 1},
        {"an unknown long option", {o, "--nosuch", "ai"}, 1},
        {"a suffix build whose files do not open", {"-d" + cwd.path(), "-f"}, 1},

        {"a missing dictionary file", {"-d" + cwd.path(), "ai"}, 2},
        {"a file that cannot be opened", {"-d" + d.t.path() + "/nodat", "1.0"}, 2},
        {"a damaged file", {"-d" + damaged.path(), "ai"}, 2},
        {"a record not found", {o, "kakikukeko"}, 2},
        {"a position not found", {o, "9.0"}, 2},
        {"a malformed position", {o, "1.x"}, 2},
        {"no suffix index", {o, "-i2.0", "*ai"}, 2},
        {"a listing of a text without indexes", {o, "-m3", "-x"}, 2},
        {"a failed build step", {o, "-f3"}, 2},
        {"a missing external-character file", {o, "-g/nonexistent/g.txt", "ai"}, 2},
        {"a bad line in the external-character file", {o, "-g" + bad, "ai"}, 2},
        {"a failure among good terms", {o, "ai", "9.0", "kaki"}, 2},
    };
    for (const row &r : rows) {
        runresult res = runwith(testbin(), r.args, incwd(cwd.path()));
        EXPECT_EQ(res.status, r.status) << r.name << "\n" << res.out;
        EXPECT_EQ(res.err, "") << r.name;
    }
    // Every operation still runs after a failure: the terms after it are shown.
    runresult res = runkotomaru({o, "9.0", "kaki"});
    EXPECT_EQ(res.out, "DAT: \"9.0\"が見つかりません\nかき【柿】\n秋の果物\n\n");
}

TEST(status, signals) {
    bigdict d;
    struct row {
        int sig;
        int status;
    };
    // Windows has the interrupt alone (^C, ^Break), which wine gives a
    // Windows program for SIGINT; the others end wine itself.
    std::vector<row> rows = {{SIGINT, 130}};
    if (!windowsbin()) rows.insert(rows.end(), {{SIGTERM, 143}, {SIGHUP, 129}});
    for (const row &r : rows) {
        runresult res = runwith(testbin(), {d.opt(), "-cj", "-w50", "-p"}, signalled(r.sig));
        EXPECT_EQ(res.status, r.status) << r.sig;
        EXPECT_EQ(res.err, "") << r.sig;
        // Cut short, and never inside the kanji set.
        EXPECT_GT(res.out.size(), 0u) << r.sig;
        EXPECT_LT(res.out.size(), 1000000u) << r.sig;
        EXPECT_TRUE(endsunshifted(res.out)) << r.sig;
    }
    // A reader that goes away ends the run quietly.
    runresult res = runwith(testbin(), {d.opt(), "-p"}, readonly(10));
    EXPECT_EQ(res.status, 128 + SIGPIPE);
    EXPECT_EQ(res.err, "");
}

TEST(status, standardoutputfails) {
    statusdict d;
    const std::string msg = "kotomaru: 標準出力に書き込めません\n";
    struct row {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{d.opt(), "ai"}, msg},
        {{d.opt(), "-ce", "ai"}, sjisto(msg, 'e')},
        {{d.opt(), "-cj", "ai"}, sjisto(msg, 'j')},
        {{d.opt(), "-cu", "ai"}, cp932toutf8(msg)},
        {{}, msg},               // the usage text, status 1 otherwise
        {{"--help"}, msg},       // status 0 otherwise
        {{d.opt(), "9.0"}, msg}, // a failure message that is lost as well
    };
    for (const row &r : rows) {
        runresult res = runwith(testbin(), r.args, outto("/dev/full"));
        EXPECT_EQ(res.status, 2) << r.args.size();
        EXPECT_EQ(hexof(res.err), hexof(r.err)) << r.args.size();
    }
    // A file-size limit makes the write fail instead of ending the program
    // (Windows has no such limit).
    if (windowsbin()) return;
    tempdir t;
    bigdict big;
    runresult res =
        runwith("/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"", testbin(), big.opt(), "-p"},
                outto(t.path() + "/out"));
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(res.err, msg);
}
