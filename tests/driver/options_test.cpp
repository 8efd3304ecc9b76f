// Option parsing: the value rules and malformed forms of every letter, the
// environment variable, and the letters and rows that end the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/settings.h"
#include "driver/options.h"
#include "support/testutil.h"
#include "text/output.h"

namespace {
// The settings that differ from the defaults, as "name=value" words.
std::string changed() {
    // s is a reference to the live settings, not a copy, so every call sees what the options
    // before it have set; d holds the defaults to compare with.
    const settingsrec d{}, &s = settings;
    std::string r;
    // The separating space goes before every word but the first, so a state equal to the defaults
    // comes out as an empty string.
    auto add = [&](const char *name, const std::string &v) {
        if (!r.empty()) r += ' ';
        r += std::string(name) + "=" + v;
    };
    auto num = [&](const char *name, long a, long b) {
        if (a != b) add(name, std::to_string(a));
    };
    // The order of these checks fixes the order of the words, whatever order the options came in:
    // "-d /cdrom -g my.txt -v" is shown as verbose, gaijifile, dicpath. The want strings in the
    // tables have to follow it, and a check added here must be placed with them in mind.
    num("kcode", s.kcode, d.kcode);
    if (s.kanjiin != d.kanjiin) add("kanjiin", std::string(1, s.kanjiin));
    if (s.kanjiout != d.kanjiout) add("kanjiout", std::string(1, s.kanjiout));
    num("verbose", s.verbose, d.verbose);
    if (s.debug != d.debug) add("debug", std::string(1, s.debug));
    num("width", s.width, d.width);
    num("datno", s.datno, d.datno);
    num("idxno", s.idxno, d.idxno);
    num("startpage", s.startpage, d.startpage);
    num("endpage", s.endpage, d.endpage);
    num("mkrevidx", s.mkrevidx, d.mkrevidx);
    num("mkrevstep", s.mkrevstep, d.mkrevstep);
    num("idxonly", s.idxonly, d.idxonly);
    num("revidx", s.revidx, d.revidx);
    num("listonly", s.listonly, d.listonly);
    num("bushuonly", s.bushuonly, d.bushuonly);
    num("printall", s.printall, d.printall);
    // This value and dicpath are not compared with d: being set at all counts as a change.
    if (s.gaijifile) add("gaijifile", *s.gaijifile);
    // A path that is set but has no entries still shows, as "dicpath={}", unlike one never set.
    // The brackets around each entry make an empty one visible: "-d/" gives "{[]}", while "-d;,"
    // gives "{}".
    if (s.dicpath) {
        std::string v;
        for (const std::string &e : *s.dicpath)
            v += "[" + e + "]";
        add("dicpath", "{" + v + "}");
    }
    return r;
}
} // namespace

// Among the rules the rows hold: a number is read up to the first character that is no digit
// ("-w72x" is 72), one that is too large becomes 32767, and -m counts from 1 where datno counts
// from 0, so "-m2" stores 1. Letters work in either case, and a repeated -d or -g replaces the
// earlier value.
TEST(options, parseopt) {
    struct row {
        std::vector<const char *> args; // applied in order; the last one's result is rc
        int rc;
        // Only what differs from the defaults: "-ce" followed by "-cs" wants an empty string
        // because kcode is back at its default. In a row with rc -1 this field is not compared.
        const char *want;
    } rows[] = {
        {{"-b"}, 0, "bushuonly=1"},
        {{"-B"}, 0, "bushuonly=1"},
        {{"-vx"}, 0, "verbose=1"},
        {{"-l"}, 0, "listonly=1"},
        {{"-p"}, 0, "printall=1"},
        {{"-r"}, 0, "idxonly=1 revidx=1 listonly=1"},
        {{"-r", "-x"}, 0, "idxonly=1 listonly=1"},
        {{"-x"}, 0, "idxonly=1"},
        {{"-ce"}, 0, "kcode=1"},
        {{"-cE"}, 0, "kcode=1"},
        {{"-ce", "-cs"}, 0, ""},
        {{"-cu"}, 0, "kcode=3"},
        {{"-CU"}, 0, "kcode=3"},
        {{"-cj"}, 0, "kcode=0"},
        {{"-cJ@J"}, 0, "kcode=0 kanjiin=@ kanjiout=J"},
        {{"-cj@JX"}, 0, "kcode=0 kanjiin=@ kanjiout=J"},
        {{"-cj@J", "-cjB"}, 0, "kcode=0 kanjiin=@ kanjiout=J"},
        {{"-c"}, -1, ""},
        {{"-cx"}, -1, ""},
        {{"-dA:\\,B:\\dict/"}, 0, "dicpath={[A:][B:\\dict]}"},
        {{"-d/cdrom;;/other/,"}, 0, "dicpath={[/cdrom][/other]}"},
        {{"-d/", "-d/x"}, 0, "dicpath={[/x]}"},
        {{"-d/"}, 0, "dicpath={[]}"},
        {{"-d//"}, 0, "dicpath={[/]}"},
        {{"-d;,"}, 0, "dicpath={}"},
        {{"-d"}, -1, ""},
        {{"-f"}, 0, "mkrevidx=1"},
        {{"-f2"}, 0, "mkrevidx=1 mkrevstep=2"},
        {{"-fx"}, 0, "mkrevidx=1"},
        {{"-f99999999999999999999999"}, 0, "mkrevidx=1 mkrevstep=32767"},
        {{"-gmy.txt"}, 0, "gaijifile=my.txt"},
        {{"-ga", "-gb"}, 0, "gaijifile=b"},
        {{"-g"}, -1, ""},
        {{"-i2.1"}, 0, "idxno=2"},
        {{"-i9.5"}, 0, "idxno=37"},
        {{"-i1"}, 0, ""},
        {{"-m2"}, 0, "datno=1"},
        {{"-m6"}, 0, "datno=5"},
        {{"-w0"}, 0, ""},
        {{"-w72x"}, 0, "width=72"},
        {{"-w"}, -1, ""},
        {{"-wx"}, -1, ""},
        {{"-w-5"}, -1, ""},
        {{"-w123456789012345678901234567890"}, 0, "width=32767"},
        {{"-z"}, 0, "debug=0"},
        {{"-zp"}, 0, "debug=p"},
        {{"-zPx"}, 0, "debug=p"},
        {{"-zq"}, 0, "debug=q"},
        {{"-zd10-20"}, 0, "debug=d startpage=10 endpage=20"},
        {{"-ZD10"}, 0, "debug=d startpage=10 endpage=10"},
        {{"-zd10x"}, 0, "debug=d startpage=10 endpage=10"},
        {{"-zd10-"}, 0, "debug=d startpage=10 endpage=10"},
        {{"-zi5"}, 0, "debug=i startpage=5 endpage=5"},
        {{"-zi5-5"}, 0, "debug=i startpage=5 endpage=5"},
        {{"-zd20-10"}, -1, ""},
        {{"-zd"}, -1, ""},
        {{"-zdx"}, -1, ""},
        {{"-zi-3"}, -1, ""},
        {{"-zd99999999999999999999-5"}, -1, ""},
        {{"-zd40000-50000"}, 0, "debug=d startpage=32767 endpage=32767"},
        {{"-zd50000-40000"}, -1, ""}, // compared before they are cut to 16 bits
        {{"v"}, -1, ""},
        {{""}, -1, ""},
    };
    for (const auto &r : rows) {
        // Settings are global and options add to them, so each row has to start from the defaults;
        // within a row the effects of its arguments pile up.
        resetall();
        int rc = 0;
        std::string shown;
        for (const char *a : r.args) {
            rc = parseopt(a);
            shown += std::string(shown.empty() ? "" : " ") + a;
        }
        EXPECT_EQ(rc, r.rc) << shown;
        // What a refused option leaves in the settings is not pinned down here; they are compared
        // after a success alone.
        if (rc == 0) {
            EXPECT_EQ(changed(), r.want) << shown;
        }
    }
}

TEST(options, valuegivenapart) {
    // A bare -d or -g takes the next argument as its value; nothing else
    // does, and a value behind the letter leaves the next argument alone.
    struct row {
        const char *arg, *next; // next null: the argument is the last
        // used is the number of arguments taken: 2 when next served as the value, 1 when it was
        // left alone.
        int rc, used;
        const char *want;
    } rows[] = {
        {"-d", "/cdrom", 0, 2, "dicpath={[/cdrom]}"},
        {"-D", "/a,/b/", 0, 2, "dicpath={[/a][/b]}"},
        {"-d", "-v", 0, 2, "dicpath={[-v]}"},
        {"-d", ";", 0, 2, "dicpath={}"},
        {"-d", "", -1, 2, ""},
        {"-d", nullptr, -1, 1, ""},
        {"-d/x", "/y", 0, 1, "dicpath={[/x]}"},
        {"-g", "my gaiji.txt", 0, 2, "gaijifile=my gaiji.txt"},
        {"-G", "g.txt", 0, 2, "gaijifile=g.txt"},
        {"-g", nullptr, -1, 1, ""},
        {"-gx", "y", 0, 1, "gaijifile=x"},
        {"-w", "72", -1, 1, ""},
        {"-c", "u", -1, 1, ""},
        {"-v", "term", 0, 1, "verbose=1"},
    };
    for (const auto &r : rows) {
        resetall();
        int used = 0;
        // A null next must not reach the string concatenation, so the last argument is shown as
        // "(end)".
        const std::string shown = std::string(r.arg) + " " + (r.next ? r.next : "(end)");
        EXPECT_EQ(parseoptnext(r.arg, r.next, used), r.rc) << shown;
        // used and the settings are compared for accepted rows alone. Since used starts at 0 and
        // those rows want 1 or 2, a call that never sets it is noticed.
        if (r.rc == 0) {
            EXPECT_EQ(used, r.used) << shown;
            EXPECT_EQ(changed(), r.want) << shown;
        }
    }
}

TEST(options, longvalues) {
    // Two entries parted by a comma; the slash that ends the first is dropped, so it should come
    // back as exactly 10000 letters.
    std::string dir = "-d" + std::string(10000, 'a') + "/," + std::string(10000, 'b');
    // ASSERT rather than EXPECT, here and on the size: the lines below dereference dicpath and
    // index into it, which needs a successful parse and a filled list.
    ASSERT_EQ(parseopt(dir.c_str()), 0);
    ASSERT_EQ(settings.dicpath->size(), 2u);
    EXPECT_EQ((*settings.dicpath)[0], std::string(10000, 'a'));
    std::string g = "-g" + std::string(10000, 'g');
    ASSERT_EQ(parseopt(g.c_str()), 0);
    EXPECT_EQ(settings.gaijifile->size(), 10000u);
}

TEST(options, listsprintwithoutending) {
    // What a harness calls: the printing alone, the program going on.
    std::string menu = capture([] { printmenulist(); });
    // Only the heading is compared by its text; the rows after it are checked by counting
    // newlines.
    EXPECT_EQ(menu.substr(0, menu.find('\n')), "《メニュー一覧》");
    EXPECT_EQ(std::count(menu.begin(), menu.end(), '\n'), 8);
    std::string nine = capture([] { printidxlist("9."); });
    EXPECT_EQ(std::count(nine.begin(), nine.end(), '\n'), 8); // heading, 6 rows, empty line
    std::string all = capture([] { printidxlist("x"); });
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 40);
}

// The end of the run can be taken over: a harness regains control there.
TEST(options, exitcanbetakenover) {
    struct ended {
        int status;
    };
    // Throwing leaves parseopt at the point where the run would have ended and carries the status
    // out to the catch below.
    setexit([](int status) { throw ended{status}; });
    struct row {
        const char *arg;
        int status;
    } rows[] = {{"-q", 1}, {"-m7", 1}, {"-i2.15", 1}, {"--nosuch", 1}, {"--help", 0}};
    for (const row &r : rows) {
        // No row expects -1, so an option that returns normally instead of ending the run shows up
        // as a mismatch.
        int got = -1;
        // The try block sits inside the captured function, so the exception is caught before it
        // could pass through capture, which then finishes in the ordinary way.
        capture([&] {
            try {
                parseopt(r.arg);
            } catch (const ended &e) {
                got = e.status;
            }
        });
        EXPECT_EQ(got, r.status) << r.arg;
    }
    // The handler belongs to the whole process. Left in place, it would throw in later tests too,
    // among them the one below, which needs the real exit.
    setexit(nullptr);
}

// EXPECT_EXIT runs its block in a child process, so the exit and the redirected stdout leave the
// test program untouched. The empty pattern accepts whatever is on stderr.
TEST(options, endtheprogram) {
    // An unknown letter (or none) prints the usage text; an unknown row its list.
    for (const char *arg : {"-q", "-", "-1", "-m", "-m7", "-m1.0", "-i", "-i3", "-i2", "-i2.15",
                            "--", "--nosuch", "--helpx"}) {
        resetall();
        // The child's stdout is discarded to keep the printed texts out of the test log. Should
        // that fail, status 9 keeps it apart from the expected 1; a parseopt that returns fails
        // the check as well.
        EXPECT_EXIT(
            {
                if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(9);
                parseopt(arg);
            },
            testing::ExitedWithCode(1), "")
            << arg;
    }
}

// Words are applied from left to right up to the first bad one, which the message names. "-v -w
// -x" leaves verbose=1 from the word before it, reports -w, and never reaches -x, so idxonly stays
// unset.
TEST(options, envopts) {
    struct row {
        const char *value; // null: unset
        int rc;
        const char *want;
        const char *message;
    } rows[] = {
        {nullptr, 0, "", ""},
        {"", 0, "", ""},
        {" \t ", 0, "", ""},
        {"-v", 0, "verbose=1", ""},
        {"  -d/cdrom \t\t-v  -w40 ", 0, "verbose=1 width=40 dicpath={[/cdrom]}", ""},
        {"-v -w -x", -1, "verbose=1", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-w)\n"},
        // Words that no option is: each named, as a bad value is.
        {"-y", -1, "", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-y)\n"},
        {"-q", -1, "", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-q)\n"},
        {"-v -y -x", -1, "verbose=1", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-y)\n"},
        {"-", -1, "", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-)\n"},
        {"--", -1, "", "kotomaru: 環境変数 KOTOMARU にエラーがあります(--)\n"},
        {"--nosuch=1", -1, "", "kotomaru: 環境変数 KOTOMARU にエラーがあります(--nosuch=1)\n"},
        {"-v term -x", -1, "verbose=1", "kotomaru: 環境変数 KOTOMARU にエラーがあります(term)\n"},
        {"-cx", -1, "", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-cx)\n"},
        // A value given apart, as on the command line.
        {"-d /cdrom -g my.txt -v", 0, "verbose=1 gaijifile=my.txt dicpath={[/cdrom]}", ""},
        {"-v -d", -1, "verbose=1", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-d)\n"},
        // --help and --version are what a command line asks for, not defaults.
        {"--help", -1, "", "kotomaru: 環境変数 KOTOMARU にエラーがあります(--help)\n"},
        {"-v --version", -1, "verbose=1",
         "kotomaru: 環境変数 KOTOMARU にエラーがあります(--version)\n"},
    };
    for (const auto &r : rows) {
        resetall();
        // An unset variable and an empty one are separate cases, and setenv cannot be given a null
        // value.
        if (r.value)
            setenv("KOTOMARU", r.value, 1);
        else
            unsetenv("KOTOMARU");
        int rc = 0;
        std::string out = capture([&] { rc = envopts(); });
        EXPECT_EQ(rc, r.rc) << (r.value ? r.value : "unset");
        // Unlike in the parseopt table, the settings are compared after a failure too, to show
        // that words ahead of the bad one keep their effect.
        EXPECT_EQ(changed(), r.want) << (r.value ? r.value : "unset");
        EXPECT_EQ(out, r.message) << (r.value ? r.value : "unset");
    }
    // A long word is named whole.
    resetall();
    std::string word(10000, 'w');
    // setenv copies the string, so the temporary built here may go away after the call.
    setenv("KOTOMARU", ("-v " + word).c_str(), 1);
    std::string out = capture([] { EXPECT_EQ(envopts(), -1); });
    EXPECT_EQ(out, "kotomaru: 環境変数 KOTOMARU にエラーがあります(" + word + ")\n");
    // The environment outlives the test; a value left here would reach later tests and the
    // programs they start.
    unsetenv("KOTOMARU");
}
