// The full-text index: its build from the texts of a dictionary written by
// the project's writers, queries checked against an independent scan of
// those texts, bad queries, damaged and foreign files, and a build that
// fails, meets a held lock, a full disk or an interrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sqlite3.h>
#include <sys/resource.h>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "files/dat.h"
#include "files/fts.h"
#include "files/ftsformat.h"
#include "files/ftswrite.h"
#include "files/readers.h"
#include "support/dictfixture.h"
#include "support/testutil.h"
#include "text/intr.h"

namespace fs = std::filesystem;

namespace {

// The entries of a list, in order.
class listsource final : public ftssource {
  public:
    explicit listsource(std::vector<ftsentry> e, size_t failat = SIZE_MAX)
        : e_(std::move(e)), failat_(failat) {}
    int next(ftsentry &e) override {
        if (i_ == failat_) return -1;
        if (i_ == e_.size()) return 0;
        e = e_[i_++];
        return 1;
    }

  private:
    std::vector<ftsentry> e_;
    size_t i_ = 0, failat_;
};

// Two texts written with the dictionary's writers (the main text, menu row
// 0, and the kanji dictionary's, row 1) and read back through the text
// reader, in UTF-8 as iconv converts them.
std::vector<ftsentry> fixtexts(const tempdir &t) {
    fixdict main;
    main.pages = {
        {{"たべる【食べる】", {"たべる"}, "たべる【食べる】\n(v1) to eat; to live on\n"},
         {"たべもの【食べ物】", {"たべもの"}, "たべもの【食べ物】\n(n) food\n"},
         {"くう【食う】", {"くう"}, "くう【食う】\n(v5u) to eat (vulg.)\n"}},
        {{"たてる【立てる】", {"たてる"}, "たてる【立てる】\n(v1) to stand up; to eat\n"},
         {"イート", {"いーと"}, "イート\nEat, NOT near(x) a:b \"quoted\"\n"},
         {"とうきょう【東京】", {"とうきょう"}, "とうきょう【東京】\nTokyo　capital\n"}},
        {{"たべる【食べる】", {"たべる"}, "たべる【食べる】\n(v1) to eat; to live on\n"}}};
    fixdict kanji = main;
    kanji.datname = "dh02.dat";
    kanji.writeidx = kanji.writelst = kanji.writeinf = false;
    kanji.pages = {
        {{"食", {}, "食\nショク　たべる\neat, food\n"}, {"東", {}, "東\nトウ　ひがし\neast\n"}}};
    const fixbuilt a = writedict(t, main), b = writedict(t, kanji);
    std::vector<ftsentry> out;
    int menu = 0;
    readerset rs;
    std::string text;
    for (const auto &[built, dat] : {std::pair{&a, "dh01.dat"}, std::pair{&b, "dh02.dat"}}) {
        EXPECT_EQ(datopen(rs.dat, (t.path() + "/data/" + dat).c_str()), 0);
        for (const textpos &p : built->pos) {
            EXPECT_EQ(dattext(rs.dat, p.page, p.offset, text), 0);
            out.push_back({menu, p, cp932toutf8(text)});
        }
        datclose(rs.dat);
        menu++;
    }
    return out;
}

std::string build(const tempdir &t, const std::vector<ftsentry> &e,
                  ftsbuildresult want = ftsbuilt) {
    const std::string final = t.path() + "/" + ftstab.dbname;
    listsource src(e);
    EXPECT_EQ(ftsbuild(final, src), want);
    return final;
}

std::string posof(const ftshit &h) {
    return std::to_string(h.menu) + ":" + fixposstr(h.pos);
}

} // namespace

// Every entry that holds the terms, and no other: the index's answer and the
// scan's, against the texts scanned here.
TEST(fts, query) {
    tempdir t;
    const std::vector<ftsentry> texts = fixtexts(t);
    ftsreader r;
    ASSERT_EQ(r.open(build(t, texts).c_str()), 0);
    struct qcase {
        const char *name;
        std::string query;
        std::vector<std::string> terms; // the oracle's
        bool scanned = false;
        int menu = -1;
    };
    const qcase rows[] = {
        {"words, all required", "to eat", {"to", "eat"}},
        {"a phrase", "\"to eat\"", {"to eat"}},
        {"a phrase and a word", "\"to eat\" live", {"to eat", "live"}},
        {"Japanese", u8s(u8"食べる"), {u8s(u8"食べる")}},
        {"short terms: a scan", u8s(u8"食べ"), {u8s(u8"食べ")}, true},
        {"two short terms", u8s(u8"べ 食"), {u8s(u8"べ"), u8s(u8"食")}, true},
        {"a long and a short term", u8s(u8"eat 食べ"), {"eat", u8s(u8"食べ")}},
        {"case counts", "Eat", {"Eat"}},
        {"the ideographic space separates", u8s(u8"Tokyo　capital"), {"Tokyo", "capital"}},
        {"a star at a word's ends is no more", "eat* *ood", {"eat", "ood"}},
        {"the index's own syntax is text", "NOT near(x) a:b", {"NOT", "near(x)", "a:b"}},
        {"one menu row", "eat", {"eat"}, false, 1},
        {"nothing holds it", "drink", {"drink"}},
        {"SQL is text too", "'; DROP TABLE entries; --", {"';", "DROP", "TABLE", "entries;", "--"}},
    };
    for (const qcase &c : rows) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> want;
        for (const ftsentry &e : texts) {
            if (c.menu >= 0 && e.menu != c.menu) continue;
            bool all = true;
            for (const std::string &term : c.terms)
                all = all && e.text.find(term) != std::string::npos;
            if (all) want.push_back(std::to_string(e.menu) + ":" + fixposstr(e.pos));
        }
        std::vector<ftshit> hits;
        bool scanned = !c.scanned;
        ASSERT_EQ(r.query(c.query, hits, c.menu, &scanned), ftsok);
        EXPECT_EQ(scanned, c.scanned);
        std::vector<std::string> got;
        for (const ftshit &h : hits)
            got.push_back(posof(h));
        if (!c.scanned)
            std::sort(got.begin(), got.end(), [&](auto &a, auto &b) {
                const auto at = [&](const std::string &s) {
                    return std::find(want.begin(), want.end(), s) - want.begin();
                };
                return at(a) < at(b);
            });
        EXPECT_EQ(got, want);
    }
    // The database is as it was after all of them.
    std::vector<ftshit> hits;
    ASSERT_EQ(r.query("eat", hits), ftsok);
    EXPECT_GE(hits.size(), 5u);
}

// A path relative to the working directory that begins with "file:", which
// SQLite may read as a URI, names the file all the same, in the build and
// in the reader.
TEST(fts, filecolonpath) {
    tempdir t;
    const std::vector<ftsentry> texts = fixtexts(t);
    const fs::path home = fs::current_path();
    fs::current_path(t.path());
    fs::create_directory("file:x");
    const std::string final = std::string("file:x/") + ftstab.dbname;
    listsource src(texts);
    EXPECT_EQ(ftsbuild(final, src), ftsbuilt);
    EXPECT_EQ(dirnames("file:x"), std::vector<std::string>{ftstab.dbname});
    ftsreader r;
    EXPECT_EQ(r.open(final.c_str()), 0);
    std::vector<ftshit> hits;
    EXPECT_EQ(r.query("eat", hits), ftsok);
    EXPECT_FALSE(hits.empty());
    r.close();
    fs::current_path(home);
}

// The best first, and entries ranked alike in text order: the same text on
// pages 1 and 3 comes out in that order, side by side.
TEST(fts, order) {
    tempdir t;
    ftsreader r;
    ASSERT_EQ(r.open(build(t, fixtexts(t)).c_str()), 0);
    std::vector<ftshit> hits;
    ASSERT_EQ(r.query("live", hits), ftsok);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(posof(hits[0]), "0:1.0");
    EXPECT_EQ(posof(hits[1]), "0:3.0");
    // A text that holds the term twice in few words ranks above one that
    // holds it once among many.
    std::vector<ftsentry> e = {
        {0, {1, 0}, "eat something, and then more words: many, many words of no weight at all"},
        {0, {1, 100}, "eat eat"}};
    tempdir t2;
    ASSERT_EQ(r.close(), 0);
    ASSERT_EQ(r.open(build(t2, e).c_str()), 0);
    ASSERT_EQ(r.query("eat", hits), ftsok);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(posof(hits[0]), "0:1.100");
}

TEST(fts, badqueries) {
    struct bad {
        const char *name;
        std::string query;
        ftsstatus want;
    };
    const bad rows[] = {
        {"empty", "", ftsempty},
        {"blanks", u8s(u8" \t　"), ftsempty},
        {"an empty phrase", "\"\"", ftsempty},
        {"only a star", "*", ftsonlywild},
        {"only wildcards", u8s(u8"? ＊？ **"), ftsonlywild},
        {"an open phrase", "eat \"to", ftssyntax},
    };
    tempdir t;
    ftsreader r;
    std::vector<ftshit> hits{{0, {1, 1}}};
    EXPECT_EQ(r.query("eat", hits), ftsnotopen);
    ASSERT_EQ(r.open(build(t, fixtexts(t)).c_str()), 0);
    for (const bad &c : rows) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> terms;
        EXPECT_EQ(ftsterms(c.query, terms), c.want);
        hits = {{0, {1, 1}}};
        EXPECT_EQ(capture([&] { EXPECT_EQ(r.query(c.query, hits), c.want); }), "");
        EXPECT_TRUE(hits.empty());
    }
}

// A file that is missing, unreadable, no database, another program's
// database, or damaged: refused at open with the readers' messages, or (the
// damage past the first page) failing the query with ftsdamaged.
TEST(fts, damaged) {
    tempdir t;
    const std::string good = build(t, fixtexts(t));
    std::string bytes;
    ASSERT_EQ(loadfile(good.c_str(), bytes), 0);
    const std::string bad = "kotomaru: 全文インデックスファイルヘッダーが読めません\n";
    auto opened = [&](const std::string &content, std::string *msg = nullptr) {
        const std::string p = t.write("x/damaged.db", content);
        ftsreader r;
        int rc = 0;
        const std::string out = capture([&] { rc = r.open(p.c_str()); });
        if (msg) *msg = out;
        return rc;
    };
    auto patched = [&](size_t at, const std::string &with) {
        std::string s = bytes;
        s.replace(at, with.size(), with);
        return s;
    };
    {
        ftsreader r;
        EXPECT_EQ(capture([&] { EXPECT_EQ(r.open(nullptr), -1); }),
                  "kotomaru: 全文インデックスファイルがありません\n");
        const std::string gone = t.path() + "/nothing.db";
        EXPECT_EQ(capture([&] { EXPECT_EQ(r.open(gone.c_str()), -1); }),
                  "kotomaru: 全文インデックスファイル " + gone + " がオープンできません\n");
        EXPECT_EQ(capture([&] { EXPECT_EQ(r.open(t.path().c_str()), -1); }),
                  "kotomaru: 全文インデックスファイル " + t.path() + " がオープンできません\n")
            << "a directory";
        ASSERT_EQ(r.open(good.c_str()), 0);
        EXPECT_EQ(r.open(good.c_str()), -1) << "one open already: no message";
        EXPECT_EQ(r.close(), 0);
        EXPECT_EQ(r.close(), -1);
    }
    struct refused {
        const char *name;
        std::string content;
    };
    // Another SQLite database, with the same table but none of the marks.
    const std::string other = t.path() + "/other.db";
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, ftsschema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string otherbytes;
    ASSERT_EQ(loadfile(other.c_str(), otherbytes), 0);
    // The first page's schema text with another table's name.
    std::string renamed = bytes;
    const size_t at = renamed.find("entries USING fts5");
    ASSERT_NE(at, std::string::npos);
    renamed.replace(at, 7, "entriez");
    const refused rows[] = {
        {"empty file", ""},
        {"shorter than the header", bytes.substr(0, 60)},
        {"a text file", std::string(200, 'x')},
        {"the magic", patched(0, "SQLite format 4")},
        {"user_version", patched(60, std::string("\0\0\0\x02", 4))},
        {"application_id", patched(68, std::string("\0\0\0\0", 4))},
        {"another program's database", otherbytes},
        {"another table", renamed},
    };
    for (const refused &c : rows) {
        SCOPED_TRACE(c.name);
        std::string msg;
        EXPECT_EQ(opened(c.content, &msg), -1);
        EXPECT_EQ(msg, bad);
    }
    {
        SCOPED_TRACE("every page past the first overwritten");
        std::string s = bytes.substr(0, 4096) + std::string(bytes.size() - 4096, '\xA5');
        const std::string p = t.write("x/pages.db", s);
        ftsreader r;
        ASSERT_EQ(r.open(p.c_str()), 0);
        std::vector<ftshit> hits;
        std::string out = capture([&] {
            EXPECT_EQ(r.query("eat", hits), ftsdamaged);
            EXPECT_EQ(r.query(u8s(u8"食"), hits), ftsdamaged);
        });
        EXPECT_EQ(out, "") << "no SQLite message";
        EXPECT_TRUE(hits.empty());
    }
}

// A build that cannot finish leaves the index that was there, and nothing
// of its own.
TEST(fts, failedbuilds) {
    tempdir t;
    const std::vector<ftsentry> texts = fixtexts(t);
    tempdir out;
    const std::string old = "the index that was there";
    const std::string final = out.write(ftstab.dbname, old);
    auto kept = [&] {
        std::string s;
        EXPECT_EQ(loadfile(final.c_str(), s), 0);
        EXPECT_EQ(s, old);
        EXPECT_EQ(dirnames(out.path()), std::vector<std::string>{ftstab.dbname});
    };
    {
        SCOPED_TRACE("a text that cannot be read");
        listsource src(texts, 3);
        EXPECT_EQ(ftsbuild(final, src), ftsunreadable);
        kept();
    }
    {
        SCOPED_TRACE("an entry out of order");
        std::vector<ftsentry> e = texts;
        std::swap(e[1], e[2]);
        listsource src(e);
        EXPECT_EQ(ftsbuild(final, src), ftsbadentry);
        kept();
    }
    {
        SCOPED_TRACE("another build holds the lock");
        dirlock other;
        ASSERT_EQ(other.take(out.path() + "/" + ftslockname), dirlock::held);
        listsource src(texts);
        EXPECT_EQ(ftsbuild(final, src), ftsbusy);
        other.release();
        kept();
    }
    {
        SCOPED_TRACE("a directory in the index's place");
        tempdir d;
        fs::create_directory(d.path() + "/" + ftstab.dbname);
        listsource src(texts);
        EXPECT_EQ(ftsbuild(d.path() + "/" + ftstab.dbname, src), ftsnotmade);
        EXPECT_EQ(dirnames(d.path()), std::vector<std::string>{ftstab.dbname});
    }
    {
        SCOPED_TRACE("a full disk (the file-size limit)");
        std::vector<ftsentry> many;
        for (uint32_t i = 0; i < 400; i++)
            many.push_back({0,
                            {1 + i / 8, 100 * (i % 8)},
                            "entry " + std::to_string(i) + u8s(u8" 食べ物の名前 ") +
                                std::string(100, char('a' + i % 26))});
        std::fflush(stdout);
        auto limited = [&] {
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = 32768;
            setrlimit(RLIMIT_FSIZE, &lim);
            listsource src(many);
            std::exit(ftsbuild(final, src) == ftsnotmade ? 0 : 1);
        };
        EXPECT_EXIT(limited(), testing::ExitedWithCode(0), "");
        kept();
        // Without the limit the same build succeeds.
        listsource src(many);
        EXPECT_EQ(ftsbuild(final, src), ftsbuilt);
        EXPECT_GT(fs::file_size(final), 32768u);
        EXPECT_EQ(dirnames(out.path()), std::vector<std::string>{ftstab.dbname});
    }
}

// Whenever an interrupt comes, the index under its name is the one that was
// there or a complete new one, and neither a temporary nor the lock is left.
TEST(fts, interrupt) {
    tempdir t;
    std::vector<ftsentry> many;
    for (uint32_t i = 0; i < 2000; i++)
        many.push_back({0,
                        {1 + i / 8, 100 * (i % 8)},
                        "entry " + std::to_string(i) + u8s(u8" 食べ物の名前 ") +
                            std::string(50, char('a' + i % 26))});
    tempdir ref;
    std::string built;
    ASSERT_EQ(loadfile(build(ref, many).c_str(), built), 0);
    const std::string old = "the index that was there";
    for (long usec : {0L, 300L, 1000L, 3000L, 10000L, 30000L}) {
        SCOPED_TRACE("after " + std::to_string(usec) + " us");
        tempdir out;
        const std::string final = out.write(ftstab.dbname, old);
        runinterrupted(
            [&] {
                listsource src(many);
                ftsbuild(final, src);
                intrcheck();
            },
            usec);
        EXPECT_EQ(dirnames(out.path()), std::vector<std::string>{ftstab.dbname});
        std::string now;
        ASSERT_EQ(loadfile(final.c_str(), now), 0);
        EXPECT_TRUE(now == old || now == built) << "neither the old index nor a complete new one";
        if (usec == 0) {
            EXPECT_EQ(now, old) << "stopped before anything";
        }
    }
}
