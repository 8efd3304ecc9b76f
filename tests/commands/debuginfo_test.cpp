// Debug reports end to end: the -zh header report for the default rows, a
// row without a suffix-match index and the kanji dictionary, missing and
// damaged files in place of their headers, the -zd and -zi page dumps, and
// the dispatch of the other letters.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/dat.h"
#include "files/datwrite.h"
#include "files/dnwrite.h"
#include "files/idxwrite.h"
#include "files/inf.h"
#include "files/infwrite.h"
#include "files/lstwrite.h"
#include "files/readers.h"
#include "files/slswrite.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace {

// Six DAT pages of one line each, and INF pages with a few records.
std::vector<std::string> datpages() {
    return {"page one\r", "page two\r", "page three\r", "page four\r", "page five\r", "page six\r"};
}
std::vector<infpagedesc> infpages() {
    std::vector<infpagedesc> v(6);
    v[4].attrs = {{0, 4, 1}};
    v[4].links = {{5, 2, 20003, 3, "0001"}};
    v[5].heads = {{"0002", 0, 4}};
    v[5].headdata = {"page"};
    return v;
}

std::vector<lstentry> records(int n) {
    std::vector<lstentry> v;
    for (int i = 1; i <= n; i++)
        v.push_back({"見出し" + std::to_string(i), -1, 1, 0});
    return v;
}

// Two keys, the default geometry: one page on one level.
std::string twokeys() {
    return idxbuild({{"あ", {1}}, {"い", {2}}});
}

struct dictionary {
    tempdir t;
    std::string dir = t.path();
    std::string at(const std::string &rel) const { return dir + "/" + rel; }
    void remove(const std::string &rel) const { std::filesystem::remove(at(rel)); }

    dictionary() {
        // The main dictionary (menu 1): index row 1 with its suffix-match
        // index, which shares the list, and row 2.0 without one.
        t.write("index/db100000.idx", twokeys());
        t.write("index/db110000.idx", twokeys());
        t.write("list/d100000.lst", lstbuild(records(2)));
        t.write("index/db200000.idx", twokeys());
        t.write("list/d200000.lst", lstbuild(records(3)));
        t.write("data/dh01.dat", datbuild(datpages()));
        t.write("data/dh01.inf", infbuild(infpages()));
        // The kanji dictionary (menu 2) and its fixed files.
        t.write("index/db300000.idx", twokeys());
        t.write("list/d300000.lst", lstbuild(records(4)));
        t.write("index/dn310000.idx", dnbuild({{1}, {}, {1, 2}}));
        t.write("list/d310000.lst", lstbuild(records(5)));
        t.write("index/dn320000.idx", dnbuild({{1}}, 16));
        t.write("list/d320000.lst", lstbuild(records(6)));
        t.write("list/dl320.sls", slsbuild({{"き", "", {1}}}, 8));
        t.write("list/dl330.sls", slsbuild({{"き", "ab", {1}}, {"ひ", "cd", {2}}}, 16, 4));
        t.write("data/dh02.dat", datbuild({"kanji\r", "text\r"}));
        t.write("data/dh02.inf", infbuild(std::vector<infpagedesc>(2)));
    }

    runresult run(std::vector<std::string> args) const {
        args.insert(args.begin(), "-d" + dir);
        return runkotomaru(args);
    }

    // The header blocks, line for line as the readers print them.
    std::string idx(const std::string &rel) const {
        return "《インデックスヘッダー情報》\n"
               "   IDXファイル名: " +
               at(rel) +
               "\n"
               "  ヘッダーサイズ: 72\n"
               "   LST要素番号表: 0x3c8\n"
               "   IDXページ総数: 1\n"
               " IDXページサイズ: 896\n"
               "  ページ内項目数: 32\n"
               "      項目サイズ: 28\n"
               "  項目キーサイズ: 20\n"
               "      ページ段数: 1\n"
               " レベル0ページ数: 1\n"
               "\n";
    }
    std::string lst(const std::string &rel, int n) const {
        return "《LSTヘッダー情報》\n   LSTファイル名: " + at(rel) +
               "\n   LSTデータ件数: " + std::to_string(n) + "\n\n";
    }
    std::string dat(const std::string &rel, int pages) const {
        return "《DATヘッダー情報》\n   DATファイル名: " + at(rel) +
               "\n   DATページ総数: " + std::to_string(pages) + "\n\n";
    }
    std::string inf(const std::string &rel, int pages) const {
        return "《INFヘッダー情報》\n   INFファイル名: " + at(rel) +
               "\n   INFページ総数: " + std::to_string(pages) + "\n\n";
    }
    std::string dn(const std::string &rel, const char *table, int count, int itemsize) const {
        return "《漢字検索DNインデックスヘッダー情報》\n    DNファイル名: " + at(rel) +
               "\n  ヘッダーサイズ: 64\n   LST要素番号表: " + table +
               "\n          項目数: " + std::to_string(count) +
               "\n      項目サイズ: " + std::to_string(itemsize) + "\n\n";
    }
    std::string sls(const std::string &rel, const char *table, int count, int itemsize, int label,
                    int aux) const {
        return "《漢字検索SLSヘッダー情報》\n   SLSファイル名: " + at(rel) +
               "\n  ヘッダーサイズ: 32\n   LST要素番号表: " + table +
               "\n          項目数: " + std::to_string(count) +
               "\n      項目サイズ: " + std::to_string(itemsize) +
               "\n    ラベルサイズ: " + std::to_string(label) +
               "\n補助データサイズ: " + std::to_string(aux) + "\n\n";
    }

    std::string mainblocks() const {
        return "《《前方一致インデックス関連》》\n\n" + idx("index/db100000.idx") +
               lst("list/d100000.lst", 2) + "《《後方一致インデックス関連》》\n\n" +
               idx("index/db110000.idx") + lst("list/d100000.lst", 2);
    }
    std::string datablock() const {
        return "《《データファイル関連》》\n\n" + dat("data/dh01.dat", 6) + inf("data/dh01.inf", 6);
    }
};

} // namespace

TEST(debuginfo, headersdefaultrows) {
    dictionary d;
    runresult r = d.run({"-zh", "ignored", "terms"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d.mainblocks() + d.datablock());
}

// The spelling index, once built, has a section of its own after the
// suffix-match index's: its header and its list's (the row's). Only the
// whole dictionary's row has one; it brings the prefix heading with it.
TEST(debuginfo, headersspellingindex) {
    dictionary d;
    d.t.write("index/db120000.idx", twokeys());
    const std::string spell = "《《表記インデックス関連》》\n\n" + d.idx("index/db120000.idx") +
                              d.lst("list/d100000.lst", 2);
    EXPECT_EQ(d.run({"-zh"}).out, d.mainblocks() + spell + d.datablock());
    // Without the suffix-match index its list is shown all the same, as
    // ever (the row names it).
    d.remove("index/db110000.idx");
    EXPECT_EQ(d.run({"-zh"}).out, "《《前方一致インデックス関連》》\n\n" +
                                      d.idx("index/db100000.idx") + d.lst("list/d100000.lst", 2) +
                                      d.lst("list/d100000.lst", 2) + spell + d.datablock());
    EXPECT_EQ(d.run({"-zh", "-i2.0"}).out,
              d.idx("index/db200000.idx") + d.lst("list/d200000.lst", 3) + d.datablock());
}

TEST(debuginfo, headersrowwithoutsuffixindex) {
    dictionary d;
    runresult r = d.run({"-zh", "-i2.0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d.idx("index/db200000.idx") + d.lst("list/d200000.lst", 3) + d.datablock());
}

TEST(debuginfo, headerskanjidictionary) {
    dictionary d;
    const std::string want =
        "《《音訓インデックス関連》》\n\n" + d.idx("index/db300000.idx") +
        d.lst("list/d300000.lst", 4) + "《《総画数インデックス関連》》\n\n" +
        d.dn("index/dn310000.idx", "0x64", 3, 12) + d.lst("list/d310000.lst", 5) +
        "《《部首インデックス関連》》\n\n" + d.dn("index/dn320000.idx", "0x50", 1, 16) +
        d.sls("list/dl320.sls", "0x38", 1, 24, 8, 0) +
        d.sls("list/dl330.sls", "0x68", 2, 36, 16, 4) + d.lst("list/d320000.lst", 6) +
        "《《データファイル関連》》\n\n" + d.dat("data/dh02.dat", 2) + d.inf("data/dh02.inf", 2);
    // The index row plays no part.
    for (const char *row : {"-i1", "-i7"}) {
        runresult r = d.run({"-zh", "-m2", row});
        EXPECT_EQ(r.status, 0) << row;
        EXPECT_EQ(r.out, want) << row;
    }
}

// A file that is missing or unreadable gets its reader's message in place of
// its header lines, and the report goes on.
TEST(debuginfo, headersmissingfiles) {
    {
        dictionary d;
        d.remove("data/dh01.inf");
        runresult r = d.run({"-zh"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, d.mainblocks() + "《《データファイル関連》》\n\n" +
                             d.dat("data/dh01.dat", 6) + "kotomaru: INFファイルがありません\n");
    }
    {
        // Without the suffix-match index its heading goes too; the list,
        // missing as well, is reported once for the prefix row (the suffix
        // row's path to it is null and so not shown).
        dictionary d;
        d.remove("index/db110000.idx");
        d.remove("list/d100000.lst");
        runresult r = d.run({"-zh"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, d.idx("index/db100000.idx") + "kotomaru: LSTファイルがありません\n" +
                             d.datablock());
    }
    {
        dictionary d;
        d.remove("index/dn320000.idx");
        d.t.write("list/dl320.sls", "short");
        runresult r = d.run({"-zh", "-m2"});
        EXPECT_EQ(r.status, 2);
        const std::string radicals = "《《部首インデックス関連》》\n\n"
                                     "kotomaru: DNインデックスファイルがありません\n"
                                     "kotomaru: SLSファイルヘッダーが読めません\n" +
                                     d.sls("list/dl330.sls", "0x68", 2, 36, 16, 4) +
                                     d.lst("list/d320000.lst", 6);
        EXPECT_NE(r.out.find(radicals + "《《データファイル関連》》\n\n"), std::string::npos)
            << r.out;
    }
}

TEST(debuginfo, datdump) {
    dictionary d;
    runresult r = d.run({"-zd5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d.dat("data/dh01.dat", 6) + "《DATページダンプ》\n"
                                                 "DATページ番号: 5\n"
                                                 "  DATページ長: 10\n"
                                                 "\n"
                                                 "page five\n"
                                                 "\n");
    // A range beyond the file ends after the last page there is.
    r = d.run({"-zd6-9"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d.dat("data/dh01.dat", 6) +
                         "《DATページダンプ》\nDATページ番号: 6\n  DATページ長: 9\n\npage six\n\n");
    // The kanji dictionary's text file for -m2.
    r = d.run({"-zd1", "-m2"});
    EXPECT_EQ(r.out.substr(0, d.dat("data/dh02.dat", 2).size()), d.dat("data/dh02.dat", 2));
    d.remove("data/dh01.dat");
    r = d.run({"-zd5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "kotomaru: DATファイルがありません\n");
}

TEST(debuginfo, infdump) {
    dictionary d;
    // The page dumps as the INF reader prints them, beside the DAT pages.
    resetall();
    ASSERT_EQ(infopen(rs.inf, d.at("data/dh01.inf").c_str()), 0);
    ASSERT_EQ(datopen(rs.dat, d.at("data/dh01.dat").c_str()), 0);
    const std::string pages = capture([] { infdump(rs.inf, rs.dat, 5, 6); });
    resetall();
    ASSERT_NE(pages.find("INFページ番号: 6"), std::string::npos);

    runresult r = d.run({"-zi5-6"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d.inf("data/dh01.inf", 6) + pages);
    EXPECT_EQ(r.out.find("INFページ番号: 4"), std::string::npos);

    // Each file that does not open ends the dump with its message.
    d.remove("data/dh01.dat");
    r = d.run({"-zi5-6"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "kotomaru: DATファイルがありません\n");
    d.remove("data/dh01.inf");
    r = d.run({"-zi5"});
    EXPECT_EQ(r.out, "kotomaru: INFファイルがありません\n");
}

TEST(debuginfo, otherletters) {
    dictionary d;
    // The usage text, with its debug lines as -z shows them.
    const runresult usage = d.run({"-v"});
    ASSERT_EQ(usage.status, 1);
    ASSERT_NE(usage.out.find("        -zh: 各ファイルヘッダーを表示する\n"), std::string::npos);
    for (const char *arg : {"-zx", "-z", "-zq"}) {
        runresult r = d.run({arg});
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_EQ(r.out, usage.out) << arg;
    }
    runresult g = d.run({"-zg"});
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.out.rfind("《外字表》\n", 0), 0u);
    EXPECT_NE(g.out.find("f0b8\tkg\n"), std::string::npos);
    runresult p = d.run({"-zp"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out.rfind("《パラメーター設定》\n", 0), 0u);
    EXPECT_NE(p.out.find("           debug: p\n"), std::string::npos);
}
