// Key and headword listings end to end: main menu, -r, -m2, a menu without
// index, and the -v heading and count.
#include <gtest/gtest.h>

#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {

// Four headwords under four distinct keys. あい leads to two entries, あい and かぎ, so key listings
// show it with a count of 2 and the other keys with 1. The trailing 5 on 漢 makes the headword
// listing print "-m2 5.0" in place of that entry's own position.
fixdict smalldict() {
    fixdict d;
    d.pages = {
        {{"あい", {"あい"}, "あい【愛】\n"}, {"あいて", {"あいて"}, "あいて【相手】\n"}},
        {{"かぎ", {"かぎ", "あい"}, "かぎ【鍵】\n"}, {"漢", {"かん"}, "漢\n", 5}},
    };
    return d;
}

// The headword column is 42 bytes wide, filled with blanks and closed by a tab. The resize would
// also cut a longer headword, so pass at most 42 bytes.
std::string pad(const std::string &head) {
    std::string s = head;
    s.resize(42, ' ');
    return s + "\t";
}

std::string run(const tempdir &t, std::vector<std::string> args) {
    args.insert(args.begin(), "-d" + t.path());
    return runok(args);
}

TEST(listing, mainmenu) {
    tempdir t;
    fixbuilt b = writedict(t, smalldict());
    const std::string keys = "あい (2)\nあいて (1)\nかぎ (1)\nかん (1)\n\n";
    EXPECT_EQ(run(t, {"-x"}), keys);
    EXPECT_EQ(
        run(t, {"-v", "-x"}),
        "《データ=言丸本文, インデックス=まるごと, 処理=検索キー一覧》\n\n検索キー (候補数)\n" +
            keys + countline(4));
    // -r walks the suffix-match index: its keys as stored, reversed.
    EXPECT_EQ(run(t, {"-r"}), "いあ (2)\nぎか (1)\nていあ (1)\nんか (1)\n\n");

    // Positions come from what the writer returned, so they follow the fixture's text. Only 漢 is
    // spelled out, and b.pos[3] must not appear.
    const std::string heads = pad("あい") + fixposstr(b.pos[0]) + "\n" + pad("あいて") +
                              fixposstr(b.pos[1]) + "\n" + pad("かぎ") + fixposstr(b.pos[2]) +
                              "\n" + pad("漢") + "-m2 5.0\n\n";
    EXPECT_EQ(run(t, {"-l"}), heads);
    EXPECT_EQ(run(t, {"-v", "-l"}),
              "《データ=言丸本文, インデックス=まるごと, 処理=見出し一覧》\n\n" + pad("見出し") +
                  "ページ位置\n" + heads + countline(4));
}

// The files exist only under the names that -i2.1 selects, so the same options without it must
// fail, each naming the kind of file it lacks.
TEST(listing, otherrowsandmenus) {
    tempdir t;
    fixdict d = smalldict();
    d.idxname = "db200100.idx";
    d.lstname = "d200100.lst";
    // An empty name leaves the suffix index unwritten, which is what the -r case below needs.
    d.revidxname.clear();
    writedict(t, d);
    EXPECT_EQ(run(t, {"-i2.1", "-x"}), "あい (2)\nあいて (1)\nかぎ (1)\nかん (1)\n\n");
    EXPECT_EQ(run(t, {"-i2.1", "-r"}), "kotomaru: インデックスファイルがありません\n");
    EXPECT_EQ(run(t, {"-x"}), "kotomaru: インデックスファイルがありません\n");
    EXPECT_EQ(run(t, {"-l"}), "kotomaru: LSTファイルがありません\n");
    // These menus answer with the message alone: -v adds neither heading nor count.
    for (const char *menu : {"-m3", "-m6"}) {
        EXPECT_EQ(run(t, {menu, "-x"}), "検索インデックスはありません\n");
        EXPECT_EQ(run(t, {menu, "-v", "-l"}), "検索インデックスはありません\n");
    }
}

TEST(listing, kanjimenu) {
    tempdir t;
    fixdict d = smalldict();
    d.datname = "dh02.dat";
    d.infname = "dh02.inf";
    d.idxname = "db300000.idx";
    d.lstname = "d300000.lst";
    d.revidxname.clear();
    fixbuilt b = writedict(t, d);
    const std::string keys = "あい (2)\nあいて (1)\nかぎ (1)\nかん (1)\n\n";
    EXPECT_EQ(
        run(t, {"-m2", "-v", "-x"}),
        "《データ=漢字「言丸」, インデックス=音訓, 処理=検索キー一覧》\n\n検索キー (候補数)\n" +
            keys + countline(4));
    EXPECT_EQ(run(t, {"-m2", "-r"}), keys); // one reading index, whatever -r says
    EXPECT_EQ(run(t, {"-m2", "-l"}), pad("あい") + fixposstr(b.pos[0]) + "\n" + pad("あいて") +
                                         fixposstr(b.pos[1]) + "\n" + pad("かぎ") +
                                         fixposstr(b.pos[2]) + "\n" + pad("漢") + "-m2 5.0\n\n");
}

TEST(listing, emptyandlongheadwords) {
    tempdir t;
    fixdict d;
    d.pages = {{}};
    // The headword listing needs no key index, so it must work without one.
    d.writeidx = false;
    writedict(t, d);
    EXPECT_EQ(run(t, {"-l"}), "\n");
    EXPECT_EQ(run(t, {"-v", "-l"}),
              "《データ=言丸本文, インデックス=まるごと, 処理=見出し一覧》\n\n" + pad("見出し") +
                  "ページ位置\n\n" + countline(0));

    // A headword of 42 bytes has no NUL: the kanji page field behind it
    // (FF FF FF FF) must not be printed.
    tempdir t2;
    // 21 characters of two bytes fill the field exactly, so the tab follows with no blanks
    // between.
    const std::string head42 = "あいうえおかきくけこさしすせそたちつてとな";
    fixdict d2;
    d2.pages = {{{head42, {"あ"}, "あ\n"}}};
    writedict(t2, d2);
    // Compared as hex so that stray FF bytes would be readable in a failure.
    EXPECT_EQ(hexof(run(t2, {"-l"})), hexof(head42 + "\t1.0\n\n"));
}

} // namespace
