// --export end to end: every entry of the list once per text position, in
// list order, then the entries no record names; each object equal to the
// position display of its position; a partial list alone; the kanji
// dictionary; a front-matter text as one entry.
#include <gtest/gtest.h>

#include <set>

#include "files/lstwrite.h"
#include "support/dictfixture.h"
#include "support/jsonutil.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace {

// Page 3 is raw text that no record names; ぺーじ's record names 1.0 again
// (its kanji page); ぬけ's names page 9, which does not exist.
fixdict maindict() {
    fixdict d;
    d.pages = {
        {
            {"あ", {"あ"}, "あ\n五十音の第一\n"},
            {"あい", {"あい"}, "あい【愛】\n{DA:1}\n"},
        },
        {
            {"かぎ", {"かぎ"}, "かぎ【鍵】\n"},
            {"ぺーじ", {"かんじ"}, "ぺーじ\n", 1},
            {"ぬけ", {"ぬけ"}, "ぬけ\n", 9},
        },
    };
    d.rawpages[3] = "\rいち\rいちの二行目\r\r\r\rに\r";
    d.tables = {{1, {"FIG1"}}};
    d.media = {"multim/fractal/FIG1.fif"};
    return d;
}

std::vector<std::string> positions(const std::vector<json> &objs) {
    std::vector<std::string> v;
    for (const json &o : objs)
        if (o.contains("position")) v.push_back(o.at("position"));
    return v;
}

std::vector<json> entries(const std::vector<json> &objs) {
    std::vector<json> v;
    for (const json &o : objs)
        if (o.contains("text")) v.push_back(o);
    return v;
}

TEST(exportall, maintext) {
    tempdir t;
    fixbuilt b = writedict(t, maindict());
    const std::string d = "-d" + t.path();
    std::vector<json> objs = jsonlines(runok({d, "--export"}));

    // The list's records in order, ぺーじ's position already shown, ぬけ's
    // not found; then ぺーじ's and ぬけ's own texts and the raw page's two
    // entries, which no record names.
    EXPECT_EQ(positions(objs),
              (std::vector<std::string>{"1.0", fixposstr(b.pos[1]), "2.0", fixposstr(b.pos[3]),
                                        fixposstr(b.pos[4]), "3.1", "3.22"}));
    std::vector<std::string> heads;
    for (const json &o : entries(objs))
        heads.push_back(o.value("headword", "-"));
    EXPECT_EQ(heads, (std::vector<std::string>{u8s(u8"あ"), u8s(u8"あい"), u8s(u8"かぎ"), "-", "-",
                                               "-", "-"}));
    ASSERT_EQ(objs.size(), 8u);
    EXPECT_EQ(objs[3], json::parse(R"({"errors":[")" + u8s(u8"DAT: \\\"ぬけ\\\"が見つかりません") +
                                   R"("]})"));

    // Each entry is what the position display shows at its position.
    std::vector<std::string> args{d, "-cu"};
    for (const std::string &p : positions(objs))
        args.push_back(p);
    EXPECT_EQ(printedentries(entries(objs)), runok(args));
    EXPECT_EQ(entries(objs)[1].at("links").at(0).at("file"), t.path() + "/multim/fractal/FIG1.fif");
}

TEST(exportall, partiallist) {
    // The list of one row of the catalogue stands for itself: its records,
    // each position once (one behind the last shown, one inside an entry
    // named twice, a page's first entry after its second), and nothing of
    // the rest of the text.
    tempdir t;
    fixbuilt b = writedict(t, maindict());
    t.write("list/d200000.lst", lstbuild({{"かぎ", -1, b.pos[2].page, b.pos[2].offset},
                                          {"あい", -1, b.pos[1].page, b.pos[1].offset},
                                          {"なか", -1, 1, 3},
                                          {"あ", -1, 1, 0},
                                          {"かぎ2", -1, b.pos[2].page, b.pos[2].offset},
                                          {"なか2", -1, 1, 3},
                                          {"あい2", -1, b.pos[1].page, b.pos[1].offset}}));
    std::vector<json> objs = jsonlines(runok({"-d" + t.path(), "--export", "-i2.0"}));
    EXPECT_EQ(positions(objs),
              (std::vector<std::string>{fixposstr(b.pos[2]), fixposstr(b.pos[1]), "1.3", "1.0"}));
    // No list: its reader's message, nothing else.
    EXPECT_EQ(runok({"-d" + t.path(), "--export", "-i2.1"}),
              "{\"errors\":[\"kotomaru: LST" + u8s(u8"ファイルがありません") + "\"]}\n");
}

TEST(exportall, kanjidictionary) {
    tempdir t;
    fixkanjidict k;
    k.kanji = {
        {"哀", {"あい", "あわれ"}, 9, 31},
        {"一", {"いち", "ひと"}, 1, 1, "一\nいち・ひと\n{DD:1}\n"},
        {"幻", {"まぼろし", "げん"}, 4, 57, "", 99},
        {"愛", {"あい"}, 13, 76},
    };
    k.radstrokes = {{1, 1}, {31, 3}, {57, 3}, {76, 4}};
    k.tables[3] = {"K0001"};
    k.media = {"multim/knj/K0001.mov"};
    writekanji(t, k);
    const std::string d = "-d" + t.path();
    std::vector<json> objs = jsonlines(runok({d, "--export", "-m2"}));
    // 幻's record names page 99; its own page 3 follows the list.
    EXPECT_EQ(positions(objs), (std::vector<std::string>{"1.0", "2.0", "4.0", "3.0"}));
    ASSERT_EQ(objs.size(), 5u);
    EXPECT_TRUE(objs[2].contains("errors"));
    EXPECT_EQ(objs[0].at("headword"), u8s(u8"哀"));
    std::vector<std::string> args{d, "-cu", "-m2"};
    for (const std::string &p : positions(objs))
        args.push_back(p);
    EXPECT_EQ(printedentries(entries(objs)), runok(args));
}

TEST(exportall, frontmatter) {
    tempdir t;
    fixdict d;
    d.pages = {{{"いち", {}, "第一頁\n図{DA:1}\n"}}};
    d.rawpages[2] = "二\r\r\r\r";
    d.rawpages[3] = "三";
    d.tables = {{1, {"FIG1"}}};
    d.media = {"multim/fractal/FIG1.fif"};
    d.datname = "dh03.dat";
    d.infname = "dh03.inf";
    d.writeidx = d.writelst = false;
    writedict(t, d);
    std::vector<json> objs = jsonlines(runok({"-d" + t.path(), "--export", "-m3"}));
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0].at("headword"), u8s(u8"言丸の使い方"));
    EXPECT_EQ(objs[0].at("position"), "1.0");
    // The pages as -p prints them, with the empty line between them.
    EXPECT_EQ(objs[0].at("text"), u8s(u8"第一頁\n図〔図版〕\n\n二\n\n三"));
    EXPECT_EQ(objs[0].at("links").size(), 1u);
    // Terms have no place here.
    EXPECT_EQ(runkotomaru({"-d" + t.path(), "--export", "-m3", "ai"}).status, 1);
}

} // namespace
