// Terms from standard input (the term "-"): each line answered exactly as
// the same term on the command line, LF and CR LF, blank lines skipped, a
// refused term said and passed over, lines that are no terms; the headings
// and misses shown at a terminal; one process driven through a pipe, term
// by term, printed and as JSON; and its files, kept open between the
// terms, replaced or cut short meanwhile.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "support/dictfixture.h"
#include "support/jsonutil.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

extern char **environ;

namespace {

fixdict maindict() {
    fixdict d;
    d.pages = {
        {
            {"あ", {"あ"}, "あ\n五十音の第一\n"},
            {"あい", {"あい"}, "あい【愛】\n{DA:1}\n"},
            {"あいかぎ", {"あいかぎ"}, "あいかぎ【合鍵】\n"},
        },
        {
            {"かぎ", {"かぎ"}, "かぎ【鍵】\n"},
            {"あい", {"あい"}, "あい【藍】\n"},
        },
    };
    d.tables = {{1, {"FIG1"}}};
    d.media = {"multim/fractal/FIG1.fif"};
    return d;
}

TEST(stdinterms, sameascommandline) {
    tempdir t;
    writedict(t, maindict());
    writekanji(t, [] {
        fixkanjidict k;
        k.kanji = {{"哀", {"あい"}, 9, 31}, {"愛", {"あい"}, 13, 76}, {"一", {"いち"}, 1, 1}};
        k.radstrokes = {{1, 1}, {31, 3}, {76, 4}};
        return k;
    }());
    const std::string d = "-d" + t.path();
    // Exact, suffix (another index and list), position, prefix and exact
    // again: the files kept open are switched and found again.
    const std::vector<std::string> terms = {"ai", "*kagi", "1.0", "nai", "a*", "ai", "2.0"};
    std::string lines;
    for (const std::string &term : terms)
        lines += term + (lines.size() % 2 ? "\r\n" : "\n") + (term == "1.0" ? "\n \t\n" : "");
    struct row {
        const char *name;
        std::vector<std::string> opts;
        std::vector<std::string> terms;
        std::string input;
    } rows[] = {
        {"entries", {}, terms, lines},
        {"key lists", {"-x"}, terms, lines},
        {"headword lists", {"-l"}, terms, lines},
        {"JSON", {"--json"}, terms, lines},
        {"-v", {"-v"}, terms, lines},
        {"the kanji dictionary", {"-m2"}, {"ai", "2.0", "/1", "ai"}, "ai\n2.0\n/1\nai"},
        {"no line end at the end", {}, {"ai"}, "ai"},
        {"nothing", {}, {}, ""},
    };
    for (const auto &r : rows) {
        std::vector<std::string> cmd{d};
        cmd.insert(cmd.end(), r.opts.begin(), r.opts.end());
        std::vector<std::string> args = cmd;
        args.push_back("-");
        runresult in = runkotomaruin(args, r.input);
        EXPECT_EQ(in.status, 0) << r.name;
        std::string want;
        if (!r.terms.empty()) {
            cmd.insert(cmd.end(), r.terms.begin(), r.terms.end());
            want = runok(cmd);
        }
        EXPECT_EQ(in.out, want) << r.name;
    }
}

TEST(stdinterms, missingfiles) {
    // A file that cannot be opened is tried again for every term, and said
    // again, as on the command line: only open files are kept.
    tempdir t;
    fixdict f = maindict();
    f.writedat = false;
    f.revidxname.clear();
    writedict(t, f);
    const std::string d = "-d" + t.path();
    const std::vector<std::string> terms = {"ai", "*kagi", "kagi", "1.0", "-l", "kagi"};
    std::string lines;
    for (const std::string &term : terms)
        lines += term + "\n";
    std::vector<std::string> cl{d};
    cl.insert(cl.end(), terms.begin(), terms.end());
    EXPECT_EQ(runkotomaruin({d, "-"}, lines).out, runok(cl));
    EXPECT_EQ(runkotomaruin({d, "--json", "-"}, lines).out,
              runok({d, "--json", "ai", "*kagi", "kagi", "1.0", "-l", "kagi"}));
}

TEST(stdinterms, inputthatfails) {
    // Standard input that cannot be read (a directory) ends the terms with
    // the message and the failure status, printed and as JSON.
    tempdir t;
    writedict(t, maindict());
    runhow how;
    how.infile = t.path();
    const std::string d = "-d" + t.path();
    runresult r = runwith(KOTOMARU_BIN, {d, "-"}, how);
    EXPECT_EQ(r.out, "kotomaru: 標準入力が読めません\n");
    EXPECT_EQ(r.status, 2);
    r = runwith(KOTOMARU_BIN, {d, "--json", "-"}, how);
    EXPECT_EQ(r.out, u8s(u8"{\"errors\":[\"kotomaru: 標準入力が読めません\"]}\n"));
    EXPECT_EQ(r.status, 2);
}

TEST(stdinterms, refusedterm) {
    tempdir t;
    writedict(t, maindict());
    const std::string d = "-d" + t.path();
    // On the command line the run ends at the refused term, with status 1.
    runresult cl = runkotomaru({d, "ai", "*", "kagi"});
    EXPECT_EQ(cl.status, 1);
    const std::string refused = runkotomaru({d, "*"}).out; // its message, then the usage text
    EXPECT_EQ(cl.out, runok({d, "ai"}) + refused);
    // From standard input the terms after it are answered, the usage text
    // is given once, and the run ends with the usage's status.
    runresult in = runkotomaruin({d, "-"}, "ai\n*\nkagi\n.sZZ\nai\n");
    EXPECT_EQ(in.status, 1);
    const std::string second = runkotomaru({d, ".sZZ"}).out;
    const std::string usagetext = refused.substr(refused.find('\n') + 2);
    ASSERT_EQ(second.substr(second.size() - usagetext.size()), usagetext);
    EXPECT_EQ(in.out, runok({d, "ai"}) + refused + runok({d, "kagi"}) +
                          second.substr(0, second.size() - usagetext.size()) + runok({d, "ai"}));
    // As JSON, each refused term's object carries the usage text.
    runresult js = runkotomaruin({d, "--json", "-"}, "*\nkagi\n");
    EXPECT_EQ(js.status, 1);
    const std::vector<json> objs = jsonlines(js.out);
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[1].at("term"), "kagi");
    // "-" among other terms is a term of its own, as it always was.
    EXPECT_EQ(runkotomaruin({d, "ai", "-"}, "kagi\n").out, runok({d, "ai", "-"}));
}

// A line of standard input that is no term is said and passed over: one
// longer than 64 KiB (its memory bounded), one holding a NUL.
TEST(stdinterms, linesthatarenoterms) {
    tempdir t;
    writedict(t, maindict());
    const std::string d = "-d" + t.path();
    const std::string longline(70000, 'a');
    runresult r =
        runkotomaruin({d, "-"}, "ai\n" + longline + "\nkoto" + std::string(1, '\0') + "ba\nkagi\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, runok({d, "ai"}) +
                         "kotomaru: 標準入力の2行めが長すぎます (65536バイトまで)\n"
                         "kotomaru: 標準入力の3行めにNUL文字があります\n" +
                         runok({d, "kagi"}));
    // A line of exactly the bound is a term like any other.
    runresult at = runkotomaruin({d, "-"}, std::string(65536, 'a') + "\nkagi\n");
    EXPECT_EQ(at.out, runok({d, "kagi"}));
    EXPECT_EQ(at.status, 0);
}

// At a terminal a term that finds nothing is named on standard error, and
// the answers to several terms read from standard input are headed by
// their terms; a pipe and -v keep their bytes.
TEST(stdinterms, atterminal) {
    if (windowsbin()) GTEST_SKIP() << "no pseudo-terminals under wine";
    tempdir t;
    writedict(t, maindict());
    const std::string d = "-d" + t.path();
    const std::string input = t.write("terms", "ai\nxyzzy\nkagi\n");
    runhow term;
    term.terminal = true;
    runresult miss = runwith(testbin(), {d, "xyzzy"}, term);
    EXPECT_EQ(miss.out, "");
    EXPECT_EQ(miss.err, "kotomaru: xyzzy は見つかりません\n");
    EXPECT_EQ(miss.status, 0);
    runhow utf8 = term;
    utf8.env = {{"LC_ALL", "C.UTF-8"}};
    EXPECT_EQ(runwith(testbin(), {d, "xyzzy"}, utf8).err,
              u8s(u8"kotomaru: xyzzy は見つかりません\n"));
    EXPECT_EQ(runwith(testbin(), {d, "ai"}, term).err, "");
    runhow pipe;
    EXPECT_EQ(runwith(testbin(), {d, "xyzzy"}, pipe).err, "");
    EXPECT_EQ(runwith(testbin(), {d, "-v", "xyzzy"}, term).err, "");

    runhow batch = term;
    batch.infile = input;
    runresult b = runwith(testbin(), {d, "-"}, batch);
    EXPECT_EQ(b.out, "《検索語=ai》\n" + runok({d, "ai"}) + "《検索語=xyzzy》\n" +
                         "《検索語=kagi》\n" + runok({d, "kagi"}));
    EXPECT_EQ(b.err, "kotomaru: xyzzy は見つかりません\n");
    // One term alone needs no heading; through a pipe there are none.
    batch.infile = t.write("one", "ai\n");
    EXPECT_EQ(runwith(testbin(), {d, "-"}, batch).out, runok({d, "ai"}));
    runhow piped;
    piped.infile = input;
    EXPECT_EQ(runwith(testbin(), {d, "-"}, piped).out, runok({d, "ai", "xyzzy", "kagi"}));
}

// The program with a pipe to its standard input and one from its standard
// output, for a conversation: write a term, read its answer, and so on.
class conversation {
  public:
    explicit conversation(const std::vector<std::string> &args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&fa, fd);
        std::vector<std::string> a{testbin()};
        a.insert(a.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, testbin(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        if (rc != 0) throw std::runtime_error("cannot run the program");
    }
    ~conversation() {
        if (to_ >= 0) close(to_);
        close(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    conversation(const conversation &) = delete;
    conversation &operator=(const conversation &) = delete;

    void say(const std::string &s) {
        ASSERT_EQ(write(to_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // Reads until n bytes have come, or a line when n is 0; what came
    // before the program fell silent for 30 seconds.
    // A Windows program's CR LF is heard as LF.
    std::string hear(size_t n) {
        std::string got;
        bool cr = false;
        while (n ? got.size() < n : got.find('\n') == std::string::npos) {
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) break;
            char c;
            if (read(from_, &c, 1) != 1) break;
            if (cr && c != '\n') got.push_back('\r');
            cr = c == '\r' && windowsbin();
            if (!cr) got.push_back(c);
        }
        return got;
    }
    // Ends the input; the exit status.
    int end() {
        close(to_);
        to_ = -1;
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

TEST(stdinterms, termbyterm) {
    tempdir t;
    writedict(t, maindict());
    const std::string d = "-d" + t.path();
    {
        // Each answer arrives before the next term is written.
        conversation c({d, "-cu", "-"});
        for (const char *term : {"ai", "kagi", "1.0", "umi", "a*"}) {
            const std::string want = runok({d, "-cu", term});
            if (want.empty()) continue; // nothing to wait for
            c.say(std::string(term) + "\n");
            EXPECT_EQ(c.hear(want.size()), want) << term;
        }
        EXPECT_EQ(c.end(), 0);
    }
    {
        // With --json every term is answered by one line, found or not.
        conversation c({d, "--json", "-"});
        for (const char *term : {"ai", "umi", "1.0", "*kagi", "9.9"}) {
            c.say(std::string(term) + "\r\n");
            const std::string line = c.hear(0);
            std::vector<json> o = jsonlines(line);
            ASSERT_EQ(o.size(), 1u) << term;
            EXPECT_EQ(o[0].at("term"), term);
            EXPECT_EQ(line, runok({d, "--json", term})) << term;
        }
        EXPECT_EQ(c.end(), 2); // 9.9 was not found
    }
}

TEST(stdinterms, answeredwhileapartoflinewaits) {
    // A writer that has begun its next term (the rest of the line comes
    // later, perhaps after it has read the answers) is sent the answers
    // so far: only a whole line waiting holds them back.
    tempdir t;
    writedict(t, maindict());
    const std::string d = "-d" + t.path();
    const std::string ai = runok({d, "-cu", "ai"}), kagi = runok({d, "-cu", "kagi"});
    conversation c({d, "-cu", "-"});
    c.say("ai\nka");
    EXPECT_EQ(c.hear(ai.size()), ai);
    c.say("gi\n");
    EXPECT_EQ(c.hear(kagi.size()), kagi);
    // Two whole lines at once are still answered together.
    c.say("kagi\nai\n");
    EXPECT_EQ(c.hear(kagi.size() + ai.size()), kagi + ai);
    EXPECT_EQ(c.end(), 0);
}

TEST(stdinterms, filesreplacedorcutwhileopen) {
    // The session keeps its files open (and mapped) from one term to the
    // next. A file renamed over one of them, as a build puts its file in
    // place, leaves the session reading the one it opened. A file cut short
    // in place is damage: the terms after it say so (once), the status is
    // the failure status, and nothing ends the run with a signal.
    tempdir t;
    writedict(t, maindict());
    const std::string d = "-d" + t.path();
    const std::string ai = runok({d, "-cu", "ai"}), kagi = runok({d, "-cu", "kagi"});
    {
        conversation c({d, "-cu", "-"});
        c.say("ai\n");
        EXPECT_EQ(c.hear(ai.size()), ai);
        fixdict other = maindict();
        for (auto &page : other.pages)
            for (fixentry &e : page)
                e.text = "changed\n";
        tempdir o;
        writedict(o, other);
        for (const char *f : {"/data/dh01.dat", "/list/d100000.lst", "/index/db100000.idx"})
            ASSERT_EQ(std::rename((o.path() + f).c_str(), (t.path() + f).c_str()), 0) << f;
        c.say("kagi\nai\n");
        EXPECT_EQ(c.hear(kagi.size() + ai.size()), kagi + ai);
        EXPECT_EQ(c.end(), 0);
    }
    // Windows refuses to cut short a file that a program has mapped (wine
    // lets it, and the program goes on reading what it had).
    if (windowsbin()) return;
    {
        conversation c({d, "-cu", "-"});
        c.say("kagi\n");
        const std::string changed = "changed\n\n";
        EXPECT_EQ(c.hear(changed.size()), changed) << "the file put in place";
        const std::string dat = t.path() + "/data/dh01.dat";
        ASSERT_EQ(truncate(dat.c_str(), 40), 0);
        // (A mapped file's size is looked at again after a millisecond.)
        usleep(20000);
        c.say("kagi\nkagi\n");
        const std::string said = u8s(u8"kotomaru: DATファイルヘッダーが読めません\n"
                                     u8"DAT: \"かぎ\"が見つかりません\n"
                                     u8"DAT: \"かぎ\"が見つかりません\n");
        EXPECT_EQ(c.hear(said.size()), said);
        EXPECT_EQ(c.end(), 2);
    }
}

} // namespace
