// UTF-8 output (-cu) end to end: every command prints what the Shift-JIS
// output of the same command reads as after a code page 932 conversion, and
// terms and names typed in UTF-8 work as their Shift-JIS forms do.
#include <gtest/gtest.h>

#include "support/dictfixture.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace {

fixdict utf8dict() {
    fixdict d;
    d.pages = {
        {
            {"あい", {"あい"}, "あい【愛】\nいつくしむこと。{=F0B8}と{=F7E1}\n"},
            {"あいかぎ", {"あいかぎ"}, "あいかぎ【合鍵】\n図{DA:1}を見よ\n"},
        },
        {
            {"そば", {"そば"}, "そば【蕎麦】\n～ソ表十能～\n"},
            {"かな", {"かな"}, "カナ\n{=F9A1}ｱｲ\n"},
        },
    };
    d.tables[1] = {"FIG1"};
    d.media = {"multim/fractal/FIG1.fif"};
    return d;
}

} // namespace

TEST(utf8cli, outputequalsconvertedshiftjis) {
    tempdir t;
    writedict(t, utf8dict());
    const std::string d = "-d" + t.path();
    const std::vector<std::vector<std::string>> commands = {
        {},                              // usage text
        {"-v", "-x"},                    // usage with the debug lines
        {"-m"},                          // menu list
        {"-i2"},                         // part of the index list
        {d, "-zg"},                      // external-character table
        {d, "-zh"},                      // file headers
        {d, "-zd1-2"},                   // DAT page dump
        {d, "-zi1-2"},                   // INF page dump
        {d, "-v", "ai*"},                // prefix search, full display
        {d, "-v", "-l", "ai*"},          // headword list
        {d, "-v", "-x", "a*"},           // key list
        {d, "-v", "-r"},                 // suffix-index key listing
        {d, "-v", "*na"},                // suffix search
        {d, "-l"},                       // headword listing
        {d, "-w12", "soba", "kana"},     // folded text
        {d, "1.0", "2.0", "9.9", "1.x"}, // positions and their messages
        {d, "-p"},                       // whole text with link lines
        {d, "-m3", "-p"},                // a text that is missing
        {"-d/nonexistent", "ai"},        // reader messages with paths
        {d, "-gno-such-file", "ai"},     // external-character file message
        {d, "*"},                        // search-term message
    };
    for (const auto &args : commands) {
        std::vector<std::string> sj{"-cs"}, u8{"-cu"};
        sj.insert(sj.end(), args.begin(), args.end());
        u8.insert(u8.end(), args.begin(), args.end());
        runresult a = runkotomaru(sj), b = runkotomaru(u8);
        std::string label;
        for (const auto &s : args)
            label += s + " ";
        EXPECT_EQ(a.status, b.status) << label;
        EXPECT_TRUE(b.out == cp932toutf8(a.out)) << label << "\n" << b.out;
    }
}

TEST(utf8cli, parameterreport) {
    runresult r = runkotomaru({"-cu", "-d/cdrom", "-zp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("           kcode: UTF8\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind(u8s(u8"《パラメーター設定》\n"), 0), 0u) << r.out;
}

TEST(utf8cli, typedtermsfindwhatshiftjistermsfind) {
    tempdir t;
    writedict(t, utf8dict());
    const std::string d = "-d" + t.path();
    struct row {
        std::string u8term, sjterm;
    } rows[] = {
        {u8s(u8"あい"), "あい"},
        {u8s(u8"あい＊"), "あい＊"},
        {u8s(u8"*な"), "*な"},
        {u8s(u8"そば"), "soba"},
    };
    for (const auto &r : rows) {
        runresult a = runkotomaru({"-cs", d, r.sjterm}), b = runkotomaru({"-cu", d, r.u8term});
        EXPECT_FALSE(a.out.empty()) << r.sjterm;
        EXPECT_TRUE(b.out == cp932toutf8(a.out)) << r.u8term << "\n" << b.out;
    }
    // A character without a Shift-JIS form makes the term malformed.
    runresult bad = runkotomaru({"-cu", d, u8s(u8"caf\u00e9")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out.rfind(u8s(u8"kotomaru: 検索文字列に誤りがあります\n\n"), 0), 0u) << bad.out;
}

TEST(utf8cli, namestypedinutf8printastyped) {
    tempdir t;
    const std::string dir = t.path() + u8s(u8"/辞書");
    runresult r = runkotomaru({"-cu", "-d" + dir, "ai"});
    EXPECT_EQ(r.out, u8s(u8"kotomaru: インデックスファイルがありません\n"));
    writedict(t, utf8dict(), u8s(u8"辞書"));
    std::string gfile = t.path() + u8s(u8"/外字.txt");
    r = runkotomaru({"-cu", "-d" + dir, "-g" + gfile, "-l", "ai"});
    EXPECT_EQ(
        r.out.rfind(u8s(u8"kotomaru: 外字ファイル ") + gfile + u8s(u8" がオープンできません\n"), 0),
        0u)
        << r.out;
    r = runkotomaru({"-cu", "-d" + dir, "aikagi"});
    EXPECT_NE(r.out.find(u8s(u8"〔図版〕: ") + dir + "/multim/fractal/FIG1.fif\n"),
              std::string::npos)
        << r.out;
}

TEST(utf8cli, kanjisearchtermsinutf8) {
    tempdir t;
    fixkanjidict k;
    k.kanji = {
        {"湖", {"こ", "みずうみ"}, 12, 108},
        {"港", {"こう", "みなと"}, 12, 108},
        {"森", {"しん", "もり"}, 12, 96},
    };
    k.radstrokes = {{108, 3}, {96, 4}};
    writekanji(t, k);
    const std::string d = "-d" + t.path();
    struct row {
        std::string u8term, sjterm;
    } rows[] = {
        {u8s(u8"/12/さんずい"), "/12/sanzui"}, // a radical name is converted too
        {u8s(u8"みなと"), "minato"},
        {u8s(u8"湖"), "湖"},
        {u8s(u8"こ*/12"), "ko*/12"},
    };
    for (const auto &r : rows) {
        runresult a = runkotomaru({"-cs", "-m2", "-v", d, r.sjterm});
        runresult b = runkotomaru({"-cu", "-m2", "-v", d, r.u8term});
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.status, 0);
        EXPECT_EQ(a.out.find("\n0件の結果"), std::string::npos) << r.sjterm; // found something
        EXPECT_TRUE(b.out == cp932toutf8(a.out)) << r.u8term << "\n"
                                                 << b.out << "\n---\n"
                                                 << cp932toutf8(a.out);
    }
    runresult bad = runkotomaru({"-cu", "-m2", d, u8s(u8"/12/\u00e9")});
    EXPECT_EQ(bad.status, 1);
}

TEST(utf8cli, externalcharacterfileinutf8) {
    // Under -cu a UTF-8 -g file's texts print as written, characters outside
    // code page 932 included; folding and -zg show them the same way.
    tempdir t;
    writedict(t, utf8dict());
    const std::string d = "-d" + t.path();
    const std::string sub = u8s(u8"\u01D8\U0001F600");
    const std::string g = t.write("gaiji.txt", u8s(u8"\uFEFF; mine\r\nf0b8\t") + sub + "\r\n");
    runresult r = runkotomaru({"-cu", d, "-g", g, "ai"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, u8s(u8"あい【愛】\nいつくしむこと。") + sub + u8s(u8"と[a¨]\n\n"));
    r = runkotomaru({"-cu", d, "-g", g, "-w4", "ai"});
    EXPECT_NE(r.out.find(u8s(u8"と。\n") + sub + u8s(u8"\nと\n[a¨]\n")), std::string::npos)
        << r.out;
    r = runkotomaru({"-cu", d, "-g", g, "-zg"});
    EXPECT_NE(r.out.find("\nf0b8\t" + sub + "\n"), std::string::npos) << r.out;
    // The same file under Shift-JIS output: its old rule, line 1 is bad.
    r = runkotomaru({"-cs", d, "-g", g, "ai"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "kotomaru: 外字ファイル " + g + " の1行めにエラーがあります\n");
}
