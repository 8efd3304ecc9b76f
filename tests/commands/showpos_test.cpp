// Position display and the full-text print end to end: page.offset terms,
// the -m2 form, -x/-l, and -p over every page with its references.
#include <gtest/gtest.h>

#include "base/byteorder.h"
#include "files/datwrite.h"
#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {

// Pages 1 to 11 are filler; page 12 holds two entries, the second with a
// figure.
fixdict posdict(const std::string &datname = "dh01.dat", const std::string &infname = "dh01.inf") {
    fixdict d;
    for (int p = 1; p <= 11; p++)
        d.pages.push_back({{"x", {}, "頁" + std::to_string(p) + "\n"}});
    d.pages.push_back({{"a", {}, "abcdeFGH\n二行目\n"}, {"b", {}, "次{DA:1}\n"}});
    d.tables = {{1, {"FIG1"}}};
    d.media = {"multim/fractal/FIG1.fif"};
    d.datname = datname;
    d.infname = infname;
    d.writeidx = d.writelst = false;
    return d;
}

std::string run(const tempdir &t, std::vector<std::string> args) {
    args.insert(args.begin(), "-d" + t.path());
    return runok(args);
}

TEST(showpos, terms) {
    tempdir t;
    fixbuilt b = writedict(t, posdict());
    const std::string first = "abcdeFGH\n二行目\n\n";
    const std::string second = fixposstr(b.pos[12]);
    const std::string pagelen = std::to_string(b.pos[12].offset + b.texts[12].size() + 1);
    const std::string fmt = "kotomaru: ページ.オフセット指定が正しくありません\n";
    auto notfound = [](const std::string &term) {
        return "DAT: \"" + term + "\"が見つかりません\n";
    };
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"start of page", {"12.0"}, first},
        {"no full stop", {"12"}, fmt},
        {"no offset", {"12.x"}, fmt},
        {"trailing characters ignored", {"12.5abc"}, "FGH\n二行目\n\n"},
        {"offset = page length, the next term still shown",
         {"12." + pagelen, "12.0"},
         notfound("12." + pagelen) + first},
        {"negative offset", {"12.-1"}, notfound("12.-1")},
        {"page above the last", {"13.0"}, notfound("13.0")},
        {"page 0", {"0.0"}, notfound("0.0")},
        {"with a figure",
         {second},
         "次〔図版〕\n\n〔図版〕: " + t.path() + "/multim/fractal/FIG1.fif\n\n"},
        {"-v", {"-v", "12.0"}, "《データ=言丸本文, 処理=ページ表示, 位置=12.0》\n\n" + first},
        {"-x prints nothing", {"-x", "12.0", "12"}, ""},
        {"-r prints nothing", {"-r", "12.0"}, ""},
        {"-l prints nothing", {"-l", "12.0"}, ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(run(t, r.args), r.want) << r.name;
}

TEST(showpos, kanjimenuandmissingtext) {
    tempdir t;
    writedict(t, posdict("dh02.dat", "dh02.inf"));
    // The form the headword listings print for a kanji-dictionary record.
    EXPECT_EQ(run(t, {"-m2", "3.0"}), "頁3\n\n");
    EXPECT_EQ(run(t, {"3.0", "4.0"}),
              "kotomaru: DATファイルがありません\nkotomaru: DATファイルがありません\n");
}

fixdict threepages() {
    fixdict d;
    d.pages = {{{"いち", {}, "第一頁\n図{DA:1}\n"}}};
    d.rawpages[2] = "二\r\r\r\r"; // trailing empty lines shrink to one line end
    d.rawpages[3] = "三";         // no line end at all
    d.tables = {{1, {"FIG1"}}};
    d.media = {"multim/fractal/FIG1.fif"};
    d.writeidx = d.writelst = false;
    return d;
}

TEST(showall, everypage) {
    tempdir t;
    writedict(t, threepages());
    const std::string all = "第一頁\n図〔図版〕\n\n〔図版〕: " + t.path() +
                            "/multim/fractal/FIG1.fif\n\n" + "二\n\n" + "三\n";
    EXPECT_EQ(run(t, {"-p"}), all);
    EXPECT_EQ(run(t, {"-v", "-p"}), "《データ=言丸本文, 処理=本文データ表示》\n\n" + all);

    // Any menu row: -m4 prints the explanatory notes' text.
    tempdir t4;
    fixdict d = threepages();
    d.datname = "dh04.dat";
    d.infname = "dh04.inf";
    writedict(t4, d);
    EXPECT_EQ(run(t4, {"-m4", "-v", "-p"}),
              "《データ=凡例, 処理=本文データ表示》\n\n第一頁\n図〔図版〕\n\n〔図版〕: " +
                  t4.path() + "/multim/fractal/FIG1.fif\n\n二\n\n三\n");
    EXPECT_EQ(run(t4, {"-p"}), "kotomaru: DATファイルがありません\n");
}

TEST(showall, unloadablepage) {
    // Page 2's directory entry claims 32001 bytes: page 1 is printed, then
    // the print ends, saying where.
    tempdir t;
    fixdict d = threepages();
    d.tables.clear();
    writedict(t, d);
    std::string dat = datbuild({"一\r", "二\r", "三\r"});
    put32le(dat.data() + 4 + 8 + 4, 32001);
    t.write("data/dh01.dat", dat);
    EXPECT_EQ(run(t, {"-p"}), "一\n\nDAT: \"2.0\"が見つかりません\n");
}

} // namespace
