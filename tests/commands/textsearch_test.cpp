// The full-text index end to end: --build-fulltext and its messages, the
// compiler's --fulltext giving the same file, --text on a fixture and on
// the bundled sample checked against an independent scan of --export (every
// entry that holds the query, none missing, none extra), its output forms,
// the queries it refuses and the indexes it refuses; and the build that
// meets a held lock, a full disk, an interrupt or a kill, after which the
// index that was there is intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "base/wfile.h"
#include "commands/session.h"
#include "commands/textindex.h"
#include "mkdict/mkdictutil.h"
#include "support/dictfixture.h"
#include "support/jsonutil.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// The messages of a build in the order they are printed. In the last one # stands where the digits
// of the elapsed time were, so output is passed through masked() before it is compared.
const std::string banner = "《全文インデックスファイル作成》\n";
const std::string step1 = "STEP1: 言丸本文の項目を登録しています...\n";
const std::string step2 = "STEP2: 漢字「言丸」の項目を登録しています...\n";
const std::string made = "全文インデックスファイル db130000.db が作成されました\n";
const std::string done = "処理が終了しました (経過時間: #分##秒)\n\n";
const std::string createfail = "kotomaru: インデックスファイル db130000.db が新規作成できません\n";

// A main text of English and Japanese glosses (a record that names a kanji
// page, an entry that no record names), and a kanji dictionary; extra: more
// entries, for builds that take a while.
struct ftdict {
    // t holds the dictionary and work is the directory the builds run in. A build writes into its
    // current directory, so the dictionary has no full-text index until build() moves one there.
    tempdir t, work;
    explicit ftdict(int extra = 0) {
        fixdict d;
        d.pages = {
            {{"たべる【食べる】", {"たべる"}, "たべる【食べる】\n(v1) to eat; to live on\n"},
             {"たべもの【食べ物】", {"たべもの"}, "たべもの【食べ物】\n(n) food\n"},
             {"くう【食う】", {"くう"}, "くう【食う】\n(v5u) to eat (vulg.)\n"}},
            {{"たてる【立てる】", {"たてる"}, "たてる【立てる】\n(v1) to stand up; eat\n"},
             {"イート", {"いーと"}, "イート\nEat, NOT near(x) a:b \"quoted\"\n"},
             {"ぺーじ", {"ぺーじ"}, "ぺーじ\n", 1}},
        };
        // Page 3 is written raw, as two entries parted by an empty line, and no record names
        // either. With extra entries the loop below makes page 3 itself, so the raw page is left
        // out then.
        if (extra == 0)
            d.rawpages[3] =
                "とうきょう【東京】\rTokyo　capital\r\rむめい\rnamed by no record: eat\r";
        // Twenty entries to a page: extra = 400 adds 20 pages. The number in each text makes it
        // distinct, so a search for "entry 399" can show that the last one was indexed.
        for (int i = 0; i < extra; i++) {
            if (i % 20 == 0) d.pages.emplace_back();
            const std::string k = "か" + std::to_string(i);
            d.pages.back().push_back({k,
                                      {k},
                                      k + "\nentry " + std::to_string(i) + " 食べ物の名前 " +
                                          std::string(60, char('a' + i % 26)) + "\n"});
        }
        writedict(t, d);
        fixkanjidict k;
        k.kanji = {{"食", {"しょく", "たべる"}, 9, 1, "食\nショク　たべる\neat, food\n"},
                   {"東", {"とう", "ひがし"}, 8, 1, "東\nトウ　ひがし\neast\n"}};
        k.radstrokes = {{1, 1}};
        writekanji(t, k);
    }
    std::string opt() const { return "-d" + t.path(); }
    std::string db() const { return t.path() + "/index/db130000.db"; }
    // Builds the index in the working directory and puts it in place.
    void build() const {
        // A failed assertion returns from build() alone, before the rename. The caller goes on
        // with a dictionary that has no index, and its searches then fail too.
        const runresult r = runkotomaru({opt(), "--build-fulltext"}, {}, work.path());
        ASSERT_EQ(r.status, 0) << r.out;
        fs::rename(work.path() + "/db130000.db", db());
    }
};

// One dictionary for the tests that only read it, written and indexed at the first call and kept
// until the process ends. The static bool makes build() run once. A test that damages or replaces
// an index must make an ftdict of its own, or the tests after it would see the change.
const ftdict &dict() {
    static const ftdict d;
    static const bool built = (d.build(), true);
    (void)built;
    return d;
}

// The positions of the entries of a text (the kanji dictionary's with
// kanji) whose text holds every term, from --export: the oracle.
std::vector<std::string> scanned(const std::string &dir, bool kanji,
                                 const std::vector<std::string> &terms) {
    // The export gives the whole texts, and the terms are looked for here with a plain substring
    // search, so the expected list owes nothing to the full-text index or to the parsing of
    // queries.
    std::vector<std::string> args = {"-d" + dir, "--export"};
    if (kanji) args.push_back("-m2");
    std::vector<std::string> out;
    for (const json &e : jsonlines(runok(args))) {
        // A line without a text has nothing to match, and at() would throw on it.
        if (!e.contains("text")) continue;
        const std::string text = e.at("text");
        // The comparison is by bytes and so counts case: "Eat" does not match "to eat". Export
        // lines are JSON in UTF-8, which is why Japanese terms are given through u8s().
        if (std::all_of(terms.begin(), terms.end(),
                        [&](const std::string &t) { return text.find(t) != std::string::npos; }))
            out.push_back(e.at("position"));
    }
    // The search lists the best match first and the export has its own order, so both sides are
    // sorted. Duplicates are kept: an entry reported twice makes the lists differ.
    std::sort(out.begin(), out.end());
    return out;
}

// The positions that --text reports for one query, sorted for comparison with scanned(). Along the
// way it checks that the query gives one JSON object, with no errors and a count equal to its
// results.
std::vector<std::string> found(const std::string &dir, bool kanji, const std::string &query) {
    std::vector<std::string> args = {"-d" + dir, "--json", "--text", "-l"};
    if (kanji) args.push_back("-m2");
    args.push_back(query);
    const std::vector<json> lines = jsonlines(runok(args));
    std::vector<std::string> out;
    EXPECT_EQ(lines.size(), 1u);
    // EXPECT_EQ does not stop the function, so without this return lines[0] would read past the
    // end of an empty vector.
    if (lines.empty()) return out;
    EXPECT_TRUE(lines[0].at("errors").empty()) << lines[0].dump();
    for (const json &r : lines[0].at("results"))
        out.push_back(r.at("position"));
    EXPECT_EQ(lines[0].at("count"), out.size());
    std::sort(out.begin(), out.end());
    return out;
}

// A query and, written out by hand, the terms it should come down to. For "*eat* foo?" these are
// "eat" and "foo"; for a quoted phrase, the phrase as one term.
struct querycase {
    const char *name;
    std::string query;
    std::vector<std::string> terms; // what the oracle looks for
};

// Each query is put to the main text and to the kanji dictionary. An empty list is a valid
// expectation: "drink" is in neither, and the search must then report no entry and no error.
void againstexport(const std::string &dir, const std::vector<querycase> &rows) {
    for (const querycase &c : rows)
        for (bool kanji : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (kanji ? ", kanji" : ""));
            EXPECT_EQ(found(dir, kanji, c.query), scanned(dir, kanji, c.terms));
        }
}

} // namespace

TEST(textsearch, build) {
    if (!fulltextbin()) GTEST_SKIP() << "the program under test has no full-text index";
    if (windowsbin()) GTEST_SKIP() << "the Windows build has no full-text index";
    ftdict d;
    const runresult r = runkotomaru({d.opt(), "--build-fulltext"}, {}, d.work.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(masked(r.out), banner + step1 + step2 + made + done);
    // The index alone is left: a lock or temporary file still there would add a name to the list.
    EXPECT_EQ(dirnames(d.work.path()), std::vector<std::string>{"db130000.db"});
    // The compiler's file, from the same dictionary's texts, is the same.
    const std::string sample = std::string(KOTOMARU_SOURCE_DIR) + "/sample/kotomaru.txt";
    // The sample is compiled with its index, then indexed again in a separate directory, so that
    // neither file overwrites the other.
    const std::string out = d.work.path() + "/sample";
    ASSERT_EQ(mkdict({"-q", "--fulltext", "-o", out, sample}).status, 0);
    tempdir w;
    ASSERT_EQ(runkotomaru({"-d" + out, "--build-fulltext"}, {}, w.path()).status, 0);
    std::string a, b;
    ASSERT_EQ(loadfile((out + "/index/db130000.db").c_str(), a), 0);
    ASSERT_EQ(loadfile((w.path() + "/db130000.db").c_str(), b), 0);
    // The bytes must agree, so nothing that varies from run to run, such as a path or the time,
    // may go into the index. EXPECT_TRUE keeps the contents of both files out of a failure
    // message.
    EXPECT_TRUE(a == b) << "kotomaru-mkdict --fulltext and --build-fulltext differ";
    // Terms and the JSON form are for the searches, not the build.
    EXPECT_EQ(runkotomaru({d.opt(), "--build-fulltext", "x"}, {}, d.work.path()).status, 1);
    // This directory already holds the index built above, so the run also covers replacing one
    // that exists.
    EXPECT_EQ(masked(runkotomaru({d.opt(), "--json", "--build-fulltext"}, {}, w.path()).out),
              banner + step1 + step2 + made + done);
}

TEST(textsearch, againstexport) {
    if (!fulltextbin()) GTEST_SKIP() << "the program under test has no full-text index";
    if (windowsbin()) GTEST_SKIP() << "the Windows build has no full-text index";
    // The rows with SQL and with the index's own operators are run before others on the same
    // index, so a query taken as a command would show in them or in the rows that follow. The
    // single kanji is shorter than a trigram and cannot be looked up as one.
    againstexport(
        dict().t.path(),
        {
            {"words, all required", "to eat", {"to", "eat"}},
            {"a phrase", "\"to eat\"", {"to eat"}},
            {"case counts", "Eat", {"Eat"}},
            {"Japanese", u8s(u8"食べ物"), {u8s(u8"食べ物")}},
            {"short: a scan", u8s(u8"食"), {u8s(u8"食")}},
            {"the ideographic space parts words", u8s(u8"Tokyo　capital"), {"Tokyo", "capital"}},
            {"the index's syntax is text", "NOT near(x) a:b", {"NOT", "near(x)", "a:b"}},
            {"SQL is text", "'; DROP TABLE entries; --", {"';", "DROP", "entries;"}},
            {"wildcards at a word's ends", "*eat* foo?", {"eat", "foo"}},
            {"nothing", "drink", {"drink"}},
            {"an entry no record names", "named by", {"named", "by"}},
        });
    // The sample dictionary, compiled with its index.
    tempdir t;
    const std::string out = t.path() + "/sample";
    ASSERT_EQ(mkdict({"-q", "--fulltext", "-o", out,
                      std::string(KOTOMARU_SOURCE_DIR) + "/sample/kotomaru.txt"})
                  .status,
              0);
    againstexport(out, {
                           {"a word", u8s(u8"辞書"), {u8s(u8"辞書")}},
                           {"two words", u8s(u8"言葉 まる"), {u8s(u8"言葉"), u8s(u8"まる")}},
                           {"one character", u8s(u8"山"), {u8s(u8"山")}},
                           {"a phrase", u8s(u8"\"収めた辞書\""), {u8s(u8"収めた辞書")}},
                       });
}

// The entries as the word search prints them: best first, the heading, the
// headword list, JSON, standard input, the kanji dictionary.
TEST(textsearch, forms) {
    if (!fulltextbin()) GTEST_SKIP() << "the program under test has no full-text index";
    if (windowsbin()) GTEST_SKIP() << "the Windows build has no full-text index";
    const std::string opt = dict().opt();
    EXPECT_EQ(runok({opt, "--text", "food"}), "たべもの【食べ物】\n(n) food\n\n");
    // The headword column is 42 bytes wide, counted in Shift-JIS, where a kana or kanji takes two:
    // 見出し is 6 bytes and 36 spaces, たべる【食べる】 16 and 26. The position 1.0 is page 1, offset 0.
    EXPECT_EQ(
        runok({opt, "-v", "--text", "-l", "live"}),
        "《データ=言丸本文, インデックス=本文, 条件=全文検索, 検索語=live, 処理=見出し一覧》\n\n" +
            std::string("見出し") + std::string(36, ' ') + "\tページ位置\n" + "たべる【食べる】" +
            std::string(26, ' ') + "\t1.0\n\n" + countline(1));
    // A position in the kanji dictionary carries its option, -m2. 東 is the second kanji and stands
    // on page 2.
    EXPECT_EQ(runok({opt, "-m2", "--text", "-l", "east"}),
              "東" + std::string(40, ' ') + "\t-m2 2.0\n\n");
    const std::vector<json> j = jsonlines(runok({opt, "--json", "--text", "food"}));
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].at("search"), "text");
    EXPECT_EQ(j[0].at("mode"), "entries");
    EXPECT_EQ(j[0].at("match"), "text");
    EXPECT_EQ(j[0].at("key"), "food");
    EXPECT_EQ(j[0].at("results")[0].at("headword"), u8s(u8"たべもの【食べ物】"));
    EXPECT_EQ(j[0].at("results")[0].at("text"), u8s(u8"たべもの【食べ物】\n(n) food\n"));
    // The empty input line is passed over: the output is that of the two terms given as arguments.
    const runresult in = runkotomaruin({opt, "--text", "-l", "-"}, "food\n\nlive\n");
    EXPECT_EQ(in.status, 0);
    EXPECT_EQ(in.out, runok({opt, "--text", "-l", "food", "live"}));
    // Only entries or headwords, and only with terms: the usage text.
    EXPECT_EQ(runkotomaru({opt, "--text", "-x", "food"}).status, 1);
    EXPECT_EQ(runkotomaru({opt, "--text"}).status, 1);
    // The header report names the index.
    const std::string zh = runok({opt, "-zh"});
    // The 8 entries are the six of the first two pages and the two of the raw page that no record
    // names; the 2 are the kanji 食 and 東.
    EXPECT_NE(zh.find("《《本文インデックス関連》》\n\n《全文インデックスヘッダー情報》\n"
                      "   全文インデックスファイル名: " +
                      dict().db() + "\n   言丸本文の項目数: 8\n   漢字「言丸」の項目数: 2\n\n"),
              std::string::npos)
        << zh;
}

TEST(textsearch, badqueries) {
    if (!fulltextbin()) GTEST_SKIP() << "the program under test has no full-text index";
    if (windowsbin()) GTEST_SKIP() << "the Windows build has no full-text index";
    const std::string opt = dict().opt();
    const struct {
        std::string query, message;
    } rows[] = {
        {"", "kotomaru: 全文検索の検索語がありません\n"},
        {u8s(u8"　 "), "kotomaru: 全文検索の検索語がありません\n"},
        {"\"\"", "kotomaru: 全文検索の検索語がありません\n"},
        {"*", "kotomaru: 全文検索の検索語がワイルドカード (* ?) だけです\n"},
        {u8s(u8"? ＊？ **"), "kotomaru: 全文検索の検索語がワイルドカード (* ?) だけです\n"},
        {"eat \"to", "kotomaru: 全文検索の検索語の引用符 (\") が閉じていません\n"},
    };
    // A refused query does not end the run: "food" after it is still searched and printed, but the
    // status stays 2. The rows cover an empty query, one of spaces only, an empty phrase,
    // wildcards in both widths and an unclosed quote.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.query);
        const runresult got = runkotomaru({opt, "-cu", "--text", r.query, "food"});
        EXPECT_EQ(got.status, 2);
        // With -cu the output is UTF-8. The message is a plain literal in the program's internal
        // code and has to be converted, while the u8s() text is UTF-8 already.
        EXPECT_EQ(got.out, cp932toutf8(r.message) + u8s(u8"たべもの【食べ物】\n(n) food\n\n"));
    }
}

// A missing, damaged or foreign index: the reader's message, status 2.
TEST(textsearch, badindexes) {
    if (!fulltextbin()) GTEST_SKIP() << "the program under test has no full-text index";
    if (windowsbin()) GTEST_SKIP() << "the Windows build has no full-text index";
    tempdir t;
    ftdict d;
    // build() was not called on this dictionary, so it has no index yet.
    runresult r = runkotomaru({d.opt(), "--text", "eat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "kotomaru: 全文インデックスファイルがありません\n");
    const std::string bad = "kotomaru: 全文インデックスファイルヘッダーが読めません\n";
    savefile(d.db().c_str(), std::string(4096, 'x'));
    r = runkotomaru({d.opt(), "--text", "eat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, bad);
    // Another program's database with the same table.
    fs::remove(d.db());
    // A sound SQLite file whose table even accepts the same kind of query. It must be refused like
    // the file of x's, so the presence of the table cannot be enough for the reader.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(d.db().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE VIRTUAL TABLE entries USING fts5(body, tokenize='trigram "
                           "case_sensitive 1'); INSERT INTO entries VALUES('eat')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    r = runkotomaru({d.opt(), "--text", "eat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, bad);
    // Pages past the first overwritten: the query fails, in our words.
    std::string bytes;
    ASSERT_EQ(loadfile(dict().db().c_str(), bytes), 0);
    // The first 4096 bytes stay as they were, so the file still opens as an index and the failure
    // comes later, when the query reads the other pages. Hence a message other than the one for a
    // bad header.
    savefile(d.db().c_str(), bytes.substr(0, 4096) + std::string(bytes.size() - 4096, '\xA5'));
    r = runkotomaru({d.opt(), "--text", "eat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "kotomaru: 全文インデックスファイル " + d.db() + " が読めません\n");
}

namespace {

// The build in a child, in the working directory of d, that is killed
// after usec (or ends first); its status.
int killedbuild(const ftdict &d, long usec) {
    // Text still buffered here would be copied into the child and written a second time when
    // freopen closes the old stream.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit leaves without running the exit handlers and buffers inherited from the test
        // process. Status 3 marks a child that could not be set up.
        if (!std::freopen("/dev/null", "w", stdout)) _exit(3);
        if (chdir(d.work.path().c_str()) != 0) _exit(3);
        session s({d.t.path()});
        _exit(buildfulltext(s, ftstab.dbname));
    }
    usleep(static_cast<useconds_t>(usec));
    // SIGKILL cannot be caught, so the build gets no chance to clean up. If the child has ended
    // already, its pid stays reserved until waitpid, and the signal reaches no other process.
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
}

// Takes out what a killed build may leave behind, its temporaries and its lock file. Any other
// unexpected name stays in the list and fails the comparison.
std::vector<std::string> withouttemps(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string &n) {
        return n != "db130000.db" && (n.starts_with("db130000.db.") || n == "fulltext.lock");
    });
    return names;
}

} // namespace

// Whatever ends a build, the index under its name is the one that was
// there or a complete new one.
TEST(textsearch, failedbuilds) {
    if (!fulltextbin()) GTEST_SKIP() << "the program under test has no full-text index";
    ftdict d(400);
    const std::string old = "the index that was there";
    const std::string final = d.work.path() + "/db130000.db";
    auto kept = [&] {
        std::string s;
        EXPECT_EQ(loadfile(final.c_str(), s), 0);
        EXPECT_EQ(s, old);
    };
    // buildfulltext() is called in this process with a bare file name, so the index and the lock
    // go to the current directory. The old one is restored before the last block, where the builds
    // run in child processes.
    const fs::path home = fs::current_path();
    fs::current_path(d.work.path());
    {
        SCOPED_TRACE("another build holds the lock");
        savefile(final.c_str(), old);
        // The lock is held by this same process, and the build must find it taken all the same. It
        // has to be let go at the end of the block, or the builds below would be refused too.
        dirlock other;
        ASSERT_EQ(other.take(d.work.path() + "/fulltext.lock"), dirlock::held);
        session s({d.t.path()});
        std::string out = capture([&] { EXPECT_EQ(buildfulltext(s, ftstab.dbname), 2); });
        EXPECT_EQ(out,
                  banner + "kotomaru: このディレクトリでは別の全文インデックス作成が実行中です\n");
        kept();
    }
    {
        SCOPED_TRACE("a full disk (the file-size limit)");
        std::fflush(stdout);
        // Runs in the child that EXPECT_EXIT makes, because the hard limit lowered here could not
        // in general be raised again. Going over the limit also raises SIGXFSZ, which by default
        // ends a process; exit status 0 shows that the build lived on to report the failure and
        // return 2.
        auto limited = [&] {
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = 32768;
            setrlimit(RLIMIT_FSIZE, &lim);
            session s({d.t.path()});
            std::string out;
            const int rc = [&] {
                int r = 0;
                out = capture([&] { r = buildfulltext(s, ftstab.dbname); });
                return r;
            }();
            std::exit(rc == 2 && masked(out).ends_with(createfail) ? 0 : 1);
        };
        EXPECT_EXIT(limited(), testing::ExitedWithCode(0), "");
        kept();
        EXPECT_EQ(dirnames(d.work.path()), std::vector<std::string>{"db130000.db"});
    }
    {
        SCOPED_TRACE("an interrupt");
        // The delays aim at different stages of the build. The old file is put back each time,
        // since a round may have finished and replaced it.
        for (long usec : {0L, 1000L, 10000L, 50000L}) {
            savefile(final.c_str(), old);
            runinterrupted(
                [&] {
                    session s({d.t.path()});
                    buildfulltext(s, ftstab.dbname);
                },
                usec);
            // Unlike a kill, an interrupt leaves the build time to remove its temporary and its
            // lock, so the names are compared unfiltered.
            EXPECT_EQ(dirnames(d.work.path()), std::vector<std::string>{"db130000.db"});
            std::string now;
            ASSERT_EQ(loadfile(final.c_str(), now), 0);
            if (now != old) {
                EXPECT_EQ(now.substr(0, 15), "SQLite format 3");
            }
        }
    }
    fs::current_path(home);
    {
        SCOPED_TRACE("a kill");
        for (long usec : {0L, 2000L, 20000L, 100000L}) {
            savefile(final.c_str(), old);
            // Leftovers of an earlier round are cleared, so that what is found below comes from
            // this round's kill.
            for (const std::string &n : dirnames(d.work.path()))
                if (n != "db130000.db") fs::remove(d.work.path() + "/" + n);
            const int st = killedbuild(d, usec);
            EXPECT_EQ(withouttemps(dirnames(d.work.path())),
                      std::vector<std::string>{"db130000.db"});
            std::string now;
            ASSERT_EQ(loadfile(final.c_str(), now), 0);
            // A build that ended before the signal is not checked here; the full run below covers
            // completion.
            if (WIFSIGNALED(st)) {
                EXPECT_TRUE(now == old || now.starts_with("SQLite format 3"));
            }
            // A build after it takes the lock again and completes.
            const runresult r = runkotomaru({d.opt(), "--build-fulltext"}, {}, d.work.path());
            // A lock file left by the killed build must not hold this one back: the file may
            // remain, but the hold on it ended with its process.
            EXPECT_EQ(r.status, 0) << r.out;
            fs::rename(final, d.db());
            // Entry 399 is the last one generated, so finding it shows that the new index reaches
            // the end of the text.
            EXPECT_EQ(runok({d.opt(), "--text", "-l", "entry 399"}).size() > 0, true);
            fs::remove(d.db());
        }
    }
}
