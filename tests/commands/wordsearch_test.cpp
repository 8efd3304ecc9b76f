// Word search end to end: each match kind, the key and headword lists, the
// -v heading and count, the failure rows, and the output codes.
#include <gtest/gtest.h>

#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {

// The main dictionary of these tests. Index pages hold 4 keys, so the keys
// beginning with あい straddle two leaf pages.
fixdict maindict() {
    fixdict d;
    d.pages = {
        {
            {"あ", {"あ"}, "あ\n五十音の第一\n"},
            {"あい", {"あい"}, "あい【愛】\nいつくしむこと\n"},
            {"あいかぎ", {"あいかぎ"}, "あいかぎ【合鍵】\n"},
        },
        {
            {"あいさつ", {"あいさつ"}, "あいさつ【挨拶】\n"},
            {"あいて", {"あいて"}, "あいて【相手】\n"},
            {"あお", {"あお"}, "あお【青】\n"},
            {"かぎ", {"かぎ"}, "かぎ【鍵】\n"},
            {"あい", {"あい"}, "あい【藍】\n"},
        },
        {
            // kanji page 1: shown from page 1, offset 0 of the open text
            {"ぺーじ", {"かんじ"}, "ぺーじ\n", 1},
            // kanji page 9: no such page
            {"ぬけ", {"ぬけ"}, "ぬけ\n", 9},
        },
    };
    // Record 99 does not exist.
    d.rawkeys["かきくけこ"] = {1, 99, 3};
    return d;
}

struct dict {
    tempdir t;
    fixbuilt b;
    explicit dict(const fixdict &d = maindict()) : b(writedict(t, d)) {}
    std::string opt() const { return "-d" + t.path(); }
    // The entry i as the full display prints it (no link marks here).
    std::string shown(int i) const { return b.texts[i] + "\n"; }
    std::string headline(int i) const {
        std::string s = b.heads[i];
        s.resize(42, ' ');
        return s + "\t" + fixposstr(b.pos[i]) + "\n";
    }
};

std::string run(std::vector<std::string> args) {
    return runok(args);
}

std::string heading(const std::string &kind, const std::string &key, const std::string &tail = "",
                    const std::string &index = "まるごと") {
    return "《データ=言丸本文, インデックス=" + index + ", 条件=" + kind + ", 検索語=" + key +
           tail + "》\n\n";
}

TEST(wordsearch, matchkinds) {
    dict d;
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"exact: both entries of the key, in list order", {"ai"}, d.shown(1) + d.shown(7)},
        {"exact typed in kana", {"あいて"}, d.shown(4)},
        {"prefix across two leaf pages",
         {"ai*"},
         d.shown(1) + d.shown(7) + d.shown(2) + d.shown(3) + d.shown(4)},
        {"full-width asterisk", {"aite＊"}, d.shown(4)},
        {"suffix through the reversed index", {"*kagi"}, d.shown(6) + d.shown(2)},
        {"no match prints nothing", {"umi"}, ""},
        {"no prefix match", {"umi*"}, ""},
        {"a key that is only a prefix is not found exactly", {"aisa"}, ""},
        {"kanji page field: page 1, offset 0", {"kanji"}, d.shown(0)},
        {"terms one after another", {"ao", "kagi"}, d.shown(5) + d.shown(6)},
    };
    for (const auto &r : rows) {
        std::vector<std::string> args{d.opt()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args), r.want) << r.name;
    }
}

TEST(wordsearch, reducedmodes) {
    dict d;
    const std::string l1 = d.headline(1), l7 = d.headline(7);
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"-x exact: the key and its count", {"-x", "ai"}, "あい (2)\n\n"},
        {"-x prefix: every key in key order",
         {"-x", "ai*"},
         "あい (2)\nあいかぎ (1)\nあいさつ (1)\nあいて (1)\n\n"},
        {"-r with terms is -x",
         {"-r", "ai*"},
         "あい (2)\nあいかぎ (1)\nあいさつ (1)\nあいて (1)\n\n"},
        {"-x suffix: keys as stored, reversed", {"-x", "*kagi"}, "ぎか (1)\nぎかいあ (1)\n\n"},
        {"-x no match: not even the empty line", {"-x", "umi"}, ""},
        {"-l exact", {"-l", "ai"}, l1 + l7 + "\n"},
        {"-l prefix", {"-l", "aisatsu*"}, d.headline(3) + "\n"},
        {"-l kanji page: position page.0",
         {"-l", "kanji"},
         d.headline(8).substr(0, 43) + "1.0\n\n"},
        {"-l no match", {"-l", "umi"}, ""},
        {"-v exact",
         {"-v", "ai"},
         heading("完全一致", "あい") + d.shown(1) + d.shown(7) + countline(2)},
        {"-v no match: heading and count 0",
         {"-v", "umi*"},
         heading("前方一致", "うみ") + countline(0)},
        {"-v -x suffix: the search word reversed",
         {"-v", "-x", "*kagi"},
         heading("後方一致", "ぎか", ", 処理=検索キー一覧") + "検索キー (候補数)\n" +
             "ぎか (1)\nぎかいあ (1)\n\n" + countline(2)},
        {"-v -x counts keys, not entries",
         {"-v", "-x", "ai"},
         heading("完全一致", "あい", ", 処理=検索キー一覧") + "検索キー (候補数)\n" +
             "あい (2)\n\n" + countline(1)},
        {"-v -l",
         {"-v", "-l", "ai"},
         heading("完全一致", "あい", ", 処理=見出し一覧") + std::string("見出し") +
             std::string(36, ' ') + "\tページ位置\n" + l1 + l7 + "\n" + countline(2)},
    };
    for (const auto &r : rows) {
        std::vector<std::string> args{d.opt()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args), r.want) << r.name;
    }
}

TEST(wordsearch, unreadablerecords) {
    dict d;
    const std::string lst = "LST: \"かきくけこ\"が見つかりません\n";
    // Exact: the rest of the list is skipped; prefix: the next element follows.
    EXPECT_EQ(run({d.opt(), "kakikukeko"}), d.shown(0) + lst);
    EXPECT_EQ(run({d.opt(), "kakikukeko*"}), d.shown(0) + lst + d.shown(2));
    // The count still grows by the whole list.
    EXPECT_EQ(run({d.opt(), "-v", "kakikukeko"}),
              heading("完全一致", "かきくけこ") + d.shown(0) + lst + countline(3));
    EXPECT_EQ(run({d.opt(), "-l", "kakikukeko*"}), d.headline(0) + lst + d.headline(2) + "\n");
    // Text that cannot be read names the headword; the count includes it.
    EXPECT_EQ(run({d.opt(), "-v", "nuke"}),
              heading("完全一致", "ぬけ") + "DAT: \"ぬけ\"が見つかりません\n" + countline(1));
}

TEST(wordsearch, missingfiles) {
    {
        fixdict f = maindict();
        f.writedat = false;
        dict d(f);
        // Without the text file nothing is shown; -l and -x do not need it.
        EXPECT_EQ(run({d.opt(), "ai", "ao"}),
                  "kotomaru: DATファイルがありません\nkotomaru: DATファイルがありません\n");
        EXPECT_EQ(run({d.opt(), "-l", "ao"}), d.headline(5) + "\n");
    }
    {
        fixdict f = maindict();
        f.writelst = false;
        f.writedat = false;
        dict d(f);
        EXPECT_EQ(run({d.opt(), "-l", "ao"}), "kotomaru: LSTファイルがありません\n");
        EXPECT_EQ(run({d.opt(), "-x", "ao"}), "あお (1)\n\n");
    }
    {
        fixdict f = maindict();
        f.revidxname.clear();
        dict d(f);
        EXPECT_EQ(run({d.opt(), "*kagi", "ao"}),
                  "kotomaru: 後方一致検索インデックスがありません\n" + d.shown(5));
    }
    {
        // A row without suffix index: the message, and the next term is searched.
        fixdict f = maindict();
        f.idxname = "db200000.idx";
        f.lstname = f.revlstname = "d200000.lst";
        f.revidxname.clear();
        dict d(f);
        EXPECT_EQ(run({d.opt(), "-i2.0", "*kagi", "ao"}),
                  "kotomaru: 後方一致検索インデックスがありません\n" + d.shown(5));
        EXPECT_EQ(run({d.opt(), "-v", "-i2.0", "ao"}),
                  heading("完全一致", "あお", "", "小百科/文学") + d.shown(5) + countline(1));
        EXPECT_EQ(run({d.opt(), "ao"}), "kotomaru: インデックスファイルがありません\n");
    }
}

TEST(wordsearch, badterms) {
    dict d;
    runresult r = runkotomaru({d.opt(), "ao", "*"});
    EXPECT_EQ(r.status, 1);
    const std::string both = "kotomaru: 前方一致と後方一致を同時に指定することはできません\n\n";
    EXPECT_EQ(r.out.substr(0, d.shown(5).size() + both.size()), d.shown(5) + both);
    EXPECT_NE(r.out.find("使用法: kotomaru"), std::string::npos);
    // A term that converts to nothing: the usage text without a message.
    r = runkotomaru({d.opt(), "!!"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("霧笛館言丸CD-ROM検索ユーティリティー", 0), 0u) << r.out;
}

TEST(wordsearch, longheadwordandentry) {
    // A headword filling its 42 bytes has no NUL: exactly those bytes are
    // printed. An entry longer than 4096 bytes is shown whole.
    const std::string head42 = "あいうえおかきくけこさしすせそたちつてとな";
    ASSERT_EQ(head42.size(), 42u);
    std::string longtext;
    for (int i = 0; i < 2600; i++)
        longtext += "あ";
    longtext += "\n";
    fixdict f;
    f.pages = {{{head42, {"あいう"}, "短い\n"}, {"長", {"ながい"}, longtext}}};
    dict d(f);
    EXPECT_EQ(run({d.opt(), "-l", "aiu"}), head42 + "\t1.0\n\n");
    std::string out = run({d.opt(), "nagai"});
    EXPECT_EQ(out.size(), longtext.size() + 1);
    EXPECT_EQ(out, longtext + "\n");
}

TEST(wordsearch, outputcodes) {
    fixdict f;
    f.pages = {{{"あい", {"あい"}, "あい\n愛\n"}}};
    dict d(f);
    // The term is typed in the output code too.
    const std::string jisterm = h("1B2442 2422 2424 1B2842"), eucterm = h("A4A2 A4A4");
    EXPECT_EQ(hexof(run({d.opt(), "-cj", jisterm})),
              hexof(h("1B2442 2422 2424 1B2842 0A 1B2442 3026 1B2842 0A 0A")));
    EXPECT_EQ(hexof(run({d.opt(), "-ce", eucterm})), hexof(h("A4A2 A4A4 0A B0A6 0A 0A")));
    EXPECT_EQ(hexof(run({d.opt(), "-cs", "ai"})), hexof(h("82A0 82A2 0A 88A4 0A 0A")));
    // Padding counts the internal Shift-JIS bytes.
    EXPECT_EQ(hexof(run({d.opt(), "-ce", "-l", "ai"})),
              hexof(h("A4A2 A4A4") + std::string(38, ' ') + "\t1.0\n\n"));
    EXPECT_EQ(hexof(run({d.opt(), "-cj", "-x", "ai"})),
              hexof(h("1B2442 2422 2424 1B2842") + " (1)\n\n"));
}

} // namespace
