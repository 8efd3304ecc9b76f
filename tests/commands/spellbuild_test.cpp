// Spelling index builder end to end: the file it writes against the IDX
// writer's file of the keys stated here, in the forward index's geometry;
// headwords cut in the list read from the text; the keys sorted in memory
// and through runs spilled above a small budget; its messages, the lock,
// and its failures, after which nothing is left and nothing that was there
// is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "base/wfile.h"
#include "commands/spellbuild.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/idxwrite.h"
#include "files/lst.h"
#include "files/readers.h"
#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace fs = std::filesystem;

namespace {

const std::string banner = "《表記インデックスファイル作成》\n";
const std::string step1 = "STEP1: 見出しから表記を集めています...\n";
const std::string step2 = "STEP2: 表記インデックスを構築しています...\n";
const std::string made = "表記インデックスファイル db120000.idx が作成されました\n";
const std::string done = "処理が終了しました (経過時間: #分##秒)\n\n";
const std::string createfail = "kotomaru: インデックスファイル db120000.idx が新規作成できません\n";
const std::string busy = "kotomaru: このディレクトリでは別の表記インデックス作成が実行中です\n";
const std::string fullrun = banner + step1 + step2 + made + done;

// 18 kana and an opening bracket: 38 bytes, a headword the list may have cut.
const std::string cut = "あいうえおかきくけこさしすせそたちつ【";

// A dictionary without a spelling index of its own, a scratch current
// directory, and the keys the build must file (record numbers from 1).
struct spelldict {
    tempdir dict, work;
    fixbuilt b;
    std::map<std::string, numlist> keys;
    idxgeom g;

    // extra: that many more entries, each with a form of three kanji.
    explicit spelldict(idxgeom geom = {20, 4}, int extra = 0) : g(geom) {
        fixdict d;
        d.geom = g;
        d.pages = {
            {
                {"たべる【食べる】", {"たべる"}, "たべる【食べる】\n"},
                {"たべもの【食べ物】", {"たべもの"}, "たべもの【食べ物】\n"},
                {"かな", {"かな"}, "かな\n"},
                {"まるい【丸い・円い】", {"まるい"}, "まるい【丸い・円い】\n"},
                {"おちゃ【お茶】", {"おちゃ"}, "おちゃ【お茶】\n"},
            },
            {
                {cut, {"あいう"}, cut + "書記官】\n二行目【偽】\n"},
                {"ながい【一二三四五六七八九十百】", {"ながい"}, "ながい\n"},
                {"たべる【食べる】", {"たべる"}, "たべる【食べる】\n二つめ\n"},
                {"ＣＤ", {"しーでぃー"}, "ＣＤ\n"},
            },
        };
        const std::string kanji[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
        std::vector<std::string> forms;
        for (int i = 0; i < extra; i++) {
            if (i % 50 == 0) d.pages.emplace_back();
            const std::string form = kanji[i % 10] + kanji[i / 10 % 10] + kanji[i / 100 % 10];
            d.pages.back().push_back({"か【" + form + "】", {"か"}, "か【" + form + "】\n"});
            forms.push_back(form);
        }
        b = writedict(dict, d);
        keys = {{"食べる", {1, 8}}, {"食べ物", {2}}, {"丸い・円い", {4}},
                {"丸い", {4}},      {"円い", {4}},   {"お茶", {5}},
                {"書記官", {6}},    {"ＣＤ", {9}},   {"一二三四五六七八九十", {7}}};
        for (size_t i = 0; i < forms.size(); i++)
            keys[forms[i]].push_back(uint32_t(10 + i));
    }
    std::string opt() const { return "-d" + dict.path(); }
    runresult run(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), {opt(), "--build-spelling"});
        runresult r = runkotomaru(args, {}, work.path());
        r.out = masked(r.out);
        return r;
    }
    std::string wpath(const std::string &name) const { return work.path() + "/" + name; }
    std::string file(const std::string &name) const {
        std::string s;
        EXPECT_EQ(loadfile(wpath(name).c_str(), s), 0) << name;
        return s;
    }
    std::vector<std::string> left() const { return dirnames(work.path()); }
    // The IDX writer's file of the keys, cut to the key field.
    std::string expected() const {
        std::map<std::string, numlist> c;
        for (const auto &[k, nums] : keys) {
            numlist &v = c[k.substr(0, g.keysize)];
            v.insert(v.end(), nums.begin(), nums.end());
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
        }
        std::vector<idxentry> e;
        for (const auto &[k, nums] : c)
            e.push_back({k, nums});
        return idxbuild(e, g);
    }
};

TEST(buildspelling, writestheindex) {
    spelldict d;
    runresult r = d.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, fullrun);
    EXPECT_EQ(d.left(), std::vector<std::string>{"db120000.idx"}) << "the lock is gone";
    EXPECT_EQ(hexof(d.file("db120000.idx")), hexof(d.expected()));
    // Again over the index that is there: replaced by the same.
    EXPECT_EQ(d.run().out, fullrun);
    EXPECT_EQ(hexof(d.file("db120000.idx")), hexof(d.expected()));
    // Once in the dictionary, it answers written forms.
    fs::rename(d.wpath("db120000.idx"), d.dict.path() + "/index/db120000.idx");
    EXPECT_EQ(runok({d.opt(), "-l", "書記*"}), runok({d.opt(), "-l", "aiu"}));
}

TEST(buildspelling, geometryoftheforwardindex) {
    for (idxgeom g : {idxgeom{8, 3, 0, 0, 100}, idxgeom{20, 64}, idxgeom{12, 5, 24, 130}}) {
        spelldict d(g, 300);
        ASSERT_EQ(d.run().out, fullrun);
        const std::string got = d.file("db120000.idx");
        EXPECT_EQ(hexof(got), hexof(d.expected())) << "keysize " << g.keysize;
        EXPECT_EQ(get32le(got.data() + 40), g.keysize);
        EXPECT_EQ(get32le(got.data()), std::max<uint32_t>(g.hdrsize, 72));
    }
}

TEST(buildspelling, refusals) {
    spelldict d;
    d.work.write("db120000.idx", "the index that was there");
    // The lock of a Windows program is not one this test's system sees.
    if (!windowsbin()) {
        SCOPED_TRACE("a second build in the directory");
        dirlock other;
        ASSERT_EQ(other.take(d.wpath("spell.lock")), dirlock::held);
        runresult r = d.run();
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner + busy);
        EXPECT_EQ(d.left(), (std::vector<std::string>{"db120000.idx", "spell.lock"}));
    }
    {
        SCOPED_TRACE("a suffix build running there holds nothing back");
        dirlock other;
        ASSERT_EQ(other.take(d.wpath("work.lock")), dirlock::held);
        EXPECT_EQ(d.run().out, fullrun);
    }
    d.work.write("db120000.idx", "the index that was there");
    {
        SCOPED_TRACE("terms");
        runresult r = d.run({"食べる"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("使用法"), std::string::npos);
    }
    {
        SCOPED_TRACE("not from the environment");
        runresult r =
            runkotomaru({d.opt(), "食べる"}, {{"KOTOMARU", "--build-spelling"}}, d.work.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.find("kotomaru: 環境変数 KOTOMARU にエラーがあります(--build-spelling)\n"),
                  0u);
    }
    EXPECT_EQ(d.file("db120000.idx"), "the index that was there");
}

// The unfinished index of a killed build goes with the next build that holds
// the directory; not while another build holds it, nor any other name.
TEST(buildspelling, stalefilesgo) {
    if (windowsbin()) GTEST_SKIP() << "the lock of another system";
    spelldict d;
    {
        dirlock other;
        ASSERT_EQ(other.take(d.wpath("spell.lock")), dirlock::held);
        d.work.write("db120000.idx.Ab3xY9", "a killed build's");
        d.work.write("db120000.idx.keep", "the user's");
        EXPECT_EQ(d.run().out, banner + busy);
        EXPECT_EQ(d.left(), (std::vector<std::string>{"db120000.idx.Ab3xY9", "db120000.idx.keep",
                                                      "spell.lock"}));
    }
    EXPECT_EQ(d.run().out, fullrun);
    EXPECT_EQ(d.left(), (std::vector<std::string>{"db120000.idx", "db120000.idx.keep"}));
}

// A failure says why; the index that was there stays, and nothing of the
// build is left.
TEST(buildspelling, failures) {
    const std::string old = "the index that was there";
    {
        SCOPED_TRACE("a cut headword's text cannot be read");
        fixdict f;
        f.geom = {20, 4};
        f.pages = {{{"たべる【食べる】", {"たべる"}, "たべる【食べる】\n"}},
                   {{cut, {"あいう"}, cut + "書記】\n"}}};
        f.rawpages[2] = "";
        tempdir dict, work;
        writedict(dict, f);
        work.write("db120000.idx", old);
        runresult r = runkotomaru({"-d" + dict.path(), "--build-spelling"}, {}, work.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(masked(r.out),
                  banner + step1 + "DAT: \"" + cut + "\"が見つかりません\n" + createfail);
        std::string s;
        loadfile((work.path() + "/db120000.idx").c_str(), s);
        EXPECT_EQ(s, old);
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
    }
    {
        SCOPED_TRACE("the files it reads: status 1, as for -f");
        for (const char *gone : {"list/d100000.lst", "data/dh01.dat", "index/db100000.idx"}) {
            spelldict d;
            fs::remove(d.dict.path() + "/" + gone);
            runresult r = d.run();
            EXPECT_EQ(r.status, 1) << gone;
            EXPECT_EQ(r.out.find("kotomaru: "), 0u) << gone << ": " << r.out;
            EXPECT_TRUE(d.left().empty()) << gone;
        }
    }
    {
        SCOPED_TRACE("a write that fails part-way (the file-size limit)");
        spelldict d({20, 4}, 300);
        ASSERT_GT(d.expected().size(), 2048u) << "the limit must fall inside the index";
        d.work.write("db120000.idx", old);
        runresult r = runprogram(
            "/bin/sh",
            {"-c", "ulimit -f 4; exec \"$0\" \"$@\"", KOTOMARU_BIN, d.opt(), "--build-spelling"},
            {}, d.work.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(masked(r.out), banner + step1 + step2 + createfail);
        EXPECT_EQ(d.left(), std::vector<std::string>{"db120000.idx"});
        EXPECT_EQ(d.file("db120000.idx"), old);
    }
    {
        SCOPED_TRACE("a directory in the index's place");
        spelldict d;
        fs::create_directory(d.wpath("db120000.idx"));
        runresult r = d.run();
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner + step1 + step2 + createfail);
        EXPECT_EQ(d.left(), std::vector<std::string>{"db120000.idx"});
        EXPECT_TRUE(fs::is_directory(d.wpath("db120000.idx")));
    }
}

// Above its memory budget the sort spills runs beside the index and merges
// them: the same file, and no run left.
TEST(buildspelling, spilledbuild) {
    struct row {
        const char *name;
        int extra;
        idxgeom g;
    } rows[] = {
        {"many runs", 400, {20, 4}},
        {"many items per page", 600, {20, 32}},
        {"short key field", 300, {8, 4}},
    };
    for (const row &r : rows) {
        spelldict d(r.g, r.extra);
        const fs::path home = fs::current_path();
        fs::current_path(d.work.path());
        ASSERT_EQ(idxopen(rs.idx, (d.dict.path() + "/index/db100000.idx").c_str()), 0);
        idxlist(rs.idx, &rs.lst, nullptr);
        ASSERT_EQ(lstopen(rs.lst, (d.dict.path() + "/list/d100000.lst").c_str()), 0);
        ASSERT_EQ(datopen(rs.dat, (d.dict.path() + "/data/dh01.dat").c_str()), 0);
        const size_t was = spellbudget(4096);
        const std::string out = masked(capture([] { buildspelling(rs, "db120000.idx"); }));
        spellbudget(was);
        resetall();
        fs::current_path(home);
        EXPECT_EQ(out, fullrun) << r.name;
        EXPECT_EQ(hexof(d.file("db120000.idx")), hexof(d.expected())) << r.name;
        EXPECT_EQ(d.left(), std::vector<std::string>{"db120000.idx"}) << r.name;
    }
}

// An interrupt (or SIGTERM, taken as one) during the build ends the run
// after removing the files it had not finished: whenever it comes, the
// index under its name is the one that was there or a complete new one, and
// neither a temporary nor the lock is left.
TEST(buildspelling, interrupt) {
    spelldict d({20, 4}, 300);
    const std::string old = "the index that was there", built = d.expected();
    const fs::path home = fs::current_path();
    fs::current_path(d.work.path());
    for (long usec : {0L, 100L, 300L, 1000L, 3000L, 10000L}) {
        SCOPED_TRACE("after " + std::to_string(usec) + " us");
        for (const std::string &n : d.left())
            fs::remove(d.wpath(n));
        d.work.write("db120000.idx", old);
        ASSERT_EQ(idxopen(rs.idx, (d.dict.path() + "/index/db100000.idx").c_str()), 0);
        idxlist(rs.idx, &rs.lst, nullptr);
        ASSERT_EQ(lstopen(rs.lst, (d.dict.path() + "/list/d100000.lst").c_str()), 0);
        ASSERT_EQ(datopen(rs.dat, (d.dict.path() + "/data/dh01.dat").c_str()), 0);
        runinterrupted([] { buildspelling(rs, "db120000.idx"); }, usec);
        resetall();
        EXPECT_EQ(d.left(), std::vector<std::string>{"db120000.idx"});
        const std::string now = d.file("db120000.idx");
        EXPECT_TRUE(now == old || now == built) << "neither the old index nor a complete new one";
        if (usec == 0) {
            EXPECT_EQ(now, old) << "stopped at its first safe point";
        }
    }
    fs::current_path(home);
}

} // namespace
