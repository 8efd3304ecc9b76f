// --export=FORMAT --output=PATH end to end: the Yomitan zip read back holds
// every entry of --export with its text, headwords, rules, tags and
// pictures, and the kanji dictionary with its readings, meanings, stroke
// counts and radicals; the StarDict and dictd files and their names; the
// menus and indexes; -g; multimedia files that are no pictures or whose
// names an export may not hold; every way an export fails or is
// interrupted, each leaving the older output as it was and nothing else;
// the options. The readers of the formats read these exports in
// tests/files/exportreaders_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <minizip/unzip.h>
#include <set>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "commands/exportto.h"
#include "mkdict/mkdictutil.h"
#include "support/dictfixture.h"
#include "support/jsonutil.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"
#include "text/output.h"

namespace fs = std::filesystem;

namespace {

const std::string png = h("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                          "1f15c4890000000d4944415478da636460f85f0f0002870180eb47ba92"
                          "0000000049454e44ae426082");

// The files of a zip by name, with their bytes; empty when it cannot be read.
std::map<std::string, std::string> unzipped(const std::string &zip) {
    std::map<std::string, std::string> out;
    unzFile z = unzOpen64(zip.c_str());
    if (!z) return out;
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(z) != UNZ_OK)
            break;
        std::string bytes(size_t(info.uncompressed_size), '\0');
        const int got = unzReadCurrentFile(z, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(z);
        if (got < 0 || size_t(got) != bytes.size()) break;
        out[name] = bytes;
    }
    unzClose(z);
    return out;
}

// The rows of the banks named prefix_1.json, prefix_2.json, ... in order.
std::vector<json> rows(const std::map<std::string, std::string> &zip, const std::string &prefix) {
    std::vector<json> out;
    for (int n = 1; zip.count(prefix + "_" + std::to_string(n) + ".json"); n++)
        for (const json &r : json::parse(zip.at(prefix + "_" + std::to_string(n) + ".json")))
            out.push_back(r);
    return out;
}

// A glossary's lines: its divs' texts, "" for a br.
std::vector<std::string> glosslines(const json &row) {
    std::vector<std::string> out;
    for (const json &c : row.at(5).at(0).at("content"))
        out.push_back(c.at("tag") == "br" ? "" : c.at("content").get<std::string>());
    return out;
}

// A glossary's pictures.
std::vector<std::string> glosspictures(const json &row) {
    std::vector<std::string> out;
    for (const json &g : row.at(5))
        if (g.at("type") == "image") out.push_back(g.at("path"));
    return out;
}

std::vector<std::string> lines(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(text.substr(at, nl - at));
    out.push_back(text.substr(at));
    return out;
}

std::vector<json> entriesof(const std::string &jsonl) {
    std::vector<json> out;
    for (const json &o : jsonlines(jsonl))
        if (o.contains("text")) out.push_back(o);
    return out;
}

// The sample dictionary with one entry more, which shows a picture and has
// a part-of-speech mark, compiled once for the whole program.
struct sampledict {
    tempdir t;
    std::string dir = t.path() + "/dict";
    sampledict() {
        t.write("media/tabe.fif", png);
        const std::string extra = t.write("extra.txt", u8s(u8R"(@media media

@entry たべる【食べる】
@index 2.14
(v1,vt) 口に入れてかみ、のみこむ。{fig:tabe}
)"));
        const runresult r = mkdict(
            {"-q", "-o", dir, std::string(KOTOMARU_SOURCE_DIR) + "/sample/kotomaru.txt", extra});
        if (r.status != 0) throw std::runtime_error("kotomaru-mkdict: " + r.out);
    }
};
const sampledict &sample() {
    static const sampledict d;
    return d;
}

// Whether the program under test has the export formats (the Windows
// build, which the end-to-end tests may run instead of this one, has none).
bool hasformats() {
    static const bool has =
        runkotomaru({"-d/x", "--export=yomitan"}).out.find(u8s(u8"この版には")) ==
        std::string::npos;
    return has;
}
#define REQUIRE_FORMATS()                                                                          \
    do {                                                                                           \
        if (!hasformats()) GTEST_SKIP() << "the program under test has no export formats";         \
    } while (0)

// An export run's status and printed output; the run must say nothing on
// standard error (no progress off a terminal).
runresult exportrun(std::vector<std::string> args) {
    runhow how;
    const runresult r = runwith(testbin(), args, how);
    EXPECT_EQ(r.err, "") << "standard error is no terminal";
    return r;
}

// The row of a term by its written form.
const json &term(const std::vector<json> &terms, const std::string &form) {
    for (const json &t : terms)
        if (t.at(0) == form) return t;
    static const json none = json::array();
    ADD_FAILURE() << "no term " << form;
    return none;
}

TEST(exportto, yomitanholdstheexport) {
    REQUIRE_FORMATS();
    REQUIRE_MKDICT();
    const std::string d = "-d" + sample().dir;
    tempdir t;
    const runresult r = exportrun({d, "--export=yomitan", "--output=" + t.path() + "/y.zip"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The sample's figure and movie are no pictures; the stroke-order movie
    // of a kanji has no place in a kanji row.
    EXPECT_EQ(r.out, u8s(u8"kotomaru: 絵でないマルチメディアファイル 2 個は書き出していません\n"
                         u8"kotomaru: 漢字のマルチメディアファイル 1 個は書き出していません\n"));
    const auto zip = unzipped(t.path() + "/y.zip");
    ASSERT_FALSE(zip.empty());

    const json index = json::parse(zip.at("index.json"));
    EXPECT_EQ(index.at("title"), u8s(u8"言丸本文"));
    EXPECT_EQ(index.at("format"), 3);
    const std::string version = runkotomaru({"--version"}).out;
    EXPECT_EQ("build " + index.at("revision").get<std::string>() + "\n",
              version.substr(version.find('\n') + 1))
        << "the build's version";
    EXPECT_EQ(index.at("description"), u8s(u8"奥付\n\n言丸　見本辞書\nkotomaru プロジェクト編\n"))
        << "the colophon";

    // Each entry of --export, in its order: a row per written form with the
    // entry's number, its text's lines.
    const std::vector<json> entries = entriesof(runok({d, "--export"}));
    const std::vector<json> terms = rows(zip, "term_bank");
    size_t at = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const std::string text = entries[i].at("text");
        size_t n = 0;
        for (; at < terms.size() && terms[at].at(6) == int(i + 1); at++, n++)
            EXPECT_EQ(glosslines(terms[at]), lines(text)) << text;
        EXPECT_GE(n, 1u) << text;
    }
    EXPECT_EQ(at, terms.size());
    const json &marui = term(terms, u8s(u8"円い"));
    EXPECT_EQ(marui.at(1), u8s(u8"まるい"));
    EXPECT_EQ(term(terms, u8s(u8"丸い")).at(6), marui.at(6)) << "one entry, two forms";
    const json &cdrom = term(terms, u8s(u8"ＣＤ－ＲＯＭ"));
    EXPECT_EQ(cdrom.at(1), u8s(u8"しーでぃーろむ"));

    // Rules from the marks, tags from the index rows that list the entry,
    // the picture stored.
    const json &taberu = term(terms, u8s(u8"食べる"));
    EXPECT_EQ(taberu.at(3), "v1");
    EXPECT_EQ(taberu.at(7), u8s(u8"生活"));
    EXPECT_EQ(glosspictures(taberu), std::vector<std::string>{"fractal/tabe.fif"});
    EXPECT_EQ(zip.at("fractal/tabe.fif"), png);
    EXPECT_EQ(term(terms, u8s(u8"桜")).at(7), u8s(u8"生物 春"));
    EXPECT_EQ(term(terms, u8s(u8"花火")).at(7), u8s(u8"生活 夏"));
    EXPECT_EQ(term(terms, u8s(u8"猿も木から落ちる")).at(7), u8s(u8"ことわざ"));
    EXPECT_EQ(term(terms, u8s(u8"一石二鳥")).at(7), u8s(u8"四字熟語"));
    EXPECT_EQ(term(terms, u8s(u8"空")).at(7), "");
    EXPECT_EQ(term(terms, u8s(u8"丸")).at(5).size(), 1u) << "the figure is no picture";
    std::set<std::string> tags;
    for (const json &row : json::parse(zip.at("tag_bank_1.json")))
        tags.insert(row.at(0).get<std::string>() + "=" + row.at(3).get<std::string>());
    EXPECT_TRUE(tags.count(u8s(u8"生活=小百科/生活"))) << "what a tag stands for";
    EXPECT_TRUE(tags.count(u8s(u8"春=歳時記/春")));

    // The kanji dictionary: readings and meanings from the lines, stroke
    // count and radical from its indexes (the sample's lines lack them).
    const std::vector<json> kanji = rows(zip, "kanji_bank");
    EXPECT_EQ(kanji.size(), entriesof(runok({d, "-m2", "--export"})).size());
    ASSERT_FALSE(kanji.empty());
    EXPECT_EQ(kanji[0], json::parse(u8s(u8R"(["一","イチ イツ","ひと ひと.つ","",
        ["数の一。また、はじめ。"],{"strokes":"1","radical":"一"}])")));
    for (const json &k : kanji)
        if (k.at(0) == u8s(u8"山")) {
            EXPECT_EQ(k.at(1), u8s(u8"サン セン"));
            EXPECT_EQ(k.at(5), json::parse(u8s(u8R"({"strokes":"3","radical":"山"})")));
        }
}

// A kanji dictionary whose entries hold their stroke count, radical, grade
// and English meanings in lines of their own, as one built from KANJIDIC.
TEST(exportto, kanjifromitslines) {
    REQUIRE_FORMATS();
    fixkanjidict k;
    k.kanji = {
        {"山",
         {"さん", "やま"},
         3,
         46,
         "山【サン・セン・やま】\n音読み　サン　セン\n訓読み　やま\n名乗り　さ　やの\n総画数　3\n"
         "部首　山　やま（.49）\n区分　教育漢字（第1学年）\n英語　mountain; hill\n"
         "JIS 3B33  Unicode U+5C71\n"},
        // Without the lines: the readings of the headword's brackets.
        {"川", {"せん", "かわ"}, 3, 47, "川【セン・かわ】\n"},
    };
    k.radstrokes = {{46, 3}, {47, 3}};
    tempdir t;
    writekanji(t, k);
    const runresult r =
        exportrun({"-d" + t.path(), "-m2", "--export=yomitan", "--output=" + t.path() + "/k.zip"});
    ASSERT_EQ(r.status, 0) << r.out;
    const auto zip = unzipped(t.path() + "/k.zip");
    EXPECT_FALSE(zip.count("term_bank_1.json")) << "the kanji dictionary as kanji alone";
    const std::vector<json> kanji = rows(zip, "kanji_bank");
    ASSERT_EQ(kanji.size(), 2u);
    EXPECT_EQ(kanji[0], json::parse(u8s(u8R"(["山","サン セン","やま","教育漢字（第1学年）",
        ["mountain","hill"],{"strokes":"3","radical":"山"}])")));
    EXPECT_EQ(kanji[1].at(1), u8s(u8"セン"));
    EXPECT_EQ(kanji[1].at(2), u8s(u8"かわ"));
    EXPECT_EQ(kanji[1].at(5).at("strokes"), "3") << "from the stroke index";
    // As entries in the formats without kanji rows.
    const runresult s =
        exportrun({"-d" + t.path(), "-m2", "--export=stardict", "--output=" + t.path() + "/sd"});
    ASSERT_EQ(s.status, 0) << s.out;
    std::string ifo;
    loadfile((t.path() + "/sd/sd.ifo").c_str(), ifo);
    EXPECT_NE(ifo.find(u8s(u8"\nbookname=漢字「言丸」\nwordcount=")), std::string::npos) << ifo;
}

TEST(exportto, directoryformats) {
    REQUIRE_FORMATS();
    REQUIRE_MKDICT();
    const std::string d = "-d" + sample().dir;
    tempdir t;
    // An older export goes when the new one is there.
    t.write("sd/old.txt", "an older export");
    ASSERT_EQ(exportrun({d, "--export=stardict", "--output=" + t.path() + "/sd/"}).status, 0);
    EXPECT_EQ(dirnames(t.path() + "/sd"),
              (std::vector<std::string>{"res", "sd.dict.dz", "sd.idx", "sd.ifo", "sd.syn"}));
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"sd"});
    std::string ifo;
    loadfile((t.path() + "/sd/sd.ifo").c_str(), ifo);
    EXPECT_NE(ifo.find(u8s(u8"\nbookname=言丸本文\n")), std::string::npos) << ifo;
    EXPECT_NE(ifo.find("\nsametypesequence=h\n"), std::string::npos) << "the sample has media";
    EXPECT_NE(ifo.find(u8s(u8"\ndescription=奥付<br><br>言丸　見本辞書<br>")), std::string::npos);
    EXPECT_TRUE(fs::exists(t.path() + "/sd/res/fractal/maru.fif"));
    EXPECT_TRUE(fs::exists(t.path() + "/sd/res/fractal/tabe.fif"));

    // A directory whose name is no plain name names its files "dictionary".
    const std::string odd = t.path() + "/" + u8s(u8"出力");
    const runresult r = exportrun({d, "--export=dictd", "--output=" + odd});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, u8s(u8"kotomaru: この形式が持てないマルチメディアファイルなど 3 個は書き出し"
                         u8"ていません\n"));
    EXPECT_EQ(dirnames(odd), (std::vector<std::string>{"dictionary.dict.dz", "dictionary.index"}));
    std::string index;
    loadfile((odd + "/dictionary.index").c_str(), index);
    EXPECT_EQ(index.substr(0, 18), "00-database-allcha");
    EXPECT_NE(index.find(u8s(u8"\n食べる\t")), std::string::npos);
    EXPECT_NE(index.find(u8s(u8"\nｃｄ－ｒｏｍ\t")), std::string::npos) << "in lowercase";
}

// The menus and indexes select what is written, as for --export.
TEST(exportto, menusandindexes) {
    REQUIRE_FORMATS();
    REQUIRE_MKDICT();
    const std::string d = "-d" + sample().dir;
    tempdir t;
    struct row {
        std::vector<std::string> opts;
        std::string title;
        size_t terms, kanji; // term rows and kanji rows
    } rows_[] = {
        // A subject's list alone, without the kanji.
        {{"-i2.14"}, u8s(u8"言丸本文（小百科/生活）"), 4, 0},
        {{"-m2"}, u8s(u8"漢字「言丸」"), 0, 15},
        // A text without a search index: one entry, its title the reading.
        {{"-m3"}, u8s(u8"言丸の使い方"), 1, 0},
    };
    for (const row &r : rows_) {
        std::vector<std::string> args{d};
        args.insert(args.end(), r.opts.begin(), r.opts.end());
        args.push_back("--export=yomitan");
        args.push_back("--output=" + t.path() + "/y.zip");
        const runresult res = exportrun(args);
        EXPECT_EQ(res.status, 0) << r.opts[0] << ": " << res.out;
        const auto zip = unzipped(t.path() + "/y.zip");
        EXPECT_EQ(json::parse(zip.at("index.json")).at("title"), r.title) << r.opts[0];
        EXPECT_EQ(rows(zip, "term_bank").size(), r.terms) << r.opts[0];
        EXPECT_EQ(rows(zip, "kanji_bank").size(), r.kanji) << r.opts[0];
    }
}

// The main fixture of these tests: a picture, a movie, a picture whose name
// an export may not hold, an external character.
fixdict mediadict() {
    fixdict d;
    d.pages = {{
        {"え", {"え"}, "え【絵】\n{DA:1}{DA:2}\n"},
        {"うごく", {"うごく"}, "うごく【動く】\n(v5k,vi) {DB:1}\n"},
        {"がいじ", {"がいじ"}, "がいじ\n{=F0B8}と{=F0B9}\n"},
    }};
    d.tables = {{1, {"PIC", "A+B"}}, {2, {"MOV"}}};
    d.media = {"multim/fractal/PIC.fif", "multim/fractal/A+B.fif", "multim/movie/MOV.mov"};
    return d;
}

void mediafiles(const tempdir &t) {
    t.write("multim/fractal/PIC.fif", png);
    t.write("multim/fractal/A+B.fif", png);
}

TEST(exportto, medianamesandgaiji) {
    REQUIRE_FORMATS();
    tempdir t;
    writedict(t, mediadict());
    mediafiles(t);
    const std::string g = t.write("gaiji.txt", "f0b8\tkilogram\n");
    const std::string d = "-d" + t.path();
    const runresult r =
        exportrun({d, "-g", g, "--export=yomitan", "--output=" + t.path() + "/y.zip"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, u8s(u8"kotomaru: 絵でないマルチメディアファイル 1 個は書き出していません\n"
                         u8"kotomaru: 名前が書き出しに使えないマルチメディアファイル 1 個は書き"
                         u8"出していません\n"));
    const auto zip = unzipped(t.path() + "/y.zip");
    const std::vector<json> terms = rows(zip, "term_bank");
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(glosspictures(terms[0]), std::vector<std::string>{"fractal/PIC.fif"});
    EXPECT_FALSE(zip.count("fractal/A+B.fif"));
    EXPECT_EQ(terms[1].at(3), "v5");
    // The text as --export gives it with the same -g.
    const std::vector<json> entries = entriesof(runok({d, "-g", g, "--export"}));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(glosslines(terms[2]), lines(entries[2].at("text")));
    EXPECT_EQ(glosslines(terms[2]).at(1).substr(0, 8), "kilogram");

    ASSERT_EQ(exportrun({d, "--export=stardict", "--output=" + t.path() + "/sd"}).status, 0);
    EXPECT_EQ(dirnames(t.path() + "/sd/res/fractal"), std::vector<std::string>{"PIC.fif"});
    EXPECT_EQ(dirnames(t.path() + "/sd/res/movie"), std::vector<std::string>{"MOV.mov"});
}

// An older export where the new one goes, and what must be there after a
// run that failed: it, and nothing else.
void putold(const tempdir &t, const std::string &format) {
    if (format == "yomitan")
        t.write("out/y.zip", "an older export");
    else
        t.write("out/dir/old.txt", "an older export");
}

std::string outpath(const tempdir &t, const std::string &format) {
    return t.path() + (format == "yomitan" ? "/out/y.zip" : "/out/dir");
}

void expectold(const tempdir &t, const std::string &format, const std::string &why) {
    if (format == "yomitan") {
        EXPECT_EQ(dirnames(t.path() + "/out"), std::vector<std::string>{"y.zip"}) << why;
        std::string b;
        loadfile((t.path() + "/out/y.zip").c_str(), b);
        EXPECT_TRUE(b == "an older export") << why << ": " << b.size() << " bytes there";
    } else {
        EXPECT_EQ(dirnames(t.path() + "/out"), std::vector<std::string>{"dir"}) << why;
        EXPECT_EQ(dirnames(t.path() + "/out/dir"), std::vector<std::string>{"old.txt"}) << why;
    }
}

// mediadict with a few hundred entries more: every file of every format
// larger than a few blocks.
fixdict bigdict() {
    fixdict d = mediadict();
    for (uint32_t i = 0; i < 400; i++) {
        const std::string w = "ご" + std::to_string(i);
        std::string text = w + "\n";
        for (uint32_t k = 1; k < 8; k++)
            text += std::to_string((i * 2654435761u) ^ (k * 40503u)) + " ";
        d.pages.push_back({{w, {w}, text + "\n"}});
    }
    return d;
}

TEST(exportto, failuresleavetheoldoutput) {
    REQUIRE_FORMATS();
    struct failcase {
        const char *name;
        std::function<void(fixdict &)> dict;
        std::function<void(const tempdir &)> files;
        std::string ulimit;       // the shell's ulimit -f (KiB a file may have); empty: none
        std::set<std::string> ok; // formats for which it is no failure
        const char8_t *said;
    } cases[] = {
        {"a full disk, at once", nullptr, nullptr, "1", {}, u8"に書き込めません"},
        {"a full disk, later", nullptr, nullptr, "8", {}, u8"に書き込めません"},
        {"a picture that cannot be read",
         nullptr,
         [](const tempdir &t) {
             fs::remove(t.path() + "/multim/fractal/PIC.fif");
             fs::create_directories(t.path() + "/multim/fractal/PIC.fif");
         },
         "",
         {"dictd"},
         u8"が読めません"},
        {"an entry whose text is not there",
         [](fixdict &d) {
             d.pages[0].push_back({"ぬけ", {"ぬけ"}, "ぬけ\n", 9999});
         },
         nullptr,
         "",
         {},
         u8"DAT: \"ぬけ\"が見つかりません"},
    };
    for (const failcase &c : cases) {
        for (const std::string format : {"yomitan", "stardict", "dictd"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + format);
            tempdir t;
            fixdict d = bigdict();
            if (c.dict) c.dict(d);
            writedict(t, d);
            mediafiles(t);
            if (c.files) c.files(t);
            putold(t, format);
            std::string cmd = "exec \"$0\" \"$@\"";
            if (!c.ulimit.empty()) cmd = "ulimit -f " + c.ulimit + "; " + cmd;
            const runresult r =
                runprogram("/bin/sh", {"-c", cmd, testbin(), "-d" + t.path(), "--export=" + format,
                                       "--output=" + outpath(t, format)});
            if (c.ok.count(format)) {
                EXPECT_EQ(r.status, 0) << r.out;
                continue;
            }
            EXPECT_EQ(r.status, 2) << r.out;
            EXPECT_NE(r.out.find(u8s(c.said)), std::string::npos) << r.out;
            EXPECT_NE(
                r.out.find("kotomaru: " + outpath(t, format) + u8s(u8" は書き出していません\n")),
                std::string::npos)
                << r.out;
            expectold(t, format, c.name);
        }
    }
    // A directory format over a file: the file is not replaced.
    tempdir t;
    writedict(t, mediadict());
    t.write("out", "a file");
    const runresult r =
        exportrun({"-d" + t.path(), "--export=dictd", "--output=" + t.path() + "/out"});
    EXPECT_EQ(r.status, 2) << r.out;
    std::string b;
    loadfile((t.path() + "/out").c_str(), b);
    EXPECT_EQ(b, "a file");
    EXPECT_EQ(dirnames(t.path()),
              (std::vector<std::string>{"data", "index", "list", "multim", "out"}))
        << "the dictionary's and the file, nothing else";
}

// An interrupt at any time: the older output stays, or the new one is
// complete; nothing else is left.
TEST(exportto, interrupted) {
    const fixdict d = bigdict();
    for (const std::string format : {"yomitan", "stardict", "dictd"})
        for (const long usec : {0L, 300L, 3000L, 30000L}) {
            SCOPED_TRACE(format + " after " + std::to_string(usec) + " us");
            tempdir t;
            writedict(t, d);
            mediafiles(t);
            putold(t, format);
            runinterrupted(
                [&] {
                    session s(dirlist{t.path()});
                    printwriter out(false);
                    request rq;
                    exportto(s, rq, {findexportformat(format), outpath(t, format), "1"}, out);
                },
                usec);
            const std::vector<std::string> left = dirnames(t.path() + "/out");
            ASSERT_EQ(left.size(), 1u) << left.size() << " names: a temporary left";
            if (format == "yomitan") {
                std::string b;
                loadfile((t.path() + "/out/y.zip").c_str(), b);
                EXPECT_TRUE(b == "an older export" || !unzipped(t.path() + "/out/y.zip").empty());
            } else {
                const std::vector<std::string> files = dirnames(t.path() + "/out/dir");
                EXPECT_TRUE(files == std::vector<std::string>{"old.txt"} ||
                            std::find(files.begin(), files.end(), "dir.dict.dz") != files.end())
                    << files.size();
            }
        }
}

TEST(exportto, options) {
    REQUIRE_FORMATS();
    tempdir t;
    writedict(t, mediadict());
    const std::string d = "-d" + t.path();
    // The usage text in the locale's code where the command line is
    // malformed; once it has been read, in the run's, UTF-8 as for --json.
    const std::string usagetext = runkotomaru({}).out;
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out;
    } rows_[] = {
        {{d, "--export=epwing", "--output=x"},
         1,
         u8s(u8"kotomaru: 書き出しの形式 epwing はありません (形式: yomitan, stardict, dictd)\n")},
        {{d, "--export=dictd"},
         1,
         u8s(u8"kotomaru: --export=dictd の書き出し先を --output=<パス> で指定してください\n")},
        {{d, "--output=" + t.path() + "/x"}, 1, usagetext},
        {{d, "--export", "--output=" + t.path() + "/x"}, 1, usagetext},
        {{d, "--export=dictd", "--output=" + t.path() + "/x", "term"}, 1, cp932toutf8(usagetext)},
        {{d, "--export=dictd", "--output="}, 1, usagetext},
    };
    for (const row &r : rows_) {
        const runresult res = runkotomaru(r.args);
        EXPECT_EQ(res.status, r.status) << r.args[1];
        EXPECT_EQ(res.out, r.out) << r.args[1];
    }
    EXPECT_FALSE(fs::exists(t.path() + "/x"));
    // The last --export counts: JSON Lines after a format, a format after them.
    EXPECT_EQ(runok({d, "--export=dictd", "--export"}), runok({d, "--export"}));
    const runresult r =
        exportrun({d, "--export", "--export=dictd", "--output", t.path() + "/x", "-ce"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(t.path() + "/x/x.index"));
}

} // namespace
