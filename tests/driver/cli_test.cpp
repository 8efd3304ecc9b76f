// The program as a whole: usage text, lists, exit statuses, messages and the
// -zp / -zg reports, byte for byte in Shift-JIS, EUC and JIS.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/dictfixture.h"
#include "support/testutil.h"
#include "text/gaiji.h"

namespace {
const std::string usagehead =
    "霧笛館言丸CD-ROM検索ユーティリティー Ver.1.0 (1998/07/20)\n"
    "    Copyright (C) 1998 the kotomaru developers\n"
    "\n"
    "使用法: kotomaru -d<辞書パス>[,<辞書パス>...] [-g<外字ファイル>]\n"
    "\t\t[-m<種別>] [-i<種別>] [-x] [-r] [-l] [-p] [-b] [-v]\n"
    "\t\t[-w<桁数>] [-f<ステップ>] [検索指定 ...]\n"
    "オプション:\n"
    "    -d: 辞書検索パスを指定する\n"
    "    -g: 外字ファイル名を指定する\n"
    "    -m<種別>: メニューを指定する (kotomaru -mで一覧を表示)\n"
    "    -i<種別>: 本文検索インデックスを指定する (kotomaru -iで一覧を表示)\n"
    "    -x/-r: 前方/後方検索キー一覧の表示 (-iと組み合わせて使う)\n"
    "    -l: 見出し一覧の表示 (-iと組み合わせて使う)\n"
    "    -p: 本文データ全体の表示 (-mと組み合わせて使う)\n"
    "    -b: 部首一覧の表示\n"
    "    -v: 詳細表示\n"
    "    -w<桁数>: 出力行幅 (0:改行なし(標準))\n"
    "    -f[<ステップ>]: 後方一致インデックスファイルを作成する\n";
const std::string usagedebug = "    -z: デバッグ情報\n"
                               "        -zp: 内部パラメーター設定を表示する\n"
                               "        -zg: 外字データをダンプする\n"
                               "        -zh: 各ファイルヘッダーを表示する\n"
                               "        -zd<開始>[-<終了>]: DATファイルの指定ページをダンプする\n"
                               "        -zi<開始>[-<終了>]: INFファイルの指定ページをダンプする\n";
const std::string usagetail =
    "検索指定:\n"
    "    <文字列>: 完全一致, <文字列>*: 前方一致, *<文字列>: 後方一致\n"
    "    <ページ>.<オフセット>: 見出し一覧の出力結果から表示\n"
    "    (<音訓>|<漢字>)/<総画数>/(<部首画数>|<部首名>|.<部首番号>): 漢字検索(-m2)\n";
const std::string usageplain = usagehead + usagetail;
const std::string usagefull = usagehead + usagedebug + usagetail;
// What --help adds after the usage text: the options that it leaves out,
// every long option among them.
const std::string helptail =
    "その他のオプション:\n"
    "    -c<コード>: 出力と検索指定の漢字コードを指定する (e:EUC s:Shift-JIS u:UTF-8 j:JIS)\n"
    "    --json: 結果をJSON Lines (UTF-8) で出力する\n"
    "    --export[=<形式>]: 本文全体をJSON Linesで出力する (-mと組み合わせて使う)。形式 (yomitan, "
    "stardict, dictd) を付けると--outputにその形式で書き出す\n"
    "    --output=<パス>: --export=<形式>の書き出し先 "
    "(yomitanはファイル、stardictとdictdはディレクトリ)"
    "\n"
    "    --common-first: 同じ読みの語のうち常用語を先に示す\n"
    "    --deinflect: 活用した語をその基本形でも検索する (ローマ字の長音と大文字も補う)\n"
    "    --scan: 検索指定を文として読み、文中の語を検索する\n"
    "    --build-spelling: 表記インデックスファイルを作成する\n"
    "    --build-fulltext: 全文インデックスファイルを作成する\n"
    "    --text: 検索語で本文を全文検索する (-m2で漢字「言丸」)\n"
    "    --help: この使用法を表示する\n"
    "    --version: バージョンを表示する\n";

const std::string nopath = "kotomaru: 辞書検索パスが設定されていません\n";

const std::string menulist = "《メニュー一覧》\n"
                             "  -m1     言丸本文\n"
                             "  -m2     漢字「言丸」\n"
                             "  -m3     言丸の使い方\n"
                             "  -m4     凡例\n"
                             "  -m5     序\n"
                             "  -m6     奥付\n"
                             "\n";

const char *const idxrows[38] = {
    "  -i1     まるごと\n",
    "  -i2.0   小百科/文学\n",
    "  -i2.1   小百科/日本史\n",
    "  -i2.2   小百科/世界史\n",
    "  -i2.3   小百科/哲学\n",
    "  -i2.4   小百科/宗教\n",
    "  -i2.5   小百科/社会\n",
    "  -i2.6   小百科/音楽\n",
    "  -i2.7   小百科/美術\n",
    "  -i2.8   小百科/演劇・映画\n",
    "  -i2.9   小百科/物理・科学\n",
    "  -i2.10  小百科/生物\n",
    "  -i2.11  小百科/地学\n",
    "  -i2.12  小百科/医学\n",
    "  -i2.13  小百科/地理\n",
    "  -i2.14  小百科/生活\n",
    "  -i4.0   歳時記/新年\n",
    "  -i4.1   歳時記/春\n",
    "  -i4.2   歳時記/夏\n",
    "  -i4.3   歳時記/秋\n",
    "  -i4.4   歳時記/冬\n",
    "  -i4.5   歳時記/全季節\n",
    "  -i5.0   ことわざ/一覧\n",
    "  -i5.1   ことわざ/キーワード\n",
    "  -i6.0   四字熟語/読み\n",
    "  -i6.1   四字熟語/順不同\n",
    "  -i6.2   四字熟語/一字目\n",
    "  -i6.3   四字熟語/二字目\n",
    "  -i6.4   四字熟語/三字目\n",
    "  -i6.5   四字熟語/四字目\n",
    "  -i7     カタカナ\n",
    "  -i8     ABC\n",
    "  -i9.0   マルチメディア/静止画\n",
    "  -i9.1   マルチメディア/動画\n",
    "  -i9.2   マルチメディア/音声\n",
    "  -i9.3   マルチメディア/書き順\n",
    "  -i9.4   マルチメディア/色\n",
    "  -i9.5   マルチメディア/一覧\n",
};

std::string idxlist(int first, int last) {
    std::string s = "《検索インデックス一覧》\n";
    for (int i = first; i <= last; i++)
        s += idxrows[i];
    return s + "\n";
}

// The host's byte order as the -zp report names it, found here apart from
// the program's own start-up test.
const char *hostbigendian() {
    const uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1 ? "FALSE" : "TRUE";
}

// The -zp report with the default settings but for the lines given.
std::string params(const std::map<std::string, std::string> &lines,
                   const std::string &dicpath = "         dicpath: [/cdrom]\n") {
    static const char *const names[] = {
        "bigendian", "kcode",     "verbose",   "debug",    "width",     "datno",
        "idxno",     "startpage", "endpage",   "mkrevidx", "mkrevstep", "idxonly",
        "revidx",    "listonly",  "bushuonly", "printall", "gaijifile"};
    static const char *const defaults[] = {
        hostbigendian(), "SJIS", "FALSE", "p",     "0",     "0",     "0",     "0",       "0",
        "FALSE",         "0",    "FALSE", "FALSE", "FALSE", "FALSE", "FALSE", "[(null)]"};
    std::string s;
    for (int i = 0; i < 17; i++) {
        auto it = lines.find(names[i]);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%16s: ", names[i]);
        s += buf + (it != lines.end() ? it->second : defaults[i]) + "\n";
    }
    return s + dicpath + "\n";
}

const std::string paramhead = "《パラメーター設定》\n";

runresult run(const std::vector<std::string> &args, const std::string &env = "") {
    if (env.empty()) return runkotomaru(args);
    return runkotomaru(args, {{"KOTOMARU", env}});
}
} // namespace

TEST(cli, usagetext) {
    struct row {
        std::vector<std::string> args;
        std::string env;
        std::string out;
    } rows[] = {
        {{}, "", usageplain},
        {{}, "-v", usagefull},           // the environment counts for the debug lines
        {{}, "-d/cdrom -zp", usagefull}, // no arguments: usage whatever KOTOMARU holds
        {{"-d/cdrom"}, "", usageplain},  // options only, nothing to do
        {{"-d/cdrom", "-v"}, "", usagefull},
        {{"-v", "-w"}, "", usagefull}, // options before the bad one count
        {{"-w", "-v"}, "", usageplain},
        {{"-c", "-d/x"}, "", usageplain},
        {{"-cx", "-d/x"}, "", usageplain},
        {{"-wx", "-d/x"}, "", usageplain},
        {{"-zd20-10", "-d/x"}, "", usageplain},
        {{"-zd", "-d/x"}, "", usageplain},
        {{"-q", "-v"}, "", usageplain},
        {{"-d/x", "-z"}, "", usagefull},
        {{"-d/x", "-zq"}, "", usagefull},
        {{"-d/x", "-Zq", "term"}, "", usagefull},
        {{"-d/x", "-m3", "term"}, "", usageplain},
        {{"-d/x", "-m6", "123.4"}, "", usageplain},
        {{"-d/x", "-p", "term"}, "", usageplain},
        {{"-d/x", "-b", "term"}, "", usageplain},
        {{"-d/x", "-f", "term"}, "", usageplain},
        {{"-d/x", "-v", "-f2", "term"}, "", usagefull},
        // An unknown letter in KOTOMARU is named as a bad value is.
        {{"-d/x"}, "-q", "kotomaru: 環境変数 KOTOMARU にエラーがあります(-q)\n" + usageplain},
    };
    for (const auto &r : rows) {
        std::string shown = "KOTOMARU=" + r.env;
        for (const auto &a : r.args)
            shown += " " + a;
        runresult res = run(r.args, r.env);
        EXPECT_EQ(res.status, 1) << shown;
        EXPECT_EQ(res.out, r.out) << shown;
    }
}

TEST(cli, usagecodes) {
    // The usage text comes out in the code chosen before it.
    for (char code : {'s', 'e', 'j'}) {
        std::string opt = std::string("-c") + code;
        runresult r = run({}, opt + " -v");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(hexof(r.out), hexof(sjisto(usagefull, code))) << opt;
        r = run({opt, "-d/x"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, sjisto(usageplain, code)) << opt;
    }
    runresult r = run({}, "-cj@J");
    EXPECT_EQ(r.out, sjisto(usageplain, 'j', '@', 'J'));
}

TEST(cli, lists) {
    struct row {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{"-m"}, menulist},
        {{"-m7", "-d/x"}, menulist},
        {{"-d/x", "-m1.0", "term"}, menulist},
        {{"-i"}, idxlist(0, 37)},
        {{"-i3"}, idxlist(0, 37)},
        {{"-i2"}, idxlist(1, 15)},
        {{"-i2."}, idxlist(1, 15)},
        {{"-i2.1x"}, idxlist(0, 37)},
        {{"-i6"}, idxlist(24, 29)},
        {{"-i9.", "-v"}, idxlist(32, 37)},
    };
    for (const auto &r : rows) {
        runresult res = run(r.args);
        EXPECT_EQ(res.status, 1) << r.args[0];
        EXPECT_EQ(res.out, r.out) << r.args[0];
    }
    // Lists are written in the code chosen before them.
    runresult res = run({"-ce", "-i2"});
    EXPECT_EQ(res.out, sjisto(idxlist(1, 15), 'e'));
    res = run({"-cj", "-m"});
    EXPECT_EQ(res.out, sjisto(menulist, 'j'));
}

TEST(cli, statusesandmessages) {
    runresult r = run({"-v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, nopath);
    r = run({"-cj", "-zp", "term"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hexof(r.out), hexof(sjisto(nopath, 'j')));
    r = run({"-ce", "-v"});
    EXPECT_EQ(r.out, sjisto(nopath, 'e'));

    r = run({"-d/x", "-zp"}, "-v bad -x");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "kotomaru: 環境変数 KOTOMARU にエラーがあります(bad)\n" + usagefull);
    r = run({"-d/x", "-zp"}, "-ce  -w");
    EXPECT_EQ(r.out,
              sjisto("kotomaru: 環境変数 KOTOMARU にエラーがあります(-w)\n" + usageplain, 'e'));
    // An environment error comes before the check for arguments.
    r = run({}, "-cx");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "kotomaru: 環境変数 KOTOMARU にエラーがあります(-cx)\n" + usageplain);
    // A word that is no option at all is named the same way.
    for (const char *word : {"-y", "-q", "-", "--", "--nosuch"}) {
        r = run({"-d/x", "-zp"}, std::string("-x ") + word);
        EXPECT_EQ(r.status, 1) << word;
        EXPECT_EQ(r.out, "kotomaru: 環境変数 KOTOMARU にエラーがあります(" + std::string(word) +
                             ")\n" + usageplain)
            << word;
    }

    // -d made only of separators: a list with no directory, no message.
    r = run({"-d;", "-zp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, paramhead + params({}, ""));

    // Huge arguments: printed whole, no crash.
    std::string longdir(10000, 'd');
    r = run({"-d" + longdir, "-zp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, paramhead + params({}, "         dicpath: [" + longdir + "]\n"));
    std::string longarg = "-z" + std::string(10000, '9');
    r = run({longarg, "-d/x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usagefull);
    r = run({"-d/x", std::string(10000, 't')});
    EXPECT_EQ(r.status, 2); // no index file there
    std::string longname = "/nonexistent/" + std::string(10000, 'g');
    r = run({"-d/x", "-g" + longname, "-zp"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "kotomaru: 外字ファイル " + longname + " がオープンできません\n");

    // With UTF-8 output, names typed in UTF-8 are shown as typed.
    r = run({"-d/x"}, u8s(u8"-cu 辞書"));
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              u8s(u8"kotomaru: 環境変数 KOTOMARU にエラーがあります(辞書)\n"));
    r = run({"-cu", "-d/x", u8s(u8"-g/no/外字.txt"), "-zp"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              u8s(u8"kotomaru: 外字ファイル /no/外字.txt がオープンできません\n"));
}

TEST(cli, paramreport) {
    struct row {
        std::vector<std::string> args;
        std::string env;
        std::map<std::string, std::string> lines;
        std::string dicpath = "         dicpath: [/cdrom]\n";
    } rows[] = {
        {{"-d/cdrom", "-zp"}, "", {}},
        {{"-d/cdrom", "-zp", "ignored", "-terms"}, "", {}},
        {{"-d/cdrom", "-cj", "-zp"}, "", {{"kcode", "JISBB"}}},
        {{"-d/cdrom", "-cj@J", "-zp"}, "", {{"kcode", "JIS@J"}}},
        {{"-d/cdrom", "-cj@J", "-cjB", "-zp"}, "", {{"kcode", "JIS@J"}}},
        {{"-d/cdrom", "-ce", "-zp"}, "", {{"kcode", "EUC"}}},
        {{"-d/cdrom", "-cu", "-zp"}, "", {{"kcode", "UTF8"}}},
        {{"-d/cdrom", "-vx", "-zp"}, "", {{"verbose", "TRUE"}}},
        {{"-d/cdrom", "-r", "-zp"},
         "",
         {{"idxonly", "TRUE"}, {"revidx", "TRUE"}, {"listonly", "TRUE"}}},
        {{"-d/cdrom", "-r", "-x", "-zp"}, "", {{"idxonly", "TRUE"}, {"listonly", "TRUE"}}},
        {{"-d/cdrom", "-x", "-zp"}, "", {{"idxonly", "TRUE"}}},
        {{"-d/cdrom", "-w0", "-w72", "-zp"}, "", {{"width", "72"}}},
        {{"-d/cdrom", "-f", "-zp"}, "", {{"mkrevidx", "TRUE"}}},
        {{"-d/cdrom", "-f2", "-zp"}, "", {{"mkrevidx", "TRUE"}, {"mkrevstep", "2"}}},
        {{"-d/cdrom", "-fx", "-zp"}, "", {{"mkrevidx", "TRUE"}}},
        {{"-d/cdrom", "-zi5", "-zp"}, "", {{"startpage", "5"}, {"endpage", "5"}}},
        {{"-d/cdrom", "-zd10-20", "-ZP"}, "", {{"startpage", "10"}, {"endpage", "20"}}},
        {{"-d/cdrom", "-m2", "-i2.1", "-zp"}, "", {{"datno", "1"}, {"idxno", "2"}}},
        {{"-d/cdrom", "-i9.5", "-m6", "-zp"}, "", {{"datno", "5"}, {"idxno", "37"}}},
        {{"-d/cdrom", "-b", "-p", "-l", "-zp"},
         "",
         {{"bushuonly", "TRUE"}, {"printall", "TRUE"}, {"listonly", "TRUE"}}},
        {{"-d/cdrom", "-g/nonexistent/g.txt", "-zp"}, "", {{"gaijifile", "[/nonexistent/g.txt]"}}},
        {{"-d/other", "-zp"}, "-d/cdrom -v", {{"verbose", "TRUE"}}, "         dicpath: [/other]\n"},
        {{"-dA:\\,B:\\dict/;/c", "-zp"},
         "",
         {},
         "         dicpath: [A:]\n                  [B:\\dict]\n                  [/c]\n"},
        {{"-d/a", "-d/b", "-zp"}, "", {}, "         dicpath: [/b]\n"},
        {{"-zp"}, "-d/cdrom -w10", {{"width", "10"}}},
        {{"-zp", "-d/cdrom"}, "", {}},
    };
    for (const auto &r : rows) {
        std::string shown = "KOTOMARU=" + r.env;
        for (const auto &a : r.args)
            shown += " " + a;
        runresult res = run(r.args, r.env);
        // A missing -g file is reported before the report, and fails the run.
        EXPECT_EQ(res.status, r.lines.count("gaijifile") ? 2 : 0) << shown;
        std::string pre = r.lines.count("gaijifile")
                              ? "kotomaru: 外字ファイル /nonexistent/g.txt がオープンできません\n"
                              : "";
        // The heading comes out in the chosen code, the rest as it stands.
        char code = 's';
        for (const auto &arg : r.args)
            if (arg.starts_with("-c")) code = arg[2];
        std::string kc = r.lines.count("kcode") ? r.lines.at("kcode") : "";
        std::string head = code == 'u'   ? u8s(u8"《パラメーター設定》\n")
                           : code == 'j' ? sjisto(paramhead, code, kc[3], kc[4])
                                         : sjisto(paramhead, code);
        EXPECT_EQ(res.out, pre + head + params(r.lines, r.dicpath)) << shown;
    }
    // The heading is converted, the rest (a name typed in that code) is
    // written as it stands.
    for (char code : {'e', 'j'}) {
        std::string opt = std::string("-c") + code;
        const std::string typed = sjisto("/辞書", code);
        runresult res = run({opt, "-d" + typed, "-zp"});
        EXPECT_EQ(hexof(res.out),
                  hexof(sjisto(paramhead, code) + params({{"kcode", code == 'e' ? "EUC" : "JISBB"}},
                                                         "         dicpath: [" + typed + "]\n")))
            << opt;
    }
}

TEST(cli, gaijidump) {
    std::string table = "《外字表》\n";
    for (const char *e : builtingaiji)
        table += std::string(e) + "\n";
    table += "\n";
    for (char code : {'s', 'e', 'j'}) {
        std::string opt = std::string("-c") + code;
        runresult r = run({"-d/x", opt, "-zg"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(hexof(r.out), hexof(sjisto(table, code))) << opt;
    }

    // A file's entries replace and extend the built-in ones; bad lines are
    // reported with their numbers and the rest still counts.
    tempdir t;
    std::string file = t.write("my gaiji.txt", "f0b8\tkilogram\n"
                                               "f8a9\tn~\tcomment\n"
                                               "f0b9\t\n"
                                               "e0a1\tx\n"
                                               "f5f5 新しい\n");
    runresult r = run({"-d/x", "-zg", "-g" + file});
    EXPECT_EQ(r.status, 2);
    std::string want = "kotomaru: 外字ファイル " + file + " の4行めにエラーがあります\n";
    want += table;
    auto put = [&](const std::string &from, const std::string &to) {
        size_t p = want.find(from);
        ASSERT_NE(p, std::string::npos) << from;
        want.replace(p, from.size(), to);
    };
    put("f0b8\tkg\n", "f0b8\tkilogram\n");
    put("f0b9\tcc\n", "f0b9\t\n");
    put("f8a9\t[n～]\n", "f8a9\tn~\n");
    put("f4bd\tg\n", "f4bd\tg\nf5f5\t新しい\n");
    EXPECT_EQ(r.out, want);

    r = run({"-d/x", "-zg", "-g/nonexistent/none.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "kotomaru: 外字ファイル /nonexistent/none.txt がオープンできません\n" + table);
}

TEST(cli, suffixbuild) {
    // Nothing to open: the index reader's message and status 1.
    tempdir t;
    runresult r = runkotomaru({"-d" + t.path(), "-f"}, {}, t.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("kotomaru: "), std::string::npos) << r.out;
}

TEST(cli, termdispatch) {
    // Terms are taken left to right, each with every reader closed: a digit
    // first is a text position, anything else (a '-' included) a reading.
    tempdir t;
    runresult r = run({"-d" + t.path(), "123.456", "abc", "-abc", "\x82\xa0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "kotomaru: DATファイルがありません\n"
                     "kotomaru: インデックスファイルがありません\n"
                     "kotomaru: インデックスファイルがありません\n"
                     "kotomaru: インデックスファイルがありません\n");
    // -d; searches no directory at all.
    r = run({"-d;", "abc"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "kotomaru: インデックスファイルがありません\n");
    // The kanji dictionary's own index is looked for, not the row's.
    r = run({"-d;", "-m2", "12.0"});
    EXPECT_EQ(r.out, "kotomaru: DATファイルがありません\n");
}

TEST(cli, splitdirectories) {
    // Each file is taken from the first directory that has it.
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "あい【愛】\nいつくしむこと\n"}}};
    tempdir texts, indexes;
    fixdict textonly = d, indexonly = d;
    textonly.writeidx = textonly.writelst = false;
    indexonly.writedat = indexonly.writeinf = false;
    writedict(texts, textonly);
    writedict(indexes, indexonly);
    for (const std::string &dirs :
         {texts.path() + "," + indexes.path(), indexes.path() + ";" + texts.path() + "/"}) {
        runresult r = run({"-d" + dirs, "あい", "1.0"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "あい【愛】\nいつくしむこと\n\nあい【愛】\nいつくしむこと\n\n") << dirs;
    }
}

// A dictionary directory however the user spells it: a name beyond ASCII,
// typed in the code of the run (the file system holds it as the system
// holds names: Windows in Unicode, whatever the code it was typed in), and
// on Windows a drive letter with either separator.
TEST(cli, dictionarypathspellings) {
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "あい【愛】\nいつくしむこと\n"}}};
    // 表 ends in the byte of '\\' in Shift-JIS, which is no separator there.
    const std::string entry = "あい【愛】\nいつくしむこと\n\n", name = "言丸の表";
    for (char code : {'s', 'e', 'u'}) {
        tempdir t;
        const std::string typed = code == 'u' ? cp932toutf8(name) : sjisto(name, code);
        writedict(t, d, windowsbin() ? cp932toutf8(name) : typed);
        for (const std::string &dir : {t.path() + "/" + typed, t.path() + "/" + typed + "/"}) {
            runresult r = runkotomaru({std::string("-c") + code, "-d" + dir, "ai"});
            EXPECT_EQ(r.status, 0) << code << " " << dir;
            EXPECT_EQ(hexof(r.out), hexof(code == 'u' ? cp932toutf8(entry) : sjisto(entry, code)))
                << code << " " << dir;
        }
    }
    if (!windowsbin()) return;
    // Under wine the drive Z: is the root of the host's file system.
    tempdir t;
    writedict(t, d);
    std::string back = "Z:" + t.path();
    for (char &c : back)
        if (c == '/') c = '\\';
    for (const std::string &dir :
         {back, back + "\\", "z:" + t.path() + "/", "Z:" + t.path() + "\\", "Q:\\nosuch;" + back}) {
        runresult r = runkotomaru({"-d" + dir, "ai"});
        EXPECT_EQ(r.status, 0) << dir;
        EXPECT_EQ(r.out, entry) << dir;
    }
    runresult r = runkotomaru({"-d" + back + "\\nosuch\\", "-zp"});
    EXPECT_NE(r.out.find("dicpath: [" + back + "\\nosuch]\n"), std::string::npos) << r.out;
}

TEST(cli, suffixbuildopens) {
    // The whole-dictionary files by their fixed names, whatever -i says; a
    // file that does not open ends the run with status 1.
    tempdir t, cwd;
    runresult r = runkotomaru({"-d" + t.path(), "-i7", "-f"}, {}, cwd.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "kotomaru: インデックスファイルがありません\n");
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "あい\n"}}};
    d.writelst = d.writedat = false;
    writedict(t, d);
    for (const char *f : {"-f", "-f1"}) {
        r = runkotomaru({"-d" + t.path(), f}, {}, cwd.path());
        EXPECT_EQ(r.status, 1) << f;
        EXPECT_EQ(r.out, "kotomaru: LSTファイルがありません\n") << f;
    }
}

TEST(cli, codefromlocale) {
    // On Windows the code follows the console's code page instead, which a
    // run under wine without a console does not have.
    if (windowsbin()) GTEST_SKIP() << "Windows: the console's code page, not the locale";
    // With no -c anywhere the output and the typed terms are in the code of
    // the locale; C, POSIX and other character sets keep Shift-JIS.
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "あい【愛】\nいつくしむこと\n"}}};
    tempdir t;
    writedict(t, d);
    const std::string entry = "あい【愛】\nいつくしむこと\n\n";
    struct row {
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        char code;
    } rows[] = {
        {{{"LC_ALL", "C.UTF-8"}}, {"ai"}, 'u'},
        {{{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, {"ai"}, 'u'},
        {{{"LC_ALL", "ja_JP.eucJP"}}, {"ai"}, 'e'},
        {{{"LC_ALL", "ja_JP.SJIS"}}, {"ai"}, 's'},
        {{{"LC_ALL", "POSIX"}}, {"ai"}, 's'},
        {{{"LC_ALL", "en_US.ISO-8859-1"}}, {"ai"}, 's'},
        // -c, on the command line or in KOTOMARU, wins.
        {{{"LC_ALL", "C.UTF-8"}}, {"-cs", "ai"}, 's'},
        {{{"LC_ALL", "C.UTF-8"}, {"KOTOMARU", "-ce"}}, {"ai"}, 'e'},
        {{{"LC_ALL", "ja_JP.eucJP"}}, {"-cj", "ai"}, 'j'},
    };
    for (const row &r : rows) {
        std::vector<std::string> args{"-d" + t.path()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        runresult res = runkotomaru(args, r.env);
        std::string shown = r.env.begin()->second + " " + r.args[0];
        EXPECT_EQ(res.status, 0) << shown;
        EXPECT_EQ(hexof(res.out), hexof(r.code == 'u' ? cp932toutf8(entry) : sjisto(entry, r.code)))
            << shown;
    }
    // Typed terms are read in that code too, and -zp shows the code in use.
    runresult res = runkotomaru({"-d" + t.path(), u8s(u8"あい")}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(res.out, cp932toutf8(entry));
    res = runkotomaru({"-d/cdrom", "-zp"}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_NE(res.out.find("           kcode: UTF8\n"), std::string::npos) << res.out;
    res = runkotomaru({"-d/cdrom", "-zp"}, {{"LC_ALL", "ja_JP.eucJP"}});
    EXPECT_NE(res.out.find("           kcode: EUC\n"), std::string::npos) << res.out;
    // The usage text of a bare run, too.
    res = runkotomaru({}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(res.out, cp932toutf8(usageplain));
}

TEST(cli, helpandversion) {
    struct row {
        std::vector<std::string> args;
        std::string env;
        std::string out;
    } rows[] = {
        {{"--help"}, "", usageplain + helptail},
        {{"-v", "--help"}, "", usagefull + helptail},  // the options before it count
        {{"--help", "-w"}, "", usageplain + helptail}, // and nothing after it is read
        {{"--help", "-d/x", "term"}, "-ce", sjisto(usageplain + helptail, 'e')},
    };
    for (const auto &r : rows) {
        runresult res = run(r.args, r.env);
        EXPECT_EQ(res.status, 0) << r.args[0];
        EXPECT_EQ(res.out, r.out) << r.args[0];
    }
    runresult res = run({"--version"});
    EXPECT_EQ(res.status, 0);
    const std::string first = "kotomaru 1.0 (1998/07/20)\nbuild ";
    ASSERT_EQ(res.out.substr(0, first.size()), first) << res.out;
    const std::string build = res.out.substr(first.size());
    EXPECT_GT(build.size(), 1u);
    EXPECT_EQ(build.find('\n'), build.size() - 1) << res.out;
    // Every long option that --help lists is one the program takes (-zp
    // then prints the settings, where an unknown one gets the usage text).
    for (size_t at = 0; (at = helptail.find("    --", at)) != std::string::npos; at++) {
        const size_t end = helptail.find_first_of(":=[", at);
        std::string name = helptail.substr(at + 4, end - at - 4);
        if (helptail[end] == '=') name += "=x"; // a value it must have
        res = run({"-d/x", name, "-zp"});
        EXPECT_EQ(res.status, 0) << name;
        EXPECT_NE(res.out, usageplain) << name;
    }
    // A value where there is none to take, an unknown name: the usage text.
    for (const char *bad : {"--help=yes", "--version=2", "--nosuch", "--", "--HELP"}) {
        res = run({"-d/x", bad, "term"});
        EXPECT_EQ(res.status, 1) << bad;
        EXPECT_EQ(res.out, usageplain) << bad;
    }
}

TEST(cli, valuesgivenapart) {
    // -d DIR and -g FILE with a space, on the command line and in KOTOMARU;
    // a bare -d or -g at the very end is malformed.
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "あい\n{=F0B8}\n"}}};
    tempdir t;
    writedict(t, d);
    const std::string g = t.write("my gaiji.txt", "f0b8\tkilogram\n");
    const std::string want = "あい\nkilogram\n\n";
    struct row {
        std::vector<std::string> args;
        std::string env;
        int status;
        std::string out;
    } rows[] = {
        {{"-d", t.path(), "-g", g, "ai"}, "", 0, want},
        {{"-D", t.path(), "-G", g, "ai"}, "", 0, want},
        {{"ai"},
         "-d " + t.path() + " -g",
         1,
         "kotomaru: 環境変数 KOTOMARU にエラーがあります(-g)\n" + usageplain},
        {{"-g", g, "ai"}, "-d " + t.path(), 0, want},
        {{"-d", t.path(), "-g"}, "", 1, usageplain},
        {{"-v", "-d"}, "", 1, usagefull},
        // The word after a bare -d is its value even when it looks like an option.
        {{"-d", "-zp"}, "", 1, usageplain},
    };
    for (const auto &r : rows) {
        std::string shown = "KOTOMARU=" + r.env;
        for (const auto &a : r.args)
            shown += " " + a;
        runresult res = run(r.args, r.env);
        EXPECT_EQ(res.status, r.status) << shown;
        EXPECT_EQ(res.out, r.out) << shown;
    }
}
