// Radical list (-b) end to end: the labels of dl330.sls numbered by their
// place in the file, the -v headings and count, an empty file, labels that
// fill their field, a short item and a missing file.
#include <gtest/gtest.h>

#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace {

struct radicals {
    tempdir t;
    explicit radicals(const fixkanjidict &d) { writekanji(t, d); }
    radicals(const fixkanjidict &, const fixfiles &files) { writefiles(t, files); }
    std::string run(const std::vector<std::string> &args) const {
        std::vector<std::string> a{"-d" + t.path(), "-b"};
        a.insert(a.end(), args.begin(), args.end());
        runresult r = runkotomaru(a);
        EXPECT_EQ(r.status, wantstatus(r.out)) << hexof(r.out);
        return r.out;
    }
};

fixkanjidict labelled(std::vector<std::string> labels, uint32_t labelsize = 16) {
    fixkanjidict d;
    d.radicallabels = std::move(labels);
    d.labelsize = labelsize;
    return d;
}

const std::string heading = "《データ=漢字「言丸」, インデックス=部首リスト, 処理=部首一覧》\n\n";

TEST(bushulist, lines) {
    radicals r(labelled({"一", "丿", "丶"}));
    EXPECT_EQ(r.run({}), "一\t.1\n丿\t.2\n丶\t.3\n\n");
    // The column heading is as wide as the label field.
    EXPECT_EQ(r.run({"-v"}), heading + "見出し" + std::string(10, ' ') + "\t部首番号\n" +
                                 "一\t.1\n丿\t.2\n丶\t.3\n\n" + countline(3));
    // Any menu: the list comes from its own file.
    EXPECT_EQ(r.run({"-m2"}), "一\t.1\n丿\t.2\n丶\t.3\n\n");
}

TEST(bushulist, wholelist) {
    // Every number from 1 to 285, those without a row in the kanji search's
    // table included: the number is the item's place in the file.
    radicals r{fixkanjidict{}};
    const std::string out = r.run({});
    size_t lines = 0;
    for (char c : out)
        lines += c == '\n';
    EXPECT_EQ(lines, 286u);
    EXPECT_EQ(out.rfind("いち\t.1\nぼう\t.2\n", 0), 0u);
    EXPECT_NE(out.find("\n－\t.67\n－\t.68\n"), std::string::npos);
    EXPECT_NE(out.find("\nさんずい\t.108\n"), std::string::npos);
    const std::string last = "\nやく\t.285\n\n";
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    const std::string v = r.run({"-v"});
    EXPECT_EQ(v.substr(v.size() - countline(285).size()), countline(285));
}

TEST(bushulist, emptyfile) {
    // The element-number table begins at byte 32: no items.
    radicals r(labelled({}));
    EXPECT_EQ(r.run({}), "\n");
    EXPECT_EQ(r.run({"-v"}),
              heading + "見出し" + std::string(10, ' ') + "\t部首番号\n" + "\n" + countline(0));
}

TEST(bushulist, fulllabels) {
    // A label that fills its field has no NUL: the field is printed whole and
    // nothing of the data behind it.
    fixkanjidict d = labelled({"ABCD", "AB", "亜唖"}, 4);
    d.auxsize = 4;
    d.aux = "EFGH";
    radicals r(d);
    EXPECT_EQ(r.run({}), "ABCD\t.1\nAB\t.2\n亜唖\t.3\n\n");
    // A heading wider than the field is not cut.
    EXPECT_EQ(r.run({"-v"}),
              heading + "見出し\t部首番号\n" + "ABCD\t.1\nAB\t.2\n亜唖\t.3\n\n" + countline(3));
}

TEST(bushulist, shortitem) {
    // The third item ends early: the file is damaged (said at open), and the
    // list ends with the second; the empty line and the count follow as usual.
    const fixkanjidict d = labelled({"一", "二", "三"});
    fixfiles files = kanjifiles(d);
    std::string &sls = files["list/dl330.sls"];
    sls.resize(32 + 2 * 32 + 10);
    radicals r(d, files);
    EXPECT_EQ(r.run({"-v"}), "kotomaru: SLSファイルヘッダーが読めません\n" + heading + "見出し" +
                                 std::string(10, ' ') + "\t部首番号\n" + "一\t.1\n二\t.2\n\n" +
                                 countline(2));
}

TEST(bushulist, missingfile) {
    const fixkanjidict d = labelled({"一"});
    fixfiles files = kanjifiles(d);
    files.erase("list/dl330.sls");
    radicals r(d, files);
    EXPECT_EQ(r.run({"-v"}), "kotomaru: SLSファイルがありません\n");
    files["list/dl330.sls"] = "short";
    radicals s(d, files);
    EXPECT_EQ(s.run({}), "kotomaru: SLSファイルヘッダーが読めません\n");
}

} // namespace
